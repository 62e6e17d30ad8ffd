/*
 * Keeps the reference count of device objects and decides when the last release may delete them.
 * release drops a reference and, at zero, hands over to destroyWhenUnused, which compares the
 * stamp left by markUsed with the current frame. addRef and tryMarkDestroyed change the same count
 * by compare-and-swap, so only one of them can win on a given value.
 */
#include "engine/render/device/Resource.h"

#include "engine/core/VxCrc.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/sRender.h"

VX_DTI_DEFINE_NAMED(nDraw::Resource, "nDraw::Resource", VxObject, VxDTI::ATTR_ABSTRACT);

namespace nDraw {

void Resource::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    constexpr u32 kState = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_S32, &Resource::getRefCount>(this, "RefCount", kState);
    list->addAccessor<VX_TYPE_S32, &Resource::getRefFrame>(this, "mRefFrame", kState);
    list->addMember<VX_TYPE_U32>(this, "mCRC", &mCRC, VxProperty::ATTR_READONLY);
}

void Resource::release() {
    if (dropRef() == 0) destroyWhenUnused();
}

bool Resource::addRef() {
    s32 count = RefCount.load(std::memory_order_acquire);
    // A failed exchange reloads count, so the sign is tested again before each new try.
    while (count >= 0)
        if (RefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    return false;
}

bool Resource::tryMarkDestroyed(s32 expected) {
    return RefCount.compare_exchange_strong(expected, kDestroyedCount, std::memory_order_acq_rel);
}

platform::gpu::Device* Resource::renderDevice() {
    sRender* render = sRender::getInstance();
    return render ? render->getDevice() : nullptr;
}

void Resource::markUsed() { setRefFrame(sRender::getLastUseFrame()); }

void Resource::destroyWhenUnused() {
    sRender* render = sRender::getInstance();
    // Stamped 12 in frame 12, the object is deferred; in frame 13 it is deleted here. The initial
    // stamp of -1 never defers.
    if (render && getRefFrame() >= static_cast<s32>(sRender::getFrameNumber()))
        render->deferRelease(this);
    else
        delete this;
}

void Resource::updateCRC(const void* block, u32 length) {
    const u8* p = static_cast<const u8*>(block);
    // A null block counts as empty and leaves mCRC at 0xFFFFFFFF.
    if (!p) length = 0;
    u32 crc = 0xFFFFFFFFu;
    if (length % 4 != 0) {
        mCRC = crc32(p, length, crc);
        return;
    }
    // Words in memory order, each from its most significant byte (words are
    // little-endian in memory): the bytes of each word reversed, a chunk at a time.
    u8 chunk[256];
    for (u32 done = 0; done < length;) {
        const u32 n = length - done < sizeof chunk ? length - done : static_cast<u32>(sizeof chunk);
        // n is a multiple of 4, because both length and the chunk size are. Bytes 1 2 3 4 are fed
        // as 4 3 2 1.
        for (u32 i = 0; i < n; i += 4) {
            chunk[i] = p[done + i + 3];
            chunk[i + 1] = p[done + i + 2];
            chunk[i + 2] = p[done + i + 1];
            chunk[i + 3] = p[done + i];
        }
        crc = crc32(chunk, n, crc);
        done += n;
    }
    mCRC = crc;
}

}  // namespace nDraw
