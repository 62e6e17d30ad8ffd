/*
 * Draws static and jointed models with wind sway by running a primitive loop of its own in place
 * of the base classes' one. Both classes set up the base state first and the sway state second;
 * drawPrimitives then enters the shared SwingDraw::loop, or falls back to the base when there are
 * no sway entries. The loop filters primitives, binds material and sway streams, builds a sort key
 * and records an indexed draw for each survivor. Since the sway bindings live in the draw context,
 * each draw ends with cleanUp, which clears them once the base draw has returned.
 */
#include "engine/animation/uSwingModel.h"

#include <cmath>

#include "engine/math/VxVectorOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Material.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uSwingModel, uBaseModel, 0);
VX_DTI_DEFINE(uSwingJointModel, uModel, 0);

namespace {

// Objects of the shader package the swing models set themselves.
constexpr u32 OBJ_SWING_MODEL_SWITCH = 1489;
constexpr u32 kJointSwingVariant = 0x980385D2u;
constexpr u32 OBJ_JOINT_RANGE_BLOCK = 556;
constexpr u32 SWING_RASTER_SWITCH = 1519;
constexpr u32 kSwingMaterialVariant = 0xAFAD15F0u;
constexpr u32 kMotionBlurView = 0x20;

// The low twelve bits of the id are passed on as a number of their own beside the full id:
// 0x980385D2 gives 0x5D2, which is 1490.
void variant(cDraw* d, u32 slot, u32 id) { uBaseModel::bindVariant(d, slot, id & 0xFFFu, id); }

// The cube around a world sphere.
VxAABB sphereCube(const VxVector4& s) {
    // A sphere at (1, 2, 3) with radius 2 gives the box from (-1, 0, 1) to (3, 4, 5).
    VxAABB box;
    box.minpos = {s.x - s.w, s.y - s.w, s.z - s.w, 0.0f};
    box.maxpos = {s.x + s.w, s.y + s.w, s.z + s.w, 0.0f};
    return box;
}

// The extent of a local box's eight corners under m (homogeneous divide,
// a zero divisor giving the origin).
VxAABB transformedBox(const f32 lo[4], const f32 hi[4], const VxMatrix& m) {
    VxAABB box;
    // The box starts inside out, so that the first corner replaces both ends.
    box.minpos = {kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
    box.maxpos = {-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0.0f};
    for (u32 c = 0; c < 8; ++c) {
        // Each bit of c picks the high or low end of one axis: c = 5 takes hi x, lo y and hi z.
        const f32 p[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]};
        f32 h[4];
        // Points are row vectors here, so the translation sits in row 3 of the matrix.
        for (int k = 0; k < 4; ++k) h[k] = p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k];
        const f32 inv = h[3] == 0.0f ? 0.0f : 1.0f / h[3];
        const VxVector4 q{h[0] * inv, h[1] * inv, h[2] * inv, 0.0f};
        box.minpos = vxMin3(box.minpos, q);
        box.maxpos = vxMax3(box.maxpos, q);
    }
    return box;
}

}  // namespace

// The steps both swing models share; a friend of both, so that it reaches
// the base classes' protected parts through them.
struct SwingDraw {
    template <class M>
    static void cleanUp(cDraw* d) {
        const u32 slots[] = {cSwingModel::OBJ_DEPTH_BIAS_TEXTURE, cSwingModel::OBJ_SWING_TEXTURE,
                             cSwingModel::OBJ_SWING_TEXTURE + 1, cSwingModel::OBJ_SWING_TEXTURE + 2};
        for (u32 slot : slots) {
            // Only slots that hold something are written, so cleaning an untouched context sets no
            // bindings.
            const cDraw::Binding& b = d->getBinding(slot);
            if (b.mValue != 0 || b.mKey != 0) d->setBinding(slot, 0, 0);
        }
        // With its texture gone the caster programs' depth-bias switch goes
        // back to its default too.
        if ((d->getBinding(cSwingModel::OBJ_DEPTH_BIAS_MAP_SWITCH).mKey & 0xFFFu) !=
            cSwingModel::OBJ_DEPTH_BIAS_MAP_SWITCH)
            d->setFunction(cSwingModel::OBJ_DEPTH_BIAS_MAP_SWITCH, 0);
        cDraw::State& state = d->editState();
        // Stream 0 is left alone; only streams 1 to 3 are emptied. The changed flag is raised just
        // when a buffer, offset or stride was really cleared.
        for (u32 s = 1; s <= 3; ++s) {
            if (state.formats[s] != 0) d->setVertexFormat(s, 0);
            auto& v = state.unitVertices;
            if (v.buffers[s] || v.offsets[s] || v.strides[s]) {
                v.buffers[s] = nullptr;
                v.offsets[s] = 0;
                v.strides[s] = 0;
                state.unitVerticesChanged = true;
            }
        }
    }

