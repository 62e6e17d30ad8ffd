/*
 * Loads and saves one fixed-size binary record with a byte mask, some integers and blocks of
 * floats. Both directions spell out the same byte offsets, so load and save have to change
 * together.
 */
#include "engine/world/rISC.h"

#include <cstdio>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rISC, cResource, 0);

namespace {

void iscRefuse(const char* path, const char* what) {
    std::fprintf(stderr, "isc %s: %s\n", path && *path ? path : "(stream)", what);
}

void readFloats(const u8* p, f32* out, u32 n) {
    for (u32 i = 0; i < n; ++i) out[i] = readLEF32(p + 4 * i);
}

void writeFloats(u8* p, const f32* in, u32 n) {
    for (u32 i = 0; i < n; ++i) writeLEF32(p + 4 * i, in[i]);
}

}  // namespace

rISC::rISC() {
    mAttr = 16;
    // Sets every bit of the mask until a file replaces it.
    std::memset(mClustersDisp, 0xFF, sizeof mClustersDisp);
}

rISC::~rISC() = default;

bool rISC::load(VxStream* stream) {
    if (!stream) return false;
    u8 b[kFileSize];
    const u32 got = stream->read(b, kFileSize);
    // The length test comes first so that only bytes the stream delivered are compared.
    if (got < 8 || readLE32(b) != kMagic || readLE32(b + 4) != kVersion) {
        iscRefuse(mPath, "not an isc file of version 1");
        return false;
    }
    // No member has changed yet, so a short file leaves the resource as it was.
    if (got != kFileSize) {
        iscRefuse(mPath, "shorter than its settings");
        return false;
    }
    std::memcpy(mClustersDisp, b + 8, kMaskBytes);
    mIscID = readLE32(b + 72);
    mJoint = readLE32(b + 76);
    mUseBack = readLE32(b + 80) != 0;
    // The float blocks follow each other without gaps: 84 + 16 x 4 = 148, then 12 bytes to 160 and
    // 4 to 164.
    readFloats(b + 84, &mCam.mMatrix.m[0][0], 16);
    readFloats(b + 148, mCam.mExtent, 3);
    mCam.mPad = readLEF32(b + 160);
    readFloats(b + 164, &mIscMatrix.m[0][0], 16);
    return true;
}

bool rISC::save(VxStream* stream) {
    if (!stream) return false;
    u8 b[kFileSize] = {};
    writeLE32(b, kMagic);
    writeLE32(b + 4, kVersion);
    std::memcpy(b + 8, mClustersDisp, kMaskBytes);
    writeLE32(b + 72, mIscID);
    writeLE32(b + 76, mJoint);
    writeLE32(b + 80, mUseBack ? 1 : 0);
    writeFloats(b + 84, &mCam.mMatrix.m[0][0], 16);
    writeFloats(b + 148, mCam.mExtent, 3);
    writeFloats(b + 160, &mCam.mPad, 1);
    writeFloats(b + 164, &mIscMatrix.m[0][0], 16);
    return stream->write(b, kFileSize) == kFileSize;
}
