/*
 * Loads and saves one base position, and also registers it as a property. Floats pass through
 * their 32-bit patterns so that the file stays little-endian.
 */
#include "game/satellite/minigames/rQelMinigame1.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelMinigame1, cResource, 0);

namespace {

// memcpy copies the bits without converting the number or breaking the aliasing rules: 0x3F800000
// becomes 1.0.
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
    if (readLE32(bytes) != kMagic || readLE32(bytes + 4) != kVersion) return false;
    // Both coordinates are read before either is assigned, so a short file cannot leave a new x
    // beside an old y.
    if (QelPayoutFile::readAll(stream, bytes + 8, 8) != 8) return false;
    m_Data.BasePos.x = toFloat(readLE32(bytes + 8));
    m_Data.BasePos.y = toFloat(readLE32(bytes + 12));
    return true;
}

bool rQelMinigame1::save(VxStream* stream) {
    if (!stream) return false;
    u8 bytes[kFileSize];
    writeLE32(bytes, kMagic);
    writeLE32(bytes + 4, kVersion);
    writeLE32(bytes + 8, toBits(m_Data.BasePos.x));
    writeLE32(bytes + 12, toBits(m_Data.BasePos.y));
    // Succeeds only if all 16 bytes were written.
    return stream->write(bytes, kFileSize) == kFileSize;
}
