#include "engine/effect/rVertices.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/effect/EffectFile.h"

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

bool rVertices::allocData(u32 size) {
    u8* block = nEffectFile::allocZeroed(&DTI, size);
    if (!block) return false;
    if (mpData) vxObjectFree(&DTI, mpData);
    mpData = block;
    mDataSize = size;
    return true;
}

bool rVertices::load(VxStream* stream) {
    nEffectFile::Image image;
    if (!image.read(stream)) return false;
    if (!image.hasHeader(kMagic, kVersion, kHeaderSize)) return false;
    const u8* p = image.data();
    const u32 n = readLE32(p + 8);
    const u32 count = readLE32(p + 12);
    if (n == 0 || !nEffectFile::fits(image.size(), kHeaderSize, n) || u64{count} * kVertexSize > n) {
        nEffectFile::refuse("vertices", mPath, "vertex data past the end of the file");
        return false;
    }
    if (!allocData(n)) return false;
    std::memcpy(mpData, p + kHeaderSize, n);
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
