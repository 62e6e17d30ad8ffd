/*
 * Runs two of the seat's displays as phase machines that handle one phase per update(): a gauge
 * with a counter, which gives way to a board when the first reserved entry is present, and a stock
 * picture for up to two reserved entries. Units are created through the cockpit's placeUnit and
 * held in links; a unit that is missing counts as ready, so the phases run on without it. In the
 * shown phase both compare the seat data, or its notices, with what they last took over. A change
 * that arrives during an animation therefore waits until the machine is back in that phase.
 */
#include "game/satellite/seat/cQelCockpitSatelliteJp.h"

#include "engine/core/VxPropertyList.h"
#include <algorithm>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/uGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelCockpitSatellite::cQelCockpitSatelliteJpGauge, VxObject, 0);
VX_DTI_DEFINE(cQelCockpitSatellite::cQelCockpitSatelliteJpStock, VxObject, 0);

namespace {
// Resting phase of the entry board, kept apart from kShown so that updateShown, which works on the
// gauge units, does not run while the board is up.
constexpr u32 kBoardShown = 100;
// A rise that starts at or above this value leaves the bar alone. No band in fillOf ends higher,
// so the bar is already at 100 there and only the counter has something new to show.
constexpr u32 kNoEffectsFrom = 30000;

// The cast is unchecked: pass only links that were filled with a uQelGUIMultiDisp, never mCounter.
// An empty link gives null, which the callers test.
uQelGUIMultiDisp* multi(const UnitLink& link) { return static_cast<uQelGUIMultiDisp*>(link.get()); }

// False for an empty link as well, so the opening phases test the link separately; otherwise a
// unit that could not be placed would hold them forever.
bool playing(const UnitLink& link) { return multi(link) && multi(link)->isPlaying(); }

// A layout's close plays through its "flow" variable; a layout without one
// (a plain panel) has no close to play and nothing to wait for: it would
// play on, and the station's next change of game, which waits for the
// cockpit, would wait with it.
bool closing(const UnitLink& link) {
    uQelGUIMultiDisp* unit = multi(link);
    return unit && unit->isPlaying() && unit->findVariableByName("flow");
}

void playNamed(uQelGUIMultiDisp* unit, const char* name, s32 sequence, bool restart) {
    if (unit) uExtGUI::playPart(unit->findAnimationPart(name), sequence, restart);
}

void place(uExtGUI* unit, f32 x, f32 y, f32 scale) {
    if (!unit) return;
    unit->setPosition(x, y);
    unit->mScale = VxVector4{scale, scale, scale, 0.0f};
}

// Counter style and part by value: 3 up to 999 ... 6 above 99999.
s32 counterStyle(u32 value) { return value <= 999 ? 3 : value <= 9999 ? 4 : value <= 99999 ? 5 : 6; }
}  // namespace

// ---- Jackpot gauge ----

cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::~cQelCockpitSatelliteJpGauge() { reset(); }

uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::getGaugeUnit() const { return multi(mGauge); }
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::getRankUpUnit() const { return multi(mRankUp); }
uExtGUICounter* cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::getCounter() const {
    return static_cast<uExtGUICounter*>(mCounter.get());
}
uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::getBoard() const { return multi(mBoard); }

// Drops all units at once, with no closing animation, from whatever phase is running. The cached
// rank and gauge value may stay, because buildGauge reads both again.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::reset() {
    for (UnitLink* link : {&mGauge, &mRankUp, &mCounter, &mBoard}) killLink(*link);
    m_uiPhase = 0;
}

// Maps a value to the bar position so that the rank's band covers 50 to 100. Rank 1 with 1500
// gives (1500 - 1000) * 50 / 1000 + 50 = 75. Ranks outside 0 to 4 use the nearest band. Only the
// upper end is clamped: 2500 at rank 1 stays at 100, while 500 falls below the band and gives 25.
f32 cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::fillOf(s32 rank, u32 value) {
    static constexpr u32 kBands[5][2] = {{350, 1000}, {1000, 2000}, {2000, 3000}, {3000, 4000}, {4000, 30000}};
    const u32 band = rank <= 0 ? 0 : rank >= 4 ? 4 : static_cast<u32>(rank);
    const f32 lower = static_cast<f32>(kBands[band][0]);
    const f32 upper = static_cast<f32>(kBands[band][1]);
    const f32 v = static_cast<f32>(std::min(value, kBands[band][1]));
    return (v - lower) * 50.0f / (upper - lower) + 50.0f;
}

