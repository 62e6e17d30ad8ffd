/*
 * Runs two cockpit parts as state machines that advance by one case per update, each comparing
 * what it shows with the seat's or the common block's data. The dice stock changes its own count
 * when an animation starts and reports to the seat data only once that animation has ended. The
 * ball counter does the reverse: its count rises at the end of a cycle, so a longer history starts
 * the next cycle by itself. Units are held through links that may be empty, and the waits treat a
 * missing unit as finished. In both parts reset kills the units and returns to phase 0, and the
 * destructors call it too.
 */
#include "game/satellite/seat/cQelCockpitSatelliteStock.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIVariable.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelCockpitSatellite::cQelCockpitSatelliteDiceStock, VxObject, 0);
VX_DTI_DEFINE(cQelCockpitSatellite::cQelCockpitSatelliteGameBalls, VxObject, 0);

namespace {
uQelGUIMultiDisp* cockpitSatelliteStockMulti(const UnitLink& link) {
    return static_cast<uQelGUIMultiDisp*>(link.get());
}

void play(const UnitLink& link, s32 sequence) {
    if (uQelGUIMultiDisp* d = cockpitSatelliteStockMulti(link)) d->playSequence(sequence, true);
}

// A missing unit counts as ended, so a phase waiting on it moves on instead of waiting forever.
bool ended(const UnitLink& link) {
    return !cockpitSatelliteStockMulti(link) || cockpitSatelliteStockMulti(link)->isAnimationEnd();
}
}  // namespace

// ---- Dice stock ----

cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::~cQelCockpitSatelliteDiceStock() { reset(); }

uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::getDiceUnit() const {
    return cockpitSatelliteStockMulti(mDice);
}
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::getCountUnit() const {
    return cockpitSatelliteStockMulti(mCount);
}
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::getFaceUnit() const {
    return cockpitSatelliteStockMulti(mFaceUnit);
}

void cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::reset() {
    for (UnitLink* link : {&mDice, &mCount, &mFaceUnit}) {
        if (uQelGUIMultiDisp* d = cockpitSatelliteStockMulti(*link)) d->setPlay(0);
        killLink(*link);
    }
    // These pointers were looked up inside the count unit, so they are dropped together with it;
    // build finds them again.
    mpDigitCount = nullptr;
    for (u32 i = 0; i < 2; ++i) mpDigitParts[i] = nullptr, mpDigitItems[i] = nullptr;
    m_uiPhase = 0;
    m_uiDiceCount = 0;
    m_uiFace = 0;
    m_uiAddCount = 0;
}

void cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::showDigits(s32 sequence) {
    // Lowest digit first: 37 gives 7 and 3 and sets the variable to 2, while 7 gives 7 and 0 and
    // sets it to 1, so a leading zero is not counted as a digit.
    mDigits[0] = m_uiDiceCount % 10;
    mDigits[1] = (m_uiDiceCount / 10) % 10;
    if (auto* var = static_cast<cGUIVarInt*>(mpDigitCount)) var->wrapValue(mDigits[1] != 0 ? 2 : 1, false);
    for (u32 i = 0; i < 2; ++i) {
        uExtGUI::playPart(mpDigitParts[i], sequence, true);
        // The digit pictures are consecutive sequences from kSeqDigit, so the digit itself is the
        // offset.
        uExtGUI::setItem(mpDigitItems[i], uExtGUI::kSeqDigit + static_cast<s32>(mDigits[i]));
    }
}

// The resting sequence depends on the count already changed by the caller: 1 with dice left, 10024
// with none.
void cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::playRest() { play(mDice, m_uiDiceCount != 0 ? 1 : 10024); }

// The face unit is left out because MoveFace waits for it on its own; adding and using dice
// animate only these two.
bool cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::unitsEnded() const { return ended(mDice) && ended(mCount); }

void cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::build() {
    auto* dice = static_cast<uQelGUIMultiDisp*>(
        mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\stkdice_dice", 50, 1400));
    auto* count = static_cast<uQelGUIMultiDisp*>(
        mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\stkdice_num", 50, 1401));
    auto* face = static_cast<uQelGUIMultiDisp*>(
        mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\stkdice_deme", 50, 1402));
    // The links are set before the null checks, so a unit that could not be placed simply leaves
    // its link empty and the later steps skip it.
    mDice = dice;
    mCount = count;
    mFaceUnit = face;
    if (dice) dice->setParts("insanm");
    if (count) {
        count->setParts("insanm");
        count->playSequence(1, false);
        mpDigitCount = count->findVariableByClass(&cGUIVarInt::DTI);
        static const char* const kParts[2] = {"insnum_1", "insnum_2"};
        for (u32 i = 0; i < 2; ++i) {
            mpDigitParts[i] = count->findAnimationPart(kParts[i]);
            mpDigitItems[i] = uExtGUI::findItem(mpDigitParts[i], "setnum");
        }
    }
    if (face) {
        face->setParts("insmlt");
        face->playSequence(1, false);
        face->setItemSequenceInParts("setmlt", 10020);
        // The face stays stopped until a roll starts it in the Shown phase.
        face->setPlay(0);
    }
    m_uiDiceCount = 0;
    // Opening shows the whole stock at once. The dice still queued for showing are reported as
    // shown in the same step, so that Shown does not add them again on top of a stock figure
    // already displayed.
    if (cQelDataSatellite* data = mpCockpit->getData(); data && data->getDiceStock() != 0) {
        m_uiDiceCount = data->getDiceStock();
        data->takeShownDice(data->getDiceToShow());
    }
    playRest();
    showDigits(1);
}

void cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::update() {
    cQelDataSatellite* data = mpCockpit ? mpCockpit->getData() : nullptr;
    switch (static_cast<ePhase>(m_uiPhase)) {
        case ePhase::Open:
        case ePhase::OpenAtOnce:
            build();
            if (auto* d = cockpitSatelliteStockMulti(mDice)) d->setPlay(1);
            if (auto* d = cockpitSatelliteStockMulti(mCount)) d->setPlay(1);
            // Open passes through Opening for one more update, while OpenAtOnce is shown straight
            // away. The old phase is read here before it is overwritten.
            m_uiPhase = m_uiPhase == phaseOf(ePhase::Open) ? phaseOf(ePhase::Opening) : kShown;
            break;
        case ePhase::Opening: m_uiPhase = kShown; break;
        case ePhase::Shown: {
            if (!data) break;
            // The requests are tested in a fixed order, using a die, then a roll, then added dice,
            // and each one leaves the switch, so only one animation cycle runs at a time.
            if (data->getSeatFlagByte() != 0) {
                if (m_uiDiceCount == 0) break;  // waits for a die to use
                // Chosen from the count before the die is taken off: 2 dice play 10022 and leave
                // 1, a single die plays 10023 and leaves 0.
                play(mDice, m_uiDiceCount >= 2 ? 10022 : 10023);
                --m_uiDiceCount;
                play(mCount, 10021);
                showDigits(10021);
                m_uiPhase = phaseOf(ePhase::UseDie);
                break;
            }
            if (data->getDiceMoveFlag() != 0) {
                play(mDice, 10025);
                m_uiFace = data->getDieFace();
                if (auto* face = cockpitSatelliteStockMulti(mFaceUnit)) {
                    face->setPlay(1);
                    // Each face has its own sub-sequence counted from 10020, so face 3 selects
                    // 10023. FaceRolling uses the same sum.
                    face->setSubSequence(static_cast<s32>(m_uiFace) + 10020);
                    face->playSequence(10020, true);
                }
                m_uiPhase = phaseOf(ePhase::MoveFace);
                break;
            }
            const u32 waiting = data->getDiceToShow() & 0xFF;
            // Nothing is added while dice are still in flight; the waiting ones are then taken as
            // one batch.
            if (waiting == 0 || data->getDiceInFlight() != 0) break;
            // Tested before the batch is added, so it tells whether the stock was empty until now.
            play(mDice, m_uiDiceCount != 0 ? 10021 : 10020);
            m_uiDiceCount += waiting;
            // The batch size is kept because more dice may start waiting during the animation.
            // With 3 shown and 2 waiting the count becomes 5, and later exactly 2 are reported as
            // shown.
            m_uiAddCount = waiting;
            play(mCount, 10020);
            showDigits(10020);
            mpCockpit->requestSe(58);
            m_uiPhase = phaseOf(ePhase::AddDice);
            break;
        }
        case ePhase::AddDice:
            if (!unitsEnded()) break;
            // Reported only now, after the animation; the displayed count has included these dice
            // since the batch began.
            if (data) data->takeShownDice(m_uiAddCount);
            playRest();
            play(mCount, 1);
            showDigits(1);
            mpCockpit->requestSe(27);
            m_uiPhase = kShown;
            break;
        case ePhase::MoveFace:
            if (!ended(mFaceUnit)) break;
            play(mFaceUnit, 1);
            m_uiPhase = phaseOf(ePhase::FaceRolling);
            break;
        case ePhase::FaceRolling: {
            // Stays here as long as the move flag is set, touching the unit only when the face
            // changes. When the flag clears, or the seat data is gone, the face stops and the dice
            // return to rest.
            if (data && data->getDiceMoveFlag() != 0) {
                const u32 face = data->getDieFace();
                if (face != m_uiFace) {
                    m_uiFace = face;
                    if (auto* d = cockpitSatelliteStockMulti(mFaceUnit))
                        d->setSubSequence(static_cast<s32>(face) + 10020);
                }
                break;
            }
            if (data) m_uiFace = data->getDieFace();
            if (auto* d = cockpitSatelliteStockMulti(mFaceUnit)) d->setPlay(0);
            playRest();
            m_uiPhase = kShown;
            break;
        }
        case ePhase::UseDie:
            if (!unitsEnded()) break;
            // The displayed count already fell when the animation began; the seat data follows
            // here.
            if (data) data->releaseShownDie();
            playRest();
            play(mCount, 1);
            showDigits(1);
            m_uiPhase = kShown;
            break;
        // A normal close spends one update each on Close and Closing and resets in the third;
        // starting at CloseAtOnce resets in the first.
        case ePhase::Close: m_uiPhase = phaseOf(ePhase::Closing); break;
        case ePhase::Closing: m_uiPhase = phaseOf(ePhase::CloseAtOnce); break;
        case ePhase::CloseAtOnce: reset(); break;
        default: break;
    }
}

// ---- Ball counter ----

cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::~cQelCockpitSatelliteGameBalls() { reset(); }

uExtGUICounter* cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::getCounter() const {
    return static_cast<uExtGUICounter*>(mCounter.get());
}

// The index is checked against the icons in use, not the array size, so a slot past the end of the
// strip gives null.
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::getIcon(u32 i) const {
    return i < mIconCount ? cockpitSatelliteStockMulti(mIcons[i]) : nullptr;
}

// Maps a ball's kind to its picture sequence. The table is not a plain offset: kind 4 gives 10025,
// kind 6 gives 10024, and kinds 5 and 7 share 10026. Any other kind gives -1, and the caller then
// sets no picture.
s32 cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(s32 kind) {
    static constexpr s32 kPictures[8] = {10020, 10021, 10022, 10023, 10025, 10026, 10024, 10026};
    return kind >= 0 && kind < 8 ? kPictures[kind] : -1;
}

void cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::placeIcon(u32 i, f32 offset) {
    // Recorded even when the icon is missing, because later shifts are computed from the stored
    // offset.
    mOffset[i] = offset;
    if (uQelGUIMultiDisp* icon = cockpitSatelliteStockMulti(mIcons[i])) icon->setPosition(offset, 0.0f);
}

void cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::createIcon(u32 ball, u32 priority, s32 sequence, f32 offset) {
    // The arrays hold kStrip + 1 = 11 entries, so a count of 10 may still fill index 10 and a
    // count of 11 is refused.
    if (mIconCount > kStrip) return;
    const cQelDataCommonSatellite* common = mpCockpit->getCommon();
    auto* icon = static_cast<uQelGUIMultiDisp*>(
        mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\history", 10, priority));
    // The slot is used up even if the unit could not be placed, which keeps slot numbers in step
    // with the balls.
    const u32 i = mIconCount++;
    mIcons[i] = icon;
    placeIcon(i, offset);
    if (!icon) return;
    icon->setParts("insmlt");
    const s32 picture = kindPicture(common ? common->getEntry(ball) : -1);
    if (picture >= 0) icon->setItemSequenceInParts("setmlt", picture);
    icon->playSequence(sequence, true);
    icon->setPlay(1);
}

// Kills the leftmost icon and moves links and offsets down one slot together, so each icon keeps
// its offset. With 10 icons, slots 1 to 9 become 0 to 8.
void cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::removeOldest() {
    if (mIconCount == 0) return;
    killLink(mIcons[0]);
    for (u32 i = 1; i < mIconCount; ++i) {
        mIcons[i - 1] = mIcons[i].get();
        mOffset[i - 1] = mOffset[i];
    }
    --mIconCount;
    // This slot still links the icon that has just moved down, so it is only cleared; killing it
    // would remove an icon still on the strip.
    mIcons[mIconCount] = nullptr;
}

void cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::clearIcons() {
    for (u32 i = 0; i < mIconCount; ++i) killLink(mIcons[i]);
    mIconCount = 0;
}

bool cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::iconsEnded() const {
    for (u32 i = 0; i < mIconCount; ++i)
        if (!ended(mIcons[i])) return false;
    return true;
}

void cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::reset() {
    killLink(mCounter);
    clearIcons();
    m_uiBallCount = 0;
    m_uiPhase = 0;
}

void cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::update() {
    const cQelDataCommonSatellite* common = mpCockpit ? mpCockpit->getCommon() : nullptr;
    // The history length is read afresh on each update, while m_uiBallCount is how many of those
    // balls are already displayed.
    const u32 history = common ? common->getEntryListLength() : 0;
    auto* counter = getCounter();
    switch (static_cast<ePhase>(m_uiPhase)) {
        case ePhase::Open: {
            counter = static_cast<uExtGUICounter*>(
                mpCockpit->placeUnit(new uExtGUICounterPlus(), "st\\cmn\\gui\\cntball", 10, 6000));
            mCounter = counter;
            if (counter) {
                counter->setParts("insanm");
                counter->setNumberParts("setnum", "insnum_1", "insnum_2");
                counter->setValue(0);
                counter->setDigitStyle(1);
                counter->open();
            }
            m_uiBallCount = history;
            if (counter) {
                counter->setDigitStyle(history > 9 ? 2 : 1);
                counter->setValue(history);
            }
            // Only the last ten entries get icons: a history of 13 starts at entry 3 and shows 3
            // to 12. Slots are 24 apart, from -216 for the first to 0 for the tenth.
            const u32 first = history > kStrip ? history - kStrip : 0;
            for (u32 k = 0; first + k < history && k < kStrip; ++k)
                createIcon(first + k, 6100 + k, 1, -static_cast<f32>(216 - 24 * static_cast<s32>(k)));
            m_uiPhase = phaseOf(ePhase::Opening);
            break;
        }
        case ePhase::Opening:
            // A missing counter does not hold up the part.
            if (!counter || counter->isOpen()) m_uiPhase = kShown;
            break;
        case ePhase::Shown:
            if (history == m_uiBallCount) break;
            // A history shorter than the strip is a new playfield game whose
            // empty list this seat did not see: the strip starts again from
            // it, rather than counting balls on past a list they are not in.
            if (history < m_uiBallCount) {
                clearIcons();
                // From zero, the entries of the new list are then taken one per cycle, beginning
                // with entry 0.
                m_uiBallCount = 0;
                if (counter) {
                    counter->setValue(0);
                    counter->setDigitStyle(1);
                }
                break;
            }
            // The tenth ball needs a second digit, so the style changes before NewBall sets the
            // value to 10.
            if (m_uiBallCount == 9 && counter) counter->setDigitStyle(2);
            m_uiPhase = phaseOf(ePhase::NewBall);
            break;
        case ePhase::NewBall:
            // The counter runs ahead by one here; m_uiBallCount itself rises only when the icon
            // has settled.
            if (counter) counter->setValue(m_uiBallCount + 1);
            // Above 9 the strip already holds ten balls, so room must be made first: the oldest
            // icon plays 10022, the others 10021.
            if (m_uiBallCount > 9) {
                for (u32 i = 0; i < mIconCount; ++i) play(mIcons[i], i == 0 ? 10022 : 10021);
                m_uiPhase = phaseOf(ePhase::ShiftStrip);
            } else {
                m_uiPhase = phaseOf(ePhase::AddIcon);
            }
            break;
        case ePhase::ShiftStrip:
            if (!iconsEnded()) break;
            removeOldest();
            for (u32 i = 0; i < mIconCount; ++i) {
                // Run after removeOldest, so i is already the new slot. Each icon's stored place
                // moves one slot left, for example from -192 to -216, as it goes back to its
                // resting sequence, and its priority is renumbered to match.
                placeIcon(i, mOffset[i] - 24.0f);
                play(mIcons[i], 1);
                if (uQelGUIMultiDisp* icon = cockpitSatelliteStockMulti(mIcons[i])) icon->setPriority(6100 + i);
            }
            m_uiPhase = phaseOf(ePhase::AddIcon);
            break;
        case ePhase::AddIcon:
            // A new icon enters at the right end of the strip and slides to
            // its slot (the tenth stays where it is made).
            createIcon(m_uiBallCount, 6110, 10020, 0.0f);
            // m_uiBallCount does not include the new ball yet, so counts 0 to 9 take the slide
            // path and higher ones go to StripFull.
            m_uiPhase = m_uiBallCount < kStrip ? phaseOf(ePhase::SlideWait1) : phaseOf(ePhase::StripFull);
            break;
        case ePhase::SlideWait1: m_uiPhase = phaseOf(ePhase::SlideWait2); break;
        case ePhase::SlideWait2: m_uiPhase = phaseOf(ePhase::SlideFirst); break;
        case ePhase::SlideFirst:
        case ePhase::Slide2:
        case ePhase::Slide3:
        case ePhase::Slide4:
        case ePhase::SlideLast: {
            // The steps add up to 24, one slot width, so the whole slide is 24 times the number of
            // slots to cross. With 7 balls shown that is 2 slots: 20, 12, 6, 6 and 4 bring the
            // icon to -48, the same place Open gives slot 7. Changing a step without keeping the
            // sum would leave the icons off their slots.
            static constexpr s32 kSteps[5] = {10, 6, 3, 3, 2};
            const f32 dx = static_cast<f32>((9 - static_cast<s32>(m_uiBallCount)) *
                                            kSteps[m_uiPhase - phaseOf(ePhase::SlideFirst)]);
            if (mIconCount > 0) placeIcon(mIconCount - 1, mOffset[mIconCount - 1] - dx);
            // Relies on SlideFirst to SlideEnd being consecutive numbers; the step table is
            // indexed the same way.
            ++m_uiPhase;
            break;
        }
        case ePhase::SlideEnd:
            // The zero test comes first because mIconCount - 1 would wrap around on an empty
            // strip.
            if (mIconCount == 0 || !ended(mIcons[mIconCount - 1])) break;
            play(mIcons[mIconCount - 1], 1);
            if (uQelGUIMultiDisp* icon = cockpitSatelliteStockMulti(mIcons[mIconCount - 1]))
                icon->setPriority(6100 + m_uiBallCount);
            // Raised after the priority is set, since the old count is the new icon's slot number.
            // If the history is still longer, Shown starts another cycle: 12 displayed of 15 takes
            // three.
            ++m_uiBallCount;
            m_uiPhase = kShown;
            break;
        case ePhase::StripFull:
            if (mIconCount == 0 || !ended(mIcons[mIconCount - 1])) break;
            play(mIcons[mIconCount - 1], 1);
            // On a full strip the newest icon is in slot 9 whatever the ball count, hence the
            // fixed priority.
            if (uQelGUIMultiDisp* icon = cockpitSatelliteStockMulti(mIcons[mIconCount - 1])) icon->setPriority(6109);
            ++m_uiBallCount;
            m_uiPhase = kShown;
            break;
        case ePhase::Close: reset(); break;
        default: break;
    }
}

// ---- Debug pages ----

void cQelCockpitSatellite::cQelCockpitSatelliteDiceStock::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Phase", &m_uiPhase);
    list->addMember<VX_TYPE_U32>(this, "サイコロ個数", &m_uiDiceCount);
    list->addMember<VX_TYPE_U32>(this, "残歩数", &m_uiFace);
    list->addMember<VX_TYPE_U32>(this, "追加予定数", &m_uiAddCount);
}

void cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Phase", &m_uiPhase);
    list->addMember<VX_TYPE_U32>(this, "球数", &m_uiBallCount);
}
