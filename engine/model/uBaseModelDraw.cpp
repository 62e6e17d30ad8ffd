// The model unit's draw: what it records per view, its shader switches and
// blocks, the sort values of its primitives, and the draw-command cache.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Material.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"

namespace {

// Objects of the shader package the model draw binds.
constexpr u32 OBJ_WORLD_SWITCH = 1245;
constexpr u32 OBJ_WORLD_BLOCK = cDraw::OBJ_SCENE_COMMON;
constexpr u32 OBJ_SKIN_SWITCH = 1253;
constexpr u32 OBJ_SHADOW_RECEIVE = 1375;
constexpr u32 OBJ_FORMAT_SWITCH = 1517;
constexpr u32 OBJ_RASTER_SWITCH = 1519;
constexpr u32 OBJ_SWITCH_1527 = 1527;
constexpr u32 OBJ_SWITCH_1336 = 1336;
constexpr u32 OBJ_TARGET_TEXTURE = 889;
constexpr u32 OBJ_DISSOLVE_SWITCH = 1454;
constexpr u32 OBJ_DISSOLVE_BLOCK = 552;
constexpr u32 OBJ_SHADOW_TEXTURE = 853;
constexpr u32 OBJ_SHADOW_TEXTURE2 = 792;
constexpr u32 OBJ_DISSOLVE_TEXTURE = 868;
constexpr u32 OBJ_INVERSE_WORLD = 570;
constexpr u32 OBJ_SHADOW_SWITCH = 1662;
// First of four consecutive objects, 1860 to 1863; setupShadowReceive resets them in a loop by
// adding 0 to 3, so the numbers must stay contiguous.
constexpr u32 OBJ_MULTI_SHADOW = 1860;
constexpr u32 OBJ_AMBIENT_MASK = 619;
constexpr u32 OBJ_SHADOW_FLAGS = 533;
constexpr u32 OBJ_BLEND_OVERLAY = 417;
// The symmetry draws' raster switch variant and its key word.
constexpr u32 OBJ_SYMMETRY_RASTER = 1524;
constexpr u32 kSymmetryRasterKey = 0x261FC5F4u;

// Ids of the two material constants used by the noise step of setupDraw: it reads at least eight
// floats from the source and writes sixteen to the target.
constexpr u32 kNoiseSourceId = 0xCEB0F237u;
constexpr u32 kNoiseTargetId = 0x65BA7239u;
// The vertex formats with a packed tangent frame.
constexpr u32 kFormatA = 0x2F55C03Du;
constexpr u32 kFormatB = 0x4325A03Eu;

// A table entry {id with the object index in its low 12 bits} as a variant:
// the id word is (entry XOR mask) with the index put back.
void bindEntry(cDraw* d, u32 n, u32 entry, u32 mask) {
    // The low 12 bits of the mask play no part, since the index replaces them. Entry 0x795F9566
    // with mask 0xEA1ACFFF gives index 0x566 (1382) and id 0x93455566.
    const u32 index = entry & 0xFFF;
    uBaseModel::bindVariant(d, n, index, ((entry ^ mask) & 0xFFFFF000u) | index);
}

// The world matrix as three rows of the transposed matrix (columns 0-2).
void writeTransposed(f32* out, const VxMatrix& m) {
    // Fills 12 floats. The translation in row 3 of the matrix lands in out[3], out[7] and out[11];
    // the matrix's fourth column is dropped.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = m.m[r][c];
}

// The low five bits of the sort word hold the render target set; drawPrimitiveList puts them back
// under each new sort value.
u32 currentSet(const cDraw* d) { return d->mSortWord & 0x1F; }

// A fraction in [0, 1) of a hashed lattice point.
f32 hashPoint(f32 x, f32 y, f32 z) {
    // The same point gives the same fraction on each call, which lets neighbouring cells in
    // valueNoise agree on their shared corners.
    const f32 n = x * 0.27272728f + y * 17.0f * 0.27272728f + z * 289.0f * 0.27272728f;
    const f32 a = n - std::floor(n);
    const f32 b = (a + 0.00010027073f) * (a * 9973.0f + 1.0f);
    return b - std::floor(b);
}

// Blends the hashes of the eight corners of the unit cell around p, along x, then y, then z, and
// maps the result from 0..1 to -1..1. Weights are linear, so the value is continuous but its slope
// can jump at cell borders. w is ignored.
f32 valueNoise(const VxVector4& p) {
    const f32 fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const f32 tx = p.x - fx, ty = p.y - fy, tz = p.z - fz;
    auto at = [&](f32 dx, f32 dy, f32 dz) { return hashPoint(fx + dx, fy + dy, fz + dz); };
    auto lerp = [](f32 a, f32 b, f32 t) { return a + (b - a) * t; };
    const f32 x00 = lerp(at(0, 0, 0), at(1, 0, 0), tx), x10 = lerp(at(0, 1, 0), at(1, 1, 0), tx);
    const f32 x01 = lerp(at(0, 0, 1), at(1, 0, 1), tx), x11 = lerp(at(0, 1, 1), at(1, 1, 1), tx);
    return lerp(lerp(x00, x10, ty), lerp(x01, x11, ty), tz) * 2.0f - 1.0f;
}

// A texture to object n with its id word (the object's id bits and the
// texture's decode bits), or null with id 0.
void bindTextureOrClear(cDraw* d, u32 n, nDraw::Texture* texture) {
    if (texture)
        d->bindTexture(n, texture);
    else if (d->getBinding(n).mValue != 0 || d->getBinding(n).mKey != 0)
        d->setBinding(n, 0, 0);
}

}  // namespace

