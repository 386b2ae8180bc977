/*
 * Names map to positions in a vector that only grows, so a position stays valid once given. Saving
 * writes the map alone. Loading therefore checks each position against the icons held at that
 * moment.
 */
#include "services/icon_cache.h"

#include "foundation/archive.h"

HICON IconCache::find(const std::u16string& name) const {
    const auto found = index_.find(name);
    return found == index_.end() ? 0 : icons_[static_cast<std::size_t>(found->second)];
}

HICON IconCache::add(HICON icon, const std::u16string& name) {
    // The size before the push is the new icon's position: with two icons held, the name gets 2.
    index_[name] = static_cast<std::int32_t>(icons_.size());
    icons_.push_back(icon);
    return icon;
}

bool IconCache::save(ByteWriter& writer) const {
    if (!write_int(writer, static_cast<int>(index_.size()), 4))
        return false;
    for (const auto& [name, position] : index_)
        if (!write_wstring(writer, name) || !write_int(writer, position, 4))
            return false;
    return true;
}

bool IconCache::load(ByteReader& reader) {
    int count = 0;
    if (!read_int(reader, count, 4) || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        int position = 0;
        if (!read_wstring(reader, name) || !read_int(reader, position, 4))
            return false;
        // Entries taken before a refused one stay in the index.
        if (position < 0 || static_cast<std::size_t>(position) >= icons_.size())
            return false;
        index_[name] = position;
    }
    return true;
}
