// Placement of GUI objects: world matrices, the matrix pass, local
// rectangles, bounding boxes, hit tests and picking.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/gui/uGUI.h"

namespace place_test {

namespace {

constexpr u32 N = rGUI::kNone;
const VxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Compares element by element with a tolerance, because rotations built from sines and cosines do
// not land on exact zeros. A mismatch reports its row and column and lets the test go on.
void expectMatrix(const VxMatrix& m, const VxMatrix& want) {
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], want.m[r][c], 1e-4f) << "row " << r << " col " << c;
}

// A unit whose scale pairs come from a 100 x 100 layout on a 200 x 300 screen:
// index 2 is (2, 3), index 1 is (1, 1).
class PlaceTest : public ::testing::Test {
protected:
    // Builds a layout in memory with a single instance, loads it and hands it to the unit. The
    // screen rectangle has to follow setResource, since the scale pairs relate it to the layout's
    // screen size: 200 / 100 = 2 and 300 / 100 = 3.
    void SetUp() override {
        mGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        rGUIWriter w;
        w.setScreen(100, 100);
        w.instance(10, N, N, 0, "inst", cTestInst::DTI.getId(), 0, N);
        std::vector<u8> bytes = w.build();
        mLayout = new rGUI();
        ASSERT_TRUE(mLayout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
        // The fixture holds its own reference, because it deletes the layout itself in TearDown.
        mLayout->addRef();
        mUnit.setResource(mLayout);
        const s32 rect[4] = {0, 0, 200, 300};
        mUnit.updateScreenRect(rect);
    }
    void TearDown() override {
        // The unit is a member and outlives this function, so it lets go of the layout before the
        // layout is deleted; mGui goes last.
        mUnit.clear();
        delete mLayout;
        delete mGui;
    }
    sGUI* mGui = nullptr;
    rGUI* mLayout = nullptr;
    uGUI mUnit;
};

// Counts its matrix recomputations.
class CountingNull : public cGUIObjNull {
public:
    // Counts the call and then forwards it, so the matrices are the same as those of a plain null
    // object.
    void calcWorldMatrix(const VxMatrix& parent) override {
        ++mCalcs;
        cGUIObjNull::calcWorldMatrix(parent);
    }
    u32 mCalcs = 0;
};

// 2 x 3 x 4 scale with translation (5, 6, 7).
const VxMatrix kParent = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {5, 6, 7, 1}}};

}  // namespace

TEST_F(PlaceTest, CompositionByReferenceSwitchesAndScaleModes) {
    struct Case {
        const char* what;
        // Bit 4 switches the position reference, and three two-bit scale modes start at bit 6. So
        // 0x540 sets all three modes to 1, 0xA80 sets them to 2, and 0xFF0 sets both references
        // with all modes at 3. The low four bits hold the control point, which is zero in these
        // cases.
        u32 attr;  // mTransformAttr
        u32 index;
        VxMatrix parent;
        VxMatrix want;
    };
    // Position (10, 20, 30), own scale (1, 1, 1), no rotation.
    const Case cases[] = {
        {"references off, modes 0: the local matrix alone",
         0x000,
         1,
         kParent,
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}}},
        {"references off, modes 0, factors (2, 3)",
         0x000,
         2,
         kParent,
         {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {20, 60, 30, 1}}}},
        {"position reference only", 0x010, 1, kParent, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {15, 26, 37, 1}}}},
        {"mode 1 scales the position",
         0x540,
         1,
         kParent,
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {20, 60, 120, 1}}}},
        {"mode 2 scales the axes", 0xA80, 1, kParent, {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {10, 20, 30, 1}}}},
        {"defaults: both references, modes 3",
         0xFF0,
         1,
         kParent,
         {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {25, 66, 127, 1}}}},
        // Under factors (2, 3) the parent's x and y scale lose the factor
        // it already carries, and the object applies it once.
        {"defaults under factors (2, 3)",
         0xFF0,
         2,
         kParent,
         {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {25, 66, 127, 1}}}},
        // A zero x axis stays unnormalised and collapses the x position and
        // size.
        {"zero parent axis",
         0xFF0,
         1,
         {{{0, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {5, 6, 7, 1}}},
         {{{0, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {5, 66, 127, 1}}}},
        // Indices past the table's eleven pairs use (1, 1).
        {"index 12", 0x000, 12, kParent, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}}},
    };
    // In the default case the position is scaled by the parent and then moved by it: 10 * 2 + 5 =
    // 25, 20 * 3 + 6 = 66 and 30 * 4 + 7 = 127. With the references off and factors (2, 3), x and
    // y become 20 and 60 while z stays 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object per case, so no flag or matrix carries over from the one before.
        cGUIObjNull o;
        o.mpGUI = &mUnit;
        o.mTransformAttr = c.attr;
        o.mResolutionAdjust = static_cast<u8>(c.index);
        o.mPos[0] = 10, o.mPos[1] = 20, o.mPos[2] = 30;
        o.calcWorldMatrix(c.parent);
        expectMatrix(o.mWorldMatrix, c.want);
    }
}

