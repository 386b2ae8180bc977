#include "platform/gdi/font_engine.h"
#include "platform/utf8.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// FreeType and fontconfig are opened on the first font, not at start: a program maps its first
// window before it draws any text, and loading them (and what they load) takes about as long
// as the rest of a start.
#define ORV_FREETYPE_CALLS(X) \
    X(FT_Activate_Size)       \
    X(FT_Done_Size)           \
    X(FT_Get_Char_Index)      \
    X(FT_Get_Sfnt_Table)      \
    X(FT_GlyphSlot_Embolden)  \
    X(FT_GlyphSlot_Oblique)   \
    X(FT_Init_FreeType)       \
    X(FT_Load_Glyph)          \
    X(FT_New_Face)            \
    X(FT_New_Size)            \
    X(FT_Render_Glyph)        \
    X(FT_Set_Char_Size)
#define ORV_FONTCONFIG_CALLS(X) \
    X(FcCharSetAddChar)         \
    X(FcCharSetCreate)          \
    X(FcCharSetDestroy)         \
    X(FcCharSetHasChar)         \
    X(FcConfigSubstitute)       \
    X(FcDefaultSubstitute)      \
    X(FcFontMatch)              \
    X(FcInit)                   \
    X(FcPatternAddBool)         \
    X(FcPatternAddCharSet)      \
    X(FcPatternAddInteger)      \
    X(FcPatternAddString)       \
    X(FcPatternCreate)          \
    X(FcPatternDestroy)         \
    X(FcPatternGetCharSet)      \
    X(FcPatternGetInteger)      \
    X(FcPatternGetString)       \
    X(FcFini)

#define ORV_DECLARE_CALL(name) decltype(&::name) name = nullptr;

struct HostFonts {
    ORV_FREETYPE_CALLS(ORV_DECLARE_CALL)
    ORV_FONTCONFIG_CALLS(ORV_DECLARE_CALL)
};

// Null (after a line on stderr) when a library or one of its calls is missing.
void* open_host_library(const char* file) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
    // the library's names out of the global scope.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "Fonts: cannot load %s: %s\n", file, dlerror());
    }
    return library;
}

template <class F>
bool bind_call(void* library, const char* name, F& call) {
    call = reinterpret_cast<F>(dlsym(library, name));
    if (call == nullptr) {
        std::fprintf(stderr, "Fonts: %s is missing\n", name);
    }
    return call != nullptr;
}

// Loaded once; the libraries stay for the life of the process.
const HostFonts* load_host_fonts() {
    // The first answer lasts: after a failure each later call returns null at once and does not
    // try again. fontconfig is not opened when FreeType could not be.
    static const HostFonts* loaded = []() -> const HostFonts* {
        static HostFonts calls;
        void* freetype = open_host_library("libfreetype.so.6");
        void* fontconfig = freetype != nullptr ? open_host_library("libfontconfig.so.1") : nullptr;
        if (fontconfig == nullptr) {
            return nullptr;
        }
        bool bound = true;
// bind_call stands left of && so that it runs for each name even after a miss, and one run reports
// all missing calls.
#define ORV_BIND_FREETYPE(name) bound = bind_call(freetype, #name, calls.name) && bound;
#define ORV_BIND_FONTCONFIG(name) bound = bind_call(fontconfig, #name, calls.name) && bound;
        ORV_FREETYPE_CALLS(ORV_BIND_FREETYPE)
        ORV_FONTCONFIG_CALLS(ORV_BIND_FONTCONFIG)
        return bound ? &calls : nullptr;
    }();
    return loaded;
}

// Only after load_host_fonts() has answered.
const HostFonts& host() { return *load_host_fonts(); }

// FreeType and fontconfig are used by one thread at a time.
std::mutex& engine_lock() {
    // Not recursive, so functions that run under it, such as glyph, load and add_face, must not
    // take it again.
    static std::mutex lock;
    return lock;
}

