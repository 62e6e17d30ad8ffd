#pragma once
// The 3D side of the jackpot challenge at a station: the background scene
// and the numbered cuts as timeline schedulers, each cut's camera handed
// to the seat's viewport, and the cuts' sound cues turned into sound
// requests. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uScheduler;

class uQelJpSatelliteStage : public cUnit {
    VX_DTI_DECLARE(uQelJpSatelliteStage)

public:
    static constexpr u32 kCuts = 5;
    static constexpr u32 kSchedulerLine = 5;

    explicit uQelJpSatelliteStage(s32 station = 0);
    ~uQelJpSatelliteStage() override;
    void startup() override;
    void move() override;

    void setGroupMask(u64 groups) { mGroups = groups; }

    virtual void playCut(s32 index);
    virtual bool isCutEnd() const;
    virtual void showCloudScene();
    virtual void removeCloudScene();
    virtual void showFinalAttackScene();

    cUnit* getSceneCamera() const { return mpSceneCamera.get(); }
    cUnit* getCut() const { return mpCut.get(); }
    cUnit* getBackground() const { return mpBackground.get(); }

protected:
    virtual void playModeSe(s32 n);
    virtual void stopModeSe(s32 n);
    // Starts a scheduler by path on the stage's line and seat; null when it
    // cannot be made (a missing resource ends the program).
    uScheduler* startScheduler(const char* path, bool loop);

    UnitLink mpSceneCamera;
    UnitLink mpBackground;
    UnitLink mpCut;
    UnitLink mpSoundCue;
    s32 mSeat;
    u64 mGroups = 0;
    s32 mLastCueNumber = -1;
    s32 mLastCueKind = -1;
};
