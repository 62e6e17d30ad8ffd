/*
 * Draws model primitives through cPrim and checks what lands in the draw context: sort keys, pass
 * kinds, switch variants, constant blocks and the camera. Two fixtures serve this. The first uses
 * ModelDrawFixture and judges a draw by its key, bindings and tag count; the second writes a small
 * shader package of its own, so that the colour, intensity and world blocks can be read back. In
 * both, the context is bound to the cPrim and a model begun before the first draw. Bindings
 * outlive a draw, so tests that look for an absent write clear the slot first.
 */
#include <gtest/gtest.h>

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShader2Writer.h"
#include "testing/ModelDrawFixture.h"

// sTechnique is a static member, so the program needs exactly one definition of it; another test
// source that uses this material must not repeat these two lines.
VX_DTI_DEFINE_NAMED(modeltest::TestMaterial, "TestMaterial", nDraw::Material, 0);
u32 modeltest::TestMaterial::sTechnique = 0;

namespace {

using modeltest::PrimSpec;

class PrimModelTest : public modeltest::ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        basicState(*draw, colourTexture(), depthTexture());
        // The world origin, where drawOne places its primitive, is then ten units from the eye.
        // The sorted keys expected below are computed from that distance.
        camera(vxVector(0, 0, 10, 0));
        // Two primitives: indices 0 and 1 are valid and 2 is the first past the end, which
        // IndexPastTheModelRecordsNothing relies on.
        model = addUnit(makeModel({{0, 0, 7, 1, 1, 4}, {0, 0, 7, 1, 1, 5}}, 1));
        prim.bindDrawContext(draw.get());
        // The low twelve bits, 0x345, are the part that shows up in the sort keys.
        prim.mObjectId = 0x12345;
        const u32 mode[3] = {0, 0, 0};
        prim.beginModelPrimitive(draw.get(), model, vxVector(0, 0, 0, 1), 1, mode, 0);
    }

    // One model primitive (index 0) at the origin; the draws recorded.
    size_t drawOne(const u8 colour[4], u32 intensity = 256, u32 flags = 0, u32 sceneDepth = 0, u32 index = 0) {
        // The recorded draws accumulate over a test, so the count has to be a difference.
        const size_t before = drawn(*draw).size();
        prim.drawModelPrimitive(draw.get(), index, vxIdentity(), colour, intensity, 0, flags, sceneDepth, 1.0f,
                                nullptr);
        return drawn(*draw).size() - before;
    }

    // The binding's value is read as the address of the block's words. An empty binding gives
    // null, so check the pointer before indexing where a write is not certain.
    const f32* block(u32 index) const { return reinterpret_cast<const f32*>(draw->getBinding(index).mValue); }

    uBaseModel* model = nullptr;
    cPrim prim;
};

// Only a fully opaque draw with no flags and no scene depth keeps kind 25. Alpha below 255, a
// scene depth or flags bit 25 moves it to kind 17, and bits 21 and 0 select kind 21 whatever the
// alpha.
TEST_F(PrimModelTest, PassKindAndDepthStencilByColourAndFlags) {
    const struct {
        u8 alpha;
        u32 flags;
        u32 sceneDepth;
        u32 kind;
        bool sorted;  // depth-sorted priority
    } cases[] = {
        {255, 0, 0, 25, false},       {254, 0, 0, 17, true},        {255, 0, 7, 17, true},
        {255, 1u << 25, 0, 17, true}, {255, 1u << 21, 0, 21, true}, {254, 1u << 21, 0, 21, true},
        {100, 1u << 0, 0, 21, true},
    };
    for (const auto& c : cases) {
        const u8 colour[4] = {255, 255, 255, c.alpha};
        // The sort word fills the five bits above the 27-bit remainder of the key, so 12 must come
        // back from key >> 27 for both key forms.
        draw->mSortWord = 12;
        ASSERT_EQ(drawOne(colour, 256, c.flags, c.sceneDepth), 1u);
        EXPECT_EQ(prim.mModelPassKind, c.kind) << int(c.alpha) << " " << c.flags;
        EXPECT_EQ(draw->getState().drawBias & 31u, 25u);  // back after the draw
        const u32 key = drawn(*draw).back().key;
        EXPECT_EQ(key >> 27, 12u);
        // One unit of distance is worth 4096, which leaves twelve bits for the object id. Ten
        // units give 0x7FFF000 - 0xA000 = 0x7FF5000, and with the id 0x7FF5345, so a farther draw
        // has a smaller key. Unsorted draws carry the id alone.
        if (c.sorted) {
            // 10 units away: (0x7FFF000 - 10 x 4096) | the object id's low bits.
            EXPECT_EQ(key & 0x7FFFFFFu, (0x7FFF000u - 10u * 4096u) | 0x345u) << c.flags;
            EXPECT_EQ(prim.mModelDepthStencil, 425u);  // flags bits 3 and 4 clear
        } else {
            EXPECT_EQ(key & 0x7FFFFFFu, 0x345u);
            EXPECT_EQ(prim.mModelDepthStencil, 423u);
        }
    }
}

