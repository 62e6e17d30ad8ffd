// What the grass code writes into a recorder: the mark constants of a grass
// draw and the clusters a draw shows, over the engine's shader package.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/world/cGrassVisibleList.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"
#include "engine/world/uGrass2.h"
#include "engine/world/uGrassMark.h"
#include "engine/world/uGrassReceiver.h"
#include "testing/DrawFixture.h"

namespace grass_draw_test {

namespace {

VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }
const cGrassVisibleList::BladeModel kFlat = {4, 6, 0xfffc, 43688};

class GrassDraw : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        grass = new sGrass;
    }
    void TearDown() override {
        marks.clear();
        delete grass;
        DrawFixture::TearDown();
    }
    std::vector<f32> block(u32 index, u32 floats) const {
        const uintptr_t value = draw->getBinding(index).mValue;
        const uintptr_t def = shader->getDefaults()[index].mValue;
        const f32* p = reinterpret_cast<const f32*>(value == def ? value : value & ~static_cast<uintptr_t>(15));
        return p ? std::vector<f32>(p, p + floats) : std::vector<f32>{};
    }
    bool switchedTo(u32 slot, u32 variant) const {
        const cDraw::Binding& b = draw->getBinding(slot);
        return b.mValue == shader->getDefaults()[variant].mValue && (b.mKey & 0xFFF) == variant;
    }
    uGrassMark* mark(bool point, f32 x, u32 priority, f32 weight) {
        std::unique_ptr<uGrassMark> m;
        if (point)
            m = std::make_unique<uGrassMarkPoint>(v(x, 0, 0), 2.0f);
        else
            m = std::make_unique<uGrassMarkLine>(v(x, 0, 0), v(x, 0, 3), 1.0f);
        m->Priority = priority;
        m->mMark = weight;
        m->mFreeze = weight + 0.5f;
        m->movePassB();
        VxPropertyList list;
        m->registerProperties(&list);
        list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
        marks.push_back(std::move(m));
        return marks.back().get();
    }

    sGrass* grass = nullptr;
    std::vector<std::unique_ptr<uGrassMark>> marks;
    const VxVector4 box[2] = {v(-10, -10, -10), v(10, 10, 10)};
};

TEST_F(GrassDraw, MarkSwitches) {
    // The switches follow the marks of the box.
    grass->writeMarkConstants(draw.get(), box);
    EXPECT_TRUE(switchedTo(sGrass::OBJ_MARK_POINT, sGrass::OBJ_MARK_OFF));
    EXPECT_TRUE(switchedTo(sGrass::OBJ_MARK_LINE, sGrass::OBJ_MARK_OFF));
    mark(true, 0, 9, 1.0f);
    grass->writeMarkConstants(draw.get(), box);
    EXPECT_TRUE(switchedTo(sGrass::OBJ_MARK_POINT, sGrass::OBJ_MARK_POINT));
    EXPECT_TRUE(switchedTo(sGrass::OBJ_MARK_LINE, sGrass::OBJ_MARK_OFF));
    mark(false, 1, 2, 0.25f);
    grass->writeMarkConstants(draw.get(), box);
    EXPECT_TRUE(switchedTo(sGrass::OBJ_MARK_LINE, sGrass::OBJ_MARK_LINE));
}

class GrassVisibility : public GrassDraw {
protected:
    void look(const VxVector4& eye, const VxVector4& target) {
        const s32 viewport[4] = {0, 0, 640, 480};
        draw->setView(matrixLookAt(eye, target, v(0, 1, 0)), matrixPerspective(1.0f, 100000.0f, 1.0f, 4.0f / 3.0f),
                      viewport, 0.0f);
    }
    // A field of clusters with 10-unit ground squares at the given (x, z)
    // offsets, their bounds in a tree.
    void field(const std::vector<std::pair<f32, f32>>& at) {
        for (auto [x, z] : at) {
            auto* c = new rGrass::cCluster;
            c->mDequantizationCoordOffset = v(x, 0, z);
            c->mDequantizationCoordScale = v(10, 2, 10);
            clusters.emplace_back(c);
            VxAABB b;
            b.minpos = v(x, 0, z);
            b.maxpos = v(x + 10, 2, z + 10);
            tree.mBounds.push(new cClusterTree::Bound(b, c, cClusterTree::Bound::OWN_NONE));
        }
        tree.build(cClusterTree::kNoExcludedAxis);
    }
    std::vector<const cClusterTree::Bound*> collect(f32 cull, const VxVector4& origin = v(0, 0, 0)) {
        cGrassVisibleList list(draw.get(), 1.0f, cull, 1.0f, true, kFlat, false, 8, origin);
        list.collect(tree.mpRoot);
        far = list.mFar;
        near = list.mNear;
        std::vector<const cClusterTree::Bound*> out;
        for (u32 i = 0; i < list.getCount(); ++i) out.push_back(list.getEntry(i));
        return out;
    }
    cClusterTree tree;
    std::vector<std::unique_ptr<rGrass::cCluster>> clusters;
    f32 far = 0, near = 0;
};

