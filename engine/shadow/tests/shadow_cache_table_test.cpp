// The shadow-map groups by map size and type, with and without the cache:
// the shape and format of every set's maps and every cache pair's, and how
// many pairs stand free.

#include "ShadowFixture.h"
#include "engine/render/device/Texture.h"

using namespace shadowtest;

namespace shadow_cache_table_test {

struct Shape {
    u32 w = 0, h = 0, format = 0;  // w 0: no map
};
Shape shapeOf(const nDraw::Texture* t) { return t ? Shape{t->getWidth(), t->getHeight(), t->getFormat()} : Shape{}; }
bool operator==(const Shape& a, const Shape& b) { return a.w == b.w && a.h == b.h && a.format == b.format; }
std::ostream& operator<<(std::ostream& os, const Shape& s) {
    return os << s.w << " x " << s.h << " format " << s.format;
}

}  // namespace shadow_cache_table_test

using shadow_cache_table_test::Shape;
using shadow_cache_table_test::shapeOf;

TEST_F(ShadowSystem, MapSizesAndTypesShapeSetsAndCachePairs) {
    struct Case {
        u32 group;  // 0 spot, 1 point
        u32 type;
        u32 sizeWritten;
        u32 sets, pairsPerSet;
        u32 size;  // the size the group keeps
        Shape map, work, depthStencil;  // of a set
        Shape cacheMap, cacheDepthStencil;  // of a cache pair
    };
    const Case cases[] = {
        // Spot type 0: one readable depth map, also in the cache.
        {0, 0, 100, 4, 1, 128, {128, 128, 15}, {}, {}, {128, 128, 15}, {}},
        // Spot type 1: moments, a work map and a depth target.
        {0, 1, 200, 4, 2, 224, {224, 224, 5}, {224, 224, 5}, {224, 224, 15}, {224, 224, 5}, {224, 224, 15}},
        // Spot type 2: float depth and a depth target, no work map.
        {0, 2, 64, 3, 1, 64, {64, 64, 14}, {}, {64, 64, 15}, {64, 64, 14}, {64, 64, 15}},
        // Point maps: 3 x 2 sizes wide and high.
        {1, 0, 32, 2, 2, 32, {96, 64, 14}, {96, 64, 14}, {96, 64, 15}, {96, 64, 14}, {96, 64, 15}},
        {1, 1, 40, 16, 2, 64, {192, 128, 5}, {192, 128, 5}, {192, 128, 15}, {192, 128, 5}, {192, 128, 15}},
    };
    for (const Case& c : cases) {
        system->setShadowMapCacheEnable(false);
        system->setResourceNum(c.sets);
        system->setCacheEnabledViewNum(c.pairsPerSet);
        if (c.group == 0) {
            system->setSpotShadowMapType(c.type);
            system->setSpotShadowMapSize(c.sizeWritten);
            EXPECT_EQ(system->getSpotShadowMapSize(), c.size);
            EXPECT_EQ(system->getSpotShadowMapType(), c.type);
        } else {
            system->setPointShadowMapType(c.type);
            system->setPointShadowMapSize(c.sizeWritten);
            EXPECT_EQ(system->getPointShadowMapSize(), c.size);
            EXPECT_EQ(system->getPointShadowMapType(), c.type);
        }
        sShadow::ResourceGroup& g = system->getGroup(c.group);
        const std::string what = "group " + std::to_string(c.group) + " type " + std::to_string(c.type);
        ASSERT_EQ(g.getResourceCount(), c.sets) << what;
        EXPECT_EQ(g.mFreeDepth, 0u) << what << ": no pairs without the cache";
        for (u32 i = 0; i < c.sets; ++i) {
            const sShadow::Resource* set = g.getResource(i);
            ASSERT_NE(set, nullptr) << what;
            EXPECT_EQ(set->mMapSize, c.size) << what;
            EXPECT_EQ(set->mMapType, c.type) << what;
            EXPECT_EQ(shapeOf(set->mDepthMap), c.map) << what;
            EXPECT_EQ(shapeOf(set->mpWorkMap), c.work) << what;
            EXPECT_EQ(shapeOf(set->mpDepthStencilMap), c.depthStencil) << what;
        }
        system->setShadowMapCacheEnable(true);
        const u32 pairs = c.sets * c.pairsPerSet;
        EXPECT_EQ(g.mFreeDepth, pairs) << what;
        for (u32 k = 0; k < sShadow::kMaxCachePairs; ++k) {
            const sShadow::ViewConsistentResource* pair = g.mpCache[k];
            if (k >= pairs) {
                EXPECT_EQ(pair, nullptr) << what << " pair " << k;
                continue;
            }
            ASSERT_NE(pair, nullptr) << what << " pair " << k;
            EXPECT_EQ(pair->mIndex, static_cast<s32>(k));
            EXPECT_EQ(pair->mGroupKind, c.group);
            EXPECT_FALSE(pair->mInUse);
            EXPECT_EQ(shapeOf(pair->mDepthMapCache), c.cacheMap) << what;
            EXPECT_EQ(shapeOf(pair->mDepthStencilMapCache), c.cacheDepthStencil) << what;
        }
        // The first pair lent is the last made.
        sShadow::ViewConsistentResource* first = g.popCache();
        ASSERT_NE(first, nullptr) << what;
        EXPECT_EQ(first->mIndex, static_cast<s32>(pairs - 1)) << what;
        EXPECT_TRUE(g.pushCache(first));
        // The other group keeps its own size and type.
        sShadow::ResourceGroup& other = system->getGroup(c.group ^ 1u);
        if (other.getResourceCount()) {
            const u32 otherSize = c.group == 0 ? system->getPointShadowMapSize() : system->getSpotShadowMapSize();
            EXPECT_EQ(other.getResource(0)->mMapSize, otherSize) << what;
        }
    }
}