TEST_F(PrimModelTest, TheBlendModesFogClassPicksTheFogSwitch) {
    sScene scenes;
    const u8 colour[4] = {255, 255, 255, 255};
    struct Case {
        u32 blend;
        u32 flags;
        u32 variant;  // of switch 1202 after the draw
    };
    // Blend 0: fog class 2; 2: class 3; 1: class 1 (the switch as the
    // scene left it); flags bit 12: the scene's entry alone.
    const Case cases[] = {{0, 0, 1981}, {2, 0, 1982}, {1, 0, 1202}, {0, 1u << 12, 1202}};
    for (const Case& c : cases) {
        // Called directly because drawOne passes 0 for the blend argument. The mode sits from bit
        // 5 up: blend 2 is passed as 0x40.
        prim.drawModelPrimitive(draw.get(), 0, vxIdentity(), colour, 256, c.blend << 5, c.flags, 0, 1.0f, nullptr);
        EXPECT_EQ(draw->getBinding(1202).mKey & 0xFFFu, c.variant) << c.blend << " " << c.flags;
    }
}

// Flags bit 29 or 30 with the context's projection record: block 648 holds
// its words 3-5, then words 0-1 and word 2 as a number; switch 1974 follows
// the bit and the sign of word 2. Without the record or the bits, the
// switch stays on its own variant and the block is not written.
TEST_F(PrimModelTest, ProjectionRecordFillsBlock648) {
    const u8 colour[4] = {255, 255, 255, 255};
    u32 record[6];
    const f32 words[6] = {1.5f, 2.5f, 0.0f, 4.0f, 5.0f, 6.0f};
    std::memcpy(record, words, sizeof record);
    struct Case {
        u32 flags;
        s32 word2;
        bool withRecord;
        u32 variant;
    };
    // Zero counts as not negative. The two bits number their variants in opposite order: a
    // negative word 2 takes the higher one under bit 29 (1976 over 1975) and the lower one under
    // bit 30 (1979 under 1980).
    const Case cases[] = {
        {1u << 29, -3, true, 1976}, {1u << 29, 0, true, 1975},  {1u << 30, 7, true, 1980},
        {1u << 30, -7, true, 1979}, {1u << 29, 5, false, 1974}, {0, 5, true, 1974},
    };
    for (const Case& c : cases) {
        // Word 2 is an integer among floats, hence the u32 array: -3 is stored as 0xFFFFFFFD and
        // must arrive in the block as -3.0f.
        record[2] = static_cast<u32>(c.word2);
        prim.mParams.mParam[6] = c.withRecord ? record : nullptr;
        // Without this, the block written for the previous case would still be bound and the null
        // check below would mean nothing.
        draw->setBinding(648, 0, 648);
        ASSERT_EQ(drawOne(colour, 256, c.flags), 1u);
        EXPECT_EQ(draw->getBinding(1974).mKey & 0xFFFu, c.variant) << c.flags << " " << c.word2;
        const f32* b = block(648);
        if (c.variant == 1974) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        // Words 3-5 fill the first row of four; words 0-2 start the next row at b[4], so b[3]
        // belongs to neither group.
        EXPECT_EQ(b[0], 4.0f);
        EXPECT_EQ(b[1], 5.0f);
        EXPECT_EQ(b[2], 6.0f);
        EXPECT_EQ(b[4], 1.5f);
        EXPECT_EQ(b[5], 2.5f);
        EXPECT_EQ(b[6], static_cast<f32>(c.word2));
        // The rectangle variant writes the same.
        draw->setBinding(648, 0, 648);
        const s32 rect[4] = {0, 0, 8, 8};
        prim.drawModelInRect(draw.get(), rect, 0, vxIdentity(), colour, 256, 0, c.flags, 100, nullptr, false);
        ASSERT_NE(block(648), nullptr);
        EXPECT_EQ(block(648)[6], static_cast<f32>(c.word2));
    }
    // The last case leaves the parameter pointing at the local record, which ends with this body
    // while prim lives on in the fixture.
    prim.mParams = {};
}

