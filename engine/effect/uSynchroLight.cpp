#include "engine/effect/uSynchroLight.h"

// Hidden classes: made by the light generator, never by name from data.
VX_DTI_DEFINE(uSynchroPointLight, uPointLight, 2);
VX_DTI_DEFINE(uSynchroSpotLight, uSpotLight, 2);

void uSynchroPointLight::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    mSynchro.apply(this);
    uPointLight::move();
    uPointLight::movePassB();
}

void uSynchroSpotLight::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    mSynchro.apply(this);
    uSpotLight::move();
    uSpotLight::movePassB();
}
