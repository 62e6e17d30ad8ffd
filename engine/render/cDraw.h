#pragma once
// The draw recorder: the state a unit's draw call reads (the view being
// drawn, the sort word, the draw-mode masks, the view key and the render
// target's size) and the words it records.
//
// A context forks into worker recorders that take its state and record on
// their own; joining appends what each recorded to the context, in
// recorder order. A recorder is used by one thread at a time.

#include <vector>

#include "engine/core/VxObject.h"

class cDraw : public VxObject {
    VX_DTI_DECLARE(cDraw)

public:
    cDraw() = default;
    cDraw(const cDraw&) = delete;
    cDraw& operator=(const cDraw&) = delete;

    // Appends one recorded word.
    void record(u32 word) { mCommands.push_back(word); }
    const std::vector<u32>& getCommands() const { return mCommands; }
    void clearCommands() { mCommands.clear(); }

    // Prepares the first n recorders to record for the context: each takes
    // the context's state and starts with nothing recorded.
    static void fork(const cDraw& context, cDraw* recorders, u32 n);
    // Appends what the first n recorders recorded to the context, recorder
    // 0 first, and empties them.
    static void join(cDraw& context, cDraw* recorders, u32 n);

    // Current view: 0-11 the camera viewports, 12 the overlay, 13 the
    // common section.
    u8 mView = 0;
    // Drawing priority in bits 5 and up.
    u32 mSortWord = 0;
    // A unit is drawn when its draw mode M meets the any-mask (A & M != 0)
    // and the match (K & M == E).
    u16 mDrawModeAny = 0xFFFF;
    u16 mDrawModeMask = 0;
    u16 mDrawModeValue = 0;
    u32 mViewKey = 0;
    // Render-target size: width in the low 16 bits, height in the next 15.
    u32 mTargetSize = 0;

private:
    void takeState(const cDraw& other);

    std::vector<u32> mCommands;
};
