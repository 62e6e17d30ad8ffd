/*
 * Moves each icon through one fixed frame order: the member's start operation fills in seat, path
 * and timing through begin(), startup() binds the effect list, and move() advances the flight,
 * offers the frame to the program's step hook, then lands and ends the icon. Members differ mainly
 * in their path, in whether they land at the flight's end or at arrival, and in what land() calls
 * on the seat data. The apply-item icon has its own move(). The telop is a separate GUI unit whose
 * move() runs a small phase machine once start() has armed it.
 */
#include "game/common/uQelEffectGUI.h"

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/gui/rGUI.h"

VX_DTI_DEFINE(uQelEffectShootBase, uCameraEffect, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelEffectGUIGetDice, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetDiceExtra, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetDiceMiniGame, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetDicePremium, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetJpFromBoss, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetJpFromDesert, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetLittleStar, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetDiceWinners, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIGetDiceBase, uQelEffectShootBase, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelEffectGUIGetDiceJpWait, uQelEffectGUIGetDiceBase, 0);
VX_DTI_DEFINE(uQelEffectGUIApplyItem, uQelEffectShootBase, 0);
VX_DTI_DEFINE(uQelEffectGUIShootBase, uExtGUI, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelEffectGUIBetWinRate, uQelEffectGUIShootBase, 0);

// One set of hooks shared by all icons. Each is tested before its call, so any of them may stay
// null.
uQelEffectShootBase::ProgramServices uQelEffectShootBase::sProgram;