// Null when the libraries cannot be loaded or FreeType does not start.
FT_Library library() {
    static FT_Library lib = [] {
        if (load_host_fonts() == nullptr) {
            return static_cast<FT_Library>(nullptr);
        }
        FT_Library l = nullptr;
        if (host().FT_Init_FreeType(&l) != 0) {
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

std::u16string face_name(const LOGFONTW& lf) {
    std::u16string name;
    // A name that fills the whole array has no terminating zero, so the length is tested first.
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i] != 0; ++i) {
        name += lf.lfFaceName[i];
    }
    return name;
}

// Walks UTF-16 text by code points: calls f(code point, index of its first code unit, units).
template <class F>
void for_each_code_point(std::u16string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        std::size_t units = 1;
        // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
        // surrogate without its partner is passed on by itself as one unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        f(c, i, units);
        i += units;
    }
}

// The channels of a 5-6-5 pixel in 16-bit lanes (blue, green, red), so that one multiply weighs
// all three; a lane never carries into the next.
constexpr std::uint64_t LANES = 0x0000'0001'0001'0001;

// 0xF800, full red, becomes 31 in the lane that starts at bit 32, with the green and blue lanes
// zero.
inline std::uint64_t spread_565(std::uint16_t p) {
    return (p & 0x1Fu) | (std::uint64_t{(p >> 5) & 0x3Fu} << 16) | (std::uint64_t{p} >> 11 << 32);
}

// d * (255 - a) + c * a over 255, rounded, in each channel; c comes spread.
inline std::uint16_t blend_565(std::uint16_t d, std::uint64_t c, int a) {
    // A lane reaches at most 63 * 255 + 127 = 16192, so it stays within its 16 bits and within the
    // range of the division below. For d 10, c 31 and a 128 the sum is 1270 + 3968 + 127 = 5365,
    // and (5365 + 1 + 20) >> 8 gives 21.
    std::uint64_t v = spread_565(d) * static_cast<unsigned>(255 - a) + c * static_cast<unsigned>(a) + 127 * LANES;
    // x / 255 is (x + 1 + x / 256) / 256 for every x below 65280.
    v = ((v + LANES + ((v >> 8) & (0xFF * LANES))) >> 8) & (0xFF * LANES);
    return static_cast<std::uint16_t>((v & 0x1F) | ((v >> 16 & 0x3F) << 5) | ((v >> 32 & 0x1F) << 11));
}

// n pixels of one color, eight to a store where it can.
inline void fill_565(std::uint16_t* out, int n, std::uint16_t c) {
    std::uint16_t block[8];
    std::fill_n(block, 8, c);
    // Copies of a fixed size let the compiler use one wide store and ask for no alignment of out.
    // The up to seven pixels left over are filled one by one.
    for (; n >= 8; n -= 8, out += 8) {
        std::memcpy(out, block, sizeof block);
    }
    std::fill_n(out, n, c);
}

// Columns [first, last) of a coverage row hold all of its ink.
struct InkSpan {
    int first = 0;
    int last = 0;
};

// One character as it is cached. A blank has an advance but no rows, and a glyph that could not be
// loaded is all zeros. load fills everything but ink, which find_ink adds afterwards.
struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen position
    int top = 0;   // rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;  // width * rows, 0 to 255
    std::vector<InkSpan> ink;            // one a row
};

void find_ink(Glyph& g) {
    g.ink.assign(static_cast<std::size_t>(g.rows), InkSpan{});
    for (int y = 0; y < g.rows; ++y) {
        const std::uint8_t* begin = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
        const std::uint8_t* end = begin + g.width;
        const auto inked = [](std::uint8_t a) { return a != 0; };
        const std::uint8_t* first = std::find_if(begin, end, inked);
        if (first != end) {
            // Searching backwards and taking base() gives the column after the last ink: the row 0
            // 0 9 0 7 0 gets the span 2 to 5. Uncovered pixels between the two ends stay inside
            // it.
            const std::uint8_t* last =
                std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), inked).base();
            g.ink[y] = {static_cast<int>(first - begin), static_cast<int>(last - begin)};
        }
    }
}

// Eight pixels or eight channel values at a time; the compiler maps these on the host's vector
// unit (or on plain code where it has none).
using Lanes16 = std::uint16_t __attribute__((vector_size(16)));
using Lanes8 = std::uint8_t __attribute__((vector_size(8)));