void uBaseModel::bindVariant(cDraw* d, u32 n, u32 v, u32 id) {
    // Object n takes the default value of object v under the given id. When v has no default, n
    // silently keeps its earlier binding.
    if (const cDraw::Binding* b = d->getDefaultBinding(v)) d->setBinding(n, b->mValue, id);
}

void uBaseModel::resetObject(cDraw* d, u32 n) {
    // Undoes bindVariant: the object gets its own default back, with its plain index as the id.
    // Without a default the binding stays as it was.
    if (const cDraw::Binding* b = d->getDefaultBinding(n)) d->setBinding(n, b->mValue, n);
}

f32 uBaseModel::eyeDistance(const cDraw* d, const VxVector4& p) {
    const f32* eye = d->getEyePosition();
    const f32 x = p.x - eye[0], y = p.y - eye[1], z = p.z - eye[2];
    return std::sqrt(x * x + y * y + z * z);
}

nDraw::ShaderObject* uBaseModel::asShaderObject(nDraw::Material* material) { return material; }

void uBaseModel::bindUnitVertices(cDraw* d, nDraw::VertexBuffer* vertices, u8 stride, u32 offset) {
    cDraw::State& state = d->editState();
    // The changed flag is raised only on a real difference, so consecutive primitives that share
    // buffer, stride and offset cause no new vertex setup.
    if (state.unitVertices.buffers[0] != vertices || state.unitVertices.strides[0] != stride ||
        state.unitVertices.offsets[0] != offset) {
        state.unitVertices.buffers[0] = vertices;
        state.unitVertices.strides[0] = stride;
        state.unitVertices.offsets[0] = offset;
        state.unitVerticesChanged = true;
    }
    // Marked even when the binding did not change, because this draw uses the buffer all the same.
    if (vertices) vertices->markUsed();
}

void uBaseModel::bindUnitIndices(cDraw* d, nDraw::IndexBuffer* indices) {
    cDraw::State& state = d->editState();
    if (state.unitVertices.indexBuffer != indices) {
        state.unitVertices.indexBuffer = indices;
        state.unitVerticesChanged = true;
    }
    if (indices) indices->markUsed();
}

void uBaseModel::recordIndexedDraw(cDraw* d, u32 indexNum, u32 indexStart, u32 baseVertex) {
    recordDraw(d, nDraw::CMD_DRAW_INDEXED, indexNum, indexStart, static_cast<s32>(baseVertex));
}

void uBaseModel::recordDraw(cDraw* d, u32 kind, u32 count, u32 start, s32 base) {
    // The state is committed before the status is read, so whatever the commit leaves in the
    // status decides whether a record is made.
    d->commitState();
    const u32 status = d->getStatus();
    // The capture bit forces a record even when a batch failed or there is no pass; without it
    // either of those bits suppresses the draw. A failed allocation also drops it. endDraw runs in
    // each case, and callers can tell a dropped draw by an unchanged tag number.
    if ((status & cDraw::STATUS_CAPTURE) || !(status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS))) {
        if (auto* r = static_cast<nDraw::DrawRecord*>(d->allocCommand(sizeof(nDraw::DrawRecord)))) {
            *r = nDraw::DrawRecord{};
            r->header = nDraw::commandHeader(kind);
            r->count = count;
            r->start = start;
            r->base = base;
            d->recordDraw(r);
        }
    }
    d->endDraw();
}

void uBaseModel::markDrawnView(const cDraw* context, bool drawn) {
    // One bit per view in a 16-bit word, so view 17 would share bit 1 with view 1. The atomic
    // updates touch just this bit, so views recorded at the same time do not overwrite each
    // other's result.
    const u16 bit = static_cast<u16>(1u << (context->mView & 15));
    if (drawn)
        mDrawnViews.fetch_or(bit, std::memory_order_relaxed);
    else
        mDrawnViews.fetch_and(static_cast<u16>(~bit), std::memory_order_relaxed);
    mViewFlags.fetch_or(VIEW_ACCUMULATED, std::memory_order_relaxed);
}

