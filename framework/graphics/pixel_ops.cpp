#include "framework/graphics/pixel_ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/display_kit.h"

namespace {

// Eight pixels at a time; every rule below works on one pixel or on eight alike, with the same
// result per pixel.
using V = std::uint16_t __attribute__((vector_size(16)));
constexpr int LANES = 8;

inline V load(const std::uint16_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(std::uint16_t* p, V v) { std::memcpy(p, &v, sizeof v); }

// Asks for the pixels about a row ahead, where the loops will be soon (rows follow each other
// in memory); prefetching never faults, so reaching past a bitmap is harmless.
inline void prefetch_ahead(const std::uint16_t* src, std::uint16_t* dst) {
    constexpr int AHEAD = 512;
    __builtin_prefetch(src + AHEAD);
    __builtin_prefetch(dst + AHEAD, 1);
}

// All bits set where the condition holds, for one pixel or for eight.
using VMask = short __attribute__((vector_size(16)));
inline std::uint16_t when(bool c) { return c ? 0xFFFF : 0; }
inline V when(VMask c) { return (V)c; }

inline std::uint16_t select(std::uint16_t mask, std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>((a & mask) | (b & ~mask));
}
inline V select(V mask, V a, V b) { return (a & mask) | (b & ~mask); }

// Back to the pixel type after integer promotion (a no-op for eight pixels).
template <class T, class U>
T cast(U v) {
    return static_cast<T>(v);
}

}  // namespace

bool spans_overlap(const std::uint16_t* a, const std::uint16_t* b, std::ptrdiff_t n) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const auto bytes = static_cast<std::uintptr_t>(n) * 2;
    return x < y + bytes && y < x + bytes;
}

// The pixel functions, each for a single pixel (T = std::uint16_t) and for eight.
template <class Op>
struct PixelRule;

template <>
struct PixelRule<CopyOp> {
    template <class T>
    static T apply(T, T s) {
        return s;
    }
};

template <>
struct PixelRule<KeyedCopyOp> {
    template <class T>
    static T apply(T d, T s) {
        return select(when(s == KEY_565), d, s);
    }
};

template <>
struct PixelRule<ShapeMaskOp> {
    template <class T>
    static T apply(T d, T s) {
        const T marked = cast<T>(d | DRAWN_BIT);
        return select(when(s == KEY_565), cast<T>(s), select(when((s & DRAWN_BIT) != 0), marked, s));
    }
};

template <>
struct PixelRule<ChangeMarkOp> {
    template <class T>
    static T apply(T d, T s) {
        return cast<T>(s | (DRAWN_BIT & ~when(s == d)));
    }
};

namespace {

// Levels 1 to 4 of AlphaOp: keyed pixels keep d, marked ones are copied, the others get the
// unscaled source plus a share of each destination channel (carries are not cut off).
template <int Level>
class AlphaLevel final : public PixelBlend<AlphaLevel<Level>> {};

}  // namespace

template <int Level>
struct PixelRule<AlphaLevel<Level>> {
    template <class T>
    static T apply(T d, T s) {
        T mixed;
        if constexpr (Level == 1) {
            mixed = cast<T>(s + cast<T>((d & 0xE79F) >> 2));
        } else if constexpr (Level == 2) {
            mixed = cast<T>(s + cast<T>((d & 0xF7DF) >> 1));
        } else if constexpr (Level == 3) {
            const T h = cast<T>((d & 0xF7DF) >> 1);
            mixed = cast<T>(s + h + cast<T>((h & 0xF7DF) >> 1));
        } else {
            mixed = d;
        }
        return select(when(s == KEY_565), d, select(when((s & DRAWN_BIT) != 0), s, mixed));
    }
};