// blend_565 on eight pixels: the same sums, each channel in its own 16-bit lane.
inline void blend_8_565(std::uint16_t* out, const std::uint8_t* coverage, std::uint16_t c) {
    Lanes16 d;
    Lanes8 a8;
    // Copied through memcpy because neither the pixels nor the coverage need be aligned for a
    // vector access.
    std::memcpy(&d, out, sizeof d);
    std::memcpy(&a8, coverage, sizeof a8);
    const Lanes16 a = __builtin_convertvector(a8, Lanes16);
    const Lanes16 inv = 255 - a;
    // Unsigned 16-bit lanes are enough, since the sums stay at or below 16192. The result has to
    // match blend_565 exactly: a row goes through here in eights and through blend_565 for its
    // rest, and a difference would show at the seam.
    const auto channel = [&](int shift, std::uint16_t mask) {
        const auto part = static_cast<std::uint16_t>((c >> shift) & mask);
        const Lanes16 color = {part, part, part, part, part, part, part, part};
        const Lanes16 v = ((d >> shift) & mask) * inv + color * a + 127;
        return (v + 1 + (v >> 8)) >> 8;
    };
    const Lanes16 blended = channel(0, 31) | channel(5, 63) << 5 | channel(11, 31) << 11;
    std::memcpy(out, &blended, sizeof blended);
}

// Shared by both kinds of font: lays out glyphs on whole-pixel advances and blends them.
class GlyphFont : public GdiFont {
public:
    // Returns the width of the whole text. extents, when given, needs room for one entry per code
    // unit.
    int measure(std::u16string_view text, int* extents) override {
        std::lock_guard guard(engine_lock());
        int pen = 0;
        for_each_code_point(text, [&](char32_t c, std::size_t at, std::size_t units) {
            // The first half of a surrogate pair gets the position before the character and the
            // second half the one after it. A letter 8 wide and then a pair 10 wide give 8, 8, 18.
            if (extents != nullptr && units == 2) {
                extents[at] = pen;
            }
            pen += glyph(c).advance;
            if (extents != nullptr) {
                extents[at + units - 1] = pen;
            }
        });
        return pen;
    }

    // y is the top of the character cell. Only clip limits what is written, so it has to lie
    // within the bitmap.
    void draw(const GdiBitmap& bitmap, const RECT& clip, int x, int y, std::u16string_view text,
              COLORREF color) override {
        std::lock_guard guard(engine_lock());
        const std::uint16_t c = color_565(color);
        const int baseline = y + metrics_.tmAscent;
        int pen = x;
        for_each_code_point(text, [&](char32_t cp, std::size_t, std::size_t) {
            // Adds the same whole-pixel advances as measure, so text ends exactly where its
            // measured width says.
            const Glyph& g = glyph(cp);
            blit_glyph(bitmap, clip, g, pen + g.left, baseline - g.top, c);
            pen += g.advance;
        });
        // Drawn after the glyphs and in one piece from the start of the text to the final pen
        // position, so it runs on under blanks.
        if (metrics_.tmUnderlined != 0) {
            for (int r = 0; r < underline_thickness_; ++r) {
                blend_span_565(bitmap, clip, baseline + underline_offset_ + r, x, pen, c, 255);
            }
        }
    }

    GlyphImage glyph_image(char32_t c) override {
        std::lock_guard guard(engine_lock());
        const Glyph& g = glyph(c);
        // The coverage pointer leads into the cached glyph. Entries are neither moved nor dropped
        // while the font lives, so it holds that long even after the lock is released.
        return {g.advance, g.left, g.top, g.width, g.rows, g.coverage.data()};
    }

protected:
    // Called once for each character from 0x20 up, with the engine lock held. An empty glyph
    // returned on failure is cached like any other and not tried again.
    virtual Glyph load(char32_t c) = 0;

    int underline_offset_ = 1;  // rows below the baseline
    int underline_thickness_ = 1;

private:
    const Glyph& glyph(char32_t c) {
        auto found = glyphs_.find(c);
        if (found != glyphs_.end()) {
            return found->second;
        }
        // Control characters get an empty glyph with no advance and never reach load. The
        // reference stays good when later characters are added, because an unordered_map does not
        // move its elements.
        Glyph& g = glyphs_.emplace(c, c < 0x20 ? Glyph{} : load(c)).first->second;
        find_ink(g);
        return g;
    }

