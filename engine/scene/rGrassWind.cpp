/*
 * Loads, saves and evaluates named tracks of packed keys. load parses the whole file image into
 * new tracks beside the held ones and replaces those only after the last track has passed. save
 * adds up savedSize over the tracks, allocates exactly that and lets appendTo fill it, so those
 * two methods must agree to the byte. evaluate returns the plain 0 to 1 value and applies neither
 * mMin nor mMax.
 */
#include "engine/scene/rGrassWind.h"

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rGrassWind, cResource, 0);
VX_DTI_DEFINE_NAMED(rGrassWind::cParamSet, "rGrassWind::cParamSet", VxObject, 0);

namespace {

// The class identifier of the unit class animations are made for by default.
constexpr const char* kDefaultUnitClass = "uGrassWindDirection";

// Bit 0 is dropped and the mask cuts off the frame bits. Key 0x15FFFE is frame 10 with value
// 65535, so it gives 1.0.
f32 keyValue(u32 key) { return static_cast<f32>((key >> 1) & 0xFFFFu) / 65535.0f; }

}  // namespace

rGrassWind::cParamSet::~cParamSet() {
    if (mpParams) vxObjectFree(&DTI, mpParams);
}

void rGrassWind::cParamSet::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_STRING>(this, "mName", &mName, 0x10000);
    list->addMember<VX_TYPE_U32>(this, "mParamNum", &mParamNum, 0x10000);
    list->addMember<VX_TYPE_F32>(this, "mMax", &mMax);
    list->addMember<VX_TYPE_F32>(this, "mMin", &mMin);
    list->addIndexedAccessor<VX_TYPE_U32, &cParamSet::getKey, &cParamSet::setKey, &cParamSet::keyCount>(
        this, "reinterpret_cast<u32*>(mpParams)", 0x200000);
}

bool rGrassWind::cParamSet::setKeys(const u32* keys, u32 count) {
    u32* fresh = nullptr;
    if (count) {
        // The copy is made before the old array is freed, so a failed allocation leaves the
        // track's keys and count as they were. A count of 0 clears the track and does not touch
        // the keys pointer.
        fresh = static_cast<u32*>(vxObjectAlloc(&DTI, size_t{count} * 4, 16));
        if (!fresh) return false;
        std::memcpy(fresh, keys, size_t{count} * 4);
    }
    if (mpParams) vxObjectFree(&DTI, mpParams);
    mpParams = fresh;
    mParamNum = count;
    return true;
}

f32 rGrassWind::cParamSet::evaluate(f32 x) const {
    if (mParamNum == 0) return 0.0f;
    const u32 n = x > 0.0f ? static_cast<u32>(x) : 0u;
    // Finds the first key whose frame lies after n; this relies on keys in ascending frame order.
    // With keys at frames 10 and 20 of values 0 and 1, x = 12.5 gives n = 12 and i = 1, and the
    // result is 0 + 2.5 / 10 * 1 = 0.25.
    u32 i = 0;
    while (i < mParamNum && (mpParams[i] >> 17) <= n) ++i;
    if (i == mParamNum) return keyValue(mpParams[mParamNum - 1]);
    if (i == 0) return keyValue(mpParams[0]);
    const f32 f0 = static_cast<f32>(mpParams[i - 1] >> 17), f1 = static_cast<f32>(mpParams[i] >> 17);
    const f32 v0 = keyValue(mpParams[i - 1]), v1 = keyValue(mpParams[i]);
    // The divisor cannot be 0: the scan passed key i - 1 with a frame of at most n and stopped at
    // key i with a frame above n.
    return v0 + (x - f0) / (f1 - f0) * (v1 - v0);
}

// Needs savedSize() bytes at *out and leaves *out just behind them, ready for the next track. A
// four-letter name with two keys takes 4 + 4 + 1 + 12 + 8 = 29 bytes.
void rGrassWind::cParamSet::appendTo(u8** out) const {
    u8* p = *out;
    const u32 l = mName.getLength();
    writeLE32(p, l);
    std::memcpy(p + 4, mName.getText(), l + 1);
    p += 4 + l + 1;
    writeLEF32(p, mMax);
    writeLEF32(p + 4, mMin);
    writeLE32(p + 8, mParamNum);
    p += 12;
    for (u32 k = 0; k < mParamNum; ++k, p += 4) writeLE32(p, mpParams[k]);
    *out = p;
}