namespace {

// dst[k] = f(dst[k], src[k]) for k = 0 .. n - 1 on runs that do not overlap, 32 pixels a step.
template <class Op>
inline void blend_vectors(std::uint16_t* dst, const std::uint16_t* src, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    for (; i + 4 * LANES <= n; i += 4 * LANES) {
        prefetch_ahead(src + i, dst + i);
        const V a = PixelRule<Op>::apply(load(dst + i), load(src + i));
        const V b = PixelRule<Op>::apply(load(dst + i + LANES), load(src + i + LANES));
        const V c = PixelRule<Op>::apply(load(dst + i + 2 * LANES), load(src + i + 2 * LANES));
        const V d = PixelRule<Op>::apply(load(dst + i + 3 * LANES), load(src + i + 3 * LANES));
        store(dst + i, a);
        store(dst + i + LANES, b);
        store(dst + i + 2 * LANES, c);
        store(dst + i + 3 * LANES, d);
    }
    for (; i + LANES <= n; i += LANES) {
        store(dst + i, PixelRule<Op>::apply(load(dst + i), load(src + i)));
    }
    for (; i < n; ++i) {
        dst[i] = PixelRule<Op>::apply(dst[i], src[i]);
    }
}

// dst[k] = f(dst[k], src[k]) for k = 0 .. n - 1. A copy is a memmove (the C library's is the
// fastest copy there is); other overlapping runs (a bitmap drawn onto itself) are blended pixel
// by pixel in order.
template <class Op>
inline void blend_run(std::uint16_t* dst, const std::uint16_t* src, std::ptrdiff_t n) {
    if constexpr (std::is_same_v<Op, CopyOp>) {
        std::memmove(dst, src, static_cast<std::size_t>(n) * 2);
    } else if (spans_overlap(dst, src, n)) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            dst[i] = PixelRule<Op>::apply(dst[i], src[i]);
        }
    } else {
        blend_vectors<Op>(dst, src, n);
    }
}

// Pixels gathered on the stack at a time, and the stretch below which a wrapped row is tiled.
constexpr int CHUNK = 256;
constexpr int SHORT_STRETCH = 64;

// out[k] = src_row[(start + k) >> shift] for k < n; the common shift 1 doubles four pixels at a
// time.
inline void widen(std::uint16_t* out, const std::uint16_t* src_row, int start, int n, int shift) {
    int k = 0;
    if (shift == 1) {
        using Four = std::uint16_t __attribute__((vector_size(8)));
        using Wide = std::uint32_t __attribute__((vector_size(16)));
        if ((start & 1) != 0 && n > 0) {
            out[k++] = src_row[start >> 1];
        }
        for (; k + 8 <= n; k += 8) {
            Four four;
            std::memcpy(&four, src_row + ((start + k) >> 1), sizeof four);
            Wide pairs = __builtin_convertvector(four, Wide);
            pairs |= pairs << 16;  // each pixel in both halves: two equal pixels, little-endian
            std::memcpy(out + k, &pairs, sizeof pairs);
        }
    }
    for (; k < n; ++k) {
        out[k] = src_row[(start + k) >> shift];
    }
}

// The source pixels of indices start .. start + count - 1 at a scale shift, blended through a
// short run of widened pixels.
template <class Op>
inline void blend_shifted(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift) {
    if (shift == 0) {
        blend_run<Op>(dst, src_row + start, count);
        return;
    }
    std::uint16_t wide[CHUNK];
    while (count > 0) {
        const int n = std::min(count, CHUNK);
        widen(wide, src_row, start, n, shift);
        blend_run<Op>(dst, wide, n);
        dst += n;
        start += n;
        count -= n;
    }
}

}  // namespace

// The loops of an operation whose pixel rule needs no coordinates.
template <class Op>
struct Traversal {
    static constexpr bool USES_POSITION = false;

    static void span(const Op&, std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src, int, int) {
        blend_run<Op>(dst_begin, src, dst_end - dst_begin);
    }

    static void span_stepped(const Op&, std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src_row,
                             int pos, int step, int) {
        std::uint16_t* d = dst_begin;
        for (; d + 4 <= dst_end; d += 4) {
            d[0] = PixelRule<Op>::apply(d[0], src_row[pos >> 10]);
            d[1] = PixelRule<Op>::apply(d[1], src_row[(pos + step) >> 10]);
            d[2] = PixelRule<Op>::apply(d[2], src_row[(pos + 2 * step) >> 10]);
            d[3] = PixelRule<Op>::apply(d[3], src_row[(pos + 3 * step) >> 10]);
            pos += 4 * step;
        }
        for (; d != dst_end; ++d, pos += step) {
            *d = PixelRule<Op>::apply(*d, src_row[pos >> 10]);
        }
    }