// Slot 0 alone decides between gauge and board. Both tests are needed: kind -1 or value 0 each
// mean that there is no entry.
bool cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::entryPresent() const {
    const cQelDataSatellite* data = mpCockpit->getData();
    return data && data->getReservedKind(0) != -1 && data->getReservedValue(0) != 0;
}

// Recomputes the bar from m_iRank and m_uiGaugeValue, so both must be up to date before the call.
// The quiet form only sets the resting picture and the position; the other form adds the effects
// of a rise.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::setFill(bool quiet) {
    mFill = fillOf(m_iRank, m_uiGaugeValue);
    uQelGUIMultiDisp* gauge = multi(mGauge);
    if (!gauge) return;
    // The resting picture changes above 80, not at it: at rank 1 the value 1600 gives exactly 80
    // and still uses 10020.
    playNamed(gauge, "bar", mFill > 80.0f ? 10021 : 10020, false);
    if (auto* var = static_cast<cGUIVarFloat*>(gauge->findVariableByName("gauge"))) var->wrapValue(mFill, false);
    if (quiet) return;
    // This replaces the resting picture chosen above. GaugeChanging brings that picture back by
    // calling setFill(true) once the bar is visible.
    playNamed(gauge, "bar", 10022, false);
    playNamed(gauge, "plus", uExtGUI::kSeqReplay, true);
    playNamed(gauge, "star", uExtGUI::kSeqReplay, true);
    if (mFill > 80.0f) mpCockpit->requestSe(61);
}

// A rank outside 0 to 4 leaves the old pictures in place, whereas fillOf clamps such a rank to the
// nearest band.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::showRank(s32 rank) {
    uQelGUIMultiDisp* gauge = multi(mGauge);
    if (!gauge || rank < 0 || rank > 4) return;
    playNamed(gauge, "base", 10020 + rank, false);
    playNamed(gauge, "name", 10020 + rank, false);
}

void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::showCounter(u32 value) {
    uExtGUICounter* counter = getCounter();
    if (!counter) return;
    static const char* const kParts[4] = {"insmlt_3", "insmlt_4", "insmlt_5", "insmlt_6"};
    // The style is the digit count, held between 3 and 6, and also selects the part: 12345 gives
    // style 5 and therefore kParts[2], "insmlt_5".
    const s32 style = counterStyle(value);
    counter->setParts(kParts[style - 3]);
    counter->setDigitStyle(style);
    counter->setValue(value);
}

// Without seat data the gauge is built with rank 0 and value 0. The rank has to be read before
// setFill, which picks its band by it, and the fill is quiet so that opening plays no rise effects
// or sound.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::buildGauge() {
    const cQelDataSatellite* data = mpCockpit->getData();
    auto* gauge = static_cast<uQelGUIMultiDisp*>(
        mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\jplv_gauge", 10, 8100));
    mGauge = gauge;
    place(gauge, 601.0f, -2.0f, 0.8f);
    m_iRank = data ? data->getJpGaugeRank() : 0;
    showRank(m_iRank);
    m_uiGaugeValue = data ? data->getJpGaugeValue() : 0;
    setFill(true);
    auto* counter = static_cast<uExtGUICounter*>(
        mpCockpit->placeUnit(new uExtGUICounterPlus(), "st\\cmn\\gui\\jplv_mdl", 10, 8101));
    mCounter = counter;
    place(counter, 601.0f, -2.0f, 0.8f);
    // The link is already set, possibly to null; the later phases then skip the counter and wait
    // for the gauge alone.
    if (!counter) return;
    counter->setParts("insmlt_1");
    counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
    showCounter(m_uiGaugeValue);
}

