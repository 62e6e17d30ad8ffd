#pragma once
// The payout settings: a menu choosing one station or all six, and the
// pages that edit the payout rate (75 to 100 %), the correction period
// (1000 to 10000) and the dice tendency (easy, normal, hard). A value is
// written only after the operator confirms "THE SETTING IS CHANGED. OK ?".

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestMenuSubCancel;

class uQelTestSettingPayoutMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingPayoutMenu)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
};

// The station page (its opener's argument is the station, 0 to 5) and, as
// a derived class, the page for all six stations.
class uQelTestSettingPayout : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingPayout)

public:
    enum eValue : s32 { VALUE_RATE, VALUE_PERIOD, VALUE_TENDENCY, VALUE_COUNT };
    static constexpr s32 kDefaults[VALUE_COUNT] = {90, 5000, 1};

    uQelTestSettingPayout() = default;
    ~uQelTestSettingPayout() override;

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or one value being set; getPageState reports the number.
    enum class eState : s32 { List = 0, Rate = 1, Period = 2, Tendency = 3 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getNow(u32 v) const { return v < VALUE_COUNT ? mNow[v] : 0; }
    s32 getSet(u32 v) const { return v < VALUE_COUNT ? mSet[v] : 0; }
    bool isConfirming() const { return mPending; }
    uQelTestMenuSubCancel* getDialog() const { return mpDialog; }

protected:
    virtual bool isAll() const { return false; }
    // Writes the value into the page's station (or all six).
    void commit(u32 value);
    void drawOverview();
    // The value the page's state sets (VALUE_COUNT in the list).
    u32 editedValue() const;

    eState mState = eState::List;
    s32 mNow[VALUE_COUNT] = {};
    s32 mSet[VALUE_COUNT] = {};
    bool mPending = false;
    uQelTestMenuSubCancel* mpDialog = nullptr;
};

class uQelTestSettingPayoutAll : public uQelTestSettingPayout {
    VX_DTI_DECLARE(uQelTestSettingPayoutAll)

public:
    void initPage() override;
    void drawPage() override;

protected:
    bool isAll() const override { return true; }
};
