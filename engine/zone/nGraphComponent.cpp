/*
 * Evaluates and draws a graph of components by pulling from the consumer end. A component pulls an
 * input pin, the pin's edge evaluates its source, the source writes its result onto the edge of
 * its output pin, and the pull reads it from there. The edges thus hold the state passed between
 * components. Drawing reads what the last evaluation left on them, so evaluate has to run first
 * for a current colour. Pins delete their edges and components unlink themselves from their list
 * on destruction, which keeps the links consistent.
 */
#include "engine/zone/nGraphComponent.h"

#include <cstring>

#include "engine/core/VxCrc.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"

VX_DTI_DEFINE_NAMED(nGraphComponent::Base, "nGraphComponent::Base", VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(nGraphComponent::Color, "nGraphComponent::Color", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::Filter, "nGraphComponent::Filter", nGraphComponent::Base, 0);
// The four operators name Base as their parent, since Arithmetic has no type record of its own; a
// kind test cannot single them out as a group.
VX_DTI_DEFINE_NAMED(nGraphComponent::Add, "nGraphComponent::Add", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::Sub, "nGraphComponent::Sub", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::Mul, "nGraphComponent::Mul", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::Div, "nGraphComponent::Div", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::Oscillator, "nGraphComponent::Oscillator", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::Variable, "nGraphComponent::Variable", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::Edge, "nGraphComponent::Edge", nGraphComponent::Base, 0);
VX_DTI_DEFINE_NAMED(nGraphComponent::BaseMap, "nGraphComponent::BaseMap", nGraphComponent::Base, 0);

namespace nGraphComponent {

// ---- Values ----

Value Value::fromF32(f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    return Value{KIND_F32, bits};
}

f32 Value::asF32() const {
    // The kind decides how the same bits are read: 0xFFFFFFFF is -1 as s32 and about 4.29e9 as
    // u32.
    switch (mKind) {
        case KIND_S32: return static_cast<f32>(static_cast<s32>(mBits));
        case KIND_F32: {
            f32 f;
            std::memcpy(&f, &mBits, 4);
            return f;
        }
        default: return static_cast<f32>(mBits);
    }
}

u32 Value::asInteger() const {
    if (mKind != KIND_F32) return mBits;
    const f32 f = asF32();
    // Casting a float outside the s32 range is undefined, so the limits are tested first. The
    // negated comparison also catches NaN, which becomes 0x80000000.
    if (!(f > -2147483648.0f)) return 0x80000000u;
    if (f >= 2147483648.0f) return 0x7FFFFFFFu;
    // Going through s32 keeps negative values defined: -1.5 becomes -1, stored as 0xFFFFFFFF.
    return static_cast<u32>(static_cast<s32>(f));
}

// b is converted to a's kind, so the operand order affects precision: u32 7 divided by f32 2.5 is
// 7 / 2 = 3, while f32 2.5 divided by u32 7 is about 0.357. An op other than '+', '-' and '*'
// divides.
Value Value::arithmetic(char op, const Value& a, const Value& b) {
    if (a.mKind == KIND_U32) {
        const u32 x = a.mBits, y = b.asInteger();
        switch (op) {
            case '+': return fromU32(x + y);
            case '-': return fromU32(x - y);
            case '*': return fromU32(x * y);
            default: return fromU32(y == 0 ? 0 : x / y);
        }
    }
    if (a.mKind == KIND_S32) {
        // Wrapping arithmetic through the unsigned form.
        const u32 x = a.mBits, y = b.asInteger();
        switch (op) {
            case '+': return Value{KIND_S32, x + y};
            case '-': return Value{KIND_S32, x - y};
            case '*': return Value{KIND_S32, x * y};
            default: {
                const s32 sx = static_cast<s32>(x), sy = static_cast<s32>(y);
                if (sy == 0) return fromS32(0);
                // The lowest s32 divided by -1 overflows, which is undefined, so the negation is
                // done unsigned: 0x80000000 stays 0x80000000.
                if (sy == -1) return Value{KIND_S32, 0u - x};
                return fromS32(sx / sy);
            }
        }
    }
    if (a.mKind == KIND_F32) {
        const f32 x = a.asF32(), y = b.asF32();
        switch (op) {
            case '+': return fromF32(x + y);
            case '-': return fromF32(x - y);
            case '*': return fromF32(x * y);
            default: return fromF32(x / y);
        }
    }
    return a;
}

// ---- Base ----

Pin::~Pin() {
    // Deleting the edge disconnects it, which also clears mpEdge on the pin at the other end, so
    // that pin does not delete it a second time.
    if (mpEdge) delete mpEdge;
}

Base::~Base() {
    // The derived part is already gone here, so remove may use just the fields of Base.
    if (mpList) mpList->remove(this);
}

void Base::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mEnable", &mEnable);
    list->addMember<VX_TYPE_U32>(this, "mType", &mType, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mObjectListID", &mObjectListID, VxProperty::ATTR_READONLY);
}

// Chains the pin itself into the list, so it must be a member that lives as long as the component.
// findPin takes the CRC of the full name "mInputR", while findPinByName takes the stripped
// "InputR".
Pin* Base::addPin(Pin& pin, u32 direction, const char* member) {
    pin.mDirection = direction;
    const char* name = member;
    while (*name == 'm' || *name == 'p') ++name;
    pin.mName = name;
    pin.mId = crc32(member, 0xFFFFFFFFu);
    pin.mpEdge = nullptr;
    pin.mpNext = nullptr;
    if (mpLastPin) {
        mpLastPin->mpNext = &pin;
    } else {
        mpFirstPin = &pin;
    }
    mpLastPin = &pin;
    return &pin;
}

Pin* Base::findPin(u32 id) const {
    for (Pin* pin = mpFirstPin; pin; pin = pin->mpNext) {
        if (pin->mId == id) return pin;
    }
    return nullptr;
}

Pin* Base::findPinByName(const char* name) const {
    for (Pin* pin = mpFirstPin; pin; pin = pin->mpNext) {
        if (std::strcmp(pin->mName.getText(), name) == 0) return pin;
    }
    return nullptr;
}

// True means that an edge is present, not that its value is fresh: a disabled source writes
// nothing, so the edge's previous value comes back. Without an edge *out is untouched, which lets
// callers preset a default.
bool Base::pull(Pin& pin, f32 dt, Value* out) {
    if (!pin.mpEdge) return false;
    pin.mpEdge->evaluate(dt);
    *out = pin.mpEdge->mValue;
    return true;
}

void Base::drawPin(Pin& pin, cDraw* context) {
    if (pin.mpEdge) pin.mpEdge->draw(context);
}

void Base::writeOut(Pin& pin, const Value& value) {
    if (pin.mpEdge) pin.mpEdge->mValue = value;
}

// ---- Color and Filter ----

Color::Color() : Base(KIND_COLOR) {
    addPin(mInputR, Pin::DIR_IN, "mInputR");
    addPin(mInputG, Pin::DIR_IN, "mInputG");
    addPin(mInputB, Pin::DIR_IN, "mInputB");
    addPin(mInputA, Pin::DIR_IN, "mInputA");
    addPin(mOutput, Pin::DIR_OUT, "mOutput");
}

void Color::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_COLOR>(this, "mColor", &mColor);
}

void Color::evaluate(f32 dt) {
    if (!mEnable) return;
    // Starting from mColor lets an unconnected channel keep its stored byte. Red is the lowest
    // byte and alpha the highest.
    u32 c = mColor;
    Pin* inputs[4] = {&mInputR, &mInputG, &mInputB, &mInputA};
    for (u32 i = 0; i < 4; ++i) {
        Value v;
        if (!pull(*inputs[i], dt, &v)) continue;
        const u32 shift = 8 * i;
        // Inputs count in steps of 0 to 255 and wrap instead of clamping. With mColor 0xFF000000,
        // a red input of f32 300.7 becomes 300 = 0x12C, keeps 0x2C and gives 0xFF00002C.
        c = (c & ~(0xFFu << shift)) | ((v.asInteger() & 0xFFu) << shift);
    }
    writeOut(mOutput, Value::fromU32(c));
}

void Color::draw(cDraw* context) {
    if (!mEnable) return;
    for (Pin* pin : {&mInputR, &mInputG, &mInputB, &mInputA}) drawPin(*pin, context);
}

Filter::Filter() : Base(KIND_FILTER) {
    addPin(mInputColor, Pin::DIR_IN, "mInputColor");
    addPin(mFunction, Pin::DIR_IN, "mFunction");
}

void Filter::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_COLOR>(this, "mColor", &mColor);
}

