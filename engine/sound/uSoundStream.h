#pragma once
// The stream twin of the sound effect unit: starts one numbered request of
// a stream request resource when its call flag rises (at a position, on a
// model joint or without position) and sends its volume and pitch every
// frame. Inside a timeline it notes the timeline that owns it and follows
// its pause. It never stops its stream: the stream plays on after it.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
class uScheduler;

class uSoundStream : public cUnit {
    VX_DTI_DECLARE(uSoundStream)

public:
    enum StreamMode : u32 { MODE_POSITION = 0, MODE_JOINT = 1, MODE_NONE = 2 };
    static constexpr u32 kSearchLineEnd = 0xFFFF;

    uSoundStream();
    ~uSoundStream() override;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    void movePassC() override;

    virtual u32 findVoice(cResource* request, s32 number, intptr_t owner);
    virtual bool canRequest() { return true; }
    virtual void setVolume(cResource* request, s32 number, intptr_t owner, f32 db);
    virtual void setPitch(cResource* request, s32 number, intptr_t owner, f32 value);
    virtual void stop(cResource* request, s32 number, intptr_t owner);
    virtual void playOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint);
    virtual void playAtPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& position);
    virtual void play(cResource* request, s32 number, intptr_t owner);
    virtual void onTimelinePause(cResource*, s32, intptr_t) {}
    virtual void onTimelineResume(cResource*, s32, intptr_t) {}
    virtual void resetSearchLines();

    // The play latch: the first byte of mRno; 0 asks for a play.
    u8 getLatch() const { return static_cast<u8>(mRno & 0xFF); }
    void setLatch(u8 v) { mRno = (mRno & ~0xFFu) | v; }

    u32 mStreamMode = MODE_NONE;
    u32 mJointId = 0;
    u32 mStreamId = 0;
    f32 mStreamVolume = 0.0f;
    f32 mEndStreamVolume = 0.0f;  // kept and saved; nothing here reads it
    f32 mStreamPitch = 0.0f;
    u32 mSearchLines[5] = {0, 1, 2, 3, kSearchLineEnd};
    cResource* mpStream = nullptr;  // counted
    cUnit* mpTgtModel = nullptr;
    VxVector4 mStreamPos{0.0f, 0.0f, 0.0f, 0.0f};
    bool mStreamJointAttach = true;
    bool mIsUseThisID = true;
    bool mStreamCallFlag = false;
    u8 mPrevCallFlag = 0;
    // Kept and saved with the object; nothing here reads them.
    bool mDemoStartFlag = false;
    u8 mEndReqMode = 0;
    cResource* mpEndStream = nullptr;  // counted
    u32 mEndStreamId = 0;
    uScheduler* mpTimeline = nullptr;
    u8 mTimelinePaused = 0;
    s32 mRequestFrame = -1;
    s32 mTimelineFrame = 0;
    intptr_t mThisID;

private:
    cResource* getStreamProperty() const { return mpStream; }
    void setStreamProperty(cResource* const* r);
    cResource* getEndStreamProperty() const { return mpEndStream; }
    void setEndStreamProperty(cResource* const* r);
    // The request number the timeline hooks are called with, or -1.
    s32 timelineRequestNumber() const;
};
