#include "engine/render/texture/rTexture.h"

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/render/device/Texture.h"

VX_DTI_DEFINE(rTexture, cResource, 0);
VX_DTI_DEFINE(rRenderTargetTexture, rTexture, 0);

namespace {}  // namespace

rTexture::rTexture() { mAttr = 0x1010; }

rTexture::~rTexture() { rTexture::unload(); }

void rTexture::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTexture", &mpTexture, VxProperty::ATTR_READONLY);
}

bool rTexture::readHeader(VxStream* stream, u32 magic, u32 (&words)[3]) {
    u8 head[16];
    if (!stream || stream->read(head, 16) != 16 || readLE32(head) != magic) return false;
    for (u32 i = 0; i < 3; ++i) words[i] = readLE32(head + 4 + 4 * i);
    return true;
}

bool rTexture::load(VxStream* stream) {
    u32 words[3];
    return readHeader(stream, kMagic, words);
}

void rTexture::unload() {
    if (mpTexture) mpTexture->release();
    mpTexture = nullptr;
}

rRenderTargetTexture::rRenderTargetTexture() { mAttr = 16; }

bool rRenderTargetTexture::load(VxStream* stream) {
    u32 words[3];
    if (!readHeader(stream, kMagic, words)) return false;
    return (words[0] & 0xFFFF) == kVersion && (words[2] & kRenderTargetBit) != 0;
}
