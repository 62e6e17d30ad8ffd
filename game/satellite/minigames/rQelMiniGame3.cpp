/*
 * Converts the scene layout between its file block and mData. One field walk serves both decode
 * and encode, so the two directions share the same offsets. load checks the header before it reads
 * the block, and save writes header and block in one go.
 */
#include "game/satellite/minigames/rQelMiniGame3.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelMiniGame3, cResource, 0);

namespace {

// Walks the block in file order, reading or writing each field.
template <class Op>
void walk(const Op& op, rQelMiniGame3::Data& d) {
    u32 at = 0;
    auto vec = [&](rQelMiniGame3::Vec& v) {
        op(at, v.x);
        op(at + 4, v.y);
        op(at + 8, v.z);
        op(at + 12, v.w);
        at += 16;
    };
    for (auto& v : d.spot) vec(v);
    vec(d.rodOffset);
    vec(d.rodAngles);
    vec(d.standOffset);
    for (auto& v : d.floatPos) vec(v);
    vec(d.cameraPos);
    vec(d.cameraTarget);
    for (auto& v : d.fishViewPos) vec(v);
    vec(d.wideViewPos);
    for (auto& v : d.fishViewTarget) vec(v);
    vec(d.wideViewTarget);
    for (f32& a : d.baseAngle) {
        op(at, a);
        at += 4;
    }
    op(at, d.holdSeconds);
}

// Follows holdSeconds directly (384 + 4); the 12 reserved bytes then end the block at 400.
constexpr u32 kReservedAt = 388;

}  // namespace

rQelMiniGame3::Data rQelMiniGame3::defaults() {
    Data d;
    const f32 spotX[4] = {20.0f, 0.0f, -20.0f, -40.0f};
    const f32 floatX[4] = {20.0f, -5.0f, -30.0f, -55.0f};
    const Vec viewPos[4] = {{60, 65, -48, 0}, {67, 35, -48, 0}, {47, 35, -48, 0}, {27, 35, -48, 0}};
    const f32 viewTargetX[4] = {12.0f, -8.0f, -22.0f, -42.0f};
    const f32 angle[4] = {130.0f, 125.0f, 120.0f, 115.0f};
    for (u32 i = 0; i < 4; ++i) {
        d.spot[i] = {spotX[i], 0.0f, 16.0f, 0.0f};
        d.floatPos[i] = {floatX[i], -28.0f, 115.0f, 0.0f};
        d.fishViewPos[i] = viewPos[i];
        d.fishViewTarget[i] = {viewTargetX[i], 1.0f, 54.0f, 0.0f};
        d.baseAngle[i] = angle[i];
    }
    d.rodOffset = {0.0f, 5.5f, 9.0f, 0.0f};
    d.rodAngles = {0.0f, 90.0f, 45.0f, 0.0f};
    d.standOffset = {0.0f, 0.0f, 10.0f, 0.0f};
    d.cameraPos = {80.0f, 58.0f, -55.0f, 0.0f};
    d.cameraTarget = {-13.0f, 8.0f, 87.0f, 0.0f};
    d.wideViewPos = {60.0f, 40.0f, -78.0f, 0.0f};
    d.wideViewTarget = {-72.0f, -24.0f, 123.5f, 0.0f};
    d.holdSeconds = 2.5f;
    return d;
}

// A new object holds the defaults, whereas a failed load or an unload leaves zeros.
rQelMiniGame3::rQelMiniGame3() : mData(defaults()) { mAttr = 22; }

void rQelMiniGame3::decode(const u8* block, Data& out) {
    walk([block](u32 at, f32& f) { f = readLEF32(block + at); }, out);
    std::memcpy(out.reserved, block + kReservedAt, sizeof out.reserved);
}

// walk takes its data by non-const reference, hence the copy. The reserved bytes are carried
// through unchanged, so a loaded file keeps them when saved.
void rQelMiniGame3::encode(const Data& in, u8* block) {
    Data copy = in;
    walk([block](u32 at, f32& f) { writeLEF32(block + at, f); }, copy);
    std::memcpy(block + kReservedAt, in.reserved, sizeof in.reserved);
}

bool rQelMiniGame3::load(VxStream* stream) {
    // Cleared before the first check, so every failure, a null stream included, leaves no old
    // values behind.
    mData = Data{};
    if (!stream) return false;
    u8 bytes[kFileSize];
    if (QelPayoutFile::readAll(stream, bytes, 8) != 8) return false;
    if (readLE32(bytes) != kMagic || readLE32(bytes + 4) != kVersion) return false;
    // A block cut short is refused rather than taken half read.
    if (QelPayoutFile::readAll(stream, bytes + 8, kBlockSize) != kBlockSize) return false;
    decode(bytes + 8, mData);
    return true;
}

bool rQelMiniGame3::save(VxStream* stream) {
    if (!stream) return false;
    u8 bytes[kFileSize];
    writeLE32(bytes, kMagic);
    writeLE32(bytes + 4, kVersion);
    encode(mData, bytes + 8);
    // A partial write counts as failure.
    return stream->write(bytes, kFileSize) == kFileSize;
}

void rQelMiniGame3::unload() {
    cResource::unload();
    mData = Data{};
}
