/*
 * Builds the jackpot challenge's widgets on demand and runs their lifetimes. A show call fills a
 * link slot, in most cases through make, and move then counts the shown frames, closes the widget
 * and kills it, while the Gone queries let the owner wait for the end. Title, speech, navigation,
 * ball and finish share mFrameCount, so two of them on screen together would shorten each other's
 * time. startup has to load the layouts before a show call, and the group mask has to be set by
 * then too, since units receive it when they are added.
 */
#include "game/satellite/modes/uQelJpSatelliteNotice.h"

#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "game/common/uQelGUISize.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(uQelJpSatelliteNotice, uQelJpNotice, 0);

namespace {

// The order is fixed: make receives plain indexes into this table, such as 7 for the title and 12
// to 15 for the tally. Moving an entry means changing the callers.
constexpr const char* kJpSatelliteNoticeLayoutPath[uQelJpSatelliteNotice::kLayouts] = {
    "st\\cmn\\gui\\result_bad",    "st\\cmn\\gui\\navi",          "st\\cmn\\sceneeff\\gui\\dim",
    "st\\cmn\\gui\\get_mdl_sp",    "st\\cmn\\gui\\get_mdl_base1", "st\\cmn\\gui\\get_mdl_base2",
    "st\\cmn\\gui\\get_mdl_base3", "st\\jp\\gui\\title",          "st\\jp\\gui\\rule",
    "st\\jp\\gui\\serifu_intro",   "st\\jp\\gui\\result_jp",      "st\\jp\\gui\\jpc_ntc_ball",
    "st\\jp\\gui\\result_base",    "st\\jp\\gui\\result_pk",      "st\\jp\\gui\\result_win",
    "st\\jp\\gui\\result_total",
};

}  // namespace

uQelJpSatelliteNotice::uQelJpSatelliteNotice(s32 station) : mSeat(station) {}

uQelJpSatelliteNotice::~uQelJpSatelliteNotice() {
    // Widgets go before the layouts, because they were given those layouts through setResource.
    for (UnitLink& l : mLink) cQelSeatUnits::kill(l);
    for (rGUI*& layout : mpLayout) {
        if (layout) layout->release();
        layout = nullptr;
    }
}

void uQelJpSatelliteNotice::startup() {
    // Slots already filled are skipped, so a second startup does not overwrite a layout that the
    // destructor still has to release.
    for (u32 i = 0; i < kLayouts; ++i)
        if (!mpLayout[i]) mpLayout[i] = uExtGUI::loadGuiResource(kJpSatelliteNoticeLayoutPath[i]);
    uQelJpNotice::startup();
}

cQelDataSatellite* uQelJpSatelliteNotice::seat() const { return cQelSeatUnits::seatOf(mSeat); }

void uQelJpSatelliteNotice::playModeSe(s32 n) {
    // A negative seat has to be stopped here, because the cast to u32 would turn it into a huge
    // index.
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->requestJackpotSe(static_cast<u32>(mSeat), n);
}

void uQelJpSatelliteNotice::playSatelliteSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->requestSatelliteSe(static_cast<u32>(mSeat), n);
}

// Creates a widget in a link slot, replacing what was there; the old widget is killed even when
// the new one can't be made. Returns null if the index is out of range, the layout is not loaded
// or the unit can't be added, so callers test the result. The widget comes back configured but not
// opened, which lets the caller set messages or digits first.
template <class T>
T* uQelJpSatelliteNotice::make(eLink which, u32 layout, u32 priority, u32 screenLayer, const char* part) {
    cQelSeatUnits::kill(mLink[which]);
    rGUI* l = layout < kLayouts ? mpLayout[layout] : nullptr;
    if (!l) return nullptr;
    T* d = new T();
    d->setResource(l);
    d->setPriority(priority);
    d->setScreenLayer(screenLayer);
    if (part) d->setParts(part);
    if (!cQelSeatUnits::add(d, kMoveLine, mGroups, cQelSeatUnits::modeLayer(mSeat))) return nullptr;
    mLink[which].set(d);
    return d;
}

// An empty slot counts as gone, so an owner waiting on a widget that could not be made does not
// wait forever.
bool uQelJpSatelliteNotice::closedOrGone(eLink which) {
    auto* d = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[which]);
    return !d || d->isClosed();
}

