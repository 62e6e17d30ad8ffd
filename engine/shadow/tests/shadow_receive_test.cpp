// What a shadow binds for its receivers on the null device: the kind block,
// the range and variant switches, the common part of the receive block and
// the shadow maps of the scene shadow and of the four per-object slots.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/shadow/uLightSpaceShadow.h"
#include "engine/shadow/uSpotShadow.h"
#include "engine/shadow/uStableShadow.h"
#include "testing/DrawFixture.h"

namespace {

// A spot shadow whose range box is given by the test.
class BoxShadow : public uSpotShadow {
public:
    bool getRangeBox(VxMatrix* box, VxVector4* extent) const override {
        *box = placement;
        *extent = half;
        return true;
    }
    VxMatrix placement = vxIdentity();
    VxVector4 half = {1.0f, 1.0f, 1.0f, 0.0f};
};

class ShadowReceive : public drawtest::DrawFixture {
protected:
    u32 word(u32 index, u32 at) const {
        const auto* block = reinterpret_cast<const u32*>(draw->getBinding(index).mValue);
        return block ? block[at] : 0xDEADu;
    }
    const f32* block(u32 index) const { return reinterpret_cast<const f32*>(draw->getBinding(index).mValue); }
    // Whether a switch holds the default resource of `variant`.
    bool holds(u32 index, u32 variant) const {
        return draw->getBinding(index).mValue == draw->getDefaultBinding(variant)->mValue;
    }
    uintptr_t map(u32 index) const { return draw->getBinding(index).mValue; }
    nDraw::Texture* depthMap(u32 w, u32 h) {
        auto* t = new nDraw::Texture(w, h, 1, 1, 15, 5, 0x80, nullptr, nullptr);
        owned.push_back(t);
        return t;
    }
};

}  // namespace

TEST_F(ShadowReceive, KindBlockCarriesKindAndCascadeWord) {
    uStableShadow stable;
    stable.bindReceiver(draw.get(), false, true);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 0), 1u);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 1), 3u);
    stable.setCascadeEnable(false);
    stable.bindReceiver(draw.get(), false, true);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 1), 1u);

    uLightSpaceShadow lightSpace;
    lightSpace.bindReceiver(draw.get(), false, true);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 0), 0u);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 1), 3u);

    uSpotShadow spot;
    spot.bindReceiver(draw.get(), false, true);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 0), 3u);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 1), 1u);
    // The kind's receive program and the PCF filter of its setting for a
    // depth map.
    EXPECT_TRUE(holds(uShadow::OBJ_SCENE_SWITCH[0], uShadow::OBJ_VARIANT_KIND + 3));
    EXPECT_TRUE(holds(uShadow::OBJ_SCENE_SWITCH[2], uShadow::OBJ_FILTER_PCF[1]));
    // The point kind's filter goes through entry 4.
    uPointShadow point;
    point.bindReceiver(draw.get(), false, true);
    EXPECT_TRUE(holds(uShadow::OBJ_SCENE_SWITCH[0], uShadow::OBJ_VARIANT_KIND + 4));
    EXPECT_TRUE(
        holds(uShadow::OBJ_SCENE_SWITCH[3],
              point.mShadowMapType == 1 ? uShadow::OBJ_POINT_FILTER_VARIANCE : uShadow::OBJ_POINT_FILTER_PCF[1]));
}

TEST_F(ShadowReceive, RangeVariantOnlyWhereTheCallerUsesTheRange) {
    BoxShadow shadow;
    struct Case {
        bool limit, useRange, limited;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        shadow.mLimitRangeEnable = c.limit;
        shadow.bindReceiver(draw.get(), false, c.useRange);
        EXPECT_EQ(holds(uShadow::OBJ_RANGE_SWITCH, uShadow::OBJ_RANGE_LIMITED), c.limited) << c.limit << c.useRange;
        EXPECT_EQ(holds(uShadow::OBJ_RANGE_SWITCH, uShadow::OBJ_RANGE_SWITCH), !c.limited);
    }
    // A slot takes the limited variant whenever the shadow limits its range.
    shadow.mLimitRangeEnable = true;
    shadow.bindReceiveSlot(draw.get(), 2);
    EXPECT_TRUE(holds(uShadow::slotObject(2, uShadow::SLOT_RANGE), uShadow::OBJ_RANGE_LIMITED));
    uShadow::clearReceiveSlot(draw.get(), 2);
    EXPECT_TRUE(holds(uShadow::slotObject(2, uShadow::SLOT_RANGE), uShadow::slotObject(2, uShadow::SLOT_RANGE)));
}

