#pragma once
// Animated constant blocks in two frame-parity copies: the frame thread
// stores into the copy of the current frame parity while the rendering
// thread may still read the other one. A CBufferSystem groups the list a
// material animates. Frame thread only.

#include <vector>

#include "engine/render/device/Resource.h"

class cDraw;

namespace nDraw {

class Animation;

class CBuffer : public Resource {
    VX_DTI_DECLARE(CBuffer)

public:
    static constexpr u32 kMaxObjects = 256;

    CBuffer() = default;
    ~CBuffer() override = default;

    // Empties the list.
    void reset();
    // Appends object index `index` (its size from the shader system) unless
    // it is listed or the list is full.
    void append(u32 index);
    u32 getCount() const { return static_cast<u32>(mEntries.size()); }
    // Copies the object's size (at most `size` bytes) from `src` into its
    // copy of the current frame parity; nothing for an unlisted object.
    void store(u32 objectId, const void* src, u32 size);
    // Binds the object's copy of the current parity in the recorder (id
    // word 0); nothing for an unlisted object.
    void bind(cDraw* draw, u32 objectId);
    // The object's copy of a parity, or null when unlisted.
    const u8* getCopy(u32 objectId, u32 parity) const;
    static u32 currentParity();

private:
    struct Entry {
        u32 mIndex;
        u32 mBytes;
        std::vector<u8> mCopy[2];
    };
    const Entry* find(u32 objectId) const;
    std::vector<Entry> mEntries;
};

class CBufferSystem : public Resource {
    VX_DTI_DECLARE(CBufferSystem)

public:
    CBufferSystem() = default;
    ~CBufferSystem() override;

    // The animated list: every object the animation's sets list, once.
    void build(const Animation* animation);
    CBuffer* getAnimated() const { return mpAnimated; }

private:
    CBuffer* mpAnimated = nullptr;
};

}  // namespace nDraw
