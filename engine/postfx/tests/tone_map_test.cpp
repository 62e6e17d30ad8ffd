// The tone-map control on the null device: its measurement passes, the
// adaptation of a view's luminance and the constants it hands the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/VxPropertyList.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/render/device/Query.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/scene/uToneMapControl.h"

namespace {

class ToneMapTest : public filtertest::FilterFixture {
protected:
    const f32* toneBlock() const { return block(uToneMapControl::OBJ_TONE_MAP); }
};

}  // namespace

TEST_F(ToneMapTest, DefaultsBeforeAnyMeasurement) {
    uToneMapControl control;
    u32 kind = 0, value = 1;
    control.getSortKey(&kind, &value);
    EXPECT_EQ(kind, 6u);
    for (u32 i = 0; i < uToneMapControl::kViews; ++i) {
        EXPECT_FLOAT_EQ(control.mCurLuminance[i], 1.0f / 0.18f);
        EXPECT_EQ(control.mToneMapFactor[i], 1.0f);
    }
    // The work targets: an eighth of the render size, and the fixed ones.
    ASSERT_NE(control.mpLogScene, nullptr);
    EXPECT_EQ(control.mpLogScene->getWidth(), render->mScreenSize.w / 8);
    EXPECT_EQ(control.mpAvgLuminance[3]->getWidth(), 16u);
    EXPECT_EQ(control.mpDummy->getWidth(), 256u);
    // Tools see the measurement targets; files never take them.
    VxPropertyList list;
    control.registerProperties(&list);
    for (const char* name :
         {"mpLogScene", "mpLogScene64", "mpLogScene16", "mpLogScene4", "mpLogScene4C", "mpAvgLuminance"}) {
        const VxProperty* p = list.findByName(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->getAttr() & (VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE),
                  VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE)
            << name;
    }
}

TEST_F(ToneMapTest, AdaptationTowardsTheMeasuredValue) {
    uToneMapControl control;
    struct Case {
        const char* what;
        f32 measured, current, adapted;
    };
    const Case cases[] = {
        {"darkening rate when brighter", 2.0f, 1.0f, 1.05f},
        {"brightening rate when darker", 0.5f, 1.0f, 0.975f},
        {"clamped below", 0.0f, 0.1f, 0.1f},
        {"clamped above", 1000.0f, 50.0f, 50.0f},
        {"not a number: 1 / mid grey", std::numeric_limits<f32>::quiet_NaN(), 1.0f,
         1.0f + (1.0f / 0.18f - 1.0f) * 0.05f},
        {"infinite: 1 / mid grey", std::numeric_limits<f32>::infinity(), 1.0f, 1.0f + (1.0f / 0.18f - 1.0f) * 0.05f},
    };
    for (const Case& c : cases) {
        control.mAvgLuminance[3] = c.measured;
        control.mCurLuminance[3] = c.current;
        control.adapt(3);
        EXPECT_NEAR(control.mCurLuminance[3], c.adapted, 1e-5f) << c.what;
        // The identity curve keeps the value: the factor is 1 / (0.18 C).
        EXPECT_NEAR(control.mToneMapFactor[3], 1.0f / (0.18f * c.adapted), 1e-3f * control.mToneMapFactor[3]) << c.what;
    }
    // Crossed bounds: the upper one wins and the curve is left out.
    control.mMinLuminance = 5.0f;
    control.mMaxLuminance = 2.0f;
    control.mAvgLuminance[0] = 3.0f;
    control.adapt(0);
    EXPECT_EQ(control.mCurLuminance[0], 2.0f);
    EXPECT_FLOAT_EQ(control.mToneMapFactor[0], 1.0f / 0.36f);
}

TEST_F(ToneMapTest, MoveAdaptsOnlyTheDrawnViewsAndKeepsViewsWithoutAResult) {
    uToneMapControl control;
    control.setDrawView(0x5);  // views 0 and 2
    for (u32 i = 0; i < 3; ++i) control.mAvgLuminance[i] = 2.0f;
    nDraw::Texture* written = control.mpAvgLuminance[0];
    control.move();
    // The ring turned: the texture the draw wrote went to the back.
    EXPECT_EQ(control.mpAvgLuminance[3], written);
    // No query has a result: the measured values stay.
    EXPECT_EQ(control.mAvgLuminance[0], 2.0f);
    EXPECT_GT(control.mCurLuminance[0], 1.0f / 0.18f - 1.0f);
    EXPECT_LT(control.mCurLuminance[0], 1.0f / 0.18f);
    EXPECT_EQ(control.mCurLuminance[1], 1.0f / 0.18f);
    EXPECT_EQ(control.mCurLuminance[0], control.mCurLuminance[2]);
}

