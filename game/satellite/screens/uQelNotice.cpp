/*
 * Runs the short notices of a seat through one step machine: apply the look, open, wait until
 * open, hold, close, and kill once closed. A rule gives a notice its layout, its kind of hold, a
 * frame count and an opening sound. The classes bind their layout and parts in startup() and bend
 * the machine through hooks such as applyLook(), onHeld() and onClose(). The units at the end do
 * not use the machine: the achievement kills itself when its playback ends, and the two lucky
 * messages just bind a layout.
 */
#include "game/satellite/screens/uQelNotice.h"

#include "engine/core/VxRandom.h"
#include "game/satellite/flow/cQelSoundSatellite.h"
#include "game/satellite/screens/uQelEffectGUI.h"

// ---- The step machine ----

template <class Base>
void tQelNotice<Base>::playSe(s32 se) {
    // Without a sound system the request is dropped and the notice carries on silently.
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mSeat), se);
}

// Returns true when the hold is over. It also moves the frame count, so it has to run once per
// frame step; a second call in the same frame would shorten the notice.
template <class Base>
bool tQelNotice<Base>::hold() {
    switch (mRule.mHold) {
        // The count starts at 0 and is raised before the test, so a rule of 61 ends on the 61st
        // call.
        case QelNoticeHold::FRAMES: return ++mFrames >= mRule.mFrames;
        case QelNoticeHold::MIN_THEN_REQUEST:
            // The first 30 calls only count and return false, even if a close is already
            // requested. From the 31st call on, the request decides.
            if (mFrames < 30) {
                ++mFrames;
                return false;
            }
            return mCloseRequest != 0;
        case QelNoticeHold::UNTIL_REQUEST: return mCloseRequest != 0;
        case QelNoticeHold::COUNTDOWN:
            // Counts down from the rule's value, so 60 ends on the 60th call. The test keeps the
            // count from going below 0, and a rule of 0 ends at once.
            if (mFrames > 0) --mFrames;
            return mFrames == 0;
    }
    return false;
}

// Advances at most one step per call, except that ApplyLook runs on into Open when the notice does
// not wait for its look.
template <class Base>
void tQelNotice<Base>::step() {
    switch (mStep) {
        case eStep::ApplyLook:
            // A look that is not ready leaves the step unchanged, so applyLook() is tried again on
            // the next call and nothing opens until it returns true.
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
            // The count is set only once the display is open, so the opening animation takes
            // nothing from the hold time.
            mFrames = mRule.mHold == QelNoticeHold::COUNTDOWN ? mRule.mFrames : 0;
            mStep = eStep::Hold;
            return;
        case eStep::Hold: {
            // The result is kept while onHeld() runs, so the hook sees the updated count and still
            // gets the last frame of the hold, before onClose().
            const bool done = hold();
            onHeld();
            if (!done) return;
            onClose();
            mStep = eStep::WaitClosed;
            return;
        }
        case eStep::WaitClosed:
            // canKill() can keep a closed notice alive for longer; both conditions are tested
            // again on each call.
            if (Base::isClosed() && canKill()) Base::kill();
            return;
        default: return;
    }
}

// The member bodies above exist only in this source file, so each base the notices use has to be
// instantiated here. A notice on a third base needs its own line, or it will not link.
template class tQelNotice<uExtGUIInstantDisp>;
template class tQelNotice<uQelGUIInstantDispSize>;

namespace {
constexpr QelNoticeHold kFrames = QelNoticeHold::FRAMES;
constexpr QelNoticeHold kRequest = QelNoticeHold::UNTIL_REQUEST;

// The columns are layout, hold, frames and opening sound. A sound of -1 plays nothing, because
// step() asks for numbers from 0 up. UNTIL_REQUEST does not read the frame count, hence the 0 in
// those rows.
const QelNoticeRule kLuckyGet{"st\\cmn\\gui\\get_lucky", kFrames, 61, 31};
const QelNoticeRule kBetTime{"st\\mini\\cmn\\gui\\bettime", kFrames, 31, -1};
const QelNoticeRule kTitleCall{"st\\cont\\cont\\ntc\\gui\\title", kFrames, 61, 63};
const QelNoticeRule kFixedCall{"st\\cont\\cont\\ntc\\gui\\cont_ntc", kRequest, 0, 25};
const QelNoticeRule kGetDice{"st\\cmn\\ntc\\gui\\get_dice", kFrames, 61, -1};
const QelNoticeRule kDrask{"st\\cmn\\ntc\\gui\\ntc_pk", kFrames, 61, -1};
const QelNoticeRule kMinigame{"st\\cmn\\gui\\telop_mini", QelNoticeHold::COUNTDOWN, 60, -1};
const QelNoticeRule kWaitDice{"st\\cmn\\ntc\\gui\\telop_dice", kRequest, 0, -1};
const QelNoticeRule kWaitFull{"st\\cmn\\gui\\telop_full", kRequest, 0, -1};
const QelNoticeRule kWaitLow{"st\\cmn\\gui\\telop_lucky", kRequest, 0, -1};
const QelNoticeRule kWaitMiddle{"st\\cmn\\gui\\telop_fullobi", kRequest, 0, -1};
const QelNoticeRule kTelopMiddle{"st\\cmn\\ntc\\gui\\telop_fullobi", kRequest, 0, -1};
const QelNoticeRule kBossRight{"st\\cmn\\gui\\get_boss", QelNoticeHold::MIN_THEN_REQUEST, 30, -1};
const QelNoticeRule kGameEnd{"st\\cmn\\gui\\startend_end", kFrames, 31, -1};
const QelNoticeRule kJackpotRight{"st\\cmn\\gui\\get_jp", QelNoticeHold::MIN_THEN_REQUEST, 30, -1};
const QelNoticeRule kGameStart{"st\\cmn\\gui\\startend_start", kFrames, 31, -1};
}  // namespace

