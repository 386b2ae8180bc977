#include "framework/skin/skin_choice.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "foundation/directory_walker.h"
#include "foundation/language_names.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"

namespace {

const std::u16string APP_FOLDER = u"%app_path%";

std::u16string registry_key(const std::u16string& app_name) {
    return u"HKEY_CURRENT_USER\\Software\\Orvane\\" + app_name;
}

// The result of the read is not looked at. An empty name simply gives a path such as
// "%app_path%/.lng", a candidate that is passed over when it does not load.
std::u16string remembered(const std::u16string& app_name, const std::u16string& value) {
    std::u16string out;
    registry_get_string(registry_key(app_name), value, out);
    return out;
}

// Files directly in a folder, without its sub-folders.
class FileList : public FileSearchVisitor {
public:
    bool on_file(const std::u16string& path) override {
        files.push_back(path);
        return true;
    }
    bool on_folder(const std::u16string&) override { return false; }
    std::vector<std::u16string> files;
};

std::vector<std::u16string> files_in(const std::u16string& folder, const std::u16string& mask) {
    FileList list;
    // Sub-folders are looked for with the file mask, not "*": none is walked, and looking at every
    // entry of a folder of hundreds of skin pictures cost milliseconds at each start.
    walk_directory(list, folder, mask, mask, false);
    return list.files;
}

std::u16string language_path(const std::u16string& name) { return APP_FOLDER + u"/" + name + u".lng"; }

std::u16string skin_folder(const std::u16string& base) { return base + u"/skins/bin"; }

// For the base "%app_path%" and the name "default" this gives "%app_path%/skins/bin/default.skin".
std::u16string skin_path(const std::u16string& base, const std::u16string& name) {
    return skin_folder(base) + u"/" + name + u".skin";
}

// Builds the submenu of one kind: a row per file, the current one checked, then "Cancel".
void fill_rows(std::vector<std::u16string> files, const std::u16string& prefix, const std::u16string& current,
               bool captions, std::vector<MenuItem>& rows, const std::u16string& row_template) {
    // Sorts its own copy, as files are passed by value. The order is by code units of the path, so
    // capitals come before small letters.
    std::sort(files.begin(), files.end());
    // Both sides are compared in upper case, so a name that differs only in case from the file on
    // disk still gets its check mark.
    const std::u16string current_upper = to_upper(base_name(current));
    for (const std::u16string& path : files) {
        const std::u16string name = base_name(path);
        // Without captions the text stays empty, and the row shows the translation of its id
        // instead, for example of "Skin#default".
        MenuItem row(prefix + name, captions ? name : std::u16string());
        row.row_template = row_template;
        row.checked = to_upper(name) == current_upper;
        rows.push_back(row);
    }
    // This id carries neither prefix, so both command functions return false for it and change
    // nothing.
    MenuItem cancel(u"Cancel", u"");
    cancel.row_template = row_template;
    rows.push_back(cancel);
}

}  // namespace

std::vector<std::u16string> language_files() { return files_in(APP_FOLDER, u"*.lng"); }

std::vector<std::u16string> skin_files(const std::u16string& base) {
    std::vector<std::u16string> files = files_in(skin_folder(base), u"*.skin");
    // The name is compared in lower case, so "Splash.skin" is left out as well.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::u16string& path) { return to_lower(base_name(path)) == u"splash"; }),
                files.end());
    return files;
}

bool load_current_language(Properties& properties, const std::u16string& app_name) {
    std::vector<std::u16string> candidates{
        language_path(remembered(app_name, u"Language")),
        language_path(user_language_name(nullptr)),
        language_path(u"english"),
    };
    // Files already named above may appear again here; that costs one more failed attempt at most,
    // since any_of stops at the first path that loads.
    for (const std::u16string& file : language_files())
        candidates.push_back(file);
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const std::u16string& path) { return properties.load(path); });
}

namespace {
// An empty std::function means no check was given and accepts the skin; calling it would throw.
bool accepted(Properties& properties, const SkinCheck& check) { return !check || check(properties); }
}  // namespace

bool load_current_skin(Properties& properties, const std::u16string& app_name, const std::u16string& folder,
                       const SkinCheck& check) {
    const std::u16string base = folder.empty() ? APP_FOLDER : folder;
    std::vector<std::u16string> candidates{
        skin_path(base, remembered(app_name, u"Skin")),
        skin_path(base, u"default"),
    };
    for (const std::u16string& file : skin_files(base))
        candidates.push_back(file);
    return std::any_of(candidates.begin(), candidates.end(), [&](const std::u16string& path) {
        // The check examines the skin through properties, so the skin has to be loaded first; &&
        // keeps the check from running after a failed load.
        return properties.load_skin(path, query_screen_params()) && accepted(properties, check);
    });
}

bool has_several_languages() { return language_files().size() > 1; }

bool has_several_skins() { return skin_files(APP_FOLDER).size() > 1; }

bool on_language_command(Properties& properties, const std::u16string& app_name, const std::u16string& command,
                         std::vector<MenuItem>& rows, const std::u16string& row_template) {
    const std::u16string prefix = u"Language#";
    if (command == u"Language") {
        fill_rows(language_files(), prefix, properties.file_name, true, rows, row_template);
        return false;
    }
    // compare takes only as many characters as the command has, so a short command such as
    // "Cancel" is simply unequal and does not throw.
    if (command.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::u16string name = command.substr(prefix.size());
    const std::u16string path = language_path(name);
    // Picking the language already in use returns false without loading or writing anything, so
    // the caller sees no change to act on.
    if (path == properties.file_name || !properties.load(path))
        return false;
    registry_set_string(registry_key(app_name), u"Language", name);
    return true;
}

bool on_skin_command(Properties& properties, const std::u16string& app_name, const std::u16string& command,
                     std::vector<MenuItem>& rows, const std::u16string& row_template, const SkinCheck& check) {
    const std::u16string prefix = u"Skin#";
    if (command == u"Skin") {
        fill_rows(skin_files(APP_FOLDER), prefix, properties.skin_path(), false, rows, row_template);
        return false;
    }
    if (command.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::u16string name = command.substr(prefix.size());
    const std::u16string path = skin_path(APP_FOLDER, name);
    // A copy, because load_skin overwrites the path that skin_path() refers to and the old one is
    // needed for going back.
    const std::u16string previous = properties.skin_path();
    if (path == previous || !properties.load_skin(path, query_screen_params()))
        return false;
    if (!accepted(properties, check)) {
        // The refused skin has already replaced the previous one, which is therefore parsed again
        // from its file.
        properties.load_skin(previous, query_screen_params());
        return false;
    }
    registry_set_string(registry_key(app_name), u"Skin", name);
    return true;
}
