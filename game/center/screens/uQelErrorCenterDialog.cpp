/*
 * Puts one error line on the text screen: setup stores the number and the placement, and each draw
 * queues the text again before the base class draws it.
 */
#include "game/center/screens/uQelErrorCenterDialog.h"

#include <cstdio>

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uQelErrorCenterDialog, uQelTestDrawString, 0);

void uQelErrorCenterDialog::registerProperties(VxPropertyList* list) {
    uQelTestDrawString::registerProperties(list);
    list->addMember<VX_TYPE_POINT>(this, "位置", &mPosition);
    list->addMember<VX_TYPE_U32>(this, "コード", &mCode);
}

void uQelErrorCenterDialog::setup(u32 layer, u32 code, s32 priority) {
    mCode = code;
    setPlacement(layer, -1, 0, 0, priority);
}

void uQelErrorCenterDialog::composeLine() {
    // The longest text takes 17 bytes: 6 for the prefix, 10 for 4294967295 and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "ERROR %u", mCode);
    drawText(mPosition.mCol, mPosition.mRow, text);
}

void uQelErrorCenterDialog::draw(cDraw* context) {
    composeLine();
    uQelTestDrawString::draw(context);
}