// ---- uQelNoticeLuckyChallengeGet ----

VX_DTI_DEFINE(uQelNoticeLuckyChallengeGet, uExtGUIInstantDisp, 0);

uQelNoticeLuckyChallengeGet::uQelNoticeLuckyChallengeGet(s32 seat) : tQelNotice(kLuckyGet) {
    mSeat = seat;
    uGUI::setScreenLayer(20);
}

void uQelNoticeLuckyChallengeGet::startup() {
    bindLayout();
    setParts("insanm");
}

void uQelNoticeLuckyChallengeGet::setVariant(s32 variant) {
    // A value outside 0 to 3 is ignored and the earlier variant stays, which keeps the table
    // lookups in applyLook() within bounds.
    if (variant >= 0 && variant < 4) mVariant = variant;
}

bool uQelNoticeLuckyChallengeGet::applyLook() {
    // With a variant of 4 or more the notice waits in ApplyLook, unopened, until setVariant()
    // stores a usable one.
    if (mVariant >= 4) return false;
    static const s32 kMultiple[4] = {0, 2, 1, 3};
    static const f32 kPlace[4][2] = {{640, 360}, {640, 378}, {384, 256}, {640, 256}};
    setPriority(1300);
    setMultiple(kMultiple[mVariant]);
    // Both tables are indexed by the variant: variant 1 takes multiple 2 and the place (640, 378).
    setPosition(kPlace[mVariant][0], kPlace[mVariant][1]);
    return true;
}

// ---- uQelNoticeBetTime ----

VX_DTI_DEFINE(uQelNoticeBetTime, uExtGUIInstantDisp, 0);

// The low two bits of the random number give 0 to 3. The pick is made once and kept, so startup()
// gives the character and the base the same look.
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
    mSeat = -1;
    setScreenLayer(20);
    setPriority(1300);
}

void uQelNoticeGetDice::startup() {
    bindLayout();
    setParts("insmlt_symbol", "insmlt_title");
    // The kinds do not follow the order of the sequences: 1 gives 10022, 2 gives 10023, 3 gives
    // 10021 and the rest 10020. The symbol and the title share the result so that they match.
    const s32 look = mDiceKind == 1 ? 10022 : mDiceKind == 2 ? 10023 : mDiceKind == 3 ? 10021 : 10020;
    findItemInParts("setmlt_symbol", look);
    setSubItemSequence("setmlt_title", look);
    setMultiple(getMultiple());
}

