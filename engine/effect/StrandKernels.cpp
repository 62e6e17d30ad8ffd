/*
 * Simulates hanging chains of nodes, used singly as strands or side by side as the columns of a
 * cloth sheet. One template, step, holds the whole simulation; the exported step functions only
 * pick its variant. The initialisers lay a chain out from node 0 and then run those same step
 * functions. Positions are relative to the root, so root motion enters only through node 0, which
 * step reads but does not move.
 */
#include "engine/effect/StrandKernels.h"

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

namespace {

VxVector4 add(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
VxVector4 sub(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 mul(const VxVector4& a, f32 k) { return {a.x * k, a.y * k, a.z * k, 0.0f}; }
f32 length(const VxVector4& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
VxVector4 unit(const VxVector4& a) {
    const f32 l = length(a);
    return l < kVxEpsilon ? a : mul(a, 1.0f / l);
}

// Blend weights of node i of n: s for the root force, t for the tip force.
void blendWeights(u32 i, u32 n, f32 bias, f32* s, f32* t) {
    f32 tt = n > 1 ? static_cast<f32>(i) / static_cast<f32>(n - 1) : 0.0f;
    f32 ss = 1.0f - tt;
    // A bias under 0.5 shifts weight to the root force, one above it to the tip force, and the sum
    // stays 1. Halfway along the chain, bias 0.25 gives s = 0.5 + 0.5 x 0.5 = 0.75 and t = 0.25;
    // bias 0.75 gives the reverse.
    if (bias < 0.5f) {
        ss = ss + (1.0f - 2.0f * bias) * tt;
        tt = 1.0f - ss;
    } else if (bias > 0.5f) {
        tt = tt + (bias - 0.5f) * 2.0f * ss;
        ss = 1.0f - tt;
    }
    *s = ss;
    *t = tt;
}

// One step of every variant; the flags are fixed per instantiation so that
// the node loop carries no tests for them.
template <bool Blend, bool Wind, bool Cloth>
void step(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b, f32 r,
          const VxVector4& wind, u32 column) {
    const u32 n = s.nodeCount();
    f32 total = 0.0f;
    if (n < 2) {
        s.mCurrentLength = 0.0f;
        return;
    }
    const u32 soft = Cloth ? 0u : s.softRootCount();
    VxVector4 wave{0, 0, 0, 0};
    const bool waveOn = Cloth && s.mPhaseFlags != 0;
    // Where column x mColumnStep is 0 the column takes the whole wind; where it is 0.5 the sine is
    // 1 and the factor falls to 1 - mWaveAmount. The wave is the same for all nodes of a column,
    // so it is worked out once.
    if (waveOn) wave = mul(wind, 1.0f - tableSin(kVxPi * static_cast<f32>(column) * s.mColumnStep) * s.mWaveAmount);
    // The loop has to run from root to tip: each node is fitted to its parent's position of this
    // step, which carries root motion down the whole chain at once.
    for (u32 i = 1; i < n; ++i) {
        f32 m = s.mDamping;
        if (i < soft) {
            // The factor is the share of velocity kept, and it nears 1 towards the root. With 4
            // soft nodes and a damping of 0.8, node 1 has q = 1/16 and keeps 0.05 + 0.9375 =
            // 0.9875.
            const f32 q = static_cast<f32>(i * i) / static_cast<f32>(soft * soft);
            m = s.mDamping * q + (1.0f - q);
        }
        if constexpr (Blend) {
            f32 ws = 0.0f, wt = 0.0f;
            blendWeights(i, n, s.mBias, &ws, &wt);
            v[i] = add(add(mul(a, ws), mul(b, wt)), mul(v[i], m));
        } else {
            v[i] = add(a, mul(v[i], m));
        }
        VxVector4 d = sub(p[i - 1], p[i]);
        f32 l = length(d);
        if (l > r) v[i] = add(v[i], mul(d, s.mStiffness * (l - r) / l));
        p[i] = add(p[i], v[i]);
        if constexpr (Wind) {
            // The tip takes the full mWindScale and each node nearer the root loses a further
            // mWindFalloff share: with 5 nodes and 0.2, node 1 takes 0.4 of it. Wind shifts the
            // position directly, not the velocity.
            const f32 w = s.mWindScale * (1.0f - static_cast<f32>(n - i - 1) * s.mWindFalloff);
            p[i] = add(p[i], mul(wind, w));
        }
        if (waveOn) p[i] = add(p[i], wave);
        d = sub(p[i - 1], p[i]);
        l = length(d);
        // Brings the node to distance r from its parent, whether it was too far or too near: l =
        // 1.5 and r = 1 give k = 1/3, a move of 0.5. The velocity takes the mStiffness share of
        // that move. Coinciding nodes give no direction and are left where they are.
        if (l > 1e-8f) {
            const f32 k = (l - r) / l;
            p[i] = add(p[i], mul(d, k));
            v[i] = add(v[i], mul(d, k * s.mStiffness));
        }
        total += length(sub(p[i - 1], p[i]));
    }
    // Each column of a cloth sheet writes this field, so it ends up as the length of the column
    // stepped last.
    s.mCurrentLength = total;
}

const VxVector4 kZero{0, 0, 0, 0};

// Places one chain: node i+1 = node i + (uA s_i + uB t_i) r, velocities zero.
void placeChain(VxVector4* p, VxVector4* v, u32 n, f32 r, const VxVector4& uA, const VxVector4& uB, bool blend,
                f32 bias) {
    for (u32 i = 0; i < n; ++i) v[i] = kZero;
    if (n == 0) return;
    p[0] = kZero;
    for (u32 i = 0; i + 1 < n; ++i) {
        if (blend) {
            f32 ws = 0.0f, wt = 0.0f;
            blendWeights(i, n, bias, &ws, &wt);
            p[i + 1] = add(p[i], add(mul(uA, r * ws), mul(uB, r * wt)));
        } else {
            p[i + 1] = add(p[i], mul(uA, r));
        }
    }
}

void advance(u32 length, f32* history, f32* chaos, f32 rate, f32 speed, f32 jitter) {
    if (length == 0) return;
    for (u32 k = length - 1; k >= 1; --k) history[k] = history[k - 1];
    *chaos = rate * *chaos * (1.0f - *chaos);
    // The chaos value follows the logistic map, which stays within 0..1 for a start in 0..1 and a
    // rate of 0 to 4. Entry 0 still holds the last phase after the shift, so the new phase
    // continues from it.
    history[0] = wrapPhase(speed + jitter * *chaos + history[0]);
}

// Roots lie on the line from rs[0] to rs[1] and are pushed out along rs[3]; the absolute value
// keeps the bulges on one side. rs[2] is the sheet's direction and is not read here.
VxVector4 rootOf(const StrandRecord& s, u32 c, const VxVector4& origin, const VxVector4 rs[4]) {
    const f32 t = static_cast<f32>(c) * s.mColumnStep;
    const f32 bulge = std::fabs(tableSin(static_cast<f32>(c) * s.mRootWaveFreq));
    return add(add(add(origin, mul(rs[0], 1.0f - t)), mul(rs[1], t)), mul(rs[3], bulge));
}

}  // namespace

u32 strandRecordBytes(u32 n) { return static_cast<u32>(sizeof(StrandRecord)) + 3 * n * 16; }
u32 clothColumnStride(u32 n) { return (2 * n + 1) * 16; }

// -0.25 becomes 0.75 and 1.25 becomes 0.25. Whole numbers depend on the side they come from: -1
// gives 1, but 2 gives 0.
f32 wrapPhase(f32 v) {
    if (v < 0.0f) return 1.0f - ((-v) - std::trunc(-v));
    if (v > 1.0f) return v - std::trunc(v);
    return v;
}

u32 stepStrandBlend(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b, f32 r) {
    step<true, false, false>(s, p, v, a, b, r, kZero, 0);
    return s.nodeCount();
}
u32 stepStrandBlendWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b, f32 r,
                        const VxVector4& wind) {
    step<true, true, false>(s, p, v, a, b, r, wind, 0);
    return s.nodeCount();
}
u32 stepStrand(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r) {
    step<false, false, false>(s, p, v, f, f, r, kZero, 0);
    return s.nodeCount();
}
u32 stepStrandWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r, const VxVector4& wind) {
    step<false, true, false>(s, p, v, f, f, r, wind, 0);
    return s.nodeCount();
}
// wind is needed even in the variant without node wind, because it drives the column wave when
// mPhaseFlags is not 0.
void stepClothColumnBlend(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b, f32 r,
                          const VxVector4& wind, u32 column) {
    step<true, false, true>(s, p, v, a, b, r, wind, column);
}
void stepClothColumnBlendWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b,
                              f32 r, const VxVector4& wind, u32 column) {
    step<true, true, true>(s, p, v, a, b, r, wind, column);
}
void stepClothColumn(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r, const VxVector4& wind,
                     u32 column) {
    step<false, false, true>(s, p, v, f, f, r, wind, column);
}
void stepClothColumnWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r, const VxVector4& wind,
                         u32 column) {
    step<false, true, true>(s, p, v, f, f, r, wind, column);
}

