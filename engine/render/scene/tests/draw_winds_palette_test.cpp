// The wind block and switches, and the joint-matrix palette's frames.
#include <memory>

#include "engine/scene/sCamera.h"
#include "testing/SceneDrawFixture.h"

namespace draw_winds_palette_test {

using namespace scenetest;

namespace {

// Checks the wind constants and switches written for a draw, and how the joint-matrix palette
// lives across frames. The wind half activates winds, updates the scene and writes them for one
// box, then reads the block and the per-kind switches. The palette half depends on call order:
// rows are allocated first, beginFrame maps the textures, matrices are filled and bound, and
// endFrame unmaps them. Constant runs bound in between have to stay readable after that, and the
// next frame uses them as its previous matrices.
constexpr VxAABB kBox = {{-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};

class WindDraw : public SceneDraw {
protected:
    // The three scale factors are all different, so a value in the block shows which one was
    // applied to it.
    void write(u32 capacity = 8, u32 types = 0xFF, u32 groups = 1) {
        scene->writeWindParams(draw.get(), capacity, kBox, types, groups, 2.0f, 3.0f, 5.0f);
    }
    bool on(u32 slot, u32 v) const { return variant(slot, v); }
};

TEST_F(WindDraw, BlockInDirectionalPointLineOrder) {
    uGrassWindLine line;
    uGrassWindPoint point;
    uGrassWindDirection direction;
    line.mAmplification = 1.0f;
    line.mFrequency = 0.5f;
    line.mElapsedPhase = 0.25f;
    line.mHeadPoint = {0.0f, 3.0f, 4.0f, 0.0f};
    line.mTailAttenuation = 1.0f;
    line.mHeadAttenuation = 6.0f;
    point.mPoint = {0.5f, 0.0f, 0.0f, 0.0f};
    point.mAttenuation = 2.0f;
    direction.mDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    direction.mAmplification = 1.0f;
    line.movePassB();
    point.movePassB();
    // Activated in the reverse of the block's order, so the expected layout cannot come from
    // registration order.
    for (cUnit* u : std::vector<cUnit*>{&line, &point, &direction}) activate(*u);
    scene->update();
    write();
    const std::vector<f32> b = block(sScene::OBJ_WIND_BLOCK, sScene::kWindBlockFloats);
    // Running ends, not counts: the directional winds end at 1, the points at 2, the lines at 3.
    // Slot n has its parameters at float 4 + 4n and its direction or position at 36 + 4n, so the
    // line in slot 2 is found at 12 and 44.
    EXPECT_EQ(std::vector<f32>(b.begin(), b.begin() + 4), (std::vector<f32>{1, 2, 3, 0}));
    // The line's amplification 1 times the factor 5, its frequency 0.5 times the factor 2, then
    // the phase 0.25 unscaled.
    EXPECT_EQ(std::vector<f32>(b.begin() + 12, b.begin() + 16), (std::vector<f32>{5.0f, 1.0f, 0.25f, 0.0f}));
    EXPECT_EQ(std::vector<f32>(b.begin() + 36, b.begin() + 40), (std::vector<f32>{0, 0, 1, 0}));
    EXPECT_EQ(std::vector<f32>(b.begin() + 40, b.begin() + 44), (std::vector<f32>{0.5f, 0, 0, 2.0f}));
    EXPECT_EQ(std::vector<f32>(b.begin() + 44, b.begin() + 48), (std::vector<f32>{0, 0, 0, 1}));
    EXPECT_EQ(std::vector<f32>(b.begin() + 76, b.begin() + 80), (std::vector<f32>{0, 3, 4, 5}));
    EXPECT_EQ(b[4], 3.0f);  // the directional amplitude scale
    EXPECT_EQ(b[16 + 4 * 3], 0.0f);  // past the last wind
    EXPECT_TRUE(on(sScene::OBJ_WIND_DIRECTIONAL, sScene::OBJ_WIND_DIRECTIONAL_ON));
    EXPECT_TRUE(on(sScene::OBJ_WIND_POINT, sScene::OBJ_WIND_POINT_ON));
    EXPECT_TRUE(on(sScene::OBJ_WIND_LINE, sScene::OBJ_WIND_LINE_ON));
    EXPECT_TRUE(ownDefault(sScene::OBJ_WIND_SWITCH));
}

TEST_F(WindDraw, UberThresholdAndCounts) {
    // The scene keeps raw pointers to the winds. Holding them through unique_ptr keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<uGrassWindPoint>> points;
    auto addPoints = [&](u32 n) {
        for (u32 i = 0; i < n; ++i) {
            points.push_back(std::make_unique<uGrassWindPoint>());
            activate(*points.back());
        }
        scene->update();
    };
    addPoints(8);
    write(9);  // the block holds 8: a capacity above is used as 8
    // With no directional winds ahead of them, eight points put the second running end at 8, and
    // with no lines the third equals it.
    EXPECT_EQ(block(sScene::OBJ_WIND_BLOCK, 3)[2], 8.0f);
    EXPECT_TRUE(ownDefault(sScene::OBJ_WIND_DIRECTIONAL));
    EXPECT_TRUE(on(sScene::OBJ_WIND_POINT, sScene::OBJ_WIND_POINT_ON));
    EXPECT_TRUE(ownDefault(sScene::OBJ_WIND_LINE));
    // More winds than the threshold turn every kind on; at the threshold
    // the counts decide.
    scene->mUberWindThreshold = 7;
    write();
    for (u32 s : {sScene::OBJ_WIND_DIRECTIONAL, sScene::OBJ_WIND_POINT, sScene::OBJ_WIND_LINE})
        EXPECT_FALSE(ownDefault(s)) << s;
    scene->mUberWindThreshold = 8;
    write();
    EXPECT_TRUE(ownDefault(sScene::OBJ_WIND_DIRECTIONAL));
}

TEST_F(WindDraw, EmptyMaskTurnsWindsOffWithoutABlock) {
    uGrassWindPoint point;
    activate(point);
    scene->update();
    // A normal write first, so that there is a block and a point switch for the calls below to
    // leave untouched.
    write();
    const uintptr_t before = binding(sScene::OBJ_WIND_BLOCK).mValue;
    // The three ways to ask for no wind at all: no types, no groups, no capacity.
    for (const auto& args : {std::vector<u32>{8, 0, 1}, {8, 0xFF, 0}, {0, 0xFF, 1}}) {
        // Sets the master switch back to its default each round; otherwise the off state of the
        // first round would satisfy the check in the other two.
        draw->setFunction(sScene::OBJ_WIND_SWITCH, sScene::OBJ_WIND_SWITCH);
        write(args[0], args[1], args[2]);
        EXPECT_TRUE(on(sScene::OBJ_WIND_SWITCH, sScene::OBJ_WIND_OFF));
        EXPECT_EQ(binding(sScene::OBJ_WIND_BLOCK).mValue, before);
        // The kind switches keep their old state, so the master switch alone tells the shader that
        // there is no wind.
        EXPECT_TRUE(on(sScene::OBJ_WIND_POINT, sScene::OBJ_WIND_POINT_ON));
    }
}

class PaletteDraw : public SceneDraw {
protected:
    void SetUp() override {
        SceneDraw::SetUp();
        // Closes a frame the fixture may have opened, because these tests decide themselves when
        // the palette is mapped and unmapped.
        if (render->isFrameOpen()) render->endFrame();
    }
    // A frame of the render system with the palette open; the matrices of
    // the handle filled with value.
    void frameWith(u32 handle, f32 value) {
        render->beginFrame();
        draw->beginFrame(tags.data(), kTags);
        f32* m = scene->getPaletteAddress(handle);
        // A failed ASSERT leaves this helper but not the calling test, which carries on with its
        // next statement.
        ASSERT_NE(m, nullptr);
        // The top byte of a handle counts units of 8 matrices, and a matrix takes 12 floats: 16
        // matrices give 2 * 8 * 12 = 192 floats.
        for (u32 i = 0; i < (handle >> 24) * 8 * 12; ++i) m[i] = value;
    }
    const f32* run(u32 index) const {
        // The low four bits of the binding carry the run's length, so they are masked off to get
        // the 16-byte aligned address.
        return reinterpret_cast<const f32*>(binding(index).mValue & ~static_cast<uintptr_t>(15));
    }
};

TEST_F(PaletteDraw, BoundRunsStayReadableAfterTheFrame) {
    const u32 first = scene->allocPaletteRows(16);
    const u32 second = scene->allocPaletteRows(8);
    frameWith(first, 1.0f);
    for (u32 i = 0; i < 8 * 12; ++i) scene->getPaletteAddress(second)[i] = 2.0f;
    scene->bindPalette(draw.get(), second);
    EXPECT_EQ(binding(sScene::OBJ_PALETTE).mValue, reinterpret_cast<uintptr_t>(scene->getPaletteTexture(0)));
    EXPECT_EQ(binding(sScene::OBJ_PALETTE_PREVIOUS).mValue, reinterpret_cast<uintptr_t>(scene->getPaletteTexture(1)));
    // One row is 1/256 of the texture's height. The second run starts after the 16 rows of the
    // first, at 16/256 = 0.0625.
    EXPECT_EQ(block(sScene::OBJ_PALETTE_COORD, 3), (std::vector<f32>{0.00390625f, 16 * 0.00390625f, 0.0f}));
    // Eight matrices of three vectors each are 24 vectors, rounded up to 2 units of 16.
    EXPECT_EQ(binding(sScene::OBJ_PALETTE_RUN).mValue & 15, (24u + 15u) >> 4);
    EXPECT_EQ(binding(sScene::OBJ_PALETTE_RUN_SECOND).mValue, binding(sScene::OBJ_PALETTE_RUN).mValue);
    render->endFrame();  // the palette is unmapped here
    EXPECT_FALSE(scene->isPaletteMapped());
    // What the list reads when it runs: the frame's final matrices.
    for (u32 i = 0; i < 8 * 12; ++i) ASSERT_EQ(run(sScene::OBJ_PALETTE_RUN)[i], 2.0f) << i;

    // Next frame: the previous run is last frame's copy.
    frameWith(second, 3.0f);
    scene->bindPalette(draw.get(), second);
    render->endFrame();
    for (u32 i = 0; i < 8 * 12; ++i) {
        ASSERT_EQ(run(sScene::OBJ_PALETTE_RUN)[i], 3.0f);
        ASSERT_EQ(run(sScene::OBJ_PALETTE_PREVIOUS_RUN)[i], 2.0f);
    }

    // Runs longer than 80 matrices and bad handles bind no constant data.
    const u32 big = scene->allocPaletteRows(81);
    frameWith(big, 4.0f);
    const uintptr_t before = binding(sScene::OBJ_PALETTE_RUN).mValue;
    scene->bindPalette(draw.get(), big);
    // A run starting at unit 40 lies outside the 32 units of a texture, so the binding must stay
    // as it was.
    scene->bindPalette(draw.get(), (40u << 12) | (1u << 24));
    EXPECT_EQ(binding(sScene::OBJ_PALETTE_RUN).mValue, before);
    EXPECT_EQ(scene->getPaletteAddress(sScene::kPaletteNone), nullptr);
    render->endFrame();
}

TEST_F(PaletteDraw, TexturesRotateUnlessTheCameraIsPaused) {
    sCamera cameras;
    // Without any allocated rows the palette would not be mapped at all, as the last test shows.
    scene->allocPaletteRows(8);
    nDraw::Texture* t[3] = {scene->getPaletteTexture(0), scene->getPaletteTexture(1), scene->getPaletteTexture(2)};
    render->beginFrame();
    EXPECT_TRUE(scene->isPaletteMapped());
    // The three textures rotate by one: the oldest becomes current, and the one that was current
    // becomes previous.
    EXPECT_EQ(scene->getPaletteTexture(0), t[2]);
    EXPECT_EQ(scene->getPaletteTexture(1), t[0]);
    render->endFrame();
    cameras.mPause = true;
    nDraw::Texture* previous = scene->getPaletteTexture(1);
    for (int i = 0; i < 3; ++i) {
        render->beginFrame();
        // While the camera is paused, the previous texture stays the same however many frames
        // pass.
        EXPECT_EQ(scene->getPaletteTexture(1), previous);
        render->endFrame();
    }
    // One running frame plus three paused ones: the counter advances during a pause too.
    EXPECT_EQ(scene->getPaletteFrames(), 4u);
}

TEST_F(PaletteDraw, BlendTowardThePreviousFrame) {
    sCamera cameras;
    const u32 handle = scene->allocPaletteRows(8);
    frameWith(handle, 2.0f);
    render->endFrame();
    cameras.mPrevFrameBlend = 0.25f;
    frameWith(handle, 6.0f);
    scene->bindPalette(draw.get(), handle);
    render->endFrame();
    // 2 x 0.25 + 6 x 0.75
    EXPECT_EQ(run(sScene::OBJ_PALETTE_RUN)[0], 5.0f);
    // Float 95 is the last of 8 * 12, so the blend covers the whole run and not just its first
    // matrix.
    EXPECT_EQ(run(sScene::OBJ_PALETTE_RUN)[95], 5.0f);
    cameras.mPrevFrameBlend = 0.0f;
    frameWith(handle, 7.0f);
    scene->bindPalette(draw.get(), handle);
    render->endFrame();
    EXPECT_EQ(run(sScene::OBJ_PALETTE_RUN)[0], 7.0f);
    // The previous run holds the blended 5 that was actually used last frame, not the 6 that was
    // written into the palette.
    EXPECT_EQ(run(sScene::OBJ_PALETTE_PREVIOUS_RUN)[0], 5.0f);
}

TEST_F(PaletteDraw, NoRowsNoMapping) {
    render->beginFrame();
    EXPECT_FALSE(scene->isPaletteMapped());
    // An open frame and a mapped palette are separate states. With no rows allocated the frame
    // opens without a mapping, and binding leaves the run at its default.
    EXPECT_TRUE(scene->isPaletteFrameOpen());
    scene->bindPalette(draw.get(), 0);
    EXPECT_EQ(binding(sScene::OBJ_PALETTE_RUN).mValue, shader->getDefaults()[sScene::OBJ_PALETTE_RUN].mValue);
    render->endFrame();
    EXPECT_FALSE(scene->isPaletteFrameOpen());
}

}  // namespace

}  // namespace draw_winds_palette_test
