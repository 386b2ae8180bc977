/*
 * Builds a new skin completely aside and swaps it in only once every picture, font and string
 * table is filled, so a failed load changes neither the current skin nor its path. The typed
 * getters share one path afterwards: they find the node's record of the wanted kind and name in
 * the skin file, then read its value directly or use it as an index into one of those tables.
 * Points and picture coordinates are also scaled by the shift chosen at load. Rebuilding the
 * element trees is a separate step, started by send_reload_skin.
 */
#include "framework/skin/properties.h"

#include <algorithm>
#include <utility>

#include "foundation/file_stream.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/stopwatch.h"
#include "framework/skin/listeners.h"

// The higher bound is tested first because a dpi of 384 would pass the lower test too. The result
// is used as a power of two: 240 dpi gives 1 and doubles skin coordinates, 384 gives 2 and
// multiplies them by four.
std::int32_t scale_shift_for(const ScreenParams& screen) {
    if (screen.dpi >= 384)
        return 2;
    return screen.dpi >= 192 ? 1 : 0;
}

// Exchanges member by member, so a field added to SkinContents has to be added here, or a newly
// loaded skin would run with the old skin's value.
void SkinContents::swap(SkinContents& other) noexcept {
    std::swap(file, other.file);
    pictures.swap(other.pictures);
    fonts.swap(other.fonts);
    strings.swap(other.strings);
    std::swap(scale_shift, other.scale_shift);
    std::swap(complete, other.complete);
}

namespace {

// The numbers are literals, not computed from types, so they do not follow a change of the record
// layouts.
void log_record_sizes() {
    static const std::pair<const char*, int> RECORD_SIZES[] = {
        {"sizeof(Node*4)=", 8},       {"sizeof(IntegerNode*4)=", 32}, {"sizeof(PointNode*4)=", 32},
        {"sizeof(Node)=", 2},         {"sizeof(IntegerNode)=", 8},    {"IntegerNode::Size=", 8},
        {"sizeof(PointNode)=", 8},    {"PointNode::Size=", 8},        {"sizeof(ColorNode)=", 8},
        {"ColorNode::Size=", 8},      {"sizeof(StringNode)=", 4},     {"StringNode::Size=", 4},
        {"sizeof(PictureNode)=", 20}, {"PictureNode::Size=", 20},
    };
    for (const auto& [text, size] : RECORD_SIZES)
        log() << text << size << "\n";
}

enum class FileRead { Whole, Short, TooLarge };

// The whole file (nothing for one that cannot be opened). A file too large for a skin is not
// read at all, so that a huge file in the skins folder costs no memory.
FileRead read_skin_file(const std::u16string& path, ByteBuffer& out, int& size) {
    FileStream file(path, 0);
    // A file that cannot be opened counts as size 0 and comes back as Whole with an empty buffer;
    // the header check in SkinFile is what refuses it.
    size = file.is_open() ? std::max(file.size(), 0) : 0;
    if (static_cast<std::uint32_t>(size) > skin_format::MAX_FILE_SIZE)
        return FileRead::TooLarge;
    ByteBuffer data(size);
    const int got = size > 0 ? file.read(data.data(), size) : 0;
    out = data;
    return got == size ? FileRead::Whole : FileRead::Short;
}

// The parsing stage of a load: the file checked whole, then its tables built. `complete` is set
// only when everything succeeded.
SkinContents parse_skin(const std::u16string& path, const ScreenParams& screen) {
    // An early return hands back `complete` still false, whatever tables were already filled;
    // load_skin then drops the whole object.
    SkinContents skin;
    log_record_sizes();
    ByteBuffer data;
    int size = 0;
    const FileRead read = read_skin_file(path, data, size);
    if (read == FileRead::TooLarge) {
        log() << "Error: skin [" << path << "] refused: file of " << size << " bytes is too large for a skin\n";
        return skin;
    }
    if (read == FileRead::Short) {
        log() << "Error: skin [" << path << "] failed to load\n";
        return skin;
    }
    skin.file = SkinFile(data);
    if (!skin.file.ok()) {
        log() << "Error: skin [" << path << "] refused: " << skin.file.error() << "\n";
        return skin;
    }
    // Set before the font loop, which passes 1 << scale_shift to each FontDesc.
    skin.scale_shift = scale_shift_for(screen);
    Stopwatch watch;
    // Picture names in the skin are relative to the folder of the skin file.
    const std::u16string folder = parent_dir(path);
    for (std::size_t i = 0; i < skin.file.picture_count(); ++i) {
        const std::u16string name(skin.file.picture_name(i));
        Picture picture = load_565(join_path(folder, name));
        // A missing bitmap is treated as one of size 0 by 0, so both cases are refused by the same
        // test. One such picture fails the whole skin.
        const Point size = picture.bitmap.get() == nullptr ? Point{} : picture.bitmap.get()->size();
        if (size.x == 0 && size.y == 0) {
            log() << "PropertiesImpl::PropertiesImpl picture failed to load {" << name << "}\n";
            return skin;
        }
        log() << "PropertiesImpl::PropertiesImpl picture load time=" << watch.elapsed() << " {" << name << "}\n";
        // Entries are appended in file order, which keeps a record's picture index equal to its
        // position here.
        skin.pictures.push_back(std::move(picture));
    }
    for (std::size_t i = 0; i < skin.file.font_count(); ++i) {
        FontDesc desc(1 << skin.scale_shift);
        const std::u16string_view text = skin.file.font_desc(i);
        parse_font_desc(desc, text.data(), text.data() + text.size());
        skin.fonts.push_back(make_font(desc));
    }
    for (std::size_t i = 0; i < skin.file.string_count(); ++i)
        skin.strings.emplace_back(skin.file.table_string(i));
    log() << "PropertiesImpl::PropertiesImpl fonts create time=" << watch.elapsed() << "\n";
    skin.complete = true;
    return skin;
}

}  // namespace