TEST_F(ShadowReceive, CommonPartOfTheReceiveBlock) {
    BoxShadow shadow;
    // Without a map the size terms are 1.
    shadow.bindReceiver(draw.get(), false, true);
    const f32* b = block(uShadow::OBJ_RECEIVE_BLOCK);
    ASSERT_NE(b, nullptr);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(b[uShadow::RECEIVE_MAP_SIZE + i], 1.0f);
    EXPECT_FLOAT_EQ(b[uShadow::RECEIVE_GRADATION], 1.0f / 0.35f);
    EXPECT_EQ(b[uShadow::RECEIVE_SCALE], 1024.0f);
    EXPECT_EQ(b[uShadow::RECEIVE_RANGE], 0.0f) << "no range rows unless the range is limited";

    shadow.mpDepthMap = depthMap(1024, 2048);
    shadow.mpDepthMap->addRef();
    shadow.mLimitRangeEnable = true;
    // A box turned a quarter about z, at (10, 20, 30), half-extents 2, 4, 8.
    shadow.placement = VxMatrix{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    shadow.half = {2.0f, 4.0f, 8.0f, 0.0f};
    shadow.bindReceiver(draw.get(), false, true);
    b = block(uShadow::OBJ_RECEIVE_BLOCK);
    EXPECT_EQ(std::vector<f32>(b + 68, b + 72), (std::vector<f32>{1024.0f, 2048.0f, 1.0f / 1024, 1.0f / 2048}));
    EXPECT_EQ(std::vector<f32>(b + 72, b + 84),
              (std::vector<f32>{0, 0.5f, 0, -10.0f, -0.25f, 0, 0, 2.5f, 0, 0, 0.125f, -3.75f}));
    // A point of the box's far corner lands at (1, 1, 1) in its frame.
    const VxVector4 corner = {10.0f - 4.0f, 20.0f + 2.0f, 30.0f + 8.0f, 1.0f};
    for (u32 r = 0; r < 3; ++r) {
        const f32* row = b + 72 + 4 * r;
        EXPECT_FLOAT_EQ(row[0] * corner.x + row[1] * corner.y + row[2] * corner.z + row[3], 1.0f) << r;
    }
    EXPECT_EQ(b[uShadow::RECEIVE_EPSILON], 0.0f) << "no variance terms for a depth map";

    // A variance map: the variance terms, not the size terms.
    shadow.mShadowMapType = 1;
    shadow.mVarianceEpsilon = 0.5f;
    shadow.mPmaxPower = 3.0f;
    shadow.bindReceiver(draw.get(), false, true);
    b = block(uShadow::OBJ_RECEIVE_BLOCK);
    EXPECT_EQ(b[uShadow::RECEIVE_MAP_SIZE], 0.0f);
    EXPECT_EQ(b[uShadow::RECEIVE_EPSILON], 0.5f);
    EXPECT_EQ(b[uShadow::RECEIVE_PMAX], 3.0f);
}

TEST_F(ShadowReceive, MapsOfTheSceneShadowAndTheSlots) {
    uSpotShadow a, b;
    a.mpDepthMap = depthMap(64, 64);
    b.mpDepthMap = depthMap(32, 32);
    a.mpDepthMap->addRef();
    b.mpDepthMap->addRef();
    a.bindReceiveSlot(draw.get(), 0);
    b.bindReceiveSlot(draw.get(), 3);
    a.bindReceiveSlot(draw.get(), 4);  // ignored
    EXPECT_EQ(map(uShadow::slotObject(0, uShadow::SLOT_MAP)), reinterpret_cast<uintptr_t>(a.mpDepthMap));
    EXPECT_EQ(map(uShadow::slotObject(3, uShadow::SLOT_MAP)), reinterpret_cast<uintptr_t>(b.mpDepthMap));
    const f32* slotBlock = block(uShadow::slotObject(3, uShadow::SLOT_BLOCK));
    ASSERT_NE(slotBlock, nullptr);
    EXPECT_EQ(slotBlock[uShadow::RECEIVE_MAP_SIZE], 32.0f);

    // The scene shadow clears every slot.
    a.bindReceiver(draw.get(), false, false);
    EXPECT_EQ(map(uShadow::OBJ_SCENE_MAP), reinterpret_cast<uintptr_t>(a.mpDepthMap));
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(map(uShadow::slotObject(s, uShadow::SLOT_MAP)), 0u) << s;

    // A shadow that does not draw binds its blocks but no map.
    b.mDrawEnable = false;
    b.bindReceiver(draw.get(), false, false);
    EXPECT_EQ(map(uShadow::OBJ_SCENE_MAP), 0u);
    EXPECT_EQ(word(uShadow::OBJ_KIND_BLOCK, 0), 3u);
    EXPECT_EQ(block(uShadow::OBJ_RECEIVE_BLOCK)[uShadow::RECEIVE_MAP_SIZE], 32.0f);

    b.mDrawEnable = true;
    b.bindReceiveSlot(draw.get(), 1);
    uShadow::clearShadowSlot(draw.get(), 1);
    EXPECT_EQ(map(uShadow::slotObject(1, uShadow::SLOT_MAP)), 0u);
    EXPECT_TRUE(holds(uShadow::slotObject(1, uShadow::SLOT_SWITCH), uShadow::slotObject(1, uShadow::SLOT_SWITCH)));
}

TEST_F(ShadowReceive, OnlyTheLightItIsMappedToFindsIt) {
    uSpotShadow shadow;
    uSpotShadow other;  // any unit stands in for a light here
    EXPECT_FALSE(shadow.accepts(&other));
    shadow.setTargetLight(&other);
    EXPECT_FALSE(shadow.accepts(&other)) << "not mapped";
    shadow.mMappedToLight = true;
    EXPECT_TRUE(shadow.accepts(&other));
    EXPECT_FALSE(shadow.accepts(&shadow));
    EXPECT_FALSE(shadow.accepts(nullptr));
}

// Spot and point shadows fall only on objects whose sphere meets their
// bounding sphere; the directional kinds fall on everything.
TEST_F(ShadowReceive, SpotAndPointShadowsFallOnObjectsTheirSphereMeets) {
    uSpotShadow spot;  // cone 90 degrees, 10 deep: centre (0, 0, 5), radius sqrt(1.25) x 10
    spot.mLightCone = 90.0f;
    spot.mShadowViewDistance = 10.0f;
    uPointShadow point;  // centre (0, 0, 0), radius 10
    point.mShadowViewDistance = 10.0f;
    uLightSpaceShadow sun;
    const struct {
        VxVector4 sphere;
        bool spot, point;
    } cases[] = {
        {{0.0f, 0.0f, 5.0f, 1.0f}, true, true},
        {{0.0f, 0.0f, 17.0f, 1.0f}, true, false},  // 12 from the spot's centre, its reach 12.18
        {{0.0f, 0.0f, 10.5f, 1.0f}, true, true},  // 10.5 from the light, the point's reach 11
        {{0.0f, 0.0f, -12.0f, 1.0f}, false, false},
        {{0.0f, 0.0f, 30.0f, 1.0f}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spot.covers(c.sphere), c.spot) << c.sphere.z;
        EXPECT_EQ(point.covers(c.sphere), c.point) << c.sphere.z;
        EXPECT_TRUE(sun.covers(c.sphere)) << c.sphere.z;
    }
}
