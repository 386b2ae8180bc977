#pragma once
// The text of a web page as the browser stand-in shows it: tags left out, the contents of head,
// title, script and style dropped, whitespace runs made one space, the common character entities
// read (&amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN;, others kept as written). Headings, list
// items and every other block element (p, div, br, tr, ...) start a new block. The bytes are
// UTF-8; bad sequences read as U+FFFD.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct PageBlock {
    enum class Kind { heading, subheading, paragraph, item };
    Kind kind;
    std::u16string text;

    bool operator==(const PageBlock&) const = default;
};

// The largest page file read; a larger one is not shown as a page.
inline constexpr std::size_t PAGE_MAX_BYTES = 1u << 20;

std::vector<PageBlock> page_blocks(const std::string& html);

// The local page a command line names: the whole line (quotes around it removed) when it is a
// device path ending in ".htm" or ".html"; nothing for other lines (addresses, words).
std::optional<std::u16string> local_page_path(const std::u16string& command_line);

// The blocks of a local page file; nothing when it cannot be read or is over PAGE_MAX_BYTES.
std::optional<std::vector<PageBlock>> read_page(const std::u16string& device_path);
