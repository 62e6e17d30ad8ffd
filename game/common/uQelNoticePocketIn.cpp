/*
 * Shows one pocket's notice as a display that steps itself through opening, a fixed hold and
 * closing, and then kills itself. The base class does all the stepping, while the subclasses
 * supply only a look number or, in one case, another layout and part. Callers pick the subclass
 * through the two create functions, which only allocate: the caller has to hand the result to the
 * unit system before startup and move can run.
 */
#include "game/common/uQelNoticePocketIn.h"

VX_DTI_DEFINE(uQelNoticePocketIn, uExtGUIInstantDisp, VxDTI::ATTR_ABSTRACT);

namespace {
constexpr u32 kHoldFrames = 31;
}  // namespace

uQelNoticePocketIn::uQelNoticePocketIn() {
    setScreenLayer(30);
    setPriority(6300);
}

void uQelNoticePocketIn::startup() {
    rGUI* layout = loadGuiResource(getLayout());
    setResource(layout);
    layout->release();  // the notice keeps its own reference
    setParts(getPartName());
    // Look 0 means that the layout already shows the right picture, so neither item is touched.
    // Otherwise the same number drives both.
    if (const s32 look = getLook()) {
        findItemInParts("setmlt0", look);
        setSubItemSequence("setmlt1", look);
    }
}

void uQelNoticePocketIn::move() {
    uExtGUIInstantDisp::move();
    switch (mStep) {
        case eStep::Open:
            open();
            mStep = eStep::WaitOpen;
            break;
        case eStep::WaitOpen:
            if (isOpen()) mStep = eStep::Hold;
            break;
        case eStep::Hold:
            // The count rises before the test, so the 31st call in this step starts the closing.
            if (++mFrames < kHoldFrames) break;
            close();
            mClosing = true;
            mStep = eStep::Done;
            break;
        case eStep::Done: kill(); break;
        default: break;
    }
}

// Gives one subclass its type registration and its look number, which must be an entry that both
// items in the shared layout know.
#define QEL_POCKET_DEFINE(Class, Look)                                                                                 \
    VX_DTI_DEFINE(Class, uQelNoticePocketIn, 0);                                                                       \
    s32 Class::getLook() const { return Look; }
QEL_POCKET_DEFINE(uQelNoticePocketInAll, 10025)
QEL_POCKET_DEFINE(uQelNoticePocketInChance, 10024)
QEL_POCKET_DEFINE(uQelNoticePocketInLucky, 10026)
QEL_POCKET_DEFINE(uQelNoticePocketInTobin, 10020)
QEL_POCKET_DEFINE(uQelNoticePocketInGarvo, 10021)
QEL_POCKET_DEFINE(uQelNoticePocketInSelka, 10022)
QEL_POCKET_DEFINE(uQelNoticePocketInRumbo, 10023)
#undef QEL_POCKET_DEFINE

VX_DTI_DEFINE(uQelNoticePocketInDrask, uQelNoticePocketIn, 0);

// Returns null for 6, 7 and anything outside the enum, so the result must be tested before use.
uQelNoticePocketIn* uQelNoticePocketIn::createForMainGame(s32 pocket) {
    switch (static_cast<ePocket>(pocket)) {
        case ePocket::Tobin: return new uQelNoticePocketInTobin();
        case ePocket::Garvo: return new uQelNoticePocketInGarvo();
        case ePocket::Selka: return new uQelNoticePocketInSelka();
        case ePocket::Rumbo: return new uQelNoticePocketInRumbo();
        case ePocket::Drask: return new uQelNoticePocketInDrask();
        case ePocket::Chance: return new uQelNoticePocketInChance();
        default: return nullptr;
    }
}

uQelNoticePocketIn* uQelNoticePocketIn::createForLucky(s32 pocket, bool firstVersion) {
    switch (static_cast<ePocket>(pocket)) {
        // Chance is caught here because the default branch would otherwise make its main game
        // notice. Pockets 0 to 4 do take that branch, whatever firstVersion says.
        case ePocket::Chance: return nullptr;
        case ePocket::All: return firstVersion ? new uQelNoticePocketInAll() : nullptr;
        case ePocket::Lucky: return firstVersion ? new uQelNoticePocketInLucky() : nullptr;
        default: return createForMainGame(pocket);
    }
}

// The boss lamps follow the pocket number, so pocket 2 with the boss gives 21, and pocket 5 gives
// 23. Pocket 4 ignores the boss and lights 6 only while no player is awaited. Everything else
// gives -1.
s32 uQelNoticePocketIn::getMainGameLamp(s32 pocket, bool waitingForPlayer, bool bossHere) {
    if (bossHere && pocket >= 0 && pocket <= 3) return 19 + pocket;
    if (bossHere && pocket == 5) return 23;
    if (!waitingForPlayer && pocket == 4) return 6;
    return -1;
}
