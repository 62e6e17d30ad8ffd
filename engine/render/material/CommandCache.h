#pragma once
// A captured stretch of draw commands made self-contained, to be appended
// to later frames' lists without recording them again.
//
// build() takes the tags a recorder captured (cDraw::beginCommandCache /
// endCommandCache) and copies into one block what their draw records need:
// the records, the render-state, output-merger and vertex-binding blocks
// and resource-binding records they point to, and the constant blocks they
// bind from frame memory. Repeated blocks are stored once (a four-entry ring
// per block type, the previous resource-binding record). Values that follow
// the view are not kept: every object without a second name (but a few
// fixed ones) is a hole, filled at replay from the replaying recorder's
// binding table. Pointers inside the block are kept as block offsets.
//
// replay() copies the block into the recorder's frame memory (each replay
// its own copy, so two replays in one frame, e.g. two viewports, never share
// one), turns the offsets into addresses, fills the holes and appends the
// draws whose visibility bit is set. The cache holds a reference on every
// device object its copies name and stamps them used at each replay, so none
// goes away while a list may still use it.
//
// The key is a CRC of what the functions the cached technique passes depend
// on are bound to; isValid() compares it with the recorder's binding table.
//
// Limits: 32 hole objects, 64 listed functions, 65535 draws; a capture
// beyond them gives no cache.
//
// Built and replayed on the thread that records; released by its owner.

#include <vector>

#include "engine/render/device/CommandList.h"
#include "engine/render/device/Resource.h"

class cDraw;

namespace nDraw {

class CommandCache : public Resource {
    VX_DTI_DECLARE(CommandCache)

public:
    static constexpr u32 kMaxHoles = 32;
    static constexpr u32 kMaxFunctions = 64;
    static constexpr u32 kMaxDraws = 0xFFFF;

    // Empty (as the class registry makes it): replays nothing, never valid.
    CommandCache() = default;
    ~CommandCache() override;

    // A cache of the captured tags, or null when they give none.
    static CommandCache* create(const CommandTag* tags, u32 count, const cDraw& recorder);

    // Copies what the captured draw records need (records with header bit
    // 15 and records other than draws are left out) and keys the cache with
    // the recorder's binding table. False, and the cache empty, for nothing
    // to cache, a capture past the limits, a device object being destroyed
    // or no memory.
    bool build(const CommandTag* tags, u32 count, const cDraw& recorder);
    // Empties the cache and gives back its references.
    void clear();

    // Appends the visible draws to the recorder; false with nothing
    // appended when a hole's bound value is null or the frame memory or the
    // tag range cannot take them.
    bool replay(cDraw& recorder);
    // Whether the functions the cache depends on are bound as they were.
    bool isValid(const cDraw& recorder) const;
    // The key the recorder's binding table gives the listed functions.
    u32 computeKey(const cDraw& recorder) const;

    // Visibility by record sequence number (header bits 0-14): a cleared
    // bit leaves the record's draws out of replays.
    void setVisible(u32 sequence, bool visible);
    bool isVisible(u32 sequence) const;
    void showAll();
    u32* getVisibilityMask() const { return mpMask; }
    u32 getMaskWordCount() const { return mMaskWords; }

    bool isEmpty() const { return mpBlock == nullptr; }
    u32 getKey() const { return mKey; }
    u32 getDrawCount() const { return mDrawNum; }
    u32 getDataSize() const { return mDataSize; }
    u32 getHoleCount() const { return mHoleNum; }
    u32 getFunctionCount() const { return mFunctionNum; }
    u32 getFunction(u32 i) const { return i < mFunctionNum ? mFunctions[i] : 0; }
    u32 getReferenceCount() const { return static_cast<u32>(mReferences.size()); }

private:
    struct CachedTag {
        u32 key;
        u32 record;  // offset in the data
    };
    struct Hole {
        u32 object;  // object index
        u32 first;  // first position in the hole positions
        u32 count;
    };

    u8* mpBlock = nullptr;
    // The data replays copy: records, blocks and constants, at offsets.
    u32 mDataSize = 0;
    CachedTag* mpTags = nullptr;
    u32 mDrawNum = 0;
    u32* mpMask = nullptr;
    u32 mMaskWords = 0;
    // Byte offsets of pointer fields holding a data offset.
    u32* mpRelocations = nullptr;
    u32 mRelocationNum = 0;
    // Byte offsets of the value fields of the holes, by hole.
    u32* mpHolePositions = nullptr;
    Hole mHoles[kMaxHoles] = {};
    u32 mHoleNum = 0;
    u16 mFunctions[kMaxFunctions] = {};
    u32 mFunctionNum = 0;
    u32 mKey = 0;
    std::vector<Resource*> mReferences;
};

}  // namespace nDraw
