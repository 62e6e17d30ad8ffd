// Adhesion decals: the pools and free stacks, the texture-sorted triangle
// list, clipping scene triangles to a projector square, the fold, and the
// triangles recorded through the primitive system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/effect/uAdhesion.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "testing/DrawFixture.h"

namespace {

// An orthographic projector looking down -z at the square |x|, |y| <= 1.
VxMatrix projector() { return vxIdentity(); }

nDraw::Texture* fakeTexture(uintptr_t v) { return reinterpret_cast<nDraw::Texture*>(v); }

std::vector<s32> listOrder(const uAdhesion& a) {
    std::vector<s32> out;
    for (const uAdhesion::Node* n = a.mpHead; n; n = n->mpNext) out.push_back(static_cast<s32>(n - a.mpNodes));
    return out;
}

class AdhesionTest : public drawtest::DrawFixture {};

}  // namespace

TEST_F(AdhesionTest, PoolsAndDefaults) {
    uAdhesion a;
    EXPECT_EQ(a.allocItem(), -1) << "no pool";
    ASSERT_TRUE(a.createPools(2, 3));
    const s32 i = a.allocItem();
    ASSERT_GE(i, 0);
    const uAdhesion::Item* it = a.getItem(i);
    EXPECT_EQ(it->mColor, 0xFFFFFFFFu);
    EXPECT_EQ(it->mUVRect[2], 1.0f);
    EXPECT_EQ(it->mTex3Params[2], 5.0f);
    EXPECT_EQ(it->mVertexShort, 256u);
    EXPECT_EQ(it->mPrimState, 128u);
    EXPECT_EQ(it->mFlags, 1u);
    EXPECT_GE(a.allocItem(), 0);
    EXPECT_EQ(a.allocItem(), -1) << "exhausted";
    for (u32 k = 0; k < 3; ++k) EXPECT_GE(a.allocNode(i), 0);
    EXPECT_EQ(a.allocNode(i), -1);
    a.reset();
    EXPECT_EQ(a.mpHead, nullptr);
    EXPECT_EQ(a.getFreeNodeNum(), 3);
    // The second texture sets state bit 7, clearing it again without.
    a.setItemTextures(i, fakeTexture(16), fakeTexture(32), nullptr);
    EXPECT_EQ(a.getItem(i)->mPrimState & 0x80u, 0x80u);
    a.setItemTextures(i, fakeTexture(16), nullptr, nullptr);
    EXPECT_EQ(a.getItem(i)->mPrimState & 0x80u, 0u);
    a.freePools();
    EXPECT_EQ(a.mItemCount, 0);
}

TEST_F(AdhesionTest, TrianglesOfOneTextureStayTogether) {
    uAdhesion a;
    ASSERT_TRUE(a.createPools(4, 8));
    const s32 x = a.allocItem(), y = a.allocItem(), z = a.allocItem(), w = a.allocItem();
    a.setItemTextures(x, fakeTexture(0x100), nullptr, nullptr);
    a.setItemTextures(y, fakeTexture(0x300), nullptr, nullptr);
    a.setItemTextures(z, fakeTexture(0x100), nullptr, nullptr);
    a.setItemTextures(w, fakeTexture(0x50), nullptr, nullptr);
    for (const s32 item : {x, y, x, z, y, z}) ASSERT_GE(a.allocNode(item), 0);
    // Each texture's triangles form one run, and within it each item's.
    std::vector<uintptr_t> textures;
    std::vector<const uAdhesion::Item*> items;
    for (const uAdhesion::Node* n = a.mpHead; n; n = n->mpNext) {
        const auto t = reinterpret_cast<uintptr_t>(n->mpItem->mpTexture);
        if (textures.empty() || textures.back() != t) textures.push_back(t);
        if (items.empty() || items.back() != n->mpItem) items.push_back(n->mpItem);
    }
    EXPECT_EQ(textures.size(), 2u);
    EXPECT_EQ(items.size(), 3u);
    // A texture below every other goes to the head.
    const s32 first = a.allocNode(w);
    EXPECT_EQ(listOrder(a).front(), first);
}

