#pragma once
// Points and the small number helpers that the drawing and animation code shares.
#include <cstdint>

// A point or a size (x is the width, y the height), in pixels.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr bool operator==(Point a, Point b) = default;
};

constexpr Point point_max(Point a, Point b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }
constexpr Point point_min(Point a, Point b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }

// Moves value one step towards target; true when it has arrived (it then equals target).
bool approach_value(double& value, double target, double step);
// a mod b in [0, b) for b > 0.
int positive_modulo(int a, int b);
double abs_value(double value);
