#pragma once
// The sea battle's notices on the center display: the entry call and the
// clear notice (two copies each, turned to both sides of the screen), and
// the rule navigation. The entry and the rule go when their animation has
// played; the clear notice stays until its owner removes it. One whose
// layout is missing shows nothing and goes at once. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

class cGUIInstAnimation;

class uQelEmergencyCenterEntry : public cUnit {
    VX_DTI_DECLARE(uQelEmergencyCenterEntry)

public:
    ~uQelEmergencyCenterEntry() override;
    void startup() override;
    void move() override;

    UnitLink mDisp[2];
    cGUIInstAnimation* mpAnim[2] = {};
};

// The clear notice, and on its pattern the other notices that close an
// event (a battle the Murk survived, the lucky challenge's result): two
// copies of its layout, opened at once, each item of its part set to its
// look (re-set every frame, as a part starting a sequence blanks it).
class uQelEmergencyCenterClear : public cUnit {
    VX_DTI_DECLARE(uQelEmergencyCenterClear)

public:
    static constexpr const char* kClearLayout = "ct\\rlt\\kinkyu\\ntc\\gui\\get_lucky";
    static constexpr const char* kLostLayout = "ct\\rlt\\kinkyu\\ntc\\gui\\result_lose";
    static constexpr const char* kLuckyResultLayout = "ct\\rlt\\lucky\\ntc\\gui\\result";
    // The frames a closing notice stands before it counts as read.
    static constexpr u32 kSettleFrames = 180;
    static constexpr u32 kItems = 8;

    explicit uQelEmergencyCenterClear(const char* layout = kClearLayout) : mpLayout(layout) {}
    ~uQelEmergencyCenterClear() override;
    void startup() override;
    void move() override;
    // An item of the notice's part shown in a look; up to kItems.
    void setItem(const char* name, s32 sequence);
    // The notice has been open kSettleFrames frames.
    bool isSettled() const { return mShownFrames >= kSettleFrames; }

    const char* mpLayout;
    UnitLink mDisp[2];
    u32 mShownFrames = 0;
    u32 mItemCount = 0;
    const char* mItemName[kItems] = {};
    s32 mItemLook[kItems] = {};

private:
    void applyItems();
};

class uQelEmergencyCenterRule : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelEmergencyCenterRule)

public:
    void startup() override;
    void move() override;

    cGUIInstAnimation* mpAnim = nullptr;
};

// Shared by the center's event notices: two copies of a layout on the
// display line with the parent's views and groups, turned by 90 and 270
// degrees; false when the layout is missing.
bool qelCenterTwoCopies(cUnit* parent, const char* layout, u32 priority, UnitLink (&out)[2],
                        void (*setup)(uExtGUIInstantDisp*, u32, void*), void* context);