f32 uBaseModel::noiseTurbulence(const VxVector4& point, u32 octaves, f32 lacunarity, f32 gain) {
    f32 frequency = 1.0f, amplitude = 1.0f, sum = 0.0f;
    for (u32 i = 0; i < octaves; ++i) {
        const f32 s = frequency * 0.01f;
        const VxVector4 p{point.x * s, point.y * s, point.z * s, 0.0f};
        // Each octave adds at most half its amplitude. With the four octaves and gain 0.5 used by
        // setupDraw the amplitudes are 1, 0.5, 0.25 and 0.125, so the sum stays within 0 to
        // 0.9375.
        sum += std::fabs(valueNoise(p) * 0.5f) * amplitude;
        frequency *= lacunarity;
        amplitude *= gain;
    }
    return sum;
}

u32 uBaseModel::detailMask(f32 distance) const {
    // The result is a bit mask tested against the top byte of a primitive's part word. A
    // non-negative LOD type is used as the mask itself, so 3 admits parts of both bit 1 and bit 2.
    // Otherwise distance picks a single bit; a distance equal to a limit stays in the nearer band.
    const s32 type = getLODType();
    if (type >= 0) return static_cast<u32>(type);
    if (distance > mLODLowDist) return 4;
    if (distance > mLODMidDist) return 2;
    return 1;
}

u32 uBaseModel::getCacheSlot(const cDraw* context) const {
    if (mCacheMode == 0) return kNoCacheSlot;
    const u32 mask = context->mDrawModeAny;
    // The order of the tests settles modes with several bits: 0x009 gives slot 0, not 2. A mode
    // with none of these bits is not cached.
    if (mask & 0x001) return 0;
    if (mask & 0x008) return 2;
    if (mask & 0x200) return 4;
    if (mask & 0x004) return 1;
    if (mask & 0x100) return 3;
    return kNoCacheSlot;
}

void uBaseModel::draw(cDraw* context) {
    const bool marks = (context->mDrawModeAny & 1u) != 0;
    // The view's bit is cleared up front and set again only at the end, so each early return below
    // leaves the model marked as not drawn in this view.
    if (marks) markDrawnView(context, false);
    if (!mpModel || mTransparency == 0.0f) return;
    // Negative means the whole model is out. Otherwise the mask goes on to the primitives, where
    // 63 turns off their individual cull tests.
    const s32 mask = cullModel(context);
    if (mask < 0) return;
    VxVector4 sortPosition;
    getSortPosition(&sortPosition);
    // Must come before the primitives: it sets the model-wide bindings, and setupShadowReceive and
    // bindPrimitiveSwitches then replace some of them.
    setupDraw(context);
    const s32 shadowCull = setupShadowReceive(context);
    const u32 slot = getCacheSlot(context);
    const sUnit* units = sUnit::getInstance();
    const bool cacheOn = units && units->getCacheState();
    // Only models that are not see-through may use the cache. When drawCached returns false
    // nothing is taken as drawn, and the primitives are recorded the ordinary way.
    if (cacheOn && slot != kNoCacheSlot && !(mTransparency < 1.0f)) {
        if (!drawCached(slot, context, mpModel, mppMaterials, sortPosition, mask, shadowCull))
            drawPrimitives(context, mpModel, mppMaterials, sortPosition, mask, shadowCull);
    } else {
        drawPrimitives(context, mpModel, mppMaterials, sortPosition, mask, shadowCull);
    }
    // Bindings outlive the model's draws, so these are put back; otherwise the next model recorded
    // in this context would inherit, for example, the dissolve switch.
    resetObject(context, OBJ_SWITCH_1336);
    if (context->getBinding(OBJ_TARGET_TEXTURE).mValue != 0) context->setBinding(OBJ_TARGET_TEXTURE, 0, 0);
    if (getDissolveEnable()) resetObject(context, OBJ_DISSOLVE_SWITCH);
    if (marks) markDrawnView(context, true);
}

