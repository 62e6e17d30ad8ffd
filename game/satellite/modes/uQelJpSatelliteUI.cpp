/*
 * Drives the jackpot board and counters of one seat from calls made by the owner. Startup loads
 * the layouts, which stay referenced until the destructor, and builds the level board from the
 * seat's held jackpot. The show methods put a display behind its link, and the setters and closers
 * look it up there and do nothing when it is gone. Meanwhile move times the board and steps the
 * balloon's sequences.
 */
#include "game/satellite/modes/uQelJpSatelliteUI.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "game/satellite/modes/uGUIJpBallNum.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(uQelJpSatelliteUI, uQelJpUI, 0);

namespace {

// Order matters for the first four entries: buildLevelBoard indexes them with 0 to 3 for boards of
// three to six digits. The show methods request the other five by the same paths, so a changed
// path must be changed in both places.
constexpr const char* kJpSatelliteUILayoutPath[uQelJpSatelliteUI::kLayouts] = {
    "st\\cmn\\gui\\jplvboard_3", "st\\cmn\\gui\\jplvboard_4", "st\\cmn\\gui\\jplvboard_5",
    "st\\cmn\\gui\\jplvboard_6", "st\\jp\\gui\\jpc_pkcnt",    "st\\jp\\gui\\jpc_ballcnt",
    "st\\jp\\gui\\jpc_ballplus", "st\\jp\\gui\\win_flm",      "st\\jp\\gui\\win_num",
};

}  // namespace

uQelJpSatelliteUI::uQelJpSatelliteUI(s32 station) : mSeat(station) {}

uQelJpSatelliteUI::~uQelJpSatelliteUI() {
    // The displays go before the references to the layouts they were built from are given up.
    for (UnitLink& l : mLink) cQelSeatUnits::kill(l);
    for (rGUI*& layout : mpLayout) {
        if (layout) layout->release();
        layout = nullptr;
    }
}

cQelDataSatellite* uQelJpSatelliteUI::seat() const { return cQelSeatUnits::seatOf(mSeat); }

void uQelJpSatelliteUI::playModeSe(s32 n) {
    // A negative seat makes no sound; the test keeps it from being cast to a huge unsigned station
    // number.
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->requestJackpotSe(static_cast<u32>(mSeat), n);
}

void uQelJpSatelliteUI::startup() {
    // The layouts must be in place before buildLevelBoard, which takes its resource from mpLayout.
    // Entries already loaded are kept, so no second reference is taken for them.
    for (u32 i = 0; i < kLayouts; ++i)
        if (!mpLayout[i]) mpLayout[i] = uExtGUI::loadGuiResource(kJpSatelliteUILayoutPath[i]);
    buildLevelBoard();
    uQelJpUI::startup();
}

void uQelJpSatelliteUI::buildLevelBoard() {
    // Without a seat the value is 0 and the rank -1, which gives the three-digit board reading 000
    // with base sequence 10020.
    const cQelDataSatellite* s = seat();
    const u32 value = s ? s->getHeldJpValue() : 0;
    const s32 rank = s ? s->getHeldJpRank() : -1;
    // The value picks the board and, through it, the digit count: 12345 gives layout 2, the
    // five-digit board, and shown becomes 3 + 2 = 5.
    const u32 layout = value < 1000 ? 0u : value < 10000 ? 1u : value < 100000 ? 2u : 3u;
    cQelSeatUnits::kill(mLink[L_BOARD]);
    auto* board = new uQelSeatLayout();
    board->setResource(mpLayout[layout]);
    board->setPriority(8000);
    board->setScreenLayer(10);
    // Ranks 1 to 4 select sequences 10021 to 10024; any other rank falls back to 10020.
    board->setPartSequenceByName("insanm_base", rank >= 1 && rank <= 4 ? 10020 + rank : 10020);
    static constexpr const char* kDigits[] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    const u32 shown = 3 + layout;
    u32 v = value;
    // Digits are written from the ones upward, so 12345 puts 10005 on insnum_1 and 10001 on
    // insnum_5. Smaller values keep their leading zeros: 42 reads 042.
    for (u32 i = 0; i < shown; ++i) {
        board->setPartSequenceByName(kDigits[i], static_cast<s32>(10000 + v % 10));
        v /= 10;
    }
    // The link is set only after the add succeeded, so a board that could not be added is never
    // reached through it.
    if (!cQelSeatUnits::add(board, kMoveLine, mGroups, cQelSeatUnits::modeLayer(mSeat))) return;
    mLink[L_BOARD].set(board);
    board->play(true);
}

