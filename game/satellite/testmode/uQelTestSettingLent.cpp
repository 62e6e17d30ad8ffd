/*
 * Runs the medal rental page as a two-state machine over values copied from the shared exchange
 * configuration. initPage fills the Now fields; in the list, Enter on a row moves to Edit, where
 * input changes the typed digits or a Set value. A confirmed value goes into its Now field and,
 * when the configuration group is there, into shared memory; Cancel goes back to the Now value.
 * drawPage also feeds updatePage: it stores the item count the cursor moves within and sets the
 * disabled flags of the premium rows.
 */
#include "game/satellite/testmode/uQelTestSettingLent.h"

#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestSettingLent, uQelTestMenuBase, 0);

namespace {

// The order must match eRow, since mCursor indexes the rows directly and both updatePage and
// drawPage choose their case by it.
constexpr cQelTestItemDef kTestSettingLentItems[] = {
    {7, 6, "RETURN"}, {7, 14, " MEDAL COUNT"}, {7, 20, " SETTING"}, {7, 22, " MEDAL VALUE"}, {7, 24, " MEDAL COUNT"}};
// The page's table: the premium rows are disabled while premium is off.
struct TestSettingLentTable {
    cQelTestItem mRows[6];
    TestSettingLentTable() { uQelTestMenuBase::buildItems(mRows, kTestSettingLentItems, 5); }
};
// Writable and shared by all instances of the page, because drawPage sets mDisabled in it on each
// draw.
TestSettingLentTable gTable;

// Both results are three characters wide, so the text printed after them stays in the same column.
const char* testSettingLentOnOff(u8 v) { return v ? " ON" : "OFF"; }

}  // namespace

// Gives the upper bound for the typed premium count and for the clamp made when the price changes.
u32 uQelTestSettingLent::premiumLimit(u32 price) {
    // By the premium price from 2; any other price has the highest limit.
    static constexpr u32 kLimits[3] = {300, 500, 700};
    // The range test comes first because price is unsigned: price - 2 would wrap for 0 or 1. A
    // price of 3 reads index 1 and gives 500; a price of 5 gives 900.
    return price >= 2 && price <= 4 ? kLimits[price - 2] : 900;
}

// Each full block of price coins earns premiumMedals, and the coins left over earn the normal
// count. With 5 coins, normal 20, price 2 and 50 premium medals, this is 2 * 50 + 1 * 20 = 120. A
// zero price falls back to the normal rate, which also keeps the division valid.
u32 uQelTestSettingLent::medalsFor(u32 coins, u32 normal, bool premium, u32 price, u32 premiumMedals) {
    if (premium && price != 0) return (coins / price) * premiumMedals + (coins % price) * normal;
    return coins * normal;
}

// Splits a value with the hundreds first, so 45 becomes 0, 4, 5; digitValue joins them again.
// Anything above 999 loses its higher digits.
void uQelTestSettingLent::loadDigits(u32 value) {
    mDigits[0] = static_cast<s32>((value / 100) % 10);
    mDigits[1] = static_cast<s32>((value / 10) % 10);
    mDigits[2] = static_cast<s32>(value % 10);
}

// Fetches price and premium count again after premium is switched, so the page shows what the
// configuration holds after that call. Without the group the fields keep their values.
void uQelTestSettingLent::readBack() {
    cQelSharedMemoryConfigExchange* x = services().getConfigExchange();
    if (!x) return;
    mPriceNow = x->getPremiumUnits();
    mPremiumMedalsNow = x->getPremiumCredits();
}

// Without the configuration group the fields keep their initial zeros. The digits are not filled
// here, since each edit loads them when it starts.
void uQelTestSettingLent::initPage() {
    cQelSharedMemoryConfigExchange* x = services().getConfigExchange();
    if (x) {
        mNormalNow = x->getNormalCredits();
        mPriceNow = mPriceSet = x->getPremiumUnits();
        mPremiumMedalsNow = x->getPremiumCredits();
        mPremiumNow = mPremiumSet = x->isPremiumEnabled() ? 1 : 0;
    }
    setBackground(3);
}

