#pragma once
// The center's banner notices: each holds two copies of one layout, one for
// each side of the center display (its "Null_rot" turned by 90 and 270
// degrees), and removes itself when its show is over. The family: the
// premium title, START, END, the perfect banner, the count-down digits, the
// jackpot's add-ball, ball-shot and centre-pocket calls.
//
// A notice whose layout the resource set lacks shows nothing and removes
// itself at once. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

class cGUIInstAnimation;
class cGUIObject;
class uExtGUI;

class uQelCenterNotice : public cUnit {
    VX_DTI_DECLARE(uQelCenterNotice)

public:
    ~uQelCenterNotice() override;
    void startup() override;
    void move() override;

    // Copy 0 or 1 as a display, null once gone.
    uExtGUIInstantDisp* getCopy(u32 i) const;
    bool bothOpen() const;
    bool bothClosed() const;

protected:
    uQelCenterNotice() = default;
    virtual const char* layoutPath() const = 0;
    virtual u32 priority() const = 0;
    virtual u32 screenLayer() const { return 10; }
    virtual const char* partName() const { return "insanm"; }
    virtual uExtGUI* makeCopy() { return new uExtGUIInstantDisp(); }
    // Sets up one copy before it goes on its line; by default its part.
    virtual void setupCopy(uExtGUI* copy, u32 index);
    // After both copies are on their line; by default opens both.
    virtual void afterBuild();
    virtual void step() = 0;
    void closeBoth();

    UnitLink mDisp[2];
};

// Counts frames while both copies are shown and closes both at the limit;
// gone when both are closed.
class uQelCenterNoticeTimed : public uQelCenterNotice {
    VX_DTI_DECLARE(uQelCenterNoticeTimed)

public:
    s32 mShownFrames = 0;

protected:
    uQelCenterNoticeTimed() = default;
    virtual s32 limit() const = 0;
    void step() override;
};

class uQelCenterNoticeTitle : public uQelCenterNoticeTimed {
    VX_DTI_DECLARE(uQelCenterNoticeTitle)

protected:
    const char* layoutPath() const override { return "ct\\jp\\pre\\ntc\\gui\\title"; }
    u32 priority() const override { return 1200; }
    s32 limit() const override { return 120; }
};

class uQelCenterNoticeStart : public uQelCenterNoticeTimed {
    VX_DTI_DECLARE(uQelCenterNoticeStart)

protected:
    const char* layoutPath() const override { return "ct\\cmn\\ntc\\gui\\startend_start"; }
    u32 priority() const override { return 1200; }
    u32 screenLayer() const override { return 20; }
    const char* partName() const override { return "insmlt"; }
    s32 limit() const override { return 60; }
    void afterBuild() override;
};

class uQelCenterNoticeEnd : public uQelCenterNoticeTimed {
    VX_DTI_DECLARE(uQelCenterNoticeEnd)

protected:
    const char* layoutPath() const override { return "ct\\cmn\\ntc\\gui\\startend_end"; }
    u32 priority() const override { return 1200; }
    u32 screenLayer() const override { return 20; }
    s32 limit() const override { return 60; }
};

// Stays up; raises its done flag once shown for the frame limit. Its owner
// reads the flag and removes it.
class uQelCenterNoticePerfect : public uQelCenterNotice {
    VX_DTI_DECLARE(uQelCenterNoticePerfect)

public:
    cGUIObject* mpRot[2] = {};
    s32 mShownFrames = 0;
    s32 mFrameLimit = 120;
    u8 mDone = 0;

protected:
    const char* layoutPath() const override { return "ct\\cmn\\ntc\\gui\\result_achieve"; }
    u32 priority() const override { return 1100; }
    u32 screenLayer() const override { return 20; }
    void setupCopy(uExtGUI* copy, u32 index) override;
    void step() override;
};

// The count-down digits. Automatic: it counts its frames down and shows the
// seconds, hidden at 0. Manual: it shows what setNumber gives.
class uQelCenterNoticeCount : public uQelCenterNotice {
    VX_DTI_DECLARE(uQelCenterNoticeCount)

public:
    virtual void setNumber(s32 n);
    void setColour(s32 colour) { mColour = colour; }

    s32 mNumber = 0;
    s32 mFrames = 0;
    s32 mColour = 1;
    u8 mManual = 0;

protected:
    const char* layoutPath() const override { return "ct\\cmn\\ntc\\gui\\startend_cnt"; }
    u32 priority() const override { return 6000; }
    u32 screenLayer() const override { return 30; }
    uExtGUI* makeCopy() override;
    void setupCopy(uExtGUI* copy, u32 index) override;
    void afterBuild() override {}
    void step() override;
    void show(s32 n);
};

class uQelCenterNoticeAddBall : public uQelCenterNotice {
    VX_DTI_DECLARE(uQelCenterNoticeAddBall)

public:
    s32 mShownFrames = 0;

protected:
    const char* layoutPath() const override { return "ct\\jp\\ntc\\gui\\jpc_ntc_ball"; }
    u32 priority() const override { return 1510; }
    void step() override;
};

class uQelCenterNoticeBallShot : public uQelCenterNotice {
    VX_DTI_DECLARE(uQelCenterNoticeBallShot)

public:
    s32 mBallCount = 0;

protected:
    const char* layoutPath() const override { return "ct\\jp\\ntc\\gui\\jpc_ntc_shoot"; }
    u32 priority() const override { return 1520; }
    const char* partName() const override { return "insmlt"; }
    void afterBuild() override;
    void step() override;
};

class uQelCenterNoticeCenterPocket : public uQelCenterNotice {
    VX_DTI_DECLARE(uQelCenterNoticeCenterPocket)

public:
    cGUIInstAnimation* mpAnim = nullptr;

protected:
    const char* layoutPath() const override { return "ct\\jp\\ntc\\gui\\jpc_ntc_center"; }
    u32 priority() const override { return 1500; }
    uExtGUI* makeCopy() override;
    void setupCopy(uExtGUI* copy, u32 index) override;
    void afterBuild() override;
    void step() override;
};
