/*
 * Keeps two copies of each listed constant block and picks one by the low bit of the frame number.
 * CBufferSystem::build fills the list from an animation's sets; after that, store writes the
 * current copy and bind hands the same copy to a recorder. Both must run in the same frame to meet
 * in one copy.
 */
#include "engine/render/material/CBuffer.h"

#include <cstring>

#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Animation.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE_NAMED(nDraw::CBuffer, "nDraw::CBuffer", nDraw::Resource, 0);
VX_DTI_DEFINE_NAMED(nDraw::CBufferSystem, "nDraw::CBufferSystem", nDraw::Resource, 0);

namespace nDraw {

u32 CBuffer::currentParity() { return sRender::getFrameNumber() & 1u; }

void CBuffer::reset() { mEntries.clear(); }

void CBuffer::append(u32 index) {
    index &= 0xFFFu;
    // Indices are compared in their low 12 bits, so ids that differ only above those bits count as
    // one object.
    if (mEntries.size() >= kMaxObjects || find(index)) return;
    u32 words = 0;
    sShader2* shader = sShader2::getInstance();
    // Any other kind of object, or a missing package, is still listed, but with zero bytes.
    if (shader && shader->getPackage() && shader->getObjectKind(index) == rShader2::KIND_CONSTANT_BLOCK)
        words = shader->getPackage()->getObject(index).blockWords();
    Entry e{index, words * 4, {}};
    e.mCopy[0].assign(e.mBytes, 0);
    e.mCopy[1].assign(e.mBytes, 0);
    mEntries.push_back(std::move(e));
}

const CBuffer::Entry* CBuffer::find(u32 objectId) const {
    for (const Entry& e : mEntries)
        if (e.mIndex == (objectId & 0xFFFu)) return &e;
    return nullptr;
}

// Only this frame's copy changes. A value stored once is absent from the other copy, so an object
// bound every frame needs a store every frame.
void CBuffer::store(u32 objectId, const void* src, u32 size) {
    markUsed();
    auto* e = const_cast<Entry*>(find(objectId));
    if (!e || !src) return;
    std::vector<u8>& copy = e->mCopy[currentParity()];
    // The smaller size wins: 80 bytes offered to a 64-byte copy write 64, and a shorter source
    // leaves the tail as it was.
    std::memcpy(copy.data(), src, size < copy.size() ? size : copy.size());
}

void CBuffer::bind(cDraw* draw, u32 objectId) {
    markUsed();
    const Entry* e = find(objectId);
    if (!e || !draw) return;
    const u8* copy = e->mCopy[currentParity()].data();
    const sShader2* shader = sShader2::getInstance();
    const uintptr_t fallback = shader && shader->getDefaults() ? shader->getDefaults()[e->mIndex].mValue : 0;
    const uintptr_t v = copy ? reinterpret_cast<uintptr_t>(copy) : fallback;
    const cDraw::Binding& b = draw->getBinding(e->mIndex);
    // Skips rebinding when the recorder already has this address, ignoring the low four bits of
    // the bound value, and a zero key.
    if ((b.mValue & ~uintptr_t{15}) == v && b.mKey == 0) return;
    draw->setBinding(e->mIndex, v, 0);
}

const u8* CBuffer::getCopy(u32 objectId, u32 parity) const {
    const Entry* e = find(objectId);
    return e ? e->mCopy[parity & 1u].data() : nullptr;
}

CBufferSystem::~CBufferSystem() {
    if (mpAnimated) mpAnimated->release();
}

void CBufferSystem::build(const Animation* animation) {
    markUsed();
    // A null animation leaves the present list untouched.
    if (!animation) return;
    if (!mpAnimated) mpAnimated = new CBuffer();
    // The same CBuffer is refilled on each build, so pointers from getAnimated stay good, while
    // copies obtained from it earlier do not.
    mpAnimated->reset();
    for (u32 s = 0; s < animation->getSetCount(); ++s)
        for (u32 id : animation->getSet(s).mListed)
            if (id) mpAnimated->append(id);
}

}  // namespace nDraw
