/*
 * Registers the properties and events of GUI variables and holds the range rules that their writes
 * pass through. wrapValue() and the integer step() raise the changed flag, while setValue(), which
 * the property list uses, stores without raising it. All of them keep the former value in
 * mOldValue and, unless forced, leave an equal value alone.
 */
#include "engine/gui/cGUIVariable.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/nGUIParam.h"

VX_DTI_DEFINE(cGUIVariable, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cGUIVarInt, cGUIVariable, 0);
VX_DTI_DEFINE(cGUIVarFloat, cGUIVariable, 0);

void cGUIVariable::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Id", &mId, VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_BOOL, &cGUIVariable::getLoopProperty, &cGUIVariable::setLoopProperty>(this, "LoopValue");
}

// Empty on purpose for kinds without events: the float variable does not override it and so offers
// none.
void cGUIVariable::registerEvents(VxPropertyList*) {}

// ---- Integer ----

void cGUIVarInt::registerProperties(VxPropertyList* list) {
    cGUIVariable::registerProperties(list);
    list->addAccessor<VX_TYPE_S32, &cGUIVarInt::getMin, &cGUIVarInt::setMin>(this, "MinValue");
    list->addAccessor<VX_TYPE_S32, &cGUIVarInt::getMax, &cGUIVarInt::setMax>(this, "MaxValue");
    list->addAccessor<VX_TYPE_S32, &cGUIVarInt::getValue, &cGUIVarInt::setValue>(this, "Value");
    list->addAccessor<VX_TYPE_S32, &cGUIVarInt::getOld, &cGUIVarInt::setOld>(this, "OldValue",
                                                                             VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_S32, &cGUIVarInt::getInit, &cGUIVarInt::setInit>(this, "InitValue");
}

void cGUIVarInt::registerEvents(VxPropertyList* list) {
    list->addEvent<&cGUIVarInt::incrementEvent>(this, "increment");
    list->addEvent<&cGUIVarInt::decrementEvent>(this, "decrement");
}

const char* const* cGUIVarInt::getEventComments() const {
    // The entries stand in the order in which registerEvents() adds the events, and the array has
    // no end mark, so both must change together.
    static constexpr const char* kComments[] = {"現在の値を＋１する", "現在の値を－１する"};
    return kComments;
}

s32 cGUIVarInt::rangeRule(s32 v) const { return rangeRule64(v); }

s32 cGUIVarInt::rangeRule64(s64 w) const {
    // Wide arithmetic: the single wrap step, and a step past either end of
    // s32, stay defined.
    if (isLoop()) {
        // The wrap distance is max - min + 1. In a range of 0 to 9, -1 becomes 9 and 10 becomes 0.
        // One wrap is made, so 25 becomes 15.
        if (w < mMinValue)
            w = w - mMinValue + mMaxValue + 1;
        else if (w > mMaxValue)
            w = w + mMinValue - mMaxValue - 1;
        // Keeps the low 32 bits should the wrapped result still lie outside s32.
        return static_cast<s32>(static_cast<u32>(static_cast<u64>(w)));
    }
    // The upper bound is tested last, so it wins if the minimum is above the maximum.
    if (w < mMinValue) w = mMinValue;
    if (w > mMaxValue) w = mMaxValue;
    return static_cast<s32>(w);
}

void cGUIVarInt::wrapValue(s32 value, bool force) {
    const s32 v = rangeRule(value);
    // force raises the flag even for an equal value; mOldValue then equals mValue.
    if (v != mValue || force) {
        mOldValue = mValue;
        mValue = v;
        mFlags |= FLAG_CHANGED;
    }
}

s32 cGUIVarInt::step(s32 delta) {
    // The sum is taken in 64 bits, so 2147483647 + 1 reaches the rule as 2147483648 and is clamped
    // or wrapped there.
    const s32 v = rangeRule64(static_cast<s64>(mValue) + delta);
    if (v != mValue) {
        mFlags |= FLAG_CHANGED;
        mOldValue = mValue;
        mValue = v;
    }
    return mValue;
}

s32 cGUIVarInt::increment() { return step(1); }
s32 cGUIVarInt::decrement() { return step(-1); }

void cGUIVarInt::setValue(s32 value) {
    const s32 v = rangeRule(value);
    if (v != mValue) {
        mOldValue = mValue;
        mValue = v;
    }
}

// ---- Float ----

void cGUIVarFloat::registerProperties(VxPropertyList* list) {
    cGUIVariable::registerProperties(list);
    list->addAccessor<VX_TYPE_F32, &cGUIVarFloat::getMin, &cGUIVarFloat::setMin>(this, "MinValue");
    list->addAccessor<VX_TYPE_F32, &cGUIVarFloat::getMax, &cGUIVarFloat::setMax>(this, "MaxValue");
    list->addAccessor<VX_TYPE_F32, &cGUIVarFloat::getValue, &cGUIVarFloat::setValue>(this, "Value");
    list->addAccessor<VX_TYPE_F32, &cGUIVarFloat::getOld, &cGUIVarFloat::setOld>(this, "OldValue",
                                                                                 VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_F32, &cGUIVarFloat::getInit, &cGUIVarFloat::setInit>(this, "InitValue");
}

f32 cGUIVarFloat::rangeRule(f32 v) const {
    if (isLoop()) {
        // The distance is max - min + 1 as for integers: in 0 to 10, 11 becomes 0 and -1 becomes
        // 10. NaN fails every comparison here, in both modes, and passes through unchanged.
        if (v < mMinValue) return v - mMinValue + mMaxValue + 1.0f;
        if (v > mMaxValue) return v + mMinValue - mMaxValue - 1.0f;
        return v;
    }
    if (v < mMinValue) v = mMinValue;
    if (v > mMaxValue) v = mMaxValue;
    return v;
}

void cGUIVarFloat::wrapValue(f32 value, bool force) {
    const f32 v = rangeRule(value);
    // NaN is unequal even to a stored NaN, so writing it counts as a change each time.
    if (!(v == mValue) || force) {
        mOldValue = mValue;
        mValue = v;
        mFlags |= FLAG_CHANGED;
    }
}

void cGUIVarFloat::setValue(f32 value) {
    const f32 v = rangeRule(value);
    if (!(v == mValue)) {
        mOldValue = mValue;
        mValue = v;
    }
}

s32 cGUIVarFloat::getIntValue() const {
    // Values come from layouts: NaN reads 0, values outside s32 clamp.
    return nGUI::clampToS32(mValue);
}
