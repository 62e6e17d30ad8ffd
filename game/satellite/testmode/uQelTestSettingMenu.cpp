/*
 * Shows the settings list and moves between three states: List handles the cursor and opens pages,
 * ClockWait polls a request for the clock right, and Reset waits for the answer to a dialog. While
 * waiting in either of the last two, updatePage returns before the list input is read. drawPage
 * supplies the item count and keeps the clock row in step with whether another station holds that
 * right. resetAllSettings uses no page state, just the services passed to it.
 */
#include "game/satellite/testmode/uQelTestSettingMenu.h"

#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/uQelTestMenuSub.h"

VX_DTI_DEFINE(uQelTestSettingMenu, uQelTestMenuBase, 0);

namespace {

// The order must match eRow, and rows 1 to 5 must also match kPages.
constexpr cQelTestItemDef kTestSettingMenuItems[] = {
    {7, 6, "RETURN"},          {7, 10, "PAYOUT SETTING"}, {7, 12, "100YEN SETTING"}, {7, 14, "SOUND SETTING"},
    {7, 16, "SYSTEM SETTING"}, {7, 18, "GAME SETTING"},   {7, 20, "CLOCK SETTING"},  {7, 23, "ALL SETTING RESET"},
};

// The pages of rows 1 to 5.
constexpr const char* kPages[] = {"uQelTestSettingPayoutMenu", "uQelTestSettingLent", "uQelTestSettingSoundMenu",
                                  "uQelTestSettingSystem", "uQelTestSettingGame"};

}  // namespace

// Drops a reset question that is still open when the page goes away.
uQelTestSettingMenu::~uQelTestSettingMenu() { dropDialog(mpDialog); }

void uQelTestSettingMenu::initPage() {
    setBackground(1);
    buildItems(mItems, kTestSettingMenuItems, ROW_COUNT);
}

void uQelTestSettingMenu::drawPage() {
    drawHeader("[SETTING MENU]");
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    // Checked on each draw, so the clock row is enabled again once no other station holds the
    // right.
    if (cQelTestRightRequest::isHeldByOther(services(), cQelTestServices::RIGHT_CLOCK, mStation)) {
        mItems[ROW_CLOCK].mDisabled = 1;
        // The cursor is moved in the list state alone. ClockWait polls its request just while the
        // cursor is on the clock row, so moving it there would stop the polling.
        if (mCursor == ROW_CLOCK && mState == eState::List) mCursor = ROW_GAME;
    } else {
        mItems[ROW_CLOCK].mDisabled = 0;
    }
}

void uQelTestSettingMenu::updatePage() {
    switch (mState) {
        case eState::ClockWait:
            if (mCursor != ROW_CLOCK) return;
            switch (mClock.step(services(), frameTime())) {
                // The state goes back to List as the clock page opens, so this menu is in its list
                // when it next gets input.
                case cQelTestRightRequest::RESULT_GRANTED:
                    openNamedPage("uQelTestSettingClock");
                    mState = eState::List;
                    break;
                case cQelTestRightRequest::RESULT_TIMED_OUT: mState = eState::List; break;
                default: break;
            }
            return;
        case eState::Reset:
            if (!mpDialog || !mpDialog->isAnswered()) return;
            // The answer has to be read before the dialog is dropped. Both answers lead back to
            // the list.
            if (mpDialog->isAccepted()) resetAllSettings(services());
            dropDialog(mpDialog);
            mDialogOpen = false;
            mState = eState::List;
            return;
        default: break;
    }
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true) || (mCursor == ROW_RETURN && isEnter(true))) {
        requestClose();
        restoreBackground(1);
        services().releaseRight(cQelTestServices::RIGHT_CONFIG, mStation);
    } else if (mCursor > ROW_RETURN && mCursor < ROW_COUNT && mItems[mCursor].mVisible && isEnter(true)) {
        if (mCursor <= ROW_GAME) {
            // Row 1 uses entry 0, so ROW_LENT, which is 2, opens "uQelTestSettingLent".
            openNamedPage(kPages[mCursor - 1]);
        } else if (mCursor == ROW_CLOCK) {
            // This starts the request; the page itself opens from ClockWait once the right is
            // granted.
            mClock.start(services(), cQelTestServices::RIGHT_CLOCK, mStation);
            mState = eState::ClockWait;
        } else if (!mpDialog) {
            mpDialog = new uQelTestMenuSubCancel();
            mpDialog->setup(mLayer, mStation, 7, 25, 8, "ALL SETTING IS RESET. OK ?", 28, 6);
            addDialog(mpDialog);
            mDialogOpen = true;
            mState = eState::Reset;
        }
    }
}

// Each group is looked up separately, and a missing one is skipped while the others are still
// reset.
void uQelTestSettingMenu::resetAllSettings(cQelTestServices& services) {
    if (cQelSharedMemoryConfigPayout* payout = services.getConfigPayout()) {
        for (u32 s = 0; s < 6; ++s) {
            // These three values equal uQelTestSettingPayout::kDefaults and the default column of
            // the payout pages.
            payout->setPayoutRate(s, 90);
            payout->setCorrectionPeriod(s, 5000);
            payout->setTendency(s, 1);
        }
    }
    if (cQelSharedMemoryConfigExchange* exchange = services.getConfigExchange()) {
        exchange->setNormalCredits(20);
        // The rental page turns premium on through setPremium, so disablePremium has to come after
        // it for the reset to end with premium off.
        exchange->setPremium(5, 100);
        exchange->disablePremium();
    }
    if (cQelSharedMemoryConfigSound* sound = services.getConfigSound()) {
        using S = cQelSharedMemoryConfigSound;
        // The normal and advertise levels go to 5 and the JP levels below to 6, as in the mDefault
        // values of the center sound page.
        for (S::CenterLevel l : {S::CT_SE, S::CT_BGM, S::CT_VOICE, S::CT_AD_SE, S::CT_AD_BGM, S::CT_AD_VOICE})
            sound->setCenterLevel(l, 5);
        for (S::CenterLevel l : {S::CT_JP_SE, S::CT_JP_BGM, S::CT_JP_VOICE}) sound->setCenterLevel(l, 6);
        // The eight levels are the ones the four items of the station sound page cover between
        // them.
        for (u32 s = 0; s < 6; ++s)
            for (u32 l = 0; l < 8; ++l) sound->setStationLevel(s, static_cast<S::StationLevel>(l), 6);
    }
    if (cQelSharedMemoryConfigSystem* system = services.getConfigSystem()) {
        // All nine fields are set inside one change call.
        system->change([](cQelRecordConfigSystem& r) {
            r.mMaxCredit = 10000;
            r.mMaxPayout = 1000;
            r.mPayoutByAttendant = 0;
            r.mPayoutInterrupt = 1;
            r.mEcoMode = 0;
            r.mClosingAnnounce = 0;
            r.mClosingHour = 0;
            r.mClosingMinute = 0;
            r.mClosingLead = 30;
        });
    }
    if (cQelSharedMemoryConfigGame* game = services.getConfigGame()) {
        game->setMaxBet(1000);
        game->setJackpotMax(500000);
        // These settings are kept for each of the six stations, while the maximum bet and the
        // jackpot maximum above are single values.
        for (u32 s = 0; s < 6; ++s) {
            game->setBeginner(s, true);
            game->setMinBet(s, 10);
            game->setSmallBet(s, false);
            game->setWinMinBet(s, 20);
            game->setPlayMode(s, 0);
        }
        for (u32 d = 0; d < 7; ++d) game->setBetTime(d, 20);
    }
}
