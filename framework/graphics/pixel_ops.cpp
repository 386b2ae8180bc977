#include "framework/graphics/pixel_ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/gdi/display_kit.h"

// The rules on 32- and 64-byte vectors are only ever inlined into the loops built for AVX2 and
// AVX-512: no call passes such a vector across the ABI that the warning is about.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Pixels one at a time or in vectors of 16 bytes (SSE2, the floor), 32 (AVX2) or 64 (AVX-512),
// the widest that the processor has. Every rule below is written once for one pixel and works on
// a vector of them alike, with the same result per pixel (?: on vectors selects lane by lane).
using V8 = std::uint16_t __attribute__((vector_size(16)));
using V16 = std::uint16_t __attribute__((vector_size(32)));
using V32 = std::uint16_t __attribute__((vector_size(64)));

// The next narrower unit: a vector of half the width, a single pixel below the narrowest.
template <class T>
struct Narrower;
template <>
struct Narrower<V8> {
    using type = std::uint16_t;
};
template <>
struct Narrower<V16> {
    using type = V8;
};
template <>
struct Narrower<V32> {
    using type = V16;
};

// The vector of Bytes bytes of T.
template <class T, std::size_t Bytes>
struct VectorOf {
    typedef T type __attribute__((vector_size(Bytes)));
};

template <class T>
constexpr std::ptrdiff_t LANES = sizeof(T) / sizeof(std::uint16_t);

template <class T>
inline T load(const std::uint16_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void store(std::uint16_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Back to the pixel type after integer promotion (a no-op for vectors).
template <class T, class U>
T cast(U v) {
    return static_cast<T>(v);
}

inline bool aligned(const std::uint16_t* p, std::size_t bytes) {
    return reinterpret_cast<std::uintptr_t>(p) % bytes == 0;
}

// dst[i] = rule(dst[i], src[i]...) for one unit T (a pixel or a vector) at i.
template <class T, class Rule, class... Src>
inline void blend_at(std::uint16_t* dst, std::ptrdiff_t i, const Rule& rule, const Src*... src) {
    store(dst + i, rule(load<T>(dst + i), load<T>(src + i)...));
}

// Blends from i on, a unit narrower than T at a time (single pixels, then at most one vector of
// each width), until dst + i is aligned to T or n is reached; returns where it stopped.
template <class T, class Rule, class... Src>
inline std::ptrdiff_t align_head(std::uint16_t* dst, std::ptrdiff_t i, std::ptrdiff_t n, const Rule& rule,
                                 const Src*... src) {
    using H = typename Narrower<T>::type;
    if constexpr (std::is_integral_v<H>) {
        for (; i < n && !aligned(dst + i, sizeof(T)); ++i) {
            blend_at<H>(dst, i, rule, src...);
        }
    } else {
        i = align_head<H>(dst, i, n, rule, src...);
        if (!aligned(dst + i, sizeof(T)) && n - i >= LANES<H>) {
            blend_at<H>(dst, i, rule, src...);
            i += LANES<H>;
        }
    }
    return i;
}

// Blends the last n - i pixels, fewer than a T: at most one vector of each narrower width, then
// single pixels.
template <class T, class Rule, class... Src>
inline void finish_tail(std::uint16_t* dst, std::ptrdiff_t i, std::ptrdiff_t n, const Rule& rule, const Src*... src) {
    using H = typename Narrower<T>::type;
    if constexpr (std::is_integral_v<H>) {
        for (; i < n; ++i) {
            blend_at<H>(dst, i, rule, src...);
        }
    } else {
        if (n - i >= LANES<H>) {
            blend_at<H>(dst, i, rule, src...);
            i += LANES<H>;
        }
        finish_tail<H>(dst, i, n, rule, src...);
    }
}

// Asks for the cache line bytes after p (which need not be in any array), to be read or, when
// Write, written.
template <int Write>
inline void prefetch_ahead(const std::uint16_t* p, std::ptrdiff_t bytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + bytes), Write, 3);
}

// Pixels ahead of the loop that a long run of three streams (the destination and two sources)
// asks for: the processor's own prefetching falls behind on so many streams read at once, and
// only loops that ask for every line of every stream gain. Shorter runs and fewer streams keep
// up alone and would only pay for the instructions.
constexpr std::ptrdiff_t PREFETCH_AHEAD = 768;
constexpr std::ptrdiff_t LONG_RUN = 8192;

