#pragma once
// The service pages: free grants to the station (service credit within the
// credit limit, dice, a jackpot chance, a JP medal count or its reset to
// 350), each through the station's seat data and only while it is in test
// mode, and the software version page.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestMenuSub;
class uQelTestMenuSubCancel;
class uQelTestMenuSubConfirm;

class uQelTestMaintenanceServiceMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceServiceMenu)

public:
    void drawPage() override;
    void updatePage() override;
};

// The digit entry and blink shared by the credit and JP count pages.
class uQelTestServiceDigits : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestServiceDigits)

public:
    // The page's states: the list, the digits being entered, the confirm
    // dialog, the limit notice. getPageState reports the number.
    enum class eState : s32 { List = 0, Digits = 1, Confirm = 2, Limit = 3 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getEntry() const { return mEntry; }
    s32 getDigitCursor() const { return mDigitCursor; }
    s32 getDigit(u32 i) const { return i < 6 ? mDigit[i] : 0; }

protected:
    void restartBlink() { mBlink.restart(); }
    void split(s32 value, u32 count);
    s32 join(u32 count) const;

    eState mState = eState::List;
    s32 mEntry = 0;
    s32 mLimit = 0;
    s32 mDigit[6] = {};
    s32 mDigitCursor = 0;
    Blink mBlink;
};

class uQelTestMaintenanceServiceCredit : public uQelTestServiceDigits {
    VX_DTI_DECLARE(uQelTestMaintenanceServiceCredit)

public:
    ~uQelTestMaintenanceServiceCredit() override;
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    uQelTestMenuSub* getConfirm() const { return mpConfirm; }
    uQelTestMenuSubConfirm* getLimitNotice() const { return mpLimitNotice; }

private:
    void clearEntry();

    s32 mNowCredit = 0;
    uQelTestMenuSub* mpConfirm = nullptr;
    uQelTestMenuSubConfirm* mpLimitNotice = nullptr;
};

class uQelTestMaintenanceServiceDice : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceServiceDice)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
    s32 getStock() const { return mStock; }

private:
    s32 mStock = 0;
    s32 mAddCount = 1;
    cQelTestItem mItems[3];
};

class uQelTestMaintenanceServiceJp : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceServiceJp)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
    s32 getStock() const { return mStock; }

private:
    void count();

    s32 mStock = 0;
    s32 mAddCount = 1;
    cQelTestItem mItems[3];
};

class uQelTestMaintenanceServiceJpCount : public uQelTestServiceDigits {
    VX_DTI_DECLARE(uQelTestMaintenanceServiceJpCount)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

private:
    s32 mNowCount = 0;
};

class uQelTestMaintenanceServiceJpClear : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceServiceJpClear)

public:
    ~uQelTestMaintenanceServiceJpClear() override;
    void drawPage() override;
    void updatePage() override;
    uQelTestMenuSubCancel* getDialog() const { return mpDialog; }

private:
    enum class eState : s32 { List, Dialog };

    eState mState = eState::List;
    uQelTestMenuSubCancel* mpDialog = nullptr;
};

class uQelTestMaintenanceSoftVersion : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSoftVersion)

public:
    void drawPage() override;
    void updatePage() override;
};
