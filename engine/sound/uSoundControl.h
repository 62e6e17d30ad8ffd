#pragma once
// A unit through whose properties a scene, a timeline or a tool drives the
// global sound state: the master volumes of the sound effects and of the
// streams (in percent, applied every frame while the unit lives), and
// one-shot requests to pause or resume every sound effect or every stream.
//
// Frame thread.

#include "engine/scene/cUnit.h"

class uSoundControl : public cUnit {
    VX_DTI_DECLARE(uSoundControl)

public:
    enum Request : s8 { REQUEST_NONE = 0, REQUEST_PAUSE = 1, REQUEST_RESUME = 2 };

    uSoundControl() = default;
    void registerProperties(VxPropertyList* list) override;
    void move() override;

    virtual void setSeVolume(f32 percent);
    virtual void setStreamVolume(f32 percent);
    virtual void pauseAllSe();
    virtual void resumeAllSe();
    virtual void pauseAllStream();
    virtual void resumeAllStream();

    s8 mAllSeState = REQUEST_NONE;
    s8 mAllStreamState = REQUEST_NONE;
    f32 mSeVolumeParcent = 100.0f;
    f32 mStreamVolumeParcent = 100.0f;
};
