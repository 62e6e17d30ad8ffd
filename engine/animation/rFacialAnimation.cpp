/*
 * Loads, saves and replaces the key-frame tracks of a face animation, and looks values up in them.
 * A load fills the header fields first and then one key array per track; a failure at any point
 * ends with no tracks and a zeroed header. For playback, findKeySegment turns a frame into a key
 * index and evaluateTrack turns that index into a value. The track array and mTrackNum belong
 * together: the freeing code walks the array by that count, so the order in which the two change
 * matters.
 */
#include "engine/animation/rFacialAnimation.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rFacialAnimation, cResource, 0);

namespace {

// The property labels, in Shift-JIS: magic, version, track count, frame
// count, eye joint number (right), eye joint number (left).
constexpr char kLabelMagic[] = "\x83}\x83W\x83"
                               "b\x83N";
constexpr char kLabelVersion[] = "\x83o\x81[\x83W\x83\x87\x83\x93";
// Split before the b because a hex escape takes in every hex digit that follows, so \x83b would be
// read as one escape too large for a char.
constexpr char kLabelTracks[] = "\x83g\x83\x89\x83"
                                "b\x83N\x90\x94";
constexpr char kLabelFrames[] = "\x83t\x83\x8C\x81[\x83\x80\x90\x94";
constexpr char kLabelEyeR[] = "\x96\xDA\x8A\xD6\x90\xDF\x94\xD4\x8D\x86(\x89"
                              "E)";
constexpr char kLabelEyeL[] = "\x96\xDA\x8A\xD6\x90\xDF\x94\xD4\x8D\x86(\x8D\xB6)";

constexpr u32 kNoSave = 0x10000;

bool readAll(VxStream* s, void* p, u32 n) { return n == 0 || s->read(p, n) == n; }

}  // namespace

rFacialAnimation::rFacialAnimation() { mAttr = 18; }

rFacialAnimation::~rFacialAnimation() { freeTracks(); }

void rFacialAnimation::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, kLabelMagic, &mMagic, kNoSave);
    list->addMember<VX_TYPE_U32>(this, kLabelVersion, &mVersion, kNoSave);
    list->addMember<VX_TYPE_U32>(this, kLabelTracks, &mTrackNum, kNoSave);
    list->addMember<VX_TYPE_U32>(this, kLabelFrames, &mFrameNum, kNoSave);
    list->addMember<VX_TYPE_S32>(this, kLabelEyeR, &mEyeJointR, kNoSave);
    list->addMember<VX_TYPE_S32>(this, kLabelEyeL, &mEyeJointL, kNoSave);
}

// Null means either a count of zero or a failed allocation, so callers test the count as well.
// Each Track is constructed with null mpKeys, which lets freeTracks run on an array that is only
// partly filled.
rFacialAnimation::Track* rFacialAnimation::allocTracks(u32 count) {
    if (count == 0) return nullptr;
    void* mem = vxObjectTryAlloc(&DTI, sizeof(Track) * static_cast<size_t>(count), 16);
    if (!mem) return nullptr;
    auto* t = static_cast<Track*>(mem);
    for (u32 i = 0; i < count; ++i) ::new (t + i) Track();
    return t;
}

VxFCurveKeyData* rFacialAnimation::allocKeys(u32 count) {
    if (count == 0) return nullptr;
    void* mem = vxObjectTryAlloc(&DTI, sizeof(VxFCurveKeyData) * static_cast<size_t>(count), 16);
    if (!mem) return nullptr;
    auto* k = static_cast<VxFCurveKeyData*>(mem);
    for (u32 i = 0; i < count; ++i) ::new (k + i) VxFCurveKeyData();
    return k;
}

// Needs mTrackNum to still be the count of the array being freed, and leaves that count unchanged
// for the caller to set.
void rFacialAnimation::freeTracks() {
    if (!mpTracks) return;
    for (u32 i = mTrackNum; i-- > 0;)
        if (mpTracks[i].mpKeys) vxObjectFree(&DTI, mpTracks[i].mpKeys);
    vxObjectFree(&DTI, mpTracks);
    mpTracks = nullptr;
}

void rFacialAnimation::zeroHeader() {
    mMagic = mVersion = mTrackNum = mFrameNum = 0;
    mEyeJointR = mEyeJointL = 0;
    mSkipEyes = 0;
    std::memset(mHeaderRest, 0, sizeof mHeaderRest);
}

