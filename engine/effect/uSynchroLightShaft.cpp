#include "engine/effect/uSynchroLightShaft.h"

// Hidden: made by the light-shaft generator, never by name from data.
VX_DTI_DEFINE(uSynchroLightShaft, uLightShaft, 2);

void uSynchroLightShaft::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    mSynchro.apply(this);
}