TEST_F(PlaceTest, RotationOwnScaleAndYUp) {
    cGUIObjNull o;
    o.mpGUI = &mUnit;
    o.mResolutionAdjust = 2;
    // With references and modes off under an identity parent, only the rotation, the object's own
    // scale and the factors shape the result. The y axis turns to (-1, 0) and takes the factor 3,
    // giving -3; the position 1 takes the factor 2.
    o.mTransformAttr = 0;
    o.mRotation[2] = 90.0f * kVxDegToRad;
    o.mScale[0] = 2.0f;
    o.mPos[0] = 1.0f;
    o.calcWorldMatrix(kIdentity);
    // Rotated x axis (0, 2) scaled by the factors (2, 3) per row.
    expectMatrix(o.mWorldMatrix, {{{0, 4, 0, 0}, {-3, 0, 0, 0}, {0, 0, 1, 0}, {2, 0, 0, 1}}});
    // A Y-up object skips the factors.
    o.mFlags |= cGUIObject::FLAG_Y_UP;
    // Setting the flag does not touch the stored matrix, so it has to be calculated again.
    o.calcWorldMatrix(kIdentity);
    expectMatrix(o.mWorldMatrix, {{{0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}});
}

TEST(GuiPlace, RectangleByControlPoint) {
    struct Case {
        u32 cp;
        bool yUp;
        nGUI::Rect want;
    };
    // The low two bits place the rectangle horizontally and the next two vertically: 0 starts at
    // the origin, 1 centres, 2 ends at the origin and 3 collapses the extent to zero. Y-up negates
    // both y values, so 0x8 turns -50..0 into 50..0. That case also tells the two bit pairs apart,
    // since only the vertical one is set.
    const Case cases[] = {
        {0x0, false, {0, 0, 100, 50}}, {0x5, false, {-50, -25, 50, 25}}, {0xA, false, {-100, -50, 0, 0}},
        {0xF, false, {0, 0, 0, 0}},    {0x0, true, {0, 0, 100, -50}},    {0x5, true, {-50, 25, 50, -25}},
        {0x8, true, {0, 50, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control point " << c.cp << (c.yUp ? " Y-up" : ""));
        cGUIObjPolygon p;
        p.mTransformAttr = c.cp;
        if (c.yUp) p.mFlags |= cGUIObject::FLAG_Y_UP;
        const nGUI::Rect r = p.calcRect(100, 50);
        EXPECT_EQ(r.x0, c.want.x0);
        EXPECT_EQ(r.y0, c.want.y0);
        EXPECT_EQ(r.x1, c.want.x1);
        EXPECT_EQ(r.y1, c.want.y1);
    }
}

TEST(GuiPlace, MatrixPassRecomputesDirtyObjectsOnce) {
    // root - a - (b, c); c hidden; d below c.
    auto* root = new cGUIObjRoot();
    auto* a = new CountingNull();
    auto* b = new CountingNull();
    auto* c = new CountingNull();
    auto* d = new CountingNull();
    root->setFirstChild(a);
    a->setFirstChild(b);
    b->setNextSibling(c);
    c->setFirstChild(d);
    c->setVisible(false);
    // Under kParent, a lands at x = 10 * 2 + 5 = 25, and d inherits that through c, which adds no
    // offset. The y of d becomes 5 * 3 + 6 = 21.
    a->mPos[0] = 10;
    d->mPos[1] = 5;
    // Set by hand so that the check after the pass can show that the pass clears it.
    root->mRootFlags |= cGUIObjRoot::ROOT_MATRICES_PENDING;

    root->updateWorldMatrices(kParent, false);
    // New objects count as dirty, so the first pass computes each one without being forced. Hidden
    // c and its child d are included, or their matrices would be stale once c is shown.
    for (CountingNull* o : {a, b, c, d}) {
        EXPECT_EQ(o->mCalcs, 1u);
        EXPECT_TRUE(o->mFlags & cGUIObject::FLAG_MATRIX_CHANGED);
        // Only the changed mark may remain; a leftover dirty or done bit would upset the next
        // pass.
        EXPECT_FALSE(o->mFlags &
                     (cGUIObject::FLAG_MATRIX_DIRTY | cGUIObject::FLAG_SUBTREE_DIRTY | cGUIObject::FLAG_MATRIX_DONE));
    }
    EXPECT_FALSE(root->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING);
    // d sits at 5 + (10 + 5 + 0) scaled by the parent: (25, 6 + 3 * 5).
    EXPECT_FLOAT_EQ(d->mWorldMatrix.m[3][0], 25.0f);
    EXPECT_FLOAT_EQ(d->mWorldMatrix.m[3][1], 21.0f);

    // Nothing dirty: nothing recomputed. One dirty object takes its subtree.
    root->updateWorldMatrices(kParent, false);
    EXPECT_EQ(a->mCalcs, 1u);
    c->mPos[0] = 1;
    // Writing mPos directly does not mark the object, so the flag has to be set with it or the
    // pass would skip the move.
    c->mFlags |= cGUIObject::FLAG_MATRIX_DIRTY;
    root->updateWorldMatrices(kParent, false);
    EXPECT_EQ(a->mCalcs, 1u);
    EXPECT_EQ(b->mCalcs, 1u);
    EXPECT_EQ(c->mCalcs, 2u);
    EXPECT_EQ(d->mCalcs, 2u);
    // Force: every object once more, the hidden ones too.
    root->updateWorldMatrices(kParent, true);
    // Objects a and b had one calculation before this pass, c and d had two, and forcing adds
    // exactly one to each.
    for (CountingNull* o : {a, b, d}) EXPECT_EQ(o->mCalcs, o == d ? 3u : 2u);
    EXPECT_EQ(c->mCalcs, 3u);
    delete root;
}

TEST(GuiPlace, RootResolutionIndexChangeMarksItDirty) {
    cGUIObjRoot root;
    auto* a = new cGUIObjNull();
    root.setFirstChild(a);
    // This first pass clears the initial dirty flags, so a flag seen later can only come from the
    // setter.
    root.updateWorldMatrices(kIdentity, false);
    root.setInheritedResolutionAdjust(1);  // unchanged
    EXPECT_FALSE(root.mFlags & cGUIObject::FLAG_MATRIX_DIRTY);
    root.setInheritedResolutionAdjust(3);
    EXPECT_TRUE(root.mFlags & cGUIObject::FLAG_MATRIX_DIRTY);
    // The setter hands the index down to the child at once, without waiting for a matrix pass.
    EXPECT_EQ(a->mResolutionAdjust, 3u);
}

// ---- Boxes and hits ----

namespace {

// A screen point for the hit tests; z and w are left at zero.
VxVector4 pt(f32 x, f32 y) { return VxVector4{x, y, 0.0f, 0.0f}; }

// A polygon of 100 x 50 at (10, 20) under the identity.
void placePolygon(cGUIObjPolygon* p) {
    p->mPos[0] = 10, p->mPos[1] = 20;
    p->mSize[0] = 100, p->mSize[1] = 50;
    // No root runs a matrix pass for this object, so the matrix is calculated here; the hit tests
    // and boxes are taken from it.
    p->calcWorldMatrix(kIdentity);
}

}  // namespace

TEST(GuiPlace, PolygonHitsIncludeEdgesAndGrowWithScale) {
    cGUIObjPolygon p;
    placePolygon(&p);
    struct Case {
        f32 x, y, scale;
        bool hit;
    };
    // The scale grows or shrinks the rectangle about its centre (60, 45). At 1.2 the half width 50
    // becomes 60, so x reaches 120: 115 hits and 121 misses. At 0.5 x spans 35 to 85, so 20
    // misses. The first two cases lie exactly on corners.
    const Case cases[] = {{110, 70, 1, true},    {10, 20, 1, true},      {110.5f, 70, 1, false}, {60, 19.9f, 1, false},
                          {115, 70, 1.2f, true}, {121, 70, 1.2f, false}, {60, 45, 0.5f, true},   {20, 45, 0.5f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(p.hitTest(pt(c.x, c.y), c.scale, nullptr), c.hit) << c.x << ", " << c.y << " at " << c.scale;
    nGUI::Box b;
    p.getBoundingBox(&b);
    EXPECT_EQ(b.min[0], 10);
    EXPECT_EQ(b.min[1], 20);
    EXPECT_EQ(b.max[0], 110);
    EXPECT_EQ(b.max[1], 70);
    // A degenerate polygon is never hit.
    p.mSize[1] = 0;
    EXPECT_FALSE(p.hitTest(pt(10, 20), 1, nullptr));
}

TEST(GuiPlace, MessageOfNoSizeIsNeverHit) {
    cGUIObjMessage m;
    m.calcWorldMatrix(kIdentity);
    // The point sits exactly on the message's origin, where an inclusive edge test alone would
    // accept it.
    EXPECT_FALSE(m.hitTest(pt(0, 0), 1, nullptr));
    m.mSize[0] = 40, m.mSize[1] = 10;
    EXPECT_TRUE(m.hitTest(pt(20, 5), 1, nullptr));
}

TEST(GuiPlace, TextureSetCells) {
    cGUIObjTextureSet s;
    s.mPos[0] = 100, s.mPos[1] = 100;
    s.calcWorldMatrix(kIdentity);
    nGUI::Box b;
    s.getBoundingBox(&b);  // no cells: the origin, not the position
    // A box collapsed on the origin sums to zero on each axis, whereas one at the object's
    // position would give 200 in x and y.
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(b.min[i] + b.max[i], 0.0f);
    EXPECT_FALSE(s.hitTest(pt(100, 100), 1, nullptr));

    // Cells in any corner order; the control point does not move them.
    const f32 cells[8] = {10, 0, 0, 10, 30, 30, 20, 20};
    s.mpCell = cells;
    s.mCellNum = 2;
    s.mTransformAttr = 0x5;
    s.getBoundingBox(&b);
    EXPECT_EQ(b.min[0], 100);
    EXPECT_EQ(b.min[1], 100);
    EXPECT_EQ(b.max[0], 130);
    EXPECT_EQ(b.max[1], 130);
    EXPECT_TRUE(s.hitTest(pt(105, 105), 1, nullptr));
    EXPECT_TRUE(s.hitTest(pt(125, 125), 1, nullptr));
    // The point lies inside the overall bounding box but in neither cell, so the hit test has to
    // go cell by cell.
    EXPECT_FALSE(s.hitTest(pt(115, 115), 1, nullptr));  // between the cells
}

TEST(GuiPlace, YUpRayHits) {
    cGUIObjPolygon p;
    p.mFlags |= cGUIObject::FLAG_Y_UP;
    p.mTransformAttr = 0x5;  // centred
    p.mSize[0] = 10, p.mSize[1] = 10;
    p.mPos[2] = 5;
    p.calcWorldMatrix(kIdentity);
    // A ray is an origin and a direction. This one starts at z = -10 and meets the polygon's plane
    // z = 5 at its centre, which hits even at scale 0 because the edges count.
    const nGUI::Ray centre{VxVector4{0, 0, -10, 0}, VxVector4{0, 0, 1, 0}};
    const nGUI::Ray parallel{VxVector4{0, 0, -10, 0}, VxVector4{1, 0, 0, 0}};
    const nGUI::Ray outside{VxVector4{6, 0, -10, 0}, VxVector4{0, 0, 1, 0}};
    // The screen point is far away on purpose: a Y-up object is tested by the ray alone, and
    // without a ray it is never hit.
    for (f32 scale : {0.0f, 1.0f, 3.0f}) EXPECT_TRUE(p.hitTest(pt(999, 999), scale, &centre)) << scale;
    EXPECT_FALSE(p.hitTest(pt(0, 0), 1, &parallel));
    EXPECT_FALSE(p.hitTest(pt(0, 0), 1, nullptr));
    // The polygon spans -5..5, so a ray at x = 6 misses; scale 1.5 widens it to 7.5 and the same
    // ray hits.
    EXPECT_FALSE(p.hitTest(pt(0, 0), 1, &outside));
    EXPECT_TRUE(p.hitTest(pt(0, 0), 1.5f, &outside));

    // A Y-up texture set tests its cells with y mirrored.
    cGUIObjTextureSet s;
    s.mFlags |= cGUIObject::FLAG_Y_UP;
    // Mirrored, this cell covers y from 0 down to -4, so the ray at y = -2 hits and the one at y =
    // 2 misses.
    const f32 cells[4] = {0, 0, 4, 4};
    s.mpCell = cells;
    s.mCellNum = 1;
    s.calcWorldMatrix(kIdentity);
    const nGUI::Ray below{VxVector4{2, -2, -1, 0}, VxVector4{0, 0, 1, 0}};
    const nGUI::Ray above{VxVector4{2, 2, -1, 0}, VxVector4{0, 0, 1, 0}};
    EXPECT_TRUE(s.hitTest(pt(0, 0), 1, &below));
    EXPECT_FALSE(s.hitTest(pt(0, 0), 1, &above));
}

TEST(GuiPlace, ScissorMaskIsHitOnItsBoundingRectangle) {
    cGUIObjScissorMask m;
    m.mSize[0] = 100, m.mSize[1] = 100;
    m.mTransformAttr = 0x5;
    m.mRotation[2] = 45.0f * kVxDegToRad;
    m.calcWorldMatrix(kIdentity);
    // The rotated square spans about +-70.7: its corner region is hit too.
    EXPECT_TRUE(m.hitTest(pt(69, 69), 1, nullptr));
    // The half diagonal is 50 * 1.414 = 70.7, which truncates to 70 for the edge as well, so the
    // truncated point lies exactly on it and counts.
    EXPECT_TRUE(m.hitTest(pt(-70.9f, 0), 1, nullptr));  // truncated to -70
    EXPECT_FALSE(m.hitTest(pt(72, 0), 1, nullptr));
    // Scale 1.5 widens the reach from about 70 to about 105, so 80 is now inside.
    EXPECT_TRUE(m.hitTest(pt(80, 0), 1.5f, nullptr));
    m.mFlags |= cGUIObject::FLAG_Y_UP;
    EXPECT_FALSE(m.hitTest(pt(0, 0), 1, nullptr));
    // Corners far outside the integer range clamp instead of overflowing.
    cGUIObjScissorMask huge;
    huge.mSize[0] = 2000000000, huge.mSize[1] = 10;
    huge.mPos[0] = 1e30f;
    huge.calcWorldMatrix(kIdentity);
    s32 r[4];
    huge.calcScreenRect(r);
    // This is 2^31 - 128, the largest 32-bit float that still fits a signed 32-bit integer. The
    // integer maximum itself would round up to 2^31 as a float and no longer fit.
    EXPECT_EQ(r[0], 2147483520);
    EXPECT_FALSE(huge.hitTest(pt(0, 0), 1, nullptr));
}

TEST(GuiPlace, PickAnswersTheFrontMostAndSkipsMissedScissors) {
    // root: back (id 1), front (id 2) overlap; mask (id 3) away from them
    // holds a polygon (id 4) under the point.
    auto* root = new cGUIObjRoot();
    auto* back = new cGUIObjPolygon();
    auto* front = new cGUIObjPolygon();
    auto* mask = new cGUIObjScissorMask();
    auto* inner = new cGUIObjPolygon();
    back->mId = 1, front->mId = 2, mask->mId = 3, inner->mId = 4;
    root->setFirstChild(back);
    back->setNextSibling(front);
    front->setNextSibling(mask);
    mask->setFirstChild(inner);
    mask->mPos[0] = 500;
    mask->mSize[0] = mask->mSize[1] = 10;
    inner->mPos[0] = -500;  // back over the others
    inner->mSize[0] = inner->mSize[1] = 100;
    // Forced, so every object has a valid matrix before the first pick.
    root->updateWorldMatrices(kIdentity, true);

    // The mask covers x from 500 to 510 and misses the point, so its whole subtree is passed over,
    // although the inner polygon lies under the point. Of the two left, the later sibling is in
    // front.
    EXPECT_EQ(root->pick(pt(5, 5), 1, nullptr), 2u);
    front->setVisible(false);
    EXPECT_EQ(root->pick(pt(5, 5), 1, nullptr), 1u);
    EXPECT_EQ(root->pick(pt(505, 5), 1, nullptr), 3u);  // the mask itself
    mask->mSize[0] = 1000;  // now covers the point
    mask->mPos[0] = 0;
    // Only the mask is marked; the inner polygon's new position is picked up because a dirty
    // object takes its subtree along.
    mask->mFlags |= cGUIObject::FLAG_MATRIX_DIRTY;
    inner->mPos[0] = 0;
    root->updateWorldMatrices(kIdentity, false);
    // A child lies in front of its parent, so the inner polygon wins over the mask that now lets
    // it through.
    EXPECT_EQ(root->pick(pt(5, 5), 1, nullptr), 4u);
    // 0xFFFFFFFF is the answer when nothing is hit.
    EXPECT_EQ(root->pick(pt(-5000, 5), 1, nullptr), 0xFFFFFFFFu);

    nGUI::Box b;
    root->getTreeBounds(&b);
    EXPECT_EQ(b.min[0], 0);
    // The right edge is that of the inner polygon, 0 + 100. The mask is 1000 wide here, but its
    // own size does not widen the tree's bounds.
    EXPECT_EQ(b.max[0], 100);
    delete root;
}

TEST(GuiPlace, ChildAnimationRootBoundsAndHits) {
    cGUIObjChildAnimationRoot c;
    c.calcWorldMatrix(kIdentity);
    nGUI::Box b;
    c.getBoundingBox(&b);
    // Without a nested tree the box collapses on the origin and nothing can be hit.
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(b.min[i] + b.max[i], 0.0f);
    EXPECT_FALSE(c.hitTest(pt(0, 0), 1, nullptr));

    c.mpChildRoot = new cGUIObjRoot();
    auto* p = new cGUIObjPolygon();
    p->mId = 7;
    p->mPos[0] = 50;
    c.mpChildRoot->setFirstChild(p);
    c.mPos[0] = 10;
    c.mFlags |= cGUIObject::FLAG_MATRIX_DIRTY;
    c.calcWorldMatrix(kIdentity);  // places the nested tree too
    // The nested tree hangs below the object, so the offsets add up: 10 + 50 = 60.
    EXPECT_FLOAT_EQ(p->mWorldMatrix.m[3][0], 60.0f);
    EXPECT_TRUE(c.hitTest(pt(70, 10), 1, nullptr));
    EXPECT_FALSE(c.hitTest(pt(40, 10), 1, nullptr));
    c.getBoundingBox(&b);
    EXPECT_EQ(b.min[0], 10.0f);  // the nested root's own translation
    // The polygon keeps its default size, 32 wide, so its right edge is at 60 + 32 = 92.
    EXPECT_EQ(b.max[0], 92.0f);
}

}  // namespace place_test