void uQelJpSatelliteUI::startLevelBoard() {
    // Zero means idle, so the count starts at 1. As move increments before it compares, 150 is
    // reached in the 149th move after this call. The count runs even without a board, so an owner
    // waiting on isLevelBoardDone is not held up.
    mBoardCount = 1;
    mBoardDone = false;
    if (auto* board = cQelSeatUnits::as<uExtGUI>(mLink[L_BOARD])) {
        if (cGUIInstAnimation* first = board->findAnimationPart("insanm")) first->setSequence(1);
    }
}

void uQelJpSatelliteUI::playLevelBoardSequence3() {
    if (auto* board = cQelSeatUnits::as<uExtGUI>(mLink[L_BOARD]))
        if (cGUIInstAnimation* first = board->findAnimationPart("insanm")) first->setSequence(3);
}

void uQelJpSatelliteUI::showWin() {
    const u32 layer = cQelSeatUnits::modeLayer(mSeat);
    if (auto* frame = cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_WIN_FRAME], "st\\jp\\gui\\win_flm", 1300, 10,
                                                              kMoveLine, mGroups, layer))
        frame->open();
    if (auto* c = cQelSeatUnits::show<uExtGUICounterPlus>(mLink[L_WIN], "st\\jp\\gui\\win_num", 1301, 10, kMoveLine,
                                                          mGroups, layer, nullptr)) {
        c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
        // setWin compares against this starting value, so a first win of 0 stays silent.
        c->setValue(0);
        c->open();
    }
}

void uQelJpSatelliteUI::showPocketCounter() {
    if (auto* c =
            cQelSeatUnits::show<uExtGUICounterPlus>(mLink[L_POCKETS], "st\\jp\\gui\\jpc_pkcnt", 1000, 10, kMoveLine,
                                                    mGroups, cQelSeatUnits::modeLayer(mSeat), nullptr)) {
        c->setParts("insanm");
        c->setNumberParts("setnum", "insnum_1", "insnum_2");
        c->setValue(0);
        c->open();
    }
}

void uQelJpSatelliteUI::showBallCounter(u32 balls) {
    if (auto* c = cQelSeatUnits::show<uGUIJpBallNum>(mLink[L_BALLS], "st\\jp\\gui\\jpc_ballcnt", 1100, 10, kMoveLine,
                                                     mGroups, cQelSeatUnits::modeLayer(mSeat), nullptr)) {
        c->setParts("insanm");
        c->setNumberParts("setnum", "insnum_1", "insnum_2");
        c->setValue(balls);
        c->open();
    }
}

void uQelJpSatelliteUI::setPockets(u32 n) {
    if (auto* c = cQelSeatUnits::as<uExtGUICounter>(mLink[L_POCKETS])) {
        c->setDigitStyle(getDigitCount(n));
        c->setValue(n);
    }
}

void uQelJpSatelliteUI::setBalls(u32 n) {
    if (auto* c = cQelSeatUnits::as<uExtGUICounter>(mLink[L_BALLS])) {
        // This has to be read before setValue overwrites the old count: going from 5 to 7 shows
        // the plus part, from 7 to 6 hides it, and an equal count shows it.
        if (cGUIInstAnimation* plus = c->findAnimationPart("insanm_plus")) plus->setVisible(n >= c->getValue());
        c->setValue(n);
    }
}

void uQelJpSatelliteUI::refreshBalloonDigits() {
    auto* b = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_BALLOON]);
    if (!b) return;
    // A negative count is drawn as 0, which keeps the unsigned digit arithmetic in range.
    const u32 n = mAddedBalls > 0 ? static_cast<u32>(mAddedBalls) : 0;
    uExtGUI::setItemSequence(b->findAnimationPart("insnum_plus"), "setnum", n < 10 ? 1 : 2);
    cGUIInstAnimation* d1 = b->findAnimationPart("insnum_1");
    cGUIInstAnimation* d2 = b->findAnimationPart("insnum_2");
    // Here insnum_1 is the leading digit, unlike on the level board where it is the ones: 12 puts
    // 10001 on insnum_1 and 10002 on insnum_2. Below ten the single digit moves to insnum_1 and
    // insnum_2 is hidden, so it must be made visible again on the way back up.
    if (n >= 10) {
        uExtGUI::setItemSequence(d1, "setnum", static_cast<s32>(10000 + (n / 10) % 10));
        uExtGUI::setItemSequence(d2, "setnum", static_cast<s32>(10000 + n % 10));
        if (d2) d2->setVisible(true);
    } else {
        uExtGUI::setItemSequence(d1, "setnum", static_cast<s32>(10000 + n));
        if (d2) d2->setVisible(false);
    }
}

