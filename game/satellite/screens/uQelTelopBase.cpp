/*
 * Supplies what the shared notice steps of tQelNotice leave open for each notice: a rule, a part
 * and a look. startup() binds the layout and names the part; applyLook() sets priority and look,
 * and returns false as long as the owner has not given the variant or cleared the hold. The telop
 * classes at the end differ only in the values they pass to uQelTelopBase.
 */
#include "game/satellite/screens/uQelTelopBase.h"

namespace {
constexpr QelNoticeHold kTelopFrames = QelNoticeHold::FRAMES;
constexpr QelNoticeHold kTelopRequest = QelNoticeHold::UNTIL_REQUEST;

const QelNoticeRule kLuckyGet{"st\\cmn\\gui\\get_lucky", kTelopFrames, 61, 31};
const QelNoticeRule kTitleCall{"st\\cont\\cont\\ntc\\gui\\title", kTelopFrames, 61, 63};
const QelNoticeRule kFixedCall{"st\\cont\\cont\\ntc\\gui\\cont_ntc", kTelopRequest, 0, 25};
const QelNoticeRule kMinigame{"st\\cmn\\gui\\telop_mini", QelNoticeHold::COUNTDOWN, 60, -1};
const QelNoticeRule kWaitDice{"st\\cmn\\ntc\\gui\\telop_dice", kTelopRequest, 0, -1};
const QelNoticeRule kWaitFull{"st\\cmn\\gui\\telop_full", kTelopRequest, 0, -1};
const QelNoticeRule kWaitLow{"st\\cmn\\gui\\telop_lucky", kTelopRequest, 0, -1};
const QelNoticeRule kWaitMiddle{"st\\cmn\\gui\\telop_fullobi", kTelopRequest, 0, -1};
const QelNoticeRule kTelopMiddle{"st\\cmn\\ntc\\gui\\telop_fullobi", kTelopRequest, 0, -1};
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
    // A refused value leaves mVariant as it was. Before the first valid one it is 4, which makes
    // applyLook() return false.
    if (variant >= 0 && variant < 4) mVariant = variant;
}

bool uQelNoticeLuckyChallengeGet::applyLook() {
    if (mVariant >= 4) return false;
    // The variant is not the multiple value itself: variant 1 sets multiple 2 at (640, 378),
    // variant 2 sets multiple 1 at (384, 256).
    static const s32 kMultiple[4] = {0, 2, 1, 3};
    static const f32 kPlace[4][2] = {{640, 360}, {640, 378}, {384, 256}, {640, 256}};
    setPriority(1300);
    setMultiple(kMultiple[mVariant]);
    setPosition(kPlace[mVariant][0], kPlace[mVariant][1]);
    return true;
}

// ---- Telops ----

uQelTelopBase::uQelTelopBase(const QelNoticeRule& rule, const char* part, u32 layer, u32 priority, Look look, u8 hold)
    : tQelNotice(rule), mpPart(part), mPriority(priority), mLook(look), mHold(hold) {
    // Layer 0 leaves the display's own layer alone, as for the two continue calls. mpPart keeps
    // the bare pointer, so the name must outlive the telop; the classes below pass literals.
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
    // An ITEM telop looks at its hold flag alone and ignores the variant. The other two looks
    // ignore the hold and need variant 0 or 1; mVariant starts at 2, so they return false until
    // setVariant() is called.
    if (mLook == Look::ITEM ? mHold != 0 : mVariant >= 2) return false;
    setPriority(mPriority);
    // Variant 1 becomes multiple value 1 or item kSeqLook + 1, depending on the look; ITEM takes
    // kSeqLook itself.
    if (mLook == Look::MULTIPLE_BY_VARIANT)
        setMultiple(mVariant);
    else
        findItemInParts("setmlt", kSeqLook + (mLook == Look::ITEM ? 0 : mVariant));
    return true;
}

// The DTI parent is uExtGUIInstantDisp because uQelTelopBase declares no DTI of its own.
#define QEL_TELOP_DEFINE(Class, Rule, Part, Layer, Priority, Look, Hold)                                               \
    VX_DTI_DEFINE(Class, uExtGUIInstantDisp, 0);                                                                       \
    Class::Class() : uQelTelopBase(Rule, Part, Layer, Priority, Look, Hold) {}
// The one telop that starts with its hold set.
QEL_TELOP_DEFINE(uQelNoticeMessageMinigame, kMinigame, "insmlt", 20, 2000, Look::ITEM, 1)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitDicegame, kWaitDice, "insmlt", 20, 2000, Look::ITEM, 0)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitFullsize, kWaitFull, "insmlt", 20, 2100, Look::ITEM_BY_VARIANT, 0)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitLow, kWaitLow, "insmlt", 20, 2000, Look::ITEM, 0)
QEL_TELOP_DEFINE(uQelNoticeMessageWaitMiddleLine, kWaitMiddle, "insmlt", 20, 2005, Look::ITEM, 0)
QEL_TELOP_DEFINE(uQelTelopMessageMiddleLine, kTelopMiddle, "insmlt", 20, 2000, Look::ITEM_BY_VARIANT, 0)
QEL_TELOP_DEFINE(uQelNoticeContinueChanceTitleCall, kTitleCall, "insanm", 0, 8000, Look::MULTIPLE_BY_VARIANT, 0)
QEL_TELOP_DEFINE(uQelNoticeContinueFixedCall, kFixedCall, "insmlt", 0, 8100, Look::ITEM_BY_VARIANT, 0)
#undef QEL_TELOP_DEFINE
