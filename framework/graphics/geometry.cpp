/*
 * Small number helpers: a clamped step towards a target, a non-negative remainder and an absolute
 * value.
 */
#include "framework/graphics/geometry.h"

bool approach_value(double& value, double target, double step) {
    if (value < target) {
        value += step;
        if (value > target) {
            value = target;
            return true;
        }
    } else {
        // With a positive step, landing exactly on target returns false; the next call passes it,
        // resets it and returns true.
        value -= step;
        if (value < target) {
            value = target;
            return true;
        }
    }
    return false;
}

int positive_modulo(int a, int b) {
    if (a >= 0) {
        return a % b;
    }
    // Negated in 64 bits so that INT_MIN has a remainder too.
    const int r = static_cast<int>(-static_cast<long long>(a) % b);
    // For a = -7 and b = 5, r is 2 and the result 3.
    return r == 0 ? 0 : b - r;
}

double abs_value(double value) { return value < 0 ? -value : value; }
