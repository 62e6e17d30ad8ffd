/*
 * Runs two parts of the seat's cockpit as phase machines, in which an update call handles one
 * phase and waits are spread over later calls. The map builds five units, then rests in Shown,
 * where it compares the seat data with what it last displayed and branches into the entry or the
 * fail sequence; both lead back to Shown. The help part keeps a single unit and swaps rule layouts
 * in it whenever its changed flag is raised. Units are reached through links that are checked for
 * null at each use, and closing either part goes through its reset.
 */
#include "game/satellite/seat/cQelCockpitSatelliteMap.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelCockpitSatellite::cQelCockpitSatelliteMap, VxObject, 0);
VX_DTI_DEFINE(cQelCockpitSatellite::cQelCockpitSatelliteHelp, VxObject, 0);

namespace {
// The cast is unchecked, so the link must hold a uQelGUIMultiDisp or nothing; an empty link stays
// null. counterOf has the same rule for counters.
uQelGUIMultiDisp* cockpitSatelliteMapMulti(const UnitLink& link) { return static_cast<uQelGUIMultiDisp*>(link.get()); }
uExtGUICounter* counterOf(const UnitLink& link) { return static_cast<uExtGUICounter*>(link.get()); }

void cockpitSatelliteMapPlayNamed(uExtGUI* unit, const char* name, s32 sequence) {
    if (unit) uExtGUI::playPart(unit->findAnimationPart(name), sequence, true);
}

// A missing unit counts as ended, so a phase waiting on it moves on instead of hanging.
bool partEnded(uExtGUI* unit, const char* name) { return !unit || unit->isPartAnimationEnd(name); }

void show(const UnitLink& link, bool on) {
    if (cUnit* unit = link.get()) unit->setDisplaySwitch(on);
}
}  // namespace

// ---- Map ----

cQelCockpitSatellite::cQelCockpitSatelliteMap::~cQelCockpitSatelliteMap() { reset(); }

uExtGUICounter* cQelCockpitSatellite::cQelCockpitSatelliteMap::getSquares() const { return counterOf(mSquares); }
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteMap::getMinimap() const {
    return cockpitSatelliteMapMulti(mMinimap);
}
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteMap::getIcon() const {
    return cockpitSatelliteMapMulti(mIcon);
}
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteMap::getBoard() const {
    return cockpitSatelliteMapMulti(mBoard);
}
uExtGUICounter* cQelCockpitSatellite::cQelCockpitSatelliteMap::getExtraSquares() const {
    return counterOf(mExtraSquares);
}

// Clears only the units and the phase. The visibility and seal flags set through the setters
// survive into the next Open.
void cQelCockpitSatellite::cQelCockpitSatelliteMap::reset() {
    for (UnitLink* link : {&mSquares, &mMinimap, &mIcon, &mBoard, &mExtraSquares}) killLink(*link);
    m_uiPhase = 0;
}

// Counts 1 to 7 map to 10022 to 10028, so 3 gives 10024, while 8 and 9 share 10029.
s32 cQelCockpitSatellite::cQelCockpitSatelliteMap::extraCountPicture(u32 count) {
    if (count >= 1 && count <= 7) return 10021 + static_cast<s32>(count);
    if (count == 8 || count == 9) return 10029;
    return 10021;
}

// mRed is recorded even without a counter, because showSquares compares against it to decide
// whether the number parts need swapping.
void cQelCockpitSatellite::cQelCockpitSatelliteMap::setDigits(bool red) {
    mRed = red ? 1 : 0;
    if (uExtGUICounter* squares = getSquares()) {
        if (red)
            squares->setNumberParts("setnum_RED", "insnum_RED_1", "insnum_RED_2");
        else
            squares->setNumberParts("setnum_BLU", "insnum_BLU_1", "insnum_BLU_2");
    }
}

