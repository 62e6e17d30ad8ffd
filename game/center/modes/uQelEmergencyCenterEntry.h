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

class uQelEmergencyCenterClear : public cUnit {
    VX_DTI_DECLARE(uQelEmergencyCenterClear)

public:
    ~uQelEmergencyCenterClear() override;
    void startup() override;
    void move() override;

    UnitLink mDisp[2];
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
