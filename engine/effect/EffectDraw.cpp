/*
 * Turns resource words and textures into the current state of a primitive context. Each setter
 * writes a candidate record into the context, searches the context's state window for it, appends
 * it only when the search returns 0, and leaves the number in mStateIndex. A null context is left
 * alone.
 */
#include "engine/effect/EffectDraw.h"

#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace nEffectDraw {

void setPrimStateEntry(cPrim* context, const void* word1, const void* word2, const void* word3, const void* word4) {
    if (!context) return;
    // Bit 0 is set even for a null first word; the second and fourth words alone give 1 + 4 + 16 =
    // 21.
    u32 flags = 1;
    if (word2) flags |= 4;
    if (word3) flags |= 8;
    if (word4) flags |= 16;
    context->mStateRecord = nPrim::StateEntry{flags, {word1, word2, word3, word4}};
    u32 number = findPrimStateEntry(&context->mStateWindow, context->mStateRecord);
    if (number == 0) number = addPrimStateEntry(&context->mStateWindow, context->mStateRecord);
    context->mStateIndex = number;
}

void setPrimDeviceTexture(cPrim* context, nDraw::Texture* texture) {
    if (!context) return;
    if (!texture) {
        context->mStateIndex = 0;
        return;
    }
    context->mStateRecord = nPrim::StateEntry{2u, {texture, nullptr, nullptr, nullptr}};
    u32 number = findPrimStateEntry(&context->mStateWindow, context->mStateRecord);
    if (number == 0) number = addPrimStateEntry(&context->mStateWindow, context->mStateRecord);
    context->mStateIndex = number;
}

void setPrimScaledTexture(cPrim* context, cDraw* draw, nDraw::Texture* texture, f32 scale) {
    if (!context) return;
    auto* holder = texture && draw
        ? static_cast<nPrim::TextureHolder*>(draw->allocCommand(sizeof(nPrim::TextureHolder)))
        : nullptr;
    if (!holder) {
        context->mStateIndex = 0;
        return;
    }
    *holder = nPrim::TextureHolder{texture, {scale, scale}, {32767.0f * scale, 32767.0f * scale}};
    // The entry keeps the holder's address, so the holder must outlive this call. With scale
    // 1/256, coordinate 10 is stored as signed -30207, scales to -117.996, and the holder's
    // 127.996 brings it back to 10.
    context->mStateRecord = nPrim::StateEntry{1u, {holder, nullptr, nullptr, nullptr}};
    u32 number = findPrimStateEntry(&context->mStateWindow, context->mStateRecord);
    if (number == 0) number = addPrimStateEntry(&context->mStateWindow, context->mStateRecord);
    context->mStateIndex = number;
}

VertexWork* initVertexWorkRecord(VertexWork* record) {
    if (record) {
        record->mC[3] = 0.0f;
        record->mD[3] = 0.0f;
    }
    return record;
}

}  // namespace nEffectDraw
