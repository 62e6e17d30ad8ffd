/*
 * Loads a timeline file into one memory block and answers queries from it. load() and
 * loadFromMemory() both empty the resource, fill mBlock and hand over to parse(), which checks the
 * offsets and builds the track, resource and string tables. Names, key and value pointers and
 * string entries point straight into mBlock, so the block must not be resized while they are in
 * use. When parse() fails, its caller runs unload(), which also releases the resources gathered so
 * far.
 */
#include "engine/gui/rScheduler.h"

#include <cstring>

#include "engine/core/VxDTI.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/GUIBytes.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(rScheduler, cResource, 0);

// The index is not checked: i must be below mKeyCount and mpKeys must not be null. The key word
// 0x0200000A gives frame 10 here and type 2 in keyType().
u32 rScheduler::Track::keyFrame(u32 i) const { return nGUI::rd32(mpKeys + 4 * i) & 0xFFFFFF; }
u32 rScheduler::Track::keyType(u32 i) const { return nGUI::rd32(mpKeys + 4 * i) >> 24; }

// parse() multiplies this by the key count to bound a track's value array. Resource and string
// elements take 4 bytes because the array holds just offsets into the string area.
u32 rScheduler::elementSize(u8 kind) {
    switch (kind) {
        case KIND_S32:
        case KIND_REAL:
        case KIND_OBJECT_REF:
        case KIND_RESOURCE:
        case KIND_STRING:
        case KIND_EVENT: return 4;
        case KIND_S64:
        case KIND_DOUBLE: return 8;
        case KIND_VECTOR: return 16;
        case KIND_BOOL: return 1;
        case KIND_MATRIX: return 64;
        default: return 0;
    }
}

rScheduler::rScheduler() { mAttr = 16; }

rScheduler::~rScheduler() { unload(); }

// Gives back one reference per non-null entry and drops the tables along with the block they point
// into. mpError is left alone, so the reason for a failed load outlives this call.
void rScheduler::unload() {
    for (cResource* r : mResources)
        if (r) r->release();
    mResources.clear();
    mStrings.clear();
    mTracks.clear();
    mBlock.clear();
    mBlock.shrink_to_fit();
    mStringArea = 0;
}

u32 rScheduler::getEndFrame() const { return mBlock.empty() ? 0 : nGUI::rd32(mBlock.data() + 12) & 0xFFFFFF; }

// Byte 15 is the top byte of the word getEndFrame() reads, so this tests bit 24 of that word.
bool rScheduler::isFloorFrame() const { return !mBlock.empty() && (mBlock[15] & 1u) != 0; }

const rScheduler::Track* rScheduler::getMarkerTrack() const {
    if (mBlock.empty()) return nullptr;
    const u32 index = nGUI::rd32(mBlock.data() + 16);
    if (index == 0 || index >= mTracks.size()) return nullptr;
    const Track& t = mTracks[index];
    return Track::isValueKind(t.mKind) && t.mpKeys ? &t : nullptr;
}

// Null can also mean that the key has no reference, or that its class or resource could not be
// found: parse() keeps a null entry for those.
cResource* rScheduler::getResourceValue(const Track& t, u32 l) const {
    if (t.mKind != KIND_RESOURCE || l >= t.mKeyCount || t.mFirstRef + l >= mResources.size()) return nullptr;
    return mResources[t.mFirstRef + l];
}

const char* rScheduler::getStringValue(const Track& t, u32 l) const {
    if (t.mKind != KIND_STRING || l >= t.mKeyCount || t.mFirstRef + l >= mStrings.size()) return nullptr;
    return mStrings[t.mFirstRef + l];
}

bool rScheduler::load(VxStream* stream) {
    // The old contents go first, so a failed load leaves the resource empty rather than unchanged.
    unload();
    mpError = nullptr;
    if (!stream) return false;
    const u32 size = stream->getSize();
    if (size < kHeaderSize) {
        mpError = "file shorter than its header";
        return false;
    }
    mBlock.resize(size);
    if (stream->read(mBlock.data(), size) != size) {
        mpError = "short read";
        unload();
        return false;
    }
    if (!parse()) {
        unload();
        return false;
    }
    return true;
}

bool rScheduler::loadFromMemory(const u8* data, u32 size) {
    unload();
    mpError = nullptr;
    if (!data || size < kHeaderSize) {
        mpError = "file shorter than its header";
        return false;
    }
    // Works on a copy, so the caller may free data afterwards.
    mBlock.assign(data, data + size);
    if (!parse()) {
        unload();
        return false;
    }
    return true;
}

// The flag is set on failure but not cleared on success, so a caller can run several lookups on
// one flag and test it once. Offset 0 means no text and is not a failure.
const char* rScheduler::stringAt(u32 offset, bool* bad) const {
    if (offset == 0) return nullptr;
    if (mStringArea == 0) {
        *bad = true;
        return nullptr;
    }
    // Added in 64 bits: in 32 bits, area 0x20 plus offset 0xFFFFFFF0 would wrap to 0x10 and pass
    // the bounds test.
    const u64 at = static_cast<u64>(mStringArea) + offset;
    if (at >= mBlock.size() || !std::memchr(mBlock.data() + at, 0, mBlock.size() - at)) {
        *bad = true;
        return nullptr;
    }
    return reinterpret_cast<const char*>(mBlock.data() + at);
}