void uQelJpSatelliteUI::setAddedBalls(s32 n) {
    if (n == mAddedBalls) return;
    // The previous count decides between changing the present balloon and making a new one. From 3
    // to 5 plays 10021, from 5 to 2 plays 10022, and from 2 to 0 plays 10023, the sequence on
    // which move removes the balloon.
    if (mAddedBalls > 0) {
        if (auto* b = cQelSeatUnits::as<uExtGUI>(mLink[L_BALLOON]))
            b->setPartSequenceByName("insanm_bln", n > mAddedBalls ? 10021 : n <= 0 ? 10023 : 10022);
    } else {
        if (auto* b =
                cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_BALLOON], "st\\jp\\gui\\jpc_ballplus", 1200, 10,
                                                        kMoveLine, mGroups, cQelSeatUnits::modeLayer(mSeat), nullptr)) {
            b->setParts("insanm_bln", "insnum_plus", "insnum_1", "insnum_2");
            b->setPartSequenceByName("insanm_bln", 10020);
        }
    }
    // The count is stored before the refresh because refreshBalloonDigits reads the member, not
    // the argument.
    mAddedBalls = n;
    refreshBalloonDigits();
}

void uQelJpSatelliteUI::setWin(u32 n) {
    auto* c = cQelSeatUnits::as<uExtGUICounter>(mLink[L_WIN]);
    // An unchanged value returns early, so callers may set the win every frame and hear sound 6
    // only when it changes.
    if (!c || c->getValue() == n) return;
    c->setValue(n);
    playModeSe(6);
}

u32 uQelJpSatelliteUI::getWin() const {
    auto* c = cQelSeatUnits::as<uExtGUICounter>(mLink[L_WIN]);
    // A result of 0 can also mean that no win counter is up.
    return c ? c->getValue() : 0;
}

void uQelJpSatelliteUI::closePocketCounter() { cQelSeatUnits::close(mLink[L_POCKETS]); }
void uQelJpSatelliteUI::closeBallCounter() { cQelSeatUnits::close(mLink[L_BALLS]); }

void uQelJpSatelliteUI::closeWin() {
    cQelSeatUnits::close(mLink[L_WIN_FRAME]);
    cQelSeatUnits::close(mLink[L_WIN]);
}

void uQelJpSatelliteUI::closeAddedBalls() {
    if (auto* b = cQelSeatUnits::as<uExtGUI>(mLink[L_BALLOON])) b->setPartSequenceByName("insanm_bln", 10023);
    // With the count back at 0, the next positive setAddedBalls makes a new balloon instead of
    // changing the one on its way out.
    mAddedBalls = 0;
}

void uQelJpSatelliteUI::move() {
    uQelJpUI::move();
    if (mBoardCount != 0) {
        ++mBoardCount;
        // The test is for equality so that the sound is requested once per run of the board.
        if (mBoardCount == 120) playModeSe(9);
        if (mBoardCount >= kBoardFrames) {
            mBoardDone = true;
            mBoardCount = 0;
        }
    }
    if (auto* b = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_BALLOON])) {
        cGUIInstAnimation* bln = b->findAnimationPart("insanm_bln");
        const s32 seq = bln ? static_cast<s32>(bln->getSequence()) : 0;
        if (seq == 10023) {
            // bln cannot be null in this branch, since a missing part leaves seq at 0. Once the
            // entry or change sequence has ended, the balloon goes to sequence 1 and its digits
            // are written again from the current count.
            cQelSeatUnits::kill(mLink[L_BALLOON]);
        } else if ((seq == 10020 || seq == 10021 || seq == 10022) && b->isAnimationEnd()) {
            bln->setSequence(1);
            refreshBalloonDigits();
        }
    }
}
