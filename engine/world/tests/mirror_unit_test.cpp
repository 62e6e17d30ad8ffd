// The mirror: half-float packing of its texture coordinates, its surface
// vertices, its transform and plane (with a parent that dies), its
// property rules, and what it records: nothing from behind the plane or
// without its targets, the section and surface from the front, the blur
// passes only within the drawing distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/math/VxHalf.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/uCoord.h"
#include "engine/world/uMirror.h"
#include "testing/DrawFixture.h"

namespace {

// Copies the bits unchanged, so the cases can name exact patterns, including NaNs that no decimal
// literal can express.
f32 bitsToFloat(u32 bits) {
    f32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Going from 23 mantissa bits to 10 drops the low 13. 0x3F801FFF has mantissa 0x1FFF, which
// shifted right by 13 is 0 and gives 0x3C00; 0x3F802000 is the first pattern to give 1. The same
// shift would turn the NaN 0x7F800001 into infinity, so its lowest half bit has to be set.
TEST(MirrorHalfFloat, TruncatesEachValue) {
    struct Case {
        u32 bits;
        u16 half;
    };
    const Case cases[] = {
        {0x3F800000u, 0x3C00},  // 1
        {0xC0000000u, 0xC000},  // -2
        {0x477FE000u, 0x7BFF},  // 65504, the largest half
        {0x3F801FFFu, 0x3C00},  // just below 1 + 2^-10: truncated, not rounded
        {0x3F802000u, 0x3C01},  // 1 + 2^-10
        {0x38800000u, 0x0400},  // 2^-14, the smallest normal
        {0x33800000u, 0x0001},  // 2^-24, the smallest denormal
        {0xB3800000u, 0x8001},  // its negative keeps the sign
        {0x33000000u, 0x0000},  // 2^-25: below the denormals
        {0x80000001u, 0x0000},  // a tiny negative drops its sign
        {0x47800000u, 0x7C00},  // 65536: past the range
        {0xFF800000u, 0xFC00},  // -infinity
        {0x7FC00000u, 0x7E00},  // NaN keeps its top mantissa bits
        {0x7F800001u, 0x7C01},  // NaN whose top bits are zero stays a NaN
    };
    for (const Case& c : cases) EXPECT_EQ(vxFloatToHalf(bitsToFloat(c.bits)), c.half) << std::hex << c.bits;
    // The pair packs x and y separately; 0x0000 and 0x3C00 are also the two values the surface's
    // texture coordinates use.
    const VxHalf2 pair(0.0f, 1.0f);
    EXPECT_EQ(pair.x, 0x0000);
    EXPECT_EQ(pair.y, 0x3C00);
}

// Each vertex holds its position at byte 0, the normal word at 12 and two half floats at 16. The
// input corners run round the rectangle, but they are written in the zigzag order 3, 2, 0, 1, so
// both columns of the expected values go by written vertex and not by corner.
TEST(MirrorSurface, VerticesAndTheirNormalWord) {
    const VxVector4 c[4] = {{1, 2, 0, 1}, {1, -2, 0, 1}, {-1, -2, 0, 1}, {-1, 2, 0, 1}};
    const VxVector4 plane = {0.0f, 0.0f, 1.0f, 0.0f};
    // A packed signed normal (one word).
    const u32 packed = nDraw::InputLayout::makeElementWord(nDraw::InputLayout::TYPE_NORMAL_SIGNED, 1, 0, 0, false);
    // The four extra bytes are a guard: they keep their 0xEE fill only if the writer stops at the
    // last vertex.
    u8 v[4 * uMirror::kSurfaceStride + 4];
    std::memset(v, 0xEE, sizeof v);
    uMirror::writeSurfaceVertices(v, c, plane, packed, true);
    const u32 order[4] = {3, 2, 0, 1};
    const u16 uv[4][2] = {{0, 0}, {0, 0x3C00}, {0x3C00, 0x3C00}, {0x3C00, 0}};
    for (u32 i = 0; i < 4; ++i) {
        const u8* p = v + i * uMirror::kSurfaceStride;
        f32 pos[3];
        std::memcpy(pos, p, sizeof pos);
        EXPECT_EQ(pos[0], c[order[i]].x) << i;
        EXPECT_EQ(pos[1], c[order[i]].y) << i;
        u16 t[2];
        std::memcpy(t, p + 16, sizeof t);
        EXPECT_EQ(t[0], uv[i][0]) << i;
        EXPECT_EQ(t[1], uv[i][1]) << i;
        u32 n;
        std::memcpy(&n, p + 12, 4);
        EXPECT_NE(n, 0u) << "the normal is written";
    }
    EXPECT_EQ(v[4 * uMirror::kSurfaceStride], 0xEE) << "nothing past the last vertex";

    // A normal element wider than its word is left out rather than written
    // over the texture coordinate.
    const u32 wide = nDraw::InputLayout::makeElementWord(nDraw::InputLayout::TYPE_FLOAT, 3, 0, 0, false);
    // Filling again removes the coordinates of the first call, so the zero checked below must come
    // from this one.
    std::memset(v, 0xEE, sizeof v);
    uMirror::writeSurfaceVertices(v, c, plane, wide, true);
    u16 t[2];
    std::memcpy(t, v + 16, sizeof t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(v[4 * uMirror::kSurfaceStride], 0xEE);
}

// The nine weights are centred on index 4 and add up to 1, so blurring keeps the brightness. At
// strength 2, one step from the centre divides the weight by exp(0.5), about 1.65.
TEST(MirrorMath, BlurWeightsAndNearDistance) {
    f32 w[9];
    uMirror::blurWeights(2.0f, w);
    f32 sum = 0.0f;
    for (f32 x : w) sum += x;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_NEAR(w[4] / w[5], std::exp(0.5f), 1e-5f);
    EXPECT_GT(w[4], w[0]);
    // A negative strength grows away from the centre.
    uMirror::blurWeights(-2.0f, w);
    EXPECT_GT(w[0], w[4]);

    // With an identity view the depth is simply z. The smallest absolute depth counts: 0.25 here,
    // raised to 1; 20 in the next set, from the corner at -20; and 2e6 in the last, cut to
    // 1000000.
    const VxVector4 near[4] = {{0, 0, 0.5f, 1}, {0, 0, -0.25f, 1}, {0, 0, 3, 1}, {0, 0, 4, 1}};
    EXPECT_EQ(uMirror::nearDistance(near, vxIdentity()), 1.0f) << "at least 1";
    const VxVector4 mid[4] = {{0, 0, 50, 1}, {0, 0, -20, 1}, {0, 0, 30, 1}, {0, 0, 40, 1}};
    EXPECT_EQ(uMirror::nearDistance(mid, vxIdentity()), 20.0f);
    const VxVector4 deep[4] = {{0, 0, 2e6f, 1}, {0, 0, 3e6f, 1}, {0, 0, 4e6f, 1}, {0, 0, 5e6f, 1}};
    EXPECT_EQ(uMirror::nearDistance(deep, vxIdentity()), 1000000.0f);
}

// A parent that returns the same matrix for whatever joint number is asked, so the test can place
// that joint directly.
class JointCoord : public uCoord {
public:
    const VxMatrix* getWorldMatrix(s32) override { return &mJoint; }
    VxMatrix mJoint = vxIdentity();
};

// What the getters return is computed in move(), so each change of position or parent needs a
// move() before the checks. The plane satisfies z - 5 = 0 at the mirror, and a point at z = 7 is 2
// in front and lands 2 behind, at 2 * 5 - 7 = 3.
TEST(MirrorUnit, TransformPlaneAndDyingParent) {
    uMirror mirror;
    mirror.mPos = {0.0f, 0.0f, 5.0f, 0.0f};
    mirror.move();
    EXPECT_FLOAT_EQ(mirror.getPlane().z, 1.0f);
    EXPECT_FLOAT_EQ(mirror.getPlane().w, -5.0f);
    // The reflection takes z = 7 to z = 3.
    const VxVector4 r = vxTransformPoint({1.0f, 2.0f, 7.0f, 1.0f}, mirror.getReflection());
    EXPECT_NEAR(r.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.z, 3.0f, 1e-5f);

    JointCoord parent;
    parent.mJoint.m[3][0] = 10.0f;
    mirror.setParent(&parent);
    mirror.mParentNo = 2;
    mirror.move();
    EXPECT_FLOAT_EQ(mirror.getWorldPos().x, 10.0f);
    EXPECT_FLOAT_EQ(mirror.getWorldMatrix().m[3][0], 10.0f);

    // The next move() drops the dead parent and falls back to the mirror's own position: the 10 in
    // x is gone and the 5 in z stays.
    parent.kill();
    mirror.move();
    EXPECT_EQ(mirror.getParent(), nullptr);
    EXPECT_FLOAT_EQ(mirror.getWorldPos().x, 0.0f);
    EXPECT_FLOAT_EQ(mirror.getWorldPos().z, 5.0f);
}

// The angles are all below a quarter turn (about 1.57), where a rotation has just one such triple,
// so they can be compared one by one.
TEST(MirrorUnit, AnglesRoundTrip) {
    uMirror mirror;
    mirror.setAngle({0.3f, -0.7f, 1.1f, 0.0f});
    const VxVector4 a = mirror.getAngle();
    EXPECT_NEAR(a.x, 0.3f, 1e-5f);
    EXPECT_NEAR(a.y, -0.7f, 1e-5f);
    EXPECT_NEAR(a.z, 1.1f, 1e-5f);
}

// Keeps the resources a test creates and releases them before the base fixture is torn down. Tests
// delete their mirrors themselves, while the textures still exist.
class MirrorDrawTest : public drawtest::DrawFixture {
protected:
    void TearDown() override {
        for (cResource* r : mResources) r->release();
        mResources.clear();
        drawtest::DrawFixture::TearDown();
    }
    // The name depends on the width alone, so two targets of equal width in one test would share a
    // name. A function that returns a value cannot use ASSERT, hence the check and the early
    // return.
    cResource* target(u32 w, u32 h) {
        cResource* r =
            resources->createEntry(&rRenderTargetTexture::DTI, ("mirror\\rt" + std::to_string(w)).c_str(), 0, 2);
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        EXPECT_TRUE(r->as<rRenderTargetTexture>()->createTarget(1, w, h, 1, 7, false));
        mResources.push_back(r);
        return r;
    }
    // The camera at `eye` looking at the origin.
    void camera(const VxVector4& eye) {
        // The main targets are made on the first call and reused, so a test may move the camera as
        // often as it likes. The up vector is +y, so the eye must not lie on the y axis.
        if (!mMain) mMain = colourTexture(128, 128), mMainDepth = depthTexture(128, 128);
        draw->setRenderTarget(mMain->getRenderTargetView(0), mMainDepth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, 128, 128};
        const VxMatrix view = matrixLookAtLH(eye, {0, 0, 0, 1}, {0, 1, 0, 0});
        draw->setView(view, matrixPerspectiveLH(1.0f, 10000.0f, 1.0f, 1.0f), viewport, 100.0f);
    }
    // Creates the mirror by class name through the type registry and passes ownership to the
    // caller. Size and target are set before move() and movePassC(), so both already see them;
    // afterwards the blur and depth textures can be read.
    uMirror* mirrorWith(cResource* rt) {
        auto* m = static_cast<uMirror*>(VxDTI::findByName("uMirror")->newInstance());
        m->mRectSize = {40.0f, 20.0f};
        cResource* p = rt;
        m->setRTTex(&p);
        m->move();
        m->movePassC();
        return m;
    }
    std::vector<cResource*> mResources;
    nDraw::Texture* mMain = nullptr;
    nDraw::Texture* mMainDepth = nullptr;
};

// The base class's properties may come first, so only the tail of the list is compared, in order.
// The names are copied into strings because the list is released before the comparison.
TEST_F(MirrorDrawTest, PropertiesAndTextureRules) {
    cResource* rt = target(64, 32);
    uMirror* m = mirrorWith(rt);
    VxPropertyList list;
    m->registerProperties(&list);
    std::vector<std::string> names;
    for (u32 i = 0; i < list.getCount(); ++i) names.emplace_back(list.getAt(i)->getName());
    list.release();
    const std::vector<std::string> own = {"mPos",        "mAngle",  "mQuat",     "mpParent",    "mParentNo",
                                          "mReflection", "mWmat",   "mDrawDist", "mClearColor", "mRectSize",
                                          "mFar",        "mpRTTex", "mBlur",     "mDisp",       "mMSAA"};
    // Without this check a shorter list would put the iterator below before the start of the
    // vector.
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(own.size()), names.end()), own);

    // The package's last element named "Normal" is the surface's own packed
    // one.
    ASSERT_TRUE(m->hasNormalElement());
    EXPECT_EQ(nDraw::InputLayout::elementSize(m->getNormalElement()), 4u);
    ASSERT_NE(m->getBlurTexture(), nullptr);
    ASSERT_NE(m->getDepthTexture(), nullptr);
    // The target is 64 by 32, and the mirror's own textures take their size from it.
    EXPECT_EQ(m->getBlurTexture()->getWidth(), 64u);
    EXPECT_EQ(m->getDepthTexture()->getHeight(), 32u);

    m->setFar(0.5f);
    EXPECT_EQ(m->getFar(), 1.0f);
    // A plain texture and null are refused; the target stays.
    cResource* plain = resources->createEntry(&rTexture::DTI, "mirror\\plain", 0, 2);
    ASSERT_NE(plain, nullptr);
    mResources.push_back(plain);
    // The refused resource is a texture but not a render target. An accepted null would clear the
    // target, so the check after each call compares with the first one.
    m->setRTTex(&plain);
    EXPECT_EQ(m->getRTTex(), rt);
    cResource* none = nullptr;
    m->setRTTex(&none);
    EXPECT_EQ(m->getRTTex(), rt);
    delete m;
}

TEST_F(MirrorDrawTest, RecordsNothingWithoutItsTestsPassing) {
    cResource* rt = target(64, 64);
    uMirror* m = mirrorWith(rt);
    struct Case {
        VxVector4 eye;
        f32 mirrorZ;
        u16 viewBits;
        const char* what;
    };
    // The plane faces +z, so the eye's signed distance is its z minus the mirror's: -50 in the
    // first case and 0 in the second. The third has the eye at +50 and fails on the view bits
    // alone.
    for (const Case& c : {Case{{0, 0, -50, 1}, 0.0f, 1, "behind the plane"}, Case{{0, 0, 50, 1}, 50.0f, 1, "on it"},
                          Case{{0, 0, 50, 1}, 0.0f, 2, "view bits without bit 0"}}) {
        camera(c.eye);
        m->mPos = {0.0f, 0.0f, c.mirrorZ, 0.0f};
        // Recomputes the plane for the new position; without it the second case would still test
        // the plane at 0.
        m->move();
        draw->mDrawModeAny = c.viewBits;
        const u32 start = draw->getTagNum(), branches = draw->getBranchNum();
        m->draw(draw.get());
        EXPECT_EQ(draw->getTagNum(), start) << c.what;
        EXPECT_EQ(draw->getBranchNum(), branches) << c.what;
    }
    // Lets every view through again, so the missing target is the only reason left for the bare
    // mirror to draw nothing.
    draw->mDrawModeAny = 0xFFFF;

    // Without a target nothing is drawn either.
    uMirror bare;
    bare.move();
    camera({0, 0, 50, 1});
    const u32 start = draw->getTagNum();
    bare.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);
    delete m;
}

