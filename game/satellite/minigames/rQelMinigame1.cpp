#include "game/satellite/minigames/rQelMinigame1.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelMinigame1, cResource, 0);

namespace {

u32 getLE32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
        static_cast<u32>(p[3]) << 24;
}

void putLE32(u8* p, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

f32 toFloat(u32 bits) {
    f32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

u32 toBits(f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

rQelMinigame1::rQelMinigame1() { mAttr = 22; }

void rQelMinigame1::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_POINTF>(this, "m_Data.BasePos", &m_Data.BasePos);
}

bool rQelMinigame1::load(VxStream* stream) {
    if (!stream) return false;
    u8 bytes[kFileSize];
    if (QelPayoutFile::readAll(stream, bytes, 8) != 8) return false;
    if (getLE32(bytes) != kMagic || getLE32(bytes + 4) != kVersion) return false;
    if (QelPayoutFile::readAll(stream, bytes + 8, 8) != 8) return false;
    m_Data.BasePos.x = toFloat(getLE32(bytes + 8));
    m_Data.BasePos.y = toFloat(getLE32(bytes + 12));
    return true;
}

bool rQelMinigame1::save(VxStream* stream) {
    if (!stream) return false;
    u8 bytes[kFileSize];
    putLE32(bytes, kMagic);
    putLE32(bytes + 4, kVersion);
    putLE32(bytes + 8, toBits(m_Data.BasePos.x));
    putLE32(bytes + 12, toBits(m_Data.BasePos.y));
    return stream->write(bytes, kFileSize) == kFileSize;
}