    template <class M>
    static VxAABB modelCube(const M* m) {
        return sphereCube(m->getWorldSphere());
    }

    template <class M, bool Jointed>
    static void loop(M* m, cDraw* d, rModel* model, nDraw::Material* const* materials, const VxVector4& sortPosition,
                     s32 cullMask) {
        const u32 viewMask = d->mDrawModeAny;
        const u32 count = model->getPrimitiveNum();
        const f32 depth = uBaseModel::viewDepth(d, sortPosition);
        if constexpr (Jointed) {
            // Written as a negated comparison so that a NaN depth also skips the draw.
            if ((viewMask & kMotionBlurView) && !(depth <= m->mMotionBlurDist)) return;
        } else {
            // A static model with sway entries draws nothing in this view.
            if (viewMask & kMotionBlurView) return;
        }
        // This and the returns above come before anything is bound, so they have nothing to undo.
        if (count == 0) return;
        nDraw::IndexBuffer* indices = model->getIndexBuffer();
        uBaseModel::bindUnitIndices(d, indices);
        nDraw::VertexBuffer* vertices = model->getVertexBuffer();

        // The level of detail by view depth (not by the distance from the eye).
        const u32 detail = m->detailMask(static_cast<f32>(static_cast<s32>(depth)));
        const f32 radius = m->getWorldSphere().w;
        // The key falls as depth grows: with no bias and radius 20, depth 100 gives 32767 - 120 =
        // 32647 and depth 200 gives 32547. The clamp keeps this to 15 bits, which with the 12 bits
        // below and the 5 set bits added later fill 32 bits exactly.
        const u32 transparentBase =
            static_cast<u32>(0x7FFF -
                             uBaseModel::clampInt(depth + static_cast<f32>(m->getPriorityBias()) + radius, 0, 0x7FFF))
            << 12;
        // Here the key rises with depth instead, with the draw priority above the 24 depth bits.
        const u32 opaqueBase =
            (m->mDrawPriority << 24) | static_cast<u32>(uBaseModel::clampInt(radius + depth, 0, 0xFFFFFF));
        const sScene* scene = sScene::getInstance();
        const bool lights = !Jointed && scene && (m->getLightAttr() & 1) && (viewMask & 0x813u);
        const VxAABB cube = modelCube(m);

        cSwingModel::DrawInfo record;
        m->mSwing.beginDraw(&record);
        // These hold the entries last bound, not last selected: they are updated only for
        // primitives that get drawn, so skipped ones cannot make the comparison below miss a
        // needed rebind.
        const rSwing::Entry* boundSwing = nullptr;
        const rSwing::Entry* boundAfter = nullptr;
        const rModel::Primitive* prims = model->getPrimitives();
        // No usable material has this index, so the first drawn primitive always takes the
        // material branch.
        u32 lastMaterial = ~0u;
        bool objectOpen = false;
        for (u32 i = 0; i < count; ++i) {
            const rModel::Primitive& p = prims[i];
            cSwingModel::selectPrimitive(&record, i);
            // The top byte of mPartWord is a mask of detail levels, and one shared bit is enough:
            // 0x06 passes a detail mask of 0x02.
            if (!m->getPartDisp(p.getPart()) || !(p.mFlags & 1) || !(detail & (p.mPartWord >> 24)) ||
                !(p.mPassMask & viewMask))
                continue;
            // A mask of 63 bypasses the per-primitive test; otherwise a negative result drops the
            // primitive. Jointed models are not culled here.
            if (!Jointed && cullMask != 63 && m->cullPrimitive(d, model, i, cullMask) < 0) continue;
            const u32 mi = p.getMaterial();
            nDraw::Material* material = mi < m->getMaterialNum() ? materials[mi] : nullptr;
            if (!material) continue;
            const bool sameEntries = record.mSwing.mpSelected == boundSwing && record.mAfter.mpSelected == boundAfter;
            if (mi != lastMaterial) {
                // The open shader object must be ended before another begins, and the last one is
                // ended after the loop.
                if (objectOpen) d->endShaderObject();
                objectOpen = false;
                if (nDraw::ShaderObject* object = uBaseModel::asShaderObject(material)) {
                    d->setShaderObject(object);
                    objectOpen = true;
                }
                lastMaterial = mi;
                variant(d, SWING_RASTER_SWITCH, kSwingMaterialVariant);
                // A new material rebinds the streams even if the entries are unchanged; under the
                // same material they are rebound only when the entries differ.
                m->mSwing.bindPrimitiveStreams(d, &record);
            } else if (!sameEntries) {
                m->mSwing.bindPrimitiveStreams(d, &record);
            }
            boundSwing = record.mSwing.mpSelected;
            boundAfter = record.mAfter.mpSelected;

            m->bindPrimitiveSwitches(d, &p);
            uBaseModel::bindUnitVertices(d, vertices, p.mStride, p.mVertexOffset);

            // The low five bits name the set and survive the rewrite of the sort word below, so
            // they can be read back for the next primitive.
            const u32 set = d->mSortWord & 0x1Fu;
            u32 value;
            if (set == 15 || set == 17) {
                if (p.mFlags & 4) {
                    // Flagged primitives sort by the depth of their own bounding centre, placed by
                    // its joint, and leave out the model radius: depth 200 without bias gives
                    // 32567 above the 12 priority bits.
                    const rModel::Bounding& b = *model->getBounding(p);
                    const VxVector4 c = m->boundsCentre(b.mJoint, {b.mSphere[0], b.mSphere[1], b.mSphere[2], 0.0f});
                    value = (static_cast<u32>(0x7FFF -
                                              uBaseModel::clampInt(uBaseModel::viewDepth(d, c) +
                                                                       static_cast<f32>(m->getPriorityBias()),
                                                                   0, 0x7FFF))
                             << 12) +
                        p.mPriority;
                } else {
                    value = transparentBase + p.mPriority;
                }
            } else {
                value = opaqueBase + p.mPriority;
            }
            d->mSortWord = (value << 5) | set;
            if (lights) {
                const rModel::Bounding& b = *model->getBounding(p);
                scene->writeLightParams(d, m->mLightGroup, m->getMaxLightNum(),
                                        m->worldSphereOf({b.mSphere[0], b.mSphere[1], b.mSphere[2], b.mSphere[3]}));
            }
            // A jointed primitive uses the cube around the whole model's world sphere, while a
            // static one gets the tighter box of its own bounds under the world matrix.
            VxAABB box = cube;
            if constexpr (!Jointed) {
                const rModel::Bounding& b = *model->getBounding(p);
                box = transformedBox(b.mMin, b.mMax, m->mWorldMatrix);
            }
            m->mSwing.writePrimitiveParams(d, box, record);
            uBaseModel::recordIndexedDraw(d, p.mIndexNum, p.mIndexStart, p.mBaseVertex);
        }
        if (objectOpen) d->endShaderObject();
        uBaseModel::resetObject(d, SWING_RASTER_SWITCH);
    }
};

