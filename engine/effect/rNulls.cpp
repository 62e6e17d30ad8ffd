/*
 * Keeps a counted block of fixed-size records as raw bytes between a load and a save. Loading
 * checks the image and fills a new block before the old one is released, so a failed load leaves
 * the object as it was. Saving rebuilds the header from the count and the type, then appends the
 * block.
 */
#include "engine/effect/rNulls.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rNulls, cResource, 0);

rNulls::rNulls() { mAttr = 18; }

rNulls::~rNulls() { unload(); }

void rNulls::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "NullsCount", &mNullsCount, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mType", &mType, VxProperty::ATTR_READONLY);
}

void rNulls::unload() {
    if (mpRecords) vxObjectFree(&DTI, mpRecords);
    mpRecords = nullptr;
}

bool rNulls::load(VxStream* stream) {
    nEffectFile::Image image;
    if (!image.read(stream)) return false;
    const u8* p = image.data();
    if (image.size() < kHeaderSize || readLE32(p) != kMagic || readLE16(p + 4) != kVersion) return false;
    const u32 count = readLE16(p + 6);
    // Cannot overflow: the count comes from 16 bits, so the product is at most 65535 * 240 =
    // 15728400.
    const u32 bytes = count * kRecordSize;
    if (!nEffectFile::fits(image.size(), kHeaderSize, bytes)) {
        nEffectFile::refuse("nulls", mPath, "records past the end of the file");
        return false;
    }
    u8* records = nullptr;
    if (bytes != 0) {
        records = nEffectFile::allocZeroed(&DTI, bytes);
        if (!records) return false;
        std::memcpy(records, p + kHeaderSize, bytes);
    }
    unload();
    mpRecords = records;
    mNullsCount = count;
    mType = readLE32(p + 8);
    return true;
}

bool rNulls::save(VxStream* stream) {
    if (!stream) return false;
    u8 header[kHeaderSize];
    writeLE32(header, kMagic);
    writeLE16(header + 4, kVersion);
    writeLE16(header + 6, static_cast<u16>(mNullsCount));
    writeLE32(header + 8, mType);
    if (stream->write(header, kHeaderSize) != kHeaderSize) return false;
    // Masked like the count in the header, so both describe the same number of records.
    const u32 bytes = (mNullsCount & 0xFFFFu) * kRecordSize;
    if (bytes == 0) return true;
    return mpRecords && stream->write(mpRecords, bytes) == bytes;
}
