#include "game/common/cQelRecordBase.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(cQelRecordBase, nNetwork::nSharedMemory2::CRecord, 1);

void cQelRecordBase::registerProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_STRING, &cQelRecordBase::getNameText>(this, "Name", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_BOOL, &cQelRecordBase::isMaster>(this, "Master", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_S32, &cQelRecordBase::getLockHolder>(this, "Lock", VxProperty::ATTR_READONLY);
    addRecordProperties(list);
}

void cQelRecordBase::write(VxStream* stream) {
    std::vector<u8> bytes;
    bytes.reserve(getPackedSize());
    pack(bytes);
    if (stream && !bytes.empty()) stream->write(bytes.data(), static_cast<u32>(bytes.size()));
}

void cQelRecordBase::read(VxStream* stream) {
    const u32 size = getPackedSize();
    std::vector<u8> bytes(size);
    const u32 got = stream && size ? stream->read(bytes.data(), size) : 0;
    if (got < size) {
        ++mShortReads;
        return;
    }
    unpack(bytes.data());
}

u32 cQelRecordBase::packDate(s64 time) {
    const s64 packed = time - kDateBase;
    if (time <= 0 || packed <= 0) return 0;
    return packed > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(packed);
}

s64 cQelRecordBase::unpackDate(u32 packed) { return packed == 0 ? 0 : static_cast<s64>(packed) + kDateBase; }

void cQelRecordBase::ringNext(const s64* dates, const u8* sequences, u32 n, u32* index, u8* sequence, s32* newest) {
    bool wrapped = false;
    for (u32 i = 0; i < n; ++i)
        if (dates[i] > 0 && sequences[i] == 255) wrapped = true;
    s32 best = -1;
    u32 bestKey = 0;
    for (u32 i = 0; i < n; ++i) {
        if (dates[i] <= 0) continue;
        u32 key = sequences[i];
        if (wrapped && key < 256 - n) key += 256;
        if (best < 0 || key > bestKey) {
            best = static_cast<s32>(i);
            bestKey = key;
        }
    }
    if (newest) *newest = best;
    if (best < 0) {
        *index = 0;
        *sequence = 0;
        return;
    }
    *index = (static_cast<u32>(best) + 1) % n;
    *sequence = static_cast<u8>(sequences[best] + 1);
}