// ---- uSwingModel ----

void uSwingModel::registerProperties(VxPropertyList* list) {
    uBaseModel::registerProperties(list);
    mSwing.registerProperties(list);
}

void uSwingModel::draw(cDraw* context) {
    uBaseModel::draw(context);
    SwingDraw::cleanUp<uSwingModel>(context);
}

void uSwingModel::setupDraw(cDraw* context) {
    uBaseModel::setupDraw(context);
    // The cube is built from the model's world sphere and passed to the sway setup after the base
    // setup has run.
    mSwing.setupDraw(context, SwingDraw::modelCube(this));
    resetObject(context, OBJ_SWING_MODEL_SWITCH);
    // Always through drawPrimitives: the cache would keep the sway out.
    if (mSwing.mpSwing) mCacheMode = 0;
}

void uSwingModel::drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials,
                                 const VxVector4& sortPosition, s32 cullMask, s32 shadowCull) {
    // Sway data without entries is treated like no sway data, and the base draws the model.
    if (!mSwing.mpSwing || !mSwing.mpSwing->getEntries()) {
        uBaseModel::drawPrimitives(context, model, materials, sortPosition, cullMask, shadowCull);
        return;
    }
    SwingDraw::loop<uSwingModel, false>(this, context, model, materials, sortPosition, cullMask);
}

