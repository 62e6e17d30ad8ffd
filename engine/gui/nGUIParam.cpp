/*
 * Writes GUI parameter values into object properties, either once from a stored parameter or from
 * a keyframe track at a given time. Both paths pick a setter by the type of the stored value; the
 * setter binds the descriptor to the target object and converts to the property's own type, and
 * most type mismatches leave the property alone. The track path first finds the current key, then
 * blends towards the next one as the key's kind asks. The only state kept between calls is the key
 * index in the binding, used as a search hint.
 */
#include "engine/gui/nGUIParam.h"

#include <cmath>
#include <limits>

#include "engine/core/VxObject.h"
#include "engine/core/VxPropertyType.h"
#include "engine/gui/GUIBytes.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxCurve.h"

namespace nGUI {

// Works on a copy of the descriptor's record, so one descriptor can serve many objects. Only a
// member property gets its address from the object's base plus the offset; otherwise the recorded
// address stays. The links are cleared so the copy does not point into the record's list.
VxProperty ParamDesc::bind(VxObject* target) const {
    VxProperty p = mRecord;
    p.mpOwner = target;
    if (mMember) p.mpAddress = reinterpret_cast<u8*>(target) + mOffset;
    p.mpPrev = nullptr;
    p.mpNext = nullptr;
    return p;
}

// Bytes one value takes in a track's value array, matching the strides used by evaluateTrack. Type
// 15 gives 0 because its event argument comes from the descriptor, not from a value.
u32 valueElementSize(u8 type) {
    switch (type) {
        case 3: return 1;
        case 4: return 16;
        case 1:
        case 2:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 19: return 4;
        default: return 0;
    }
}

// Types whose four bytes go to the property unchanged and are never blended. Type 12 also has
// four-byte values but is left out, since its value is an event argument.
bool isWordType(u8 type) {
    switch (type) {
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 13:
        case 14:
        case 16:
        case 19: return true;
        default: return false;
    }
}

// Converting a float outside the s32 range is undefined, so the limits are tested first and NaN
// becomes 0. The upper test uses 2147483648 because a float cannot hold 2147483647 exactly.
s32 clampToS32(f32 f) {
    if (f != f) return 0;
    if (f <= -2147483648.0f) return std::numeric_limits<s32>::min();
    if (f >= 2147483648.0f) return std::numeric_limits<s32>::max();
    return static_cast<s32>(f);
}

namespace {

s32 truncToInt(f32 f) { return clampToS32(f); }

// Wraps instead of clamping: 300.0 gives 44 and -1.0 gives 255. The negated range test also
// catches NaN, which gives 0.
u8 colorByte(f32 f) {
    if (!(f > -9.2233720e18f && f < 9.2233720e18f)) return 0;
    return static_cast<u8>(static_cast<s64>(f) & 0xFF);
}

void setWord(const ParamDesc* desc, VxObject* target, u32 word) {
    VxProperty p = desc->bind(target);
    // A property that is not four bytes wide is left untouched, as the raw word would not fit it.
    if (p.getSize() == 4) p.setValue(&word, 4);
}

void fireEvent(const ParamDesc* desc, VxObject* target, u32 argument) {
    VxProperty p = desc->bind(target);
    // The argument goes into the bound copy only, so the shared descriptor keeps its own.
    if (desc->mType == VX_TYPE_EVENT32) p.mArgument = argument;
    if (desc->mType == VX_TYPE_EVENT || desc->mType == VX_TYPE_EVENT32) p.invoke();
}

void setF32Value(const ParamDesc* desc, VxObject* target, f32 value) {
    VxProperty p = desc->bind(target);
    p.setF32(value);
}

void setByteValue(const ParamDesc* desc, VxObject* target, u8 value) {
    VxProperty p = desc->bind(target);
    p.setU8(value);
}

// A key's curve block: the eight positions, then the eight values.
VxHermiteCurve readCurve(const u8* at) {
    VxHermiteCurve curve;
    for (u32 j = 0; j < VxHermiteCurve::kKeys; ++j) {
        curve.mX[j] = rdF32(at + 4 * j);
        curve.mY[j] = rdF32(at + 4 * (VxHermiteCurve::kKeys + j));
    }
    return curve;
}

void readVector(const u8* at, f32 (&v)[4]) {
    for (u32 i = 0; i < 4; ++i) v[i] = rdF32(at + 4 * i);
}

}  // namespace

void setIntegerValue(const ParamDesc* desc, VxObject* target, s32 value) {
    if (desc->mType != VX_TYPE_U8 && desc->mType != VX_TYPE_U32 && desc->mType != VX_TYPE_S32) return;
    VxProperty p = desc->bind(target);
    p.setInteger(value);
}

void setStringValue(const ParamDesc* desc, VxObject* target, const char* text) {
    VxProperty p = desc->bind(target);
    p.setCString(text ? text : "");
}

// The property's type decides how many components are used and how. For a colour, component 0 is
// the low byte: 255, 128, 0, 255 becomes 0xFF0080FF.
void setVectorValue(const ParamDesc* desc, VxObject* target, const f32 (&v)[4]) {
    VxProperty p = desc->bind(target);
    switch (desc->mType) {
        case VX_TYPE_COLOR: {
            const u32 c = static_cast<u32>(colorByte(v[0])) | (static_cast<u32>(colorByte(v[1])) << 8) |
                (static_cast<u32>(colorByte(v[2])) << 16) | (static_cast<u32>(colorByte(v[3])) << 24);
            p.setColor(c);
            break;
        }
        case VX_TYPE_POINT:
        case VX_TYPE_SIZE: {
            const s32 pt[2] = {truncToInt(v[0]), truncToInt(v[1])};
            p.setPoint(pt);
            break;
        }
        case VX_TYPE_RECT: {
            const s32 r[4] = {truncToInt(v[0]), truncToInt(v[1]), truncToInt(v[2]), truncToInt(v[3])};
            p.setRect(r);
            break;
        }
        case VX_TYPE_POINTF:
        case VX_TYPE_SIZEF: {
            const f32 pt[2] = {v[0], v[1]};
            p.setVector2(pt);
            break;
        }
        case VX_TYPE_RECTF: p.setRect(v); break;
        default:
            if (p.getSize() == 16) p.setValue(v, 16);
            break;
    }
}

// The parameter's type chooses where the value is read: types 17 and 18 hold it in mRaw itself,
// type 6 in mpText, the others behind mpValue.
void applyParameter(VxObject* target, const Param& param) {
    const ParamDesc* desc = param.mpDesc;
    if (!desc || !target) return;
    switch (param.mType) {
        case 1: setIntegerValue(desc, target, static_cast<s32>(rd32(param.mpValue))); break;
        case 2: setF32Value(desc, target, rdF32(param.mpValue)); break;
        case 3: setByteValue(desc, target, param.mpValue[0] & 1u); break;
        case 4: {
            f32 v[4];
            readVector(param.mpValue, v);
            setVectorValue(desc, target, v);
            break;
        }
        case 6: setStringValue(desc, target, param.mpText); break;
        case 17: setByteValue(desc, target, static_cast<u8>(param.mRaw)); break;
        case 18: setIntegerValue(desc, target, static_cast<s32>(param.mRaw)); break;
        default:
            if (isWordType(param.mType)) setWord(desc, target, rd32(param.mpValue));
            break;
    }
}

namespace {

// Blend weight of kinds 3, 5 (integers), 6 and 7.
f32 blendWeight(u8 kind, f32 s) {
    switch (kind) {
        // Equals 1 - cos(s * pi/2), a slow start: s = 0.5 gives about 0.29. Kind 7 is the slow
        // end, about 0.71 at the same s.
        case 6: return std::sin(s * kVxHalfPi + 3.0f * kVxHalfPi) + 1.0f;
        case 7: return std::sin(s * kVxHalfPi);
        default: return s;
    }
}

// The float value of component c of element i.
f32 elementF(const Track* tr, u32 i, u32 c) {
    return tr->mType == 4 ? rdF32(tr->mpValues + 16 * i + 4 * c) : rdF32(tr->mpValues + 4 * i);
}

f32 evalFloat(const Track* tr, u32 i, bool hasNext, f32 s, f32 t, u32 comp) {
    const Key& key = tr->mpKeys[i];
    const f32 vi = elementF(tr, i, comp);
    switch (key.mKind) {
        case 1:
        // Counts up by one per frame from the key: value 10 at frame 20 gives 13.5 at t = 23.5.
        case 4: return vi + (t - static_cast<f32>(key.mFrame));
        case 3:
        case 6:
        case 7: {
            if (!hasNext) return vi;
            const f32 w = blendWeight(key.mKind, s);
            return (1.0f - w) * vi + w * elementF(tr, i + 1, comp);
        }
        // Cubic through the keys, with half the difference of the neighbouring values as slope; at
        // either end the missing neighbour is replaced by the nearest key. Values 0, 10, 30 from
        // the first key give slopes 5 and 15, and 3.75 at s = 0.5.
        case 5: {
            if (!hasNext) return vi;
            const u32 last = tr->mKeyCount - 1u;
            const f32 vn = elementF(tr, i + 1, comp);
            const f32 vp = elementF(tr, i == 0 ? 0 : i - 1, comp);
            const f32 vnn = elementF(tr, i + 2 > last ? i + 1 : i + 2, comp);
            const f32 m0 = (vn - vp) / 2.0f;
            const f32 m1 = (vnn - vi) / 2.0f;
            return (2 * vi - 2 * vn + m0 + m1) * s * s * s + (3 * vn - 3 * vi - 2 * m0 - m1) * s * s + m0 * s + vi;
        }
        case 8: {
            if (!hasNext || !key.mpCurve) return vi;
            const f32 w = evaluateHermiteCurve(readCurve(key.mpCurve), s);
            return (1.0f - w) * vi + w * elementF(tr, i + 1, comp);
        }
        default: return vi;
    }
}

}  // namespace

// Returns the last key at or before frame f, or 0 when f precedes them all. Needs at least one key
// and frames in ascending order. The hint saves steps while time moves forward; a stale or too
// large one restarts from 0. With frames 0, 10, 10, 20, frame 10 gives index 2.
u32 findKey(const Track* tr, s64 f, u32 hint) {
    u32 i = hint < tr->mKeyCount ? hint : 0;
    if (f < static_cast<s64>(tr->mpKeys[i].mFrame)) i = 0;
    while (i + 1u < tr->mKeyCount && static_cast<s64>(tr->mpKeys[i + 1].mFrame) <= f) ++i;
    return i;
}

void evaluateTrack(f32 t, f32 p, TrackBinding* binding, bool force) {
    const Track* tr = binding->mpTrack;
    const ParamDesc* desc = binding->mpDesc;
    VxObject* target = binding->mpTarget;
    if (!tr || !desc || !target || tr->mKeyCount == 0) return;
    // A single-key track is applied only when forced. Event types are exempt, or their one key
    // would not fire in a normal update.
    if (tr->mKeyCount == 1 && !force && tr->mType != 12 && tr->mType != 15) return;

    const f32 ft = std::trunc(t);
    // Bounded before the cast; up to 16777215 a float still holds every whole frame exactly.
    const s64 f = ft > 16777215.0f ? 16777215 : (ft < -1.0f ? -1 : static_cast<s64>(ft));
    const u32 i = findKey(tr, f, binding->mLastKey);
    binding->mLastKey = i;

    const Key& key = tr->mpKeys[i];
    const f32 F = static_cast<f32>(key.mFrame);
    // Applies only in the step that reaches the key, with p as the previous time. For a key at
    // frame 10, going from 9.5 to 10.2 applies it, and the next step from 10.2 does not.
    if (key.mKind == 2) {
        const f32 lo = t < p ? t : p;
        const f32 hi = t < p ? p : t;
        if (!(F > lo && F <= hi)) return;
    }
    const bool hasNext = i + 1u < tr->mKeyCount;
    f32 s = 0.0f;
    if (hasNext) {
        const u32 span = tr->mpKeys[i + 1].mFrame - key.mFrame;
        // Two keys on one frame only stay current before that frame (the
        // search steps onto the later one otherwise): take the next key's
        // value rather than dividing by zero.
        s = span ? (t - F) / static_cast<f32>(span) : 1.0f;
    }

    switch (tr->mType) {
        case 1: {
            const s32 vi = static_cast<s32>(rd32(tr->mpValues + 4 * i));
            s32 v = vi;
            switch (key.mKind) {
                case 0:
                case 2: break;
                case 1:
                // Uses the whole frame, so t = 23.5 adds 3 to a key at frame 20. The unsigned sum
                // wraps on overflow, where a signed one would be undefined.
                case 4: v = static_cast<s32>(static_cast<u32>(vi) + static_cast<u32>(f - key.mFrame)); break;
                case 3:
                // For integers kind 5 is a plain linear blend. The result is cut towards zero:
                // halfway from 0 to 5 gives 2.
                case 5:
                case 6:
                case 7:
                    if (hasNext) {
                        const f32 w = blendWeight(key.mKind, s);
                        const s32 vn = static_cast<s32>(rd32(tr->mpValues + 4 * (i + 1)));
                        v = truncToInt((1.0f - w) * static_cast<f32>(vi) + w * static_cast<f32>(vn));
                    }
                    break;
                // Other kinds, the curve kind 8 among them, leave an integer property as it was,
                // whereas evalFloat falls back to the key's value.
                default: return;
            }
            setIntegerValue(desc, target, v);
            break;
        }
        case 2: setF32Value(desc, target, evalFloat(tr, i, hasNext, s, t, 0)); break;
        case 4: {
            f32 v[4];
            for (u32 c = 0; c < 4; ++c) v[c] = evalFloat(tr, i, hasNext, s, t, c);
            setVectorValue(desc, target, v);
            break;
        }
        case 3: setByteValue(desc, target, tr->mpValues[i] & 1u); break;
        case 6: setStringValue(desc, target, tr->mpTexts ? tr->mpTexts[i] : nullptr); break;
        // Only a key of kind 2 limits the event to the step that reaches it; with other kinds it
        // fires on every evaluation that gets here.
        case 12:
            if (desc->mType == VX_TYPE_EVENT || desc->mType == VX_TYPE_EVENT32)
                fireEvent(desc, target, rd32(tr->mpValues + 4 * i));
            break;
        case 15:
            if (desc->mType == VX_TYPE_EVENT || desc->mType == VX_TYPE_EVENT32) fireEvent(desc, target, desc->mExtra);
            break;
        default:
            if (isWordType(tr->mType)) setWord(desc, target, rd32(tr->mpValues + 4 * i));
            break;
    }
}

}  // namespace nGUI
