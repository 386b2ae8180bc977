#include "framework/graphics/transition.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <utility>

#include "framework/graphics/pixel_ops.h"
#include "platform/gdi/display_kit.h"

namespace {

// Saturates instead of casting directly, because casting a double outside the int range is
// undefined. NaN fails every comparison here and becomes 0.
std::int32_t truncate_to_int(double v) {
    const double r = std::trunc(v);
    if (!(r >= INT_MIN && r <= INT_MAX))  // also NaN
        return r > 0 ? INT_MAX : (r < 0 ? INT_MIN : 0);
    return static_cast<std::int32_t>(r);
}

// 22.10 fixed point kept in 64 bits, so that extreme steps cannot overflow.
std::int64_t to_fixed(double v) {
    // Stays below 2^63, about 9.22e18, so the cast after the clamp is always in range. NaN must be
    // caught first, since clamping does not remove it.
    constexpr double limit = 4.0e18;
    if (!(v == v))
        return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -limit, limit)));
}

// The local surface takes the old contents and releases them when it goes out of scope.
void empty_surface(RenderSurface& surface) {
    RenderSurface empty;
    surface.swap(empty);
}

}  // namespace

Point scale_point(Point point, double factor) {
    return {truncate_to_int(point.x * factor), truncate_to_int(point.y * factor)};
}

// Transition

Transition::Transition(double rate) : speed(rate), blend(std::make_unique<AlphaOp>(0)) {}

Transition::~Transition() = default;

void Transition::set_blend(std::unique_ptr<BlendOp565> op) {
    // A null is ignored because blend_op and copy_settings_to dereference blend without a check.
    if (op)
        blend = std::move(op);
}

void Transition::copy_settings_to(Transition& other) const {
    other.speed = speed;
    other.blend = blend->clone();
}

void Transition::start(RenderSurface* old_snapshot, int new_direction, RenderSurface* new_snapshot) {
    // Emptied before the swaps, so that the caller receives empty surfaces and not the pictures of
    // an earlier run. A null snapshot leaves its picture empty.
    empty_surface(old_picture);
    empty_surface(new_picture);
    if (old_snapshot != nullptr)
        old_picture.swap(*old_snapshot);
    if (new_snapshot != nullptr)
        new_picture.swap(*new_snapshot);
    direction = new_direction;
    progress = new_direction >= 1 ? 0.0 : 1.0;
}

void Transition::update(double dt) {
    // At speed 1 a full run takes 1 / 5 = 0.2 seconds, at speed 0.5 it takes 0.4. Negating
    // direction midway continues from the current progress, without a jump.
    progress += speed * 5.0 * direction * dt;
    if (direction > 0 && progress >= 1.0) {
        progress = 1.0;
        direction = 0;
    } else if (direction < 0 && progress <= 0.0) {
        progress = 0.0;
        direction = 0;
    }
    // Also reached when the transition was idle before the call, so pictures left by a start with
    // direction 0 are freed here too.
    if (direction == 0) {
        empty_surface(old_picture);
        empty_surface(new_picture);
    }
}

// Scale and pop

ScaleTransition::ScaleTransition() : Transition(1.0) {}

std::unique_ptr<Transition> ScaleTransition::clone() const { return clone_as<ScaleTransition>(); }

// Squaring makes the growth start slowly: halfway through, the picture has a quarter of its width
// and height.
double ScaleTransition::factor() const { return progress * progress; }

void ScaleTransition::draw(RenderSurface& target, Point offset) {
    old_picture.draw_to(target, offset, CopyOp());
    const Point size = new_picture.size();
    const Point scaled = scale_point(size, factor());
    // Half of the size difference centres the scaled picture. With a 100 x 80 picture at progress
    // 0.5 the scaled size is 25 x 20 and its corner lies at (37, 30) from offset. A factor above 1
    // makes the difference negative, and the picture then extends evenly past its box.
    new_picture.draw_scaled_to(target, offset + scale_point(size - scaled, 0.5), scaled, blend_op());
}