// The number parts are swapped only when the count crosses the limit, and before style and value
// are set. Going from 11 to 10 turns red on and picks style 12, which only ten uses; 9 then takes
// style 11, and any blue number takes style 2.
void cQelCockpitSatellite::cQelCockpitSatelliteMap::showSquares() {
    const bool red = m_uiLastMile <= 10;
    if (red != (mRed != 0)) setDigits(red);
    if (uExtGUICounter* squares = getSquares()) {
        squares->setDigitStyle(!red ? 2 : m_uiLastMile == 10 ? 12 : 11);
        squares->setValue(m_uiLastMile);
    }
    setMarker();
}

void cQelCockpitSatellite::cQelCockpitSatelliteMap::setMarker() {
    // The count becomes a float before the subtraction, so more than 99 squares give a negative
    // position instead of an unsigned wrap: 99 left gives 0, 30 left gives 69, 120 left gives -21.
    if (uQelGUIMultiDisp* minimap = getMinimap())
        if (auto* var = static_cast<cGUIVarFloat*>(minimap->findVariableByName("move")))
            var->wrapValue(99.0f - static_cast<f32>(m_uiLastMile), false);
}

void cQelCockpitSatellite::cQelCockpitSatelliteMap::showExtraSquares() {
    // Only squares beyond 62 count as extra: 63 left gives 1 and 80 left gives 18. The test keeps
    // the unsigned subtraction from wrapping at 62 or fewer.
    m_uiExtendLastMile = m_uiLastMile >= 63 ? m_uiLastMile - 62 : 0;
    if (uExtGUICounter* extra = getExtraSquares()) {
        extra->setDigitStyle(m_uiExtendLastMile < 10 ? 1 : 2);
        extra->setValue(m_uiExtendLastMile);
    }
}

void cQelCockpitSatellite::cQelCockpitSatelliteMap::showExtraCount() {
    const cQelDataSatellite* data = mpCockpit->getData();
    const u32 count = data ? data->getExtraBoardCount() : 0;
    // The remembered count is capped to fit a byte, while the picture is chosen from the full
    // count. updateShown compares against the remembered one to notice a change.
    mExtraCount = static_cast<u8>(count > 255 ? 255 : count);
    if (uQelGUIMultiDisp* board = getBoard()) board->setItemSequenceInParts("setmlt", extraCountPicture(count));
}

void cQelCockpitSatellite::cQelCockpitSatelliteMap::applyVisibility() {
    const bool on = m_bMapVisible != 0;
    show(mSquares, on);
    show(mMinimap, on);
    // Outside an accepted entry the icon and extra squares are left as they are, so an icon hidden
    // after an entry ended is not brought back here. The seal affects the board alone.
    if (mAccepting) {
        show(mIcon, on);
        show(mExtraSquares, on);
    }
    show(mBoard, !m_bExtendSeal && on);
}

