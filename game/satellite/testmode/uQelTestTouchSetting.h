#pragma once
// The touch panel setting: both stations of the PC open the page, the
// operator touches the left station's panel and then the right one's, and
// the page stores whether the two panels are swapped. The two pages meet
// through the test-mode system's touch sync and result words.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestGuiToutch;

class uQelTestMaintenanceSatTouchSetting : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatTouchSetting)

public:
    static constexpr f32 kTouchTime = 30.0f;
    static constexpr f32 kShowTime = 3.0f;

    ~uQelTestMaintenanceSatTouchSetting() override;
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The swap flag for the two seats' results (-1: write nothing).
    static s32 swapFor(s32 left, s32 right);

    // The page's states: the menu, the left side's touch and its outcome,
    // the right side's touch and its outcome, the end.
    // getPageState reports the number.
    enum class eState : s32 {
        Menu = 0,
        TouchLeft = 1,
        LeftSet = 2,
        LeftFailed = 3,
        TouchRight = 4,
        RightSet = 5,
        RightFailed = 6,
        Apply = 7,
        Done = 8,
    };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getFoundLeft() const { return mFoundLeft; }
    s32 getFoundRight() const { return mFoundRight; }

private:
    // The station that owns the touched panel for a sync value.
    s32 findStation(u32 value);
    void showMarker(bool on);
    void leave();

    eState mState = eState::Menu;
    Blink mBlink;
    f32 mStepTimer = 0.0f;
    s32 mLeft = 0;
    s32 mRight = 1;
    s32 mFoundLeft = -1;
    s32 mFoundRight = -1;
    uQelTestGuiToutch* mpMarker = nullptr;
};