PopTransition::PopTransition() : ScaleTransition(0.5) {}

std::unique_ptr<Transition> PopTransition::clone() const { return clone_as<PopTransition>(); }

// A damped cosine: 0 at progress 0 and 1 at progress 1, where the cosine vanishes. Beyond progress
// 1/3 the cosine is negative and the factor exceeds 1; at 2/3 it is 1 + 1 / (pi + 1), about 1.24.
double PopTransition::factor() const {
    const double a = 1.5 * std::numbers::pi * progress;
    return 1.0 - std::cos(a) / (a + 1.0);
}

// Slide

SlideTransition::SlideTransition(std::int32_t from_side) : Transition(1.0), side(from_side) {}

std::unique_ptr<Transition> SlideTransition::clone() const { return clone_as<SlideTransition>(side); }

void SlideTransition::draw(RenderSurface& target, Point offset) {
    const Point size = new_picture.size();
    // The share of the way the new picture still has to travel. The old one is placed edge to edge
    // with it, so it is pushed out: for side 0, width 100 and progress 0.25, the new picture is at
    // x 75 and the old one at -25.
    const double rest = 1.0 - progress;
    Point new_at;
    Point old_at;
    switch (side) {
    case 0:
        new_at = {truncate_to_int(std::floor(rest * size.x)), 0};
        old_at = {new_at.x - size.x, 0};
        break;
    case 1:
        new_at = {0, truncate_to_int(std::floor(rest * size.y))};
        old_at = {0, new_at.y - size.y};
        break;
    case 2:
        // Truncating a negative offset rounds it towards 0, the final position, just as floor does
        // for the positive offsets of sides 0 and 1.
        new_at = {truncate_to_int(rest * -size.x), 0};
        old_at = {new_at.x + size.x, 0};
        break;
    case 3:
        new_at = {0, truncate_to_int(rest * -size.y)};
        old_at = {0, new_at.y + size.y};
        break;
    default: break;
    }
    // Both pictures reach beyond the box while they slide; the scope confines them to it until the
    // function returns.
    ClipScope clip(target, offset, size);
    old_picture.draw_to(target, offset + old_at, CopyOp());
    new_picture.draw_to(target, offset + new_at, blend_op());
}

// Zoom

ZoomTransition::ZoomTransition(Point from) : Transition(1.0), point(from) {}

std::unique_ptr<Transition> ZoomTransition::clone() const { return clone_as<ZoomTransition>(point); }

void ZoomTransition::draw(RenderSurface& target, Point offset) {
    old_picture.draw_to(target, offset, CopyOp());
    const double s = progress * progress;
    const Point size = new_picture.size();
    const Point half = scale_point(size, 0.5);
    const Point scaled = scale_point(size, s);
    // The centre moves from point at s = 0 to the middle of the picture at s = 1, and half the
    // scaled size leads from there to the corner. For size 100 x 80, point (10, 10) and progress
    // 0.5, s is 0.25 and the corner lies at (8, 8) from offset.
    const Point at = offset + half + scale_point(point - half, 1.0 - s) - scale_point(scaled, 0.5);
    new_picture.draw_scaled_to(target, at, scaled, blend_op());
}

// Flip

