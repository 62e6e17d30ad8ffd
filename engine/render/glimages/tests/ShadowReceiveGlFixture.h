/*
 * Draws a box into a shadow's depth map, then the box and the floor below it into a small picture,
 * and compares floor pixels with and without the shadow. A test gives its shadow a map with
 * makeMap, fills it with drawCasters and hands the shadow to drawScene; a picture drawn with a
 * null shadow is the lit side for expectShadow. Both draws record into the same tag array and
 * execute it before returning. Probes are projected through the current `view`, so both pictures
 * and the check need the same camera.
 */
#pragma once
// A lit scene for GL picture tests of received shadows: a box above a
// floor, lit by an ambient and an infinite light. The box alone casts into
// a shadow's map (drawn in the caster pass with the shadow's own matrices),
// and the floor draws with shadows bound as the test binds them.

#include "testing/GlRenderFixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"
#include "engine/shadow/uSpotShadow.h"
#include "engine/shadow/uStableShadow.h"

using namespace glrender;

namespace shadowgl {

constexpr u32 kSize = 128;
constexpr u32 kMap = 256;
constexpr u32 kTags = 8192;
constexpr u32 kFloatMap = 14;  // 32-bit float, one channel
// A bit of the primitives' pass mask, also set as the draw mode of the caster views. The box has
// mask 1 | 0x8 = 9 and belongs to both passes; the floor has 1 and belongs to the colour pass
// alone.
constexpr u16 kCasterPass = 0x8;
constexpr u32 OBJ_CASTER_STATES = 587;

// Twelve floats, 48 bytes, copied raw into the model's vertex data. The size becomes the
// primitive's stride and the layout has to agree with the format named VFModelSkin, so a member
// can't be added or moved here alone.
struct SkinVertex {
    f32 position[4];
    f32 normal[4];
    f32 joints[4];
};

// Keeps the low 20 bits of the name's CRC and moves them to the top, leaving the low 12 bits zero:
// a CRC of 0x12345678 gives 0x45678000.
inline u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// An axis-aligned box of the given corners, bound to the one joint, drawn
// in the passes of `passMask`.
inline rModel* boxModel(const f32 lo[3], const f32 hi[3], u16 passMask) {
    rModelWriter w;
    rModelWriter::JointDesc d;
    d.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0.0f, 0.0f, 0.0f}};
    vxInverseOrIdentity(d.mBind, &d.mFurther);
    w.mJoints.push_back(d);
    w.mParts.push_back(rModel::Part{});
    w.mMaterials.push_back("box");
    struct Face {
        f32 n[3];
        f32 u[3];
        f32 v[3];
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    f32 half[3], centre[3];
    for (int k = 0; k < 3; ++k) half[k] = (hi[k] - lo[k]) * 0.5f, centre[k] = (hi[k] + lo[k]) * 0.5f;
    std::vector<SkinVertex> vertices;
    for (const Face& f : faces) {
        const auto base = static_cast<u16>(vertices.size());
        for (const f32 su : {-1.0f, 1.0f})
            for (const f32 sv : {-1.0f, 1.0f}) {
                SkinVertex v{};
                for (int k = 0; k < 3; ++k) {
                    // The normal picks the face and the two signs its corner, each scaled by the
                    // half size. For the caster box (centre 0, 1.2, 0, half size 0.4) the +x face
                    // with both signs at -1 gives (1, -1, 1) * 0.4 off the centre, which is (0.4,
                    // 0.8, 0.4).
                    v.position[k] = centre[k] + (f.n[k] + su * f.u[k] + sv * f.v[k]) * half[k];
                    v.normal[k] = f.n[k];
                }
                v.position[3] = 1.0f;
                v.joints[2] = 1.0f;
                vertices.push_back(v);
            }
        // Corners come as (-,-), (-,+), (+,-), (+,+) in u and v, and u cross v is the outward
        // normal for each face in the table, so both triangles wind the same way seen from
        // outside. The second face has base 4 and gets 4, 6, 7 and 4, 7, 5.
        for (const u16 k : {0, 2, 3, 0, 3, 1}) w.mIndices.push_back(static_cast<u16>(base + k));
    }
    rModel::Primitive p{};
    p.mPassMask = passMask;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = sizeof(SkinVertex);
    p.mTopology = 3;
    p.mVertexFormat = formatWord("VFModelSkin");
    p.mIndexNum = static_cast<u32>(w.mIndices.size());
    rModel::Bounding b{};
    // The bounds are fixed at 8 around the origin, whatever `lo` and `hi` are. The floor's
    // farthest corner is about 5.7 away and fits; a box reaching beyond 8 would need larger ones.
    b.mSphere[3] = 8.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = -8.0f, b.mMax[k] = 8.0f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 8.0f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.resize(vertices.size() * sizeof(SkinVertex));
    std::memcpy(w.mVertices.data(), vertices.data(), w.mVertices.size());
    w.mVertexNum = static_cast<u32>(vertices.size());
    w.mPolygonNum = static_cast<u32>(w.mIndices.size() / 3);
    w.mSphere = {0.0f, 0.0f, 0.0f, 8.0f};
    w.mBoxMin = {lo[0], lo[1], lo[2], 0.0f};
    w.mBoxMax = {hi[0], hi[1], hi[2], 0.0f};
    std::vector<u8> bytes;
    // EXPECT and not ASSERT, because googletest's ASSERT can only leave a function that returns
    // void. A failure is recorded and the code runs on.
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

inline rMaterial* boxMaterial(u32 stamp) {
    rMaterialWriter w;
    w.mStamp = stamp;
    // The same name that boxModel gives its one material; change both together.
    w.add("box");
    rMaterialWriter::Material& m = w.mMaterials.back();
    m.mClassId = nDraw::MaterialStd::DTI.getId();
    m.mBlend = "BSModelOpaque";
    m.mDepthStencil = "DSModelOpaque";
    m.mWordB = 12u << 24;  // the opaque scene set: it casts shadows
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* r = new rMaterial();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    EXPECT_TRUE(r->postLoad());
    return r;
}

// The light's direction towards it: up and towards +x.
const VxVector4 kTowardsLight = vxNormalize3(vxVector(1.0f, 2.0f, 0.0f, 0.0f));

class ShadowReceiveGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mSkinningBorder = 64;
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kSize, kSize, 1, 1, 15, 5, 0, nullptr, nullptr);
        caster = new nDraw::RasterizerState(nDraw::RasterizerState::Desc{1, 0, 0.0f, 0.0f});
        tags.assign(kTags, nDraw::CommandTag{});
        // The stamp comes from the shader system, so this has to follow make(). Both units share
        // this one material set.
        materials = boxMaterial(shader->getStamp());
        const f32 floorLo[3] = {-4.0f, -0.2f, -4.0f}, floorHi[3] = {4.0f, 0.0f, 4.0f};
        // Light comes from (1, 2, 0), so a point at height h shades the floor h / 2 further
        // towards -x. The box's bottom at 0.8 covers x -0.8 to 0 and its top at 1.6 covers -1.2 to
        // -0.4: the shadow lies at x -1.2 to 0, z -0.4 to 0.4.
        const f32 boxLo[3] = {-0.4f, 0.8f, -0.4f}, boxHi[3] = {0.4f, 1.6f, 0.4f};
        floorModel = boxModel(floorLo, floorHi, 1);
        casterModel = boxModel(boxLo, boxHi, 1 | kCasterPass);
        for (rModel* m : {floorModel, casterModel}) {
            auto* unit = new uModel();
            ASSERT_TRUE(units->addUnit(0, unit, 0));
            unit->setModel(m);
            unit->setMaterialData(materials);
            (m == casterModel ? box : floor) = unit;
        }
        auto* ambient = new uAmbientLight();
        ambient->mColor = {0.25f, 0.25f, 0.25f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, ambient, 0));
        sun = new uInfiniteLight();
        sun->mColor = {0.75f, 0.75f, 0.75f, 0.0f};
        sun->mDir = kTowardsLight;
        ASSERT_TRUE(units->addUnit(0, sun, 0));
        frameUpdate();
    }

    void TearDown() override {
        // The units go first, since they were given the models and materials released below. The
        // null checks matter because googletest calls TearDown even when SetUp skipped or stopped
        // half way.
        units.reset();
        scene.reset();
        if (caster) caster->release();
        if (materials) materials->release();
        for (rModel* m : {floorModel, casterModel})
            if (m) m->release();
        for (nDraw::Texture* t : {colour, depth})
            if (t) t->release();
        GlRenderFixture::TearDown();
    }

    // Both draws call this inside their frame, so a test can change a light or a unit and simply
    // draw again.
    void frameUpdate() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }

    // The shadow's float map (and its depth target) of w x h texels; the
    // shadow holds the map as its depth map.
    void makeMap(uShadow* shadow, u32 w, u32 h) {
        // For a shadow that has no maps yet: the old pointers are overwritten. The fixture keeps
        // no pointer to these textures and its TearDown doesn't release them.
        shadow->mpDepthMap = new nDraw::Texture(w, h, 1, 1, kFloatMap, 2, 0, nullptr, nullptr);
        shadow->mpDepthStencil = new nDraw::Texture(w, h, 1, 1, 15, 5, 0, nullptr, nullptr);
    }

    // The box alone in the caster pass, into `shadow`'s map: one view per
    // viewport rectangle (x0, y0, x1, y1) with its matrices.
    struct CasterView {
        VxMatrix view, projection;
        s32 viewport[4];
    };
    void drawCasters(uShadow* shadow, const std::vector<CasterView>& views, const VxVector4* pointLight = nullptr,
                     f32 reach = 0.0f) {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(shadow->mpDepthMap->getRenderTargetView(0),
                              shadow->mpDepthStencil->getDepthStencilView(0), 0);
        const s32 whole[4] = {0, 0, static_cast<s32>(shadow->mpDepthMap->getWidth()),
                              static_cast<s32>(shadow->mpDepthMap->getHeight())};
        // The map is cleared once, under a viewport of its full size, before the views draw into
        // their own rectangles. `views` must hold at least one entry, as the first supplies the
        // matrices here.
        draw->setView(views[0].view, views[0].projection, whole, 100.0f);
        draw->mSortWord = 0;
        const f32 far[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        draw->clear(0x3F, far, 1.0f, 0);
        for (const CasterView& v : views) {
            draw->setView(v.view, v.projection, v.viewport, 100.0f);
            draw->mDrawModeAny = kCasterPass;
            draw->mView = 0;
            if (f32* states = draw->writeConstantBlock(OBJ_CASTER_STATES)) {
                std::memset(states, 0, 4u * draw->getBlockWords(OBJ_CASTER_STATES));
                // The block takes the bare address of the rasterizer state, three times, each
                // filling two 4-byte words on a 64-bit build. `caster` must therefore live until
                // the list has been executed.
                const uintptr_t address = reinterpret_cast<uintptr_t>(caster);
                for (u32 i = 0; i < 3; ++i) std::memcpy(states + 2 * i, &address, sizeof address);
            }
            if (pointLight) {
                // A point light's face: its caster block and the faces' flag.
                if (f32* b = draw->writeConstantBlock(uShadow::OBJ_CASTER_BLOCK, 8)) {
                    // The reciprocal of the reach is stored, 0.2 for a reach of 5, so a caller
                    // that passes a point light must also pass a reach other than the default 0.
                    b[0] = pointLight->x, b[1] = pointLight->y, b[2] = pointLight->z, b[3] = 1.0f / reach;
                }
                if (f32* b = draw->writeConstantBlock(uShadow::OBJ_POINT_FACE_BLOCK, 6)) {
                    // Copied as integer bits into the last of the six words; assigning 1.0f would
                    // store 0x3F800000 instead.
                    const u32 one = 1;
                    std::memcpy(b + 5, &one, 4);
                }
            }
            // Drawn directly and not through `units`, which would also offer the floor.
            box->draw(draw.get());
        }
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u) << "a caster found no program";
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
    }

    // The lit colour pass, with `shadow` bound as the scene shadow (or none)
    // and then what `bind` binds.
    template <class Bind>
    Image drawScene(uShadow* shadow, Bind bind) {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        draw->mSortWord = 0;
        const f32 sky[4] = {0.1f, 0.2f, 0.4f, 1.0f};
        draw->clear(0x3F, sky, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        if (shadow) shadow->bindReceiver(draw.get(), false, true);
        // Runs after the shadow's own binding and before the units draw, so a test can add to or
        // replace what the shadow bound.
        bind(draw.get());
        units->draw(draw.get());
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u) << "a draw found no program";
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }
    Image drawScene(uShadow* shadow) {
        return drawScene(shadow, [](cDraw*) {});
    }

    // Where a world point lands in the picture; false outside it.
    bool pixelOf(f32 x, f32 y, f32 z, u32* px, u32* py) const {
        const VxMatrix m = vxMul(view, proj);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
        // A point behind the eye has to go before the division, which would otherwise mirror it
        // into the picture. On false, `px` and `py` are left untouched.
        if (c[3] <= 0.0f) return false;
        // Clip y points up while picture rows run down, hence the 1 - y. The camera's target, the
        // origin, has u = v = 0.5 and lands at about pixel (64, 64).
        const f32 u = (c[0] / c[3] + 1.0f) * 0.5f, v = (1.0f - c[1] / c[3]) * 0.5f;
        if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f) return false;
        *px = static_cast<u32>(u * kSize);
        *py = static_cast<u32>(v * kSize);
        return true;
    }
    bool inPicture(f32 x, f32 z) const {
        u32 px, py;
        return pixelOf(x, 0.0f, z, &px, &py);
    }
    int redAt(const Image& image, f32 x, f32 z) const {
        u32 px = 0, py = 0;
        // A point outside the picture fails the test, and the read then falls back to pixel (0,
        // 0).
        EXPECT_TRUE(pixelOf(x, 0.0f, z, &px, &py)) << x << " " << z;
        return image.at(px, py)[0];
    }

    // The floor points: one in the box's shadow (seen past the box), the
    // others lit in every case.
    struct Probe {
        const char* what;
        f32 x, z;
        bool shadowed;
    };
    void expectShadow(const Image& plain, const Image& shadowed, const Probe* probes, size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            const Probe& p = probes[i];
            SCOPED_TRACE(p.what);
            // Lit probes may fall outside a close camera's picture and are passed over, so one
            // probe list can serve several distances. A shadowed probe outside fails, or the check
            // would pass without testing the shadow.
            if (!inPicture(p.x, p.z)) {
                EXPECT_FALSE(p.shadowed) << "the shadowed point is out of the picture";
                continue;
            }
            const int before = redAt(plain, p.x, p.z), after = redAt(shadowed, p.x, p.z);
            if (p.shadowed) {
                // The ambient's share alone: 0.8 * 0.25.
                EXPECT_NEAR(after, 51, 6) << "lit " << before;
                // Shows that the point was lit before: with 51 after, it needs at least 112.
                EXPECT_GT(before, after + 60);
            } else {
                // Exact on purpose: binding a shadow may not change a lit pixel by even one step.
                EXPECT_EQ(after, before);
            }
        }
    }

    // The camera above the floor, in front of the box, looking at it; eye
    // scales the distance.
    void lookFrom(f32 scale) {
        // The direction stays the same, only the distance grows: scale 1 is the starting view and
        // 2 puts the eye at (0, 10, 8). Pictures drawn before the call no longer match pixelOf.
        view = matrixLookAt(vxVector(0.0f, 5.0f * scale, 4.0f * scale, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
    }
    // The view depth of a world point.
    f32 viewDepth(f32 x, f32 y, f32 z) const {
        const VxMatrix m = vxMul(view, proj);
        // The fourth clip component, the same one pixelOf divides by. The origin seen from (0, 5,
        // 4) is the square root of 41, about 6.4, away.
        return x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    }

    VxMatrix view = matrixLookAt(vxVector(0.0f, 5.0f, 4.0f, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    nDraw::RasterizerState* caster = nullptr;
    rModel* floorModel = nullptr;
    rModel* casterModel = nullptr;
    rMaterial* materials = nullptr;
    uModel* floor = nullptr;
    uModel* box = nullptr;
    uInfiniteLight* sun = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

}  // namespace shadowgl
