#include "launcher/page_layout.h"

#include <algorithm>
#include <array>

#include "foundation/archive.h"
#include "foundation/conversions.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "launcher/applet_icon.h"
#include "launcher/icon_page.h"
#include "services/shell_services.h"

namespace {

// The kinds whose parameter is a shortcut path (or empty), in the reader's table.
constexpr std::array<std::u16string_view, 12> SHORTCUT_KINDS = {
    u"link",   u"battery",    u"sms",     u"email", u"phone",  u"calendar",
    u"memory", u"activesync", u"profile", u"ie",    u"camera", u"clock",
};

// New icons go to the end of their page, so creation order is the order on the page; a null icon
// is ignored, so a create_icon result can be passed in directly.
void append_icon(IconPage& page, int index, std::unique_ptr<AppletIcon> icon) {
    if (icon)
        page.insert_icon(index, page.icon_count(index), std::move(icon));
}

}  // namespace

LayoutRecords read_layout(const std::uint8_t* bytes, int size) {
    LayoutRecords out;
    MemoryReader reader(ByteBuffer(bytes, size));
    int count = 0;
    if (!read_int(reader, count, 4))
        return {{}, false};
    out.count = count;
    // A damaged page index must not build pages without end: no file names more pages than it
    // could fill with its smallest records.
    const int page_limit = std::max(PageLayout::MIN_PAGE_LIMIT, size / PageLayout::SMALLEST_RECORD);
    for (int i = 0; i < count; ++i) {
        LayoutRecord record;
        if (!read_int(reader, record.page, 4) || !read_wstring(reader, record.kind) ||
            !read_wstring(reader, record.param)) {
            out.ok = false;
            return out;
        }
        if (record.page < 0 || record.page >= page_limit) {
            log() << "fill_page skips a record for page " << record.page << "\n";
            ++out.pages_out_of_bounds;
            continue;
        }
        out.records.push_back(std::move(record));
    }
    out.bytes_after_records = reader.size() - reader.tell();
    return out;
}