bool rFacialAnimation::load(VxStream* stream) {
    u8 h[kHeaderBytes];
    const bool headerOk = stream && readAll(stream, h, kHeaderBytes);
    // The old tracks go before mTrackNum is overwritten below, and they go even when the new
    // header is refused.
    freeTracks();
    if (!headerOk || readLE32(h) != kMagic || readLE32(h + 4) != kVersion) {
        zeroHeader();
        std::fprintf(stderr, "rFacialAnimation %s: another magic or version, or cut short\n", mPath);
        return false;
    }
    mMagic = readLE32(h);
    mVersion = readLE32(h + 4);
    mTrackNum = readLE32(h + 8);
    mFrameNum = readLE32(h + 12);
    mEyeJointR = static_cast<s32>(readLE32(h + 16));
    mEyeJointL = static_cast<s32>(readLE32(h + 20));
    mSkipEyes = h[24];
    std::memcpy(mHeaderRest, h + 25, kHeaderRest);

    // Every track takes at least 8 bytes: a known size bounds the count.
    const u32 size = stream->getSize();
    // A size of 0 skips the check. The product is taken in 64 bits: a count of 0x20000001 times 8
    // would wrap to 8 in 32 bits and pass for a tiny file.
    bool ok = size == 0 || static_cast<u64>(mTrackNum) * 8u <= size;
    if (ok) mpTracks = allocTracks(mTrackNum);
    ok = ok && (mTrackNum == 0 || mpTracks);
    u8 key[VxFCurveKeyData::kBytes];
    for (u32 t = 0; ok && t < mTrackNum; ++t) {
        u8 th[8];
        ok = readAll(stream, th, 8);
        if (!ok) break;
        Track& track = mpTracks[t];
        const u32 n = readLE32(th);
        ok = size == 0 || static_cast<u64>(n) * VxFCurveKeyData::kBytes <= size;
        if (ok) track.mpKeys = allocKeys(n);
        ok = ok && (n == 0 || track.mpKeys);
        if (!ok) break;
        // Set only once the key array is held, so a track never claims keys it has no memory for.
        track.mKeyNum = n;
        track.mDefault = readLEF32(th + 4);
        for (u32 k = 0; ok && k < n; ++k) {
            ok = readAll(stream, key, VxFCurveKeyData::kBytes);
            if (ok) track.mpKeys[k].read(key);
        }
    }
    if (!ok) {
        // Must come before zeroHeader, which sets mTrackNum to 0; the key arrays would then be
        // skipped and leak.
        freeTracks();
        zeroHeader();
        std::fprintf(stderr, "rFacialAnimation %s: the tracks are cut short or cannot be held\n", mPath);
        return false;
    }
    return true;
}

bool rFacialAnimation::save(VxStream* stream) {
    if (!stream) return false;
    u8 h[kHeaderBytes] = {};
    // Magic and version are written as held, and setTracks does not touch them; load accepts the
    // result only if they equal kMagic and kVersion.
    writeLE32(h, mMagic);
    writeLE32(h + 4, mVersion);
    writeLE32(h + 8, mTrackNum);
    writeLE32(h + 12, mFrameNum);
    writeLE32(h + 16, static_cast<u32>(mEyeJointR));
    writeLE32(h + 20, static_cast<u32>(mEyeJointL));
    h[24] = mSkipEyes;
    std::memcpy(h + 25, mHeaderRest, kHeaderRest);
    if (stream->write(h, kHeaderBytes) != kHeaderBytes) return false;
    u8 key[VxFCurveKeyData::kBytes];
    for (u32 t = 0; t < mTrackNum && mpTracks; ++t) {
        u8 th[8];
        writeLE32(th, mpTracks[t].mKeyNum);
        writeLE32(th + 4, std::bit_cast<u32>(mpTracks[t].mDefault));
        if (stream->write(th, 8) != 8) return false;
        for (u32 k = 0; k < mpTracks[t].mKeyNum; ++k) {
            mpTracks[t].mpKeys[k].write(key);
            if (stream->write(key, VxFCurveKeyData::kBytes) != VxFCurveKeyData::kBytes) return false;
        }
    }
    return true;
}

// Builds a full deep copy before touching the old tracks, so a failure leaves the resource as it
// was and the source may even be its own tracks.
bool rFacialAnimation::setTracks(const Track* tracks, u32 count) {
    Track* fresh = allocTracks(count);
    if (count != 0 && !fresh) return false;
    for (u32 t = 0; t < count; ++t) {
        fresh[t].mDefault = tracks[t].mDefault;
        fresh[t].mpKeys = allocKeys(tracks[t].mKeyNum);
        if (tracks[t].mKeyNum != 0 && !fresh[t].mpKeys) {
            // Track t got no keys, so only the tracks before it have arrays to give back.
            for (u32 i = 0; i < t; ++i)
                if (fresh[i].mpKeys) vxObjectFree(&DTI, fresh[i].mpKeys);
            vxObjectFree(&DTI, fresh);
            return false;
        }
        fresh[t].mKeyNum = tracks[t].mKeyNum;
        for (u32 k = 0; k < tracks[t].mKeyNum; ++k) fresh[t].mpKeys[k] = tracks[t].mpKeys[k];
    }
    freeTracks();
    mpTracks = fresh;
    mTrackNum = count;
    return true;
}

const VxFCurveKeyData* rFacialAnimation::getKey(const Track* track, u32 index) const {
    return track && index < track->mKeyNum ? &track->mpKeys[index] : nullptr;
}

// With keys at frames 0, 10 and 20, frame 12 and hint 0, the scan stops at key 2 and returns 1.
// The scan never goes back before the hint's preceding key, so a frame that jumps backwards needs
// hint 0.
u32 rFacialAnimation::findKeySegment(const Track* track, f32 frame, u32 hint) const {
    if (!track) return 0;
    const u32 n = track->mKeyNum;
    // A hint equal to the key count comes from the last segment plus 1, and gives that last
    // segment again.
    if (hint >= n) return hint > 0 ? hint - 1 : 0;
    for (u32 j = hint; j < n; ++j)
        if (static_cast<f32>(track->mpKeys[j].mFrame) > frame) return j > 0 ? j - 1 : 0;
    return n - 1;
}

f32 rFacialAnimation::evaluateTrack(const Track* track, f32 frame, u32 segment) const {
    if (!track) return 0.0f;
    const u32 n = track->mKeyNum;
    // Tested first because n - 1 below would wrap around for an empty track.
    if (n == 0) return track->mDefault;
    // The last key has no successor to blend with, so its value holds from there on; larger
    // segment numbers are caught here too.
    if (segment >= n - 1) return track->mpKeys[n - 1].mValue;
    return VxFCurve::evaluateSegment(frame, &track->mpKeys[segment], &track->mpKeys[segment + 1], track->mDefault);
}
