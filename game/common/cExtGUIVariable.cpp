#include "game/common/cExtGUIVariable.h"

VX_DTI_DEFINE(cExtGUIVarColor, cGUIVarInt, 0);
VX_DTI_DEFINE(cExtGUIVarFigure, cGUIVarInt, 0);
VX_DTI_DEFINE(cExtGUIVarMultiple, cGUIVarInt, 0);
