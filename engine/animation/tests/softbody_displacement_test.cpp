// The vertex displacement control: curve sampling into the curve texture
// and the curve textures that follow the target resource.
#include "engine/animation/uVtxDisplacementCtrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "testing/SoftBodyFixture.h"

namespace softbody_displacement_test {

using namespace softbodytest;

namespace {

constexpr u32 kFloatFormat = 14;  // one 32-bit float per texel

// Owns the textures a test writes curves into; tests keep plain pointers that stay valid until
// TearDown.
class DisplacementTest : public SoftBodyFixture {
protected:
    // A readable texture the curves are written into, its texels filled
    // with a marker first.
    nDraw::Texture* curveTexture(u32 w, u32 h, u32 format = kFloatFormat) {
        auto* t = new nDraw::Texture(w, h, 1, 1, format, nDraw::Buffer::USAGE_READBACK, 0, nullptr, nullptr);
        textures.push_back(t);
        const nDraw::Texture::Mapped m = t->map(0, 3, nullptr);
        if (m.data)
            for (u32 y = 0; y < h; ++y) {
                // The pitch is in bytes and may exceed the width times four, so the step is taken
                // on a byte pointer before the cast to floats.
                auto* row = reinterpret_cast<f32*>(static_cast<u8*>(m.data) + y * m.rowPitch);
                // The curves tested here yield values from 0 to 1, so a texel still at -5 was
                // never written.
                for (u32 x = 0; x < w; ++x) row[x] = -5.0f;
            }
        t->unmap(0);
        return t;
    }
    // Copies the texels out before unmapping, leaving row padding behind. A failed map records a
    // failure and gives an empty result, which is why callers assert the row count before
    // indexing.
    std::vector<std::vector<f32>> rows(nDraw::Texture* t) {
        std::vector<std::vector<f32>> out;
        const nDraw::Texture::Mapped m = t->map(0, 0, nullptr);
        EXPECT_NE(m.data, nullptr);
        for (u32 y = 0; m.data && y < t->getHeight(); ++y) {
            const auto* row = reinterpret_cast<const f32*>(static_cast<const u8*>(m.data) + y * m.rowPitch);
            out.emplace_back(row, row + t->getWidth());
        }
        t->unmap(0);
        return out;
    }
    void TearDown() override {
        for (nDraw::Texture* t : textures) t->release();
        textures.clear();
        SoftBodyFixture::TearDown();
    }
    // Each entry carries one reference that TearDown releases, so a texture made outside
    // curveTexture must be added here too.
    std::vector<nDraw::Texture*> textures;
};

}  // namespace

TEST_F(DisplacementTest, DefaultCurvesSampleTheIdentity) {
    uVtxDisplacementCtrl u;
    EXPECT_EQ(u.getDrawMode(), 1u);
    nDraw::Texture* t = curveTexture(5, 2);
    ASSERT_TRUE(u.writeCurves(t));
    const auto r = rows(t);
    ASSERT_EQ(r.size(), 2u);
    // Texel i samples the curve at i / (width - 1), so both ends are hit exactly: five texels give
    // 0, 0.25, 0.5, 0.75 and 1.
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(r[0][i], static_cast<f32>(i) / 4.0f) << i;
    // Only row 0 is written unless the texture has four rows.
    EXPECT_EQ(r[1][0], -5.0f);
}

TEST_F(DisplacementTest, FourRowsCarryTheSecondCurve) {
    uVtxDisplacementCtrl u;
    // Key 0 sits at (0, 1) and all the others share (1, 0), so the unused keys repeat the end
    // point and cannot bend the curve.
    for (u32 i = 0; i < VxHermiteCurve::kKeys; ++i) {
        u.mCurve2.mX[i] = i == 0 ? 0.0f : 1.0f;
        u.mCurve2.mY[i] = i == 0 ? 1.0f : 0.0f;  // falling from 1 to 0
    }
    nDraw::Texture* t = curveTexture(3, 4);
    ASSERT_TRUE(u.writeCurves(t));
    const auto r = rows(t);
    ASSERT_EQ(r.size(), 4u);
    // Row 0 still holds the untouched first curve, which ends at 1, while the falling second one
    // goes to row 3. Rows 1 and 2 keep the marker.
    EXPECT_FLOAT_EQ(r[0][2], 1.0f);
    EXPECT_FLOAT_EQ(r[3][0], 1.0f);
    EXPECT_FLOAT_EQ(r[3][2], 0.0f);
    EXPECT_EQ(r[1][1], -5.0f);
    EXPECT_EQ(r[2][1], -5.0f);
}

TEST_F(DisplacementTest, OneTexelAndOtherTexelSizes) {
    uVtxDisplacementCtrl u;
    // With one texel, width - 1 is 0 and the usual division would be 0 / 0; the curve's start
    // value is expected instead.
    nDraw::Texture* single = curveTexture(1, 1);
    ASSERT_TRUE(u.writeCurves(single));
    EXPECT_EQ(rows(single)[0][0], 0.0f);
    // Built directly because the marker fill in curveTexture assumes one float per texel.
    // writeCurves must refuse this format, as it does a null texture.
    auto* wide = new nDraw::Texture(4, 1, 1, 1, 1, nDraw::Buffer::USAGE_READBACK, 0, nullptr, nullptr);
    textures.push_back(wide);
    EXPECT_FALSE(u.writeCurves(wide));
    EXPECT_FALSE(u.writeCurves(nullptr));
}

TEST_F(DisplacementTest, CurveTexturesFollowTheTarget) {
    auto* target = new rRenderTargetTexture();
    ASSERT_TRUE(target->createTarget(2, 16, 4, 1, kFloatFormat, false));
    {
        // The inner block destroys the control while the test still holds its own reference to the
        // target, released at the end.
        uVtxDisplacementCtrl u;
        u.setRTTexture(target);
        ASSERT_NE(u.mpCurveTex[0], nullptr);
        ASSERT_NE(u.mpCurveTex[1], nullptr);
        EXPECT_EQ(u.mpCurveTex[0]->getWidth(), 16u);
        EXPECT_EQ(u.mpCurveTex[1]->getHeight(), 4u);
        EXPECT_EQ(u.mpCurveTex[0]->getFormat(), kFloatFormat);
        // Taken while the control already holds the target, so a leaked or a lost reference on the
        // second set would both change the count.
        const s32 held = target->getRefCount();
        // The same resource again: made anew, one reference still.
        u.setRTTexture(target);
        EXPECT_EQ(target->getRefCount(), held);
        ASSERT_NE(u.mpCurveTex[0], nullptr);

        // Declared before the context that records into it, so it is destroyed after it.
        std::vector<nDraw::CommandTag> tags(1u << 12);
        cDraw context;
        context.beginFrame(tags.data(), static_cast<u32>(tags.size()));
        u.draw(&context);
        // Depth 0 means that each section the draw opened was closed again.
        EXPECT_EQ(context.getSectionDepth(), 0u);
        EXPECT_EQ(context.getBranchNum(), 1u);

        u.setRTTexture(nullptr);
        EXPECT_EQ(u.mpCurveTex[0], nullptr);
        EXPECT_EQ(u.getRTTexture(), nullptr);
        // With the target gone the draw must cope with null curve textures; returning normally is
        // the whole check.
        u.draw(&context);
    }
    target->release();
}

}  // namespace softbody_displacement_test
