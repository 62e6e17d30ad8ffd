/*
 * Builds small component graphs, evaluates them and checks the values left in the components, then
 * sends such graphs through a patch file and back. A graph lives in a ComponentList, where edges
 * are entries like the components they join, so counts include them. Tests evaluate the component
 * at the end of a chain, and it pulls its inputs through the edges on its pins. The broken-file
 * test alters saved bytes in place, so it depends on the layout of header and records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/zone/nGraphComponent.h"
#include "engine/zone/rGraphPatch.h"

using namespace nGraphComponent;

namespace {

template <class T>
T* add(ComponentList& list) {
    return static_cast<T*>(list.add(&T::DTI));
}

// source -> edge -> destination's pin.
void join(ComponentList& list, Base* source, Pin& output, Base* destination, Pin& input) {
    add<Edge>(list)->connect(destination, &input, source, &output);
}

Variable* variable(ComponentList& list, Value v) {
    Variable* var = add<Variable>(list);
    var->mValue = v;
    return var;
}

std::vector<u8> saved(rGraphPatch& patch) {
    VxMemoryStream out;
    EXPECT_TRUE(patch.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool load(rGraphPatch& patch, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return patch.load(&in);
}

}  // namespace

TEST(GraphComponent, VariableArithmetic) {
    struct Case {
        const char* mWhat;
        char mOp;
        bool mHasA, mHasB;
        Value mA, mB;
        Value mWant;
    };
    // The result takes the kind of A, and B is converted before the operation: 10 - 2.9 gives 10 -
    // 2 = 8, while subtracting first would give 7.1 and so 7. Dividing a u32 by zero gives 0, and
    // the smallest s32 divided by -1, whose true quotient does not fit, gives itself. That number
    // is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {"add without inputs", '+', false, false, {}, {}, Value::fromF32(0.0f)},
        {"div without inputs", '/', false, false, {}, {}, Value::fromF32(0.0f)},
        {"u32 minus f32", '-', true, true, Value::fromU32(10), Value::fromF32(2.9f), Value::fromU32(8)},
        {"s32 times u32", '*', true, true, Value::fromS32(-3), Value::fromU32(4), Value::fromS32(-12)},
        {"f32 times u32", '*', true, true, Value::fromF32(1.5f), Value::fromU32(4), Value::fromF32(6.0f)},
        {"u32 wraps", '-', true, true, Value::fromU32(1), Value::fromU32(2), Value::fromU32(0xFFFFFFFFu)},
        {"u32 by zero", '/', true, true, Value::fromU32(7), Value::fromU32(0), Value::fromU32(0)},
        {"s32 smallest by -1", '/', true, true, Value::fromS32(-2147483647 - 1), Value::fromS32(-1),
         Value::fromS32(-2147483647 - 1)},
        {"unknown kind", '+', true, true, Value{7, 5}, Value::fromU32(1), Value{7, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        ComponentList list;
        Arithmetic* op = nullptr;
        switch (c.mOp) {
            case '+': op = add<Add>(list); break;
            case '-': op = add<Sub>(list); break;
            case '*': op = add<Mul>(list); break;
            default: op = add<Div>(list); break;
        }
        if (c.mHasA) {
            Variable* a = variable(list, c.mA);
            join(list, a, a->mOutput, op, op->mInputA);
        }
        if (c.mHasB) {
            Variable* b = variable(list, c.mB);
            join(list, b, b->mOutput, op, op->mInputB);
        }
        op->evaluate(1.0f);
        // Kind and bits are compared separately because a u32 0 and an f32 0.0 have the same bits.
        EXPECT_EQ(op->mValue.mKind, c.mWant.mKind);
        EXPECT_EQ(op->mValue.mBits, c.mWant.mBits);
    }
}

TEST(GraphComponent, ARingOfComponentsEvaluatesOnceAroundAndEnds) {
    ComponentList list;
    Add* a = add<Add>(list);
    Add* b = add<Add>(list);
    Variable* one = variable(list, Value::fromF32(1.0f));
    join(list, one, one->mOutput, a, a->mInputB);
    join(list, a, a->mOutput, b, b->mInputA);
    join(list, b, b->mOutput, a, a->mInputA);
    // a is met again inside its own pull: that inner pass reads the ring's
    // edge as it stands (a u32 0 at first), so each outer pass adds the ring
    // round once more and ends.
    a->evaluate(1.0f);
    a->draw(nullptr);
    // The inner a makes 0 + 1 = 1, b passes the 1 on, and the outer a makes 1 + 1 = 2. The next
    // evaluate starts from the 1 left on the edge and reaches 2, then 3. The kind is u32 since
    // input A carries the ring's u32 0, though the other input is an f32.
    EXPECT_EQ(a->mValue.mKind, Value::KIND_U32);
    EXPECT_EQ(a->mValue.mBits, 2u);
    a->evaluate(1.0f);
    EXPECT_EQ(a->mValue.mBits, 3u);
}

TEST(GraphComponent, ColorFilterAndRoot) {
    ComponentList list;
    Filter* first = add<Filter>(list);
    Color* color = add<Color>(list);
    Filter* second = add<Filter>(list);
    EXPECT_EQ(list.getRoot(), first);
    Variable* alpha = variable(list, Value::fromF32(128.7f));
    join(list, alpha, alpha->mOutput, color, color->mInputA);
    join(list, color, color->mOutput, first, first->mInputColor);
    first->evaluate(1.0f);
    first->draw(nullptr);
    // 128.7 is cut to 128, which is 0x80, and lands in the top byte. The joined alpha reaches the
    // filter but is not stored in mColor.
    EXPECT_EQ(first->mDrawColor, 0x80000000u);
    EXPECT_EQ(color->mColor, 0xFF000000u);
    // A disabled filter neither evaluates nor draws.
    second->mEnable = 0;
    second->mDrawColor = 5;
    second->draw(nullptr);
    EXPECT_EQ(second->mDrawColor, 5u);
    // Removing the root passes it to the next filter; deleting a component
    // deletes the edges on its pins.
    const u32 before = list.getCount();
    delete first;
    EXPECT_EQ(list.getRoot(), second);
    // Six entries become four: the filter goes, and so does the edge from color, whose output pin
    // is cleared. The edge from alpha to color stays.
    EXPECT_EQ(list.getCount(), before - 2);
    EXPECT_EQ(color->mOutput.mpEdge, nullptr);
    EXPECT_NE(color->mInputA.mpEdge, nullptr);
    list.clear();
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_EQ(list.getRoot(), nullptr);
}

TEST(GraphComponent, PinsAreNamedAndOscillatorRuns) {
    Color color;
    EXPECT_STREQ(color.getFirstPin()->mName.getText(), "InputR");
    EXPECT_NE(color.findPinByName("Output"), nullptr);
    ComponentList list;
    Oscillator* osc = add<Oscillator>(list);
    Add* sum = add<Add>(list);
    join(list, osc, osc->mOutput, sum, sum->mInputA);
    sum->evaluate(15.0f);  // a quarter of the 60-frame period of a sine
    EXPECT_EQ(sum->mValue.mKind, Value::KIND_F32);
    EXPECT_NEAR(sum->mValue.asF32(), osc->mOscillator.mValue, 1e-6f);
    osc->mOscillator.mEnable = 0;
    sum->evaluate(1.0f);
    EXPECT_EQ(sum->mValue.asF32(), 0.0f);
}

TEST(GraphPatch, SavesAndLoadsComponentsAndEdges) {
    rGraphPatch patch;
    EXPECT_STREQ(patch.getExtension(), "gpt");
    VxMemoryStream none;
    EXPECT_FALSE(patch.save(&none));
    add<Filter>(patch.getList());
    // A 16-byte header, a 4-byte class id and the filter's 80-byte image make 100; the offsets in
    // the broken-file test rest on these sizes.
    EXPECT_EQ(saved(patch).size(), 100u);

    patch.getList().clear();
    Add* sum = add<Add>(patch.getList());
    Variable* seven = variable(patch.getList(), Value::fromU32(7));
    join(patch.getList(), seven, seven->mOutput, sum, sum->mInputA);
    add<Edge>(patch.getList());  // left unjoined
    const std::vector<u8> bytes = saved(patch);

    rGraphPatch again;
    ASSERT_TRUE(load(again, bytes));
    ASSERT_EQ(again.getList().getCount(), 4u);
    // Loading keeps the order of creation, so the Add comes first. Its result of 7 below proves
    // that the edge was joined again to the loaded variable.
    auto* loaded = static_cast<Add*>(again.getList().getFirst());
    ASSERT_EQ(loaded->getDTI(), &Add::DTI);
    ASSERT_NE(loaded->mInputA.mpEdge, nullptr);
    loaded->evaluate(1.0f);
    EXPECT_EQ(loaded->mValue.mKind, Value::KIND_U32);
    EXPECT_EQ(loaded->mValue.mBits, 7u);
}

TEST(GraphPatch, BrokenFiles) {
    rGraphPatch patch;
    add<Filter>(patch.getList());
    add<Variable>(patch.getList());
    const std::vector<u8> good = saved(patch);
    struct Case {
        const char* mWhat;
        std::vector<u8> mBytes;
        u32 mLeft;  // components that stay
    };
    std::vector<u8> magic = good;
    magic[0] = 'X';
    std::vector<u8> unknown = good;
    unknown[16 + 4 + 80] ^= 0x55;  // the second record's class id
    std::vector<u8> count = good;
    // Byte 11 is the top byte of the count, stored lowest byte first, so 2 becomes 0x7F000002.
    count[11] = 0x7F;  // far more records than bytes
    // A filter image whose kind word says "edge" stays a filter.
    std::vector<u8> kind = good;
    kind[16 + 4 + 8] = 5;
    const Case cases[] = {
        {"empty", {}, 0},    {"short", std::vector<u8>(good.begin(), good.begin() + 10), 0},
        {"magic", magic, 0}, {"unknown class", unknown, 1},
        {"count", count, 2},
    };
    // A failed load keeps the components read before the fault: the one filter ahead of the
    // unknown class, or both records when the count runs past the data.
    for (const Case& c : cases) {
        rGraphPatch p;
        EXPECT_FALSE(load(p, c.mBytes)) << c.mWhat;
        EXPECT_EQ(p.getList().getCount(), c.mLeft) << c.mWhat;
    }
    rGraphPatch p;
    ASSERT_TRUE(load(p, kind));
    // The class id decides the type, not the kind word in the image, and the filter still becomes
    // the root.
    EXPECT_EQ(p.getList().getFirst()->mType, static_cast<u32>(Base::KIND_FILTER));
    EXPECT_EQ(p.getList().getRoot(), p.getList().getFirst());
}