TEST_F(GrassVisibility, DistanceFrustumAndClusterDistances) {
    field({{0, 0}, {0, 100}, {0, 1000}, {-5000, 100}});
    look(v(5, 50, -100), v(5, 0, 0));  // looking along +z
    const auto all = collect(1e9f);
    ASSERT_EQ(all.size(), 3u);  // the one far to the side is outside the frustum
    for (const auto* b : all) EXPECT_NE(b->mpData, nullptr);
    // Horizontal distance to the minimum corner, less the diagonal.
    const f32 d0 = std::sqrt(25.0f + 100.0f * 100.0f) - std::sqrt(200.0f);
    EXPECT_NEAR(clusters[0]->mCameraDistance, d0, 1e-3f);
    EXPECT_NEAR(far, clusters[2]->mCameraDistance, 1e-3f);
    EXPECT_EQ(near, 0.0f);  // never positive from its start at 0

    // The cull distance drops boxes whose nearest reach is not closer.
    const auto nearOnes = collect(250.0f);
    EXPECT_EQ(nearOnes.size(), 2u);
    // An origin shift moves every box and cluster with it.
    const auto shifted = collect(1e9f, v(100000, 0, 0));
    EXPECT_TRUE(shifted.empty());
    // A root without a bound shows nothing.
    cClusterTree::Node bare;
    cGrassVisibleList list(draw.get(), 0, 1e9f, 1, false, kFlat, false, 0, v(0, 0, 0));
    list.collect(&bare);
    EXPECT_EQ(list.getCount(), 0u);
}

}  // namespace

namespace {

TEST(GrassFieldDraw, ShareAndBladeRange) {
    // Popping: half way through the fade gives half the blades; at the end
    // none; without popping the visible share.
    EXPECT_FLOAT_EQ(uGrass::clusterShare(151500, 3000, 300000, 1, true, 1), 0.5f);
    EXPECT_EQ(uGrass::clusterShare(300000, 3000, 300000, 1, true, 1), 0.0f);
    EXPECT_EQ(uGrass::clusterShare(400000, 3000, 300000, 1, true, 1), 0.0f);
    EXPECT_EQ(uGrass::clusterShare(0, 3000, 300000, 0.75f, true, 1), 0.75f);
    EXPECT_EQ(uGrass::clusterShare(400000, 3000, 300000, 0.75f, false, 1), 0.75f);
    // 100 chain blades, begin 0.5, width 0.25: blades 50-74.
    u32 first = 0, indices = 0;
    uGrass::bladeRange(800, 1800, 8, 18, 0.5f, 0.25f, 1.0f, &first, &indices);
    EXPECT_EQ(first, 400u);
    EXPECT_EQ(indices, 450u);
}

}  // namespace

TEST_F(GrassVisibility, FixedBillboardQuadAndAFieldDraw) {
    rGrass::cSetting s;
    s.mScale = 10.0f;
    s.mAspect = 2.0f;
    s.mWeightRoot = 0.0f;
    s.mWeightTip = 1.0f;
    uGrass unit;
    f32 q[20];
    unit.flatBladeQuad(draw.get(), s, q);
    EXPECT_EQ(std::vector<f32>(q, q + 3), (std::vector<f32>{-1, 0, 0}));
    EXPECT_EQ(std::vector<f32>(q + 4, q + 20),
              (std::vector<f32>{-10, 0, 0, 0, 10, 0, 0, 0, -10, 40, 0, 1, 10, 40, 0, 1}));

    // A field over the clusters: the draw runs its passes and measures the
    // clusters; a pass mask it does not share records nothing.
    auto* field = new rGrass;
    for (auto [x, z] : std::vector<std::pair<f32, f32>>{{0, 0}, {0, 100}}) {
        auto* c = new rGrass::cCluster;
        c->mDequantizationCoordOffset = v(x, 0, z);
        c->mDequantizationCoordScale = v(10, 2, 10);
        c->mVertexCount = 80;
        c->mIndexCount = 60;
        field->mClusters.push(c);
        VxAABB b;
        b.minpos = v(x, 0, z);
        b.maxpos = v(x + 10, 2, z + 10);
        field->mClusterTree.mBounds.push(new cClusterTree::Bound(b, c, cClusterTree::Bound::OWN_NONE));
    }
    field->mClusterTree.build(cClusterTree::kNoExcludedAxis);
    {
        uGrass grassUnit(field);
        grassUnit.move();
        look(v(5, 50, -100), v(5, 0, 0));
        draw->mDrawModeAny = 0x20;
        grassUnit.draw(draw.get());
        EXPECT_EQ(field->getCluster(0)->mCameraDistance, 0.0f);
        draw->mDrawModeAny = 0x1;
        grassUnit.draw(draw.get());
        EXPECT_GT(field->getCluster(0)->mCameraDistance, 0.0f);
        grassUnit.drawPointMap(draw.get());
    }
    field->release();
}