bool rScheduler::parse() {
    const u8* b = mBlock.data();
    const u64 size = mBlock.size();
    if (nGUI::rd32(b) != kMagic || nGUI::rd16(b + 4) != kVersion) {
        mpError = "not a timeline of this version";
        return false;
    }
    const u32 n = nGUI::rd16(b + 6);
    // Three tracks, for example, need 24 + 3 * 32 = 120 bytes.
    if (kHeaderSize + static_cast<u64>(kTrackSize) * n > size) {
        mpError = "track table outside the file";
        return false;
    }
    mStringArea = nGUI::rd32(b + 20);
    if (mStringArea >= size) {
        mpError = "string area outside the file";
        return false;
    }
    // Offsets of zero stay null; any other must lie in the block.
    auto array = [&](u32 offset, u64 bytes, const u8** out) {
        *out = nullptr;
        if (offset == 0) return true;
        // The first test keeps size - offset from wrapping below zero in the second.
        if (offset > size || bytes > size - offset) return false;
        *out = b + offset;
        return true;
    };
    mTracks.resize(n);
    bool bad = false;
    for (u32 i = 0; i < n && !bad; ++i) {
        const u8* r = b + kHeaderSize + kTrackSize * i;
        Track& t = mTracks[i];
        t = Track{};
        t.mKind = r[0];
        t.mType = r[1];
        t.mKeyCount = nGUI::rd16(r + 2);
        t.mArg = nGUI::rd32(r + 4);
        t.mElement = nGUI::rd32(r + 12);
        t.mGroups = static_cast<u64>(nGUI::rd32(r + 16)) | (static_cast<u64>(nGUI::rd32(r + 20)) << 32);
        t.mValid = true;
        const u32 name = nGUI::rd32(r + 8);
        switch (t.mKind) {
            case KIND_EMPTY: break;
            case KIND_LABEL:
            case KIND_MEMBER: t.mpName = stringAt(name, &bad); break;
            case KIND_UNIT:
            case KIND_OBJECT:
                t.mpName = stringAt(name, &bad);
                // For these kinds the element word is a class identifier. It is cleared after the
                // lookup so that it is not taken for an element index; an unknown class leaves
                // mpClass null.
                t.mpClass = VxDTI::findById(t.mElement);
                t.mElement = 0;
                break;
            default:
                // A track of an unknown kind keeps its place in the table, so track indices held
                // by other tracks stay right.
                if (!Track::isValueKind(t.mKind)) break;
                t.mpName = stringAt(name, &bad);
                // Three vector keys, for example, need 12 bytes of key words and 48 bytes of
                // values.
                if (!array(nGUI::rd32(r + 24), 4ull * t.mKeyCount, &t.mpKeys) ||
                    !array(nGUI::rd32(r + 28), static_cast<u64>(elementSize(t.mKind)) * t.mKeyCount, &t.mpValues)) {
                    bad = true;
                    break;
                }
                // Keys and values must both be there for the track to play.
                if (t.mKeyCount > 0 && (!t.mpKeys || !t.mpValues)) t.mValid = false;
                break;
        }
        if (bad) {
            mpError = "track names or arrays outside the file";
            return false;
        }
        if ((t.mKind == KIND_MEMBER || Track::isValueKind(t.mKind)) && t.mArg >= n) t.mValid = false;
        if (t.mKind == KIND_UNIT && t.mArg >= sUnit::kMaxLines) t.mValid = false;
    }

    // Resource and string elements, in side tables.
    for (Track& t : mTracks) {
        if (t.mKind != KIND_RESOURCE && t.mKind != KIND_STRING) continue;
        if (!t.mpValues) continue;
        // Element l of this track sits at mFirstRef + l, so the loop below must push exactly one
        // entry per key, null ones included. After a first resource track of 3 keys, the next one
        // starts at 3.
        t.mFirstRef = static_cast<u32>(t.mKind == KIND_RESOURCE ? mResources.size() : mStrings.size());
        for (u32 l = 0; l < t.mKeyCount; ++l) {
            const u32 off = nGUI::rd32(t.mpValues + 4 * l);
            if (t.mKind == KIND_STRING) {
                mStrings.push_back(stringAt(off, &bad));
                continue;
            }
            cResource* res = nullptr;
            if (const char* ref = stringAt(off, &bad)) {
                const u64 at = ref ? static_cast<u64>(ref - reinterpret_cast<const char*>(b)) : 0;
                // The reference is a 4-byte class identifier followed by the path. stringAt() may
                // have met its zero byte inside the identifier, so the path's own terminator is
                // looked for here. The at + 4 test comes first to keep size - at - 4 from
                // wrapping.
                if (!bad && (at + 4 > size || !std::memchr(b + at + 4, 0, size - at - 4))) bad = true;
                if (!bad) {
                    const VxDTI* cls = VxDTI::findById(nGUI::rd32(b + at));
                    sResource* resources = sResource::getInstance();
                    // An unknown class, or one not derived from cResource, leaves a null entry and
                    // does not fail the load.
                    if (cls && cls->isKindOf(&cResource::DTI) && resources)
                        res = resources->getResource(cls, reinterpret_cast<const char*>(b + at + 4),
                                                     sResource::REQ_LOAD_NOW);
                }
            }
            mResources.push_back(res);
        }
        if (bad) {
            mpError = "strings outside the file";
            return false;
        }
    }
    return true;
}
