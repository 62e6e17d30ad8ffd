#include "game/common/cQelRecordBase.h"

#include <algorithm>
#include <cstddef>

#include "engine/base/VxAssert.h"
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
    // The image is taken as it is: the owner applies other members' writes
    // through here and sends on what it holds then, which must not carry
    // this program's changes before their own write.
    unpack(bytes.data());
    if (mChanges.empty()) return;
    if (mInWrite > 0 && bytes == mWriteImage) {
        // Our own write, accepted and sent back: the changes it carried
        // are done.
        VX_ASSERT(mInWrite <= mChanges.size());
        mChanges.erase(mChanges.begin(), mChanges.begin() + static_cast<std::ptrdiff_t>(mInWrite));
        mInWrite = 0;
    }
    mBase = std::move(bytes);
    mStale = !mChanges.empty();
    if (mChanges.empty()) mBase.clear();
}

std::vector<u8> cQelRecordBase::packed() const {
    std::vector<u8> bytes;
    bytes.reserve(getPackedSize());
    pack(bytes);
    return bytes;
}

void cQelRecordBase::rebuild() {
    // The base is this kind's own packed form or an image read whole.
    VX_ASSERT(mBase.empty() || mBase.size() == getPackedSize());
    if (mBase.size() == getPackedSize() && !mBase.empty()) unpack(mBase.data());
    for (const Change& c : mChanges) c(*this);
    mStale = false;
}

void cQelRecordBase::applyChange(Change change) {
    if (!change) return;
    if (mChanges.empty()) {
        mBase = packed();
        mStale = false;
        mInWrite = 0;
    } else if (mStale) {
        rebuild();
    }
    change(*this);
    mChanges.push_back(std::move(change));
    raiseUpdate();
}

void cQelRecordBase::beginWrite() {
    mInWrite = 0;
    mWriteImage.clear();
    if (mChanges.empty()) return;
    if (mStale) rebuild();
    mInWrite = static_cast<u32>(mChanges.size());
    mWriteImage = packed();
    VX_ASSERT(mWriteImage.size() == getPackedSize());
}

void cQelRecordBase::endWrite(bool accepted) {
    VX_ASSERT(mInWrite <= mChanges.size());
    if (accepted && !mWriteImage.empty()) {
        // The owner holds what was written: it is the base of what is
        // still due (changes made since), whatever came in meanwhile.
        const size_t done = std::min<size_t>(mInWrite, mChanges.size());
        mChanges.erase(mChanges.begin(), mChanges.begin() + static_cast<std::ptrdiff_t>(done));
        mBase = mWriteImage;
        mStale = true;
    }
    mInWrite = 0;
    mWriteImage.clear();
    if (mStale) rebuild();
    if (mChanges.empty()) mBase.clear();
}

u32 cQelRecordBase::packDate(s64 time) {
    if (time <= 0) return 0;
    // A date at or before the base (a clock set back, a flat battery) is
    // still an entry: it goes as the first date there is, never as the 0
    // that reads back as an empty record on every other program.
    const s64 packed = time - kDateBase;
    if (packed <= 0) return 1;
    return packed > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(packed);
}

s64 cQelRecordBase::unpackDate(u32 packed) { return packed == 0 ? 0 : static_cast<s64>(packed) + kDateBase; }

void cQelRecordBase::ringNext(const s64* dates, const u8* sequences, u32 n, u32* index, u8* sequence, s32* newest) {
    VX_ASSERT(index && sequence && (n == 0 || (dates && sequences)));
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
