/*
 * Tests the scene's lights through the path a frame takes: a test sets fields and attribute bits,
 * move() switches the half in use, movePassB() writes the exact and approximate parameter blocks
 * into it, and chooseBinding() hands one technique and block to the renderer. Changed fields reach
 * a block only at the next movePassB(), so the tests call it before reading blocks. Harmonics
 * lights have no techniques and instead fill three slots of twelve floats, one per colour channel.
 * Later tests cover cube map lights, whose coefficients come from a counted texture, and many
 * cases drive a range to zero width to check that results stay finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCubeMapLight.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"
#include "engine/scene/uSpotLight.h"

namespace {

// A light drawn as a volume, with techniques of its own.
class VolumeLight : public uLight {
public:
    // Kind code 2 with attributes 0x40 and 0x8. The two technique numbers differ in their low
    // bytes, so a test can tell which one reached the draw key or the binding.
    VolumeLight() : uLight(2, 0x48, true) {
        mExactTechnique = 0x1005;
        mApproximateTechnique = 0x2007;
    }
};

TEST(Lights, KindDefaultsAndSortKeys) {
    uHemiSphereLight hemi;
    EXPECT_EQ(hemi.getAttr(), 0x2u);
    EXPECT_EQ(hemi.getKindCode(), 0u);
    EXPECT_FALSE(hemi.isLocal());
    EXPECT_EQ(hemi.getPriority(), 127u);
    EXPECT_EQ(hemi.mGroup, 1u);
    EXPECT_FLOAT_EQ(hemi.mColor.x, 1.0f);
    EXPECT_FLOAT_EQ(hemi.mDir.y, 1.0f);
    EXPECT_EQ(hemi.getClassGroups(), 4u);
    u32 sortClass = 0, sortValue = 0;
    // The output variables are reused for each light below, so every getSortKey call has to
    // overwrite both for the checks to mean anything.
    hemi.getSortKey(&sortClass, &sortValue);
    EXPECT_EQ(sortClass, 1u);
    // The sort value is 255 minus the priority: the default 127 gives 128 here, and priority 3
    // gives 252 in the next test. A lower priority number therefore sorts with a higher value.
    EXPECT_EQ(sortValue, 128u);
    VxVector4 sphere;
    EXPECT_FALSE(hemi.getBoundingSphere(&sphere));

    uAmbientLight ambient;
    EXPECT_EQ(ambient.getKindCode(), 4u);
    EXPECT_FLOAT_EQ(ambient.mColor.x, 0.0f);
    ambient.getSortKey(&sortClass, &sortValue);
    EXPECT_EQ(sortClass, 3u);
    EXPECT_EQ(sortValue, 128u);
    EXPECT_FALSE(ambient.getBoundingSphere(&sphere));

    VolumeLight local;
    local.getSortKey(&sortClass, &sortValue);
    EXPECT_EQ(sortClass, 0u);
    EXPECT_EQ(sortValue, 128u);
    EXPECT_TRUE(local.getBoundingSphere(&sphere));
}

TEST(Lights, AttributeAndPriorityWrites) {
    uHemiSphereLight hemi;
    // 0x4A is 0x40 + 0x8 + 0x2. This light's kind code is 0, so setAttr drops 0x8 and 0x42 is
    // left.
    hemi.setAttr(0x4A);
    EXPECT_EQ(hemi.getAttr(), 0x42u) << "0x8 needs a kind code";
    VolumeLight volume;
    // The kind code is 2, so 0x8 survives this time, but 0x100 is not accepted from the caller:
    // 0x14A reads back as 0x4A.
    volume.setAttr(0x14A);
    EXPECT_EQ(volume.getAttr(), 0x4Au);
    EXPECT_EQ(volume.getKindCode(), 2u);

    // Neither the disable flag nor the priority may show up in getAttr(), which still has to read
    // 0x4A after both calls.
    volume.setApproximateDisable(true);
    volume.setPriority(3);
    EXPECT_EQ(volume.getAttr(), 0x4Au);
    EXPECT_TRUE(volume.getApproximateDisable());
    EXPECT_TRUE(volume.isLocal());
    u32 sortClass = 0, sortValue = 0;
    volume.getSortKey(&sortClass, &sortValue);
    EXPECT_EQ(sortValue, 252u);

    // Through the properties as scene files write them.
    VxPropertyList list;
    hemi.registerProperties(&list);
    VxProperty* attr = list.findByName("mAttr");
    ASSERT_NE(attr, nullptr);
    // The property has to go through the same filtering as setAttr. A raw write to the field would
    // leave 0x4A, with 0x8 set on a light that has no kind code.
    attr->setU32(0x4A);
    EXPECT_EQ(hemi.getAttr(), 0x42u);
}

TEST(Lights, FramesAlternateTheHalfTheyWrite) {
    VolumeLight light;
    // Remember the starting half: after one move() it is the half the renderer may still be
    // reading, so movePassB() must not touch it.
    const u32 first = light.getHalf();
    light.move();
    EXPECT_NE(light.getHalf(), first);
    light.movePassB();
    const f32* written = light.getApproximateBlock(light.getHalf());
    // Floats 20 to 31 are three rows of four, and 20, 25 and 30 are their diagonal. A scale of
    // 1.0e-9 brings ordinary positions close to 0, well inside the -1..1 that a limited range
    // accepts, so nothing is cut off.
    EXPECT_FLOAT_EQ(written[20], 1.0e-9f);
    EXPECT_FLOAT_EQ(written[25], 1.0e-9f);
    EXPECT_FLOAT_EQ(written[30], 1.0e-9f);
    EXPECT_FLOAT_EQ(light.getApproximateBlock(first)[20], 0.0f) << "the renderer's half is left alone";
    light.move();
    EXPECT_EQ(light.getHalf(), first);
    // The key takes the exact technique low byte first and without its 0x1000 bit: 0x1005 becomes
    // 05 00, not 05 10. The approximate technique 0x2007 leaves its low byte 07 at index 6.
    EXPECT_EQ(light.getDrawKey()[2], 0x05);
    EXPECT_EQ(light.getDrawKey()[3], 0x00);
    EXPECT_EQ(light.getDrawKey()[6], 0x07);

    // The harmonics kinds never change their half.
    uHemiSphereLight hemi;
    const u32 h = hemi.getHalf();
    hemi.move();
    EXPECT_EQ(hemi.getHalf(), h);
}

TEST(Lights, BindingChoosesExactOrApproximate) {
    VolumeLight light;
    u32 technique = 0;
    const f32* block = nullptr;
    // The first argument asks for the approximate form. It is granted only while approximation is
    // not disabled on the light; otherwise the same request returns the exact technique and block,
    // as checked further down.
    ASSERT_TRUE(light.chooseBinding(true, &technique, &block));
    EXPECT_EQ(technique, 0x2007u);
    EXPECT_EQ(block, light.getApproximateBlock(light.getHalf()));
    ASSERT_TRUE(light.chooseBinding(false, &technique, &block));
    EXPECT_EQ(technique, 0x1005u);
    light.setApproximateDisable(true);
    ASSERT_TRUE(light.chooseBinding(true, &technique, &block));
    EXPECT_EQ(technique, 0x1005u);
    EXPECT_EQ(block, light.getExactBlock(light.getHalf()));
    uHemiSphereLight hemi;
    EXPECT_FALSE(hemi.chooseBinding(true, &technique, &block));
}

TEST(Lights, HarmonicsContributions) {
    f32 out[uLight::kSHFloats];
    uHemiSphereLight hemi;
    ASSERT_TRUE(hemi.getSphericalHarmonics(nullptr, {0, 0, 0, 100}, out));
    // White above, black below, around +y.
    for (u32 c = 0; c < 3; ++c) {
        // A slot holds nine coefficients and three spare floats. Index 1 belongs to y, 2 to z and
        // 3 to x; light from +y makes index 1 negative. A two-colour hemisphere has no
        // second-order part, so everything from index 4 on is zero.
        const f32* slot = out + c * uLight::kSHSlot;
        EXPECT_NEAR(slot[0], 2.658682f, 1e-4f);
        EXPECT_NEAR(slot[1], -1.534990f, 1e-4f);
        EXPECT_NEAR(slot[2], 0.0f, 1e-6f);
        for (u32 k = 4; k < uLight::kSHSlot; ++k) EXPECT_EQ(slot[k], 0.0f);
    }

    // The back light shines along the viewer's direction: viewport 0's
    // camera looks along +z.
    sCamera cameras;
    // The back light gets no camera from the test. It finds one through the draw's view number, so
    // the camera must be set for viewport 0 and updated before the harmonics are asked for.
    uFreeCamera camera;
    cameras.setViewportCamera(0, &camera);
    cameras.update();
    cDraw draw;
    draw.mView = 0;
    uBackLight back;
    ASSERT_TRUE(back.getSphericalHarmonics(&draw, {0, 0, 0, 100}, out));
    // A single direction along z leaves only coefficients 0, 2 and 6, in the ratio 1 : sqrt(3) :
    // sqrt(5). Index 2 is positive for light arriving from +z, so the object is lit from the side
    // facing away from the camera; the spot light test below has the opposite sign.
    const f32 expected[9] = {0.834096f, 0, 1.444698f, 0, 0, 0, 1.865098f, 0, 0};
    for (u32 k = 0; k < 9; ++k) EXPECT_NEAR(out[k], expected[k], 1e-4f) << k;
    for (u32 k = 0; k < uLight::kSHFloats; ++k) EXPECT_TRUE(std::isfinite(out[k]));

    VolumeLight none;
    EXPECT_FALSE(none.getSphericalHarmonics(&draw, {0, 0, 0, 100}, out));
}

}  // namespace

namespace {

TEST(VolumeLights, InfiniteLightBlocks) {
    uInfiniteLight light;
    EXPECT_EQ(light.getAttr(), 0x8u);
    EXPECT_EQ(light.getKindCode(), 1u);
    light.move();
    light.movePassB();
    // The half is read once and kept: only move() switches it, so the later movePassB() calls
    // rewrite this same half and h stays valid.
    const u32 h = light.getHalf();
    const f32* exact = light.getExactBlock(h);
    const f32* approx = light.getApproximateBlock(h);
    EXPECT_EQ(light.getExactTechnique(), 0x56272514u);
    EXPECT_EQ(light.getApproximateTechnique(), 0x32CDF525u);
    EXPECT_FLOAT_EQ(exact[3], 1.0f);  // ShadowGroup0
    EXPECT_FLOAT_EQ(exact[6], 1.0f);  // direction z
    EXPECT_FLOAT_EQ(exact[11], 1.0f);  // balance term
    EXPECT_FLOAT_EQ(approx[2], 1.0e9f);
    EXPECT_FLOAT_EQ(approx[14], -8.0f);
    EXPECT_FLOAT_EQ(approx[16], 1.0f);
    EXPECT_FLOAT_EQ(approx[20], 1.0e-9f);

    // Read in the space of viewport 0's camera: the camera's back axis.
    light.setAttr(0x18);
    light.movePassB();
    // This check has to come before the sCamera below is constructed. The light looks for the
    // camera system itself, and without one it falls back to mDir as it stands, (0, 0, 1).
    EXPECT_FLOAT_EQ(light.getExactBlock(h)[6], 1.0f) << "no camera system: mDir itself";
    sCamera cameras;
    uFreeCamera camera;
    camera.mTargetPos = {700, 200, -700, 0};  // looking along +x
    cameras.setViewportCamera(0, &camera);
    light.movePassB();
    // mDir (0, 0, 1) is read as the camera's back axis. The camera looks along +x, so its back is
    // -x: the x float becomes -1 and the z float 0.
    EXPECT_NEAR(light.getExactBlock(h)[4], -1.0f, 1e-5f);
    EXPECT_NEAR(light.getExactBlock(h)[6], 0.0f, 1e-5f);

    // A harmonics light has no techniques.
    light.setAttr(0x2);
    // Attribute 0x2 alone drops 0x8, which turns the light into a harmonics one. The techniques
    // set earlier must be cleared to 0 by this pass, or chooseBinding would still offer a stale
    // one.
    light.movePassB();
    EXPECT_EQ(light.getExactTechnique(), 0u);
    u32 technique = 0;
    const f32* block = nullptr;
    EXPECT_FALSE(light.chooseBinding(false, &technique, &block));
}

TEST(VolumeLights, PointLightBlocksAndModes) {
    uPointLight light;
    EXPECT_EQ(light.getAttr(), 0x48u);
    EXPECT_TRUE(light.isLocal());
    light.mPos = {10, 20, 30, 0};
    light.mColor = {1.0f, 0.5f, 0.25f, 0.0f};
    light.setAttr(0x48 | 0x4);  // negative
    light.movePassB();
    const u32 h = light.getHalf();
    const f32* exact = light.getExactBlock(h);
    const f32* approx = light.getApproximateBlock(h);
    EXPECT_EQ(light.getExactTechnique(), 0xC1293518u);
    EXPECT_FLOAT_EQ(exact[0], 10.0f);
    // The sign goes into the colour of the exact block only: red 1.0 is stored as -1 there and
    // stays 1 in the approximate block.
    EXPECT_FLOAT_EQ(exact[8], -1.0f) << "negated in the exact block";
    EXPECT_FLOAT_EQ(approx[8], 1.0f) << "plain by the mode colour rule";
    EXPECT_FLOAT_EQ(exact[12], 100.0f);
    // Floats 12 and 13 are the start distance and 1 / (end - start), here 1 / (3000 - 100). The
    // bounding sphere's radius is the end distance, 3000.
    EXPECT_FLOAT_EQ(exact[13], 1.0f / 2900.0f);
    EXPECT_FLOAT_EQ(exact[32], 1.0f);  // identity rotation
    EXPECT_FLOAT_EQ(exact[47], 1.0f);
    EXPECT_FLOAT_EQ(approx[4], 0.0f);
    VxVector4 sphere;
    ASSERT_TRUE(light.getBoundingSphere(&sphere));
    EXPECT_FLOAT_EQ(sphere.w, 3000.0f);

    // Mode 3 with balance -1 halves the exact colour; balance term 0.
    light.setAttr(0x48);
    // The mode takes part in choosing the technique, so the number differs from the negative
    // light's above. The balance term in float 11 is 1 + mBalance, giving 0 for -1 here and 2 for
    // 1 in the capsule test.
    light.mMode = 3;
    light.mBalance = -1.0f;
    light.movePassB();
    EXPECT_EQ(light.getExactTechnique(), 0xCCE50519u);
    EXPECT_FLOAT_EQ(light.getExactBlock(h)[8], 0.5f);
    EXPECT_FLOAT_EQ(light.getExactBlock(h)[11], 0.0f);

    // Ends that meet stay finite.
    light.mStart = light.mEnd = 500.0f;
    // With start equal to end the slope 1 / (end - start) would divide by zero. Both blocks are
    // checked in full, since one infinite float would spoil the lighting.
    light.movePassB();
    for (u32 i = 0; i < uLight::kBlockFloats; ++i) {
        EXPECT_TRUE(std::isfinite(light.getExactBlock(h)[i])) << i;
        EXPECT_TRUE(std::isfinite(light.getApproximateBlock(h)[i])) << i;
    }
}

TEST(VolumeLights, LimitRangeRows) {
    uPointLight light;
    VxMatrix box = vxIdentity();
    box.m[3][0] = 100.0f;  // centre (100, 0, 0)
    // The second argument holds half extents, so the box reaches 50, 20 and 10 from its centre.
    // Row 3 of the matrix is the translation.
    light.setRangeOBB(box, {50, 20, 10, 0});
    light.setLimitRange(true);
    // Limiting the range adds 0x80 to the attributes: 0x48 becomes 0xC8.
    EXPECT_EQ(light.getAttr(), 0xC8u);
    light.movePassB();
    EXPECT_EQ(light.getExactTechnique(), 0xBDE3451Cu);
    const f32* exact = light.getExactBlock(light.getHalf());
    // Row 0: x / 50 - 2: the box's x range 50..150 maps to -1..1.
    EXPECT_FLOAT_EQ(exact[20], 1.0f / 50.0f);
    // The offset is minus centre over half extent, -100 / 50 = -2.
    EXPECT_FLOAT_EQ(exact[23], -2.0f);
    EXPECT_FLOAT_EQ(exact[25], 1.0f / 20.0f);
    EXPECT_FLOAT_EQ(exact[30], 1.0f / 10.0f);
    const f32* approx = light.getApproximateBlock(light.getHalf());
    // Both blocks carry the same three rows, so a light is limited to the same box whichever form
    // is bound.
    for (u32 i = 20; i < 32; ++i) EXPECT_FLOAT_EQ(approx[i], exact[i]) << i;
}

}  // namespace

namespace {

TEST(ShapedLights, DefaultSpotLight) {
    uSpotLight light;
    EXPECT_EQ(light.getAttr(), 0x48u);
    EXPECT_EQ(light.getKindCode(), 3u);
    light.movePassB();
    const f32* exact = light.getExactBlock(light.getHalf());
    EXPECT_FLOAT_EQ(exact[12], 100.0f);
    EXPECT_NEAR(exact[13], 1.0f / 2900.0f, 1e-9f);
    // 0.96593 is cos 15°, the outer edge of the cone. The next float is 1 / (cos 10° - cos 15°) =
    // 52.96, the slope of the fade between the two edges.
    EXPECT_NEAR(exact[14], 0.96593f, 1e-5f);
    EXPECT_NEAR(exact[15], 52.96f, 0.01f);
    EXPECT_FLOAT_EQ(exact[16], 1.0f);  // fall-off
    EXPECT_EQ(light.getExactTechnique(), 0xAFB78520u);
    VxVector4 sphere;
    ASSERT_TRUE(light.getBoundingSphere(&sphere));
    // The sphere is centred halfway along the 3000 reach. The far rim has radius 3000 * tan 15° =
    // 803.8, and sqrt(1500² + 803.8²) = 1701.8 takes in both the tip and the rim.
    EXPECT_NEAR(sphere.w, 1701.8f, 0.1f);
    EXPECT_FLOAT_EQ(sphere.z, 1500.0f);
    // Without limit range the approximate block has the unlimited rows.
    EXPECT_FLOAT_EQ(light.getApproximateBlock(light.getHalf())[20], 1.0e-9f);

    light.mSpread = 0.0f;
    light.movePassB();
    // Without spread the two cosines are equal. The divisor is then 2^-23 instead of zero, so the
    // slope is 2^23 = 8388608: a hard edge, but finite.
    EXPECT_NEAR(light.getExactBlock(light.getHalf())[15], 8388608.0f, 1.0f);
}

TEST(ShapedLights, SpotLightStraightDownWithAProjectionTexture) {
    rTexture* texture = new rTexture;
    uSpotLight light;
    light.setProjectionTexture(texture);
    // One reference belongs to the test and one to the light. Setting null later gives the light's
    // back, and only then may the test delete the texture.
    EXPECT_EQ(texture->getRefCount(), 2);
    // Straight down and straight up are both parallel to the y axis, where a basis built from the
    // direction and an up vector along y would collapse.
    for (f32 y : {-1.0f, 1.0f}) {
        light.mDir = {0.0f, y, 0.0f, 0.0f};
        light.movePassB();
        const f32* exact = light.getExactBlock(light.getHalf());
        for (u32 i = 32; i < 48; ++i) EXPECT_TRUE(std::isfinite(exact[i])) << i;
        // A collapsed axis of all zeros would pass the finite check, so the first row's length is
        // checked as well.
        EXPECT_NE(exact[32] * exact[32] + exact[33] * exact[33] + exact[34] * exact[34], 0.0f);
    }
    light.setProjectionTexture(nullptr);
    EXPECT_EQ(texture->getRefCount(), 1);
    delete texture;
}

TEST(ShapedLights, CuboidAndCapsuleBlocks) {
    uCuboidLight cuboid;
    EXPECT_EQ(cuboid.getAttr(), 0x40u);
    cuboid.movePassB();
    const f32* row3 = cuboid.getExactBlock(cuboid.getHalf()) + 12;
    EXPECT_FLOAT_EQ(row3[0], 1.0f);
    EXPECT_FLOAT_EQ(row3[1], 0.8f);
    EXPECT_NEAR(row3[2], 0.01695f, 1e-5f);
    EXPECT_NEAR(row3[3], 0.66102f, 1e-5f);
    EXPECT_EQ(cuboid.getExactTechnique(), 0x2C113529u);
    cuboid.mDecreaseEnd = cuboid.mIncreaseStart;
    // The two distances now meet, so a slope taken over the gap between them has nothing to divide
    // by.
    cuboid.movePassB();
    for (u32 i = 0; i < uLight::kBlockFloats; ++i)
        EXPECT_TRUE(std::isfinite(cuboid.getExactBlock(cuboid.getHalf())[i])) << i;

    uCapsuleLight capsule;
    capsule.mBalance = 1.0f;
    capsule.mStart = capsule.mEnd;
    capsule.movePassB();
    const f32* exact = capsule.getExactBlock(capsule.getHalf());
    // Balance 1 halves the colour just as -1 does for the point light; only the balance term, 2
    // instead of 0, tells the two ends apart.
    EXPECT_FLOAT_EQ(exact[8], 0.5f);
    EXPECT_FLOAT_EQ(exact[11], 2.0f);
    EXPECT_TRUE(std::isfinite(exact[13]));
    EXPECT_EQ(capsule.getApproximateTechnique(), 0x50219528u);
}

}  // namespace

namespace {

TEST(ShapedLights, PointAndSpotHarmonics) {
    f32 out[uLight::kSHFloats];
    uPointLight point;
    point.mPos = {1000, 0, 0, 0};
    point.movePassB();
    // The second argument is a sphere with its radius in w. Distance counts to its near side: 1000
    // - 100 = 900, and (900 - 100) / 2900 is lost to attenuation.
    ASSERT_TRUE(point.getSphericalHarmonics(nullptr, {0, 0, 0, 100}, out));
    // s = 900: a = 1 - 800 / 2900; the constant term of white light is
    // 0.834096 a.
    EXPECT_NEAR(out[0] / 0.834096f, 0.724f, 1e-3f);
    EXPECT_LT(out[3], 0.0f) << "lit from +x";
    // The near side is 4000 - 100 = 3900 away, beyond the end at 3000, so the light answers that
    // it contributes nothing.
    EXPECT_FALSE(point.getSphericalHarmonics(nullptr, {-3000, 0, 0, 100}, out));
    point.mStart = point.mEnd = 3000.0f;
    ASSERT_TRUE(point.getSphericalHarmonics(nullptr, {0, 0, 0, 100}, out));
    for (f32 v : out) EXPECT_TRUE(std::isfinite(v));

    uSpotLight spot;
    spot.movePassB();  // at the origin, shining along +z
    ASSERT_TRUE(spot.getSphericalHarmonics(nullptr, {0, 0, 500, 10}, out));
    // The near side is 500 - 10 = 490 away, so 490 - 100 = 390 of the 2900 range is used up and
    // about 0.866 of the light remains.
    EXPECT_NEAR(out[2], -1.444698f * (1.0f - 390.0f / 2900.0f), 1e-3f) << "lit from -z";
    // This sphere sits 45° off the axis, far outside the 15° edge.
    EXPECT_FALSE(spot.getSphericalHarmonics(nullptr, {500, 0, 500, 10}, out)) << "outside the cone";
    spot.mSpread = 0.0f;
    spot.movePassB();
    ASSERT_TRUE(spot.getSphericalHarmonics(nullptr, {0, 0, 500, 10}, out));
    for (f32 v : out) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace

namespace {

class CubeMapLights : public testing::Test {
protected:
    void SetUp() override {
        for (u32 i = 0; i < 3; ++i) {
            mOne[i] = {1, 1, 1, 1};
        }
    }
    // Every factor 1, so the contribution is the attenuation itself.
    template <class T>
    void fill(T& light) {
        // The texture must be set before the factors: setting a new one copies its coefficients
        // over the first nine floats of every slot and would wipe out the ones.
        light.setCubeMap(mTexture);
        for (u32 i = 0; i < 3; ++i) light.mFactorR[i] = light.mFactorG[i] = light.mFactorB[i] = mOne[i];
    }
    // Lights are locals of the test body and are gone by the time this runs, so none of them still
    // holds the texture when it is deleted.
    void TearDown() override { delete mTexture; }
    rTexture* mTexture = new rTexture;
    VxVector4 mOne[3];
};

TEST_F(CubeMapLights, PlainCubeMapNeedsATexture) {
    uCubeMapLight light;
    f32 out[uLight::kSHFloats];
    EXPECT_FALSE(light.getSphericalHarmonics(nullptr, {0, 0, 0, 1}, out));
    fill(light);
    light.mColor = {1.0f, 0.5f, 0.0f, 0.0f};
    ASSERT_TRUE(light.getSphericalHarmonics(nullptr, {0, 0, 0, 1}, out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // Each slot is its factors times one colour channel: index 12 is the first green float and 35
    // the last blue one.
    EXPECT_FLOAT_EQ(out[12], 0.5f);
    EXPECT_FLOAT_EQ(out[35], 0.0f);
    light.setCubeMap(nullptr);
    EXPECT_EQ(mTexture->getRefCount(), 1);
}

// A cube texture whose coefficients the test sets.
struct CoefficientTexture : rTexture {
    explicit CoefficientTexture(f32 first) {
        // Consecutive values make each coefficient recognisable by its place, so a mixed-up
        // channel or index shows in the result.
        for (u32 i = 0; i < kCubeBlockFloats; ++i) mCubeBlock[i] = first + static_cast<f32>(i);
    }
};

TEST_F(CubeMapLights, TextureCoefficientsFillTheFirstNineOfEachSlot) {
    uCubeMapLight light;
    // The value -1 occurs in neither texture, so it marks the floats that setCubeMap leaves alone.
    for (u32 i = 0; i < 3; ++i) light.mFactorR[i] = light.mFactorG[i] = light.mFactorB[i] = {-1, -1, -1, -1};
    auto* a = new CoefficientTexture(1.0f);
    light.setCubeMap(a);
    EXPECT_EQ(a->getRefCount(), 2);
    const VxVector4* slots[3] = {light.mFactorR, light.mFactorG, light.mFactorB};
    // Reads coefficient k of channel c across the slot's vectors: k = 9 is the y of the third
    // vector, the first of the three spare floats.
    auto at = [&](u32 c, u32 k) { return (&slots[c][k / 4].x)[k % 4]; };
    for (u32 c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        for (u32 k = 0; k < 9; ++k) EXPECT_EQ(at(c, k), 1.0f + static_cast<f32>(9 * c + k)) << k;
        for (u32 k = 9; k < 12; ++k) EXPECT_EQ(at(c, k), -1.0f) << k;  // left as they were
    }
    // The contribution is the coefficients times the colour.
    light.mColor = {1.0f, 0.5f, 2.0f, 0.0f};
    f32 out[uLight::kSHFloats];
    ASSERT_TRUE(light.getSphericalHarmonics(nullptr, {0, 0, 0, 1}, out));
    EXPECT_EQ(out[1], 2.0f);
    // Green coefficient 8 is 1 + 9 + 8 = 18, and the first blue one is 1 + 18 = 19.
    EXPECT_EQ(out[12 + 8], 0.5f * 18.0f);
    EXPECT_EQ(out[24], 2.0f * 19.0f);
    // The same texture again refreshes nothing; another one overwrites.
    light.mFactorR[0].x = 42.0f;
    // The 42 written just before would be overwritten if the same texture were copied again, and a
    // second reference would show in the count.
    light.setCubeMap(a);
    EXPECT_EQ(light.mFactorR[0].x, 42.0f);
    EXPECT_EQ(a->getRefCount(), 2);
    auto* b = new CoefficientTexture(100.0f);
    light.setCubeMap(b);
    EXPECT_EQ(light.mFactorR[0].x, 100.0f);
    // The third vector's x is coefficient 8 of blue: 100 + 18 + 8 = 126.
    EXPECT_EQ(light.mFactorB[2].x, 126.0f);
    EXPECT_EQ(a->getRefCount(), 1);
    // Null keeps the factors and answers no contribution.
    light.setCubeMap(nullptr);
    EXPECT_EQ(light.mFactorR[0].x, 100.0f);
    EXPECT_FALSE(light.getSphericalHarmonics(nullptr, {0, 0, 0, 1}, out));
    EXPECT_EQ(b->getRefCount(), 1);
    delete a;
    delete b;
}

TEST_F(CubeMapLights, CubeMapPropertyTakesTexturesOnly) {
    uCubeMapLight light;
    VxPropertyList list;
    light.registerProperties(&list);
    // The resource stands before the factors.
    VxProperty* cube = list.findByName("mpCubeMap");
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->isCustom());
    u32 cubeAt = 0, factorAt = 0;
    for (u32 i = 0; i < list.getCount(); ++i) {
        const std::string name = list.getAt(i)->getName();
        if (name == "mpCubeMap") cubeAt = i;
        if (name == "FactorR") factorAt = i;
    }
    // Setting the texture overwrites the factors. A reader that applies properties in list order
    // must therefore meet the texture first, or factors saved with the light would be lost.
    EXPECT_EQ(cubeAt + 1, factorAt);
    auto* t = new CoefficientTexture(5.0f);
    cResource* r = t;
    light.setCubeMapProperty(&r);
    EXPECT_EQ(light.getCubeMapProperty(), r);
    // The property setter refreshes the factors too: green starts at 5 + 9 = 14.
    EXPECT_EQ(light.mFactorG[0].x, 14.0f);
    cResource other;
    r = &other;
    // A resource of another type leaves the current texture in place, whereas a null argument
    // clears it.
    light.setCubeMapProperty(&r);  // not a texture: refused
    EXPECT_EQ(light.getCubeMap(), t);
    light.setCubeMapProperty(nullptr);
    EXPECT_EQ(light.getCubeMap(), nullptr);
    delete t;
}

TEST_F(CubeMapLights, CuboidFadesTowardsItsFaces) {
    uCuboidCubeMapLight light;
    fill(light);
    light.movePassB();
    f32 out[uLight::kSHFloats];
    const struct {
        f32 x;
        f32 a;
    } cases[] = {{0, 1}, {400, 1}, {450, 0.5f}, {500, 0}, {900, 0}};
    for (const auto& c : cases) {
        // Only the sphere's centre counts, not its radius of 50. The fade runs from 400 to the
        // face at 500, so x = 450 gives (500 - 450) / 100 = 0.5. Outside the box the call still
        // returns true, with a contribution of zero.
        ASSERT_TRUE(light.getSphericalHarmonics(nullptr, {c.x, 0, 0, 50}, out));
        EXPECT_NEAR(out[0], c.a, 1e-4f) << c.x;
    }
    light.mDecayStart = {1.0f, 1.0f, 1.0f, 0.0f};
    // A decay start of 1 puts the start of the fade on the face itself. The fade has no width
    // then, and a point inside keeps the full value.
    light.movePassB();
    ASSERT_TRUE(light.getSphericalHarmonics(nullptr, {450, 0, 0, 50}, out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

TEST_F(CubeMapLights, AdjustCenterAndAngles) {
    uCuboidCubeMapLight light;
    light.mTopFace = 700.0f;
    light.mBottomFace = 300.0f;
    VxPropertyList list;
    light.registerProperties(&list);
    VxProperty* adjust = list.findByName("Adjust center");
    ASSERT_NE(adjust, nullptr);
    light.adjustCenter();
    // The centre moves by half the difference, (700 - 300) / 2 = 200, and both faces become 500.
    // The box still covers the same space, 1000 high.
    EXPECT_NEAR(light.mCenter.y, 200.0f, 1e-4f);
    EXPECT_FLOAT_EQ(light.mTopFace, 500.0f);
    EXPECT_FLOAT_EQ(light.mBottomFace, 500.0f);

    light.setAngle({0.0f, kVxHalfPi, 0.0f, 0.0f});
    VxVector4 angle;
    light.getAngle(&angle);
    EXPECT_NEAR(angle.x, 0.0f, 1e-4f);
    EXPECT_NEAR(angle.y, kVxHalfPi, 1e-4f);
    EXPECT_NEAR(angle.z, 0.0f, 1e-4f);
    // A quaternion and its negation are the same rotation; the light keeps the one with w not
    // below zero.
    EXPECT_GE(light.mQuat.w, 0.0f);
}

TEST_F(CubeMapLights, PointAndCapsuleAttenuate) {
    uPointCubeMapLight point;
    fill(point);
    f32 out[uLight::kSHFloats];
    ASSERT_TRUE(point.getSphericalHarmonics(nullptr, {1000, 0, 0, 100}, out));
    EXPECT_NEAR(out[0], 1.0f - 800.0f / 2900.0f, 1e-4f);
    EXPECT_FALSE(point.getSphericalHarmonics(nullptr, {4000, 0, 0, 100}, out));
    point.mStart = point.mEnd = 3000.0f;
    // The near side is 3050 - 100 = 2950 away, just inside the point where start and end meet, so
    // the light still contributes and its attenuation must be finite.
    ASSERT_TRUE(point.getSphericalHarmonics(nullptr, {3050, 0, 0, 100}, out));
    EXPECT_TRUE(std::isfinite(out[0]));

    uCapsuleCubeMapLight capsule;
    fill(capsule);
    capsule.mPosB = {0, 1000, 0, 0};
    // Distance is taken to the nearest point of the segment, (0, 500, 0), which is 1000 away. The
    // result thus equals the point light's, and the bounding sphere is centred on the segment's
    // middle.
    ASSERT_TRUE(capsule.getSphericalHarmonics(nullptr, {1000, 500, 0, 100}, out));
    EXPECT_NEAR(out[0], 1.0f - 800.0f / 2900.0f, 1e-4f);
    capsule.movePassB();
    VxVector4 sphere;
    ASSERT_TRUE(capsule.getBoundingSphere(&sphere));
    EXPECT_FLOAT_EQ(sphere.y, 500.0f);
}

}  // namespace