    // Blends every pixel of each row's ink, covered or not: blend_565 leaves an uncovered pixel
    // as it was and makes a covered one the color, so the whole span goes through one loop.
    static void blit_glyph(const GdiBitmap& bitmap, const RECT& clip, const Glyph& g, int gx, int gy, std::uint16_t c) {
        const std::uint64_t spread = spread_565(c);
        // In the glyph's own columns and rows.
        const int x0 = std::max<int>(gx, clip.left) - gx;
        // With gx -3, a width of 10 and a clip from 0 to 5, the columns run from 3 to 8 of the
        // glyph. A glyph outside the clip gives an empty range, and its loops do not run.
        const int x1 = std::min<int>(gx + g.width, clip.right) - gx;
        const int y0 = std::max<int>(gy, clip.top) - gy;
        const int y1 = std::min<int>(gy + g.rows, clip.bottom) - gy;
        for (int y = y0; y < y1; ++y) {
            // The ink span narrows the columns further, so blank margins cost nothing. A row
            // without ink gives to <= from.
            const int from = std::max(g.ink[y].first, x0);
            const int to = std::min(g.ink[y].last, x1);
            std::uint16_t* out = bitmap.row(gy + y) + (gx + from);
            const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y) * g.width + from;
            int x = from;
            for (; x + 8 <= to; x += 8, out += 8, cov += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, cov, 8);
                // Eight fully covered pixels are stored as plain color and eight uncovered ones
                // skipped, with the same result as blending them. The test does not depend on byte
                // order.
                if (eight == ~std::uint64_t{0}) {
                    std::fill_n(out, 8, c);
                } else if (eight != 0) {
                    blend_8_565(out, cov, c);
                }
            }
            for (; x < to; ++x, ++out, ++cov) {
                *out = blend_565(*out, spread, *cov);
            }
        }
    }

    // Grows by one entry for each different character and is not trimmed while the font lives.
    // Guarded by the engine lock.
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// The deterministic font that tests plug in by its reserved face name.
class FixedTestFont : public GlyphFont {
public:
    // The sign of the height makes no difference here: -20 and 20 both give an advance of 10, an
    // ascent of 15 and a descent of 5. A height of 0 counts as 16.
    FixedTestFont(const LOGFONTW& lf) {
        const int h = lf.lfHeight == 0 ? 16 : std::abs(static_cast<int>(lf.lfHeight));
        advance_ = std::max(1, h / 2);
        metrics_.tmHeight = h;
        metrics_.tmDescent = h / 4;
        // Taken as what the descent leaves, so that the two add up to the height even when it does
        // not divide by 4: 18 gives 14 and 4.
        metrics_.tmAscent = h - h / 4;
        metrics_.tmAveCharWidth = advance_;
        metrics_.tmMaxCharWidth = advance_;
        metrics_.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
        metrics_.tmItalic = lf.lfItalic;
        metrics_.tmUnderlined = lf.lfUnderline;
        underline_offset_ = 0;
    }

private:
    Glyph load(char32_t c) override {
        Glyph g;
        g.advance = advance_;
        if (c <= 0x20) {
            return g;
        }
        // With heights 1 to 3 the advance is 1 and the box has no width, so nothing is drawn.
        g.width = advance_ - 1;
        g.rows = metrics_.tmHeight;
        g.top = metrics_.tmAscent;
        g.coverage.assign(static_cast<std::size_t>(g.width) * g.rows, 255);
        return g;
    }

    int advance_ = 1;
};

// Where a face is and what has to be imitated on it. index picks one face of a file that holds
// several; embolden and oblique are set when a bold or italic was asked for but the face found is
// neither.
struct FaceFile {
    std::string file;
    int index = 0;
    bool embolden = false;
    bool oblique = false;
};