// step() calls this once, on leaving the hold, so the dice are launched a single time, after the
// base class has done its own closing work.
void uQelNoticeGetDice::onClose() {
    tQelNotice::onClose();
    launchFlyingDice();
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

// ---- Telops ----

uQelTelopBase::uQelTelopBase(const QelNoticeRule& rule, const char* part, u32 layer, u32 priority, Look look, u8 hold)
    : tQelNotice(rule), mpPart(part), mPriority(priority), mLook(look), mHold(hold) {
    // Layer 0 means that the layer is left as the base class set it; the two continue-chance calls
    // use this.
    if (layer != 0) setScreenLayer(layer);
}

void uQelTelopBase::startup() {
    bindLayout();
    setParts(mpPart);
}

void uQelTelopBase::setVariant(s32 variant) {
    if (variant >= 0 && variant < 2) mVariant = variant;
}

bool uQelTelopBase::applyLook() {
    // A fixed look waits on mHold, the other two on a variant below 2. uQelNoticeMessageMinigame
    // starts with mHold at 1, so it does not open until that is cleared; the other fixed telops
    // start with 0.
    if (mLook == Look::ITEM ? mHold != 0 : mVariant >= 2) return false;
    setPriority(mPriority);
    if (mLook == Look::MULTIPLE_BY_VARIANT)
        setMultiple(mVariant);
    else
        findItemInParts("setmlt", kSeqLook + (mLook == Look::ITEM ? 0 : mVariant));
    return true;
}

// Defines the type record and the default constructor of one telop. The arguments after the class
// name go to uQelTelopBase in the same order, so a new telop is one more row.
#define QEL_TELOP_DEFINE(Class, Rule, Part, Layer, Priority, Look, Hold)                                               \
    VX_DTI_DEFINE(Class, uExtGUIInstantDisp, 0);                                                                       \
    Class::Class() : uQelTelopBase(Rule, Part, Layer, Priority, Look, Hold) {}
QEL_TELOP_DEFINE(uQelNoticeMessageMinigame, kMinigame, "insmlt", 20, 2000, Look::ITEM, 1)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitDicegame, kWaitDice, "insmlt", 20, 2000, Look::ITEM, 0)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitFullsize, kWaitFull, "insmlt", 20, 2100, Look::ITEM_BY_VARIANT, 0)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitLow, kWaitLow, "insmlt", 20, 2000, Look::ITEM, 0)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitMiddleLine, kWaitMiddle, "insmlt", 20, 2005, Look::ITEM, 0)
QEL_TELOP_DEFINE(uQelTelopMessageMiddleLine, kTelopMiddle, "insmlt", 20, 2000, Look::ITEM_BY_VARIANT, 0)
QEL_TELOP_DEFINE(uQelNoticeContinueChanceTitleCall, kTitleCall, "insanm", 0, 8000, Look::MULTIPLE_BY_VARIANT, 0)
QEL_TELOP_DEFINE(uQelNoticeContinueFixedCall, kFixedCall, "insmlt", 0, 8100, Look::ITEM_BY_VARIANT, 0)
#undef QEL_TELOP_DEFINE

// ---- Sized notices ----

uQelNoticeSized::uQelNoticeSized(const QelNoticeRule& rule, u32 priority, s32 size) : tQelNotice(rule) {
    setScreenLayer(20);
    setPriority(priority);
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
// Keeps the priority of 1200 while a subclass chooses the size: uQelNoticeGameEndLarge passes 0
// where the normal notice has 3.
uQelNoticeGameEnd::uQelNoticeGameEnd(const QelNoticeRule& rule, s32 size) : uQelNoticeSized(rule, 1200, size) {}

VX_DTI_DEFINE(uQelNoticeGameStart, uQelGUIInstantDispSize, 0);
uQelNoticeGameStart::uQelNoticeGameStart() : uQelNoticeSized(kGameStart, 1500, 3) {}
uQelNoticeGameStart::uQelNoticeGameStart(const QelNoticeRule& rule, s32 size) : uQelNoticeSized(rule, 1500, size) {}

VX_DTI_DEFINE(uQelNoticeJackpotRight, uQelGUIInstantDispSize, 0);
uQelNoticeJackpotRight::uQelNoticeJackpotRight() : uQelNoticeSized(kJackpotRight, 1300, 2) {}

uQelNoticeJackpotRight::~uQelNoticeJackpotRight() {
    // A target that still exists ends together with the notice, launched or not.
    if (cUnit* target = mTarget.get()) target->kill();
}

void uQelNoticeJackpotRight::onHeld() {
    // hold() has already counted this frame, so the launch falls on the 30th frame of the hold,
    // one before the earliest possible close. The count then stays at 30, and mLaunched is what
    // stops a second launch.
    if (mLaunched || mFrames < 30) return;
    // Set even when no target is linked, so a target linked after this frame is not launched.
    mLaunched = true;
    if (cUnit* target = mTarget.get()) launchTarget(target);
}

VX_DTI_DEFINE(uQelNoticeGameEndLarge, uQelNoticeGameEnd, 0);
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
    layout->release();
    startPlayback(true);
}

void uQelNoticeAchievement::move() {
    uExtGUI::move();
    // Ends the unit on the first frame step that finds playback over; startup() has to start
    // playback, or the unit would be gone at once.
    if (!isPlaying()) kill();
}

namespace {
// Takes a plain uGUI because the two lucky messages do not derive from uExtGUI; the static loader
// is therefore called by its class name. No playback is started here.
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

void uQelNoticeJackpotRight::launchTarget(cUnit* target) {
    // A target of another type is left alone, as the cast then gives null.
    if (auto* icon = dynamic_cast<uQelEffectShootBase*>(target)) icon->placeAtStart();
}