// The one loop of every operation: dst[i] = rule(dst[i], src[i]...) for i < n, each src a
// stream of n pixels, in vectors Vec aligned on dst, four a step. The rule is taken by value: no
// store to dst can then change its data, which stays in registers.
template <class Vec, class Rule, class... Src>
inline void each_lane(std::uint16_t* dst, std::ptrdiff_t n, Rule rule, const Src*... src) {
    constexpr std::ptrdiff_t L = LANES<Vec>;
    constexpr bool three_streams = sizeof...(Src) >= 2;
    const bool ask_ahead = three_streams && n >= LONG_RUN;
    std::ptrdiff_t i = align_head<Vec>(dst, 0, n, rule, src...);
    for (; n - i >= 4 * L; i += 4 * L) {
        if (ask_ahead) {
            for (std::ptrdiff_t line = 0; line < 4 * L; line += 32) {
                prefetch_ahead<1>(dst + i + line, PREFETCH_AHEAD * 2);
                (prefetch_ahead<0>(src + i + line, PREFETCH_AHEAD * 2), ...);
            }
        }
        // All four before any store: a store could alias the sources for all the compiler knows.
        const auto at = [&](std::ptrdiff_t k) { return rule(load<Vec>(dst + k), load<Vec>(src + k)...); };
        const Vec a = at(i);
        const Vec b = at(i + L);
        const Vec c = at(i + 2 * L);
        const Vec d = at(i + 3 * L);
        store(dst + i, a);
        store(dst + i + L, b);
        store(dst + i + 2 * L, c);
        store(dst + i + 3 * L, d);
    }
    for (; n - i >= L; i += L) {
        blend_at<Vec>(dst, i, rule, src...);
    }
    finish_tail<Vec>(dst, i, n, rule, src...);
}

// Job::run<Vec>(args...) on vectors of 32 and 64 bytes, built for the processors that have them;
// when optimising, everything they call is inlined into them (so no vector crosses a call
// between code built for other targets).
template <class Job, class... Args>
__attribute__((target("avx2"), flatten)) void run_avx2(Args... args) {
    Job::template run<V16>(args...);
}

template <class Job, class... Args>
__attribute__((target("avx512bw"), flatten)) void run_avx512(Args... args) {
    Job::template run<V32>(args...);
}

int widest_vector_bytes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
}

int vector_bytes = widest_vector_bytes();

// Job::run on the widest vectors in use.
template <class Job, class... Args>
inline void on_widest_vectors(Args... args) {
    if (vector_bytes == 64) {
        run_avx512<Job>(args...);
    } else if (vector_bytes == 32) {
        run_avx2<Job>(args...);
    } else {
        Job::template run<V8>(args...);
    }
}

// The row pitch bytes after row.
template <class P>
inline P* next_row(P* row, std::ptrdiff_t pitch) {
    using Byte = std::conditional_t<std::is_const_v<P>, const std::uint8_t, std::uint8_t>;
    return reinterpret_cast<P*>(reinterpret_cast<Byte*>(row) + pitch);
}

// A stream of source rows: the first and the bytes from one to the next.
struct Plane {
    const std::uint16_t* row;
    std::ptrdiff_t pitch;
};

// each_lane over rows of n pixels, the destination's pitch bytes apart, on the widest vectors in
// use: the choice of width and the call into its loop are made once for all the rows.
struct EachRow {
    template <class Vec, class Rule, class... Planes>
    static void run(std::uint16_t* dst, std::ptrdiff_t pitch, std::ptrdiff_t n, int rows, Rule rule, Planes... src) {
        for (int r = 0; r < rows; ++r) {
            each_lane<Vec>(dst, n, rule, src.row...);
            dst = next_row(dst, pitch);
            ((src.row = next_row(src.row, src.pitch)), ...);
        }
    }
};

template <class Rule, class... Planes>
inline void lanes_rows(std::uint16_t* dst, std::ptrdiff_t pitch, std::ptrdiff_t n, int rows, const Rule& rule,
                       Planes... src) {
    on_widest_vectors<EachRow>(dst, pitch, n, rows, rule, src...);
}