// Asks fontconfig for the face of a family (falling back to the sans face), optionally one
// that holds a given character.
bool match_face(const std::string& family, bool bold, bool italic, char32_t needed, FaceFile& out) {
    // Every pattern is freed right after its use, so the library can be closed at exit.
    static const bool ready = host().FcInit() == FcTrue && std::atexit(host().FcFini) == 0;
    if (!ready) {
        return false;
    }
    FcPattern* pattern = host().FcPatternCreate();
    host().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    host().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    host().FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    host().FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    host().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcCharSet* charset = nullptr;
    if (needed != 0) {
        charset = host().FcCharSetCreate();
        host().FcCharSetAddChar(charset, needed);
        host().FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    }
    host().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    host().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = host().FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcCharSet* has = nullptr;
        found = host().FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
        host().FcPatternGetInteger(match, FC_INDEX, 0, &index);
        host().FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        host().FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        if (found && needed != 0) {
            found = host().FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
                    host().FcCharSetHasChar(has, needed) == FcTrue;
        }
        if (found) {
            out.file = reinterpret_cast<const char*>(file);
            out.index = index;
            out.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
            out.oblique = italic && slant == FC_SLANT_ROMAN;
        }
        host().FcPatternDestroy(match);
    }
    if (charset != nullptr) {
        host().FcCharSetDestroy(charset);
    }
    host().FcPatternDestroy(pattern);
    return found;
}

// match_face, asked once per process for each request: a skin's fonts are a few faces in many
// sizes, and each match runs the whole configuration over its pattern. Under the engine lock.
bool resolve_face(const std::string& family, bool bold, bool italic, char32_t needed, FaceFile& out) {
    static std::map<std::tuple<std::string, bool, bool, char32_t>, std::optional<FaceFile>> resolved;
    auto [entry, added] = resolved.try_emplace({family, bold, italic, needed});
    if (added) {
        FaceFile file;
        if (match_face(family, bold, italic, needed, file)) {
            entry->second = std::move(file);
        }
    }
    if (entry->second) {
        out = *entry->second;
    }
    return entry->second.has_value();
}

std::size_t g_face_files_opened = 0;

// Each face of a file is opened once per process and stays open; every font of it sizes it with
// a size object of its own. Null when FreeType cannot open it. Under the engine lock.
FT_Face shared_face(const FaceFile& file) {
    // Never destroyed: fonts that outlive static destruction still size their faces.
    static auto& faces = *new std::map<std::pair<std::string, int>, FT_Face>;
    auto [entry, added] = faces.try_emplace({file.file, file.index}, nullptr);
    if (added) {
        ++g_face_files_opened;
        if (host().FT_New_Face(library(), file.file.c_str(), file.index, &entry->second) != 0) {
            entry->second = nullptr;
        }
    }
    return entry->second;
}

class FreeTypeFont : public GlyphFont {
public:
    static std::shared_ptr<GdiFont> open(const LOGFONTW& lf) {
        // Made before the lock is taken, so that a font that fails to open is destroyed (which
        // takes the lock itself) only after it is let go.
        auto font = std::shared_ptr<FreeTypeFont>(new FreeTypeFont(lf));
        std::lock_guard guard(engine_lock());
        FaceFile file;
        // The order matters: library() proves that the libraries are loaded, which resolve_face
        // and add_face rely on through host(). read_metrics then needs the first face and the size
        // that add_face set.
        if (library() == nullptr || !resolve_face(font->family_, font->bold_, font->italic_, 0, file) ||
            !font->add_face(file)) {
            return nullptr;
        }
        font->read_metrics(lf);
        return font;
    }

    ~FreeTypeFont() override {
        std::lock_guard guard(engine_lock());
        for (const Face& f : faces_) {
            host().FT_Done_Size(f.size);
        }
    }

private:
    struct Face {
        FT_Face face;  // shared by every font of the face
        FT_Size size;  // this font's, made active before its glyphs load
        bool embolden;
        bool oblique;
    };

    // The font's own face and up to seven fallbacks. Once the list is full, characters that none
    // of them holds get the missing-glyph box.
    static constexpr std::size_t MAX_FACES = 8;

    // Weights from 600 up count as bold. em_pixels_ is used for heights of zero and below: -20
    // gives 20 pixels and 0 gives 16.
    explicit FreeTypeFont(const LOGFONTW& lf)
        : family_(to_utf8(face_name(lf))),
          bold_(lf.lfWeight >= 600),
          italic_(lf.lfItalic != 0),
          height_(lf.lfHeight),
          em_pixels_(lf.lfHeight < 0 ? static_cast<int>(-lf.lfHeight) : 16) {}

