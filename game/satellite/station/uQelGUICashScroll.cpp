/*
 * Defines the line's type record, with uQelGUIOddsScroll as parent, and its destructor.
 */
#include "game/satellite/station/uQelGUICashScroll.h"

VX_DTI_DEFINE(uQelGUICashScroll, uQelGUIOddsScroll, 0);

uQelGUICashScroll::~uQelGUICashScroll() = default;
