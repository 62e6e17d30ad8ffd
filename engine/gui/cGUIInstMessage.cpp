#include "engine/gui/cGUIInstMessage.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cGUIInstMessage, cGUIInstNull, 0);

cGUIInstMessage::cGUIInstMessage() { mFlags |= FLAG_ANIMATED; }

cGUIInstMessage::~cGUIInstMessage() = default;

void cGUIInstMessage::registerProperties(VxPropertyList* list) {
    cGUIInstNull::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Color", &mColor);
    list->addMemberArray<VX_TYPE_S32>(this, "FontSize", mFontSize);
}

void cGUIInstMessage::setText(const char* text, u32 length) {
    if (!text) {
        mText.clear();
        return;
    }
    mText.assign(text, length);
}
