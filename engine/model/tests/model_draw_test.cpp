#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/sMain.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "testing/ModelDrawFixture.h"

namespace {

using modeltest::ModelDrawFixture;
using modeltest::PrimSpec;

class ModelDrawTest : public ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        units->setCacheSwitch(false);
        units->updateDrawCommandCache();
        frame(vxVector(0, 0, 10, 0));
    }

    // A new frame with a target, and the camera at the eye.
    void frame(const VxVector4& eye) {
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        camera(eye);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
    }

    // A model of the built content with its materials, as a unit of the
    // unit system; the caller releases *materials.
    void loadContentModel(const char* name, uModel** model, rMaterial** materials) {
        const std::string base = std::string(QEL_CONTENT_NATIVE) + "/model/" + name;
        const std::string bytes = drawtest::readFile(base + ".mod");
        const std::string materialBytes = drawtest::readFile(base + ".mrl");
        ASSERT_FALSE(bytes.empty());
        std::vector<u8> data(bytes.begin(), bytes.end());
        auto* m = new rModel();
        models.push_back(m);
        VxMemoryStream s(data.data(), static_cast<u32>(data.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(m->load(&s));
        m->postLoad();
        std::vector<u8> mrl(materialBytes.begin(), materialBytes.end());
        *materials = new rMaterial();
        VxMemoryStream ms(mrl.data(), static_cast<u32>(mrl.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE((*materials)->load(&ms));
        ASSERT_TRUE((*materials)->postLoad());
        auto* u = new uModel();
        ASSERT_TRUE(units->addUnit(0, u, 0));
        u->setModel(m);
        u->setMaterialData(*materials);
        units->update();
        *model = u;
    }
};

TEST_F(ModelDrawTest, RecordsOneIndexedDrawPerVisiblePrimitive) {
    uBaseModel* u = addUnit(makeModel({{}, {}, {}}, 1));
    u->draw(draw.get());
    const auto d = drawn(*draw);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0, 6, 12}));
    const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[draw->getTagNum() - 1].record);
    EXPECT_EQ(r->count, 6u);
    ASSERT_NE(r->vertices, nullptr);
    EXPECT_EQ(r->vertices->indexBuffer, u->getModel()->getIndexBuffer());
    EXPECT_EQ(r->vertices->buffers[0], u->getModel()->getVertexBuffer());
    EXPECT_EQ(r->vertices->strides[0], 28u);
    // Opaque sort value: draw priority 3 in the top byte, depth + radius.
    EXPECT_EQ(d[0].key & 0x7FFFFFFu, ((3u << 24) | 11u) & 0x7FFFFFFu);
    EXPECT_EQ(executedDraws(), 3u);
}

TEST_F(ModelDrawTest, NothingIsRecordedForHiddenModelsAndPrimitives) {
    rModel* m = makeModel({{0}, {5}}, 1, {0, 5});
    uBaseModel* u = addUnit(m);
    struct Case {
        const char* what;
        void (*set)(uBaseModel*, cDraw*);
        std::vector<u32> starts;
    };
    const Case cases[] = {
        {"shown", [](uBaseModel*, cDraw*) {}, {0, 6}},
        {"transparency 0", [](uBaseModel* x, cDraw*) { x->mTransparency = 0.0f; }, {}},
        {"view mask bit 5", [](uBaseModel*, cDraw* d) { d->mDrawModeAny = 0x21; }, {}},
        {"part 5 off", [](uBaseModel* x, cDraw*) { x->setPartDisp(5, false); }, {0}},
        {"culled", [](uBaseModel* x, cDraw*) { x->mPos = vxVector(0, 0, 50, 0), x->move(); }, {}},
    };
    for (const Case& c : cases) {
        frame(vxVector(0, 0, 10, 0));
        u->mTransparency = 1.0f;
        u->setAllParts(true);
        u->mPos = vxVector(0, 0, 0, 0);
        u->move();
        c.set(u, draw.get());
        u->draw(draw.get());
        EXPECT_EQ(starts(*draw), c.starts) << c.what;
    }
}

