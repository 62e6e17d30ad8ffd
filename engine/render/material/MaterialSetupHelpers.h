#pragma once
// Small steps the material kinds share when they set up the recorder:
// bound values and data of fixed objects, bindings written only when they
// change, output-merger items written only when they differ. Recording
// thread only.

#include "engine/base/VxTypes.h"

class cDraw;

namespace nDraw {

class Texture;

namespace setup {

// The recorder's bound value of an object index.
uintptr_t bound(const cDraw* draw, u32 index);
// Whether the object's key word names the object of `id` (its index).
bool names(const cDraw* draw, u32 index, u32 id);
// The shader system's default value of an object index.
uintptr_t defaultOf(u32 index);
// Binding `index` := (value, key) when the value differs.
void bindIfChanged(cDraw* draw, u32 index, uintptr_t value, u32 key);
void bindDefaultOf(cDraw* draw, u32 index, u32 from, u32 key);
// A texture (stamped used) with key mCRC | keyHigh; nothing for none.
void bindTexture(cDraw* draw, u32 index, Texture* texture, u32 keyHigh);
// The texture of a colour slot of the recorder's scene, or null.
Texture* sceneTexture(const cDraw* draw, u32 set, u32 slot);
// The words of a constant block as bound (count 0 and null for none).
const u32* boundWords(const cDraw* draw, u32 index, u32* count);
u32 boundWord(const cDraw* draw, u32 index, u32 word);
f32 boundFloat(const cDraw* draw, u32 index, u32 word);
// The shadow caster rasterizer state of a cull mode (0 none, 1 front, 2
// back) as the shadow pass lists them in object 587: each state's address
// in two words. Null outside a caster pass or for a mode past the list.
uintptr_t casterRasterizer(const cDraw* draw, u32 cull);
// Whether `state` is one of the listed caster rasterizer states.
bool isCasterRasterizer(const cDraw* draw, uintptr_t state);
// Output-merger items, written when they differ.
void setBlend(cDraw* draw, uintptr_t state, u32 factor);
void setDepthStencil(cDraw* draw, uintptr_t state, u32 ref);
void setRasterizer(cDraw* draw, uintptr_t state);
// The priority bits of the sort value (the set bits kept).
void setPriority(cDraw* draw, u32 priority);

}  // namespace setup

}  // namespace nDraw
