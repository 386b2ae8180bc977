#pragma once
// The icons of shortcuts and control-panel applets by name (a shortcut path or a settings key
// such as "cplmain.cpl,3"), so that no icon is asked of the shell or a module twice. The index is
// kept in "%app_path%/settings_cache.db"; the icons themselves are never stored.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

class ByteReader;
class ByteWriter;

class IconCache {
public:
    // The icon stored under the name, or null.
    HICON find(const std::u16string& name) const;
    // Appends the icon and points the name at it (an earlier icon of the name stays, unreferenced).
    HICON add(HICON icon, const std::u16string& name);

    // Entry count, then each name and position in name order; false at the first failed write.
    bool save(ByteWriter& writer) const;
    // Takes entries while each position names an icon already held, stopping with false at the
    // first that does not: the cache never points past its icons. A fresh cache takes only an
    // empty file.
    bool load(ByteReader& reader);

    const std::vector<HICON>& icons() const { return icons_; }
    const std::map<std::u16string, std::int32_t>& index() const { return index_; }

private:
    std::vector<HICON> icons_;  // not owned: the cache destroys no icon
    std::map<std::u16string, std::int32_t> index_;
};