void cQelCockpitSatellite::cQelCockpitSatelliteMap::update() {
    cQelDataSatellite* data = mpCockpit ? mpCockpit->getData() : nullptr;
    // A phase set inside a case takes effect on the next call. Values without a case, 0 among
    // them, do nothing.
    switch (static_cast<ePhase>(m_uiPhase)) {
        case ePhase::Open: {
            m_uiLastMile = data ? data->getMapValue() : 0;
            auto* squares = static_cast<uExtGUICounter*>(
                mpCockpit->placeUnit(new uExtGUICounterPlus(), "st\\sugo\\gui\\cntgoal", 9, 1));
            mSquares = squares;
            mMinimap = mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\sugo\\gui\\minimap", 9, 0);
            auto* icon = static_cast<uQelGUIMultiDisp*>(
                mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\sugo\\gui\\minimap_boss_ic", 9, 3));
            mIcon = icon;
            auto* board = static_cast<uQelGUIMultiDisp*>(
                mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\sugo\\gui\\minimap_boss_cnt", 9, 2));
            mBoard = board;
            auto* extra = static_cast<uExtGUICounter*>(
                mpCockpit->placeUnit(new uExtGUICounterPlus(), "st\\sugo\\gui\\minimap_nokori", 9, 4));
            mExtraSquares = extra;
            if (icon) {
                icon->setParts("insanm");
                icon->playSequence(1, false);
            }
            if (board) {
                board->setParts("insmlt");
                board->playSequence(1, false);
                board->setItemSequenceInParts("setmlt", 1);
            }
            if (extra) {
                extra->setParts("insanm_base", "text_ato", "text_masu");
                extra->setNumberParts("setnum", "insnum_1", "insnum_2");
            }
            if (squares) squares->setParts("insanm_base", "insanm_txt0", "insanm_txt1");
            // Called without comparing first, since a new counter needs its number parts even when
            // mRed already has the right value from an earlier opening.
            setDigits(m_uiLastMile <= 10);
            showSquares();
            // The counter opens only after its parts, digits and value are set, so it never opens
            // on an unset number.
            if (squares) squares->open();
            showExtraSquares();
            m_uiPhase = phaseOf(ePhase::WaitSquaresOpen);
            break;
        }
        case ePhase::WaitSquaresOpen: {
            const uExtGUICounter* squares = getSquares();
            // An absent counter does not block the build; only one that exists and is still
            // opening does.
            if (squares && !squares->isOpen()) break;
            if (auto* minimap = getMinimap()) minimap->setPlay(1);
            // With both flags set, the entry is shown at once without its start animation. If only
            // the seat state flag is set, the map goes to Shown and the entry waits for
            // startExtendEntry.
            if (data && data->getSeatStateFlag() && data->getCombinedFlag()) {
                mAccepting = 1;
                if (auto* icon = getIcon()) icon->setPlay(1);
                if (auto* board = getBoard()) board->setPlay(1);
                showExtraCount();
                if (auto* extra = getExtraSquares()) extra->open();
                m_uiPhase = phaseOf(ePhase::WaitExtraOpen);
            } else {
                m_uiPhase = kShown;
            }
            // Comes after mAccepting is decided, because the icon and extra squares follow the
            // visibility only while it is set.
            applyVisibility();
            break;
        }
        case ePhase::WaitExtraOpen:
            if (!getExtraSquares() || getExtraSquares()->isOpen()) m_uiPhase = kShown;
            break;
        case ePhase::Shown: updateShown(data); break;
        case ePhase::EntryFailed:
            // Starting from 150, the first 149 calls only count down and the 150th goes on to the
            // animation. A count already at zero goes on immediately and is not decremented below
            // zero.
            if (m_uiExtendFailCount > 0 && --m_uiExtendFailCount > 0) break;
            cockpitSatelliteMapPlayNamed(getIcon(), "insanm", 3);
            cockpitSatelliteMapPlayNamed(getBoard(), "insmlt", 3);
            if (auto* board = getBoard()) board->setItemSequenceInParts("setmlt", 1);
            mpCockpit->requestSe(117);
            m_uiPhase = phaseOf(ePhase::WaitFailEnd);
            break;
        case ePhase::WaitFailEnd:
            // Icon and board play their fail sequences side by side, and both must end before
            // either is hidden.
            if (!partEnded(getIcon(), "insanm") || !partEnded(getBoard(), "insmlt")) break;
            show(mIcon, false);
            show(mBoard, false);
            m_uiPhase = kShown;
            break;
        case ePhase::EntryStart: {
            uQelGUIMultiDisp* icon = getIcon();
            cGUIInstAnimation* part = icon ? icon->findAnimationPart("insanm") : nullptr;
            // Waits until the icon's animation reaches frame 80 or ends, whichever comes first.
            // The end test keeps a shorter animation from blocking the phase, and a missing icon
            // or part passes straight through.
            if (part && part->mFrame < 80.0f && !icon->isPartAnimationEnd("insanm")) break;
            mpCockpit->requestSe(120);
            m_uiPhase = phaseOf(ePhase::EntryIconEnd);
            break;
        }
        case ePhase::EntryIconEnd:
            if (!partEnded(getIcon(), "insanm")) break;
            cockpitSatelliteMapPlayNamed(getIcon(), "insanm", 1);
            if (auto* board = getBoard()) board->setPlay(1);
            cockpitSatelliteMapPlayNamed(getBoard(), "insmlt", 2);
            // The board picture and the extra squares are brought up to date before the extra
            // counter opens, as they may have changed during the icon animation.
            showExtraCount();
            showExtraSquares();
            if (auto* extra = getExtraSquares()) extra->open();
            m_uiPhase = phaseOf(ePhase::WaitEntryShown);
            break;
        case ePhase::WaitEntryShown: {
            const uExtGUICounter* extra = getExtraSquares();
            // Both the board's sequence and the extra counter must be finished; only then is the
            // entry reported as ended through isExtendEntryEnd.
            if (!partEnded(getBoard(), "insmlt") || (extra && !extra->isOpen())) break;
            cockpitSatelliteMapPlayNamed(getBoard(), "insmlt", 1);
            showExtraCount();
            m_bExtendEntryEnd = 1;
            if (data) data->setCombinedFlag();
            m_uiPhase = kShown;
            break;
        }
        case ePhase::CloseAtOnce: reset(); break;
        default: break;
    }
}

// Checks run in a fixed order: visibility, extra board count, squares left, a requested entry,
// then an entry that closed. A change of squares returns early, so a pending entry request keeps
// its flag and is handled on a later call.
void cQelCockpitSatellite::cQelCockpitSatelliteMap::updateShown(cQelDataSatellite* data) {
    applyVisibility();
    if (!data) return;
    if (mAccepting && data->getExtraBoardCount() != mExtraCount) {
        showExtraCount();
        mpCockpit->requestSe(120);
    }
    const u32 lastMile = data->getMapValue();
    const uExtGUICounter* squares = getSquares();
    // Compares with the number the counter holds, falling back to the stored count when the
    // counter is gone.
    if (squares ? lastMile != squares->getValue() : lastMile != m_uiLastMile) {
        m_uiLastMile = lastMile;
        showSquares();
        if (mAccepting) showExtraSquares();
        return;
    }
    // The request is used up here, with three outcomes: an accepted entry whose combined flag is
    // already set ends at once, an accepted one without it starts the icon animation, and one not
    // accepted ends at once and sets the flag.
    if (m_bExtendEntryStart) {
        m_bExtendEntryStart = 0;
        mAccepting = data->getSeatStateFlag() ? 1 : 0;
        if (mAccepting && data->getCombinedFlag()) {
            m_bExtendEntryEnd = 1;
        } else if (mAccepting) {
            if (auto* icon = getIcon()) icon->setPlay(1);
            cockpitSatelliteMapPlayNamed(getIcon(), "insanm", 2);
            mpCockpit->requestSe(119);
            m_uiPhase = phaseOf(ePhase::EntryStart);
        } else {
            m_bExtendEntryEnd = 1;
            data->setCombinedFlag();
        }
        return;
    }
    // Goes on only when an entry was being accepted and the seat state flag has since dropped.
    if (!mAccepting || data->getSeatStateFlag()) return;
    // The entry has closed; it is shown no more.
    mAccepting = 0;
    // With the seat flag set the entry is taken away without the fail sequence, and the map stays
    // in Shown.
    if (data->getSeatFlag()) {
        show(mIcon, false);
        show(mBoard, false);
        if (auto* extra = getExtraSquares()) extra->close();
        return;
    }
    show(mBoard, !m_bExtendSeal && m_bMapVisible);
    if (auto* board = getBoard()) board->setItemSequenceInParts("setmlt", 1);
    // Must be set before the first EntryFailed call, which would skip the wait on a zero count.
    m_uiExtendFailCount = kFailFrames;
    mpCockpit->requestSe(118);
    if (auto* extra = getExtraSquares()) extra->close();
    m_uiPhase = phaseOf(ePhase::EntryFailed);
}

// ---- Help ----

const char* const cQelCockpitSatellite::cQelCockpitSatelliteHelp::kRulePaths[kRules] = {
    "st\\cmn\\gui\\rule_mini1", "st\\cmn\\gui\\rule_mini2", "st\\cmn\\gui\\rule_mini3", "st\\cmn\\gui\\rule_mini4",
    "st\\cmn\\gui\\rule_mini5", "st\\cmn\\gui\\rule_mini6", "st\\cmn\\gui\\rule_100",   "st\\cmn\\gui\\rule_pre"};

cQelCockpitSatellite::cQelCockpitSatelliteHelp::~cQelCockpitSatelliteHelp() {
    // The unit goes first because it may still be showing one of the layouts released next.
    reset();
    releaseRules();
}

uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteHelp::getUnit() const {
    return cockpitSatelliteMapMulti(mUnit);
}

const rGUI* cQelCockpitSatellite::cQelCockpitSatelliteHelp::getShownRule() const {
    return getUnit() ? getUnit()->getResource() : nullptr;
}

void cQelCockpitSatellite::cQelCockpitSatelliteHelp::releaseRules() {
    for (rGUI*& rule : mpRules) {
        if (rule) rule->release();
        // Clearing the pointer lets this run again, from loadRules or the destructor, without
        // releasing a layout twice.
        rule = nullptr;
    }
}

void cQelCockpitSatellite::cQelCockpitSatelliteHelp::loadRules() {
    // Layouts from an earlier load are given back before their pointers are overwritten. An entry
    // may end up null, which showRule has to allow for.
    releaseRules();
    for (u32 i = 0; i < kRules; ++i) mpRules[i] = mpCockpit ? mpCockpit->findLayout(kRulePaths[i]) : nullptr;
}

void cQelCockpitSatellite::cQelCockpitSatelliteHelp::reset() {
    // Has to come before killLink, since the link is what tells whether a page was up and its
    // touch area may need switching off.
    if (mUnit.get() && mpCockpit) mpCockpit->setTouchArea(cQelCockpitSatellite::ROW_HELP, false);
    killLink(mUnit);
    m_uiPhase = phaseOf(ePhase::Hidden);
}

bool cQelCockpitSatellite::cQelCockpitSatelliteHelp::requestOpen(bool premium) {
    // A refused request leaves the premium flag untouched as well.
    if (m_uiPhase != phaseOf(ePhase::Hidden)) return false;
    m_uiPhase = phaseOf(ePhase::Open);
    setPremium(premium);
    return true;
}

void cQelCockpitSatellite::cQelCockpitSatelliteHelp::setPremium(bool on) {
    if ((m_bPremium != 0) == on) return;
    m_bPremium = on ? 1 : 0;
    m_bChanged = 1;
}

// Looks at the first of three slots whose view is 0 and ignores the rest. Kinds 2 to 7 become rule
// indexes 0 to 5, so kind 5 selects index 3; kind 8 selects the extra rules. For other kinds, or
// when no slot qualifies, the last mini game is kept and the extra flag is dropped.
void cQelCockpitSatellite::cQelCockpitSatelliteHelp::refreshGame() {
    const cQelDataSatellite* data = mpCockpit->getData();
    const u32 miniGame = m_uiMiniGame;
    const u8 extra = m_bExtra;
    m_bExtra = 0;
    for (u32 slot = 0; data && slot < 3; ++slot) {
        if (mpCockpit->getSlotView(slot) != 0) continue;
        const u32 kind = data->getSlotGameKind(slot);
        if (kind >= 2 && kind <= 7) m_uiMiniGame = kind - 2;
        if (kind == 8) m_bExtra = 1;
        break;
    }
    // Only ever raises the flag, so a change of the premium setting still waiting to be drawn is
    // not lost.
    if (m_uiMiniGame != miniGame || m_bExtra != extra) m_bChanged = 1;
}

// The first call creates the unit from the rule's path and later calls only exchange its layout.
// If that layout was not loaded, the current one stays. The index must be below kRules, as it is
// not checked.
void cQelCockpitSatellite::cQelCockpitSatelliteHelp::showRule(u32 rule, bool minigame) {
    uQelGUIMultiDisp* unit = getUnit();
    if (!unit) {
        unit = static_cast<uQelGUIMultiDisp*>(mpCockpit->placeUnit(new uQelGUIMultiDisp(), kRulePaths[rule], 0, 1));
        mUnit = unit;
    } else if (mpRules[rule]) {
        unit->setResource(mpRules[rule]);
    }
    if (!unit) return;
    unit->setParts("insanm");
    if (minigame) unit->playSequence(10022, true);
    unit->setPlay(1);
}

void cQelCockpitSatellite::cQelCockpitSatelliteHelp::update() {
    // Without a cockpit even a close request has to wait, as the phases below use the pointer
    // unchecked.
    if (!mpCockpit) return;
    switch (static_cast<ePhase>(m_uiPhase)) {
        case ePhase::Open:
            if (m_bPremium) {
                showRule(RULE_PREMIUM, false);
            } else {
                refreshGame();
                if (m_bExtra)
                    showRule(RULE_EXTRA, false);
                else
                    showRule(m_uiMiniGame, true);
            }
            // setPremium and refreshGame may have raised the flag during opening. The page just
            // built already reflects them, and a flag left set would make Shown build it again.
            m_bChanged = 0;
            m_uiPage = 99;
            m_uiPhase = phaseOf(ePhase::EnableTouch);
            break;
        case ePhase::EnableTouch:
            mpCockpit->setTouchArea(cQelCockpitSatellite::ROW_HELP, true);
            m_uiPhase = kShown;
            break;
        case ePhase::Shown:
            // A pending change is drawn before touches are looked at, and restarts the page and
            // its wait, so a touch cannot flip a card about to be replaced.
            if (m_bChanged) {
                if (m_bPremium || m_bExtra)
                    showRule(RULE_EXTRA, false);
                else
                    showRule(m_uiMiniGame, true);
                m_uiPage = 99;
                m_uiPageWait = 0;
                m_bChanged = 0;
                break;
            }
            if (m_bPremium) break;
            refreshGame();
            // The extra rules have no second page here. If refreshGame has just switched to them,
            // the raised flag redraws the card on the next call.
            if (m_bExtra) break;
            // After a flip or a redraw, ten calls only count up and the eleventh is the first to
            // look at the touch area.
            if (m_uiPageWait < 10) {
                ++m_uiPageWait;
                break;
            }
            if (!mpCockpit->isTouched(cQelCockpitSatellite::ROW_HELP, cQelCockpitSatellite::AREA_HELP)) break;
            // 99 stands for no page chosen yet: the first touch gives 0, the next 1, then 0 again,
            // which plays sequences 10020 and 10021 in turn.
            m_uiPage = m_uiPage + 1 > 1 ? 0 : m_uiPage + 1;
            if (auto* unit = getUnit())
                uExtGUI::playPart(unit->findAnimationPart("insanm"), 10020 + static_cast<s32>(m_uiPage), true);
            m_uiPageWait = 0;
            break;
        case ePhase::CloseAtOnce: reset(); break;
        default: break;
    }
}

// ---- Debug pages ----

void cQelCockpitSatellite::cQelCockpitSatelliteMap::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    // The type tag has to agree with the field whose address is passed: the flags are u8, the
    // phase and counts u32. The same holds for the help page's list.
    list->addMember<VX_TYPE_U32>(this, "Phase", &m_uiPhase);
    list->addMember<VX_TYPE_U32>(this, "残マス数", &m_uiLastMile);
    list->addMember<VX_TYPE_U8>(this, "封印", &m_bExtendSeal);
    list->addMember<VX_TYPE_U8>(this, "エントリー終了", &m_bExtendEntryEnd);
    list->addMember<VX_TYPE_U32>(this, "追加マス数", &m_uiExtendLastMile);
}

void cQelCockpitSatellite::cQelCockpitSatelliteHelp::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_uiPhase", &m_uiPhase);
    list->addMember<VX_TYPE_U8>(this, "プレミアム", &m_bPremium);
    list->addMember<VX_TYPE_U8>(this, "エクストラ", &m_bExtra);
    list->addMember<VX_TYPE_U32>(this, "ミニゲーム", &m_uiMiniGame);
    list->addMember<VX_TYPE_U8>(this, "変更フラグ", &m_bChanged);
    list->addMember<VX_TYPE_U32>(this, "ページ", &m_uiPage);
    list->addMember<VX_TYPE_U32>(this, "ページ切替", &m_uiPageWait);
}
