#include "engine/gui/rGUIFont.h"

#include "engine/core/VxStream.h"
#include "engine/gui/GUIBytes.h"

VX_DTI_DEFINE(rGUIFont, cResource, 0);

bool nGUI::readFileTag(VxStream* stream, u32 magic, u32 version) {
    u8 head[8];
    if (!stream || stream->read(head, 8) != 8) return false;
    return nGUI::rd32(head) == magic && nGUI::rd32(head + 4) == version;
}

bool rGUIFont::load(VxStream* stream) { return nGUI::readFileTag(stream, kMagic, kVersion); }