void uQelTestSettingLent::drawPage() {
    drawHeader("[100YEN SETTING]");
    // updatePage passes this count to nextItem and prevItem, so the list has to be drawn before
    // the cursor can move correctly.
    mItemCount = drawItems(gTable.mRows, mCursor, 0, 1, false);
    gTable.mRows[ROW_PRICE].mDisabled = mPremiumNow ? 0 : 1;
    gTable.mRows[ROW_PREMIUM_MEDALS].mDisabled = mPremiumNow ? 0 : 1;
    drawText(7, 10, "NORMAL                  NOW       SET   (DEFAULT)");
    drawText(8, 12, "MEDAL VALUE          \\ 100");
    drawText(7, 18, "PREMIUM                 NOW       SET   (DEFAULT)");
    // The default column is fixed text here and below: 20, OFF, 500 yen and 100. These match what
    // resetAllSettings in the setting menu writes, so the two have to be changed together.
    drawTextColor(31, 14, kWhite, "%03u             (    %d )", mNormalNow, 20);
    drawTextColor(31, 20, kWhite, "%s             (   %s )", testSettingLentOnOff(mPremiumNow), "OFF");
    if (mPremiumNow) {
        // Prices are kept in 100-yen coins, so a price of 5 is shown as 500.
        drawTextColor(30, 22, kWhite, "\\%3u             (  \\%d )", mPriceNow * 100, 500);
        drawTextColor(31, 24, kWhite, "%03u             (   %d )", mPremiumMedalsNow, 100);
    }
    if (mState == eState::Edit) {
        switch (mCursor) {
            case ROW_NORMAL:
            case ROW_PREMIUM_MEDALS: {
                const s32 row = mCursor == ROW_NORMAL ? 14 : 24;
                drawTextColor(36, row, kWhite, "->   %d%d%d", mDigits[0], mDigits[1], mDigits[2]);
                // The arrow and its blanks take five columns from 36, so the first digit stands at
                // 41 and mDigitIndex moves the line under the active one. This is the one
                // underline on the page that blinks.
                if (mBlink.mOn == 1) underline(41 + mDigitIndex, row + 1, 1);
                break;
            }
            case ROW_PREMIUM_ON:
                drawTextColor(36, 20, kWhite, "->   %s", testSettingLentOnOff(mPremiumSet));
                // The leading blank of " ON" moves its letters to column 42, so its line is
                // shorter and starts one column later than the one for OFF.
                if (mPremiumSet)
                    underline(42, 21, 2);
                else
                    underline(41, 21, 3);
                break;
            case ROW_PRICE:
                drawTextColor(36, 22, kWhite, "->  \\%3u", mPriceSet * 100);
                underline(40, 23, 4);
                break;
            default: break;
        }
    }
    drawText(5, 31, "MEDAL RENT");
    // Five coins are enough to show at least one full block for every price from 2 to 5.
    for (u32 n = 1; n <= 5; ++n)
        drawTextColor(5, 32 + static_cast<s32>(n), kWhite, "\\%3u -> %3u MEDAL(S)", 100 * n,
                      medalsFor(n, mPreviewNormal, mPreviewPremium != 0, mPreviewPrice, mPreviewPremiumMedals));
}

