/*
 * Applies one of a few fixed sizes to a GUI unit as a value plus a screen position. Both classes
 * go through qelApplyGUISize(), with a flag that tells the display from the counter. setSize()
 * stores the size before trying to apply it, and setResource() applies the stored one, so size and
 * layout may come in either order.
 */
#include "game/common/uQelGUISize.h"

#include "engine/core/VxPropertyList.h"
#include "game/common/cExtGUIVariable.h"

VX_DTI_DEFINE(uQelGUICounterSize, uExtGUICounter, 0);
VX_DTI_DEFINE(uQelGUIInstantDispSize, uExtGUIInstantDisp, 0);

QelGUISizePlace qelGUISizePlace(s32 size, bool display) {
    // The sizes 1 to 3 each have their place; size 4 only on a display.
    static constexpr QelGUISizePlace kPlaces[3] = {{1, 384.0f, 256.0f}, {2, 640.0f, 378.0f}, {3, 640.0f, 256.0f}};
    // Size 2 reads kPlaces[1]: value 2 at (640, 378). Zero, negative sizes and a counter's 4 end
    // at value 0, (640, 360).
    if (size >= 1 && size <= 3) return kPlaces[size - 1];
    if (size == 4 && display) return {0, 640.0f, 464.0f};
    return {0, 640.0f, 360.0f};
}

bool qelApplyGUISize(uExtGUI& unit, s32 size, bool display) {
    // Both checks come before the first write, so a false return leaves value and position alone.
    if (!unit.getResource()) return false;
    cGUIVariable* v = unit.findVariableByName("size");
    auto* multiple = v ? v->as<cExtGUIVarMultiple>() : nullptr;
    if (!multiple) return false;
    const QelGUISizePlace place = qelGUISizePlace(size, display);
    multiple->wrapValue(place.mValue, false);
    unit.setPosition(place.mX, place.mY);
    return true;
}

void uQelGUICounterSize::registerProperties(VxPropertyList* list) {
    uExtGUICounter::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "描画サイズ指定", &mSize);
}

void uQelGUICounterSize::setResource(rGUI* layout) {
    uExtGUICounter::setResource(layout);
    qelApplyGUISize(*this, mSize, false);
}

void uQelGUICounterSize::setSize(s32 size) {
    mSize = size;
    qelApplyGUISize(*this, size, false);
}

void uQelGUIInstantDispSize::registerProperties(VxPropertyList* list) {
    uExtGUIInstantDisp::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "描画サイズ指定", &mSize);
}

void uQelGUIInstantDispSize::setResource(rGUI* layout) {
    uExtGUIInstantDisp::setResource(layout);
    qelApplyGUISize(*this, mSize, true);
}

void uQelGUIInstantDispSize::setSize(s32 size) {
    mSize = size;
    qelApplyGUISize(*this, size, true);
}
