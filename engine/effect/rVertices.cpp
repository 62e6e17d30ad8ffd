/*
 * Holds a vertex block with its size and count, filled from a checked image and saved under a
 * rebuilt header. The count is tested before allocData replaces the storage, so a refused file
 * changes nothing. Size and count are separate because a block may be longer than its vertices
 * need.
 */
#include "engine/effect/rVertices.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rVertices, cResource, 0);

rVertices::rVertices() { mAttr = 22; }

rVertices::~rVertices() { unload(); }

void rVertices::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    const u32 attr = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_U32, &rVertices::getResourceSize>(this, "mResourceSize", attr);
    list->addAccessor<VX_TYPE_U32, &rVertices::getVertexNum>(this, "mVertexNum", attr);
}

void rVertices::unload() {
    if (mpData) vxObjectFree(&DTI, mpData);
    mpData = nullptr;
    mDataSize = 0;
    mVertexNum = 0;
    mAttr = 22;
}

bool rVertices::allocData(u32 size) { return nEffectFile::replaceBlock(&DTI, &mpData, &mDataSize, size); }

bool rVertices::load(VxStream* stream) {
    nEffectFile::Image image;
    if (!image.readSized(stream, kMagic, kVersion, kHeaderSize, "vertices", mPath)) return false;
    const u32 count = readLE32(image.data() + 12);
    // Multiplied in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass
    // the test.
    if (u64{count} * kVertexSize > image.blockSize()) {
        nEffectFile::refuse("vertices", mPath, "more vertices than data");
        return false;
    }
    // A file with an empty block fails here, because allocData returns false for 0 bytes.
    if (!allocData(image.blockSize())) return false;
    std::memcpy(mpData, image.block(), image.blockSize());
    mVertexNum = count;
    return true;
}

bool rVertices::save(VxStream* stream) {
    if (!mpData || !stream) return false;
    u8 image[kHeaderSize] = {};
    writeLE32(image, kMagic);
    writeLE32(image + 4, kVersion);
    writeLE32(image + 8, mDataSize);
    writeLE32(image + 12, mVertexNum);
    return nEffectFile::writeImage(stream, image, kHeaderSize, mpData, mDataSize);
}