// Handles one frame of input. The preview is copied before input is read, so a value confirmed in
// this frame reaches the preview at the next update.
void uQelTestSettingLent::updatePage() {
    mPreviewNormal = static_cast<u8>(mNormalNow);
    mPreviewPrice = static_cast<u8>(mPriceNow);
    mPreviewPremiumMedals = static_cast<u16>(mPremiumMedalsNow);
    mPreviewPremium = mPremiumNow;

    mBlink.step(frameSeconds());

    cQelSharedMemoryConfigExchange* x = services().getConfigExchange();
    if (mState == eState::List) {
        if (isDown(true)) {
            mCursor = nextItem(gTable.mRows, mCursor, mItemCount);
        } else if (isUp(true)) {
            mCursor = prevItem(gTable.mRows, mCursor, mItemCount);
        } else if (isCancel(true) || (mCursor == ROW_RETURN && isEnter(true))) {
            requestClose();
            restoreBackground(-1);
        } else if (mCursor > ROW_RETURN && mCursor < ROW_COUNT && gTable.mRows[mCursor].isSelectable() &&
                   isEnter(true)) {
            if (mCursor == ROW_NORMAL || mCursor == ROW_PREMIUM_MEDALS) {
                // Loads the digits from the current value, so that nothing typed in an earlier
                // edit carries over.
                loadDigits(mCursor == ROW_NORMAL ? mNormalNow : mPremiumMedalsNow);
                mDigitIndex = 0;
            } else if (mCursor == ROW_PRICE && mPriceNow == 0) {
                // With no price stored, the edit starts at 2, the lowest price the Down step can
                // reach. Starting from 0, the first Up would give 1.
                mPriceSet = 2;
            }
            mState = eState::Edit;
            restartBlink();
        }
        return;
    }

    switch (mCursor) {
        case ROW_NORMAL:
        case ROW_PREMIUM_MEDALS: {
            s32& digit = mDigits[mDigitIndex];
            // When stepInput reports a change, the frame is done, and Enter and Cancel are not
            // looked at.
            if (stepInput(&digit, 1, 9, 0)) {
            } else if (isEnter(true)) {
                restartBlink();
                // On the first two digits Enter just moves on; the whole number is checked on the
                // third.
                if (mDigitIndex < 2) {
                    ++mDigitIndex;
                    break;
                }
                const u32 value = digitValue();
                if (mCursor == ROW_NORMAL) {
                    if (value < 1 || value > 100) break;  // refused: stays on the last digit
                    mNormalNow = value;
                    loadDigits(value);
                    mDigitIndex = 0;
                    if (x) x->setNormalCredits(static_cast<u8>(value));
                } else {
                    // The premium count may not be below what the same coins rent at the normal
                    // rate, nor above the limit of the price. With price 5 and normal 20, the
                    // accepted range is 100 to 900, so 099 is refused. With a normal count up to
                    // 100 the range is not empty for any price from 2 to 5.
                    if (value < 1 || value > 999 || value < mPriceNow * mNormalNow || value > premiumLimit(mPriceNow))
                        break;
                    mPremiumMedalsNow = value;
                    loadDigits(value);
                    mDigitIndex = 0;
                    // setPremium takes price and count together, so the unchanged price is passed
                    // along.
                    if (x) x->setPremium(static_cast<u8>(mPriceNow), static_cast<u16>(value));
                }
                mState = eState::List;
            } else if (isCancel(true)) {
                // Cancel goes back one digit at a time and leaves the edit from the first digit,
                // putting the digits of the current value back.
                if (mDigitIndex > 0) {
                    --mDigitIndex;
                } else {
                    loadDigits(mCursor == ROW_NORMAL ? mNormalNow : mPremiumMedalsNow);
                    mState = eState::List;
                }
            }
            break;
        }
        case ROW_PREMIUM_ON:
            if (isUp(true) || isDown(true)) {
                // There are just two choices, so Up and Down do the same thing.
                mPremiumSet = mPremiumSet ? 0 : 1;
            } else if (isEnter(true)) {
                restartBlink();
                // Confirming the same choice writes nothing and just returns to the list.
                if (mPremiumSet != mPremiumNow) {
                    mPremiumNow = mPremiumSet;
                    if (x) {
                        if (mPremiumNow)
                            x->setPremium(static_cast<u8>(mPriceNow), static_cast<u16>(mPremiumMedalsNow));
                        else
                            x->disablePremium();
                    }
                    readBack();
                }
                mState = eState::List;
            } else if (isCancel(true)) {
                mPremiumSet = mPremiumNow;
                mState = eState::List;
            }
            break;
        case ROW_PRICE:
            if (isUp(true)) {
                if (mPriceSet < 5) ++mPriceSet;
            } else if (isDown(true)) {
                if (mPriceSet > 2) --mPriceSet;
            } else if (isEnter(true)) {
                restartBlink();
                mPriceNow = mPriceSet;
                // A lower price can have a lower limit, so the count is cut before the pair is
                // written: 800 medals at price 5 become 500 when the price goes to 3.
                if (mPremiumMedalsNow > premiumLimit(mPriceNow)) {
                    mPremiumMedalsNow = premiumLimit(mPriceNow);
                    loadDigits(mPremiumMedalsNow);
                }
                if (x) x->setPremium(static_cast<u8>(mPriceNow), static_cast<u16>(mPremiumMedalsNow));
                mState = eState::List;
            } else if (isCancel(true)) {
                mPriceSet = mPriceNow;
                mState = eState::List;
            }
            break;
        default: mState = eState::List; break;
    }
}
