/*
 * Turns a vibration file image into one owned data block and decodes list entries and records from
 * it on demand. load reads the whole stream and hands it to loadFromMemory, which checks the image
 * before it lets go of the block already held, so a refused image leaves the earlier contents in
 * place. The getters copy fields out of the raw little-endian bytes and check their bounds again
 * on each call. save puts a header rebuilt from the members in front of the unchanged block.
 */
#include "engine/app/rVibration.h"

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rVibration, cResource, 0);

namespace {

// Whether a record at the offset lies inside the data.
bool recordFits(u32 offset, u32 size) {
    // The subtraction is unsigned, so offset <= size has to be tested first. With 100 bytes of
    // data, offset 56 leaves 44 and fits, while 57 leaves 43 and does not.
    return offset != 0 && offset <= size && size - offset >= rVibration::kRecordSize;
}

}  // namespace

rVibration::rVibration() { mAttr = kAttr; }

rVibration::~rVibration() { freeData(); }

void rVibration::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &rVibration::getResourceSize>(this, "mResourceSize");
    list->addMember<VX_TYPE_F32>(this, "mBaseFps", &mBaseFps);
    list->addMember<VX_TYPE_U32>(this, "mListNum", &mListNum);
}

void rVibration::freeData() {
    if (mpData) {
        if (VxAllocator* allocator = DTI.getAllocator()) allocator->free(mpData);
    }
    mpData = nullptr;
    mDataSize = 0;
}

void rVibration::unload() {
    freeData();
    mBaseFps = 0.0f;
    mListNum = 0;
    mAttr = kAttr;
}

bool rVibration::load(VxStream* stream) {
    if (!stream) return false;
    const u32 length = stream->getSize();
    if (length == 0) return false;
    std::vector<u8> bytes(length);
    if (stream->read(bytes.data(), length) != length) return false;
    return loadFromMemory(bytes.data(), length);
}

bool rVibration::loadFromMemory(const u8* bytes, u32 size) {
    if (!bytes || size < kHeaderSize) return false;
    if (readLE32(bytes) != kMagic || readLE32(bytes + 4) != kVersion) return false;
    const u32 dataSize = readLE32(bytes + 8);
    // size is at least kHeaderSize here, so the subtraction cannot wrap. Bytes after the data are
    // allowed and ignored.
    if (dataSize == 0 || size - kHeaderSize < dataSize) return false;
    const u32 listNum = readLE16(bytes + 14);
    const u8* data = bytes + kHeaderSize;
    // The list and every record that will be read lie inside the data.
    if (static_cast<u64>(listNum) * kEntrySize > dataSize) return false;
    for (u32 i = 0; i < listNum; ++i) {
        const u32 padWord = readLE32(data + i * kEntrySize);
        const u32 cameraWord = readLE32(data + i * kEntrySize + 4);
        // The word 0x00004001 is kind 1 with its record at offset 0x40. Other kinds pass without a
        // check of their offset, so the record getters must keep their own.
        if ((padWord & 0xFF) == 1 && (padWord >> 8) != 0 && !recordFits(padWord >> 8, dataSize)) return false;
        if ((cameraWord & 0xFF) == 1 && (cameraWord >> 8) != 0 && !recordFits(cameraWord >> 8, dataSize)) return false;
    }
    VxAllocator* allocator = DTI.getAllocator();
    if (!allocator) return false;
    u8* block = static_cast<u8*>(allocator->alloc(dataSize, 16));
    if (!block) return false;
    std::memcpy(block, data, dataSize);
    // Nothing after this point can fail, and the copy is already made, so the old block can go.
    freeData();
    mpData = block;
    mDataSize = dataSize;
    mBaseFps = static_cast<f32>(readLE16(bytes + 12));
    mListNum = listNum;
    return true;
}

bool rVibration::save(VxStream* stream) {
    if (!stream || !mpData) return false;
    std::vector<u8> image(kHeaderSize + static_cast<size_t>(mDataSize));
    writeLE32(&image[0], kMagic);
    writeLE32(&image[4], kVersion);
    writeLE32(&image[8], mDataSize);
    const f32 fps = mBaseFps;
    // The range is tested before the cast because converting a float that u16 cannot hold is
    // undefined. NaN fails both comparisons and is written as 0; 29.97 is written as 29.
    writeLE16(&image[12], fps >= 0.0f && fps <= 65535.0f ? static_cast<u16>(fps) : 0);
    writeLE16(&image[14], static_cast<u16>(mListNum));
    std::memcpy(&image[kHeaderSize], mpData, mDataSize);
    const u32 total = static_cast<u32>(image.size());
    return stream->write(image.data(), total) == total;
}

bool rVibration::getEntry(u32 listNo, Entry* out) const {
    if (!out || !mpData || listNo >= mListNum) return false;
    const u64 at = static_cast<u64>(listNo) * kEntrySize;
    // mListNum is a public member and may have been changed since loading, so the entry is also
    // measured against the block itself.
    if (at + kEntrySize > mDataSize) return false;
    out->mPadWord = readLE32(mpData + at);
    out->mCameraWord = readLE32(mpData + at + 4);
    return true;
}

bool rVibration::getPadRecord(u32 offset, PadRecord* out) const {
    if (!out || !mpData || !recordFits(offset, mDataSize)) return false;
    const u8* p = mpData + offset;
    // Bytes 4 to 7 and 28 to 31 are not read; the second ramp lies 16 bytes after the first.
    out->mFlags = readLE32(p);
    out->mNear = readLEF32(p + 8);
    out->mFar = readLEF32(p + 12);
    out->mStart[0] = readLEF32(p + 16);
    out->mEnd[0] = readLEF32(p + 20);
    out->mDuration[0] = readLE32(p + 24);
    out->mStart[1] = readLEF32(p + 32);
    out->mEnd[1] = readLEF32(p + 36);
    out->mDuration[1] = readLE32(p + 40);
    return true;
}

bool rVibration::getCameraRecord(u32 offset, CameraRecord* out) const {
    if (!out || !mpData || !recordFits(offset, mDataSize)) return false;
    const u8* p = mpData + offset;
    out->mFlags = readLE32(p);
    out->mNear = readLEF32(p + 8);
    out->mFar = readLEF32(p + 12);
    out->mAmplitude = {readLEF32(p + 16), readLEF32(p + 20), readLEF32(p + 24), 0.0f};
    out->mTargetFactor = readLEF32(p + 28);
    out->mPeriod = readLE32(p + 32);
    out->mDuration = readLE32(p + 36);
    out->mFadeOut = readLE32(p + 40);
    return true;
}
