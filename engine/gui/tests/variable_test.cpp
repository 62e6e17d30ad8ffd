// GUI variables: the range rule (clamp or one wrap step), the changed bit
// and the previous value, the property writes, the events and the integer
// view of a float variable.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIVariable.h"

namespace variable_test {

namespace {

constexpr s32 kMin32 = std::numeric_limits<s32>::min();
constexpr s32 kMax32 = std::numeric_limits<s32>::max();

// The way a table row changes the variable: through its own methods, or through a write to one of
// its two value properties.
enum class Op { Increment, Decrement, Wrap, WrapForce, WriteValue, WriteOld };

// One row of the table: the range and start value, the operation with its argument, and then the
// expected value, previous value and changed bit. Increment and decrement ignore the argument.
struct IntCase {
    const char* what;
    bool loop;
    s32 min, max, start;
    Op op;
    s32 arg;
    s32 value, old;
    bool changed;
};

// A looping range corrects by its length once: for 0 to 9 the length is 10, so 25 becomes 15 and
// stays outside, while -1 becomes 9. Without loop the value is clamped, and when the minimum is
// above the maximum the maximum wins. The rows at the s32 limits check that the correction holds
// where the integer type itself ends.
TEST(GuiVariables, IntegerRangeRuleTable) {
    const IntCase cases[] = {
        {"increment wraps at the top", true, 0, 9, 9, Op::Increment, 0, 0, 9, true},
        {"decrement wraps at the bottom", true, 0, 9, 0, Op::Decrement, 0, 9, 0, true},
        {"increment at the maximum without loop", false, 0, 9, 9, Op::Increment, 0, 9, 0, false},
        {"one correction step only", true, 0, 9, 3, Op::Wrap, 25, 15, 3, true},
        {"below the range wraps once", true, 0, 9, 3, Op::Wrap, -1, 9, 3, true},
        {"clamped from above", false, 0, 9, 3, Op::Wrap, 25, 9, 3, true},
        {"equal value without force", false, 0, 9, 4, Op::Wrap, 4, 4, 0, false},
        {"equal value with force", false, 0, 9, 4, Op::WrapForce, 4, 4, 4, true},
        {"min above max gives max", false, 10, 5, 0, Op::Wrap, 7, 5, 0, true},
        {"Value write clamps, no changed bit", false, 0, 100000, 0, Op::WriteValue, 150000, 100000, 0, false},
        {"OldValue writes are ignored", false, 0, 9, 2, Op::WriteOld, 7, 2, 0, false},
        {"increment at the s32 top of a full loop", true, kMin32, kMax32, kMax32, Op::Increment, 0, kMin32, kMax32,
         true},
        {"decrement at the s32 bottom of a full loop", true, kMin32, kMax32, kMin32, Op::Decrement, 0, kMax32, kMin32,
         true},
        {"wrap below a range ending at s32 top", true, kMax32 - 9, kMax32, kMax32, Op::Wrap, kMin32, kMin32 + 10,
         kMax32, true},
        {"increment at the s32 top without loop", false, 0, kMax32, kMax32, Op::Increment, 0, kMax32, 0, false},
        {"decrement at the s32 bottom without loop", false, kMin32, 0, kMin32, Op::Decrement, 0, kMin32, 0, false},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.what);
        cGUIVarInt v;
        if (c.loop) v.mFlags |= cGUIVariable::FLAG_LOOP;
        v.mMinValue = c.min;
        v.mMaxValue = c.max;
        // Written straight into the field, so the previous value is still 0 and the changed bit
        // clear. That is why rows without a change expect 0 as the old value.
        v.mValue = c.start;
        VxPropertyList list;
        v.registerProperties(&list);
        switch (c.op) {
            case Op::Increment: EXPECT_EQ(v.increment(), c.value); break;
            case Op::Decrement: EXPECT_EQ(v.decrement(), c.value); break;
            case Op::Wrap: v.wrapValue(c.arg, false); break;
            case Op::WrapForce: v.wrapValue(c.arg, true); break;
            // A property write applies the range but leaves the previous value and the changed bit
            // alone, unlike wrapValue.
            case Op::WriteValue: list.findByName("Value")->setInteger(c.arg); break;
            case Op::WriteOld: list.findByName("OldValue")->setInteger(c.arg); break;
        }
        list.release();
        EXPECT_EQ(v.mValue, c.value);
        EXPECT_EQ(v.mOldValue, c.old);
        EXPECT_EQ(v.isChanged(), c.changed);
    }
}

TEST(GuiVariables, FloatRangeRuleAndIntegerView) {
    cGUIVarFloat l;
    l.mFlags |= cGUIVariable::FLAG_LOOP;
    l.mMaxValue = 3.0f;
    l.wrapValue(3.5f, false);
    // The length of a float range also counts one extra: 0 to 3 gives 4, so 3.5 becomes 3.5 - 4 =
    // -0.5, below the minimum.
    EXPECT_FLOAT_EQ(l.mValue, -0.5f);
    EXPECT_TRUE(l.isChanged());

    // A NaN always counts as a change.
    cGUIVarFloat n;
    n.mValue = std::nanf("");
    // NaN is unequal to itself, so writing the same NaN again still sets the changed bit.
    n.wrapValue(std::nanf(""), false);
    EXPECT_TRUE(n.isChanged());

    // The integer view cuts towards zero, gives 0 for NaN and stops at the s32 limits for values
    // too large to convert.
    const struct {
        f32 value;
        s32 integer;
    } views[] = {{-2.7f, -2},     {2.7f, 2},        {std::nanf(""), 0},
                 {1e20f, kMax32}, {-1e20f, kMin32}, {std::numeric_limits<f32>::infinity(), kMax32}};
    for (const auto& c : views) {
        cGUIVarFloat f;
        f.mValue = c.value;
        EXPECT_EQ(f.getIntValue(), c.integer) << c.value;
    }
}

TEST(GuiVariables, PropertyListsAndEvents) {
    cGUIVarInt v;
    VxPropertyList list;
    v.registerProperties(&list);
    const char* names[] = {"Id", "LoopValue", "MinValue", "MaxValue", "Value", "OldValue", "InitValue"};
    const u32 types[] = {VX_TYPE_U32, VX_TYPE_BOOL, VX_TYPE_S32, VX_TYPE_S32, VX_TYPE_S32, VX_TYPE_S32, VX_TYPE_S32};
    ASSERT_EQ(list.getCount(), 7u);
    for (u32 i = 0; i < 7; ++i) {
        EXPECT_STREQ(list.getAt(i)->getName(), names[i]);
        EXPECT_EQ(list.getAt(i)->getType(), types[i]);
        // Id and OldValue are the two read-only entries, at positions 0 and 5. The order of the
        // names is part of what is checked.
        const bool notParam = i == 0 || i == 5;
        EXPECT_EQ(list.getAt(i)->hasAttr(VxProperty::ATTR_READONLY), notParam) << names[i];
    }
    list.findByName("LoopValue")->setU8(1);
    EXPECT_TRUE(v.isLoop());
    list.release();

    VxPropertyList events;
    // Value 9 at the top of a looping range of 0 to 9: increment must come round to 0, and
    // decrement must lead back to 9.
    v.mMaxValue = 9;
    v.mValue = 9;
    v.mFlags |= cGUIVariable::FLAG_LOOP;
    v.registerEvents(&events);
    ASSERT_EQ(events.getCount(), 2u);
    EXPECT_STREQ(events.getAt(0)->getName(), "increment");
    EXPECT_TRUE(events.getAt(0)->hasAttr(VxProperty::ATTR_NOBIND | VxProperty::ATTR_NOSAVE));
    EXPECT_TRUE(events.findByName("increment")->invoke());
    EXPECT_EQ(v.mValue, 0);
    EXPECT_TRUE(events.findByName("decrement")->invoke());
    EXPECT_EQ(v.mValue, 9);
    events.release();
    ASSERT_NE(v.getEventComments(), nullptr);
    // The comments stand in the order of the events, so entry 1 belongs to decrement.
    EXPECT_STREQ(v.getEventComments()[1], "現在の値を－１する");

    cGUIVarFloat f;
    // A float variable offers no events, so its list stays empty and there is no comment table
    // either.
    VxPropertyList none;
    f.registerEvents(&none);
    EXPECT_EQ(none.getCount(), 0u);
    EXPECT_EQ(f.getEventComments(), nullptr);
    none.release();
}

TEST(GuiVariables, OnlyTheConcreteKindsAreCreated) {
    // The base class cannot be made by itself; its type gives null instead of an object.
    EXPECT_EQ(cGUIVariable::DTI.newInstance(), nullptr);
    for (const VxDTI* dti : {&cGUIVarInt::DTI, &cGUIVarFloat::DTI}) {
        VxObject* made = dti->newInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getDTI(), dti);
        // A variable that has not been bound yet carries the id with all bits set, until
        // bindVariables gives it the id of its record.
        EXPECT_EQ(static_cast<cGUIVariable*>(made)->mId, 0xFFFFFFFFu);
        delete made;
    }
}

}  // namespace

}  // namespace variable_test
