#include "engine/render/material/CBuffer.h"

#include <cstring>

#include "engine/render/device/sRender.h"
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
    if (mEntries.size() >= kMaxObjects || find(index)) return;
    u32 words = 0;
    sShader2* shader = sShader2::getInstance();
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

void CBuffer::store(u32 objectId, const void* src, u32 size) {
    markUsed();
    auto* e = const_cast<Entry*>(find(objectId));
    if (!e || !src) return;
    std::vector<u8>& copy = e->mCopy[currentParity()];
    std::memcpy(copy.data(), src, size < copy.size() ? size : copy.size());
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
    if (!animation) return;
    if (!mpAnimated) mpAnimated = new CBuffer();
    mpAnimated->reset();
    for (u32 s = 0; s < animation->getSetCount(); ++s)
        for (u32 id : animation->getSet(s).mListed)
            if (id) mpAnimated->append(id);
}

}  // namespace nDraw