TEST_F(ModelDrawTest, DetailByDistance) {
    rModel* m = makeModel({{0, 0, 1}, {0, 0, 2}, {0, 0, 4}}, 1);
    uBaseModel* u = addUnit(m);
    u->setLODType(-1);
    u->mLODLowDist = 3000.0f;
    u->mLODMidDist = 1000.0f;
    const struct {
        f32 distance;
        u32 start;
    } cases[] = {{500.0f, 0}, {2000.0f, 6}, {3500.0f, 12}};
    for (const auto& c : cases) {
        frame(vxVector(0, 0, c.distance, 0));
        u->draw(draw.get());
        EXPECT_EQ(starts(*draw), (std::vector<u32>{c.start})) << c.distance;
    }
    // A fixed detail type ignores the distance.
    u->setLODType(2);
    frame(vxVector(0, 0, 10, 0));
    u->draw(draw.get());
    EXPECT_EQ(starts(*draw), (std::vector<u32>{6}));
}

TEST_F(ModelDrawTest, DetailDistancesWithoutAModelStandInOrder) {
    // A new unit and one whose model was taken away: high detail near,
    // mid detail beyond 1000, low detail beyond 3000.
    rModel* m = makeModel({{0, 0, 1}}, 1);
    uBaseModel* had = addUnit(m);
    had->setModel(nullptr);
    uBaseModel fresh;
    for (const uBaseModel* u : {static_cast<const uBaseModel*>(had), static_cast<const uBaseModel*>(&fresh)}) {
        EXPECT_EQ(u->detailMask(500.0f), 1u);
        EXPECT_EQ(u->detailMask(2000.0f), 2u);
        EXPECT_EQ(u->detailMask(3500.0f), 4u);
    }
}

TEST_F(ModelDrawTest, TransparentSortKeyClampsWithDepth) {
    rModel* m = makeModel({{0, 0, 7, 1, 1, 9}}, 1);
    uBaseModel* u = addUnit(m);
    u->setCullLevel(0);
    const struct {
        f32 distance;
        u32 low;  // the key's priority bits
    } cases[] = {
        {100.0f, ((0x7FFFu - 101u) << 12) + 9u}, {40000.0f, 9u},  // beyond 0x7FFF: the transparent key is 0
    };
    for (const auto& c : cases) {
        frame(vxVector(0, 0, c.distance, 0));
        draw->mSortWord = 17;
        u->draw(draw.get());
        const auto d = drawn(*draw);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].key >> 27, 17u);
        EXPECT_EQ(d[0].key & 0x7FFFFFFu, c.low) << c.distance;
    }
}

// A test material drawn as the clear pass (unblended, every channel) with
// a depth state of its own in the pass's depth slot.
class DepthMaterial : public modeltest::TestMaterial {
public:
    DepthMaterial(u32 depthSlot, nDraw::DepthStencilState* depth) : mDepthSlot(depthSlot), mpDepth(depth) {}
    u32 beginShaderObject(cDraw* draw, u32 passKind) override {
        const u32 passes = TestMaterial::beginShaderObject(draw, passKind);
        draw->setBinding(mDepthSlot, reinterpret_cast<uintptr_t>(mpDepth), 0);
        return passes;
    }

private:
    u32 mDepthSlot;
    nDraw::DepthStencilState* mpDepth;
};

TEST_F(ModelDrawTest, OpaquePrimitivesAreDrawnFrontToBackAndTheRestAsTheModelHasThem) {
    // The camera at z 10 looking down z: a primitive at z 2 is the nearest.
    // Each case's draws by their index start, in the order they stand.
    const struct {
        const char* name;
        u32 set;
        u32 depth;  // the material's depth state
        std::vector<PrimSpec> prims;
        std::vector<u32> starts;
    } cases[] = {
        {"opaque, nearest first", 12, 0x3 | 3u << 2, {{.z = -2.0f}, {.z = 2.0f}, {.z = 0.0f}}, {6, 12, 0}},
        {"the same depth as the model has them",
         12,
         0x3 | 3u << 2,
         {{.z = 1.0f}, {.z = 1.0f}, {.z = -1.0f}},
         {0, 6, 12}},
        {"another priority is a run of its own",
         12,
         0x3 | 3u << 2,
         {{.z = -2.0f}, {.priority = 1, .z = 0.0f}, {.priority = 1, .z = 2.0f}},
         {0, 12, 6}},
        {"depth not written, as the model has them", 12, 0x1 | 3u << 2, {{.z = -2.0f}, {.z = 2.0f}}, {0, 6}},
        {"translucent, as the model has them", 17, 0x3 | 3u << 2, {{.z = -2.0f}, {.z = 2.0f}, {.z = 0.0f}}, {0, 6, 12}},
    };
    nDraw::Texture* colour = colourTexture();
    nDraw::Texture* depth = depthTexture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newFrame();
        basicState(*draw, colour, depth);
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        draw->setMainTargets(colour->getRenderTargetView(0), depth->getDepthStencilView(0));
        uBaseModel* u = addUnit(makeModel(c.prims, 1));
        auto* m = new DepthMaterial(shader->findObjectByName("DSClearNone") & 0xFFFu, depthState(c.depth));
        u->setMaterial(0, m);
        m->release();
        u->setCullLevel(0);
        draw->mSortWord = c.set;
        u->draw(draw.get());
        EXPECT_EQ(starts(*draw), c.starts);
    }
}

