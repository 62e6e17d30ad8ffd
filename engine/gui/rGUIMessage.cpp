#include "engine/gui/rGUIMessage.h"

#include "engine/gui/GUIBytes.h"

VX_DTI_DEFINE(rGUIMessage, cResource, 0);

bool rGUIMessage::load(VxStream* stream) { return nGUI::readFileTag(stream, kMagic, kVersion); }