TEST_F(GrassVisibility, SecondGenerationCells) {
    // The box distance: to the centre less the half extent along the sight.
    const f32 eye[3] = {0, 0, -100};
    EXPECT_FLOAT_EQ(uGrass2::boxDistance(eye, v(-10, -10, -10), v(10, 10, 10)), 90.0f);

    // One finished cluster with two planned cells, one near and one far.
    auto* field = new rGrass2;
    field->mPrebaked = true;
    {
        uGrass2 unit;
        unit.setGrass(field);
        field->release();  // the unit holds it
        look(v(5, 50, -100), v(5, 0, 0));
        // A cluster is reached through the field's own list, so it is made
        // by a load: a header, one prebaked cluster with one blade.
        std::vector<u8> b;
        auto put32 = [&b](u32 x) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(x >> (8 * i)));
        };
        auto putF = [&put32](f32 f) {
            u32 bits;
            std::memcpy(&bits, &f, 4);
            put32(bits);
        };
        put32(rGrass2::kMagic);
        put32(rGrass2::kVersion);
        put32(0);
        put32(1);
        for (int i = 0; i < 15; ++i) put32(0);
        put32(1);
        for (int i = 0; i < 4; ++i) put32(0);
        for (f32 f : {0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 50000.0f}) putF(f);
        put32(1), put32(0), put32(0);
        b.resize(b.size() + 8, 0);
        auto putCell = [&](f32 z0, f32 z1, u32 count) {
            for (f32 f : {0.0f, 0.0f, z0, 10.0f, 1.0f, z1}) putF(f);
            put32(0), put32(count), put32(0), put32(0), put32(0), put32(0);
        };
        putCell(0, 10, 1);
        putCell(49990, 50000, 1);
        for (int k = 2; k < 25; ++k) putCell(0, 0, 0);
        put32(1), put32(1), put32(1), put32(0), put32(0), put32(1),
            put32(3);  // blade set: done, delay 3
        for (int k = 0; k < 25; ++k) putCell(0, 0, 0);
        b.resize(b.size() + 64, 0);
        for (int t = 0; t < 3; ++t) put32(0);
        VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(field->load(&stream));
        unit.move();
        uGrass2::CellRecord records[uGrass2::kMaxCells];
        // Three collections skip the freshly finished cluster.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(unit.collectCells(draw.get(), records), 0u) << i;
        ASSERT_EQ(unit.collectCells(draw.get(), records),
                  1u);  // the far cell is past the fade end
        EXPECT_EQ(records[0].mShare, 1.0f);
        EXPECT_EQ(records[0].mSortKey,
                  16u +
                      static_cast<u32>(uGrass2::boxDistance(draw->getEyePosition(), v(0, 0, 0), v(10, 1, 10)) /
                                       400000.0f * 4096.0f));
        unit.mPopping = false;
        unit.mVisiblePercent = 0.25f;
        ASSERT_EQ(unit.collectCells(draw.get(), records), 1u);
        EXPECT_EQ(records[0].mShare, 0.25f);
        // Disabled in the grass system, the draw records nothing and leaves
        // the cells alone.
        draw->mDrawModeAny = 0x1;
        unit.draw(draw.get());
        grass->mGrass2Disabled = false;
        unit.draw(draw.get());
        unit.mDrawMode = 0x5;
        unit.drawPointMap(draw.get());
    }
}

TEST_F(GrassDraw, ReceiverDrawsThePointMapOnlyWhenAFieldNeedsIt) {
    auto activate = [](cUnit& u) {
        VxPropertyList list;
        u.registerProperties(&list);
        list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    };
    uGrassReceiver receiver;
    EXPECT_EQ(receiver.mDrawMode, 0x105u);
    ASSERT_NE(grass->mpTarget, nullptr);
    receiver.movePassC();
    EXPECT_FALSE(receiver.mPointMapNeeded);

    uGrass first;
    activate(first);
    receiver.movePassC();
    EXPECT_FALSE(receiver.mPointMapNeeded);  // drawn in the main sections only
    first.mDrawMode = 0x5;
    receiver.movePassC();
    EXPECT_TRUE(receiver.mPointMapNeeded);
    first.setShaderMode(3);  // no point map
    receiver.movePassC();
    EXPECT_FALSE(receiver.mPointMapNeeded);

    uGrass2 second;
    second.startup();
    activate(second);
    second.mDrawMode = 0x101;
    receiver.movePassC();
    EXPECT_TRUE(receiver.mPointMapNeeded);
    second.setDisplaySwitch(false);
    receiver.movePassC();
    EXPECT_FALSE(receiver.mPointMapNeeded);

    // The section is opened only in passes whose kind has bit 0, and only
    // while a field needs the map.
    const u32 before = draw->getBranchNum();
    draw->mDrawModeAny = 0x1;
    receiver.draw(draw.get());
    EXPECT_EQ(draw->getBranchNum(), before);
    second.setDisplaySwitch(true);
    receiver.movePassC();
    draw->mDrawModeAny = 0x4;
    receiver.draw(draw.get());
    EXPECT_EQ(draw->getBranchNum(), before);
    draw->mDrawModeAny = 0x1;
    receiver.draw(draw.get());
    EXPECT_EQ(draw->getBranchNum(), before + 1);
}

}  // namespace grass_draw_test