TEST_F(ModelDrawTest, PrimitivesOfOneMaterialShareOneShaderObject) {
    rModel* m = makeModel({{0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 0}}, 2);
    uBaseModel* u = addUnit(m);
    u->draw(draw.get());
    EXPECT_EQ(drawn(*draw).size(), 5u);
    EXPECT_EQ(material(u, 0)->mBegun.load(), 2u);
    EXPECT_EQ(material(u, 1)->mBegun.load(), 1u);
    EXPECT_EQ(executedDraws(), 5u);
}

TEST_F(ModelDrawTest, PartAbovetheMaskIsShownAndNothingReadsPastIt) {
    rModel* m = makeModel({{4000}, {600}, {3}}, 1, {4000, 600, 3});
    uBaseModel* u = addUnit(m);
    EXPECT_EQ(u->getPartsMaskLength(), 64u);
    u->setAllParts(false);
    u->draw(draw.get());
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0, 6}));
}

TEST_F(ModelDrawTest, EmptyMaterialSkipsItsPrimitives) {
    rModel* m = makeModel({{0, 0}, {0, 1}}, 2);
    uBaseModel* u = addUnit(m);
    u->setMaterial(0, nullptr);  // the default material: never empty
    ASSERT_NE(u->getMaterial(0), nullptr);
    EXPECT_TRUE(u->getMaterial(0)->isKindOf(&nDraw::MaterialNull::DTI));
    u->draw(draw.get());
    // The default material's technique is not in the built package: its
    // primitive is dropped by the recorder, the other one drawn.
    EXPECT_EQ(starts(*draw), (std::vector<u32>{6}));
}

// What the scene offers the draw: its shadow textures while the recorder
// draws a scene, the dither pattern for a dissolving model, and the unit's
// ambient mask where the scene has an ambient map.
TEST_F(ModelDrawTest, SceneTexturesAndAmbientMaskAreBound) {
    sScene scenes;
    auto* shadow0 = new nDraw::Texture();
    auto* shadow1 = new nDraw::Texture();
    auto* ambient = new nDraw::Texture();
    scenes.setShadowTexture(0, shadow0);
    scenes.setShadowTexture(1, shadow1);
    scenes.setShadowTexture(2, shadow0);  // past the slots: ignored
    nDraw::Scene scene;
    uBaseModel* u = addUnit(makeModel({{}}, 1));
    u->setDissolveEnable(true);
    u->mAmbientMask = vxVector(0.0f, 1.0f, 0.0f, 0.0f);
    const auto value = [&](u32 n) { return draw->getBinding(n).mValue; };
    const auto mask = [&] { return reinterpret_cast<const f32*>(value(619)); };
    const auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    struct Case {
        const char* what;
        bool inScene;
        bool ambientMap;
        f32 maskY;
    };
    const Case cases[] = {
        {"no scene", false, false, 0.0f},
        {"scene", true, false, 0.0f},
        {"scene with an ambient map", true, true, 1.0f},
    };
    for (const Case& c : cases) {
        frame(vxVector(0, 0, 10, 0));
        scene.mpAmbientMask = c.ambientMap ? ambient : nullptr;
        draw->setScene(c.inScene ? &scene : nullptr);
        u->draw(draw.get());
        EXPECT_EQ(value(853), c.inScene ? address(shadow0) : 0u) << c.what;
        EXPECT_EQ(value(792), c.inScene ? address(shadow1) : 0u) << c.what;
        EXPECT_EQ(value(868), address(scenes.getDissolveTexture())) << c.what;
        ASSERT_NE(mask(), nullptr);
        EXPECT_EQ(mask()[0], 1.0f - c.maskY) << c.what;
        EXPECT_EQ(mask()[1], c.maskY) << c.what;
    }
    EXPECT_NE(scenes.getDissolveTexture(), nullptr);
    EXPECT_EQ(scenes.getShadowTexture(2), nullptr);
    // The unit's default mask is the engine's: the same with a map.
    u->mAmbientMask = vxVector(1.0f, 0.0f, 0.0f, 0.0f);
    u->draw(draw.get());
    EXPECT_EQ(mask()[0], 1.0f);
    draw->setScene(nullptr);
    scene.mpAmbientMask = nullptr;
    scenes.setShadowTexture(0, nullptr);
    EXPECT_EQ(scenes.getShadowTexture(0), nullptr);
    shadow0->release();
    shadow1->release();
    ambient->release();
}

