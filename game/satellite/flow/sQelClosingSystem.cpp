/*
 * Keeps the pointer to the live closing system, set on construction and cleared by its owner.
 */
#include "game/satellite/flow/sQelClosingSystem.h"

VX_DTI_DEFINE(sQelClosingSystem, cSystem, 0);

sQelClosingSystem* sQelClosingSystem::sInstance = nullptr;

sQelClosingSystem::sQelClosingSystem() { sInstance = this; }

sQelClosingSystem::~sQelClosingSystem() {
    if (sInstance == this) sInstance = nullptr;
}
