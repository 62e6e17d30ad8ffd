#include "engine/effect/uCameraEffect.h"

VX_DTI_DEFINE(uCameraEffect, uEffect, 0);

uCameraEffect::~uCameraEffect() = default;