// ---- uSwingJointModel ----

void uSwingJointModel::registerProperties(VxPropertyList* list) {
    uModel::registerProperties(list);
    mSwing.registerProperties(list);
}

void uSwingJointModel::draw(cDraw* context) {
    uModel::draw(context);
    SwingDraw::cleanUp<uSwingJointModel>(context);
}

void uSwingJointModel::setupDraw(cDraw* context) {
    uModel::setupDraw(context);
    mSwing.setupDraw(context, SwingDraw::modelCube(this));
    variant(context, OBJ_SWING_MODEL_SWITCH, kJointSwingVariant);
    // The block is filled only if the context returned memory for its eight floats.
    if (f32* block = context->writeConstantBlockSized(OBJ_JOINT_RANGE_BLOCK, 8)) getRangeBlock(getModel(), block);
}

void uSwingJointModel::getRangeBlock(const rModel* model, f32 out[8]) {
    VxVector4 lo{0, 0, 0, 0};
    f32 s = 1.0f;
    if (model) {
        lo = model->getBoxMin();
        const VxVector4& hi = model->getBoxMax();
        // S runs from the smallest minimum to the largest maximum over all axes together, so a box
        // from (10, 0, 0) to (12, 1, 1) gives 12, not 2. It is never below the extent of a single
        // axis, so points in the box map into 0 to 1.
        s = std::fmax(hi.x, std::fmax(hi.y, hi.z)) - std::fmin(lo.x, std::fmin(lo.y, lo.z));
        if (!(s > 0.0f)) s = 1.0f;  // an empty box: no scaling (never a division by zero)
    }
    const f32 inv = 1.0f / s;
    // A box from (-1, 0, -2) to (3, 2, 2) has S = 5 and gives (0.2, 0.2, 0, 0.4, 5, -1, 0, -2); x
    // = 3 then maps to 3 * 0.2 + 0.2 = 0.8.
    const f32 values[8] = {inv, -lo.x * inv, -lo.y * inv, -lo.z * inv, s, lo.x, lo.y, lo.z};
    for (u32 i = 0; i < 8; ++i) out[i] = values[i];
}

void uSwingJointModel::drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials,
                                      const VxVector4& sortPosition, s32 cullMask, s32 shadowCull) {
    // A model without joints also takes the base path, even when it has sway entries.
    if (!mSwing.mpSwing || !mSwing.mpSwing->getEntries() || getJointNum() == 0) {
        uModel::drawPrimitives(context, model, materials, sortPosition, cullMask, shadowCull);
        return;
    }
    SwingDraw::loop<uSwingJointModel, true>(this, context, model, materials, sortPosition, cullMask);
}