namespace {

Vec3 mix(const Vec3& a, const Vec3& b, double p) {
    return {(1 - p) * a.x + p * b.x, (1 - p) * a.y + p * b.y, (1 - p) * a.z + p * b.z};
}

Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// One horizontal edge of the turned card on the screen.
struct ScreenEdge {
    double y = 0;
    double left = 0;
    double right = 0;
    // v itself does not change linearly down the screen under perspective, but v / z and 1 / z do.
    // They are interpolated per row and divided to get v back.
    double v_over_z = 0;
    double one_over_z = 0;
};

bool finite_edge(const ScreenEdge& e) {
    return std::isfinite(e.y) && std::isfinite(e.left) && std::isfinite(e.right) && std::isfinite(e.v_over_z) &&
           std::isfinite(e.one_over_z);
}

// Lengths are in units of cy, which must not be 0. At depth 2 the projection in draw restores
// pixels: for a 100 x 80 picture the left x is -50 / 40 = -1.25, and 80 * -1.25 / 2 + 50 = 0.
FlipTransition::CardEdge card_for(Point picture, std::int32_t cx, std::int32_t cy) {
    const double centre_y = static_cast<double>(picture.y / 2 - cy) / cy;
    FlipTransition::CardEdge card;
    card.left = {-static_cast<double>(cx) / cy, centre_y, 2.0};
    card.right = {static_cast<double>(picture.x - cx) / cy, centre_y, 2.0};
    card.half_height = (picture.y * 0.5) / cy;
    return card;
}

}  // namespace

FlipTransition::FlipTransition() : Transition(0.5) {}

std::unique_ptr<Transition> FlipTransition::clone() const { return clone_as<FlipTransition>(); }

void FlipTransition::start(RenderSurface* old_snapshot, int new_direction, RenderSurface* new_snapshot) {
    Transition::start(old_snapshot, new_direction, new_snapshot);
    show_new_face = new_direction < 0;
    size = new_picture.size();
    const std::int32_t cx = size.x / 2;
    const std::int32_t cy = size.y / 2;
    // A new picture under 2 pixels high has no card to turn (its half height is 0).
    if (cy == 0) {
        old_card = new_card = CardEdge{};
        return;
    }
    // Both cards use the centre of the new picture, so draw can mix them in one coordinate system.
    old_card = card_for(old_picture.size(), cx, cy);
    new_card = card_for(size, cx, cy);
}

