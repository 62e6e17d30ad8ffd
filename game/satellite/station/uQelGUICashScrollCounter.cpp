/*
 * Defines the counter line's type record, with uQelGUIOddsScrollCounter as parent, and its
 * destructor.
 */
#include "game/satellite/station/uQelGUICashScrollCounter.h"

VX_DTI_DEFINE(uQelGUICashScrollCounter, uQelGUIOddsScrollCounter, 0);

uQelGUICashScrollCounter::~uQelGUICashScrollCounter() = default;
