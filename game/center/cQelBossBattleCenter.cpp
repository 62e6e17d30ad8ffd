/*
 * Defines the class record, with cQelGameBase as the parent class.
 */
#include "game/center/cQelBossBattleCenter.h"

VX_DTI_DEFINE(cQelBossBattleCenter, cQelGameBase, 0);
