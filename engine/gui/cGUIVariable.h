/*
 * Declares an abstract variable with id, flags and name, and an integer and a float kind that add
 * the value, its predecessor, its initial value and its bounds. The changed flag stays up until
 * clearChanged() is called, so several writes between two reads show as one change. The private
 * accessors are the targets of the property list and of the integer events.
 */
#pragma once
// GUI variables: named numeric values of a layout that game code writes,
// instances read, and the owning unit steps through event actions. A value
// is clamped into its range, or wrapped once around it when the variable
// loops. Used by the owning unit's thread.

#include "engine/core/VxObject.h"

class cGUIVariable : public VxObject {
    VX_DTI_DECLARE(cGUIVariable)

public:
    static constexpr u32 FLAG_LOOP = 0x2;
    static constexpr u32 FLAG_CHANGED = 0x10000;

    cGUIVariable() = default;
    void registerProperties(VxPropertyList* list) override;
    virtual void registerEvents(VxPropertyList* list);
    virtual const char* const* getEventComments() const { return nullptr; }
    // Lets a reader take a whole number from either kind without knowing which it has.
    virtual s32 getIntValue() const = 0;

    bool isLoop() const { return (mFlags & FLAG_LOOP) != 0; }
    bool isChanged() const { return (mFlags & FLAG_CHANGED) != 0; }
    void clearChanged() { mFlags &= ~FLAG_CHANGED; }

    u32 mId = 0xFFFFFFFF;
    u32 mFlags = 0;
    // A plain pointer, so the string must outlive the variable.
    const char* mpName = nullptr;

private:
    bool getLoopProperty() const { return isLoop(); }
    void setLoopProperty(bool on) { mFlags = on ? (mFlags | FLAG_LOOP) : (mFlags & ~FLAG_LOOP); }
};

class cGUIVarInt : public cGUIVariable {
    VX_DTI_DECLARE(cGUIVarInt)

public:
    cGUIVarInt() = default;
    void registerProperties(VxPropertyList* list) override;
    void registerEvents(VxPropertyList* list) override;
    const char* const* getEventComments() const override;
    s32 getIntValue() const override { return mValue; }

    s32 rangeRule(s32 v) const;
    void wrapValue(s32 value, bool force);
    // Both steps return the value after the range rule, which is the old one when a clamped
    // variable already stands at its bound.
    s32 increment();
    s32 decrement();

    // The fields are public; a direct write skips the range rule, mOldValue and the changed flag.
    s32 mValue = 0;
    s32 mOldValue = 0;
    s32 mInitValue = 0;
    s32 mMaxValue = 100000;
    s32 mMinValue = 0;

private:
    // The value plus delta (in 64 bits) through the range rule.
    s32 step(s32 delta);
    s32 rangeRule64(s64 v) const;
    s32 getMin() const { return mMinValue; }
    // A new bound does not touch the stored value; it takes effect at the next ranged write.
    void setMin(s32 v) { mMinValue = v; }
    s32 getMax() const { return mMaxValue; }
    void setMax(s32 v) { mMaxValue = v; }
    s32 getValue() const { return mValue; }
    void setValue(s32 v);
    s32 getOld() const { return mOldValue; }
    // The accessor is registered with a setter as well as a getter; this one ignores its argument.
    void setOld(s32) {}
    s32 getInit() const { return mInitValue; }
    void setInit(s32 v) { mInitValue = v; }
    void incrementEvent() { increment(); }
    void decrementEvent() { decrement(); }
};

class cGUIVarFloat : public cGUIVariable {
    VX_DTI_DECLARE(cGUIVarFloat)

public:
    cGUIVarFloat() = default;
    void registerProperties(VxPropertyList* list) override;
    s32 getIntValue() const override;

    f32 rangeRule(f32 v) const;
    void wrapValue(f32 value, bool force);

    f32 mValue = 0.0f;
    f32 mOldValue = 0.0f;
    f32 mInitValue = 0.0f;
    f32 mMaxValue = 100000.0f;
    f32 mMinValue = 0.0f;

private:
    f32 getMin() const { return mMinValue; }
    // As with integers, the stored value is not ranged again when a bound moves.
    void setMin(f32 v) { mMinValue = v; }
    f32 getMax() const { return mMaxValue; }
    void setMax(f32 v) { mMaxValue = v; }
    f32 getValue() const { return mValue; }
    void setValue(f32 v);
    f32 getOld() const { return mOldValue; }
    void setOld(f32) {}
    f32 getInit() const { return mInitValue; }
    // Sets the initial value alone; mValue stays as it is.
    void setInit(f32 v) { mInitValue = v; }
};
