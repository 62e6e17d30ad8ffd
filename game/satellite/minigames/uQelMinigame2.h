#pragma once
// Minigame 2's small scene units: the scene unit beside the bingo field,
// which can lay a dark backing panel behind the card; the slot's camera,
// whose projection is widened by its aspect ratio; and a unit that only
// carries a "flag" property for timeline data. Frame thread only.

#include "engine/scene/cUnit.h"
#include "engine/scene/uFreeCamera.h"

class uQelMinigame2 : public cUnit {
    VX_DTI_DECLARE(uQelMinigame2)

public:
    // The backing panel: four corners at z -570 and its colour.
    struct Panel {
        VxVector4 mCorner[4];
        u8 mColour[4];
    };

    uQelMinigame2() = default;
    ~uQelMinigame2() override;

    void draw(cDraw* draw) override;

    void setPanel(bool on) { mPanelOn = on ? 1 : 0; }
    bool isPanelOn() const { return mPanelOn != 0; }
    // The panel when it is switched on (false otherwise).
    bool getPanel(Panel& out) const;
    // Panels drawn since the unit was made.
    u32 getPanelsDrawn() const { return mPanelsDrawn; }

    s32 mStation = -1;
    s32 mUnitIndex = 0;

private:
    u8 mPanelOn = 1;
    u32 mPanelsDrawn = 0;
};

class uQelMinigame2Camera : public uFreeCamera {
    VX_DTI_DECLARE(uQelMinigame2Camera)

public:
    uQelMinigame2Camera() = default;
    ~uQelMinigame2Camera() override;
    VxMatrix* getProjectionMatrix(VxMatrix* out) override;
};

class uQelMinigame2ScheduleFlag : public cUnit {
    VX_DTI_DECLARE(uQelMinigame2ScheduleFlag)

public:
    uQelMinigame2ScheduleFlag() = default;
    ~uQelMinigame2ScheduleFlag() override;
    void registerProperties(VxPropertyList* list) override;

    u32 flag = 0;
};
