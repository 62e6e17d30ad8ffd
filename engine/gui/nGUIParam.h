#pragma once
// Parameter descriptors and the application of layout values: a descriptor
// names one settable property of a GUI object or instance class (built by
// the GUI system from the class's property list), and the layout's
// parameters and keyframe tracks deliver their values through it.
//
// The layout records that parameters and tracks use are the decoded side
// tables of rGUI (the image itself stays as read); they live as long as the
// layout. Any thread may apply values to objects it owns.

#include "engine/core/VxProperty.h"

class VxObject;

namespace nGUI {

// One settable property of a class: the property record as the class's
// property list made it (owner cleared), and for a member property the
// member's offset in the object.
struct ParamDesc {
    u32 mType;  // type code (low 16 bits of the record's flags)
    u16 mExtra;  // event properties: the argument they report
    const char* mpName;
    VxProperty mRecord;
    s64 mOffset;  // member properties: address - owner
    bool mMember;

    // The record bound to the target object, ready for VxProperty's setters.
    VxProperty bind(VxObject* target) const;
};

// A class entry of a parameter table.
struct ParamClass {
    u32 mHash;  // class identifier; 0 ends the table
    u32 mCount;
    ParamDesc* mpDescs;
};

// Key of a track: frame (24 bits), interpolation kind, argument; for kind 8
// the eight-point ease curve in the layout's extension block (64 bytes).
struct Key {
    u32 mFrame;
    u8 mKind;
    u32 mArg;
    const u8* mpCurve;
};

// A parameter record: value type, descriptor, name, the stored value field
// and where the value lives (checked at load).
struct Param {
    u8 mType;
    const ParamDesc* mpDesc;
    const char* mpName;
    u32 mRaw;  // types 17, 18: the value itself
    const u8* mpValue;  // pool types: the first element
    const char* mpText;  // type 6: the text
};

// A track record: value type, key count, descriptor, instance identifier,
// name, keys and values (one element per key).
struct Track {
    u8 mType;
    u8 mKeyCount;
    const ParamDesc* mpDesc;
    u32 mInstanceId;
    const char* mpName;
    const Key* mpKeys;
    u32 mRaw;
    const u8* mpValues;  // pool types: the first element
    const char* const* mpTexts;  // type 6: one text per key
};

// The binding of a track to the object it drives.
struct TrackBinding {
    const Track* mpTrack;
    u32 mLastKey;
    VxObject* mpTarget;
    const ParamDesc* mpDesc;  // resolved against the target's class
};

// A float as an integer, truncated toward zero; NaN gives 0 and values
// beyond s32 give its nearest end.
s32 clampToS32(f32 f);

// Element sizes of the pool value types (0: no pool).
u32 valueElementSize(u8 type);
bool isWordType(u8 type);

// The current key of a track (with keys) at whole frame f: the last key not
// after f (key 0 when all are), searched forward from the hint, or from key
// 0 when f lies before the hinted key.
u32 findKey(const Track* track, s64 f, u32 hint);
// Applies one parameter to the target; nothing without a descriptor.
void applyParameter(VxObject* target, const Param& param);
// Evaluates the binding's track at frame t (previous frame p) and hands the
// value to the target.
void evaluateTrack(f32 t, f32 p, TrackBinding* binding, bool force);

// The three conversion steps.
void setIntegerValue(const ParamDesc* desc, VxObject* target, s32 value);
void setStringValue(const ParamDesc* desc, VxObject* target, const char* text);
void setVectorValue(const ParamDesc* desc, VxObject* target, const f32 (&v)[4]);

}  // namespace nGUI