void uQelJpSatelliteNotice::showTitle() {
    if (auto* d = make<uExtGUIInstantDisp>(L_TITLE, 7, 1400, 10, "insanm")) d->open();
    mFrameCount = 0;
}

void uQelJpSatelliteNotice::showSpeech() {
    mSpeechMessage = 10020;
    if (auto* d = make<uExtGUIInstantDisp>(L_SPEECH, 9, 1500, 10, "insmlt")) {
        d->findItemInParts("setmlt", mSpeechMessage);
        d->open();
    }
    mFrameCount = 0;
}

void uQelJpSatelliteNotice::showRule() {
    // The frame count is left alone because the rule has no timer; it stays until closeRule.
    if (auto* d = make<uExtGUIInstantDisp>(L_RULE, 8, 1700, 10, "insanm")) d->open();
}

void uQelJpSatelliteNotice::closeRule() { cQelSeatUnits::close(mLink[L_RULE]); }

void uQelJpSatelliteNotice::showGameStart() {
    cQelSeatUnits::kill(mLink[L_GAME_START]);
    auto* notice = new uQelNoticeGameStartLarge();
    notice->setSeat(mSeat);
    if (cQelSeatUnits::add(notice, kMoveLine, mGroups, cQelSeatUnits::modeLayer(mSeat)))
        mLink[L_GAME_START].set(notice);
    mFrameCount = 0;
}

void uQelJpSatelliteNotice::showNavi() {
    if (auto* d = make<uQelGUIInstantDispSize>(L_NAVI, 1, 1000, 20, "insmlt")) {
        d->setPosition(640.0f, 368.0f, 0.0f);
        d->setSize(0);
        d->open();
    }
    // The dim layer has no timer of its own: move closes and kills it together with the navigation
    // message.
    if (auto* d = make<uExtGUIInstantDisp>(L_DIM, 2, 100, 20, "insanm")) d->open();
    mFrameCount = 0;
}

void uQelJpSatelliteNotice::showBallNotice() {
    if (auto* d = make<uExtGUIInstantDisp>(L_BALL, 11, 1800, 10, "insanm")) d->open();
    mFrameCount = 0;
}

void uQelJpSatelliteNotice::showFinish() {
    if (auto* d = make<uQelGUIInstantDispSize>(L_FINISH, 0, 1600, 20, "insmlt")) {
        d->setSize(0);
        d->findItemInParts("setmlt", 10021);
        d->open();
    }
    mFrameCount = 0;
}

// Prepares all four panels but opens just the base; stepTally opens the others in turn. Setting
// FirstPanel makes isTallyRemoved false until the panels have been killed, and a repeated call
// replaces the panels and restarts the sequence.
void uQelJpSatelliteNotice::showResult(u32 pockets, u32 unitWin, u32 total) {
    static constexpr const char* kPockets[] = {"insnum_point_1", "insnum_point_2"};
    static constexpr const char* kWin[] = {"insnum_win_1", "insnum_win_2", "insnum_win_3", "insnum_win_4"};
    static constexpr const char* kTotal[] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    if (auto* base = make<uExtGUIInstantDisp>(L_TALLY_BASE, 12, 2100, 10, "insanm")) base->open();
    cQelSeatUnits::setDigitItems(make<uExtGUIInstantDisp>(L_TALLY_POCKETS, 13, 2101, 10, "insanm"), kPockets, 2,
                                 pockets);
    cQelSeatUnits::setDigitItems(make<uExtGUIInstantDisp>(L_TALLY_WIN, 14, 2102, 10, "insanm"), kWin, 4, unitWin);
    cQelSeatUnits::setDigitItems(make<uExtGUIInstantDisp>(L_TALLY_TOTAL, 15, 2103, 10, "insanm"), kTotal, 6, total);
    mTallyState = num(eTally::FirstPanel);
    mTallyCount = 0;
    mTallyComplete = false;
}

