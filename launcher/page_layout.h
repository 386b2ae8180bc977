#pragma once
// The user's arrangement of the home-page icons, kept in "%app_path%/pages.db": a count, then
// one record (page, kind, parameter) per icon, page by page. The home form reads it at every skin
// binding and writes it after picks, bindings, drag-mode edits and at its end. A file that exists
// but cannot be read is never written over; a damaged one is copied aside before it is replaced.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "services/catalogs.h"

class IconPage;
class Properties;

// What a fill of the page did.
struct PageFill {
    bool ok = true;             // false when the file could not be read or ended inside a record
    bool plus_placed = false;   // a "plus" icon was put on the page
    bool task_placed = false;   // a "task" icon was put on the page
    bool default_page = false;  // the file was missing or empty: the default page was built
};

class PageLayout {
public:
    static constexpr int MAX_FILE_SIZE = 1 << 20;  // larger files count as unreadable
    static constexpr int MIN_PAGE_LIMIT = 10;      // records name pages below max(this, size / 6)
    static constexpr int SMALLEST_RECORD = 6;      // page and two empty strings of one length byte

    explicit PageLayout(std::u16string path = u"%app_path%/pages.db") : path_(std::move(path)) {}

    // Reads the file and creates its icons on the page, or the default page when the file is
    // missing or empty. A damaged file is first copied to "<file>.damaged" (replacing an older
    // copy), since the next save keeps only the records that could be read.
    PageFill fill_page(IconPage& page, const Properties& properties);
    // The nine fixed icons, then the program icons the applications catalog offers.
    PageFill fill_default_page(IconPage& page, const Properties& properties);
    // Writes the whole file atomically; false when it could not, or while a file that could not
    // be read is kept.
    bool save_pages(IconPage& page);

    // A file that exists but could not be read stays untouched until a fill reads it.
    bool keeping_unreadable_file() const { return keep_file_; }
    const std::u16string& path() const { return path_; }

private:
    std::u16string path_;
    bool keep_file_ = false;
};

// One record of the file.
struct LayoutRecord {
    std::int32_t page = 0;
    std::u16string kind;
    std::u16string param;
    friend bool operator==(const LayoutRecord&, const LayoutRecord&) = default;
};

struct LayoutRecords {
    std::vector<LayoutRecord> records;  // in file order, without those naming a page out of bounds
    bool ok = true;                     // false when the count or a record was cut short
    int count = -1;                     // the count the file gives; -1 when it was cut short
    int pages_out_of_bounds = 0;        // records left out for their page index
    int bytes_after_records = 0;        // what follows the last counted record
};

// The records of a file held in memory. Pages must lie below max(10, size / 6).
LayoutRecords read_layout(const std::uint8_t* bytes, int size);
// Why the file the records come from is damaged, for the log; empty for a sound file. A file is
// damaged when it ends inside its count or a record, holds bytes after its last record, or holds
// records that name no icon (a page out of bounds, a kind the reader does not know, a contact
// parameter without digits): none of these is ever written.
std::string layout_damage(const LayoutRecords& file);
// What an icon built from the record holds; false for a record the reader skips (a kind it does
// not know, a contact parameter without digits).
bool icon_info_of(const LayoutRecord& record, AppletInfo& info);
bool write_layout(ByteWriter& writer, const std::vector<LayoutRecord>& records);

// What the default page needs to know of the device's programs.
struct DefaultPrograms {
    std::u16string browser_path;   // expanded, lower case
    std::u16string calendar_path;  // expanded, lower case; empty when there is none
    // The command of a shortcut ("calendar" for the calendar's own).
    std::function<std::u16string(const std::u16string& shortcut_path)> shortcut_command;
};

// The icon kind the default page gives an applications-catalog entry, or empty for none.
std::u16string default_program_kind(const AppletInfo& entry, const DefaultPrograms& programs);

// The program icons of the default page, in the catalog's key order.
void add_default_programs(IconPage& page, const Properties& properties,
                          const std::map<std::u16string, AppletInfo>& applications, const DefaultPrograms& programs);