    static void row_shifted(const Op&, std::uint16_t* dst, const std::uint16_t* src_row, int start, int count,
                            int shift, int) {
        if (count > 0) {
            blend_shifted<Op>(dst, src_row, start, count, shift);
        }
    }

    // The index runs up to wrap_at and starts again at wrap_to: the row is blended in runs
    // between the wraps (an index already past wrap_at never wraps).
    static void row_wrapped(const Op&, std::uint16_t* dst, const std::uint16_t* src_row, int start, int count,
                            int shift, int wrap_to, int wrap_at, int) {
        int i = start;
        const int period = wrap_at - wrap_to;
        if (period > 0 && period < SHORT_STRETCH && i >= wrap_to && i < wrap_at) {
            // A short stretch (often a single pixel) is laid out as a tile of whole periods,
            // built by doubling, and the row is blended from it.
            std::uint16_t tile[CHUNK];
            const int length = CHUNK / period * period;
            const int needed = std::min(length, i - wrap_to + count);
            int have = std::min(period, needed);
            for (int k = 0; k < have; ++k) {
                tile[k] = src_row[(wrap_to + k) >> shift];
            }
            for (; have < needed; have += std::min(have, needed - have)) {
                std::memcpy(tile + have, tile, static_cast<std::size_t>(std::min(have, needed - have)) * 2);
            }
            int phase = i - wrap_to;
            while (count > 0) {
                const int n = std::min(count, length - phase);
                blend_run<Op>(dst, tile + phase, n);
                dst += n;
                count -= n;
                phase = 0;
            }
            return;
        }
        while (count > 0) {
            const int run = i < wrap_at ? std::min(count, wrap_at - i) : count;
            blend_shifted<Op>(dst, src_row, i, run, shift);
            dst += run;
            count -= run;
            i += run;
            if (i == wrap_at) {
                i = wrap_to;
            }
        }
    }
};

template <class Op>
void PixelBlend<Op>::span(std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src, int x,
                          int y) const {
    Traversal<Op>::span(static_cast<const Op&>(*this), dst_begin, dst_end, src, x, y);
}

template <class Op>
void PixelBlend<Op>::span_stepped(std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src_row,
                                  int pos, int step, int y) const {
    Traversal<Op>::span_stepped(static_cast<const Op&>(*this), dst_begin, dst_end, src_row, pos, step, y);
}

template <class Op>
void PixelBlend<Op>::row_shifted(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift,
                                 int y) const {
    Traversal<Op>::row_shifted(static_cast<const Op&>(*this), dst, src_row, start, count, shift, y);
}

template <class Op>
void PixelBlend<Op>::row_wrapped(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift,
                                 int wrap_to, int wrap_at, int y) const {
    Traversal<Op>::row_wrapped(static_cast<const Op&>(*this), dst, src_row, start, count, shift, wrap_to, wrap_at, y);
}

template <class Op>
BlendOp565* PixelBlend<Op>::clone() const {
    return new Op(static_cast<const Op&>(*this));
}

template <class Op>
bool PixelBlend<Op>::uses_position() const {
    return Traversal<Op>::USES_POSITION;
}

template class PixelBlend<CopyOp>;
template class PixelBlend<KeyedCopyOp>;
template class PixelBlend<ShapeMaskOp>;
template class PixelBlend<ChangeMarkOp>;

namespace {

const KeyedCopyOp ALPHA_LEVEL_0;
const AlphaLevel<1> ALPHA_LEVEL_1;
const AlphaLevel<2> ALPHA_LEVEL_2;
const AlphaLevel<3> ALPHA_LEVEL_3;
const AlphaLevel<4> ALPHA_LEVEL_4;
const BlendOp565* const ALPHA_LEVELS[5] = {&ALPHA_LEVEL_0, &ALPHA_LEVEL_1, &ALPHA_LEVEL_2, &ALPHA_LEVEL_3,
                                           &ALPHA_LEVEL_4};

}  // namespace