// A scene-depth value binds the current scene's read-only depth to 792;
// without a scene, or with value 0, nothing is bound there.
TEST_F(PrimModelTest, SceneDepthBindsTheReadOnlyDepth) {
    const u8 colour[4] = {255, 255, 255, 255};
    nDraw::Scene scene;
    auto* depth = new nDraw::Texture();
    scene.mpDepthStencilRO = depth;
    draw->setScene(&scene);
    ASSERT_EQ(drawOne(colour, 256, 0, 5), 1u);
    EXPECT_EQ(draw->getBinding(792).mValue, reinterpret_cast<uintptr_t>(depth));
    EXPECT_EQ(draw->getBinding(1972).mKey & 0xFFFu, 1973u);
    ASSERT_EQ(drawOne(colour, 256, 0, 0), 1u);
    // A draw with value 0 must clear the slot, not merely leave it alone: the draw before it had
    // bound the depth there.
    EXPECT_EQ(draw->getBinding(792).mValue, 0u);
    draw->setScene(nullptr);
    ASSERT_EQ(drawOne(colour, 256, 0, 5), 1u);
    EXPECT_EQ(draw->getBinding(792).mValue, 0u);
    // The scene outlives the reference released next, so it must not keep the address.
    scene.mpDepthStencilRO = nullptr;
    depth->release();
}

