#pragma once
// The medal rental page: medals per 100-yen coin, and the premium (a fixed,
// larger medal count for every block of 2 to 5 coins). The two medal counts
// are typed digit by digit and checked before they are written; the page
// previews what 100 to 500 yen rent.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestSettingLent : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingLent)

public:
    enum eRow : s32 { ROW_RETURN, ROW_NORMAL, ROW_PREMIUM_ON, ROW_PRICE, ROW_PREMIUM_MEDALS, ROW_COUNT };

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The most premium medals a price (2 to 5 coins) allows.
    static u32 premiumLimit(u32 price);
    // The medals rented for n coins.
    static u32 medalsFor(u32 coins, u32 normal, bool premium, u32 price, u32 premiumMedals);

    // The list, or the selected row being set; getPageState reports the number.
    enum class eState : s32 { List = 0, Edit = 1 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getDigitIndex() const { return mDigitIndex; }
    const s32* getDigits() const { return mDigits; }
    u32 getNormalNow() const { return mNormalNow; }
    u32 getPremiumMedalsNow() const { return mPremiumMedalsNow; }
    u32 getPriceNow() const { return mPriceNow; }
    u32 getPriceSet() const { return mPriceSet; }
    bool isPremiumNow() const { return mPremiumNow != 0; }
    bool isBlinkShown() const { return mBlink.mOn == 1; }

private:
    void loadDigits(u32 value);
    u32 digitValue() const { return static_cast<u32>(100 * mDigits[0] + 10 * mDigits[1] + mDigits[2]); }
    void restartBlink() { mBlink.restart(); }
    void readBack();

    eState mState = eState::List;
    u32 mNormalNow = 0;
    u8 mPremiumNow = 0;
    u8 mPremiumSet = 0;
    u32 mPriceNow = 0;
    u32 mPriceSet = 0;
    u32 mPremiumMedalsNow = 0;
    s32 mDigits[3] = {};
    s32 mDigitIndex = 0;
    Blink mBlink;
    u8 mPreviewNormal = 0;
    u8 mPreviewPrice = 0;
    u16 mPreviewPremiumMedals = 0;
    u8 mPreviewPremium = 0;
};
