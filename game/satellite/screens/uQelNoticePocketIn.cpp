/*
 * A one-shot notice for a pocket: it opens itself, holds, closes and kills itself without help
 * from its creator. The create functions turn a pocket number into one of the derived classes,
 * which supply the look; null means no notice for that pocket. The caller receives a new unit that
 * it still has to add to a move line.
 */
#include "game/satellite/screens/uQelNoticePocketIn.h"

VX_DTI_DEFINE(uQelNoticePocketIn, uExtGUIInstantDisp, 0);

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
    // Look 0 leaves both items as the layout has them.
    if (const s32 look = getLook()) {
        findItemInParts("setmlt0", look);
        setSubItemSequence("setmlt1", look);
    }
}

void uQelNoticePocketIn::move() {
    // The base display moves first, so the steps below act on its state of this frame.
    uExtGUIInstantDisp::move();
    switch (mStep) {
        case 0:
            open();
            mStep = 1;
            break;
        case 1:
            if (isOpen()) mStep = 2;
            break;
        case 2:
            // Counted up from 0, 30 calls leave here and the 31st closes the notice; the kill
            // follows one call later.
            if (++mFrames < kHoldFrames) break;
            close();
            mClosing = true;
            mStep = 3;
            break;
        case 3: kill(); break;
        default: break;
    }
}

// For the notices that need just a DTI and a fixed look here; uQelNoticePocketInDrask gets its DTI
// alone.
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

uQelNoticePocketIn* uQelNoticePocketIn::createForMainGame(s32 pocket) {
    switch (pocket) {
        case 0: return new uQelNoticePocketInTobin();
        case 1: return new uQelNoticePocketInGarvo();
        case 2: return new uQelNoticePocketInSelka();
        case 3: return new uQelNoticePocketInRumbo();
        case 4: return new uQelNoticePocketInDrask();
        case 5: return new uQelNoticePocketInChance();
        default: return nullptr;
    }
}

// Differs from the main game at pockets 5 to 7: 5 has no notice, 6 and 7 have one in the first
// version alone. Pocket 2 still gives uQelNoticePocketInSelka.
uQelNoticePocketIn* uQelNoticePocketIn::createForLucky(s32 pocket, bool firstVersion) {
    switch (pocket) {
        case 5: return nullptr;
        case 6: return firstVersion ? new uQelNoticePocketInAll() : nullptr;
        case 7: return firstVersion ? new uQelNoticePocketInLucky() : nullptr;
        default: return createForMainGame(pocket);
    }
}

s32 uQelNoticePocketIn::getMainGameLamp(s32 pocket, bool waitingForPlayer, bool bossHere) {
    // With the boss, pockets 0 to 3 give lamps 19 to 22, so pocket 2 gives 21. Pocket 4 gives its
    // lamp with or without the boss, and -1 stands for no lamp.
    if (bossHere && pocket >= 0 && pocket <= 3) return 19 + pocket;
    if (bossHere && pocket == 5) return 23;
    if (!waitingForPlayer && pocket == 4) return 6;
    return -1;
}