void uBaseModel::setupDraw(cDraw* context) {
    // The materials' animated constants, once per frame whichever thread
    // draws the model first.
    const u32 frame = sRender::getFrameNumber();
    u32 stamp = mMaterialStamp.load(std::memory_order_relaxed);
    // The plain comparison spares later draws in the frame the atomic exchange. Of several threads
    // that see an old stamp, one wins the exchange and stores the constants; the rest skip the
    // loop.
    if (stamp != frame && mMaterialStamp.compare_exchange_strong(stamp, frame, std::memory_order_acq_rel)) {
        for (u32 i = 0; i < mMaterialNum; ++i)
            if (mppMaterials[i]) mppMaterials[i]->storeAnimatedConstants();
    }
    // A model with a fixed position keeps the default world switch and writes no world matrix.
    if (!getFixPosition()) {
        bindVariant(context, OBJ_WORLD_SWITCH, 1246, 0xD3D374DEu);
        if (f32* block = context->writeConstantBlock(OBJ_WORLD_BLOCK, 12)) writeTransposed(block, mWorldMatrix);
    } else {
        resetObject(context, OBJ_WORLD_SWITCH);
    }
    resetObject(context, OBJ_RASTER_SWITCH);
    // The shadow textures, when the recorder draws a scene.
    const sScene* scene = sScene::getInstance();
    const bool inScene = scene && context->getScene();
    bindTextureOrClear(context, OBJ_SHADOW_TEXTURE, inScene ? scene->getShadowTexture(0) : nullptr);
    // Lights are gathered only for draw modes with one of the bits 0x800, 0x010, 0x002 or 0x001.
    // drawPrimitiveList tests the same mask before it writes lights per primitive, so the two must
    // stay in step.
    if (context->mDrawModeAny & 0x813u) {
        if (scene) {
            VxVector4 sphere = mLightSphere;
            // With attribute bit 2 a child gathers lights by its parent's light sphere, so both
            // pick from the same place. The light parameters below still use the model's own
            // sphere.
            if (getLightAttr() & 2)
                if (auto* parent = getParent() ? getParent()->as<uBaseModel>() : nullptr) sphere = parent->mLightSphere;
            const u32 flags = (getLightAttr() & 4) ? 7u : 5u;
            scene->gatherLights(context, mLightGroup, flags, sphere);
            scene->writeLightParams(context, mLightGroup, getMaxLightNum(), mSphere);
        }
    }
    bindTextureOrClear(context, OBJ_SHADOW_TEXTURE2, inScene ? scene->getShadowTexture(1) : nullptr);
    // Draw modes with bit 0x200 or 0x008 skip the dissolve setup; draw resets the switch
    // afterwards in either case.
    if (getDissolveEnable() && (context->mDrawModeAny & 0x208u) == 0) {
        context->writeConstantBlock(OBJ_DISSOLVE_BLOCK);
        bindVariant(context, OBJ_DISSOLVE_SWITCH, 1456, 0x950A65B0u);
        bindTextureOrClear(context, OBJ_DISSOLVE_TEXTURE, scene ? scene->getDissolveTexture() : nullptr);
    }
    resetObject(context, OBJ_SWITCH_1527);

    if (mFlagsA & A_MATERIAL_NOISE) {
        const f32 time = static_cast<f32>(frame);
        for (u32 i = 0; i < mMaterialNum; ++i) {
            nDraw::Material* m = mppMaterials[i];
            u32 size = 0, targetSize = 0;
            const u8* source = m ? m->getConstantData(kNoiseSourceId, &size) : nullptr;
            u8* target = m ? m->getConstantData(kNoiseTargetId, &targetSize) : nullptr;
            // Materials lacking either constant, or with blocks too small for eight source floats
            // and sixteen target floats, are passed over, so neither the copies nor the loop leave
            // the blocks.
            if (!source || !target || targetSize < 16 * 4 || size < 8 * 4) continue;
            f32 words[42] = {};
            std::memcpy(words, source, size < sizeof words ? size : sizeof words);
            // The period in frames comes from word 41 when the block is long enough to hold it and
            // it is not zero, which also keeps the division below valid; otherwise it is 120.
            const f32 period = size >= 42 * 4 && words[41] != 0.0f ? words[41] : 120.0f;
            f32 out[16];
            for (u32 k = 0; k < 8; ++k) {
                // Each of the eight pairs has its own phase offset in words[k] and its own reach.
                // At frame 30 with offset 0 and period 120, f is 0.25; for k = 1 the samples lie
                // at 0.5 and 3.5 on the diagonal and go to out[2] and out[3].
                const f32 t = (time + words[k]) / period;
                const f32 f = t - std::floor(t);
                const f32 s = static_cast<f32>(k + 1) * f;
                out[k * 2] = noiseTurbulence({s, s, s, 0.0f}, 4, 2.0f, 0.5f);
                out[k * 2 + 1] = noiseTurbulence({7.0f * s, 7.0f * s, 7.0f * s, 0.0f}, 4, 2.0f, 0.5f);
            }
            std::memcpy(target, out, sizeof out);
        }
    }
    if (mFlagsA & A_INVERSE_WORLD) {
        // The block holds 24 floats: the world matrix in the first twelve, its inverse in the last
        // twelve, both as transposed rows.
        if (f32* block = context->writeConstantBlock(OBJ_INVERSE_WORLD, 24)) {
            VxMatrix inverse;
            vxInverseOrIdentity(mWorldMatrix, &inverse);
            writeTransposed(block, mWorldMatrix);
            writeTransposed(block + 12, inverse);
        }
    }
}