void uQelJpSatelliteNotice::showJackpotResult(s32 station) {
    (void)station;
    const cQelDataSatellite* s = seat();
    const s32 rank = s ? s->getHeldJpRank() : -1;
    static constexpr const char* kParts[] = {"insanm_NOM", "insanm_BRZ", "insanm_SIL", "insanm_GLD", "insanm_DRM"};
    static constexpr s32 kFrames[] = {4, 3, 2, 1, 0};
    // A missing seat or a rank outside 1 to 4 falls back to entry 0. Rank 3, for example, picks
    // insanm_GLD with item value 1.
    const u32 r = rank >= 1 && rank <= 4 ? static_cast<u32>(rank) : 0;
    if (auto* d = make<uExtGUIInstantDisp>(L_JP_RESULT, 10, 1000, 30, kParts[r])) {
        d->setItemValue(kFrames[r]);
        d->open();
    }
    // The value is taken now, while the figure is built later by move, once the result has opened.
    // A change of the seat's held value in between does not reach the screen.
    mFigureValue = s ? s->getHeldJpValue() : 0;
    mFigureShown = false;
}

void uQelJpSatelliteNotice::closeJackpotResult() {
    cQelSeatUnits::close(mLink[L_JP_RESULT]);
    cQelSeatUnits::close(mLink[L_FIGURE_COUNTER]);
    cQelSeatUnits::close(mLink[L_FIGURE_PANEL]);
}

bool uQelJpSatelliteNotice::isTitleGone() { return closedOrGone(L_TITLE); }
bool uQelJpSatelliteNotice::isSpeechGone() { return closedOrGone(L_SPEECH); }
bool uQelJpSatelliteNotice::isRuleGone() { return closedOrGone(L_RULE); }
bool uQelJpSatelliteNotice::isGameStartGone() { return closedOrGone(L_GAME_START); }
bool uQelJpSatelliteNotice::isNaviGone() { return closedOrGone(L_NAVI); }
bool uQelJpSatelliteNotice::isBallNoticeOpen() { return cQelSeatUnits::isOpen(mLink[L_BALL]); }
bool uQelJpSatelliteNotice::isBallNoticeGone() { return closedOrGone(L_BALL); }
bool uQelJpSatelliteNotice::isFinishGone() { return closedOrGone(L_FINISH); }

// Counts only the frames in which the widget is fully open, so the opening animation does not use
// up its time. The kill comes in a later call, after the closing has finished.
void uQelJpSatelliteNotice::timedClose(eLink which, s32 frames) {
    auto* d = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[which]);
    if (!d) return;
    if (d->isClosed()) {
        cQelSeatUnits::kill(mLink[which]);
        return;
    }
    if (d->isOpen() && ++mFrameCount >= frames) d->close();
}