// The value picks one of four layouts by its digit count, with three digits as the least. It is
// read once here, so a later change of the entry does not alter a board that is already up.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::buildBoard() {
    const cQelDataSatellite* data = mpCockpit->getData();
    const s32 kind = data ? data->getReservedKind(0) : -1;
    const u32 value = data ? data->getReservedValue(0) : 0;
    const char* path = value <= 999 ? "st\\cmn\\gui\\jplvboard_3"
        : value <= 9999             ? "st\\cmn\\gui\\jplvboard_4"
        : value <= 99999            ? "st\\cmn\\gui\\jplvboard_5"
                                    : "st\\cmn\\gui\\jplvboard_6";
    auto* board = static_cast<uQelGUIMultiDisp*>(mpCockpit->placeUnit(new uQelGUIMultiDisp(), path, 10, 8000));
    mBoard = board;
    if (!board) return;
    place(board, 632.0f, -1.0f, 0.75f);
    // Kinds 1 to 4 select 10021 to 10024; every other kind falls back to 10020.
    playNamed(board, "insanm_base", kind >= 1 && kind <= 4 ? 10020 + kind : 10020, false);
    static const char* const kDigits[6] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    // These limits must match those of the layout path above, so that the number of digits written
    // fits the layout that was loaded.
    const u32 shown = value > 99999 ? 6 : value > 9999 ? 5 : value > 999 ? 4 : 3;
    u32 rest = value;
    // Digits are written from the lowest up: 1234 puts 4 in insnum_1, 3 in insnum_2, 2 in insnum_3
    // and 1 in insnum_4. Short values get leading zeros, so 50 is written as 050. Digits beyond
    // the sixth are not written.
    for (u32 i = 0; i < shown; ++i, rest /= 10) {
        cGUIInstAnimation* part = board->findAnimationPart(kDigits[i]);
        uExtGUI::setItem(uExtGUI::findItem(part, "setnum"), uExtGUI::kSeqDigit + static_cast<s32>(rest % 10));
    }
}

// Starts a layout's close: 1 is used for the gauge, 3 for the board. A layout without the variable
// is left as it is, and closing() does not wait for it.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::setFlow(const UnitLink& link, s32 value) {
    if (uQelGUIMultiDisp* unit = multi(link))
        if (auto* var = static_cast<cGUIVarInt*>(unit->findVariableByName("flow"))) var->wrapValue(value, false);
}

