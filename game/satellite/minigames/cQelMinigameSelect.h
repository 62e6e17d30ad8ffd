#pragma once
// The game object of a slot that has no game yet: a waiting display and the
// slot's flame frame, and nothing else. The game is chosen elsewhere (the
// slot's kind in the seat data); the unit control replaces this object as
// soon as the kind changes. It counts as having its bet panel up so that
// the main game's all-panels test passes while the slot waits. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

class cQelMinigameSelect : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelMinigameSelect)

public:
    static constexpr const char* kWaitLayout = "st\\mini\\cmn\\gui\\wait";
    static constexpr const char* kFlameLayout = "st\\mini\\cmn\\gui\\baseflm";
    static constexpr const char* kFlameEffectLayout = "st\\mini\\cmn\\gui\\baseflmeff";

    cQelMinigameSelect() : cQelMinigameSelect(-1, 0) {}
    cQelMinigameSelect(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {}
    // The factory's entry: null (the slot stays empty) when the screens
    // are not loaded.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelMinigameSelect() override;
    cQelMinigameSelect(const cQelMinigameSelect&) = delete;
    cQelMinigameSelect& operator=(const cQelMinigameSelect&) = delete;

    bool init() override;
    void update() override {}
    void release() override;

    // The unit group of the selection's displays: the seat's side and the
    // minigame screen bit, without the slot's own bit.
    static u64 groupMaskOf(s32 station);

    cUnit* getWait() const { return mWait.get(); }
    cUnit* getFlame() const { return mFlame.get(); }
    cUnit* getFlameEffect() const { return mFlameEffect.get(); }

private:
    UnitLink mWait;
    UnitLink mFlame;
    UnitLink mFlameEffect;
};