template <class Rule, class... Src>
inline void lanes(std::uint16_t* dst, std::ptrdiff_t n, const Rule& rule, const Src*... src) {
    lanes_rows(dst, 0, n, 1, rule, Plane{src, 0}...);
}

}  // namespace

int pixel_vector_bytes() { return vector_bytes; }

void limit_pixel_vectors(int bytes) {
    vector_bytes = std::min(widest_vector_bytes(), bytes >= 64 ? 64 : bytes >= 32 ? 32 : 16);
}

bool spans_overlap(const std::uint16_t* a, const std::uint16_t* b, std::ptrdiff_t n) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const auto bytes = static_cast<std::uintptr_t>(n) * 2;
    return x < y + bytes && y < x + bytes;
}

namespace {

// Whether two blocks of rows of count pixels may share a byte: whether the stretches from the
// first pixel of each to the last overlap.
bool blocks_overlap(const std::uint16_t* a, std::ptrdiff_t a_pitch, const std::uint16_t* b, std::ptrdiff_t b_pitch,
                    std::ptrdiff_t count, int rows) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const auto last = static_cast<std::uintptr_t>(rows - 1);
    const auto row_bytes = static_cast<std::uintptr_t>(count) * 2;
    return x < y + last * static_cast<std::uintptr_t>(b_pitch) + row_bytes &&
           y < x + last * static_cast<std::uintptr_t>(a_pitch) + row_bytes;
}

}  // namespace

// The pixel functions f(d, s), each for a single pixel (T = std::uint16_t) and for a vector.
template <class Op>
struct PixelRule;

template <>
struct PixelRule<CopyOp> {
    template <class T>
    T operator()(T, T s) const {
        return s;
    }
};

template <>
struct PixelRule<KeyedCopyOp> {
    template <class T>
    T operator()(T d, T s) const {
        return s == KEY_565 ? d : s;
    }
};

template <>
struct PixelRule<ShapeMaskOp> {
    template <class T>
    T operator()(T d, T s) const {
        return s == KEY_565 ? s : (s & DRAWN_BIT) != 0 ? cast<T>(d | DRAWN_BIT) : s;
    }
};

template <>
struct PixelRule<ChangeMarkOp> {
    template <class T>
    T operator()(T d, T s) const {
        return s == d ? s : cast<T>(s | DRAWN_BIT);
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
    T operator()(T d, T s) const {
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
        return s == KEY_565 ? d : (s & DRAWN_BIT) != 0 ? s : mixed;
    }
};

namespace {

// dst[k] = f(dst[k], src[k]) for k = 0 .. n - 1. A copy is a memmove (the C library's is the
// fastest copy there is); other overlapping runs (a bitmap drawn onto itself) are blended pixel
// by pixel in order.
template <class Op>
inline void blend_run(std::uint16_t* dst, const std::uint16_t* src, std::ptrdiff_t n) {
    if constexpr (std::is_same_v<Op, CopyOp>) {
        std::memmove(dst, src, static_cast<std::size_t>(n) * 2);
    } else if (spans_overlap(dst, src, n)) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            dst[i] = PixelRule<Op>{}(dst[i], src[i]);
        }
    } else {
        lanes(dst, n, PixelRule<Op>{}, src);
    }
}

// Pixels gathered on the stack at a time, and the stretch below which a wrapped row is tiled.
constexpr int CHUNK = 256;
constexpr int SHORT_STRETCH = 64;

// out[k] = src_row[(start + k) >> shift] for k < n; the common shift 1 doubles half a vector of
// pixels at a time (each into both halves of a 32-bit lane: two equal pixels, little-endian).
struct Widen {
    template <class Vec>
    static void run(std::uint16_t* out, const std::uint16_t* src_row, int start, int n, int shift) {
        int k = 0;
        if (shift == 1) {
            using Half = typename VectorOf<std::uint16_t, sizeof(Vec) / 2>::type;
            using Pairs = typename VectorOf<std::uint32_t, sizeof(Vec)>::type;
            if ((start & 1) != 0 && n > 0) {
                out[k++] = src_row[start >> 1];
            }
            for (; n - k >= LANES<Vec>; k += LANES<Vec>) {
                Pairs pairs = __builtin_convertvector(load<Half>(src_row + ((start + k) >> 1)), Pairs);
                pairs |= pairs << 16;
                std::memcpy(out + k, &pairs, sizeof pairs);
            }
        }
        for (; k < n; ++k) {
            out[k] = src_row[(start + k) >> shift];
        }
    }
};