// Every call goes to the level's operation.
template <>
struct Traversal<AlphaOp> {
    static constexpr bool USES_POSITION = false;

    static void span(const AlphaOp& op, std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src,
                     int x, int y) {
        op.op_->span(dst_begin, dst_end, src, x, y);
    }

    static void span_stepped(const AlphaOp& op, std::uint16_t* dst_begin, std::uint16_t* dst_end,
                             const std::uint16_t* src_row, int pos, int step, int y) {
        op.op_->span_stepped(dst_begin, dst_end, src_row, pos, step, y);
    }

    static void row_shifted(const AlphaOp& op, std::uint16_t* dst, const std::uint16_t* src_row, int start, int count,
                            int shift, int y) {
        op.op_->row_shifted(dst, src_row, start, count, shift, y);
    }

    static void row_wrapped(const AlphaOp& op, std::uint16_t* dst, const std::uint16_t* src_row, int start, int count,
                            int shift, int wrap_to, int wrap_at, int y) {
        op.op_->row_wrapped(dst, src_row, start, count, shift, wrap_to, wrap_at, y);
    }
};

template class PixelBlend<AlphaOp>;

AlphaOp::AlphaOp(int alpha) : level_(std::clamp(alpha / 64, 0, 4)), op_(ALPHA_LEVELS[level_]) {}

// MaskOp

namespace {

// (d * (32 - m) + s * m) >> 5 per channel; m = 0 gives d, 31 gives s.
template <class T>
inline T mask_mix(T d, T s, T m) {
    const T inv = cast<T>(32 - m);
    const T r = cast<T>(cast<T>(cast<T>((d >> 11) * inv + (s >> 11) * m) >> 5) << 11);
    const T g = cast<T>(cast<T>(cast<T>(((d >> 5) & 0x3F) * inv + ((s >> 5) & 0x3F) * m) >> 5) << 5);
    const T b = cast<T>(cast<T>((d & 0x1F) * inv + (s & 0x1F) * m) >> 5);
    return select(when(m == 31), s, cast<T>(r | g | b));
}

inline std::uint16_t mask_pixel(std::uint16_t d, std::uint16_t s, std::uint16_t mask) {
    return mask_mix<std::uint16_t>(d, s, static_cast<std::uint16_t>(mask & 0x1F));
}

}  // namespace

const std::uint16_t* MaskOp::mask_row(int y) const {
    if (bitmap_ == nullptr || y < 0 || y >= bitmap_->height) {
        return nullptr;
    }
    return bitmap_->row(y);
}

// The mask is looked up at each pixel's source column; columns outside it keep the destination.
template <>
struct Traversal<MaskOp> {
    static constexpr bool USES_POSITION = true;

    static void span(const MaskOp& op, std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src,
                     int x, int y) {
        const std::uint16_t* mask = op.mask_row(y);
        if (mask == nullptr || x < 0) {
            return;
        }
        const std::ptrdiff_t n = std::min<std::ptrdiff_t>(dst_end - dst_begin, op.bitmap_->width - x);
        mask += x;
        std::ptrdiff_t i = 0;
        for (; i + LANES <= n; i += LANES) {
            store(dst_begin + i, mask_mix<V>(load(dst_begin + i), load(src + i), load(mask + i) & 0x1F));
        }
        for (; i < n; ++i) {
            dst_begin[i] = mask_pixel(dst_begin[i], src[i], mask[i]);
        }
    }

    static void span_stepped(const MaskOp& op, std::uint16_t* dst_begin, std::uint16_t* dst_end,
                             const std::uint16_t* src_row, int pos, int step, int y) {
        const std::uint16_t* mask = op.mask_row(y);
        if (mask == nullptr) {
            return;
        }
        for (std::uint16_t* d = dst_begin; d != dst_end; ++d, pos += step) {
            const int c = pos >> 10;
            if (c >= 0 && c < op.bitmap_->width) {
                *d = mask_pixel(*d, src_row[c], mask[c]);
            }
        }
    }

