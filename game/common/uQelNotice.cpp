/*
 * Runs short announcements through a shared step machine and defines the notices built on it. For
 * those, startup() binds the layout and picks the look, then each move() runs step(), which opens
 * the notice, lets hold() decide how long it stays, closes it and kills it. A constant rule per
 * notice supplies layout, hold mode, frame count and opening sound, while subclasses hook in
 * through onHeld(), onClose() and canKill(). The achievement and lucky banners stand outside this
 * machine.
 */
#include "game/common/uQelNotice.h"

#include "engine/core/VxRandom.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelEffectGUI.h"

// ---- The step machine ----

QelNoticeHooks::SeatSound QelNoticeHooks::sSeatSound = nullptr;

// The cast yields null for a null target or another kind of unit, and then nothing happens.
void qelLaunchNoticeTarget(cUnit* target) {
    if (auto* icon = dynamic_cast<uQelEffectShootBase*>(target)) icon->placeAtStart();
}

// Called once per step while the notice is held; true ends the hold. With FRAMES and N = 31,
// mFrames starts at 0 and the 31st call returns true. A close request stays set, so one made
// during the 30 counted steps of MIN_THEN_REQUEST takes effect on the 31st call.
template <class Base>
bool tQelNotice<Base>::hold() {
    switch (mRule.mHold) {
        case QelNoticeHold::FRAMES: return ++mFrames >= mRule.mFrames;
        case QelNoticeHold::MIN_THEN_REQUEST:
            if (mFrames < 30) {
                ++mFrames;
                return false;
            }
            return mCloseRequest != 0;
        case QelNoticeHold::UNTIL_REQUEST: return mCloseRequest != 0;
        case QelNoticeHold::COUNTDOWN:
            // The test keeps the unsigned count from wrapping: N = 3 ends on the third call, N = 0
            // on the first.
            if (mFrames > 0) --mFrames;
            return mFrames == 0;
    }
    return false;
}

// Does one step per frame, except that a notice with no look to wait for applies it and opens in
// the same call.
template <class Base>
void tQelNotice<Base>::step() {
    switch (mStep) {
        case eStep::ApplyLook:
            if (!applyLook()) return;
            mStep = eStep::Open;
            if (waitsForLook()) return;  // opens in the next frame step
            [[fallthrough]];
        case eStep::Open:
            Base::open();
            if (mRule.mOpenSe >= 0) playSe(mRule.mOpenSe);
            mStep = eStep::WaitOpen;
            return;
        case eStep::WaitOpen:
            if (!Base::isOpen()) return;
            // Only COUNTDOWN starts from N; the other modes count up from 0. Counting begins in
            // the next frame step.
            mFrames = mRule.mHold == QelNoticeHold::COUNTDOWN ? mRule.mFrames : 0;
            mStep = eStep::Hold;
            return;
        case eStep::Hold: {
            const bool done = hold();
            // Runs after the count and before onClose(), so it is also called in the step that
            // ends the hold.
            onHeld();
            if (!done) return;
            onClose();
            mStep = eStep::WaitClosed;
            return;
        }
        case eStep::WaitClosed:
            if (Base::isClosed() && canKill()) Base::kill();
            return;
        default: return;
    }
}

// step() and hold() are defined in this file, so each base used with tQelNotice needs its
// instantiation here to link.
template class tQelNotice<uExtGUIInstantDisp>;
template class tQelNotice<uQelGUIInstantDispSize>;

namespace {
constexpr QelNoticeHold kFrames = QelNoticeHold::FRAMES;
constexpr QelNoticeHold kRequest = QelNoticeHold::UNTIL_REQUEST;

// Notices keep a reference to their rule, not a copy, so the rules must have static storage. The
// -1 in each of them means that no opening sound is played.
const QelNoticeRule kBetTime{"st\\mini\\cmn\\gui\\bettime", kFrames, 31, -1};
// The move line of the flying dice the won-dice notice sends.
constexpr u32 kFlyingDiceLine = 14;
const QelNoticeRule kGetDice{"st\\cmn\\ntc\\gui\\get_dice", kFrames, 61, -1};
const QelNoticeRule kDrask{"st\\cmn\\ntc\\gui\\ntc_pk", kFrames, 61, -1};
const QelNoticeRule kBossRight{"st\\cmn\\gui\\get_boss", QelNoticeHold::MIN_THEN_REQUEST, 30, -1};
const QelNoticeRule kGameEnd{"st\\cmn\\gui\\startend_end", kFrames, 31, -1};
const QelNoticeRule kJackpotRight{"st\\cmn\\gui\\get_jp", QelNoticeHold::MIN_THEN_REQUEST, 30, -1};
const QelNoticeRule kGameStart{"st\\cmn\\gui\\startend_start", kFrames, 31, -1};
}  // namespace