s32 uBaseModel::setupShadowReceive(cDraw* context) {
    s32 r = -1;
    const u32 views = getViewMask();
    // A pair counts only when both of its view bits are set; 0x4 or 0x8 alone leaves pair0 false.
    const bool pair0 = (views & 0xC) == 0xC;
    const bool pair1 = (views & 0x300) == 0x300;
    if (pair0 || pair1)
        bindVariant(context, OBJ_SHADOW_SWITCH, 1663, 0xC922F67Fu);
    else
        bindVariant(context, OBJ_SHADOW_SWITCH, 1665, 0x7AACD681u);
    const nDraw::Scene* current = context->getScene();
    const sScene* scene = sScene::getInstance();
    const u32 viewMask = context->mDrawModeAny;
    // This path serves scenes whose flag 4 is clear; scenes with the flag set take the
    // multi-shadow path further down. It also needs draw mode bit 0 and view bit 0x4 or 0x100.
    if (current && scene && (current->getFlags() & 4) == 0 && (viewMask & 1) && (views & 0x104)) {
        // The model is culled again, this time with the context as findShadow leaves it, so that
        // work is bracketed by a push and a pop. The 96 bytes of cull planes must be copied to
        // block 590 before the pop.
        if (context->pushState(false)) {
            // View bit 4 wins when both bits are set: the search is then for shadow 0, and shadow
            // 1 is sought only without it.
            if (scene->findShadow(context, (views & 4) ? 0u : 1u)) {
                r = cullModel(context);
                const f32* planes = context->getCullBlock();
                if (r >= 0 && planes)
                    if (f32* block = context->writeConstantBlock(590, 24)) std::memcpy(block, planes, 96);
            }
            context->popState(false);
        }
    }
    // The switch bound at the top stays only if a shadow was found and the model passed its cull;
    // otherwise it returns to its default.
    if (r < 0) resetObject(context, OBJ_SHADOW_SWITCH);
    if (!getMultiShadowReceive()) {
        for (u32 i = 0; i < 4; ++i) resetObject(context, OBJ_MULTI_SHADOW + i);
    } else {
        // pair0 decides objects 1860 and 1861, pair1 decides 1862 and 1863. Source 1663 stands for
        // a full pair and 1665 for the rest; the ids differ per object although the source is the
        // same.
        if (pair0) {
            bindVariant(context, 1860, 1663, 0x253EC67Fu);
            bindVariant(context, 1861, 1663, 0x5637A67Fu);
        } else {
            bindVariant(context, 1860, 1665, 0x96B0E681u);
            bindVariant(context, 1861, 1665, 0xE5B98681u);
        }
        if (pair1) {
            bindVariant(context, 1862, 1663, 0xC32C067Fu);
            bindVariant(context, 1863, 1663, 0xB025667Fu);
        } else {
            bindVariant(context, 1862, 1665, 0x70A22681u);
            bindVariant(context, 1863, 1665, 0x03AB4681u);
        }
        if (current && scene && (current->getFlags() & 4) && (viewMask & 1)) {
            if ((views & 0x104) == 0)
                sScene::clearShadows(context);
            else
                scene->selectObjectShadows(context, (((views & 0x100) >> 5) | (views & 4)) >> 2, getMaxNumGroup0(),
                                           getMaxNumGroup1(), mSphere);
        }
    }
    if (f32* block = context->writeConstantBlock(OBJ_AMBIENT_MASK, 4)) {
        // The unit's own mask only where the scene draws an ambient map.
        static constexpr VxVector4 kDefaultMask{1.0f, 0.0f, 0.0f, 0.0f};
        const bool own = sScene::getAmbientMap(current) != nullptr &&
            std::memcmp(&mAmbientMask, &kDefaultMask, sizeof kDefaultMask) != 0;
        std::memcpy(block, own ? &mAmbientMask : &kDefaultMask, 4 * sizeof(f32));
    }
    return r;
}