    static void row_shifted(const MaskOp& op, std::uint16_t* dst, const std::uint16_t* src_row, int start, int count,
                            int shift, int y) {
        const std::uint16_t* mask = op.mask_row(y);
        if (mask != nullptr) {
            mix_shifted(op, mask, dst, src_row, start, count, shift);
        }
    }

    // In runs between the wraps, as the other operations do.
    static void row_wrapped(const MaskOp& op, std::uint16_t* dst, const std::uint16_t* src_row, int start, int count,
                            int shift, int wrap_to, int wrap_at, int y) {
        const std::uint16_t* mask = op.mask_row(y);
        if (mask == nullptr) {
            return;
        }
        int i = start;
        while (count > 0) {
            const int run = i < wrap_at ? std::min(count, wrap_at - i) : count;
            mix_shifted(op, mask, dst, src_row, i, run, shift);
            dst += run;
            count -= run;
            i += run;
            if (i == wrap_at) {
                i = wrap_to;
            }
        }
    }

private:
    // The pixels of indices start .. start + count - 1 (column index >> shift), mixed a widened
    // chunk at a time; an index whose column lies outside the mask keeps the destination.
    static void mix_shifted(const MaskOp& op, const std::uint16_t* mask, std::uint16_t* dst,
                            const std::uint16_t* src_row, int start, int count, int shift) {
        const long long end = std::min<long long>(static_cast<long long>(start) + count,
                                                  static_cast<long long>(op.bitmap_->width) << shift);
        std::uint16_t src[CHUNK];
        std::uint16_t weight[CHUNK];
        for (int i = std::max(start, 0); i < end;) {
            const int n = static_cast<int>(std::min<long long>(end - i, CHUNK));
            widen(src, src_row, i, n, shift);
            widen(weight, mask, i, n, shift);
            std::uint16_t* d = dst + (i - start);
            int k = 0;
            for (; k + LANES <= n; k += LANES) {
                store(d + k, mask_mix<V>(load(d + k), load(src + k), load(weight + k) & 0x1F));
            }
            for (; k < n; ++k) {
                d[k] = mask_pixel(d[k], src[k], weight[k]);
            }
            i += n;
        }
    }
};

template class PixelBlend<MaskOp>;

MaskOp::MaskOp(const Picture& mask) : mask_(mask), bitmap_(mask.bitmap.surface()) {}

// Fills

