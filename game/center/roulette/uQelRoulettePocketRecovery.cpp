#include "game/center/roulette/uQelRoulettePocketRecovery.h"

VX_DTI_DEFINE(uQelRoulettePocketRecovery, uQelRoulettePocketNotice, 0);

bool uQelRoulettePocketRecovery::setup() {
    if (!bindLayout(kLayout)) return false;
    setScreenLayer(30);
    setPriority(kPriority);
    setParts("insanm");
    findItemInParts("setmlt", mBig ? kSeqLook + 1 : kSeqLook);
    open();
    return true;
}

void uQelRoulettePocketRecovery::move() {
    uQelRoulettePocketNotice::move();
    if (!isActive()) return;
    // The shown sequence played out: the notice has said what it says.
    if (isShownAnimationEnd()) kill();
}
