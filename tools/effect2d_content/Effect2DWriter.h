#pragma once
// Writes 2D effect files ("e2d") for the content build: the settings block,
// the effect's render-target and texture paths, and the emitter entries
// with their four parameter blocks (base, kind, envelope, motion), each
// block laid behind the entry list and its offset packed into the entry's
// word with the block's mode. What the blocks hold is the caller's; the
// writer checks what the reader refuses (paths of 64 bytes or more, data
// whose offsets do not fit 24 bits) and refuses it too. The same
// description always gives the same bytes. One thread.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

class Effect2DWriter {
public:
    struct Entry {
        // The four parameter blocks and their modes; an empty block gives a
        // word without a block (its mode alone).
        std::vector<u8> mBlock[4];
        u8 mMode[4] = {};
    };

    f32 mBaseFps = 60.0f;
    u8 mDrawMode = 0;
    u8 mTargetSet = 0;
    u16 mFlags = 0;
    u32 mDrawPriority = 0;
    std::string mRenderTargetPath[3];
    std::string mTexturePath[3];
    std::vector<Entry> mEntries;

    // The whole file; false with the reason.
    bool build(std::vector<u8>* out, std::string* error) const;
};
