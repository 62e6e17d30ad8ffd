#pragma once
// Two small routines of the effect and particle drawing: making a render
// state current in a primitive context, and preparing the vertex work
// records of the polygon particle writers.

#include "engine/base/VxTypes.h"

class cDraw;
class cPrim;
namespace nDraw {
class Texture;
}

namespace nEffectDraw {

// Makes the state of the four resource words current in the context: its
// flags (bit 0 always, bits 2, 3 and 4 for a second, third and fourth
// word) and the words form the context's current state record, which is
// looked up in the context's state table, added when it is not there, and
// whose number becomes the current state number (0 when the table is full).
void setPrimStateEntry(cPrim* context, const void* word1, const void* word2, const void* word3, const void* word4);
// Makes a device texture the context's state (kind 2: the source is the
// texture itself, not a holder of one); without a texture the context draws
// untextured (state 0), never with the state of what it drew before.
void setPrimDeviceTexture(cPrim* context, nDraw::Texture* texture);
// Makes a device texture the context's state through a holder in the
// frame's command memory, whose two values are the scale of the vertices'
// texture words (1/256 for words in 8.8 fixed point rather than texels).
// Such words carry a coordinate c as 0x8001 + trunc(256 c), the signed
// value 256 c - 32767: the holder adds 32767 of the scale back.
// Without a texture, or without command memory for the holder, the context
// draws untextured (state 0).
void setPrimScaledTexture(cPrim* context, cDraw* draw, nDraw::Texture* texture, f32 scale);

// A corner of a quad as the polygon writers fill it: two members of their
// own, then two vectors of which x, y and z are read.
struct VertexWork {
    u32 mA[4];
    u32 mB[4];
    f32 mC[4];
    f32 mD[4];
};

// Clears w of both vectors; nothing else. Returns the record.
VertexWork* initVertexWorkRecord(VertexWork* record);

}  // namespace nEffectDraw
