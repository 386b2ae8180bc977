#include "framework/graphics/font.h"

#include <algorithm>
#include <cstdint>

#include "foundation/conversions.h"
#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "platform/gdi/gdi.h"

FontDesc::FontDesc(std::u16string face_, std::int32_t size_, std::int32_t scale_)
    : size(size_), scale(scale_), face(std::move(face_)) {}

FontDesc::FontDesc(std::int32_t scale_) : size(12), scale(scale_), face(u"Tahoma") {}

// The scale is not part of the text and keeps its value: "12 1 0 0 Arial" sets size 12, bold 1 and
// face Arial.
bool parse_font_desc(FontDesc& desc, const char16_t* begin, const char16_t* end) {
    int value = 0;
    const char16_t* at = parse_int(begin, end, value);
    if (at == nullptr) {
        return false;
    }
    desc.size = value;
    for (std::uint8_t* flag : {&desc.bold, &desc.italic, &desc.underline}) {
        at = parse_int(at, end, value);
        if (at == nullptr) {
            return false;
        }
        *flag = value != 0 ? 1 : 0;
    }
    at = skip_spaces(at, end);
    desc.face.assign(at, end);
    return true;
}

// Sizes 0 to 19 come from the table, which differs from the truncated formula in places: 2 gives
// 3, not 2. From 20 on the formula applies, so 24 gives 32.
std::int32_t font_height_for(std::int32_t n) {
    static constexpr std::int32_t HEIGHTS[20] = {0,  1,  3,  4,  6,  7,  8,  10, 11, 12,
                                                 14, 15, 16, 18, 19, 20, 21, 23, 24, 25};
    if (n >= 0 && n < 20) {
        return HEIGHTS[n];
    }
    // Saturated, so that any size a skin writes negates safely into lfHeight.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{n} * 96 / 72, -INT32_MAX, INT32_MAX));
}

HDC font_measure_dc() {
    static const HDC dc = CreateCompatibleDC(0);
    return dc;
}

FontRep::FontRep(const FontDesc& desc_) : desc(desc_) {
    if (desc.size == 0) {
        return;
    }
    Stopwatch watch;
    LOGFONTW lf{};
    const std::int64_t points = std::int64_t{desc.size} * desc.scale;
    // A negative lfHeight asks for the character height rather than the cell height; 12 points at
    // scale 1 give -16.
    lf.lfHeight = -font_height_for(static_cast<std::int32_t>(std::clamp<std::int64_t>(points, -INT32_MAX, INT32_MAX)));
    lf.lfWeight = desc.bold != 0 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = desc.italic;
    lf.lfUnderline = desc.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    // One place stays free for the terminating zero, already there because lf is zeroed; longer
    // names are cut.
    const std::size_t n = std::min<std::size_t>(desc.face.size(), LF_FACESIZE - 1);
    std::copy_n(desc.face.begin(), n, lf.lfFaceName);
    font = CreateFontIndirectW(&lf);
    if (font == 0) {
        log() << "ERROR: FontRep::FontRep() Failed to create font\n";
    }
    log() << "Creating font: {" << desc.face << "} elapsed=" << watch.elapsed() << "\n";

    const HDC dc = font_measure_dc();
    // Without a font nothing is selected, and the metrics read are those of the font the context
    // already holds.
    const HGDIOBJ previous = font != 0 ? SelectObject(dc, font) : 0;
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm) == FALSE) {
        log() << "GetTextMetrics failed: {" << desc.face << "}\n";
        tm = TEXTMETRICW{};
    }
    descent = tm.tmDescent;
    height = tm.tmHeight;
    internal_leading = tm.tmInternalLeading;
    // The context is shared and outlives this font, and GDI cannot properly delete a font that is
    // still selected.
    if (previous != 0) {
        SelectObject(dc, previous);
    }
}

FontRep::~FontRep() {
    if (font != 0) {
        DeleteObject(font);
    }
}

FontHandle::FontHandle() : FontHandle(empty_font()) {}

FontHandle::FontHandle(const FontDesc& desc) : std::shared_ptr<FontRep>(std::make_shared<FontRep>(desc)) {}

FontHandle make_font(const FontDesc& desc) { return FontHandle(desc); }

const FontHandle& empty_font() {
    // Never destroyed: handles held in other globals may still release it at exit.
    static const FontHandle* empty = new FontHandle(FontDesc(u"Empty", 0, 1));
    return *empty;
}

const FontHandle& font_attribute_default() {
    static const FontHandle* handle = new FontHandle(empty_font());
    return *handle;
}

namespace {
// Built before the program's entry function runs.
[[maybe_unused]] const bool globals_built = (empty_font(), font_attribute_default(), true);
}  // namespace