namespace {

std::string counted(int n, const char* thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

int unusable_records(const LayoutRecords& file) {
    AppletInfo info;
    return static_cast<int>(std::count_if(file.records.begin(), file.records.end(),
                                          [&info](const LayoutRecord& r) { return !icon_info_of(r, info); }));
}

}  // namespace

std::string layout_damage(const LayoutRecords& file) {
    std::vector<std::string> reasons;
    if (file.count < 0)
        reasons.push_back("it ends inside its record count");
    else if (!file.ok)
        reasons.push_back("it ends inside record " +
                          std::to_string(file.records.size() + static_cast<std::size_t>(file.pages_out_of_bounds) + 1) +
                          " of " + std::to_string(file.count));
    if (file.bytes_after_records > 0)
        reasons.push_back(counted(file.bytes_after_records, "byte") + " after its last record");
    if (file.pages_out_of_bounds > 0)
        reasons.push_back(counted(file.pages_out_of_bounds, "record") + " for a page out of bounds");
    if (const int unusable = unusable_records(file); unusable > 0)
        reasons.push_back(counted(unusable, "record") + " the page cannot use");
    std::string text;
    for (const std::string& reason : reasons)
        text += (text.empty() ? "" : ", ") + reason;
    return text;
}

bool icon_info_of(const LayoutRecord& record, AppletInfo& info) {
    // Clears what a previous record may have left, since each kind fills at most its own field.
    info = AppletInfo{};
    if (record.kind == u"plus" || record.kind == u"task")
        return true;
    if (std::find(SHORTCUT_KINDS.begin(), SHORTCUT_KINDS.end(), record.kind) != SHORTCUT_KINDS.end()) {
        info.shortcut_path = record.param;
        return true;
    }
    if (record.kind == u"setting") {
        info.settings_key = record.param;
        return true;
    }
    return record.kind == u"contact" && to_int(record.param, info.contact.id);
}

bool write_layout(ByteWriter& writer, const std::vector<LayoutRecord>& records) {
    if (!write_int(writer, static_cast<int>(records.size()), 4))
        return false;
    for (const LayoutRecord& r : records)
        if (!write_int(writer, r.page, 4) || !write_wstring(writer, r.kind) || !write_wstring(writer, r.param))
            return false;
    return true;
}

namespace {

// The next save keeps only what could be read: the file as it was goes aside first. False when
// the copy could not be written, so that the file itself must be kept.
bool keep_damaged_copy(const std::u16string& path, const ByteBuffer& bytes, const LayoutRecords& file,
                       const std::string& damage) {
    const std::u16string copy = path + u".damaged";
    const bool copied = write_whole_file(
        copy, [&bytes](ByteWriter& writer) { return writer.write(bytes.bytes(), bytes.size()) == bytes.size(); });
    if (!copied) {
        log() << "fill_page " << path << " is damaged (" << damage << ") and cannot be copied to " << copy
              << "; it is kept and not written\n";
        return false;
    }
    const int kept = static_cast<int>(file.records.size()) - unusable_records(file);
    log() << "fill_page " << path << " is damaged (" << damage << "); the page goes on with the "
          << counted(kept, "record") << " that could be read, and the file as it was is kept as " << copy << "\n";
    return true;
}

PageFill create_icons(IconPage& page, const Properties& properties, const LayoutRecords& file) {
    PageFill fill;
    fill.ok = file.ok;
    for (const LayoutRecord& record : file.records) {
        AppletInfo info;
        if (!icon_info_of(record, info))
            continue;
        std::unique_ptr<AppletIcon> icon = create_icon(record.kind, properties, info, true);
        if (!icon)
            continue;
        // The flags are set only after create_icon has succeeded, so a record that gave no icon
        // does not count as placed.
        fill.plus_placed = fill.plus_placed || record.kind == u"plus";
        fill.task_placed = fill.task_placed || record.kind == u"task";
        append_icon(page, record.page, std::move(icon));
    }
    return fill;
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
    const LayoutRecords file = read_layout(buffer.bytes(), buffer.size());
    const std::string damage = layout_damage(file);
    keep_file_ = !damage.empty() && !keep_damaged_copy(path_, buffer, file, damage);
    return create_icons(page, properties, file);
}

PageFill PageLayout::fill_default_page(IconPage& page, const Properties& properties) {
    static constexpr std::u16string_view FIXED[] = {u"plus",    u"phone",   u"sms",   u"task",  u"email",
                                                    u"battery", u"profile", u"clock", u"memory"};
    for (std::u16string_view kind : FIXED)
        append_icon(page, 0, create_icon(kind, properties, AppletInfo{}, true));
    ShellServices& services = *ShellServices::instance();
    // The catalog has to be built before services.applications() is handed on below.
    services.build_applications_catalog();
    DefaultPrograms programs;
    services.browser_path(programs.browser_path);
    services.calendar_path(programs.calendar_path);
    programs.shortcut_command = [&services](const std::u16string& path) { return services.shortcut_command(path); };
    add_default_programs(page, properties, services.applications(), programs);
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
    // Stems are compared exactly, so the catalog's target paths must be lower case like the names
    // here.
    const std::u16string stem = base_name(entry.target_path);
    if (std::find(std::begin(LINKED), std::end(LINKED), stem) != std::end(LINKED))
        return u"link";
    // Only the entry whose whole path equals browser_path becomes "ie"; another program with the
    // same stem gets no icon.
    if (stem == u"iexplore")
        return entry.target_path == programs.browser_path ? u"ie" : u"";
    if (stem == u"poutlook") {
        // The target path alone does not identify the calendar, because other shortcuts may start
        // the same program; the shortcut's command decides. shortcut_command is tested before the
        // call because calling an empty std::function throws.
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
        // Only the shortcut path is copied, the same content icon_info_of gives when such a record
        // is read back from the file.
        info.shortcut_path = entry.shortcut_path;
        append_icon(page, 0, create_icon(kind, properties, info, true));
    }
}