void FlipTransition::draw(RenderSurface& target, Point offset) {
    const std::int32_t W = size.x;
    const std::int32_t H = size.y;
    if (H / 2 == 0 || target.target == nullptr)
        return;
    const double p = progress;
    const Vec3 a = mix(old_card.left, new_card.left, p);
    const Vec3 b = mix(old_card.right, new_card.right, p);
    const double k = (1 - p) * old_card.half_height + p * new_card.half_height;
    const double theta = p * std::numbers::pi;
    // Leads from the card's centre line to its edge and turns by half a circle as p goes from 0 to
    // 1.
    const Vec3 v{0, k * std::cos(theta), k * std::sin(theta)};
    auto project = [&](const Vec3& l, const Vec3& r, double tex) {
        ScreenEdge e;
        e.y = H * l.y / l.z + H / 2.0;
        e.left = H * l.x / l.z + W / 2.0;
        e.right = H * r.x / r.z + W / 2.0;
        e.v_over_z = tex / l.z;
        e.one_over_z = 1.0 / l.z;
        return e;
    };
    ScreenEdge upper = project(sub(a, v), sub(b, v), 0.0);  // edge 0
    ScreenEdge lower = project(add(a, v), add(b, v), 1.0);  // edge 1
    const RenderSurface* face = &old_picture;
    // Past the half turn the edge that began at the bottom is higher on the screen, which means
    // the back of the card faces the viewer.
    const bool flipped = lower.y < upper.y;
    if (flipped)
        std::swap(upper, lower);
    show_new_face = flipped;
    if (flipped)
        face = &new_picture;
    const Surface565* source = face->target;
    if (source == nullptr || source->width <= 0 || source->height <= 0)
        return;
    // A card edge at or behind the eye has no valid projection. This can happen when k reaches 2,
    // as with an old picture much taller than the new one.
    if (!finite_edge(upper) || !finite_edge(lower) || sub(a, v).z <= 0 || add(a, v).z <= 0)
        return;
    const double span = lower.y - upper.y;
    if (!(span > 0))
        return;
    // Rows outside 0 <= y < H are skipped without being walked.
    const double first_step = std::max(0.0, std::ceil(-1.0 - upper.y));
    // Pixels are written straight into the bitmap below, so the clip must be applied here and
    // limited to the bitmap's bounds.
    const Point clip_lo = point_max(target.clip_min, {0, 0});
    const Point clip_hi = point_min(target.clip_max, {target.target->width, target.target->height});
    // At most H + 2 rows can land inside the picture; the count also bounds the loop where the
    // row values are too large to step by 1.
    for (std::int32_t n = 0; n <= H + 2; ++n) {
        const double row = upper.y + first_step + n;
        if (!(row < lower.y && row < H))
            break;
        const std::int32_t yy = truncate_to_int(row);
        if (yy < 0 || yy >= H)
            continue;
        const std::int32_t dy = offset.y + yy;
        if (dy < clip_lo.y || dy >= clip_hi.y)
            continue;
        const double t = (row - upper.y) / span;
        const double left = upper.left + (lower.left - upper.left) * t;
        const double right = upper.right + (lower.right - upper.right) * t;
        const double vz = upper.v_over_z + (lower.v_over_z - upper.v_over_z) * t;
        const double oz = upper.one_over_z + (lower.one_over_z - upper.one_over_z) * t;
        std::int32_t xl = truncate_to_int(left);
        std::int32_t xr = std::min(truncate_to_int(right), W);
        if (xl >= xr)
            continue;
        const double du = 1.0 / (right - left);
        double u = 0.0;
        // Skips the part of the picture left of the box: with left -20 and right 80, du is 0.01
        // and u starts at 0.2.
        if (xl < 0) {
            u = -xl * du;
            xl = 0;
        }
        if (xl >= xr)
            continue;
        double tex = vz / oz;
        // The swap put the edge with texture value 1 on top; inverting it shows the new picture
        // upright.
        if (flipped)
            tex = 1.0 - tex;
        // The clamp is needed because a tex of 1 would select the row after the last.
        const std::int32_t src_row = std::clamp(truncate_to_int(tex * source->height), 0, source->height - 1);
        // 1024 stands for one source pixel. A picture 100 wide shown across 200 pixels steps by
        // 512, so each source column is used twice.
        std::int64_t pos = to_fixed(source->width * u * 1024.0);
        const std::int64_t step = to_fixed(source->width * du * 1024.0);
        std::int32_t dx0 = offset.x + xl;
        const std::int32_t dx1 = std::min(offset.x + xr, clip_hi.x);
        if (dx0 < clip_lo.x) {
            // Advances the source by the columns the clip cuts off, so clipping does not shift the
            // picture.
            pos += step * (clip_lo.x - dx0);
            dx0 = clip_lo.x;
        }
        const std::uint16_t* src = source->row(src_row);
        std::uint16_t* dst = target.target->row(dy);
        for (std::int32_t dx = dx0; dx < dx1; ++dx, pos += step) {
            const std::int64_t column = std::clamp<std::int64_t>(pos >> 10, 0, source->width - 1);
            // A plain copy: the flip does not use the blend operation.
            dst[dx] = src[column];
        }
    }
}

// Keywords

std::unique_ptr<Transition> make_transition(std::u16string_view keyword) {
    if (keyword == u"scale")
        return std::make_unique<ScaleTransition>();
    if (keyword == u"pop")
        return std::make_unique<PopTransition>();
    if (keyword == u"flip")
        return std::make_unique<FlipTransition>();
    // The index is passed on as the side number, so this order must match the cases in
    // SlideTransition::draw.
    static constexpr std::u16string_view sides[] = {u"right", u"bottom", u"left", u"top"};
    for (std::int32_t i = 0; i < 4; ++i)
        if (keyword == sides[i])
            return std::make_unique<SlideTransition>(i);
    return nullptr;
}