// The class identifier is the CRC of the class name with the top bit cleared; a successful load
// replaces it with the one in the file.
rGrassWind::rGrassWind() : mDTI(crc32(kDefaultUnitClass, 0xffffffffu) & 0x7FFFFFFFu) {
    mAttr = 0x12;
    // Nothing in this class deletes a track once it is in the array, so the ownership rests on
    // this switch.
    mParamSetArray.mAutoDelete = true;
}

void rGrassWind::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mMaxFrame", &mMaxFrame);
    list->addMember<VX_TYPE_U32>(this, "mDTI", &mDTI);
    list->addMember<VX_TYPE_U32>(this, "mPriority", &mPriority);
    list->addMember<VX_TYPE_BOOL>(this, "mLoop", &mLoop);
    list->addMember<VX_TYPE_BOOL>(this, "mAutoDeath", &mAutoDeath);
    list->addMember<VX_TYPE_CLASS>(this, "mParamSetArray", &mParamSetArray);
}

bool rGrassWind::load(VxStream* stream) {
    nEffectFile::Image file;
    if (!file.read(stream) || file.size() < kHeaderSize) return false;
    const u8* p = file.data();
    const size_t size = file.size();
    if (readLE32(p) != kMagic || readLE16(p + 4) != kVersion) return false;
    // Every track is checked and built before anything is replaced.
    const u32 n = readLE32(p + 22);
    std::vector<cParamSet*> sets;
    // Frees every track built so far. Each one enters the list right after its construction, so a
    // failure in its own keys covers it as well.
    auto drop = [&sets, this] {
        for (cParamSet* s : sets) delete s;
        nEffectFile::refuse("grass wind", mPath, "a track past the end of the file or with a bad name");
        return false;
    };
    size_t at = kHeaderSize;
    for (u32 i = 0; i < n; ++i) {
        // at never exceeds size, so none of the subtractions in this loop can wrap.
        if (size - at < 4) return drop();
        const u32 l = readLE32(p + at);
        // Beyond the name there must be room for its zero byte and the 12 bytes of maximum,
        // minimum and key count.
        if (l > kNameMax || size - at - 4 < size_t{l} + 1 + 12 || p[at + 4 + l] != 0) return drop();
        const u8* after = p + at + 4 + l + 1;
        const u32 k = readLE32(after + 8);
        at += 4 + size_t{l} + 1 + 12;
        // Dividing the rest by 4 avoids a product that a huge key count could overflow, and it
        // bounds the key memory by the bytes really present.
        if ((size - at) / 4 < k) return drop();
        auto* s = new cParamSet();
        sets.push_back(s);
        char name[kNameMax + 1];
        // at already stands on the first key, so the name is found by stepping back over the 12
        // bytes, the zero byte and its own length.
        std::memcpy(name, p + at - 12 - l - 1, size_t{l} + 1);
        s->mName.assign(name);
        s->mMax = readLEF32(after);
        s->mMin = readLEF32(after + 4);
        std::vector<u32> keys(k);
        for (u32 j = 0; j < k; ++j) keys[j] = readLE32(p + at + 4 * size_t{j});
        if (!s->setKeys(keys.data(), k)) return drop();
        at += 4 * size_t{k};
    }
    // No check follows from here on, so the old tracks can go.
    mParamSetArray.resize(0);
    mParamSetArray.reserve(n);
    for (cParamSet* s : sets) mParamSetArray.push(s);
    mDTI = readLE32(p + 8);
    mMaxFrame = readLE32(p + 12);
    mPriority = readLE32(p + 16);
    mLoop = p[20] != 0;
    mAutoDeath = p[21] != 0;
    return true;
}

bool rGrassWind::save(VxStream* stream) {
    if (!stream) return false;
    size_t total = kHeaderSize;
    for (u32 i = 0; i < getParamSetNum(); ++i) total += getParamSet(i)->savedSize();
    // Keeps the total well inside the 32 bits that the write call takes.
    if (total > 0x7FFFFFFF) return false;
    std::vector<u8> image(total);
    u8* p = image.data();
    writeLE32(p, kMagic);
    writeLE16(p + 4, kVersion);
    writeLE16(p + 6, 0);
    writeLE32(p + 8, mDTI);
    writeLE32(p + 12, mMaxFrame);
    writeLE32(p + 16, mPriority);
    p[20] = mLoop ? 1 : 0;
    p[21] = mAutoDeath ? 1 : 0;
    writeLE32(p + 22, getParamSetNum());
    p += kHeaderSize;
    for (u32 i = 0; i < getParamSetNum(); ++i) getParamSet(i)->appendTo(&p);
    return stream->write(image.data(), static_cast<u32>(total)) == total;
}