namespace {

// Runs f over single pixels up to a 16-byte boundary, then eight at a time, then the rest.
// Pixels that are read (not only written) are asked for ahead.
template <bool Reads, class F>
inline void each_pixel(std::uint16_t* begin, std::uint16_t* end, F&& f) {
    while (begin != end && (reinterpret_cast<std::uintptr_t>(begin) & 15) != 0) {
        *begin = f(*begin);
        ++begin;
    }
    for (; end - begin >= 4 * LANES; begin += 4 * LANES) {
        if constexpr (Reads) {
            prefetch_ahead(begin, begin);
        }
        const V a = f(load(begin));
        const V b = f(load(begin + LANES));
        const V c = f(load(begin + 2 * LANES));
        const V d = f(load(begin + 3 * LANES));
        store(begin, a);
        store(begin + LANES, b);
        store(begin + 2 * LANES, c);
        store(begin + 3 * LANES, d);
    }
    for (; end - begin >= LANES; begin += LANES) {
        store(begin, f(load(begin)));
    }
    for (; begin != end; ++begin) {
        *begin = f(*begin);
    }
}

// Channel-wise 1/16, 1/8, 1/4 and 1/2, truncated.
template <class T>
T q16(T p) {
    return cast<T>((p >> 4) & 0x0861);
}
template <class T>
T q8(T p) {
    return cast<T>((p >> 3) & 0x18E3);
}
template <class T>
T q4(T p) {
    return cast<T>((p >> 2) & 0x39E7);
}
template <class T>
T q2(T p) {
    return cast<T>((p >> 1) & 0x7BEF);
}

// p * Level / 16, channel by channel.
template <int Level, class T>
T fade_pixel(T p) {
    constexpr std::uint16_t ONE = 0x0861;  // 1 red, 3 green, 1 blue
    if constexpr (Level == 0) {
        return cast<T>(p & 0);
    } else if constexpr (Level == 1) {
        return q16(p);
    } else if constexpr (Level == 2) {
        return q8(p);
    } else if constexpr (Level == 3) {
        return cast<T>(q4(p) - q16(p));
    } else if constexpr (Level == 4) {
        return q4(p);
    } else if constexpr (Level == 5) {
        return cast<T>(q4(p) + q16(p) + ONE);
    } else if constexpr (Level == 6) {
        return cast<T>(q2(p) - q8(p));
    } else if constexpr (Level == 7) {
        return cast<T>(q2(p) - q16(p));
    } else if constexpr (Level == 8) {
        return q2(p);
    } else if constexpr (Level == 9) {
        return cast<T>(q2(p) + q16(p) + ONE);
    } else if constexpr (Level == 10) {
        return cast<T>(q2(p) + q8(p) + ONE);
    } else if constexpr (Level == 11) {
        return cast<T>(q2(p) + q8(p) + q16(p) + ONE);
    } else if constexpr (Level == 12) {
        return cast<T>(p - q4(p));
    } else if constexpr (Level == 13) {
        return cast<T>(p - q4(p) + q16(p));
    } else if constexpr (Level == 14) {
        return cast<T>(p - q8(p));
    } else if constexpr (Level == 15) {
        return cast<T>(p - q16(p));
    } else {
        return p;
    }
}

template <int Level>
void fade_span(std::uint16_t* begin, std::uint16_t* end) {
    if constexpr (Level == 0) {
        std::fill(begin, end, std::uint16_t{0});
    } else if constexpr (Level < 16) {
        each_pixel<true>(begin, end, [](auto p) { return fade_pixel<Level>(p); });
    }
}

template <int... L>
constexpr std::array<FadeOp::FadeFunction, sizeof...(L)> fade_table(std::integer_sequence<int, L...>) {
    return {&fade_span<L>...};
}

constexpr auto FADES = fade_table(std::make_integer_sequence<int, 17>{});

}  // namespace

namespace {

// Filling is bound by stores: with AVX2 at hand they are 32 bytes wide (same pixels either way).
__attribute__((target("avx2"))) void fill_wide(std::uint16_t* p, std::uint16_t* end, std::uint16_t c) {
    using V32 = std::uint16_t __attribute__((vector_size(32)));
    while (p != end && (reinterpret_cast<std::uintptr_t>(p) & 31) != 0) {
        *p++ = c;
    }
    const V32 wide = V32{} + c;
    for (; end - p >= 64; p += 64) {
        std::memcpy(p, &wide, sizeof wide);
        std::memcpy(p + 16, &wide, sizeof wide);
        std::memcpy(p + 32, &wide, sizeof wide);
        std::memcpy(p + 48, &wide, sizeof wide);
    }
    for (; end - p >= 16; p += 16) {
        std::memcpy(p, &wide, sizeof wide);
    }
    while (p != end) {
        *p++ = c;
    }
}

void fill_narrow(std::uint16_t* p, std::uint16_t* end, std::uint16_t c) {
    const V wide = V{} + c;
    while (p != end && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0) {
        *p++ = c;
    }
    for (; end - p >= 4 * LANES; p += 4 * LANES) {
        store(p, wide);
        store(p + LANES, wide);
        store(p + 2 * LANES, wide);
        store(p + 3 * LANES, wide);
    }
    for (; end - p >= LANES; p += LANES) {
        store(p, wide);
    }
    while (p != end) {
        *p++ = c;
    }
}

const auto fill_span = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &fill_wide : &fill_narrow;
}();

}  // namespace

void SolidFillOp::fill(std::uint16_t* dst_begin, std::uint16_t* dst_end) const {
    fill_span(dst_begin, dst_end, color_);
}

FadeOp::FadeOp(int a) : level_(std::clamp((a + 8) / 16, 0, 16)), fade_(FADES[level_]) {}