void initStrand(StrandRecord& s, const StrandSettings& settings, u32 buffer, f32 r, const VxVector4& dir,
                const VxVector4& wind) {
    const u32 n = s.nodeCount();
    VxVector4* p = s.positions(buffer);
    VxVector4* v = s.velocities();
    placeChain(p, v, n, r, unit(dir), unit(dir), false, s.mBias);
    const VxVector4 f = mul(dir, s.mWeight);
    const bool windy = (settings.mFlags & 0x10) != 0;
    for (u32 k = 0; k < settings.mPreSteps; ++k) {
        if (windy)
            stepStrandWind(s, p, v, f, r, wind);
        else
            stepStrand(s, p, v, f, r);
    }
}

void initStrandBlend(StrandRecord& s, const StrandSettings& settings, u32 buffer, f32 r, const VxVector4& dirA,
                     const VxVector4& dirB, const VxVector4& wind) {
    const u32 n = s.nodeCount();
    VxVector4* p = s.positions(buffer);
    VxVector4* v = s.velocities();
    placeChain(p, v, n, r, unit(dirA), unit(dirB), true, s.mBias);
    const VxVector4 a = mul(dirA, s.mWeight);
    const VxVector4 b = mul(dirB, s.mWeight);
    const bool windy = (settings.mFlags & 0x10) != 0;
    for (u32 k = 0; k < settings.mPreSteps; ++k) {
        if (windy)
            stepStrandBlendWind(s, p, v, a, b, r, wind);
        else
            stepStrandBlend(s, p, v, a, b, r);
    }
    s.mStrandFlags |= 1u;
}

