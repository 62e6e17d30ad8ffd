#pragma once
// Graph components: the nodes of a small pull-evaluated data-flow graph that
// produces a colour (and a texture) for one full-screen draw. Components
// have typed pins; an Edge component joins an output pin of one component
// to an input pin of another and carries the value its source last left on
// it. Evaluating the root filter pulls each connected input, which makes
// the upstream component evaluate first. Components live in one
// ComponentList (kept by the graph patch resource). Used on one thread.

#include "engine/core/VxObject.h"
#include "engine/core/VxOscillator.h"
#include "engine/core/VxString.h"

class cDraw;
class cResource;

namespace nGraphComponent {

class Edge;
class ComponentList;

// A variable value: kind 0 u32, 1 s32, 2 f32, and its 32 bits.
struct Value {
    static constexpr u32 KIND_U32 = 0;
    static constexpr u32 KIND_S32 = 1;
    static constexpr u32 KIND_F32 = 2;

    u32 mKind = KIND_U32;
    u32 mBits = 0;

    static Value fromU32(u32 v) { return Value{KIND_U32, v}; }
    static Value fromS32(s32 v) { return Value{KIND_S32, static_cast<u32>(v)}; }
    static Value fromF32(f32 v);
    f32 asF32() const;
    // f32 truncated toward zero (clamped to the 32-bit range); u32 and s32 as they are.
    u32 asInteger() const;
    // a op b with a's kind; any other kind of a gives a unchanged.
    // Integer division by zero gives 0.
    static Value arithmetic(char op, const Value& a, const Value& b);
};

struct Pin {
    static constexpr u32 DIR_IN = 1;
    static constexpr u32 DIR_OUT = 2;

    Pin() = default;
    // Deletes the edge on the pin (a component's pins go with it).
    ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    u32 mDirection = 0;
    VxString mName;  // the member name without its leading "m" and "p"
    u32 mId = 0;  // CRC-32 of the full member name, all 32 bits
    Edge* mpEdge = nullptr;
    Pin* mpNext = nullptr;
};

class Base : public VxObject {
    VX_DTI_DECLARE(Base)

public:
    enum Kind : u32 {
        KIND_COLOR = 1,
        KIND_FILTER = 2,
        KIND_ARITHMETIC = 3,
        KIND_SOURCE = 4,
        KIND_EDGE = 5,
        KIND_BASEMAP = 6
    };

    explicit Base(u32 kind) : mType(kind) {}
    // Leaves its list (its pins have deleted their edges by then).
    ~Base() override;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // mEnable, mType (read only), mObjectListID (read only).
    void registerProperties(VxPropertyList* list) override;

    virtual void evaluate(f32 dt) = 0;
    virtual void draw(cDraw* context) = 0;
    virtual u32 query() { return 0; }

    Pin* getFirstPin() const { return mpFirstPin; }
    Pin* findPin(u32 id) const;
    Pin* findPinByName(const char* name) const;
    ComponentList* getList() const { return mpList; }
    Base* getNext() const { return mpNext; }

    u8 mEnable = 1;
    u32 mType;
    u32 mObjectListID = 0;

protected:
    // Enters a pin named after its member ("mInputR" -> "InputR").
    Pin* addPin(Pin& pin, u32 direction, const char* member);
    // When connected: evaluates the edge and gives its value.
    static bool pull(Pin& pin, f32 dt, Value* out);
    static void drawPin(Pin& pin, cDraw* context);
    static void writeOut(Pin& pin, const Value& value);

private:
    friend class ComponentList;

    Pin* mpFirstPin = nullptr;
    Pin* mpLastPin = nullptr;
    Base* mpPrev = nullptr;
    Base* mpNext = nullptr;
    ComponentList* mpList = nullptr;
};

class Color : public Base {
    VX_DTI_DECLARE(Color)

public:
    Color();
    void registerProperties(VxPropertyList* list) override;
    void evaluate(f32 dt) override;
    void draw(cDraw* context) override;

