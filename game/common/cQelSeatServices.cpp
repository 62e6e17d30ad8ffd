/*
 * Keeps the one pointer through which seat services are reached; installing null restores the base
 * object, so get always has a target.
 */
#include "game/common/cQelSeatServices.h"

namespace {
cQelSeatServices gBaseServices;
cQelSeatServices* gpServices = &gBaseServices;
}  // namespace

cQelSeatServices& cQelSeatServices::get() { return *gpServices; }

// The pointer is borrowed: an installed object must outlive its use or be replaced first.
void cQelSeatServices::install(cQelSeatServices* services) { gpServices = services ? services : &gBaseServices; }