TEST_F(MirrorDrawTest, SectionSurfaceAndBlurByDistance) {
    cResource* rt = target(64, 64);
    nDraw::Texture* texture = rt->as<rTexture>()->getTexture();
    struct Case {
        f32 blur, drawDist;
    };
    // Within the distance with a blur: the two blur passes; beyond it: the
    // clear and the surface only; no blur strength: no passes.
    std::vector<u32> inner;
    // The eye is 50 from the mirror: beyond a drawing distance of 10 and well within 4000000.
    for (const Case& c : {Case{2.0f, 4000000.0f}, Case{2.0f, 10.0f}, Case{0.0f, 4000000.0f}}) {
        uMirror* m = mirrorWith(rt);
        m->mBlur = c.blur;
        m->setDrawDist(c.drawDist);
        camera({0, 0, 50, 1});
        // Commands pile up in the same list over the loop, so each round scans only the tags added
        // after this point.
        const u32 start = draw->getTagNum();
        m->draw(draw.get());
        // The section command, then the surface in set 14 with every sort bit.
        bool section = false;
        u32 surfaces = 0;
        for (u32 i = start; i < draw->getTagNum(); ++i) {
            const nDraw::CommandTag& t = draw->getTags()[i];
            // A record starts with a header word that tells its kind, so it is read first and the
            // pointer is cast to the full record only afterwards.
            const auto* header = static_cast<const u32*>(t.record);
            if (!header) continue;
            if (nDraw::commandKind(*header) == nDraw::CMD_SECTION) {
                const auto* s = static_cast<const nDraw::SectionRecord*>(t.record);
                EXPECT_STREQ(s->name, "Mirror");
                u32 drawn = 0, commands = 0;
                // A section carries its own list of commands, which do not show up in the outer
                // scan as separate tags. Clears count as commands but not as draws, so they leave
                // the comparison at the end untouched.
                for (u32 k = 0; k < s->count; ++k) {
                    const auto* h = static_cast<const u32*>(s->tags[k].record);
                    if (!h) continue;
                    ++commands;
                    if (nDraw::commandKind(*h) == nDraw::CMD_DRAW) ++drawn;
                }
                EXPECT_GE(commands, 1u) << "the target is cleared";
                inner.push_back(drawn);
                section = true;
            } else if (nDraw::commandKind(*header) == nDraw::CMD_DRAW && (t.key >> 27) == 14u) {
                const auto* r = static_cast<const nDraw::DrawRecord*>(t.record);
                EXPECT_EQ(r->count, 4u);
                ++surfaces;
            }
        }
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        EXPECT_TRUE(section);
        EXPECT_EQ(surfaces, 1u);
        // The texture projection: the reflected view-projection, which
        // takes the mirror's centre to the middle of the reflection.
        const f32* t =
            reinterpret_cast<const f32*>(draw->getBinding(uMirror::OBJ_TEX_PROJECTION).mValue & ~uintptr_t{15});
        ASSERT_NE(t, nullptr);
        VxMatrix proj;
        std::memcpy(&proj, t, sizeof proj);
        // With row vectors, row 3 is the image of the point (0, 0, 0, 1), where this mirror has
        // its centre. Dividing by w gives its clip position, and (0, 0) is the middle.
        const f32 w = proj.m[3][3];
        ASSERT_NE(w, 0.0f);
        EXPECT_NEAR(proj.m[3][0] / w, 0.0f, 1e-4f);
        EXPECT_NEAR(proj.m[3][1] / w, 0.0f, 1e-4f);
        EXPECT_EQ(draw->getBinding(uMirror::OBJ_MIRROR_TEXTURE).mValue, reinterpret_cast<uintptr_t>(texture));
        delete m;
    }
    // Each round must have found exactly one section, or the indexes below would not match the
    // three cases. Only differences are compared, so the number of draws the nested scene makes
    // does not matter.
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[0], inner[2] + 2) << "two blur passes";
    EXPECT_EQ(inner[1], inner[2]) << "beyond the distance: no nested pass and no blur";
}

}  // namespace
