// Fuzz bytes read as shape data, for the collision targets: each value takes
// the next bytes of the input, and reads 0 once the input has run out.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engine/math/VxVector.h"

struct ShapeBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Points lie in the cube from -extent to extent.
    float extent = 4.0f;

    // A value from lo to hi in 65,536 steps.
    float next(float lo, float hi) {
        uint16_t raw = 0;
        if (at + 2 <= size) {
            memcpy(&raw, data + at, 2);
            at += 2;
        }
        return lo + (hi - lo) * static_cast<float>(raw) / 65535.0f;
    }
    // Any float bit pattern, NaN and infinities included.
    float raw() {
        float f = 0.0f;
        if (at + 4 <= size) {
            memcpy(&f, data + at, 4);
            at += 4;
        }
        return f;
    }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    VxVector4 point() { return {next(-extent, extent), next(-extent, extent), next(-extent, extent), 0.0f}; }
};