    bool add_face(const FaceFile& file) {
        FT_Face face = shared_face(file);
        FT_Size size = nullptr;
        if (face == nullptr || host().FT_New_Size(face, &size) != 0) {
            return false;
        }
        if (faces_.empty()) {
            char_size_ = primary_char_size(face);
        }
        if (host().FT_Activate_Size(size) != 0 || host().FT_Set_Char_Size(face, 0, char_size_, 72, 72) != 0) {
            host().FT_Done_Size(size);
            return false;
        }
        faces_.push_back({face, size, file.embolden, file.oblique});
        return true;
    }

    // The em size in 26.6 pixels: lfHeight < 0 gives the character height, > 0 the cell height.
    FT_F26Dot6 primary_char_size(FT_Face face) {
        if (height_ <= 0) {
            return static_cast<FT_F26Dot6>(em_pixels_) * 64;
        }
        long ascent = 0;
        long descent = 0;
        win_metrics(face, ascent, descent);
        const long cell = ascent + descent;
        // A cell height of 20, 2500 units of ascent plus descent and 2048 units to the em give 20
        // * 64 * 2048 / 2500 = 1048, an em of about 16.4 pixels. Multiplying before dividing keeps
        // the fraction.
        return cell <= 0 ? static_cast<FT_F26Dot6>(height_) * 64
                         : static_cast<FT_F26Dot6>(height_) * 64 * face->units_per_EM / cell;
    }

    static void win_metrics(FT_Face face, long& ascent, long& descent) {
        const auto* os2 = static_cast<const TT_OS2*>(host().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Both results are in font units and count away from the baseline. Without usable values
        // in the OS/2 table the face's general ones serve, whose descender is normally negative
        // and so is turned round.
        if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        } else {
            ascent = face->ascender;
            descent = -face->descender;
        }
    }

    void read_metrics(const LOGFONTW& lf) {
        FT_Face face = faces_[0].face;
        // The substitute keeps the scale from dividing by zero for a face that gives no em size.
        const double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
        const double em = char_size_ / 64.0;
        const double scale = em / units;
        long win_ascent = 0;
        long win_descent = 0;
        win_metrics(face, win_ascent, win_descent);
        int ascent = static_cast<int>(std::lround(win_ascent * scale));
        int descent = static_cast<int>(std::lround(win_descent * scale));
        // Rounding the two parts separately could miss the requested cell height by a pixel, so
        // the descent takes what the ascent leaves. Height 20 with 2000 and 500 units gives 16 and
        // 4.
        if (lf.lfHeight > 0) {
            ascent = static_cast<int>(std::lround(double(lf.lfHeight) * win_ascent / (win_ascent + win_descent)));
            descent = lf.lfHeight - ascent;
        }
        metrics_.tmAscent = ascent;
        metrics_.tmDescent = descent;
        metrics_.tmHeight = ascent + descent;
        // The part of the cell beyond the em: a cell of 19 pixels with an em of 16 leaves 3.
        metrics_.tmInternalLeading = std::max(0, metrics_.tmHeight - static_cast<int>(std::lround(em)));
        metrics_.tmExternalLeading =
            std::max(0L, std::lround((face->height - face->ascender + face->descender) * scale));
        const auto* os2 = static_cast<const TT_OS2*>(host().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        metrics_.tmAveCharWidth =
            static_cast<LONG>(std::lround((os2 != nullptr ? os2->xAvgCharWidth : units / 2) * scale));
        metrics_.tmMaxCharWidth = static_cast<LONG>(std::lround(face->max_advance_width * scale));
        // Reports the weight class that was used, not the number requested: 650 comes back as 700
        // and 500 as 400.
        metrics_.tmWeight = bold_ ? FW_BOLD : FW_NORMAL;
        metrics_.tmDigitizedAspectX = 96;
        metrics_.tmDigitizedAspectY = 96;
        metrics_.tmFirstChar = 0x20;
        metrics_.tmLastChar = 0xFFFC;
        metrics_.tmDefaultChar = 0x1F;
        metrics_.tmBreakChar = 0x20;
        metrics_.tmItalic = lf.lfItalic;
        metrics_.tmUnderlined = lf.lfUnderline;
        metrics_.tmStruckOut = lf.lfStrikeOut;
        metrics_.tmPitchAndFamily = 0x07;  // variable pitch, vector, TrueType
        metrics_.tmCharSet = lf.lfCharSet;
        // FreeType counts upwards from the baseline, so a position below it is negative and is
        // turned round here. At least one row down and one row thick, so the line does not vanish
        // at small sizes.
        underline_offset_ = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
        underline_thickness_ = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    }

    // The face that holds the character: the font's own, a fallback found before, or a new
    // fallback from fontconfig; the first face's missing-glyph box otherwise.
    const Face& face_for(char32_t c, FT_UInt& index) {
        // Goes in the order the faces were added, so the font's own face wins whenever it has the
        // character. Index 0 means that a face lacks it.
        for (const Face& f : faces_) {
            index = host().FT_Get_Char_Index(f.face, c);
            if (index != 0) {
                return f;
            }
        }
        FaceFile file;
        // The slow search through fontconfig runs at most once per character, since glyph() caches
        // what load makes of it. A face added here also serves the characters that come later.
        if (faces_.size() < MAX_FACES && resolve_face(family_, bold_, italic_, c, file) && add_face(file)) {
            index = host().FT_Get_Char_Index(faces_.back().face, c);
            if (index != 0) {
                return faces_.back();
            }
        }
        index = 0;
        return faces_[0];
    }

    Glyph load(char32_t c) override {
        Glyph g;
        FT_UInt index = 0;
        const Face& f = face_for(c, index);
        if (host().FT_Activate_Size(f.size) != 0 ||
            host().FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
            return g;
        }
        FT_GlyphSlot slot = f.face->glyph;
        if (f.oblique) {
            host().FT_GlyphSlot_Oblique(slot);
        }
        if (f.embolden) {
            host().FT_GlyphSlot_Embolden(slot);
        }
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (host().FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            return g;
        }
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y) {
            std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, g.width,
                        g.coverage.data() + static_cast<std::size_t>(y) * g.width);
        }
        return g;
    }

    std::string family_;
    bool bold_;
    bool italic_;
    LONG height_;
    int em_pixels_;
    FT_F26Dot6 char_size_ = 16 * 64;
    std::vector<Face> faces_;
};

}  // namespace

