#pragma once
// The eight generator kinds of the frame-load tests (billboards, polygons,
// texlines, lines, trail polylines, trail lines, billboard strips and sized
// billboards) and what each kind's particle block needs to draw, written
// into a block whose head (texture, pattern, size, colour) the test wrote.

#include <array>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/base/VxTypes.h"

namespace effect_load {

constexpr std::array<u32, 8> kKinds = {0, 2, 3, 4, 12, 14, 19, 20};

inline void writeKindSettings(u8* p, u32 kind) {
    auto putF = [p](size_t at, f32 v) {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        writeLE32(p + at, bits);
    };
    switch (kind) {
        case 0: putF(0x190, 1.0f); break;  // no spin damping
        case 2:  // quads facing their axis
            writeLE32(p + 0x1A0, 4);
            putF(0x1C0, 0.05f);
            putF(0x1C8, 0.1f);
            for (u32 k = 0; k < 4; ++k) putF(0x1E0 + 4 * k, 1.0f);
            break;
        case 3:  // a chain of six points
            p[0x170] = 4;
            p[0x171] = 6;
            p[0x173] = 1u | (1u << 4);
            break;
        case 4:
        case 14:  // six points, or six places behind the particle
            p[0x50] = 4;
            p[0x51] = 6;
            p[0x53] = 1u | (1u << 4);
            break;
        case 12:  // a ribbon through the last six places
            p[0x170] = 4;
            p[0x171] = 6;
            putF(0x180, 0.05f);
            putF(0x1A0, 1.0f);
            break;
        case 19:  // quads at the last six places
            putF(0x190, 1.0f);
            p[0x1A0] = 0;
            p[0x1A1] = 6;
            writeLE16(p + 0x1A2, 1);
            break;
        case 20:  // quads 0.2 by 0.1 about their centre
            putF(0x180, 0.2f);
            putF(0x190, 0.1f);
            putF(0x1A0, 0.5f);
            putF(0x1A4, 0.5f);
            break;
        default: break;
    }
}

}  // namespace effect_load
