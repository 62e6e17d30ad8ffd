#pragma once
// The game's GUI variable classes. Each is an integer variable of the
// engine's GUI with nothing added: a layout declares a variable of one of
// these classes so that a widget finds it by class. The colour variable
// picks a colour variation of the layout, the figure variable a digit
// style (units digit: digits shown, tens digit: a variation; 99 lets the
// opening ignore the digit parts), the multiple variable one of several
// states (a display size, a look). Used by the owning unit's thread.

#include "engine/gui/cGUIVariable.h"

class cExtGUIVarColor : public cGUIVarInt {
    VX_DTI_DECLARE(cExtGUIVarColor)
};

class cExtGUIVarFigure : public cGUIVarInt {
    VX_DTI_DECLARE(cExtGUIVarFigure)
};

class cExtGUIVarMultiple : public cGUIVarInt {
    VX_DTI_DECLARE(cExtGUIVarMultiple)
};
