#pragma once
// The loaded skin with the language table: typed attribute getters over the skin's node records,
// the three tables materialised at load (pictures, fonts, strings), and the listeners told when
// the element trees are to be rebuilt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/geometry.h"
#include "framework/graphics/picture.h"
#include "framework/skin/language_table.h"
#include "framework/skin/screen_params.h"
#include "framework/skin/skin_file.h"

class SkinListener;

// The skin's scale shift for a screen: 1 from 192 dots per inch, 2 from 384, else 0.
std::int32_t scale_shift_for(const ScreenParams& screen);

// A skin file parsed with its tables; what a load builds before it replaces the current skin.
struct SkinContents {
    SkinFile file;
    std::vector<Picture> pictures;
    std::vector<FontHandle> fonts;
    std::vector<std::u16string> strings;
    std::int32_t scale_shift = 0;
    bool complete = false;

    void swap(SkinContents& other) noexcept;
};

class Properties : public LanguageTable {
public:
    Properties() = default;
    ~Properties() override = default;

    // Parses the file (path macros allowed) and makes it the current skin; false, with the
    // current skin kept, when it is missing, unreadable, foreign or corrupt. Listeners are not
    // told here.
    bool load_skin(const std::u16string& path, const ScreenParams& screen);
    // Calls reload_skin of every listener, in subscription order.
    void send_reload_skin();

    void subscribe(SkinListener* listener);
    // Removes every entry equal to the listener.
    void unsubscribe(SkinListener* listener);
    const std::vector<SkinListener*>& skin_listeners() const { return listeners_; }

    bool has_skin() const { return skin_.complete; }
    const SkinFile& file() const { return skin_.file; }
    std::int32_t scale_shift() const { return skin_.scale_shift; }
    const std::u16string& skin_path() const { return path_; }

    std::optional<SkinNode> find_named_node(std::u16string_view name) const;
    SkinNode child_node(std::uint32_t offset) const { return SkinNode{offset}; }
    std::size_t child_count(SkinNode node) const { return skin_.file.child_count(node); }
    SkinNode child(SkinNode node, std::size_t i) const { return skin_.file.child(node, i); }
    bool has_attributes(SkinNode node, AttrKind kind) const { return skin_.file.attribute_count(node, kind) > 0; }

    // Typed getters: the default when the node has no attribute of that name and kind.
    std::int32_t int_attribute(SkinNode node, std::u16string_view name, std::int32_t fallback) const;
    FontHandle font_attribute(SkinNode node, std::u16string_view name, const FontHandle& fallback) const;
    // Shifted left by the scale shift; the default comes back unshifted.
    Point point_attribute(SkinNode node, std::u16string_view name, Point fallback) const;
    std::u16string string_attribute(SkinNode node, std::u16string_view name, std::u16string_view fallback) const;
    Picture picture_attribute(SkinNode node, std::u16string_view name, const Picture& fallback) const;
    // Alpha 255 from the file; the default whole.
    Rgba color_attribute(SkinNode node, std::u16string_view name, Rgba fallback) const;

private:
    std::vector<SkinListener*> listeners_;  // not owned
    SkinContents skin_;
    std::u16string path_;
};
