#include "engine/effect/Effect2DDraw.h"

#include <cmath>

namespace Effect2DDraw {

bool drawPriority(s64 order, s64 ownerPriority, u32* priority) {
    s64 p = order + ownerPriority;
    if (p < 0) return false;
    if (p == 0x7FFF)
        p = 0;
    else if (p > 0x7FFE)
        p = 0x7FFE;
    *priority = static_cast<u32>(p);
    return true;
}

u32 sortKey(u32 layer, u32 priority, u32 sortValue) {
    return (layer << 27) | ((priority & 0x7FFFu) << 12) | (sortValue & 0xFFFu);
}

u32 blendColour(u32 previous, u32 current, s32 f) {
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const s32 a = static_cast<s32>((previous >> shift) & 0xFF);
        const s32 b = static_cast<s32>((current >> shift) & 0xFF);
        const s32 v = a + (((b - a) * f) >> 8);
        out |= (static_cast<u32>(v) & 0xFFu) << shift;
    }
    return out;
}

f32 wrapAxis(f32 x, u32 size) {
    if (size == 0 || !std::isfinite(x)) return x;
    const f32 t = std::trunc(x);
    // Far outside any screen: the remainder of the float is taken.
    if (std::fabs(t) > 1.0e9f) return std::fmod(x, static_cast<f32>(size));
    const s64 ti = static_cast<s64>(t);
    const s64 w = size;
    if (ti < 0) return static_cast<f32>(w - ((-ti) % w)) + (x - t);
    if (ti > w) return (x - t) + static_cast<f32>(ti % w);
    return x;
}

u32 wrapCopies(u32 wrap, f32 x, f32 y, const Box& box, u32 width, u32 height, f32 (*out)[2]) {
    const bool h = (wrap & 1u) && width != 0, v = (wrap & 2u) && height != 0;
    if (h) x = wrapAxis(x, width);
    if (v) y = wrapAxis(y, height);
    const f32 w = static_cast<f32>(width), hh = static_cast<f32>(height);
    f32 xs[2], ys[2];
    u32 nx = 0, ny = 0;
    if (h) {
        if (x + box.mLeft < 0.0f) xs[nx++] = x + w;
        if (x + box.mRight > w) xs[nx++] = x - w;
    }
    if (v) {
        if (y + box.mTop < 0.0f) ys[ny++] = y + hh;
        if (y + box.mBottom > hh) ys[ny++] = y - hh;
    }
    u32 n = 0;
    for (u32 i = 0; i < nx; ++i) {
        out[n][0] = xs[i];
        out[n++][1] = y;
    }
    for (u32 j = 0; j < ny; ++j) {
        out[n][0] = x;
        out[n++][1] = ys[j];
    }
    for (u32 i = 0; i < nx; ++i)
        for (u32 j = 0; j < ny; ++j) {
            out[n][0] = xs[i];
            out[n++][1] = ys[j];
        }
    out[n][0] = x;
    out[n++][1] = y;
    return n;
}

void spriteTexels(s32 fx, s32 fy, s32 fw, s32 fh, u32 typeWord, s32 (*uv)[2]) {
    s32 uL = fx, uR = fx + fw, vT = fy, vB = fy + fh;
    if (typeWord & TYPE_MIRROR_U) {
        uL = fx + fw - 1;
        uR = fx - 1;
    }
    if (typeWord & TYPE_MIRROR_V) {
        vT = fy + fh - 1;
        vB = fy - 1;
    }
    const bool rotate = (typeWord & TYPE_ROTATE) != 0;
    const s32 r[4][2] = {
        {rotate ? uR - 1 : uL, vT}, {uR, rotate ? vB : vT}, {uL, rotate ? vT : vB}, {rotate ? uL + 1 : uR, vB}};
    for (u32 i = 0; i < 4; ++i) {
        uv[i][0] = r[i][0];
        uv[i][1] = r[i][1];
    }
}

}  // namespace Effect2DDraw
