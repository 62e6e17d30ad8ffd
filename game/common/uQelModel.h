#pragma once
// The base of the game's 3D model units: a model that can blink parts of
// itself on and off from a part track (one 32-bit part word per frame,
// built from a motion's part-visibility record), with random pauses
// between runs of the track, and whose owner can force parts on or off
// through requested bits. Bit i of a part word stands for part i of the
// model's part-display mask. The motion playing shows and hides the parts
// its part-visibility record drives.
//
// Frame thread only (the model's move pass).

#include <vector>

#include "engine/model/uModel.h"

class uQelModel : public uModel {
    VX_DTI_DECLARE(uQelModel)

public:
    // A motion's part-visibility record: 32 channel entries (a part takes
    // part in the track when its entry is not 0) and a key list of (value,
    // duration) pairs.
    struct PartRecord {
        u16 mChannels[32] = {};
        std::vector<std::pair<u32, u32>> mKeys;
        u32 mFrameCount = 0;  // of the motion
    };
    static constexpr u32 kNoMotion = 0xFFFF;

    uQelModel() = default;
    ~uQelModel() override;

    // The step: requested bits, the part track, then the model's own step.
    void move() override;

    // Builds the part track from motion `motionId` (bits 8-11 the motion
    // list, bits 0-7 the motion; 0xffff none). A missing motion or record
    // leaves the track empty and its mask 0.
    void setPartMotion(u32 motionId);
    // The track of a record, as setPartMotion builds it; the next word
    // applied is the track's first.
    void buildPartTrack(const PartRecord& record);
    void setPartAnimation(bool on) { mPartAnimeEnable = on; }
    // The model's motion change, with the track's pause cut to the new
    // motion's blend length when that is shorter.
    bool changeMotion(u32 motionNo, f32 interFrame, f32 frame, f32 speed, u32 attr);

    const std::vector<u32>& getPartTrack() const { return mPartTrack; }
    u32 getPartTrackMask() const { return mPartTrackMask; }
    u32 getPartAnimeWait() const { return mPartAnimeWait; }
    u32 getPartAnimeIndex() const { return mPartAnimeIndex; }

    // Written directly by the derived classes.
    bool mPartRequest = false;
    u32 mPartRequestValues = 0xFFFFFFFF;
    u32 mPartRequestMask = 0;

protected:
    // The part-visibility record of a motion of the model's motion lists
    // (none: null), valid until the next call.
    virtual const PartRecord* findPartRecord(u32 motionId);
    // The parts the playing motion (slot 0) drives take its part word of
    // the current frame.
    void applyMotionParts();
    // A pause between two runs of the track: mostly 30 to 157 frames,
    // sometimes short (5 to 20) or long (180 to 211).
    static u32 drawPause();

    bool mPartAnimeEnable = false;
    u32 mPartAnimeIndex = 0;
    u32 mPartAnimeWait = 0;

private:
    void applyBits(u32 mask, u32 values);

    std::vector<u32> mPartTrack;
    u32 mPartTrackMask = 0;
    PartRecord mFoundRecord;
};
