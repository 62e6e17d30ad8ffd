// The shapes' records in the zone file.
#include <cmath>

#include "engine/zone/ShapeInfo.h"
#include "engine/zone/ZoneStream.h"

namespace nZone {

namespace {

// Clears the fourth component on loading, so whatever the file holds there does not enter the
// shape. ShapeInfoSphere is the one reader here that bypasses it for a position.
VxVector4 xyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }

// Common tail of the AABB and OBB records. The order Y, Z, flag has to match the reads in both
// classes.
void writeDecays(VxStreamWriter& out, f32 y, f32 z, bool extended) {
    zoneWriteF32(out, y);
    zoneWriteF32(out, z);
    zoneWriteU8(out, extended ? 1 : 0);
}

// Position0, Position1, radius and 12 bytes of padding.
void readAxis(ZoneReader& in, VxVector4* p0, VxVector4* p1, float* r) {
    *p0 = xyz(in.vec());
    *p1 = xyz(in.vec());
    *r = in.f32v();
    // The bytes are discarded, but they must be consumed, or whatever is read next would start 12
    // bytes early.
    u8 pad[12];
    in.bytes(pad, sizeof pad);
}

void writeAxis(VxStreamWriter& out, const VxVector4& p0, const VxVector4& p1, float r) {
    zoneWriteVec(out, p0);
    zoneWriteVec(out, p1);
    zoneWriteF32(out, r);
    // Three zero words of 4 bytes make up the 12 bytes that readAxis skips.
    for (int i = 0; i < 3; ++i) zoneWriteU32(out, 0);
}

}  // namespace

// Fields are assigned before the reader is checked, so after a false return the shape may be
// partly overwritten and should not be used.
bool ShapeInfoBase::read(ZoneReader& in) {
    mDecay = in.f32v();
    mIsNativeData = in.u8v() == 1;
    return in.ok();
}

void ShapeInfoBase::write(VxStreamWriter& out) const {
    zoneWriteF32(out, mDecay);
    zoneWriteU8(out, mIsNativeData ? 1 : 0);
}

bool ShapeInfoArea::read(ZoneReader& in) {
    // The result is ignored here; the in.ok() after the last field answers for the record. The
    // other derived readers do the same.
    ShapeInfoBase::read(in);
    mHeight = in.f32v();
    mBottom = in.f32v();
    for (auto& v : mVertex) v = xyz(in.vec());
    // The outline findings are taken from the file, not worked out again, so they are only as good
    // as the record.
    mConcaveCrossPos = xyz(in.vec());
    mFlgConvex = in.u8v() != 0;
    mConcaveStatus = in.u32v();
    // Tested before the height is corrected, so values from a short record are not processed
    // further.
    if (!in.ok()) return false;
    // Turns a downward prism into the same volume measured upwards: bottom 100 with height -30
    // becomes bottom 70 with height 30, still spanning 70 to 100. The vertices follow because they
    // lie on the floor.
    if (mHeight < 0.0f) {
        mBottom += mHeight;
        mHeight = -mHeight;
        for (auto& v : mVertex) v.y = mBottom;
    }
    return true;
}

void ShapeInfoArea::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    // Works on copies because write is const. The correction matches the one in read, so a
    // negative height in memory reaches the file as a positive one while the shape itself stays as
    // it was.
    float height = mHeight, bottom = mBottom;
    const bool flip = height < 0.0f;
    if (flip) {
        bottom += height;
        height = -height;
    }
    zoneWriteF32(out, height);
    zoneWriteF32(out, bottom);
    // The vertices need the lowered floor only when flipped: bottom 10 with height -40 writes each
    // vertex at y -30. Otherwise they go out unchanged.
    for (const auto& v : mVertex) zoneWriteVec(out, flip ? VxVector4{v.x, bottom, v.z, 0.0f} : v);
    zoneWriteVec(out, mConcaveCrossPos);
    zoneWriteU8(out, mFlgConvex ? 1 : 0);
    zoneWriteU32(out, mConcaveStatus);
}

bool ShapeInfoAABB::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    mAABB.minpos = xyz(in.vec());
    mAABB.maxpos = xyz(in.vec());
    mDecayY = in.f32v();
    mDecayZ = in.f32v();
    mIsEnableExtendedDecay = in.u8v() == 1;
    return in.ok();
}

void ShapeInfoAABB::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    zoneWriteVec(out, mAABB.minpos);
    zoneWriteVec(out, mAABB.maxpos);
    writeDecays(out, mDecayY, mDecayZ, mIsEnableExtendedDecay);
}

bool ShapeInfoOBB::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    // The matrix is taken element by element, row by row, fourth column included, so xyz is not
    // applied. write uses the same nesting.
    for (auto& row : mOBB.coord.m)
        for (float& c : row) c = in.f32v();
    mOBB.extent = xyz(in.vec());
    mDecayY = in.f32v();
    mDecayZ = in.f32v();
    mIsEnableExtendedDecay = in.u8v() == 1;
    return in.ok();
}

void ShapeInfoOBB::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    for (const auto& row : mOBB.coord.m)
        for (float c : row) zoneWriteF32(out, c);
    zoneWriteVec(out, mOBB.extent);
    writeDecays(out, mDecayY, mDecayZ, mIsEnableExtendedDecay);
}

bool ShapeInfoSphere::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    // Keeps all four components as read, without the clearing that xyz does.
    mSphere.pos = in.vec();
    return in.ok();
}

void ShapeInfoSphere::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    zoneWriteVec(out, mSphere.pos);
}

bool ShapeInfoCapsule::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    // The helper is shared with the cylinder, so a layout change there alters both records.
    readAxis(in, &mCapsule.p0, &mCapsule.p1, &mCapsule.r);
    return in.ok();
}

void ShapeInfoCapsule::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    writeAxis(out, mCapsule.p0, mCapsule.p1, mCapsule.r);
}

bool ShapeInfoCylinder::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    readAxis(in, &mCylinder.p0, &mCylinder.p1, &mCylinder.r);
    return in.ok();
}

void ShapeInfoCylinder::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    writeAxis(out, mCylinder.p0, mCylinder.p1, mCylinder.r);
}

bool ShapeInfoPoint::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    mPos = xyz(in.vec());
    return in.ok();
}

void ShapeInfoPoint::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    zoneWriteVec(out, mPos);
}

bool ShapeInfoLine::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    Position0 = xyz(in.vec());
    Position1 = xyz(in.vec());
    return in.ok();
}

void ShapeInfoLine::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    zoneWriteVec(out, Position0);
    zoneWriteVec(out, Position1);
}

bool ShapeInfoPanel::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    // The vertices keep their stored order, which carries the panel's facing and split.
    for (auto& v : mVertex) v = xyz(in.vec());
    return in.ok();
}

void ShapeInfoPanel::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    for (const auto& v : mVertex) zoneWriteVec(out, v);
}

bool ShapeInfoCone::read(ZoneReader& in) {
    ShapeInfoBase::read(in);
    mHeight = in.f32v();
    mTopRadius = in.f32v();
    // The position sits between the two radii in the record; grouping the radii here without
    // changing write would misread the file.
    mPos = xyz(in.vec());
    mBottomRadius = in.f32v();
    return in.ok();
}

void ShapeInfoCone::write(VxStreamWriter& out) const {
    ShapeInfoBase::write(out);
    zoneWriteF32(out, mHeight);
    zoneWriteF32(out, mTopRadius);
    zoneWriteVec(out, mPos);
    zoneWriteF32(out, mBottomRadius);
}

}  // namespace nZone