// Open, Close and CloseBoard are entry points that no step here sets; the phases after them follow
// on their own. Each phase takes at least one update, so a close needs several even when there is
// nothing to wait for.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::update() {
    cQelDataSatellite* data = mpCockpit ? mpCockpit->getData() : nullptr;
    // Fetched before the switch, so it is stale once a phase builds or kills the counter. That is
    // why the open phase calls getCounter() again.
    uExtGUICounter* counter = getCounter();
    switch (static_cast<ePhase>(m_uiPhase)) {
        case ePhase::Open:
        case ePhase::OpenAtOnce:
            // The choice is made when opening starts. If an entry appears while the gauge is
            // opening, updateShown makes the switch afterwards.
            if (entryPresent()) {
                buildBoard();
                if (auto* board = multi(mBoard)) board->setPlay(1);
                m_uiPhase = phaseOf(ePhase::OpeningBoard);
            } else {
                buildGauge();
                if (auto* gauge = multi(mGauge)) gauge->setPlay(1);
                if (auto* c = getCounter()) c->open();
                m_uiPhase = phaseOf(ePhase::OpeningGauge);
            }
            break;
        case ePhase::OpeningGauge:
            // Both units must be ready, with a missing one counting as ready. Leaving earlier
            // would let updateShown change a gauge that is still opening.
            if ((!mGauge.get() || playing(mGauge)) && (!counter || counter->isOpen())) m_uiPhase = kShown;
            break;
        case ePhase::OpeningBoard:
            if (!mBoard.get() || playing(mBoard)) m_uiPhase = kBoardShown;
            break;
        case ePhase::Shown: updateShown(data); break;
        // Waits for the effects started by updateShown. The seat data is not read here, so a value
        // that changes meanwhile is noticed only after the return to kShown.
        case ePhase::GaugeChanging: {
            bool done = true;
            if (m_bRankUp) {
                // The count starts at 0 and is raised before the test, so updates 1 to 10 wait and
                // the 11th swaps the pictures.
                if (++m_uiRankUpFrames < 11) {
                    done = false;
                } else {
                    // The old rank's pictures stay until the rank-up has played.
                    showRank(m_iRank);
                    m_bRankUp = 0;
                }
            }
            if (uQelGUIMultiDisp* gauge = multi(mGauge)) {
                for (const char* name : {"plus", "star"}) {
                    cGUIInstAnimation* part = gauge->findAnimationPart(name);
                    // A layout without the part has nothing to wait for:
                    // the gauge would stay here, and the station's next
                    // change of game, which waits for the cockpit, with it.
                    if (!part) continue;
                    if (!uGUI::isInstanceVisible(part)) {
                        done = false;
                        continue;
                    }
                    if (part->getSequence() != 1) part->setSequence(1);
                }
                // Ends the 10022 effect on the bar and restores the resting picture. It also moves
                // the bar to the new rank's band when a rank change came without a change of
                // value.
                if (uGUI::isInstanceVisible(gauge->findAnimationPart("bar"))) setFill(true);
            }
            if (done && (!counter || !counter->isOpenRestart())) m_uiPhase = kShown;
            break;
        }
        case ePhase::Close:
            setFlow(mGauge, 1);
            m_uiPhase = phaseOf(ePhase::CloseCounter);
            break;
        case ePhase::CloseCounter:
            if (counter) counter->close();
            m_uiPhase = phaseOf(ePhase::WaitGaugeClosed);
            break;
        case ePhase::WaitGaugeClosed:
            // Both the gauge and the counter must have finished, since the next phase deletes them
            // and would cut off a close that is still playing.
            if (!closing(mGauge) && (!counter || counter->isClosed())) m_uiPhase = phaseOf(ePhase::CloseAtOnce);
            break;
        // Serves both as the end of the animated close and as a direct entry for closing without
        // animation.
        case ePhase::CloseAtOnce:
            killLink(mGauge);
            killLink(mCounter);
            killLink(mRankUp);
            m_uiPhase = phaseOf(ePhase::Hidden);
            break;
        case ePhase::CloseBoard:
            setFlow(mBoard, 3);
            m_uiPhase = phaseOf(ePhase::WaitBoardClosed);
            break;
        case ePhase::WaitBoardClosed:
            if (!closing(mBoard)) m_uiPhase = phaseOf(ePhase::CloseBoardAtOnce);
            break;
        case ePhase::CloseBoardAtOnce:
            killLink(mBoard);
            m_uiPhase = phaseOf(ePhase::Hidden);
            break;
        case ePhase::SwitchToBoard:
            setFlow(mGauge, 1);
            m_uiPhase = phaseOf(ePhase::SwitchCloseCounter);
            break;
        case ePhase::SwitchCloseCounter:
            if (counter) counter->close();
            m_uiPhase = phaseOf(ePhase::SwitchBuildBoard);
            break;
        // Unlike WaitGaugeClosed, this does not wait for the close to finish: the gauge goes and
        // the board comes two updates after SwitchToBoard. The old units are removed first, so
        // gauge and board are never linked together.
        case ePhase::SwitchBuildBoard:
            killLink(mGauge);
            killLink(mCounter);
            killLink(mRankUp);
            buildBoard();
            if (auto* board = multi(mBoard)) board->setPlay(1);
            m_uiPhase = phaseOf(ePhase::SwitchOpening);
            break;
        case ePhase::SwitchOpening:
            if (!mBoard.get() || playing(mBoard)) m_uiPhase = kBoardShown;
            break;
        default: break;
    }
}

