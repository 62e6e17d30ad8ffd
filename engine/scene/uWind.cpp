/*
 * Keeps a one-layer grid of wind vectors on the XZ plane, stirs it with generators and answers
 * point queries from it. startup allocates the grids, binds the generators and derives their world
 * shapes; until then getWind returns zero. move gathers frame time and, when the interval is
 * passed, runs stepGenerators and then propagate. In uWind the force goes into the current grid,
 * and propagate rotates three buffers so that getWind reads the grid just injected. uShallowWind
 * keeps its buffers in place, turns the injected vertical force into fluid depth and writes the
 * flow velocity into the grid getWind reads.
 */
#include "engine/scene/uWind.h"

#include <algorithm>
#include <cmath>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"

VX_DTI_DEFINE(uWind, cUnit, 0);
VX_DTI_DEFINE_NAMED(uWind::WindGenerator, "uWind::WindGenerator", VxObject, 0);
VX_DTI_DEFINE(uShallowWind, uWind, 0);

namespace {
// The field has a single layer of cells, so height hardly matters: a point up to this far above or
// below the base still finds its cell.
constexpr f32 kBoxHalfHeight = 100000.0f;

f32 dot3(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Scales the xyz part to unit length and clears w. A vector shorter than kVxEpsilon comes back
// unscaled, which avoids a division by zero; a zero vector stays zero and then adds no force.
VxVector4 normalised(const VxVector4& v) {
    const f32 len = std::sqrt(dot3(v, v));
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

// A uniform factor in (1 - r, 1 + r] from the shared generator.
f32 randomSpread(f32 r) {
    // The draw is scaled by 2^-32. With r = 0.5, q = 0 gives 1.5 and q = 0.5 gives 1.0.
    const f32 q = static_cast<f32>(gRandom.next()) * (1.0f / 4294967296.0f);
    return r + 1.0f - 2.0f * r * q;
}
}  // namespace

// ---------------------------------------------------------------- generator

void uWind::WindGenerator::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    using G = WindGenerator;
    list->addMember<VX_TYPE_BOOL>(this, "mBeFlag", &mBeFlag);
    list->addMember<VX_TYPE_U32>(this, "mGeneratorType", &mGeneratorType);
    list->addMember<VX_TYPE_F32>(this, "mMaxForce", &mMaxForce);
    list->addMember<VX_TYPE_F32>(this, "mForceRandomRatio", &mForceRandomRatio);
    list->addMember<VX_TYPE_F32>(this, "mForceBiasRatio", &mForceBiasRatio);
    list->addMember<VX_TYPE_F32>(this, "mLogisticCoef", &mLogisticCoef, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mLogisticTime", &mLogisticTime);
    list->addMember<VX_TYPE_F32>(this, "mLogisticVal", &mLogisticVal, VxProperty::ATTR_READONLY);
    // The shapes are registered through accessors, not as plain members, because their setters
    // must also rebuild the world shapes.
    list->addAccessor<VX_TYPE_VECTOR3, &G::getPlaneNormal, &G::setPlaneNormal>(this, "mLocalPlane.normal");
    list->addAccessor<VX_TYPE_F32, &G::getPlaneDist, &G::setPlaneDist>(this, "mLocalPlane.dist");
    list->addAccessor<VX_TYPE_VECTOR3, &G::getSpherePos, &G::setSpherePos>(this, "mLocalSphere.pos");
    list->addAccessor<VX_TYPE_F32, &G::getSphereRadius, &G::setSphereRadius>(this, "mLocalSphere.r");
}

// A zero normal stays zero. Its world plane then has offset 0 and every cell passes the band test,
// but the zero direction adds nothing.
void uWind::WindGenerator::setPlaneNormal(const VxVector4& n) {
    mLocalPlaneNormal = normalised(n);
    if (mpWind) updateWorldShapes();
}

void uWind::WindGenerator::setPlaneDist(f32 d) {
    mLocalPlaneDist = d;
    if (mpWind) updateWorldShapes();
}

void uWind::WindGenerator::setSpherePos(const VxVector4& p) {
    mLocalSpherePos = {p.x, p.y, p.z, 0.0f};
    if (mpWind) updateWorldShapes();
}

void uWind::WindGenerator::setSphereRadius(f32 r) {
    mLocalSphereR = r;
    if (mpWind) updateWorldShapes();
}

// Derives the world shapes from the local ones and the wind's base position, so it must run again
// whenever either changes. It does nothing until bindGenerators has set mpWind.
void uWind::WindGenerator::updateWorldShapes() {
    if (!mpWind) return;
    VxVector4 base;
    // getBasePos ignores its argument and returns the address of the wind's own member, so base
    // ends up as a copy of it.
    base = *mpWind->getBasePos(&base);
    const VxVector4& n = mLocalPlaneNormal;
    // The plane holds the point base - n * dist.
    const VxVector4 onPlane{base.x - n.x * mLocalPlaneDist, base.y - n.y * mLocalPlaneDist,
                            base.z - n.z * mLocalPlaneDist, 0.0f};
    // The offset makes the signed distance of the base position equal mLocalPlaneDist. With a unit
    // normal, the base at the origin and dist 200, the point on the plane is -200 n and w is +200.
    mWorldPlane = {n.x, n.y, n.z, -dot3(n, onPlane)};
    mWorldSphere = {base.x + mLocalSpherePos.x, base.y + mLocalSpherePos.y, base.z + mLocalSpherePos.z, mLocalSphereR};
}

// ---------------------------------------------------------------- wave wind

uWind::uWind() {
    mDrawMode = 1;
    struct Setting {
        bool on;
        u32 type;
        f32 maxForce;
        f32 bias;
        u32 logisticTime;
    };
    static constexpr Setting kSettings[kGeneratorCount] = {
        {true, 0, 3.0f, 0.0f, 40}, {true, 0, 15.0f, 0.0f, 16}, {true, 1, 2.0f, 0.1f, 2}, {false, 0, 1.0f, 0.0f, 16}};
    // The fields not set here keep their header defaults, so the generators all begin the same
    // logistic sequence (coefficient 3.9, value 0.01) but walk it at different rates.
    for (u32 i = 0; i < kGeneratorCount; ++i) {
        WindGenerator& g = mWindGenerator[i];
        g.mBeFlag = kSettings[i].on;
        g.mGeneratorType = kSettings[i].type;
        g.mMaxForce = kSettings[i].maxForce;
        g.mForceBiasRatio = kSettings[i].bias;
        g.mLogisticTime = kSettings[i].logisticTime;
    }
    // mpWind is still null here, so these setters only store local shapes; startup derives the
    // world ones. The normals need not be unit length: (-1, 0.4, 1) is stored as about (-0.68,
    // 0.27, 0.68).
    mWindGenerator[0].setPlaneNormal({0.4f, 0.2f, 0.9f, 0.0f});
    mWindGenerator[0].setPlaneDist(200.0f);
    mWindGenerator[1].setPlaneNormal({-1.0f, 0.4f, 1.0f, 0.0f});
    mWindGenerator[1].setPlaneDist(150.0f);
    mWindGenerator[2].setSpherePos({180.0f, -10.0f, 0.0f, 0.0f});
    mWindGenerator[2].setSphereRadius(30.0f);
    updateBox();
}

uWind::~uWind() = default;

void uWind::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mRecoveriable", &mRecoveriable);
    list->addAccessor<VX_TYPE_F32, &uWind::getGridPitch, &uWind::setGridPitch>(this, "mGridPitch");
    // Setting either cell count through its accessor reruns startup, which clears the field.
    list->addAccessor<VX_TYPE_U32, &uWind::getIteratorX, &uWind::setIteratorX>(this, "mIteratorX");
    list->addAccessor<VX_TYPE_U32, &uWind::getIteratorZ, &uWind::setIteratorZ>(this, "mIteratorZ");
    list->addAccessor<VX_TYPE_VECTOR3, &uWind::getBasePos, &uWind::setBasePos>(this, "mBasePos");
    list->addMember<VX_TYPE_F32>(this, "mBaseScale", &mBaseScale);
    list->addMember<VX_TYPE_F32>(this, "mDeltaTime", &mDeltaTime, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_F32>(this, "mDumpingCoef", &mDumpingCoef);
    list->addMember<VX_TYPE_F32>(this, "mUpdateInterval", &mUpdateInterval);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mWindGenerator", mWindGenerator);
}

// Makes three cleared grids and resets the buffer roles. The pointers must be fetched again after
// each assign, since assign may move the storage.
bool uWind::allocateCellGrids() {
    // Multiplied in 64 bits so that a huge size cannot wrap past the limit: 65536 by 65536 would
    // be 0 in 32 bits. 1024 by 1024 is exactly kMaxCells and is still accepted.
    const u64 count = static_cast<u64>(mIteratorX) * mIteratorZ;
    if (count > kMaxCells) {
        // Refused like a failed allocation: no grids, the wind stays calm.
        for (auto& g : mGrid) std::vector<VxVector4>().swap(g);
        mpPrevGrid = mpCurGrid = mpNextGrid = nullptr;
        return false;
    }
    for (auto& g : mGrid) g.assign(static_cast<size_t>(count), VxVector4{0.0f, 0.0f, 0.0f, 0.0f});
    mpPrevGrid = mGrid[0].data();
    mpCurGrid = mGrid[1].data();
    mpNextGrid = mGrid[2].data();
    // data() of an empty vector may be non-null, so the pointers are cleared to let a null test
    // mean that there are no cells.
    if (count == 0) mpPrevGrid = mpCurGrid = mpNextGrid = nullptr;
    return true;
}

void uWind::bindGenerators() {
    for (auto& g : mWindGenerator) g.mpWind = this;
}

void uWind::startup() {
    allocateCellGrids();
    // Binding has to come before updateGenerators, because updateWorldShapes returns early while
    // mpWind is null.
    bindGenerators();
    updateGenerators();
    updateBox();
}

// Centres the box on the base position. With 40 cells of pitch 10 it reaches 200 to each side in x
// and z. It must follow each change of base, pitch or cell count, as getCellIndex takes its origin
// from it.
void uWind::updateBox() {
    const f32 hx = static_cast<f32>(mIteratorX) * mGridPitch * 0.5f;
    const f32 hz = static_cast<f32>(mIteratorZ) * mGridPitch * 0.5f;
    mBoxMin = {mBasePos.x - hx, mBasePos.y - kBoxHalfHeight, mBasePos.z - hz, 0.0f};
    mBoxMax = {mBasePos.x + hx, mBasePos.y + kBoxHalfHeight, mBasePos.z + hz, 0.0f};
}

void uWind::updateGenerators() {
    for (auto& g : mWindGenerator) g.updateWorldShapes();
}

// The box and the world shapes both derive from the base, so both are rebuilt. Cell contents are
// left alone: the field travels with the grid.
void uWind::setBasePos(const VxVector4& p) {
    mBasePos = {p.x, p.y, p.z, 0.0f};
    updateBox();
    updateGenerators();
}

// Keeps the stored velocities, since the number of cells does not change; the same cells just
// cover a larger or smaller area.
void uWind::setGridPitch(f32 pitch) {
    mGridPitch = pitch;
    updateBox();
}

void uWind::setIteratorX(u32 n) {
    mIteratorX = n;
    // startup is virtual, so a uShallowWind also resizes and refills its fluid arrays here.
    startup();
}

void uWind::setIteratorZ(u32 n) {
    mIteratorZ = n;
    startup();
}

// Goes through setBasePos so that the box and generator shapes shift together with the base.
void uWind::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    setBasePos({mBasePos.x + offset.x, mBasePos.y + offset.y, mBasePos.z + offset.z, 0.0f});
}

// Runs the simulation at its own interval rather than once per call. Without an sMain instance the
// step counts as 1.0. The comparison is strict: with interval 2 and steps of 1, the first update
// happens at 3, not at 2.
void uWind::move() {
    const sMain* main = sMain::getInstance();
    mDeltaTime = main ? main->mDeltaTime : 1.0f;
    mAccumTime += mDeltaTime;
    if (!(mUpdateInterval < mAccumTime)) return;
    do {
        // With mRecoveriable set, the surplus time is kept and caught up: 5 units at interval 2
        // give two updates and leave 1. Otherwise the surplus is dropped and there is one update
        // per call.
        if (mRecoveriable) {
            mAccumTime -= mUpdateInterval;
        } else {
            mAccumTime = 0.0f;
        }
        // Injection comes first, so the new force is already in the current grid when propagate
        // spreads it and makes it the previous grid.
        stepGenerators();
        propagate();
    } while (mAccumTime > mUpdateInterval);
}

// Divides the point by mBaseScale before testing it against the box, so the box, base and pitch
// are all in unscaled units. Cells are numbered row by row with x running fastest.
s32 uWind::getCellIndex(const VxVector4& pos) const {
    const f32 inv = 1.0f / mBaseScale;
    const f32 x = pos.x * inv, y = pos.y * inv, z = pos.z * inv;
    // Written so that a NaN point falls outside.
    if (!(x >= mBoxMin.x && x <= mBoxMax.x && y >= mBoxMin.y && y <= mBoxMax.y && z >= mBoxMin.z && z <= mBoxMax.z)) {
        return -1;
    }
    if (mGridPitch <= 0.0f || mIteratorX == 0 || mIteratorZ == 0) return -1;
    const f32 ox = mBasePos.x - (mBoxMax.x - mBoxMin.x) * 0.5f;
    const f32 oz = mBasePos.z - (mBoxMax.z - mBoxMin.z) * 0.5f;
    // The far edges belong to the last cell.
    const u32 ix = std::min(static_cast<u32>((x - ox) / mGridPitch), mIteratorX - 1);
    const u32 iz = std::min(static_cast<u32>((z - oz) / mGridPitch), mIteratorZ - 1);
    return static_cast<s32>(iz * mIteratorX + ix);
}

// Needs a non-zero mIteratorX. Cell 0 of the default 40 by 40 grid at the origin has its centre at
// (-195, 0, -195). The height is that of the base, not of any queried point.
VxVector4 uWind::getCellCentre(u32 index) const {
    const u32 ix = index % mIteratorX, iz = index / mIteratorX;
    const f32 ox = mBasePos.x - static_cast<f32>(mIteratorX) * mGridPitch * 0.5f;
    const f32 oz = mBasePos.z - static_cast<f32>(mIteratorZ) * mGridPitch * 0.5f;
    return {static_cast<f32>(ix) * mGridPitch + mGridPitch * 0.5f + ox, mBasePos.y,
            static_cast<f32>(iz) * mGridPitch + mGridPitch * 0.5f + oz, 0.0f};
}

// Advances each enabled generator's counter and, when it fires, adds its force to the cells its
// shape touches. A null grid still advances the logistic maps.
void uWind::injectGenerators(VxVector4* grid) {
    const u32 count = getCellCount();
    for (auto& g : mWindGenerator) {
        if (!g.mBeFlag) continue;
        // Fires once in mLogisticTime + 1 calls: a setting of 16 skips sixteen calls and fires on
        // the seventeenth.
        if (++g.mStepCount <= g.mLogisticTime) continue;
        g.mStepCount = 0;
        // The logistic map stays within 0 to 1 for coefficients up to 4. From 0.01 with 3.9 the
        // first value is about 0.0386, so a maximum force of 3 gives about 0.116.
        g.mLogisticVal = g.mLogisticCoef * g.mLogisticVal * (1.0f - g.mLogisticVal);
        g.mForce = g.mMaxForce * g.mLogisticVal;
        if (!grid) continue;
        for (u32 c = 0; c < count; ++c) {
            const VxVector4 centre = getCellCentre(c);
            VxVector4 dir;
            if (g.mGeneratorType == 0) {
                // dot3 leaves out w, so the plane offset is added separately. Only cells whose
                // centre lies within 1 unit of the plane are pushed, along its normal.
                if (std::fabs(dot3(g.mWorldPlane, centre) + g.mWorldPlane.w) > 1.0f) continue;
                dir = g.mWorldPlane;
            } else if (g.mGeneratorType == 1) {
                const VxVector4 d{centre.x - g.mWorldSphere.x, centre.y - g.mWorldSphere.y, centre.z - g.mWorldSphere.z,
                                  0.0f};
                // The sphere pushes outwards from its centre, with 1 unit of margin. Height counts
                // too: radius 30 placed 10 below the base reaches 31, or about 29.3 horizontally.
                // A cell exactly at the centre gets a zero direction.
                const f32 reach = g.mWorldSphere.w + 1.0f;
                if (dot3(d, d) > reach * reach) continue;
                dir = normalised(d);
            } else {
                continue;  // no such kind: injects nothing
            }
            // Drawn anew for each touched cell, so one pulse is uneven over its area.
            const f32 f = g.mForce * randomSpread(g.mForceRandomRatio);
            grid[c].x += dir.x * f;
            grid[c].y += dir.y * f;
            grid[c].z += dir.z * f;
            grid[c].w = 0.0f;
        }
    }
}

void uWind::stepGenerators() { injectGenerators(mpCurGrid); }

// Damped wave step: half the sum of the four neighbours now, minus the cell's own value one step
// ago, times the damping. A calm cell with one neighbour at 1 becomes 0.5 * 0.98 = 0.49.
void uWind::propagate() {
    if (!mpCurGrid) return;
    const u32 nx = mIteratorX, nz = mIteratorZ;
    const VxVector4* cur = mpCurGrid;
    const VxVector4* prev = mpPrevGrid;
    for (u32 iz = 0; iz < nz; ++iz) {
        for (u32 ix = 0; ix < nx; ++ix) {
            const u32 c = iz * nx + ix;
            const VxVector4& p = prev[c];
            // At the edge of the grid, the cell's own previous value stands in for the missing
            // neighbour, which avoids reading outside the array.
            const VxVector4& l = ix > 0 ? cur[c - 1] : p;
            const VxVector4& r = ix + 1 < nx ? cur[c + 1] : p;
            const VxVector4& u = iz > 0 ? cur[c - nx] : p;
            const VxVector4& d = iz + 1 < nz ? cur[c + nx] : p;
            mpNextGrid[c] = {((l.x + r.x + u.x + d.x) * 0.5f - p.x) * mDumpingCoef,
                             ((l.y + r.y + u.y + d.y) * 0.5f - p.y) * mDumpingCoef,
                             ((l.z + r.z + u.z + d.z) * 0.5f - p.z) * mDumpingCoef, 0.0f};
        }
    }
    // Rotates the roles without copying. The oldest grid becomes scratch, and the next call
    // overwrites all of it.
    VxVector4* oldPrev = mpPrevGrid;
    mpPrevGrid = mpCurGrid;
    mpCurGrid = mpNextGrid;
    mpNextGrid = oldPrev;
}

VxVector4 uWind::getWind(const VxVector4& pos) const {
    const s32 i = getCellIndex(pos);
    if (i < 0 || !mpPrevGrid) return {0.0f, 0.0f, 0.0f, 0.0f};
    const u32 cell = static_cast<u32>(i);
    VxVector4 w = mpPrevGrid[cell];
    w.w = 0.0f;
    for (const auto& g : mWindGenerator) {
        if (!g.mBeFlag) continue;
        VxVector4 dir;
        if (g.mGeneratorType == 0) {
            dir = g.mWorldPlane;
        } else if (g.mGeneratorType == 1) {
            const VxVector4 c = getCellCentre(cell);
            dir = normalised({c.x - g.mWorldSphere.x, c.y - g.mWorldSphere.y, c.z - g.mWorldSphere.z, 0.0f});
        } else {
            continue;
        }
        const f32 b = g.mMaxForce * g.mForceBiasRatio;
        w.x += dir.x * b;
        w.y += dir.y * b;
        w.z += dir.z * b;
    }
    return w;
}

// ---------------------------------------------------------------- shallow wind

uShallowWind::uShallowWind() {
    // Assigned directly because the setters would run startup and allocate grids during
    // construction.
    mIteratorX = 40;
    mIteratorZ = 40;
    updateBox();
}

uShallowWind::~uShallowWind() = default;

void uShallowWind::startup() {
    // If the grids are refused, the count is 0 and all fluid arrays become empty; the size checks
    // in the step methods rely on this.
    const u32 count = allocateCellGrids() ? getCellCount() : 0;
    mGround.assign(count, 0.0f);
    mDepth.assign(count, 50.0f);
    mEta.assign(count, 50.0f);
    mU.assign(count, 0.0f);
    mV.assign(count, 0.0f);
    mTmpH.assign(count, 0.0f);
    mTmpU.assign(count, 0.0f);
    mTmpV.assign(count, 0.0f);
    // The resting surface height, here 50, to which propagate holds the rim.
    mRefSurface = count ? mEta[0] : 0.0f;
    bindGenerators();
    updateGenerators();
    updateBox();
}

void uShallowWind::stepGenerators() {
    VxVector4* src = mpCurGrid;
    if (!src || mDepth.size() != static_cast<size_t>(getCellCount())) return;
    const u32 nx = mIteratorX, nz = mIteratorZ;
    // The current grid is never rotated here, so it acts as a fading store of force. A pulse added
    // once keeps raising the depth by 0.98 times the last amount, in total about 50 times its
    // size.
    for (u32 c = 0; c < nx * nz; ++c) {
        src[c].x *= mDumpingCoef;
        src[c].y *= mDumpingCoef;
        src[c].z *= mDumpingCoef;
    }
    injectGenerators(src);
    for (u32 iz = 1; iz + 1 < nz; ++iz) {
        for (u32 ix = 1; ix + 1 < nx; ++ix) {
            const u32 c = iz * nx + ix;
            // Only the vertical part of the force acts on the fluid. The clamp keeps the depth
            // from going negative or growing without limit.
            mDepth[c] = std::clamp(mDepth[c] + src[c].y, 0.0f, 10000.0f);
        }
    }
}

// Bilinear lookup in cell coordinates; x = 2.25 takes 0.75 of column 2 and 0.25 of column 3.
// Points outside are clamped to the edge, and x1 and z1 are limited so the last column and row
// read no further. Needs at least one cell each way.
f32 uShallowWind::sample(const std::vector<f32>& f, f32 x, f32 z) const {
    const u32 nx = mIteratorX, nz = mIteratorZ;
    x = std::clamp(x, 0.0f, static_cast<f32>(nx - 1));
    z = std::clamp(z, 0.0f, static_cast<f32>(nz - 1));
    const u32 x0 = static_cast<u32>(x), z0 = static_cast<u32>(z);
    const u32 x1 = std::min(x0 + 1, nx - 1), z1 = std::min(z0 + 1, nz - 1);
    const f32 fx = x - static_cast<f32>(x0), fz = z - static_cast<f32>(z0);
    const f32 a = f[z0 * nx + x0] * (1.0f - fx) + f[z0 * nx + x1] * fx;
    const f32 b = f[z1 * nx + x0] * (1.0f - fx) + f[z1 * nx + x1] * fx;
    return a * (1.0f - fz) + b * fz;
}

// Traces each interior cell back along the flow and takes the value found there. mU[c] lies
// between cells c - 1 and c, mV[c] between c - nx and c, so velocities are averaged to the
// position of the field being moved.
void uShallowWind::advect(std::vector<f32>& src, std::vector<f32>& dst, u32 which) {
    const u32 nx = mIteratorX, nz = mIteratorZ;
    const f32 k = mTimeStep * mCellScale;
    for (u32 iz = 1; iz + 1 < nz; ++iz) {
        for (u32 ix = 1; ix + 1 < nx; ++ix) {
            const u32 c = iz * nx + ix;
            f32 vx, vz;
            if (which == 0) {  // depth, at the cell centre
                vx = (mU[c] + mU[c + 1]) * 0.5f;
                vz = (mV[c] + mV[c + nx]) * 0.5f;
            } else if (which == 1) {  // v, on the face towards -z
                vx = (mU[c - nx] + mU[c - nx + 1] + mU[c] + mU[c + 1]) * 0.25f;
                vz = mV[c];
            } else {  // u, on the face towards -x
                vx = mU[c];
                vz = (mV[c] + mV[c + nx] + mV[c - 1] + mV[c + nx - 1]) * 0.25f;
            }
            // Displacement in cells: at time step 0.016 and scale 1, a velocity of 10 looks back
            // 0.16 cells.
            const f32 x = static_cast<f32>(ix) - (vx + mFlowOffsetX) * k;
            const f32 z = static_cast<f32>(iz) - (vz + mFlowOffsetZ) * k;
            dst[c] = sample(src, x, z);
        }
    }
    // Copied back only after the whole pass, because src may be mU or mV, which the loop above
    // still reads as velocity. Border cells are not changed.
    for (u32 iz = 1; iz + 1 < nz; ++iz) {
        for (u32 ix = 1; ix + 1 < nx; ++ix) {
            const u32 c = iz * nx + ix;
            src[c] = dst[c];
        }
    }
}

// One fluid step: move the fields, change the depth by the flow, accelerate the flow by the
// surface slope, reset the rim and publish the velocities. Below 3 cells either way there is no
// interior, so it returns.
void uShallowWind::propagate() {
    const u32 nx = mIteratorX, nz = mIteratorZ;
    if (!mpPrevGrid || mDepth.size() != static_cast<size_t>(nx) * nz || nx < 3 || nz < 3) return;
    // The order matters: depth and v move with the old u, while u already sees the moved v.
    advect(mDepth, mTmpH, 0);
    advect(mV, mTmpV, 1);
    advect(mU, mTmpU, 2);
    for (u32 iz = 1; iz + 1 < nz; ++iz) {
        for (u32 ix = 1; ix + 1 < nx; ++ix) {
            const u32 c = iz * nx + ix;
            // Net outflow lowers the column: at depth 50, a velocity difference of 1 across the
            // cell changes it by -25 * 0.016 = -0.4.
            mDepth[c] += (mV[c + nx] - mV[c] + mU[c + 1] - mU[c]) * (mDepth[c] * -0.5f * mCellScale) * mTimeStep;
        }
    }
    for (u32 c = 0; c < nx * nz; ++c) mEta[c] = mGround[c] + mDepth[c];
    // mGravity is negative, so a higher surface on the positive side pushes the flow towards the
    // negative side. By default a height difference of 1 changes the velocity by about -0.157.
    const f32 g = mTimeStep * mGravity * mCellScale;
    // Covers only faces between two interior rows; for 40 rows that is 2 to 38. The u loop does
    // the same for columns.
    for (u32 iz = 2; iz + 2 <= nz; ++iz) {
        for (u32 ix = 1; ix + 1 < nx; ++ix) {
            const u32 c = iz * nx + ix;
            mV[c] += (mEta[c] - mEta[c - nx]) * g;
        }
    }
    for (u32 iz = 1; iz + 1 < nz; ++iz) {
        for (u32 ix = 2; ix + 2 <= nx; ++ix) {
            const u32 c = iz * nx + ix;
            mU[c] += (mEta[c] - mEta[c - 1]) * g;
        }
    }
    // Holds the ring one cell in from the edge at the resting surface, so fluid raised by the
    // generators can drain there.
    for (u32 iz = 0; iz < nz; ++iz) {
        for (const u32 ix : {1u, nx - 2}) mDepth[iz * nx + ix] = mRefSurface - mGround[iz * nx + ix];
    }
    for (u32 ix = 0; ix < nx; ++ix) {
        for (const u32 iz : {1u, nz - 2}) mDepth[iz * nx + ix] = mRefSurface - mGround[iz * nx + ix];
    }
    for (u32 iz = 1; iz + 1 < nz; ++iz) {
        for (u32 ix = 1; ix + 1 < nx; ++ix) {
            const u32 c = iz * nx + ix;
            const bool wet = mDepth[c] > mGround[c];
            mpPrevGrid[c].x = wet ? mU[c] : 0.0f;
            mpPrevGrid[c].z = wet ? mV[c] : 0.0f;
            // Vertical wind in the stored field stays zero; getWind can still add some through a
            // generator's bias. Border cells keep the zeros from startup.
            mpPrevGrid[c].y = 0.0f;
        }
    }
}