TEST_F(AdhesionTest, ClippingToTheSquare) {
    uAdhesion a;
    ASSERT_TRUE(a.createPools(1, 16));
    const s32 item = a.allocItem();
    const VxVector4 up = {0.0f, 0.0f, 1.0f, 0.0f};
    struct Case {
        VxVector4 t[3];
        u32 nodes;
    };
    // Inside: one node. Over a corner: the corner joins the fan. Outside:
    // nothing, and still true.
    const Case cases[] = {
        {{{-0.5f, -0.5f, 0.0f, 1.0f}, {0.5f, -0.5f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}}, 1},
        {{{0.5f, 0.5f, 0.0f, 1.0f}, {3.0f, 0.5f, 0.0f, 1.0f}, {0.5f, 3.0f, 0.0f, 1.0f}}, 2},
        {{{2.0f, 2.0f, 0.0f, 1.0f}, {3.0f, 2.0f, 0.0f, 1.0f}, {2.0f, 3.0f, 0.0f, 1.0f}}, 0},
    };
    for (const Case& c : cases) {
        a.reset();
        const s32 kept = a.allocItem();
        (void)kept;
        EXPECT_TRUE(a.clipTriangle(item, projector(), c.t, up, 0.0f));
        EXPECT_EQ(listOrder(a).size(), c.nodes);
    }
    // The corner case: every fan vertex lies within the square.
    a.reset();
    a.allocItem();
    ASSERT_TRUE(a.clipTriangle(item, projector(), cases[1].t, up, 0.5f));
    for (const uAdhesion::Node* n = a.mpHead; n; n = n->mpNext)
        for (const VxVector4& v : n->mVertex) {
            EXPECT_LE(v.x, 1.0001f);
            EXPECT_LE(v.y, 1.0001f);
            EXPECT_EQ(v.z, 0.5f) << "moved along the normal by the offset";
        }
    // Fewer free nodes than points: nothing is added.
    uAdhesion small;
    ASSERT_TRUE(small.createPools(1, 2));
    const s32 only = small.allocItem();
    EXPECT_FALSE(small.clipTriangle(only, projector(), cases[1].t, up, 0.0f));
    EXPECT_EQ(small.mpHead, nullptr);
}

TEST_F(AdhesionTest, FoldPoint) {
    const VxVector4 floor = {0.0f, 1.0f, 0.0f, 0.0f};
    const VxVector4 p = {1.0f, 2.0f, 3.0f, 1.0f};
    // Along the normal: unchanged.
    const VxVector4 same = uAdhesion::foldPoint(floor, {0.0f, -1.0f, 0.0f, 0.0f}, p);
    EXPECT_EQ(same.x, 1.0f);
    EXPECT_EQ(same.y, 2.0f);
    // Across the plane, the fold keeps the point's distance to the hinge.
    const VxVector4 q = uAdhesion::foldPoint(floor, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 1.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-5f) << "folded flat onto the plane";
}

TEST_F(AdhesionTest, TrianglesRecordedThroughThePrimitiveSystem) {
    sPrimitive prim(0x100000, 1000 * nPrim::kTagSize);
    prim.beginFrame();
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    uAdhesion a;
    ASSERT_TRUE(a.createPools(2, 8));
    const s32 lit = a.allocItem(), hidden = a.allocItem();
    a.setItemColor(hidden, 0x00FFFFFFu);
    const VxVector4 up = {0.0f, 0.0f, 1.0f, 0.0f};
    const VxVector4 t[3] = {{-0.5f, -0.5f, -5.0f, 1.0f}, {0.5f, -0.5f, -5.0f, 1.0f}, {0.0f, 0.5f, -5.0f, 1.0f}};
    ASSERT_TRUE(a.clipTriangle(lit, projector(), t, up, 0.0f));
    ASSERT_TRUE(a.clipTriangle(hidden, projector(), t, up, 0.0f));
    cPrim* c = prim.beginContext(draw.get(), 15, &a);
    ASSERT_NE(c, nullptr);
    const u32 before = c->mTagList.getTotal();
    a.draw(draw.get());
    EXPECT_EQ(c->mTagList.getTotal(), before + 1) << "the transparent item draws nothing";
    a.drawTriangles(draw.get(), 0);
    EXPECT_EQ(c->mTagList.getTotal(), before + 1) << "alpha scale 0 hides the unit";
}