// The tag count is checked besides the draws, so a refused index may not leave state commands
// behind either. 0xFFFFFFFF covers a bounds check that would wrap or compare as signed.
TEST_F(PrimModelTest, IndexPastTheModelRecordsNothing) {
    const u8 colour[4] = {255, 255, 255, 255};
    const u32 tags = draw->getTagNum();
    EXPECT_EQ(drawOne(colour, 256, 0, 0, 2), 0u);
    EXPECT_EQ(drawOne(colour, 256, 0, 0, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(draw->getTagNum(), tags);
    draw->mDrawModeAny = 8;  // depth only
    EXPECT_EQ(drawOne(colour, 256, 0, 0, 2), 0u);
    // A valid index still draws in this mode, so the zero above comes from the index. This draw is
    // also the single tag allowed in the final count.
    EXPECT_EQ(drawOne(colour, 256), 1u);
    const s32 rect[4] = {0, 0, 8, 8};
    prim.drawModelInRect(draw.get(), rect, 5, vxIdentity(), colour, 256, 0, 0, cPrim::kNoModelDepth, nullptr, false);
    EXPECT_EQ(draw->getTagNum(), tags + 1);
}

TEST_F(PrimModelTest, EndModelViewRestoresTheSavedCamera) {
    // Copied by value, since the getters return pointers and the matrices behind them may change
    // once the model view begins.
    const VxMatrix view = *draw->getViewMatrix();
    const VxMatrix projection = *draw->getProjectionMatrix();
    s32 viewport[4];
    std::memcpy(viewport, draw->getState().renderState.viewport[0], sizeof viewport);
    const f32 value = draw->getViewParam();

    cPrim::ModelView mv{vxVector(0, 2, 5, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0), 0.5f, 50.0f, 45.0f};
    prim.beginModelView(draw.get(), model, vxVector(0, 0, 0, 1), 1, mv, 1.0f);
    const u8 colour[4] = {255, 255, 255, 200};
    const s32 rects[3][4] = {{0, 0, 16, 16}, {16, 0, 32, 16}, {8, 8, 40, 40}};
    for (const auto& r : rects) {
        prim.drawModelInRect(draw.get(), r, 0, vxIdentity(), colour, 256, 0, 0, 100, nullptr, true);
        // The viewport takes the rectangle's four numbers unchanged, including one that overlaps
        // the others.
        EXPECT_EQ(std::memcmp(draw->getState().renderState.viewport[0], r, sizeof r), 0);
        EXPECT_EQ(prim.mModelPassKind, 23u);
    }
    EXPECT_EQ(drawn(*draw).size(), 3u);
    // Given depth 100, transparent: (NOT 100) << 17 | set | 0x220.
    EXPECT_EQ(drawn(*draw).back().key & 0x7FFFFFFu, (((~100u << 17) | 0x220u) >> 5) & 0x7FFFFFFu);
    prim.endModelView(draw.get());
    EXPECT_EQ(std::memcmp(draw->getViewMatrix(), &view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(draw->getProjectionMatrix(), &projection, sizeof projection), 0);
    EXPECT_EQ(std::memcmp(draw->getState().renderState.viewport[0], viewport, sizeof viewport), 0);
    EXPECT_EQ(draw->getViewParam(), value);
    EXPECT_EQ(executedDraws(), 3u);
}

// A package that holds the colour, intensity and world blocks the model
// primitives write (the built package reserves their indices only): what
// the draws write there can be read back.
class PrimModelBlockTest : public rendertest::FullRenderFixture {
protected:
    void SetUp() override {
        FullRenderFixture::SetUp();
        make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, sRender::kDefaultCommandMemory, 0x100000,
             0x100000);
        resources = new sResource();
        resources->setRootDirectory(tree.root().c_str());
        rShader2Writer w;
        // Objects are found by their index in the package, so the table must reach past 652, the
        // highest index used. The gaps are marked empty.
        w.mObjects.resize(700);
        for (rShader2Writer::Object& o : w.mObjects) o.mEmpty = true;
        w.mObjects[1].mEmpty = false;
        w.mObjects[1].mKind = rShader2::KIND_VERTEX_FORMAT;
        w.mObjects[1].mName = "VFPositionColour";
        w.mObjects[1].mElements = {{"POSITION", nDraw::InputLayout::makeElementWord(1, 3, 0, 0, false)}};
        // The sizes follow what the tests read: the world block is three rows of four words, and
        // the light test looks as far as word 27 of block 508.
        const struct {
            u32 index;
            const char* name;
            u32 words;
        } blocks[] = {{353, "CBWorld", 12}, {508, "CBColour", 32}, {651, "CBMode", 4}, {652, "CBIntensity", 4}};
        for (const auto& b : blocks) {
            w.mObjects[b.index].mEmpty = false;
            w.mObjects[b.index].mKind = rShader2::KIND_CONSTANT_BLOCK;
            w.mObjects[b.index].mName = b.name;
            w.mObjects[b.index].mBlockWords = b.words;
            w.mObjects[b.index].mDefaults.assign(b.words, 0);
        }
        std::vector<u8> package;
        ASSERT_TRUE(w.write(&package));
        ASSERT_TRUE(
            tree.write("nativeDX11/system/shader/ShaderPackage.mfx", std::string(package.begin(), package.end())));
        // The package has to be in the tree before this point, and the resource system has to have
        // its root directory.
        shader = new sShader2(sShader2::kDefaultPath, false);
        render->beginFrame();
        // The context records into this vector through a raw pointer, so it must not be resized
        // while draw is in use.
        tags.assign(1024, nDraw::CommandTag{});
        draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), 1024);
        resource = modeltest::makeModel({{}}, 1);
        model = new uBaseModel();
        model->setModel(resource);
        prim.bindDrawContext(draw.get());
        const u32 mode[3] = {0, 0, 0};
        prim.beginModelPrimitive(draw.get(), model, vxVector(0, 0, 0, 1), 1, mode, 0);
    }
    void TearDown() override {
        // Teardown runs from user to used: the unit before its model resource, the context before
        // the renderer, and the shader and resource systems last.
        delete model;
        resource->release();
        draw.reset();
        delete render;
        render = nullptr;
        delete shader;
        delete resources;
        FullRenderFixture::TearDown();
    }

    const f32* block(u32 index) const { return reinterpret_cast<const f32*>(draw->getBinding(index).mValue); }
    void drawOne(const u8 colour[4], u32 intensity, u32 flags, const cPrim::ModelLightInfo* light = nullptr) {
        prim.drawModelPrimitive(draw.get(), 0, vxIdentity(), colour, intensity, 0, flags, 0, 1.0f, light);
    }

    sResource* resources = nullptr;
    sShader2* shader = nullptr;
    std::vector<nDraw::CommandTag> tags;
    std::unique_ptr<cDraw> draw;
    rModel* resource = nullptr;
    uBaseModel* model = nullptr;
    cPrim prim;
};

