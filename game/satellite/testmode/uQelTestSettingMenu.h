#pragma once
// The setting menu: the entry to the cabinet's settings pages (payout,
// medal rental, sound, system, game, clock) and the reset of every setting
// to its factory value. The top menu opens it only while this station holds
// the test-mode configuration right; the menu gives the right back when it
// closes. The clock page opens only once the clock right is this station's.

#include "game/satellite/testmode/cQelTestCenterChannel.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

class cQelTestServices;
class uQelTestMenuSubCancel;

class uQelTestSettingMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingMenu)

public:
    enum eRow : s32 {
        ROW_RETURN,
        ROW_PAYOUT,
        ROW_LENT,
        ROW_SOUND,
        ROW_SYSTEM,
        ROW_GAME,
        ROW_CLOCK,
        ROW_RESET,
        ROW_COUNT
    };
    // The list, waiting for the clock right, the reset question;
    // getPageState reports the number.
    enum class eState : s32 { List, ClockWait, Reset };

    uQelTestSettingMenu() = default;
    ~uQelTestSettingMenu() override;

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // Every setting of the cabinet to its factory value, in one frame.
    static void resetAllSettings(cQelTestServices& services);

    s32 getPageState() const { return static_cast<s32>(mState); }
    uQelTestMenuSubCancel* getDialog() const { return mpDialog; }

private:
    eState mState = eState::List;
    cQelTestRightRequest mClock;
    uQelTestMenuSubCancel* mpDialog = nullptr;
    bool mDialogOpen = false;
    cQelTestItem mItems[ROW_COUNT + 1];
};