bool Properties::load_skin(const std::u16string& skin_file_path, const ScreenParams& screen) {
    log() << "Properties::load_skin 1\n";
    SkinContents parsed = parse_skin(skin_file_path, screen);
    log() << "Properties::load_skin 2\n";
    if (!parsed.complete)
        return false;
    log() << "Properties::load_skin 3\n";
    // After the swap `parsed` holds the old skin and frees it on return. A SkinNode is only an
    // offset into the file, so nodes taken from the old skin mean nothing in the new one.
    skin_.swap(parsed);
    path_ = skin_file_path;
    return true;
}

void Properties::send_reload_skin() {
    Stopwatch watch;
    // A listener may unsubscribe others while being told; walk a copy and skip those gone.
    const std::vector<SkinListener*> told = listeners_;
    // Looping over listeners_ itself would use invalid iterators once a call subscribes or
    // unsubscribes. A listener that subscribes during the round is not in the copy and is not told
    // until the next one.
    for (SkinListener* listener : told)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->reload_skin(*this);
    log() << "PropertiesImpl::send_reload_skin the rest time=" << watch.elapsed() << "\n";
}

// Duplicates are kept: a listener subscribed twice is told twice, and one unsubscribe removes both
// entries.
void Properties::subscribe(SkinListener* listener) { listeners_.push_back(listener); }

void Properties::unsubscribe(SkinListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

std::optional<SkinNode> Properties::find_named_node(std::u16string_view name) const {
    return skin_.complete ? skin_.file.find_named_node(name) : std::nullopt;
}

std::int32_t Properties::int_attribute(SkinNode node, std::u16string_view name, std::int32_t fallback) const {
    const auto record = skin_.file.find_attribute(node, AttrKind::Integer, name);
    return record ? skin_.file.int_value(*record) : fallback;
}

FontHandle Properties::font_attribute(SkinNode node, std::u16string_view name, const FontHandle& fallback) const {
    const auto record = skin_.file.find_attribute(node, AttrKind::Font, name);
    if (!record)
        return fallback;
    // A negative index becomes a huge unsigned value here, so the single comparison below covers
    // both ends of the range.
    const auto index = static_cast<std::size_t>(skin_.file.font_index(*record));
    return index < skin_.fonts.size() ? skin_.fonts[index] : fallback;
}

Point Properties::point_attribute(SkinNode node, std::u16string_view name, Point fallback) const {
    const auto record = skin_.file.find_attribute(node, AttrKind::Point, name);
    if (!record)
        return fallback;
    // Multiplication, not a shift of a negative value.
    const std::int32_t factor = 1 << skin_.scale_shift;
    // With a scale shift of 1, a stored point (-3, 5) comes back as (-6, 10).
    return {skin_.file.point_x(*record) * factor, skin_.file.point_y(*record) * factor};
}

std::u16string Properties::string_attribute(SkinNode node, std::u16string_view name,
                                            std::u16string_view fallback) const {
    const auto record = skin_.file.find_attribute(node, AttrKind::String, name);
    if (!record || skin_.file.string_index(*record) >= skin_.strings.size())
        return std::u16string(fallback);
    return skin_.strings[skin_.file.string_index(*record)];
}

Picture Properties::picture_attribute(SkinNode node, std::u16string_view name, const Picture& fallback) const {
    const auto record = skin_.file.find_attribute(node, AttrKind::Picture, name);
    if (!record)
        return fallback;
    const PictureRecord r = skin_.file.picture(*record);
    if (r.index >= skin_.pictures.size())
        return fallback;
    const std::int32_t s = skin_.scale_shift;
    auto point = [&](int i) {
        // The record's eight numbers are four x, y pairs: i = 0 takes numbers 0 and 1, i = 3 takes
        // 6 and 7. Each is shifted by the skin's scale, while a fallback picture is returned as it
        // came.
        return Point{std::int32_t{r.points[2 * i]} << s, std::int32_t{r.points[2 * i + 1]} << s};
    };
    return Picture(skin_.pictures[r.index].bitmap, point(0), point(1), point(2), point(3), r.flag != 0, s);
}

Rgba Properties::color_attribute(SkinNode node, std::u16string_view name, Rgba fallback) const {
    const auto record = skin_.file.find_attribute(node, AttrKind::Color, name);
    if (!record)
        return fallback;
    const ColorRecord c = skin_.file.color(*record);
    return Rgba{c.red, c.green, c.blue, 255};
}
