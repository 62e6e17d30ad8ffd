/*
 * Frees both blocks with their owner; pointers from the getters dangle afterwards.
 */
#include "game/center/state/cQelDataCommonCenter.h"

VX_DTI_DEFINE(cQelDataCommonCenter, VxObject, 0);

cQelDataCommonCenter::~cQelDataCommonCenter() {
    delete[] mpSmall;
    delete[] mpCommon;
}