// Model materials bind the frame's stored animated constants, never copies
// made per draw, so a captured draw stays valid on later frames.
TEST_F(ModelDrawTest, ModelMaterialsTakeNoPerDrawCopies) {
    rModel* m = makeModel({{}}, 2);
    auto* u = new uBaseModel();
    ASSERT_TRUE(units->addUnit(0, u, 0));
    u->setModel(m);
    for (u32 i = 0; i < 2; ++i) {
        ASSERT_NE(u->getMaterial(i), nullptr);
        EXPECT_EQ(u->getMaterial(i)->mSnapshotConstants, 0u) << i;
        EXPECT_EQ(m->getMaterial(i)->mSnapshotConstants, 1u) << i;  // the model's own keeps its mode
    }
}

// The unit draw pass records the same draws on one and on eight threads.
class ModelDrawPassTest : public ModelDrawTest, public ::testing::WithParamInterface<u32> {};

TEST_P(ModelDrawPassTest, UnitDrawPassRecordsEveryModel) {
    sMain main;
    main.mCPULogicalProcessorNum = 8;  // eight job threads on any machine
    main.setJobThreadNum(GetParam());
    main.mMaxFps = 0.0f;  // no frame pacing on the manual clock
    main.waitFrame();
    ASSERT_EQ(main.getFrameJobThreadNum(), GetParam());
    rModel* m = makeModel({{0, 0, 7, 1, 1, 1}, {0, 0, 7, 1, 1, 2}}, 1);
    for (int i = 0; i < 40; ++i) addUnit(m, vxVector(static_cast<f32>(i % 5) - 2.0f, 0, -static_cast<f32>(i), 0));
    units->update();
    frame(vxVector(0, 0, 10, 0));
    units->draw(draw.get());
    std::vector<u32> keys;
    for (const auto& d : drawn(*draw)) keys.push_back(d.key);
    ASSERT_EQ(keys.size(), 80u);
    std::sort(keys.begin(), keys.end());
    // Models further away sort later; equal keys pair up the two sub-keys.
    EXPECT_EQ(keys.front() & 0xFFFFFFu, 11u + 1u);
    EXPECT_EQ(executedDraws(), 80u);
}

INSTANTIATE_TEST_SUITE_P(Threads, ModelDrawPassTest, ::testing::Values(1u, 8u));

}  // namespace