void Filter::evaluate(f32 dt) {
    if (!mEnable) return;
    // Both values are dropped: the pulls are made to refresh the edges, and draw picks the colour
    // up from the input edge.
    Value v;
    pull(mInputColor, dt, &v);
    pull(mFunction, dt, &v);
}

void Filter::draw(cDraw* context) {
    if (!mEnable) return;
    drawPin(mInputColor, context);
    // A connected input wins even if its source has not written yet: the edge then holds its
    // default u32 0, a colour with alpha 0.
    mDrawColor = mInputColor.mpEdge ? mInputColor.mpEdge->mValue.asInteger() : mColor;
    drawPin(mFunction, context);
}

// ---- Arithmetic ----

Arithmetic::Arithmetic(char op) : Base(KIND_ARITHMETIC), mOp(op) {
    addPin(mInputA, Pin::DIR_IN, "mInputA");
    addPin(mInputB, Pin::DIR_IN, "mInputB");
    addPin(mOutput, Pin::DIR_OUT, "mOutput");
}

void Arithmetic::evaluate(f32 dt) {
    if (!mEnable) return;
    // These presets stand in for unconnected pins. With A missing the result is f32, whatever kind
    // B has. With B missing, '+', '-' and '/' give A back, while '*' gives 0.
    Value a = Value::fromF32(0.0f);
    Value b = Value::fromF32(mOp == '/' ? 1.0f : 0.0f);
    pull(mInputA, dt, &a);
    pull(mInputB, dt, &b);
    mValue = Value::arithmetic(mOp, a, b);
    writeOut(mOutput, mValue);
}