void initCloth(StrandRecord& s, const StrandSettings& settings, f32 r, const VxVector4& dir, const VxVector4& wind) {
    const u32 n = s.nodeCount();
    for (u32 c = 0; c < s.mColumnCount; ++c)
        placeChain(s.columnPositions(c), s.columnVelocities(c), n, r, unit(dir), unit(dir), false, s.mBias);
    const VxVector4 f = mul(dir, s.mWeight);
    const bool windy = (settings.mFlags & 0x10) != 0;
    for (u32 k = 0; k < settings.mPreSteps; ++k) {
        // Runs once per step, ahead of the columns; inside the column loop the histories would
        // advance mColumnCount times too fast.
        updateClothPhases(s);
        for (u32 c = 0; c < s.mColumnCount; ++c) {
            if (windy)
                stepClothColumnWind(s, s.columnPositions(c), s.columnVelocities(c), f, r, wind, c);
            else
                stepClothColumn(s, s.columnPositions(c), s.columnVelocities(c), f, r, wind, c);
        }
    }
}

void initClothBlend(StrandRecord& s, const StrandSettings& settings, f32 r, const VxVector4& dirA,
                    const VxVector4& dirB, const VxVector4& wind) {
    const u32 n = s.nodeCount();
    for (u32 c = 0; c < s.mColumnCount; ++c)
        placeChain(s.columnPositions(c), s.columnVelocities(c), n, r, unit(dirA), unit(dirB), true, s.mBias);
    const VxVector4 a = mul(dirA, s.mWeight);
    const VxVector4 b = mul(dirB, s.mWeight);
    const bool windy = (settings.mFlags & 0x10) != 0;
    for (u32 k = 0; k < settings.mPreSteps; ++k) {
        updateClothPhases(s);
        for (u32 c = 0; c < s.mColumnCount; ++c) {
            if (windy)
                stepClothColumnBlendWind(s, s.columnPositions(c), s.columnVelocities(c), a, b, r, wind, c);
            else
                stepClothColumnBlend(s, s.columnPositions(c), s.columnVelocities(c), a, b, r, wind, c);
        }
    }
    s.mStrandFlags |= 1u;
}

void updateClothPhases(StrandRecord& s) {
    if (s.mPhaseFlags & 1)
        advance(s.mColumnCount, s.columnPhases(), &s.mColumnChaos, s.mColumnChaosRate, s.mColumnPhaseSpeed,
                s.mColumnPhaseJitter);
    if (s.mPhaseFlags & 2)
        advance(s.nodeCount(), s.nodePhases(), &s.mNodeChaos, s.mNodeChaosRate, s.mNodePhaseSpeed, s.mNodePhaseJitter);
}

void placeClothRoots(StrandRecord& s, const VxVector4& origin, const VxVector4 rootSettings[4]) {
    for (u32 c = 0; c < s.mColumnCount; ++c) s.columnRoot(c) = rootOf(s, c, origin, rootSettings);
    s.mClothDirection = {rootSettings[2].x, rootSettings[2].y, rootSettings[2].z, 0.0f};
}

void moveClothRoots(StrandRecord& s, const VxVector4& origin, const VxVector4 rootSettings[4], u32 reset) {
    // Only the low byte of reset counts. Placing the roots first makes the differences below zero,
    // so a reset gives the sheet no jolt.
    if (reset & 0xFF) placeClothRoots(s, origin, rootSettings);
    for (u32 c = 0; c < s.mColumnCount; ++c) {
        const VxVector4 root = rootOf(s, c, origin, rootSettings);
        // Node 0 gets the root's move since the last call, so it must be taken before the stored
        // root is replaced: x from 10 to 12 gives 2. With no nodes, element 0 would be the root's
        // own slot, hence the test.
        if (s.nodeCount() > 0) s.columnPositions(c)[0] = sub(root, s.columnRoot(c));
        s.columnRoot(c) = root;
    }
    s.mClothDirection = {rootSettings[2].x, rootSettings[2].y, rootSettings[2].z, 0.0f};
}

u32 shiftClothRoots(StrandRecord& s, const VxVector4& move) {
    // Node 0 is not touched, so when the origin moves by the same amount, the next moveClothRoots
    // sees no motion from it.
    for (u32 c = 0; c < s.mColumnCount; ++c) s.columnRoot(c) = add(s.columnRoot(c), move);
    return s.mColumnCount;
}