void uQelJpSatelliteNotice::showFigure() {
    auto* counter = make<uQelGUICounterSize>(L_FIGURE_COUNTER, 3, 1300, 20, "fig_win");
    if (counter) {
        counter->setNumberParts("num", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6");
        counter->setDigitStyle(getDigitCount(mFigureValue));
        counter->setValue(mFigureValue);
        counter->setSize(0);
        counter->open();
    }
    const s32 digits = getDigitCount(mFigureValue);
    // The panel grows with the figure: 45 has two digits and takes layout 4, 250 takes layout 5,
    // and 1200 or more takes layout 6.
    const u32 panel = digits <= 2 ? 4u : digits == 3 ? 5u : 6u;
    if (auto* p = make<uQelGUIInstantDispSize>(L_FIGURE_PANEL, panel, 1200, 20, "insanm")) {
        p->setSize(0);
        p->open();
    }
    mFigureCount = 0;
    playModeSe(29);
}

void uQelJpSatelliteNotice::stepTally() {
    // The four tally links are consecutive in eLink, base first, so the panel index can be added
    // to L_TALLY_BASE. Reordering that enum breaks this.
    auto panel = [this](u32 i) { return cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_TALLY_BASE + i]); };
    switch (static_cast<eTally>(mTallyState)) {
        case eTally::FirstPanel:
        case eTally::SecondPanel:
        case eTally::ThirdPanel: {
            // State 1 watches panel 0 and state 3 watches panel 2. A panel that could not be made
            // is not waited for, so the sequence goes on without it.
            const u32 i = static_cast<u32>(mTallyState - num(eTally::FirstPanel));
            auto* shown = panel(i);
            if (shown && !shown->isOpen()) break;
            // The count is raised before the test, so the next panel opens on the 15th frame after
            // this one is open, and the total on the 25th, with its own sound.
            if (++mTallyCount > (mTallyState == num(eTally::ThirdPanel) ? 24 : 14)) {
                if (auto* next = panel(i + 1)) next->open();
                playSatelliteSe(mTallyState == num(eTally::ThirdPanel) ? 110 : 25);
                mTallyCount = 0;
                ++mTallyState;
            }
            break;
        }
        case eTally::WaitLastPanel:
            // isTallyComplete turns true here, with the last panel open, and stays true through
            // the hold and the closing.
            if (!panel(3) || panel(3)->isOpen()) {
                mTallyComplete = true;
                mTallyCount = 0;
                mTallyState = num(eTally::Hold);
            }
            break;
        case eTally::Hold:
            // The finished tally stands until the 120th frame, then all panels close together.
            if (++mTallyCount > 119) {
                for (u32 i = 0; i < 4; ++i)
                    if (auto* p = panel(i)) p->close();
                mTallyState = num(eTally::WaitClosed);
            }
            break;
        case eTally::WaitClosed: {
            bool closed = true;
            for (u32 i = 0; i < 4; ++i)
                if (auto* p = panel(i); p && !p->isClosed()) closed = false;
            // Nothing is killed until every existing panel has closed; None then makes
            // isTallyRemoved true.
            if (closed) {
                for (u32 i = 0; i < 4; ++i) cQelSeatUnits::kill(mLink[L_TALLY_BASE + i]);
                mTallyComplete = false;
                mTallyState = num(eTally::None);
            }
            break;
        }
        default: break;
    }
}

void uQelJpSatelliteNotice::move() {
    uQelJpNotice::move();
    if (auto* rule = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_RULE]); rule && rule->isClosed())
        cQelSeatUnits::kill(mLink[L_RULE]);
    timedClose(L_TITLE, 90);
    timedClose(L_FINISH, 60);
    if (auto* navi = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_NAVI])) {
        if (navi->isClosed()) {
            cQelSeatUnits::kill(mLink[L_NAVI]);
            cQelSeatUnits::kill(mLink[L_DIM]);
        } else if (navi->isOpen() && ++mFrameCount >= 61) {
            navi->close();
            cQelSeatUnits::close(mLink[L_DIM]);
        }
    }
    // Unlike timedClose, this counts from the first frame, open or not. Message 10020 stands for
    // 60 frames, then 10021 replaces it in the same widget for another 60. If the widget is still
    // not open by then, the close is tried again each frame.
    if (auto* speech = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_SPEECH])) {
        if (speech->isClosed()) {
            cQelSeatUnits::kill(mLink[L_SPEECH]);
        } else if (++mFrameCount >= 60) {
            if (mSpeechMessage < 10021) {
                speech->findItemInParts("setmlt", ++mSpeechMessage);
                mFrameCount = 0;
            } else if (speech->isOpen()) {
                speech->close();
            }
        }
    }
    if (auto* jp = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_JP_RESULT])) {
        // The figure waits for the result to be fully open, and mFigureShown keeps it from being
        // rebuilt on each following frame.
        if (jp->isOpen() && !mFigureShown) {
            showFigure();
            mFigureShown = true;
        }
        if (jp->isClosed()) cQelSeatUnits::kill(mLink[L_JP_RESULT]);
    }
    // The figure closes by itself after 60 open frames, but not while the jackpot result is still
    // linked. As that result is killed just above, the figure can start closing in the same frame.
    // Its panel follows it in both closing and removal.
    if (auto* fig = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_FIGURE_COUNTER])) {
        if (fig->isClosed()) {
            cQelSeatUnits::kill(mLink[L_FIGURE_COUNTER]);
            cQelSeatUnits::kill(mLink[L_FIGURE_PANEL]);
        } else if (fig->isOpen() && ++mFigureCount > 59 && !cQelSeatUnits::get(mLink[L_JP_RESULT])) {
            fig->close();
            cQelSeatUnits::close(mLink[L_FIGURE_PANEL]);
        }
    }
    stepTally();
    timedClose(L_BALL, 90);
}