void Add::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_VARIABLE>(this, "mValue", &mValue, VxProperty::ATTR_READONLY);
}

void Sub::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_VARIABLE>(this, "mValue", &mValue, VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

void Mul::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_VARIABLE>(this, "mValue", &mValue, VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

void Div::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_VARIABLE>(this, "mValue", &mValue, VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

// ---- Sources ----

Oscillator::Oscillator() : Base(KIND_SOURCE) {
    mOscillator.init(VxOscillator::KIND_SINE, 0.0f, 1.0f, 1.0f);
    addPin(mOutput, Pin::DIR_OUT, "mOutput");
}

void Oscillator::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_OSCILLATOR>(this, "mOscillator", &mOscillator);
}

void Oscillator::evaluate(f32 dt) {
    if (!mEnable) return;
    VxOscillator& o = mOscillator;
    // A triggered oscillator that has finished is no longer stepped and keeps sending its last
    // value.
    if (o.mEnable && !(o.mTriggerMode && o.mFinished)) {
        o.step(dt);
        if (o.mEnvelopeMode) {
            o.mEnvelopeElapsed += dt;
            // f is the position within an envelope of mPeriodBase * mEnvelopeTime, and the offset
            // is scaled by it. With a base of 2, an envelope time of 5 and 11 elapsed, f is 1.1,
            // drops to 0.1, and the elapsed time is stored back as 1.
            f32 f = o.mEnvelopeElapsed / o.mPeriodBase / o.mEnvelopeTime;
            if (f >= 1.0f) f -= 1.0f;
            o.mEnvelopeElapsed = o.mPeriodBase * f * o.mEnvelopeTime;
            o.mOffset *= f;
            o.mValue = o.mDefaultValue + o.mOffset;
        }
    }
    writeOut(mOutput, Value::fromF32(o.mEnable ? o.mValue : o.mDefaultValue));
}

Variable::Variable() : Base(KIND_SOURCE) { addPin(mOutput, Pin::DIR_OUT, "mOutput"); }

void Variable::registerProperties(VxPropertyList* list) {
    Base::registerProperties(list);
    list->addMember<VX_TYPE_VARIABLE>(this, "mValue", &mValue);
}

void Variable::evaluate(f32) {
    if (!mEnable) return;
    writeOut(mOutput, mValue);
}

// ---- Edge ----

Edge::~Edge() { disconnect(); }

void Edge::disconnect() {
    // The comparison with this leaves a pin alone if it now refers to another edge. mValue is not
    // reset.
    if (mpInput && mpInput->mpEdge == this) mpInput->mpEdge = nullptr;
    if (mpOutput && mpOutput->mpEdge == this) mpOutput->mpEdge = nullptr;
    mpInput = nullptr;
    mpOutput = nullptr;
    mpDestination = nullptr;
    mpSource = nullptr;
}

void Edge::connect(Base* destination, Pin* input, Base* source, Pin* output) {
    // Its own pins are released first, so reconnecting to the same pin does not find this edge
    // still there.
    disconnect();
    // A pin carries one edge: an edge already on either pin gives way.
    if (input && input->mpEdge) input->mpEdge->disconnect();
    // A displaced edge lets go of both its pins but stays allocated. No pin deletes it any more,
    // so that falls to its list or its holder.
    if (output && output->mpEdge) output->mpEdge->disconnect();
    mpDestination = destination;
    mpInput = input;
    mpSource = source;
    mpOutput = output;
    if (input) input->mpEdge = this;
    if (output) output->mpEdge = this;
}

// A patch may join its components in a ring: an edge met again while its
// source is still being evaluated (or drawn) keeps its last value.
void Edge::evaluate(f32 dt) {
    // The guard sits on the edge, not on the component, so entering a ring at a component can
    // evaluate that component twice. A fresh Add wired to its own input B, with A = 1, writes 1 in
    // the nested call and then 2 in the outer one.
    if (!mpSource || mVisiting) return;
    mVisiting = 1;
    mpSource->evaluate(dt);
    mVisiting = 0;
}

void Edge::draw(cDraw* context) {
    if (!mpSource || mVisiting) return;
    mVisiting = 1;
    mpSource->draw(context);
    mVisiting = 0;
}

// ---- BaseMap ----

BaseMap::BaseMap() : Base(KIND_BASEMAP) {
    addPin(mInFunc, Pin::DIR_IN, "mInFunc");
    addPin(mOutFunc, Pin::DIR_OUT, "mOutFunc");
}

void BaseMap::registerProperties(VxPropertyList* list) { Base::registerProperties(list); }

void BaseMap::evaluate(f32 dt) {
    if (!mEnable) return;
    Value v;
    // Pulled to make the upstream components evaluate; the value itself is dropped.
    pull(mInFunc, dt, &v);
}

void BaseMap::draw(cDraw* context) {
    if (!mEnable) return;
    drawPin(mInFunc, context);
}

// ---- ComponentList ----

Base* ComponentList::add(const VxDTI* dti) {
    // The kind check is what makes the static_cast below valid.
    if (!dti || !dti->isKindOf(&Base::DTI)) return nullptr;
    VxObject* object = dti->newInstance();
    if (!object) return nullptr;
    auto* component = static_cast<Base*>(object);
    component->mpList = this;
    component->mpPrev = mpLast;
    component->mpNext = nullptr;
    if (mpLast) {
        mpLast->mpNext = component;
    } else {
        mpFirst = component;
    }
    mpLast = component;
    ++mCount;
    // Later filters do not replace an existing root. The kind is readable here because the
    // constructor has already set mType.
    if (!mpRoot && component->mType == Base::KIND_FILTER) mpRoot = component;
    return component;
}

void ComponentList::remove(Base* component) {
    // A component that was already removed has a null mpList, so its later destruction does not
    // unlink it twice. After a removal by hand the list no longer deletes the component.
    if (!component || component->mpList != this) return;
    if (component->mpPrev) {
        component->mpPrev->mpNext = component->mpNext;
    } else {
        mpFirst = component->mpNext;
    }
    if (component->mpNext) {
        component->mpNext->mpPrev = component->mpPrev;
    } else {
        mpLast = component->mpPrev;
    }
    component->mpPrev = nullptr;
    component->mpNext = nullptr;
    component->mpList = nullptr;
    --mCount;
    // This runs after the unlinking, so the scan cannot pick the removed filter again.
    if (mpRoot == component) {
        mpRoot = nullptr;
        for (Base* c = mpFirst; c; c = c->mpNext) {
            if (c->mType == Base::KIND_FILTER) {
                mpRoot = c;
                break;
            }
        }
    }
}

// Each deletion ends in remove, which moves mpFirst on. One deletion can take several entries with
// it, because a component's pins delete their edges, so the head is read anew each round.
void ComponentList::clear() {
    while (mpFirst) delete mpFirst;
    mpRoot = nullptr;
    mCount = 0;
}

// Neither add nor remove maintains the ids: new components hold 0 and removals leave gaps until
// this runs.
void ComponentList::renumber() {
    u32 id = 1;
    for (Base* c = mpFirst; c; c = c->mpNext) c->mObjectListID = id++;
}

}  // namespace nGraphComponent