namespace {
constexpr f32 kZ = 700.0f;

// The resident resource of the class and path with one reference, or null.
template <class R>
R* lookUpResident(const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources && path ? resources->getResource(&R::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    // A resource of another class gives its reference back here. Without the check the cast below
    // would hand out a pointer of the wrong type.
    if (r && !r->isKindOf(&R::DTI)) {
        r->release();
        r = nullptr;
    }
    return static_cast<R*>(r);
}
}  // namespace

// ---- Flight ----

// The unit keeps moving from its creation: a creator that never places the
// icon at its start still sees it fly and land.
uQelEffectShootBase::uQelEffectShootBase() { mGravityCoef = 0.1f; }

uQelEffectShootBase::~uQelEffectShootBase() = default;

// Null without the hook or while the seat still holds its initial 0xFFFFFFFF, so callers test the
// result before they use it.
cQelSeatWins* uQelEffectShootBase::getData() const {
    return sProgram.mSeatData && m_uiSeat != 0xFFFFFFFFu ? sProgram.mSeatData(m_uiSeat) : nullptr;
}

// Reads m_uiSeat, so a start operation must store the seat before it asks for the view. Without
// the hook the answer is 0, the large view.
s32 uQelEffectShootBase::getSlotView(u32 slot) const {
    return sProgram.mSlotView ? sProgram.mSlotView(m_uiSeat, slot) : 0;
}

void uQelEffectShootBase::requestSe(s32 number) {
    if (sProgram.mSeatSound) sProgram.mSeatSound(m_uiSeat, number);
}

// Rewinds the flight and the arrival but leaves m_bDone alone, so an icon that has already landed
// does not land a second time.
void uQelEffectShootBase::setTiming(u32 flightFrames, u32 holdFrames) {
    m_uiFlightFrames = flightFrames;
    m_uiHoldFrames = holdFrames;
    m_uiFlightFrame = 0;
    m_bArrived = 0;
}

// Even seats draw in view 0x20, odd seats in 0x800. The hold is 5 frames for every icon started
// through here.
void uQelEffectShootBase::begin(u32 seat, f32 sx, f32 sy, f32 ex, f32 ey, u32 frames) {
    m_uiSeat = seat;
    setDrawView((seat & 1) ? 0x800u : 0x20u);
    setOrigin(640.0f, 360.0f, kZ);
    setStart(sx, sy, kZ);
    setEnd(ex, ey, kZ);
    setTiming(frames, 5);
    if (isScaled()) {
        mScale = VxVector4{3.0f, 3.0f, 3.0f, 0.0f};
        mParticleScale = 1.5f;
    }
}

void uQelEffectShootBase::stepFlight() {
    if (m_uiFlightFrame < m_uiFlightFrames) {
        ++m_uiFlightFrame;
        // The count is raised first, so t runs from 1/n to exactly 1 and the last step lies on the
        // end point. With zero flight frames this branch is skipped and nothing divides by zero.
        const f32 t = static_cast<f32>(m_uiFlightFrame) / static_cast<f32>(m_uiFlightFrames);
        const f32 px = mStart.x + (mEnd.x - mStart.x) * t;
        const f32 py = mStart.y + (mEnd.y - mStart.y) * t;
        // The offset is origin minus position, not the reverse: a point at (640, 470) with the
        // origin at (640, 360) gives (0, -110).
        mOfs = VxVector4{mOrigin.x - px, mOrigin.y - py, kZ, 0.0f};
        return;
    }
    mOfs = VxVector4{mOrigin.x - mEnd.x, mOrigin.y - mEnd.y, kZ, 0.0f};
    // With 20 flight and 5 hold frames, steps 21 to 25 count the hold down and step 26 raises the
    // arrival.
    if (m_uiHoldFrames > 0)
        --m_uiHoldFrames;
    else
        m_bArrived = 1;
}

// Sets only the offset and does not rewind the flight: the next step goes on from the current
// frame count.
void uQelEffectShootBase::placeAtStart() {
    setMove(true);
    mOfs = VxVector4{mOrigin.x - mStart.x, mOrigin.y - mStart.y, kZ, 0.0f};
    requestPlaceSound();
}

void uQelEffectShootBase::startup() {
    uCameraEffect::startup();
    // The path is asked for once, here, so whatever it depends on, such as the star's variant,
    // must be set before startup. The lookup's reference is dropped after the list has been handed
    // over.
    if (rEffectList* list = lookUpResident<rEffectList>(getEffectListPath())) {
        setEffectList(list);
        list->release();
    }
}

void uQelEffectShootBase::move() {
    uCameraEffect::move();
    stepFlight();
    // The hook sees the icon after this frame's flight step. When it returns true, the landing and
    // the ending below are both skipped for the frame.
    if (sProgram.mStep && sProgram.mStep(*this)) return;
    // With 20 and 5 frames, a member that lands at the flight's end does so on step 20, one that
    // lands on arrival on step 26. isFlightEnd() stays true through the hold, so without the flag
    // land() would credit the seat again on each frame.
    if (!m_bDone && (landsOnArrival() ? isArrived() : isFlightEnd())) {
        m_bDone = 1;
        land(getData());
    }
    if (!isArrived()) return;
    // An icon without its effect list has no life of its own to run out.
    if (killedOnArrival() || !getEffectList())
        kill();
    else if (mLifeFrame != 2)
        mLifeFrame = 2;
}

// ---- Members ----

void uQelEffectGUIGetDice::start(u32 seat, u32) { begin(seat, 640.0f, 470.0f, 350.0f, 360.0f, 20); }

void uQelEffectGUIGetDice::land(cQelSeatWins* data) {
    if (data) data->releaseGetDice();
}

void uQelEffectGUIGetDiceExtra::start(u32 seat) { begin(seat, 640.0f, 300.0f, 340.0f, 190.0f, 20); }

void uQelEffectGUIGetDiceExtra::land(cQelSeatWins* data) {
    if (data) data->releaseExtraDice();
}

void uQelEffectGUIGetDiceMiniGame::start(u32 seat, u32 slot, s32 kind, u32 count) {
    // Stored ahead of begin() because getSlotView() below reads it.
    m_uiSeat = seat;
    static constexpr f32 kFrom[3][2] = {{660.0f, 390.0f}, {1040.0f, 425.0f}, {1040.0f, 550.0f}};
    const s32 view = getSlotView(slot);
    // A view outside 0 to 2 falls back to the first row, which keeps the table index in range.
    const u32 v = view >= 0 && view < 3 ? static_cast<u32>(view) : 0;
    begin(seat, kFrom[v][0], kFrom[v][1], 340.0f, 190.0f, 15);
    m_iSlot = static_cast<s32>(slot);
    m_iKind = kind;
    m_uiCount = count;
    // Adds the dice at the start; land() later releases the same count. Without seat data the icon
    // flies all the same and nothing is added.
    if (cQelSeatWins* data = getData())
        for (u32 i = 0; i < count; ++i) data->addDie();
}

void uQelEffectGUIGetDiceMiniGame::land(cQelSeatWins* data) {
    if (data) data->releaseDice(m_uiCount);
}

void uQelEffectGUIGetDicePremium::start(u32 seat, u32) { begin(seat, 640.0f, 300.0f, 340.0f, 190.0f, 20); }

void uQelEffectGUIGetDicePremium::land(cQelSeatWins* data) {
    if (data) data->releasePremiumDie();
}

void uQelEffectGUIGetJpFromBoss::start(u32 seat) { begin(seat, 640.0f, 145.0f, 230.0f, 550.0f, 20); }

// The seat data keeps the boss's jackpot only while its seat flag is
// latched (the boss battle's jackpot right). Held, then registered as a
// right of the boss battle (source 2), which its settlement makes a plain
// right; a right only held would be lost when the settlement clears the
// gauge.
void uQelEffectGUIGetJpFromBoss::land(cQelSeatWins* data) {
    if (!data) return;
    data->holdRightA();
    data->releaseHeldRightA();
}

// Goes through the jingle hook, not through requestSe() as the dice icons do.
void uQelEffectGUIGetJpFromBoss::requestPlaceSound() {
    if (sProgram.mSeatJingle) sProgram.mSeatJingle(m_uiSeat, 5);
}

void uQelEffectGUIGetJpFromDesert::start(u32 seat, u32 slot, s32 kind, u32 value) {
    m_uiSeat = seat;
    static constexpr f32 kFrom[3][2] = {{640.0f, 485.0f}, {975.0f, 395.0f}, {305.0f, 395.0f}};
    const s32 view = getSlotView(slot);
    const u32 v = view >= 0 && view < 3 ? static_cast<u32>(view) : 0;
    // View 1 has by far the longest path, about 596 units against 251 and 217 for the others, and
    // gets 25 frames instead of 20.
    begin(seat, kFrom[v][0], kFrom[v][1], 410.0f, 585.0f, v == 1 ? 25 : 20);
    m_iSlot = static_cast<s32>(slot);
    m_iKind = kind;
    m_uiValue = value;
}

// The desert minigame's jackpot: held and registered as its right
// (source 8), made a plain right when the minigame is settled.
void uQelEffectGUIGetJpFromDesert::land(cQelSeatWins* data) {
    if (!data) return;
    data->holdRightB();
    data->releaseHeldRightB();
}

void uQelEffectGUIGetLittleStar::startFromSlotA(u32 seat, u32 slot, u32 count) {
    m_uiSeat = seat;
    static constexpr f32 kFrom[3][2] = {{545.0f, 545.0f}, {967.0f, 468.0f}, {968.0f, 585.0f}};
    const s32 view = getSlotView(slot);
    const u32 v = view >= 0 && view < 3 ? static_cast<u32>(view) : 0;
    // start() keeps whatever start point the icon had; the point for this slot's view is written
    // over it right after, before any flight step uses it.
    start(seat, slot, count);
    setStart(kFrom[v][0], kFrom[v][1], kZ);
}

void uQelEffectGUIGetLittleStar::startFromSlotB(u32 seat, u32 slot, u32 count) {
    m_uiSeat = seat;
    static constexpr f32 kFrom[3][2] = {{640.0f, 378.0f}, {996.0f, 420.0f}, {996.0f, 537.0f}};
    const s32 view = getSlotView(slot);
    const u32 v = view >= 0 && view < 3 ? static_cast<u32>(view) : 0;
    start(seat, slot, count);
    setStart(kFrom[v][0], kFrom[v][1], kZ);
}

// A caller that comes here directly must have set the start point, since begin() is given the one
// already stored. Counts add up: two calls with 1 and 2 land as 3.
void uQelEffectGUIGetLittleStar::start(u32 seat, u32, u32 count) {
    const VxVector4 from = mStart;
    begin(seat, from.x, from.y, 877.0f, 130.0f, 15);
    m_uiCount += count;
}

void uQelEffectGUIGetLittleStar::land(cQelSeatWins* data) {
    if (data) data->addGaugeLevel(m_uiCount);
}

void uQelEffectGUIGetDiceWinners::land(cQelSeatWins* data) {
    if (data) data->releaseDice(m_uiCount);
}

void uQelEffectGUIGetDiceJpWait::releaseDice(cQelSeatWins* data) {
    if (data) data->releaseDice(m_uiCount);
}

// Lives 30 frames after arrival, and goes once its effect has run 75.
void uQelEffectGUIApplyItem::move() {
    // Replaces the shared move(), so neither the program's step hook nor land() runs for this
    // icon.
    uCameraEffect::move();
    stepFlight();
    if (!isArrived()) return;
    if (!getEffectList() || mTimer > kEndTimer) {
        kill();
        return;
    }
    // The flag lets the life be set to 30 once, on the first frame after arrival, and not again on
    // each later one.
    if (!m_bDone) {
        m_bDone = 1;
        mLifeFrame = 30;
    }
}

// ---- Win-rate telop ----

void uQelEffectGUIShootBase::startup() {
    // The layout is loaded during startup, so the rate must be set before it; a later setRate()
    // does not change the sequence already chosen.
    uExtGUI::startup();
    loadLayout();
}

// One shot per object: mStarted is not cleared again here, so a second call does nothing.
void uQelEffectGUIShootBase::start() {
    if (mStarted) return;
    mStarted = 1;
    m_uiPhase = ePhase::Start;
}

void uQelEffectGUIShootBase::move() {
    uExtGUI::move();
    if (!mStarted) return;
    switch (m_uiPhase) {
        case ePhase::Start:
            startPlayback(true);
            resetShown();
            m_uiPhase = ePhase::Showing;
            break;
        case ePhase::Showing:
            // Counted before the test, so the win-rate telop, with its limit of 12, leaves this
            // phase on its 13th showing frame, when the count reaches 13.
            countFrame();
            if (isShownOver()) m_uiPhase = ePhase::WaitEnd;
            break;
        case ePhase::WaitEnd:
            // The playback is stopped only after the part's animation has ended, however long ago
            // the frame count ran out.
            if (!isPartAnimationEnd("insanm")) break;
            startPlayback(false);
            mFinished = 1;
            m_uiPhase = ePhase::Finished;
            break;
        default: break;
    }
}

void uQelEffectGUIBetWinRate::loadLayout() {
    rGUI* layout = lookUpResident<rGUI>("st\\mini\\cmn\\gui\\win_x_eff");
    if (!layout) return;
    bindLayout(layout);
    layout->release();
    // Rate 2 takes 10021, rate 3 takes 10022, and any other value, the initial 0 included, takes
    // 10020.
    setPartSequenceByName("insanm", m_uiRate == 2 ? 10021 : m_uiRate == 3 ? 10022 : 10020);
}
