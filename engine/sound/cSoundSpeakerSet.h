#pragma once
// The speaker set of a multichannel sound: each source channel is a small
// virtual speaker with a position, orientation angles and, optionally, a
// directional curve that makes it louder when it faces the listener. A set
// is a shape entry of a request's tables: table A gives the kind and the
// speaker count, each table B entry one speaker (x, y, z, angles a, b, c
// as floats) and its curve in table C (point count, values at 0 and pi in
// dB), whose points (t, dB) run through table D.
//
// Pure functions; any thread.

#include "engine/math/VxVector.h"
#include "engine/sound/cSoundShapeTables.h"

class cSoundSpeakerSet {
public:
    // Coordinate modes of table A's type.
    enum Kind : u32 {
        KIND_LISTENER = 0,  // relative to the listener
        KIND_WORLD = 1,  // fixed world positions
        KIND_SOURCE = 2,  // relative to the source's matrix
        KIND_AROUND = 3,  // around the source, turned towards the listener
    };
    struct Point {
        VxVector4 mPos = {0.0f, 0.0f, 0.0f, 0.0f};
        f32 mWeight = 1.0f;
    };

    // Channel `channel`'s point and directional weight for one listener
    // (its inverse matrix and position) and the source's matrix; (0, 0, 0)
    // with weight 1 without an entry or past its speakers.
    static Point getSpeakerPoint(const cSoundShapeTables& tables, const cSoundShapeTables::TableA* entry, u32 channel,
                                 const VxMatrix& listenerInverse, const VxMatrix& source, const VxVector4& listener);

    // The linear weight of a curve for the cosine of the angle between a
    // speaker's facing and the direction to the listener.
    static f32 evalDirectionalCurve(const cSoundShapeTables& tables, const cSoundShapeTables::TableC& curve, f32 c);
};
