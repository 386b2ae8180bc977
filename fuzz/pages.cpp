// Reads arbitrary bytes as a page layout file, keeps the records that make icons, writes them and
// reads that again, until a read gives back what was written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "fuzz/string_writer.h"
#include "launcher/page_layout.h"

namespace {

std::string written(const std::vector<LayoutRecord>& records) {
    StringWriter writer;
    if (!write_layout(writer, records))
        __builtin_trap();
    return writer.bytes;
}

LayoutRecords read(const std::string& bytes) {
    return read_layout(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(PageLayout::MAX_FILE_SIZE))
        return 0;
    std::vector<LayoutRecord> records;
    for (const LayoutRecord& record : read_layout(data, static_cast<int>(size)).records) {
        AppletInfo info;
        if (icon_info_of(record, info))
            records.push_back(record);
    }
    // A saved file is read whole and gives back its records, less those whose page the shorter
    // file no longer allows; once none is dropped, the records stay as they are.
    for (;;) {
        const std::string saved = written(records);
        const LayoutRecords again = read(saved);
        if (!again.ok)
            __builtin_trap();
        const int page_limit =
            std::max(PageLayout::MIN_PAGE_LIMIT, static_cast<int>(saved.size()) / PageLayout::SMALLEST_RECORD);
        std::vector<LayoutRecord> allowed = records;
        std::erase_if(allowed, [page_limit](const LayoutRecord& r) { return r.page >= page_limit; });
        if (again.records != allowed)
            __builtin_trap();
        if (allowed.size() == records.size())
            return 0;
        records = std::move(allowed);
    }
}