// Frame after frame through move: each drawn view steps a share of the
// way to its measurement (its own rate each way), stays in the bounds, and
// its factor comes from the adjust curve on the log scale between them.
TEST_F(ToneMapTest, LogSceneAdaptationOverFrames) {
    uToneMapControl control;
    control.setDrawView(0x3);
    control.mDkSensitivity = 0.25f;
    control.mBtSensitivity = 0.5f;
    control.mMinLuminance = 0.5f;
    control.mMaxLuminance = 20.0f;
    // A curve that lifts the middle: (0, 0), (0.5, 0.75), (1, 1).
    control.mAdjustCurve.mX[1] = 0.5f;
    control.mAdjustCurve.mY[1] = 0.75f;
    for (u32 k = 2; k < VxHermiteCurve::kKeys; ++k) control.mAdjustCurve.mX[k] = control.mAdjustCurve.mY[k] = 1.0f;
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Frame {
        f32 measured0, measured1;
    };
    const Frame frames[] = {{12.0f, 1.0f}, {12.0f, 1.0f}, {40.0f, 0.1f}, {nan, 0.1f},
                            {3.0f, 30.0f}, {3.0f, 30.0f}, {3.0f, 30.0f}, {3.0f, 30.0f}};
    f32 cur[2] = {1.0f / 0.18f, 1.0f / 0.18f};
    const f32 lo = std::log(0.5f + 1.0f), span = std::log(20.0f + 1.0f) - lo;
    u32 n = 0;
    for (const Frame& f : frames) {
        control.mAvgLuminance[0] = f.measured0;
        control.mAvgLuminance[1] = f.measured1;
        control.mAvgLuminance[2] = 7.0f;  // not drawn: never adapts
        control.move();
        const f32 measured[2] = {f.measured0, f.measured1};
        for (u32 v = 0; v < 2; ++v) {
            const f32 a = std::isfinite(measured[v]) ? measured[v] : 1.0f / 0.18f;
            cur[v] += (a - cur[v]) * (a > cur[v] ? 0.25f : 0.5f);
            cur[v] = std::min(std::max(cur[v], 0.5f), 20.0f);
            const f32 x = (std::log(cur[v] + 1.0f) - lo) / span;
            const f32 t = std::exp(evaluateHermiteCurve(control.mAdjustCurve, x) * span + lo) - 1.0f;
            EXPECT_NEAR(control.mCurLuminance[v], cur[v], 1e-4f) << "frame " << n << " view " << v;
            EXPECT_NEAR(control.mToneMapFactor[v], 1.0f / (0.18f * t), 1e-3f * control.mToneMapFactor[v])
                << "frame " << n << " view " << v;
        }
        EXPECT_EQ(control.mCurLuminance[2], 1.0f / 0.18f);
        ++n;
    }
    // The lifted curve gives a lower factor than the plain one would.
    EXPECT_LT(control.mToneMapFactor[0], 1.0f / (0.18f * cur[0]));
    // The last frames pin view 1 at the upper bound.
    EXPECT_EQ(control.mCurLuminance[1], 20.0f);
}

TEST_F(ToneMapTest, TheViewsBlockAndToneCurve) {
    uToneMapControl control;
    struct Case {
        u32 type;
        f32 factor;
        u32 key;  // the tone-curve slot's key
        f32 block[4];
    };
    const Case cases[] = {
        {1, 1.0f, 0xE0E1080Eu, {0.5f, 2.0f, 1.0f, 1.0f}},
        {4, 2.0f, 0x2AB8B811u, {0.25f, 4.0f, 0.5f, 2.0f}},
        {0, 2.0f, uToneMapControl::OBJ_TONE_CURVE, {0.5f, 2.0f, 1.0f, 1.0f}},  // type 0: factor 1
        {5, 2.0f, uToneMapControl::OBJ_TONE_CURVE, {0.25f, 4.0f, 0.5f, 2.0f}},  // type 5: own entry, adapted factor
    };
    draw->mView = 2;
    for (const Case& c : cases) {
        control.mToneMapType = c.type;
        control.mToneMapFactor[2] = c.factor;
        control.applyToneMap(draw.get());
        ASSERT_NE(toneBlock(), nullptr);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(toneBlock()[k], c.block[k]) << c.type;
        EXPECT_EQ(draw->getBinding(uToneMapControl::OBJ_TONE_CURVE).mKey, c.key) << c.type;
    }
}

TEST_F(ToneMapTest, MeasurementPassesOfAView) {
    uToneMapControl control;
    // Nothing without a scene or without its quarter-size HDR target.
    const u32 empty = draw->getTagNum();
    control.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), empty);
    nDraw::Scene* scene = FilterFixture::scene(256, 128, nDraw::Scene::FLAG_BLOOM);
    ASSERT_NE(scene->mpHDRTargetQuarter, nullptr);
    draw->setScene(scene);
    const s32 viewport[4] = {0, 0, 256, 128};
    draw->setViewport(viewport);
    draw->mView = 1;
    control.mCurLuminance[1] = 2.0f;
    control.mCenterWeight = 0.25f;
    const u32 sortWord = draw->mSortWord;
    control.draw(draw.get());
    EXPECT_EQ(draw->mSortWord, sortWord) << "the state is given back";
    u32 draws = 0, queries = 0;
    for (u32 i = empty; i < draw->getTagNum(); ++i) {
        const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
        if (!r) continue;
        const u32 kind = nDraw::commandKind(r->header);
        if (kind == nDraw::CMD_DRAW) {
            ++draws;
            EXPECT_EQ(draw->getTags()[i].key, 20u << 27 | 10000u) << "set 20, sort value 10000";
        }
        if (kind == nDraw::CMD_QUERY) ++queries;
    }
    // Log, two reductions of three passes, the average and the query pass.
    EXPECT_EQ(draws, 9u);
    EXPECT_EQ(queries, 2u);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_EQ(control.mLuminanceScale[0][1], 8.0f);
    const f32* measure = block(uToneMapControl::OBJ_MEASURE);
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure[0], 0.25f);
    EXPECT_EQ(measure[1], 0.125f);
    // Without queries the query pass is left out.
    control.mQueryEnable = false;
    const u32 before = draw->getTagNum();
    control.draw(draw.get());
    EXPECT_EQ(draw->getTagNum() - before, 8u);
    // Every pass runs on the device.
    EXPECT_EQ(executedDraws(), 17u);
    draw->setScene(nullptr);
}