// Blends the columns from x0 up to but not including x1 in one row. Only clip is checked, so it
// has to lie within the bitmap.
void blend_span_565(const GdiBitmap& bitmap, const RECT& clip, int y, int x0, int x1, std::uint16_t color,
                    int coverage) {
    if (y < clip.top || y >= clip.bottom) {
        return;
    }
    x0 = std::max<int>(x0, clip.left);
    x1 = std::min<int>(x1, clip.right);
    if (x1 <= x0) {
        return;
    }
    std::uint16_t* row = bitmap.row(y) + x0;
    // Full coverage replaces the pixels outright, so it takes the plain fill instead of reading
    // each one back.
    if (coverage >= 255) {
        fill_565(row, x1 - x0, color);
        return;
    }
    const std::uint64_t spread = spread_565(color);
    for (int x = x0; x < x1; ++x, ++row) {
        *row = blend_565(*row, spread, coverage);
    }
}

// Null when the FreeType font cannot be opened. The test face needs neither library and does not
// fail that way.
std::shared_ptr<GdiFont> GdiFont::create(const LOGFONTW& request) {
    if (face_name(request) == GDI_TEST_FIXED_FACE) {
        return std::make_shared<FixedTestFont>(request);
    }
    return FreeTypeFont::open(request);
}

std::shared_ptr<GdiFont> GdiFont::stock() {
    static const std::shared_ptr<GdiFont> font = [] {
        LOGFONTW lf{};
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        const std::u16string_view name = u"Tahoma";
        std::copy(name.begin(), name.end(), lf.lfFaceName);
        auto f = create(lf);
        // The fixed font stands in when no host font can be opened, so the result is never null
        // and gdi_dc_state can rely on it. The choice is made once and kept for the life of the
        // process.
        return f ? f : std::shared_ptr<GdiFont>(std::make_shared<FixedTestFont>(lf));
    }();
    return font;
}

std::size_t GdiFont::face_files_opened() {
    std::lock_guard guard(engine_lock());
    return g_face_files_opened;
}
