#include "launcher/page_layout.h"

#include <algorithm>
#include <array>

#include "foundation/archive.h"
#include "foundation/conversions.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "launcher/applet_icon.h"
#include "launcher/icon_page.h"

namespace {

// The kinds whose parameter is a shortcut path (or empty), in the reader's table.
constexpr std::array<std::u16string_view, 12> SHORTCUT_KINDS = {
    u"link",   u"battery",    u"sms",     u"email", u"phone",  u"calendar",
    u"memory", u"activesync", u"profile", u"ie",    u"camera", u"clock",
};

void append_icon(IconPage& page, int index, std::unique_ptr<AppletIcon> icon) {
    if (icon)
        page.insert_icon(index, page.icon_count(index), std::move(icon));
}

// Builds the record's icon, or null for a record the reader skips.
std::unique_ptr<AppletIcon> icon_of_record(const std::u16string& kind, const std::u16string& param,
                                           const Properties& properties) {
    AppletInfo info;
    if (kind == u"plus" || kind == u"task")
        return create_icon(kind, properties, info, true);
    if (std::find(SHORTCUT_KINDS.begin(), SHORTCUT_KINDS.end(), kind) != SHORTCUT_KINDS.end()) {
        info.shortcut_path = param;
        return create_icon(kind, properties, info, true);
    }
    if (kind == u"setting") {
        info.settings_key = param;
        return create_icon(kind, properties, info, true);
    }
    if (kind == u"contact" && to_int(param, info.contact.id))
        return create_icon(kind, properties, info, true);
    return nullptr;
}

}  // namespace

PageFill PageLayout::fill_page(IconPage& page, const Properties& properties) {
    ByteBuffer buffer;
    const FileRead read = read_whole_file(path_, buffer, MAX_FILE_SIZE);
    if (read == FileRead::missing || (read == FileRead::ok && buffer.size() == 0)) {
        keep_file_ = false;
        return fill_default_page(page, properties);
    }
    if (read == FileRead::unreadable) {
        log() << "fill_page " << path_ << " cannot be read whole (or is over 1 MiB); it is kept and not written\n";
        keep_file_ = true;
        return {false};
    }
    keep_file_ = false;
    return read_records(page, properties, buffer.bytes(), buffer.size());
}

PageFill PageLayout::read_records(IconPage& page, const Properties& properties, const std::uint8_t* bytes, int size) {
    PageFill fill;
    MemoryReader reader(ByteBuffer(bytes, size));
    int count = 0;
    if (!read_int(reader, count, 4))
        return {false};
    // A damaged page index must not build pages without end: no file names more pages than it
    // could fill with its smallest records.
    const int page_limit = std::max(MIN_PAGE_LIMIT, size / SMALLEST_RECORD);
    for (int i = 0; i < count; ++i) {
        int index = 0;
        std::u16string kind, param;
        if (!read_int(reader, index, 4) || !read_wstring(reader, kind) || !read_wstring(reader, param)) {
            fill.ok = false;
            return fill;
        }
        if (index < 0 || index >= page_limit) {
            log() << "fill_page skips a record for page " << index << "\n";
            continue;
        }
        std::unique_ptr<AppletIcon> icon = icon_of_record(kind, param, properties);
        if (!icon)
            continue;
        fill.plus_placed = fill.plus_placed || kind == u"plus";
        fill.task_placed = fill.task_placed || kind == u"task";
        append_icon(page, index, std::move(icon));
    }
    return fill;
}

PageFill PageLayout::fill_default_page(IconPage& page, const Properties& properties) {
    static constexpr std::u16string_view FIXED[] = {u"plus",    u"phone",   u"sms",   u"task",  u"email",
                                                    u"battery", u"profile", u"clock", u"memory"};
    for (std::u16string_view kind : FIXED)
        append_icon(page, 0, create_icon(kind, properties, AppletInfo{}, true));
    PageFill fill;
    fill.plus_placed = fill.task_placed = fill.default_page = true;
    return fill;
}

bool PageLayout::save_pages(IconPage& page) {
    if (keep_file_) {
        log() << "save_pages keeps " << path_ << ", which could not be read\n";
        return false;
    }
    // Every entry of the file must be an icon: a carried one goes down first.
    page.force_drop();
    return write_whole_file(path_, [&page](ByteWriter& writer) { return page.save(writer); });
}

std::u16string default_program_kind(const AppletInfo& entry, const DefaultPrograms& programs) {
    static constexpr std::u16string_view LINKED[] = {u"wmplayer", u"pword", u"pxl", u"calc", u"fexplore", u"notes"};
    const std::u16string stem = base_name(entry.target_path);
    if (std::find(std::begin(LINKED), std::end(LINKED), stem) != std::end(LINKED))
        return u"link";
    if (stem == u"iexplore")
        return entry.target_path == programs.browser_path ? u"ie" : u"";
    if (stem == u"poutlook") {
        const bool calendar = !programs.calendar_path.empty() && programs.calendar_path == entry.target_path &&
                              programs.shortcut_command &&
                              programs.shortcut_command(entry.shortcut_path) == u"calendar";
        return calendar ? u"calendar" : u"link";
    }
    return u"";
}

void add_default_programs(IconPage& page, const Properties& properties,
                          const std::map<std::u16string, AppletInfo>& applications, const DefaultPrograms& programs) {
    for (const auto& [key, entry] : applications) {
        const std::u16string kind = default_program_kind(entry, programs);
        if (kind.empty())
            continue;
        AppletInfo info;
        info.shortcut_path = entry.shortcut_path;
        append_icon(page, 0, create_icon(kind, properties, info, true));
    }
}