namespace {

// The content tool's crate with its own material file, drawn through the
// unit draw pass on one and on eight job threads: its standard material
// resolves a combination of the crate's vertex layout and the draw runs on
// the device.
TEST_P(ModelDrawPassTest, ContentCrateDrawsThroughTheUnitPass) {
    sMain main;
    main.mCPULogicalProcessorNum = 8;  // eight job threads on any machine
    main.setJobThreadNum(GetParam());
    main.mMaxFps = 0.0f;
    main.waitFrame();
    ASSERT_EQ(main.getFrameJobThreadNum(), GetParam());
    const std::string base = std::string(QEL_CONTENT_NATIVE) + "/model/static_crate";
    const std::string bytes = drawtest::readFile(base + ".mod");
    const std::string materialBytes = drawtest::readFile(base + ".mrl");
    ASSERT_FALSE(bytes.empty());
    ASSERT_FALSE(materialBytes.empty());
    std::vector<u8> data(bytes.begin(), bytes.end());
    auto* m = new rModel();
    models.push_back(m);
    VxMemoryStream s(data.data(), static_cast<u32>(data.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(m->load(&s));
    m->postLoad();
    std::vector<u8> mrl(materialBytes.begin(), materialBytes.end());
    auto* materials = new rMaterial();
    VxMemoryStream ms(mrl.data(), static_cast<u32>(mrl.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(materials->load(&ms));
    ASSERT_TRUE(materials->postLoad());

    auto* u = new uBaseModel();
    ASSERT_TRUE(units->addUnit(0, u, 0));
    u->setModel(m);
    u->setMaterialData(materials);
    units->update();
    ASSERT_EQ(u->getMaterialNum(), 1u);
    ASSERT_TRUE(u->getMaterial(0)->isKindOf(&nDraw::MaterialStd::DTI));
    VxVector4 sphere;
    ASSERT_TRUE(u->getBoundingSphere(&sphere));
    EXPECT_FLOAT_EQ(sphere.y, 0.5f);  // the crate stands on the ground, one unit high
    units->draw(draw.get());
    if (GetParam() == 1) {  // on more threads the job recorders hold the state
        EXPECT_EQ(draw->getState().formats[0] & 0xFFFFF000u, m->getPrimitives()[0].mVertexFormat & 0xFFFFF000u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    }
    const auto d = drawn(*draw);
    ASSERT_EQ(d.size(), 1u);
    const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[draw->getTagNum() - 1].record);
    EXPECT_EQ(r->count, 36u);  // twelve triangles
    EXPECT_EQ(executedDraws(), 1u);
    materials->release();
}

// The content tool's crate has one joint and the rigid layout: drawn as a
// jointed model it finds its program whether or not the renderer skins its
// joint count through the palette (the skinned programs read the other
// layout, so a palette variant bound over the crate's layout has none).
TEST_F(ModelDrawTest, ContentCrateWithItsJointDrawsAtEverySkinningBorder) {
    uModel* u = nullptr;
    rMaterial* materials = nullptr;
    ASSERT_NO_FATAL_FAILURE(loadContentModel("static_crate", &u, &materials));
    ASSERT_EQ(u->getJointNum(), 1u);
    for (const u32 border : {0u, 1u, 64u}) {
        SCOPED_TRACE(border);
        render->mSkinningBorder = border;
        frame(vxVector(0, 0, 10, 0));
        u->setupDraw(draw.get());
        EXPECT_EQ(u->selectSkinning(draw.get()), border ? 1242u : 0u);
        u->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        EXPECT_EQ(drawn(*draw).size(), 1u);
        // The draw's switch is still the palette's.
        EXPECT_EQ(draw->getBinding(1240).mKey, border ? 0x20CE04DAu : 1240u);
    }
    render->mSkinningBorder = 0;
    materials->release();
}

// The content tool's walker has four joints and the skinned layout: it
// finds its program whether the renderer skins its joints through the
// palette (border at or above its joint count) or not.
TEST_F(ModelDrawTest, ContentWalkerWithItsJointsDrawsAtEverySkinningBorder) {
    uModel* u = nullptr;
    rMaterial* materials = nullptr;
    ASSERT_NO_FATAL_FAILURE(loadContentModel("skinned_walker", &u, &materials));
    ASSERT_EQ(u->getJointNum(), 4u);
    for (const u32 border : {0u, 3u, 4u, 64u}) {
        SCOPED_TRACE(border);
        render->mSkinningBorder = border;
        frame(vxVector(0, 1, 10, 0));
        u->setupDraw(draw.get());
        EXPECT_EQ(u->selectSkinning(draw.get()), border >= 4 ? 1242u : 0u);
        u->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        EXPECT_EQ(drawn(*draw).size(), 2u);
    }
    render->mSkinningBorder = 0;
    materials->release();
}

}  // namespace