inline void widen(std::uint16_t* out, const std::uint16_t* src_row, int start, int n, int shift) {
    on_widest_vectors<Widen>(out, src_row, start, n, shift);
}

// The source pixels of indices start .. start + count - 1 at a scale shift, blended through a
// short run of widened pixels; a copy widens them straight into the destination (unless that
// overlaps the source).
template <class Op>
inline void blend_shifted(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift) {
    if (shift == 0) {
        blend_run<Op>(dst, src_row + start, count);
        return;
    }
    if (std::is_same_v<Op, CopyOp> && !spans_overlap(dst, src_row + (start >> shift), count)) {
        widen(dst, src_row, start, count, shift);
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
    static void span(const Op&, std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src, int, int) {
        blend_run<Op>(dst_begin, src, dst_end - dst_begin);
    }

    static void span_stepped(const Op&, std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src_row,
                             int pos, int step, int) {
        const PixelRule<Op> f;
        std::uint16_t* d = dst_begin;
        for (; d + 4 <= dst_end; d += 4) {
            d[0] = f(d[0], src_row[pos >> 10]);
            d[1] = f(d[1], src_row[(pos + step) >> 10]);
            d[2] = f(d[2], src_row[(pos + 2 * step) >> 10]);
            d[3] = f(d[3], src_row[(pos + 3 * step) >> 10]);
            pos += 4 * step;
        }
        for (; d != dst_end; ++d, pos += step) {
            *d = f(*d, src_row[pos >> 10]);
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

    // Rows that follow each other in both bitmaps are one run. Blocks that share no byte go into
    // the vector loops in one call; others (a bitmap drawn onto itself) a row at a time, in order.
    static void rect(const Op&, std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
                     std::ptrdiff_t src_pitch, std::ptrdiff_t count, int rows, int, int) {
        if (dst_pitch == count * 2 && src_pitch == count * 2 && !spans_overlap(dst, src, count * rows)) {
            blend_run<Op>(dst, src, count * rows);
            return;
        }
        if (!std::is_same_v<Op, CopyOp> && !blocks_overlap(dst, dst_pitch, src, src_pitch, count, rows)) {
            lanes_rows(dst, dst_pitch, count, rows, PixelRule<Op>{}, Plane{src, src_pitch});
            return;
        }
        for (int r = 0; r < rows; ++r) {
            blend_run<Op>(dst, src, count);
            dst = next_row(dst, dst_pitch);
            src = next_row(src, src_pitch);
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
std::unique_ptr<BlendOp565> PixelBlend<Op>::clone() const {
    return std::make_unique<Op>(static_cast<const Op&>(*this));
}

template <class Op>
void PixelBlend<Op>::rect(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
                          std::ptrdiff_t src_pitch, std::ptrdiff_t count, int rows, int x, int y) const {
    Traversal<Op>::rect(static_cast<const Op&>(*this), dst, dst_pitch, src, src_pitch, count, rows, x, y);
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

    static void rect(const AlphaOp& op, std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
                     std::ptrdiff_t src_pitch, std::ptrdiff_t count, int rows, int x, int y) {
        op.op_->rect(dst, dst_pitch, src, src_pitch, count, rows, x, y);
    }
};

template class PixelBlend<AlphaOp>;

AlphaOp::AlphaOp(int alpha) : level_(std::clamp(alpha / 64, 0, 4)), op_(ALPHA_LEVELS[level_]) {}

// MaskOp

namespace {

// The signed 16-bit value that x holds, shifted right by five (rounded down).
template <class T>
T signed_shift5(T x) {
    if constexpr (std::is_integral_v<T>) {
        return cast<T>(static_cast<std::int16_t>(x) >> 5);
    } else {
        using Signed = decltype(x < x);
        return reinterpret_cast<T>(reinterpret_cast<Signed>(x) >> 5);
    }
}

// (d * (32 - m) + s * m) >> 5 per channel, m the low five bits of the mask pixel w; m = 0 gives
// d, 31 gives s. Worked out as d + floor((s - d) * m / 32) per channel, with fewer steps: the
// three signed changes are added to d whole, and since each channel's result lies between its d
// and s, no borrow or carry is left across a field.
struct MaskRule {
    template <class T>
    T operator()(T d, T s, T w) const {
        const T m = cast<T>(w & 0x1F);
        // floor(x / 32) of a signed x, put in a field, is x with its low five bits cleared, shifted.
        const T red = cast<T>(cast<T>(cast<T>(((s >> 11) - (d >> 11)) * m) << 6) & 0xF800);
        const T green = cast<T>(cast<T>(signed_shift5(cast<T>((s & 0x7E0) - (d & 0x7E0))) * m) & 0xFFE0);
        const T blue = signed_shift5(cast<T>(((s & 0x1F) - (d & 0x1F)) * m));
        return m == 31 ? s : cast<T>(d + red + green + blue);
    }
};

// The indices k of 0 .. count - 1 with 0 <= start + k < size, as [first, end).
std::pair<std::ptrdiff_t, std::ptrdiff_t> covered(std::ptrdiff_t start, std::ptrdiff_t count, std::ptrdiff_t size) {
    const std::ptrdiff_t first = std::clamp<std::ptrdiff_t>(-start, 0, count);
    return {first, std::clamp<std::ptrdiff_t>(size - start, first, count)};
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
    static void span(const MaskOp& op, std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src,
                     int x, int y) {
        rect(op, dst_begin, 0, src, 0, dst_end - dst_begin, 1, x, y);
    }

    // The rows and columns that the mask covers, in one call into the vector loops; as one run
    // when the rows follow each other in all three bitmaps.
    static void rect(const MaskOp& op, std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
                     std::ptrdiff_t src_pitch, std::ptrdiff_t count, int rows, int x, int y) {
        const Surface565* mask = op.bitmap_;
        if (mask == nullptr) {
            return;
        }
        const auto [left, right] = covered(x, count, mask->width);
        const auto [top, bottom] = covered(y, rows, mask->height);
        if (left == right || top == bottom) {
            return;
        }
        dst = next_row(dst, top * dst_pitch) + left;
        src = next_row(src, top * src_pitch) + left;
        const std::uint16_t* weights = mask->row(static_cast<int>(y + top)) + x + left;
        const std::ptrdiff_t n = right - left;
        const auto height = static_cast<int>(bottom - top);
        if (dst_pitch == n * 2 && src_pitch == n * 2 && mask->pitch == n * 2) {
            lanes(dst, n * height, MaskRule{}, src, weights);
        } else {
            lanes_rows(dst, dst_pitch, n, height, MaskRule{}, Plane{src, src_pitch}, Plane{weights, mask->pitch});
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
                *d = MaskRule{}(*d, src_row[c], mask[c]);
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
            lanes(dst + (i - start), n, MaskRule{}, src, weight);
            i += n;
        }
    }
};

template class PixelBlend<MaskOp>;

MaskOp::MaskOp(const Picture& mask) : mask_(mask), bitmap_(mask.bitmap.surface()) {}

// Fills

namespace {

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
        lanes(begin, end - begin, [](auto p) { return fade_pixel<Level>(p); });
    }
}

template <int... L>
constexpr std::array<FadeOp::FadeFunction, sizeof...(L)> fade_table(std::integer_sequence<int, L...>) {
    return {&fade_span<L>...};
}

constexpr auto FADES = fade_table(std::make_integer_sequence<int, 17>{});

// The colour loaded from the operation's copies of it (a broadcast written out in the rule would
// be built lane by lane: the rule is compiled for the narrowest vectors).
struct Solid {
    template <class T>
    T operator()(T) const {
        if constexpr (std::is_integral_v<T>) {
            return colors[0];
        } else {
            return load<T>(colors);
        }
    }
    const std::uint16_t* colors;
};

}  // namespace

SolidFillOp::SolidFillOp(std::uint16_t color) {
    static_assert(sizeof colors_ >= sizeof(V32), "a copy of the colour in every lane");
    std::fill(std::begin(colors_), std::end(colors_), color);
}

void SolidFillOp::fill(std::uint16_t* dst_begin, std::uint16_t* dst_end) const {
    lanes(dst_begin, dst_end - dst_begin, Solid{colors_});
}

FadeOp::FadeOp(int a) : level_(std::clamp((a + 8) / 16, 0, 16)), fade_(FADES[level_]) {}
