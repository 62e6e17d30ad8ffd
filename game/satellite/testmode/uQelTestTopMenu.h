#pragma once
// The first page of a station's test mode (closing it ends the test mode)
// and the credit clear page it leads to. The setting menu opens only while
// this station holds the test-mode configuration right. The seat's payout
// button opens the trade-show menu (the boss battle's goal move and the
// emergency page), which no row of the menu offers.

#include "game/satellite/testmode/cQelTestCenterChannel.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestTopMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestTopMenu)

public:
    enum eRow : s32 {
        ROW_CREDIT_CLEAR,
        ROW_INCOME,
        ROW_ERROR_LOG,
        ROW_DATA_LOG,
        ROW_MAINTENANCE,
        ROW_SETTING,
        ROW_EXIT,
        ROW_COUNT
    };

    uQelTestTopMenu() = default;
    ~uQelTestTopMenu() override = default;

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    bool isWaitingForRight() const { return mState == eState::SettingRight; }
    const cQelTestItem* getItems() const { return mItems; }

private:
    // The menu, or waiting for the setting right.
    enum class eState : s32 { Menu, SettingRight };

    eState mState = eState::Menu;
    cQelTestRightRequest mRight;
    cQelTestItem mItems[ROW_COUNT + 1];
};

class uQelTestCreditClear : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestCreditClear)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
    // The station's total credit: stakes and the free credit.
    u32 getTotalCredit() const;
};
