#include "game/satellite/screens/uQelGUIBetButtonEx.h"

VX_DTI_DEFINE(uQelGUIBetButtonEx, uExtGUIInstantDisp, 0);

uQelGUIBetButtonEx::~uQelGUIBetButtonEx() = default;