void uBaseModel::bindPrimitiveSwitches(cDraw* context, const void* record) {
    // The record must point to an rModel::Primitive; the untyped parameter is cast without a
    // check.
    const rModel::Primitive& p = *static_cast<const rModel::Primitive*>(record);
    const nDraw::Scene* scene = context->getScene();
    const u32 views = getViewMask();
    // View mask and pass mask must share bit 0x4 or bit 0x100. A view with 0x4 and a primitive
    // with just 0x100 do not match, and the switch goes to its default.
    if (!scene || (views & p.mPassMask & 0x104) == 0) {
        resetObject(context, OBJ_SHADOW_RECEIVE);
    } else if ((scene->getFlags() & 4) == 0) {
        const bool bit2 = (views & 4) != 0;
        if (currentSet(context) == 17)
            bit2 ? bindVariant(context, OBJ_SHADOW_RECEIVE, 1731, 0x53E4E6C3u)
                 : bindVariant(context, OBJ_SHADOW_RECEIVE, 1732, 0x20ED86C4u);
        else
            bit2 ? bindVariant(context, OBJ_SHADOW_RECEIVE, 1729, 0x845366C1u)
                 : bindVariant(context, OBJ_SHADOW_RECEIVE, 1730, 0xF75A06C2u);
    } else {
        // Outside set 17 entry 0 is used. In set 17 views 0x004 picks entry 1, 0x100 entry 2 and
        // 0x104 entry 3; without multi-shadow receiving it is entry 0 again, and the third flag of
        // the block is 1 to tell the cases apart.
        static constexpr u32 kTable[4] = {0x795F9566u, 0x6AE3D762u, 0x19EAB763u, 0xD4A85764u};
        u32 v = 0;
        bool f = false;
        if (currentSet(context) == 17) {
            if (!getMultiShadowReceive())
                f = true;
            else if ((views & 4) == 0)
                v = 2;
            else if (views & 0x100)
                v = 3;
            else
                v = 1;
        }
        bindEntry(context, OBJ_SHADOW_RECEIVE, kTable[v], 0xEA1ACFFFu);
        if (f32* block = context->writeConstantBlock(OBJ_SHADOW_FLAGS, 3)) {
            block[0] = (views & 4) ? 1.0f : 0.0f;
            block[1] = (views & 0x100) ? 1.0f : 0.0f;
            block[2] = f ? 1.0f : 0.0f;
        }
    }
    context->setVertexFormat(0, p.mVertexFormat);
    // The topology only when it changes: a new one asks for a new resolve.
    if (((context->getState().shaderKey >> 21) & 0xFFu) != (p.mTopology & 0x3Fu))
        context->setPrimitive(p.mTopology & 0x3Fu);
    if (p.mVertexFormat == kFormatA || p.mVertexFormat == kFormatB)
        bindVariant(context, OBJ_FORMAT_SWITCH, 1518, 0x5CC2D5EEu);
    else
        resetObject(context, OBJ_FORMAT_SWITCH);
    // The flag bits above the low three choose the world and skin variants, and the two switches
    // must be changed together. Flags 0x1D give k = 3. Zero touches neither switch; 3 and 4 share
    // a pair, and kFormatA uses that pair for larger values too.
    const u32 k = p.mFlags >> 3;
    if (k == 0) return;
    if (k == 1) {
        bindVariant(context, OBJ_WORLD_SWITCH, 1247, 0xF68AC4DFu);
        bindVariant(context, OBJ_SKIN_SWITCH, 1255, 0xC2EFC4E7u);
    } else if (k == 2) {
        bindVariant(context, OBJ_WORLD_SWITCH, 1248, 0x772314E0u);
        bindVariant(context, OBJ_SKIN_SWITCH, 1256, 0x434614E8u);
    } else if (k <= 4 || p.mVertexFormat == kFormatA) {
        bindVariant(context, OBJ_WORLD_SWITCH, 1250, 0x21D7B4E2u);
        bindVariant(context, OBJ_SKIN_SWITCH, 1258, 0x217704EAu);
    } else {
        bindVariant(context, OBJ_WORLD_SWITCH, 1252, 0x8A4804E4u);
        bindVariant(context, OBJ_SKIN_SWITCH, 1260, 0x8AE8B4ECu);
    }
}

VxVector4 uBaseModel::boundsCentre(u32, const VxVector4& centre) const {
    // The joint index is unused here: the centre is moved by the model's world matrix alone.
    return vxTransformPoint(centre, mWorldMatrix);
}

void uBaseModel::drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials,
                                const VxVector4& sortPosition, s32 cullMask, s32) {
    drawPrimitiveList(context, model, materials, sortPosition, cullMask, PrimitiveDraw{});
}

