/*
 * Defines the type record that places sQelTool under sTool.
 */
#include "game/common/sQelTool.h"

VX_DTI_DEFINE(sQelTool, sTool, 0);
