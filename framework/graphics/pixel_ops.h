#pragma once
// Pixel operations on 5-6-5 spans: a blend combines source pixels into destination pixels, a
// fill changes destination pixels alone. The drawing primitives call them once per row.
#include <cstddef>
#include <cstdint>

#include "framework/graphics/picture.h"
#include "platform/gdi/rgb565.h"

class Surface565;

// The transparent key: never written from a source by keyed operations.
constexpr std::uint16_t KEY_565 = 0xF81F;
// The lowest green bit marks a pixel as drawn and fully opaque.
constexpr std::uint16_t DRAWN_BIT = 0x20;

// The pixel of an RGB color; the low bits of each channel are dropped.
constexpr std::uint16_t pixel_565(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return pack_565(r, g, b); }

// Whether n pixels from a and n pixels from b share any byte.
bool spans_overlap(const std::uint16_t* a, const std::uint16_t* b, std::ptrdiff_t n);

// Blends and fills run on vectors of 16 bytes (SSE2), or of 32 (AVX2) or 64 (AVX-512) where the
// processor has them, chosen at start; every width gives the same pixels. The width in use, in
// bytes, and a limit to it that lets tests compare the widths (never wider than the processor has).
int pixel_vector_bytes();
void limit_pixel_vectors(int bytes);

class BlendOp565 {
public:
    virtual ~BlendOp565() = default;
    // dst[k] = f(dst[k], src[k]) with source coordinates (x + k, y); never called empty.
    virtual void span(std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src, int x,
                      int y) const = 0;
    // pos is a 22.10 fixed-point source column that grows by step after each pixel.
    virtual void span_stepped(std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src_row, int pos,
                              int step, int y) const = 0;
    // dst[k] = f(dst[k], src_row[(start + k) >> shift]).
    virtual void row_shifted(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift,
                             int y) const = 0;
    // As row_shifted, but the index goes back to wrap_to whenever it reaches wrap_at.
    virtual void row_wrapped(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift,
                             int wrap_to, int wrap_at, int y) const = 0;
    // A copy with the same parameters.
    virtual std::unique_ptr<BlendOp565> clone() const = 0;
    // span over `rows` rows of count pixels: row r starts r * dst_pitch bytes after dst and takes
    // the source row r * src_pitch bytes after src, with source coordinates (x + k, y + r). Rows
    // are blended top to bottom; rows that follow each other in memory may go as one run.
    virtual void rect(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src, std::ptrdiff_t src_pitch,
                      std::ptrdiff_t count, int rows, int x, int y) const = 0;
};

// How an operation walks its pixels (defined with the operations).
template <class Op>
struct Traversal;

// The four traversals and the clone of an operation Op: for most operations a loop over a pixel
// rule that needs no coordinates; AlphaOp forwards to its level and MaskOp looks the mask up at
// the source coordinates.
template <class Op>
class PixelBlend : public BlendOp565 {
public:
    void span(std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src, int x, int y) const override;
    void span_stepped(std::uint16_t* dst_begin, std::uint16_t* dst_end, const std::uint16_t* src_row, int pos, int step,
                      int y) const override;
    void row_shifted(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift,
                     int y) const override;
    void row_wrapped(std::uint16_t* dst, const std::uint16_t* src_row, int start, int count, int shift, int wrap_to,
                     int wrap_at, int y) const override;
    std::unique_ptr<BlendOp565> clone() const override;
    void rect(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src, std::ptrdiff_t src_pitch,
              std::ptrdiff_t count, int rows, int x, int y) const override;
};

// s.
class CopyOp final : public PixelBlend<CopyOp> {};
// d under the key, else s.
class KeyedCopyOp final : public PixelBlend<KeyedCopyOp> {};
// The key under the key; d | DRAWN_BIT under a marked pixel; else s.
class ShapeMaskOp final : public PixelBlend<ShapeMaskOp> {};
// s where s equals d; else s | DRAWN_BIT.
class ChangeMarkOp final : public PixelBlend<ChangeMarkOp> {};

// Translucency in five levels: alpha / 64, from 0 (opaque, a keyed copy) to 4 (invisible), of
// how much of the destination shows through. Marked source pixels are copied whole.
class AlphaOp final : public PixelBlend<AlphaOp> {
public:
    explicit AlphaOp(int alpha);
    int level() const { return level_; }

private:
    friend struct Traversal<AlphaOp>;
    int level_;
    const BlendOp565* op_;
};

// Opacity per pixel from the low 5 bits of a mask picture's pixel at the source coordinates:
// 0 keeps d, 31 takes s, between mixes each channel in 32nds. Where the mask has no pixel the
// destination stays.
class MaskOp final : public PixelBlend<MaskOp> {
public:
    explicit MaskOp(const Picture& mask);

private:
    friend struct Traversal<MaskOp>;
    // The mask row for source row y, null when the mask has none.
    const std::uint16_t* mask_row(int y) const;

    Picture mask_;
    const Surface565* bitmap_;
};

class FillOp565 {
public:
    virtual ~FillOp565() = default;
    virtual void fill(std::uint16_t* dst_begin, std::uint16_t* dst_end) const = 0;
};

class SolidFillOp final : public FillOp565 {
public:
    explicit SolidFillOp(std::uint16_t color);
    void fill(std::uint16_t* dst_begin, std::uint16_t* dst_end) const override;

private:
    // The colour in every pixel of the widest vector, loaded whole.
    std::uint16_t colors_[32];
};

// Darkens towards black in 17 levels: (a + 8) / 16, from 0 (black) to 16 (unchanged).
class FadeOp final : public FillOp565 {
public:
    using FadeFunction = void (*)(std::uint16_t*, std::uint16_t*);
    explicit FadeOp(int a);
    int level() const { return level_; }
    void fill(std::uint16_t* dst_begin, std::uint16_t* dst_end) const override { fade_(dst_begin, dst_end); }

private:
    int level_;
    FadeFunction fade_;
};