void uBaseModel::drawPrimitiveList(cDraw* context, rModel* model, nDraw::Material* const* materials,
                                   const VxVector4& sortPosition, s32 cullMask, const PrimitiveDraw& how) {
    const u32 viewMask = context->mDrawModeAny;
    const u32 count = model->getPrimitiveNum();
    // Draw modes with bit 0x20 are refused unless the caller asks for them through
    // mMotionBlurViews.
    if (((viewMask & 0x20) && !how.mMotionBlurViews) || count == 0) return;
    cDraw::State& state = context->editState();
    nDraw::IndexBuffer* indices = model->getIndexBuffer();
    bindUnitIndices(context, indices);
    nDraw::VertexBuffer* vertices = model->getVertexBuffer();

    const f32 depth = viewDepth(context, sortPosition);
    // Cut to whole units before the detail bands are compared, so 59.9 counts as 59.
    const f32 distance = static_cast<f32>(static_cast<s32>(eyeDistance(context, sortPosition)));
    const u32 detail = detailMask(distance);
    const f32 radius = mSphere.w;
    // Depth is inverted so that farther models get smaller values. Depth 100, radius 5 and no bias
    // give 0x7FFF - 105 = 32662. The 15-bit result sits above 12 bits left for the primitive's
    // priority, 27 bits in all, which with the five set bits fills the sort word.
    const u32 transparentBase =
        static_cast<u32>(0x7FFF - clampInt(depth + static_cast<f32>(mPriorityBias) + radius, 0, 0x7FFF)) << 12;
    const u32 layer = how.mSymmetry ? 0u : mDrawPriority << 24;
    // Here nearer models get smaller values, in 24 bits under the draw priority. The later shift
    // by five leaves room for just three priority bits.
    const u32 opaqueBase = layer | static_cast<u32>(clampInt(radius + depth, 0, 0xFFFFFF));
    // Kept because the set can differ after the loop; it is restored at the end so that the caller
    // continues in the set it started with.
    const u32 entrySet = currentSet(context);
    const sUnit* units = sUnit::getInstance();
    const sScene* scene = sScene::getInstance();
    const bool primitiveLights = how.mPrimitiveLights && scene && (getLightAttr() & 1) && (viewMask & 0x813u) &&
        !(mCacheMode && units && units->getCacheState());

    if (how.mpStream3) context->setVertexFormat(3, how.mStream3Format);
    const rModel::Primitive* prims = model->getPrimitives();
    u32 lastMaterial = ~0u;
    bool objectOpen = false;
    // The opaque draws of the model's primitives, put front to back by each
    // primitive's own bounds once they are recorded (a model's primitives
    // share its key, so they would otherwise be drawn in the model's own
    // order: a floor first, then everything standing on it shaded over it).
    cDraw::OpaqueDraw ordered[kMaxOrderedDraws];
    u32 orderedNum = 0;
    // Each primitive adds at most one entry, so limiting the count here is what keeps the ordered
    // array from overflowing. Larger models keep their recorded order.
    const bool order = !how.mSymmetry && count > 1 && count <= kMaxOrderedDraws;
    // The view depth of the centre of a primitive's bounds.
    auto centreDepth = [&](const rModel::Bounding& b) {
        return viewDepth(context, boundsCentre(b.mJoint, {b.mSphere[0], b.mSphere[1], b.mSphere[2], 0.0f}));
    };
    for (u32 i = 0; i < count; ++i) {
        const rModel::Primitive& p = prims[i];
        // A primitive needs its part shown, flag bit 0, a detail bit in common and a pass bit in
        // common. Detail 2 passes a top byte of 0x03 but not 0x04.
        if (!getPartDisp(p.getPart()) || !(p.mFlags & 1) || !(detail & (p.mPartWord >> 24)) ||
            !(p.mPassMask & viewMask))
            continue;
        if (cullMask != 63 && cullPrimitive(context, model, i, cullMask) < 0) continue;
        const u32 mi = p.getMaterial();
        // The index is checked against mMaterialNum, so a material array passed in by a caller
        // must have at least that many entries.
        nDraw::Material* material = mi < mMaterialNum ? materials[mi] : nullptr;
        if (!material) continue;
        // Neighbouring primitives with the same material share one open shader object. The old one
        // is closed before the next is set, and the last is closed after the loop.
        if (mi != lastMaterial) {
            if (objectOpen) context->endShaderObject();
            objectOpen = false;
            if (nDraw::ShaderObject* object = asShaderObject(material)) {
                context->setShaderObject(object);
                objectOpen = true;
            }
            lastMaterial = mi;
            // Applies when 0x8000 is the only mode bit. It follows setShaderObject so that the
            // overlay's blend state is the later write.
            if (viewMask == 0x8000 && !how.mSymmetry) {
                auto* blend = reinterpret_cast<nDraw::BlendState*>(context->getBinding(OBJ_BLEND_OVERLAY).mValue);
                if (state.outputMerger.blend != blend || state.outputMerger.blendFactor != 0xFFFFFFFFu) {
                    context->setBlendState(blend);
                    context->setBlendFactor(0xFFFFFFFFu);
                }
            }
        }
        bindPrimitiveSwitches(context, &p);
        if (how.mSymmetry) {
            bindSymmetrySource(context, material);
            // Comes after bindPrimitiveSwitches and before the draw is recorded; setupDraw had put
            // the raster switch to its default.
            bindVariant(context, OBJ_RASTER_SWITCH, OBJ_SYMMETRY_RASTER, kSymmetryRasterKey);
        }
        bindUnitVertices(context, vertices, p.mStride, p.mVertexOffset);
        if (how.mpStream3) {
            // Offsets are indexed by the primitive's place in the model, not by the number drawn
            // so far, so skipped primitives still need an entry.
            const u32 offset = how.mpStream3Offsets ? how.mpStream3Offsets[i] : 0;
            if (state.unitVertices.buffers[3] != how.mpStream3 || state.unitVertices.strides[3] != 4 ||
                state.unitVertices.offsets[3] != offset) {
                state.unitVertices.buffers[3] = how.mpStream3;
                state.unitVertices.strides[3] = 4;
                state.unitVertices.offsets[3] = offset;
                state.unitVerticesChanged = true;
            }
            how.mpStream3->markUsed();
        }
        const u32 set = currentSet(context);
        u32 value;
        // Sets 15 and 17 get the inverted depth, the others the direct one. With flag bit 2 the
        // primitive sorts by the centre of its own bounds, without a radius; otherwise it shares
        // the model's depth, and mPriority orders it among its siblings.
        if (set == 15 || set == 17) {
            if (p.mFlags & 4) {
                value = (static_cast<u32>(
                             0x7FFF -
                             clampInt(centreDepth(*model->getBounding(p)) + static_cast<f32>(mPriorityBias), 0, 0x7FFF))
                         << 12) +
                    p.mPriority;
            } else {
                value = transparentBase + p.mPriority;
            }
        } else {
            value = opaqueBase + p.mPriority;
        }
        // Must be set before the draw is recorded. Value 105 in set 12 becomes 105 * 32 + 12 =
        // 3372.
        context->mSortWord = (value << 5) | set;
        if (primitiveLights) {
            const rModel::Bounding& b = *model->getBounding(p);
            scene->writeLightParams(context, mLightGroup, getMaxLightNum(),
                                    worldSphereOf({b.mSphere[0], b.mSphere[1], b.mSphere[2], b.mSphere[3]}));
        }
        const u32 tag = context->getTagNum();
        recordIndexedDraw(context, p.mIndexNum, p.mIndexStart, p.mBaseVertex);
        // An entry is made only if the tag number grew, that is, if the draw was really recorded.
        // Sets 12 and 13 enter the depth of the far side of the bounds; other recorded draws enter
        // depth 0 and false, so they are listed but not marked opaque.
        if (order && (set == 12 || set == 13) && p.mBoundingNum && model->getBoundings() &&
            context->getTagNum() > tag) {
            const rModel::Bounding& b = *model->getBounding(p);
            ordered[orderedNum++] = {tag, centreDepth(b) + b.mSphere[3], context->drawsOpaque()};
        } else if (order && context->getTagNum() > tag) {
            ordered[orderedNum++] = {tag, 0.0f, false};
        }
    }
    if (objectOpen) context->endShaderObject();
    if (orderedNum > 1) cDraw::orderOpaqueRuns(context->getTags(), context->getTagNum(), ordered, orderedNum);
    if (!how.mSymmetry && currentSet(context) != entrySet) context->setRenderTargetSet(entrySet, false);
}