// The shown gauge: the switch to the entry board, a rank-up, the value.
void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::updateShown(cQelDataSatellite* data) {
    if (!data) return;
    // Tested before the hold, so a held gauge still gives way to the board.
    if (entryPresent()) {
        m_uiPhase = phaseOf(ePhase::SwitchToBoard);
        return;
    }
    // Returns before the notice is cleared or a value is stored, so everything that happened
    // during the hold is handled in the first update after it.
    if (data->isJpGaugeHeld()) return;
    bool changed = false;
    if (data->isJpGaugeNotice()) {
        data->clearJpGaugeNotice();
        // The previous rank-up unit stays linked after it has played; it is removed here, before
        // its link can be filled again, or when the gauge closes.
        killLink(mRankUp);
        const s32 rank = data->getJpGaugeRank();
        // Only a rise is animated. showRank is then left to GaugeChanging, while a lower or equal
        // rank changes its pictures at once.
        if (rank > m_iRank) {
            auto* up = static_cast<uQelGUIMultiDisp*>(
                mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\jplv_up", 10, 8102));
            mRankUp = up;
            place(up, 601.0f, -2.0f, 0.8f);
            if (up) up->setPlay(1);
            m_uiRankUpFrames = 0;
            m_bRankUp = 1;
            mpCockpit->requestSe(55);
            mpCockpit->requestSe(62);
        } else {
            showRank(rank);
        }
        changed = true;
        // Stored before the value is handled, so that setFill below already uses the new rank's
        // band, even while the old pictures are still up.
        m_iRank = rank;
    }
    const u32 value = data->getJpGaugeValue();
    if (value != m_uiGaugeValue) {
        const u32 previous = m_uiGaugeValue;
        m_uiGaugeValue = value;
        // A drop moves the bar without effects. Going from 1800 to 1200 at rank 1 sets it from 90
        // to 60 with no sound.
        if (value < previous) {
            setFill(true);
            changed = true;
        } else if (previous < kNoEffectsFrom) {
            // Quiet during a rank-up, so the rise effects and sound 61 do not play on top of the
            // rank-up's own.
            setFill(m_bRankUp != 0);
            changed = true;
        }
    }
    // The counter keeps its own last value, so it also follows rises from 30000 on, which the bar
    // ignores.
    if (value != m_uiCounterValue) {
        m_uiCounterValue = value;
        showCounter(value);
        mpCockpit->requestSe(54);
        m_uiPhase = phaseOf(ePhase::GaugeChanging);
    } else if (changed) {
        m_uiPhase = phaseOf(ePhase::GaugeChanging);
    }
}

// ---- Jackpot stock ----

cQelCockpitSatellite::cQelCockpitSatelliteJpStock::~cQelCockpitSatelliteJpStock() { reset(); }

uQelGUIMultiDisp* cQelCockpitSatellite::cQelCockpitSatelliteJpStock::getStockUnit() const { return multi(mStock); }

// Empties both entries as well as the unit. An entry counts as free only with kind -1 and value 0,
// so both fields have to be cleared.
void cQelCockpitSatellite::cQelCockpitSatelliteJpStock::reset() {
    killLink(mStock);
    for (u32 i = 0; i < 2; ++i) mKind[i] = -1, mValue[i] = 0;
    m_uiCount = 0;
    m_uiPhase = 0;
}

void cQelCockpitSatellite::cQelCockpitSatelliteJpStock::play(s32 sequence) {
    if (uQelGUIMultiDisp* stock = multi(mStock)) stock->playSequence(sequence, true);
}

// A missing unit counts as ended; otherwise the add and use phases would never finish and the
// entries would never be shifted.
bool cQelCockpitSatellite::cQelCockpitSatelliteJpStock::ended() const {
    return !multi(mStock) || multi(mStock)->isAnimationEnd();
}

// The resting sequences are 1 for no entry, 10021 for one and 10023 for two. The others lead from
// one to the next, and each phase that plays one waits for ended() before it sets the resting
// sequence.
void cQelCockpitSatellite::cQelCockpitSatelliteJpStock::update() {
    cQelDataSatellite* data = mpCockpit ? mpCockpit->getData() : nullptr;
    auto present = [&](u32 i) { return data && data->getReservedKind(i) != -1 && data->getReservedValue(i) != 0; };
    switch (static_cast<ePhase>(m_uiPhase)) {
        case ePhase::Open: {
            auto* stock = static_cast<uQelGUIMultiDisp*>(
                mpCockpit->placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\stkjp", 50, 1500));
            mStock = stock;
            if (stock) stock->setParts("insanm");
            m_uiCount = 0;
            for (u32 i = 0; i < 2; ++i) {
                // Entries are packed to the front. m_uiCount is never above i here, so clearing
                // entry i cannot wipe one that was already copied.
                mKind[i] = -1, mValue[i] = 0;
                if (!present(i)) continue;
                mKind[m_uiCount] = data->getReservedKind(i);
                mValue[m_uiCount] = data->getReservedValue(i);
                ++m_uiCount;
            }
            play(m_uiCount == 1 ? 10021 : m_uiCount == 2 ? 10023 : 1);
            if (stock) stock->setPlay(1);
            m_uiPhase = kShown;
            break;
        }
        case ePhase::Shown: {
            if (!data) break;
            // A use goes before an addition. The added notice is not cleared in that case and is
            // handled once the use has played out.
            if (data->isReservedUsed()) {
                m_uiPhase = phaseOf(ePhase::UseRight);
                break;
            }
            if (!data->isReservedAddedNotice()) break;
            data->clearReservedAddedNotice();
            u32 copied = 0;
            for (u32 i = 0; i < 2; ++i) {
                // Entries that are already held are skipped, so a repeated notice with nothing new
                // copies nothing and starts no animation.
                if (mKind[i] != -1 || mValue[i] != 0 || !present(i)) continue;
                mKind[i] = data->getReservedKind(i);
                mValue[i] = data->getReservedValue(i);
                ++copied;
            }
            if (m_uiCount == 0 && copied == 1) {
                play(10020);
                mpCockpit->requestSe(57);
                m_uiCount = 1;
                m_uiPhase = phaseOf(ePhase::AddFirst);
            } else if (m_uiCount == 0 && copied == 2) {
                // When both arrive together, only the first entry's animation plays; AddBoth then
                // goes straight to the resting picture for two, without 10022.
                play(10020);
                mpCockpit->requestSe(57);
                m_uiCount = 2;
                m_uiPhase = phaseOf(ePhase::AddBoth);
            } else if (m_uiCount == 1 && copied == 1) {
                play(10022);
                mpCockpit->requestSe(57);
                m_uiCount = 2;
                m_uiPhase = phaseOf(ePhase::AddSecond);
            }
            break;
        }
        case ePhase::AddFirst:
            if (!ended()) break;
            play(10021);
            m_uiPhase = kShown;
            break;
        case ePhase::AddBoth:
        case ePhase::AddSecond:
            if (!ended()) break;
            play(10023);
            m_uiPhase = kShown;
            break;
        case ePhase::UseRight:
            if (m_uiCount == 1) {
                play(10025);
                m_uiPhase = phaseOf(ePhase::UseOnly);
            } else if (m_uiCount == 2) {
                play(10024);
                m_uiPhase = phaseOf(ePhase::UseFirstOfTwo);
            } else {
                m_uiPhase = kShown;
            }
            break;
        case ePhase::UseOnly:
            if (!ended()) break;
            play(1);
            m_uiPhase = phaseOf(ePhase::ShiftRights);
            break;
        case ePhase::UseFirstOfTwo:
            if (!ended()) break;
            play(10021);
            m_uiPhase = phaseOf(ePhase::ShiftRights);
            break;
        // Reached only after the use animation, so entries and count still describe the old state
        // while it plays. Kinds 2 and 4 become 4 and -1, and the count goes from 2 to 1.
        case ePhase::ShiftRights:
            mKind[0] = mKind[1], mValue[0] = mValue[1];
            mKind[1] = -1, mValue[1] = 0;
            // The use is taken from the seat data only now. Until then isReservedUsed is not asked
            // again, because the phase has not returned to kShown.
            if (data) data->takeReservedUse();
            if (m_uiCount > 0) --m_uiCount;
            m_uiPhase = kShown;
            break;
        default: break;
    }
}

// ---- Debug pages ----

void cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Phase", &m_uiPhase);
    list->addMember<VX_TYPE_U8>(this, "ランクUP", &m_bRankUp);
    // The bar and the counter keep separate last values, so the page lists both.
    list->addMember<VX_TYPE_U32>(this, "ゲージ", &m_uiGaugeValue);
    list->addMember<VX_TYPE_U32>(this, "枚数", &m_uiCounterValue);
}

void cQelCockpitSatellite::cQelCockpitSatelliteJpStock::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Phase", &m_uiPhase);
    list->addMember<VX_TYPE_U32>(this, "現在の個数", &m_uiCount);
}