// ---- uQelNoticeBetTime ----

VX_DTI_DEFINE(uQelNoticeBetTime, uExtGUIInstantDisp, 0);

// The mask gives a variant from 0 to 3, fixed for the notice's life; startup() uses it for both
// items so that they match.
uQelNoticeBetTime::uQelNoticeBetTime() : tQelNotice(kBetTime), mVariant(static_cast<s32>(gRandom.next() & 3)) {
    setScreenLayer(10);
    setPriority(7200);
}

void uQelNoticeBetTime::startup() {
    bindLayout();
    setParts("insmlt_cha", "insmlt_base");
    findItemInParts("setmlt_cha", kSeqLook + mVariant);
    setSubItemSequence("setmlt_base", kSeqLook + mVariant);
}

// ---- uQelNoticeGetDice ----

VX_DTI_DEFINE(uQelNoticeGetDice, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelNoticeGetDiceLarge, uQelNoticeGetDice, 0);

uQelNoticeGetDice::uQelNoticeGetDice() : tQelNotice(kGetDice) {
    // Replaces the base's default seat 0, so that an unset seat differs from the first one.
    mSeat = -1;
    setScreenLayer(20);
    setPriority(1300);
}

void uQelNoticeGetDice::startup() {
    bindLayout();
    setParts("insmlt_symbol", "insmlt_title");
    // Kinds 1, 2 and 3 map to 10022, 10023 and 10021; anything else, including the default -1,
    // gets 10020. The kind is read here once, so it must be set before startup().
    const s32 look = mDiceKind == 1 ? 10022 : mDiceKind == 2 ? 10023 : mDiceKind == 3 ? 10021 : 10020;
    findItemInParts("setmlt_symbol", look);
    setSubItemSequence("setmlt_title", look);
    // Called here rather than in the constructor, where the large variant's override would not be
    // reached yet.
    setMultiple(getMultiple());
}

void uQelNoticeGetDice::onClose() {
    tQelNotice::onClose();
    launchFlyingDice();
}

// The seat and dice kind must be set by the time the hold ends, since both are passed on here.
void uQelNoticeGetDice::launchFlyingDice() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* dice = new uQelEffectGUIGetDice();
    dice->start(static_cast<u32>(mSeat), static_cast<u32>(mDiceKind));
    dice->setDrawView(getDrawView());
    // The mask drops the low 16 group bits: 0x30005 becomes 0x30000. If the unit is not added it
    // still belongs to this function, which deletes it; only an added one is placed at its start.
    if (!units->addUnit(kFlyingDiceLine, dice, getUnitGroup() & ~u64{0xFFFF})) {
        delete dice;
        return;
    }
    qelLaunchNoticeTarget(dice);
}

// ---- uQelNoticeDraskEntry ----

VX_DTI_DEFINE(uQelNoticeDraskEntry, uExtGUIInstantDisp, 0);

uQelNoticeDraskEntry::uQelNoticeDraskEntry() : tQelNotice(kDrask) {
    setScreenLayer(20);
    setPriority(1400);
}

void uQelNoticeDraskEntry::startup() {
    bindLayout();
    setParts("insanm");
    setMultiple(0);
}

// ---- Sized notices ----

uQelNoticeSized::uQelNoticeSized(const QelNoticeRule& rule, u32 priority, s32 size) : tQelNotice(rule) {
    setScreenLayer(20);
    setPriority(priority);
    // Stored now and applied when startup() binds the layout through setResource().
    setSize(size);
}

void uQelNoticeSized::startup() {
    bindLayout();
    setParts("insanm");
}

VX_DTI_DEFINE(uQelNoticeBossRight, uQelGUIInstantDispSize, 0);
uQelNoticeBossRight::uQelNoticeBossRight() : uQelNoticeSized(kBossRight, 1300, 2) {}
uQelNoticeBossRight::uQelNoticeBossRight(const QelNoticeRule& rule, s32 size) : uQelNoticeSized(rule, 1300, size) {}