    u32 mColor = 0xFF000000u;
    Pin mInputR, mInputG, mInputB, mInputA, mOutput;
};

class Filter : public Base {
    VX_DTI_DECLARE(Filter)

public:
    Filter();
    void registerProperties(VxPropertyList* list) override;
    void evaluate(f32 dt) override;
    // Draws its inputs; the colour of its quad is the input colour when
    // connected, else mColor (kept in mDrawColor).
    void draw(cDraw* context) override;

    u32 mColor = 0xFF000000u;
    u32 mDrawColor = 0;
    Pin mInputColor, mFunction;
};

// Add, Sub, Mul and Div: result = pulled A op pulled B.
class Arithmetic : public Base {
public:
    explicit Arithmetic(char op);
    void evaluate(f32 dt) override;
    void draw(cDraw*) override {}

    Value mValue;
    Pin mInputA, mInputB, mOutput;

private:
    char mOp;
};

class Add : public Arithmetic {
    VX_DTI_DECLARE(Add)

public:
    Add() : Arithmetic('+') {}
    void registerProperties(VxPropertyList* list) override;
};

class Sub : public Arithmetic {
    VX_DTI_DECLARE(Sub)

public:
    Sub() : Arithmetic('-') {}
    void registerProperties(VxPropertyList* list) override;
};

class Mul : public Arithmetic {
    VX_DTI_DECLARE(Mul)

public:
    Mul() : Arithmetic('*') {}
    void registerProperties(VxPropertyList* list) override;
};

class Div : public Arithmetic {
    VX_DTI_DECLARE(Div)

public:
    Div() : Arithmetic('/') {}
    void registerProperties(VxPropertyList* list) override;
};

class Oscillator : public Base {
    VX_DTI_DECLARE(Oscillator)

public:
    Oscillator();
    void registerProperties(VxPropertyList* list) override;
    void evaluate(f32 dt) override;
    void draw(cDraw*) override {}

    VxOscillator mOscillator;
    Pin mOutput;
};

class Variable : public Base {
    VX_DTI_DECLARE(Variable)

public:
    Variable();
    void registerProperties(VxPropertyList* list) override;
    void evaluate(f32 dt) override;
    void draw(cDraw*) override {}

    Value mValue;
    Pin mOutput;
};

class Edge : public Base {
    VX_DTI_DECLARE(Edge)

public:
    Edge() : Base(KIND_EDGE) {}
    // Clears the edge reference of both pins it joins.
    ~Edge() override;
    void evaluate(f32 dt) override;
    void draw(cDraw* context) override;

    // Releases the pins it joined before, stores the ends and becomes the
    // edge of both new pins.
    void connect(Base* destination, Pin* input, Base* source, Pin* output);
    void disconnect();

    Value mValue;
    Base* mpDestination = nullptr;
    Pin* mpInput = nullptr;
    Base* mpSource = nullptr;
    Pin* mpOutput = nullptr;

private:
    u8 mVisiting = 0;  // its source is being evaluated or drawn
};

class BaseMap : public Base {
    VX_DTI_DECLARE(BaseMap)

public:
    BaseMap();
    void registerProperties(VxPropertyList* list) override;
    void evaluate(f32 dt) override;
    void draw(cDraw* context) override;

    cResource* mpBaseMap = nullptr;
    Pin mInFunc, mOutFunc;
};

// The components of one graph: a doubly linked list that owns them, with the
// first filter as its root.
class ComponentList {
public:
    ComponentList() = default;
    ~ComponentList() { clear(); }
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;

    // Creates a component of the class and appends it; null when the class
    // is not a component class or cannot be created.
    Base* add(const VxDTI* dti);
    // Unlinks the component (called by its destruction); a removed root
    // passes to the first remaining filter.
    void remove(Base* component);
    void clear();
    // mObjectListID = 1, 2, 3, ... in list order.
    void renumber();

    Base* getFirst() const { return mpFirst; }
    Base* getRoot() const { return mpRoot; }
    u32 getCount() const { return mCount; }

private:
    Base* mpFirst = nullptr;
    Base* mpLast = nullptr;
    Base* mpRoot = nullptr;
    u32 mCount = 0;
};

}  // namespace nGraphComponent