// Colour bytes are divided by 255 and intensity by 256: 128 at intensity 128 gives 128/255 x 0.5 =
// 64/255.
TEST_F(PrimModelBlockTest, IntensityScalesTheColourUnlessTheFlagsTakeIt) {
    const u8 colour[4] = {255, 128, 0, 255};
    drawOne(colour, 256, 0);
    ASSERT_NE(block(508), nullptr);
    EXPECT_FLOAT_EQ(block(508)[0], 1.0f);
    EXPECT_FLOAT_EQ(block(508)[1], 128.0f / 255.0f);
    drawOne(colour, 128, 0);
    EXPECT_FLOAT_EQ(block(508)[0], 0.5f);
    EXPECT_FLOAT_EQ(block(508)[1], 64.0f / 255.0f);
    // With one of these bits the colour block stays unscaled, and the factor 128/256 = 0.5 goes to
    // block 652 instead.
    for (const u32 flag : {21u, 0u, 24u, 25u}) {
        drawOne(colour, 128, 1u << flag);
        EXPECT_FLOAT_EQ(block(508)[0], 1.0f) << flag;
        ASSERT_NE(block(652), nullptr);
        EXPECT_FLOAT_EQ(block(652)[0], 0.5f) << flag;
    }
    // The world block holds the transposed rows of the world matrix.
    VxMatrix world = vxIdentity();
    // Row 3 holds the translation. After transposing, its x becomes the last word of the first
    // row, which is word 3 of the block.
    world.m[3][0] = 7.0f;
    prim.drawModelPrimitive(draw.get(), 0, world, colour, 256, 0, 0, 0, 1.0f, nullptr);
    EXPECT_EQ(block(353)[3], 7.0f);
}

// Each value takes the fourth word of a row, so consecutive values lie four words apart from word
// 11 on. The third pair is filled in on purpose: a zero at word 27 shows that the count, not the
// contents, ends the copy.
TEST_F(PrimModelBlockTest, LightPairsGoToTheirWords) {
    const u8 colour[4] = {255, 255, 255, 255};
    const cPrim::ModelLightInfo light{{{1, 2}, {3, 4}, {5, 6}}, 2};
    drawOne(colour, 256, 0, &light);
    const f32* b = block(508);
    EXPECT_EQ(b[11], 1.0f);
    EXPECT_EQ(b[15], 2.0f);
    EXPECT_EQ(b[19], 3.0f);
    EXPECT_EQ(b[23], 4.0f);
    EXPECT_EQ(b[27], 0.0f);  // the count says two
}

}  // namespace
