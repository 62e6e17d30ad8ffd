#pragma once
// The sound engine unit: every frame it maps its control value through the
// engine's value curve and keeps each curve's sound effect playing with the
// volume and pitch the curve gives for the value, or stops it. The control
// value is written from outside through the property list; the curves sound
// only after "Play Resource Curve".
//
// Frame thread.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
class rSoundEngine;

class uSoundEngine : public cUnit {
    VX_DTI_DECLARE(uSoundEngine)

public:
    enum Type : u8 { TYPE_JOINT = 0, TYPE_POSITION = 1, TYPE_PLAIN = 2, TYPE_MODEL = 3 };

    class cPointVolume : public VxObject {
        VX_DTI_DECLARE(cPointVolume)

    public:
        void registerProperties(VxPropertyList* list) override;
        f32 mVolume = 0.0f;
    };

    uSoundEngine() = default;
    ~uSoundEngine() override;
    void registerProperties(VxPropertyList* list) override;
    void move() override;

    void setSoundEngine(rSoundEngine* engine);
    rSoundEngine* getSoundEngine() const { return mpSoundEngine; }
    void playCurves() { mbPlayResouce = true; }
    void stopAllCurves();

    // ---- Requests (requester: the target model) ----
    virtual void playAtPosition(cResource* request, s32 number, cUnit* requester, const VxVector4& position);
    virtual void playOnJoint(cResource* request, s32 number, cUnit* requester, cUnit* model, s32 joint);
    virtual void play(cResource* request, s32 number, cUnit* requester);
    virtual void stop(cResource* request, s32 number, cUnit* requester);
    virtual void release(cResource* request, s32 number, cUnit* requester);
    virtual void setVolume(cResource* request, s32 number, cUnit* requester, f32 volume);
    virtual void setPitch(cResource* request, s32 number, cUnit* requester, s32 pitch);
    virtual bool isPlaying(cResource* request, s32 number, cUnit* requester);

    cUnit* mpTarModel = nullptr;
    s32 mJointId = -1;
    f32 mCtrlParam = 0.0f;
    f32 mCtrlAdjustedParam = 0.0f;
    bool mbPlayResouce = false;
    u8 mSoundEngineType = TYPE_PLAIN;
    VxVector4 mSetPos{0, 0, 0, 0};

private:
    void updateCurve(u32 index);
    cResource* getEngineProperty() const;
    void setEngineProperty(cResource* const* r);

    rSoundEngine* mpSoundEngine = nullptr;
};
