#include "engine/gui/cGUIFontFilter.h"

#include "engine/gui/sGUI.h"

VX_DTI_DEFINE(cGUIFontFilter, VxObject, VxDTI::ATTR_ABSTRACT);

void cGUIFontFilter::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    listProperties(list);
}

void cGUIFontFilter::countGeometry(nGUI::MTag* node) {
    const u32 quads = quadsPerGlyph() * node->mQuads;
    node->mCapacity = quads;
    node->mIndexCount = quads ? 6 * quads - 2 : 0;
}