VX_DTI_DEFINE(uQelNoticeGameEnd, uQelGUIInstantDispSize, 0);
uQelNoticeGameEnd::uQelNoticeGameEnd() : uQelNoticeSized(kGameEnd, 1200, 3) {}
uQelNoticeGameEnd::uQelNoticeGameEnd(const QelNoticeRule& rule, s32 size) : uQelNoticeSized(rule, 1200, size) {}

VX_DTI_DEFINE(uQelNoticeGameStart, uQelGUIInstantDispSize, 0);
uQelNoticeGameStart::uQelNoticeGameStart() : uQelNoticeSized(kGameStart, 1500, 3) {}
uQelNoticeGameStart::uQelNoticeGameStart(const QelNoticeRule& rule, s32 size) : uQelNoticeSized(rule, 1500, size) {}

VX_DTI_DEFINE(uQelNoticeJackpotRight, uQelGUIInstantDispSize, 0);
uQelNoticeJackpotRight::uQelNoticeJackpotRight() : uQelNoticeSized(kJackpotRight, 1300, 2) {}

uQelNoticeJackpotRight::~uQelNoticeJackpotRight() {
    // canKill() holds back the notice's own kill while the target lives, so this matters when the
    // notice is destroyed some other way.
    if (cUnit* target = mTarget.get()) target->kill();
}

void uQelNoticeJackpotRight::onHeld() {
    // mFrames reaches 30 on the 30th held step, one before a close request can be accepted, so the
    // launch precedes the close. The flag is set even without a target, so setTarget() must come
    // earlier.
    if (mLaunched || mFrames < 30) return;
    mLaunched = true;
    if (cUnit* target = mTarget.get()) launchTarget(target);
}

VX_DTI_DEFINE(uQelNoticeGameEndLarge, uQelNoticeGameEnd, 0);
// Size 0 selects value 0 at the screen centre (640, 360), where the normal notice uses size 3 at
// (640, 256).
uQelNoticeGameEndLarge::uQelNoticeGameEndLarge() : uQelNoticeGameEnd(kGameEnd, 0) {}

VX_DTI_DEFINE(uQelNoticeGameStartLarge, uQelNoticeGameStart, 0);
uQelNoticeGameStartLarge::uQelNoticeGameStartLarge() : uQelNoticeGameStart(kGameStart, 0) {}

// ---- Plain units ----

VX_DTI_DEFINE(uQelNoticeAchievement, uExtGUI, 0);

uQelNoticeAchievement::uQelNoticeAchievement() {
    setScreenLayer(10);
    setPriority(7000);
}

void uQelNoticeAchievement::startup() {
    rGUI* layout = loadGuiResource("st\\mini\\cmn\\gui\\achieve_01");
    setResource(layout);
    // Gives back the reference from loadGuiResource(); the unit holds its own after setResource().
    layout->release();
    startPlayback(true);
}

void uQelNoticeAchievement::move() {
    uExtGUI::move();
    // Checked after the base step, so the banner goes in the same frame in which its playback is
    // found stopped.
    if (!isPlaying()) kill();
}

namespace {
// Binds a layout without starting playback, which is left to the owner.
void bindOnly(uGUI& unit, const char* path) {
    rGUI* layout = uExtGUI::loadGuiResource(path);
    unit.setResource(layout);
    layout->release();
}
}  // namespace

VX_DTI_DEFINE(uQelNoticeLuckyMessageAll, uGUI, 0);

uQelNoticeLuckyMessageAll::uQelNoticeLuckyMessageAll() {
    setScreenLayer(10);
    setPriority(1800);
}

void uQelNoticeLuckyMessageAll::startup() { bindOnly(*this, "st\\rlt\\lucky\\gui\\call_all"); }

VX_DTI_DEFINE(uQelNoticeLuckyMessageLucky, uGUI, 0);

uQelNoticeLuckyMessageLucky::uQelNoticeLuckyMessageLucky() {
    setScreenLayer(10);
    setPriority(1800);
}

void uQelNoticeLuckyMessageLucky::startup() { bindOnly(*this, "st\\rlt\\lucky\\gui\\call_center"); }