void uBaseModel::bindSymmetrySource(cDraw* context, const nDraw::Material* material) {
    // Bits 3 to 5 of the kind give the mode, and only 1 and 2 have a source. A kind of 0x10 gives
    // mode 2 and so symmetrySource[1]; other modes leave the binding alone.
    const u32 mode = (material->mKindId >> 3) & 7u;
    if (mode != 1 && mode != 2) return;
    cDraw::State& state = context->editState();
    const uintptr_t source = state.symmetrySource[mode - 1];
    if (state.symmetryBinding != source) {
        state.symmetryBinding = source;
        state.symmetryChanged = true;
    }
}

f32 uBaseModel::viewDepth(const cDraw* d, const VxVector4& p) {
    const VxMatrix& v = *d->getViewMatrix();
    // The view-space z is negated, so points ahead of a camera looking down -z have positive
    // depth: a z of -100 gives 100.
    return -(p.x * v.m[0][2] + p.y * v.m[1][2] + p.z * v.m[2][2] + v.m[3][2]);
}

s32 uBaseModel::clampInt(f32 v, s32 lo, s32 hi) {
    if (!(v > static_cast<f32>(lo))) return lo;  // NaN too
    // The upper limit is tested before the cast, because converting a float beyond the integer's
    // range is undefined. Values in between are cut, so 105.9 gives 105.
    if (v >= static_cast<f32>(hi)) return hi;
    return static_cast<s32>(v);
}
