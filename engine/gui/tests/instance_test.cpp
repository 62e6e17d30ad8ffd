// The instance tree: sibling order, the three walks, switching subtrees off,
// priorities; null placement, alignment, resolution indices, colour and draw
// state; scissor masks and root events.

#include <algorithm>
#include <random>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/tests/instance_support.h"
#include "engine/math/VxConstants.h"

VX_DTI_DEFINE(cCountInst, cGUIInstNull, 0);

namespace instance_test {

namespace {

const u32 kCount = cCountInst::DTI.getId();
const u32 kNull = cGUIInstNull::DTI.getId();
const u32 kScissor = cGUIInstScissorMask::DTI.getId();

// Follows the sibling links, so the result is the current order of the children and not the order
// in the layout.
std::vector<u32> childIds(cGUIInstance* parent) {
    std::vector<u32> ids;
    for (cGUIInstance* c = parent->mpChild; c; c = c->mpNext) ids.push_back(c->mId);
    return ids;
}

}  // namespace

// ---- Tree ----

TEST_F(InstanceTest, SortIsStableByPriority) {
    struct Case {
        std::vector<u32> priorities;  // of ids 10, 11, ... in layout order
        std::vector<u32> expected;
    };
    // In the third case ids 10 to 14 have priorities 3, 1, 3, 1, 2. Ids 11 and 13 share 1 and come
    // first, then 14 with 2, then 10 and 12 with 3; within a priority the layout order stays.
    const Case cases[] = {
        {{5, 5, 5}, {10, 11, 12}},  // equal: layout order
        {{1, 2, 3}, {10, 11, 12}},  // already in order
        {{3, 1, 3, 1, 2}, {11, 13, 14, 10, 12}},
        {{9}, {10}},
    };
    for (const Case& c : cases) {
        std::vector<InstSpec> specs{{1000, -1, kCount, {}}};
        for (u32 i = 0; i < c.priorities.size(); ++i) specs.push_back({10 + i, 0, kCount, {}});
        bind(specs);
        cGUIInstance* top = inst(1000);
        for (u32 i = 0; i < c.priorities.size(); ++i) inst(10 + i)->setPriority(c.priorities[i]);
        // Sorting again must change nothing: a sort that swapped equal priorities could pass the
        // first round and fail the second.
        for (u32 round = 0; round < 3; ++round) {
            top->sortChildren();
            EXPECT_EQ(childIds(top), c.expected);
            EXPECT_FALSE(top->mFlags & cGUIInstance::FLAG_ORDER_DIRTY);
        }
        // Binding again within a test needs the teardown done by hand, unit first and layout
        // second. The pointer is set to null because TearDown deletes it too, which would free the
        // last case's layout twice.
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
}

TEST_F(InstanceTest, SortMatchesStableSortOnLargeLists) {
    std::vector<InstSpec> specs{{1000, -1, kCount, {}}};
    for (u32 i = 0; i < 300; ++i) specs.push_back({10 + i, 0, kCount, {}});
    bind(specs);
    // The fixed seed makes the priorities the same on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::pair<u32, u32>> ref;
    for (u32 i = 0; i < 300; ++i) {
        // 300 instances share 20 priorities, so there must be many ties and the order among equals
        // is really tested.
        const u32 p = rng() % 20;
        inst(10 + i)->setPriority(p);
        ref.emplace_back(p, 10 + i);
    }
    // Compares the priority alone. Comparing whole pairs would order ties by id and no longer
    // describe a stable sort as such.
    std::stable_sort(ref.begin(), ref.end(), [](auto& a, auto& b) { return a.first < b.first; });
    inst(1000)->sortChildren();
    std::vector<u32> expected;
    for (auto& r : ref) expected.push_back(r.second);
    EXPECT_EQ(childIds(inst(1000)), expected);
    // Sorting relinks the siblings; the parent links must come through unchanged.
    for (cGUIInstance* c = inst(1000)->mpChild; c; c = c->mpNext) EXPECT_EQ(c->mpParent, inst(1000));
}

TEST_F(InstanceTest, PriorityClampsAndEqualWritesLeaveTheParent) {
    bind({{1000, -1, kCount, {}}, {10, 0, kCount, {}}});
    cGUIInstance* parent = inst(1000);
    cGUIInstance* child = inst(10);
    // Clears the dirty bit left from binding, if there is one, so that the bit seen after the
    // write below comes from that write.
    parent->sortChildren();
    VxPropertyList list;
    child->registerProperties(&list);
    VxProperty* prio = list.findByName("Priority");
    ASSERT_NE(prio, nullptr);
    // 70000 does not fit in 16 bits. It has to be clamped to 65535; plain truncation would give
    // 70000 - 65536 = 4464.
    prio->setInteger(70000);
    EXPECT_EQ(child->mPriority, 65535u);
    EXPECT_TRUE(parent->mFlags & cGUIInstance::FLAG_ORDER_DIRTY);
    parent->sortChildren();
    // The priority already is 65535, so this write changes nothing and must not ask the parent for
    // another sort.
    prio->setInteger(65535);
    EXPECT_FALSE(parent->mFlags & cGUIInstance::FLAG_ORDER_DIRTY);
    list.release();
}

TEST_F(InstanceTest, PlayClearFreezesASubtreeThatIsStillDrawn) {
    bind({{1000, -1, kCount, {}}, {10, 0, kCount, {}}, {11, 1, kCount, {}}, {12, -1, kCount, {}}});
    // Clearing the bit on 10 also holds back its child 11, whose own bit is untouched. 1000 above
    // it and 12 beside the subtree still receive the 2.0 frames, and the draw below reaches all
    // four.
    inst(10)->mFlags &= ~cGUIInstance::FLAG_PLAY;
    root()->updateTree(2.0f);
    EXPECT_EQ(inst<cCountInst>(1000)->mUpdated, 2.0f);
    EXPECT_EQ(inst<cCountInst>(10)->mUpdated, 0.0f);
    EXPECT_EQ(inst<cCountInst>(11)->mUpdated, 0.0f);
    EXPECT_EQ(inst<cCountInst>(12)->mUpdated, 2.0f);
    walkMatrices();
    draw();
    for (u32 id : {1000u, 10u, 11u, 12u}) EXPECT_EQ(inst<cCountInst>(id)->mDraws, 1u) << id;
    // The walk marks are gone afterwards.
    for (u32 id : {1000u, 10u, 11u, 12u}) EXPECT_FALSE(inst(id)->mFlags & cGUIInstance::FLAG_WALK) << id;
    EXPECT_FALSE(root()->mFlags & cGUIInstance::FLAG_WALK);
}

TEST_F(InstanceTest, HidingStopsEachDescendantOnce) {
    bind({{1000, -1, kCount, {}}, {10, 0, kCount, {}}, {11, 1, kCount, {}}, {12, 0, kCount, {}}, {13, -1, kCount, {}}});
    // The second round hides what is already hidden and must not stop the subtree again, so the
    // counts stay at 1.
    for (u32 round = 0; round < 2; ++round) inst(1000)->setVisible(false);
    for (u32 id : {1000u, 10u, 11u, 12u}) EXPECT_EQ(inst<cCountInst>(id)->mStops, 1u) << id;
    EXPECT_EQ(inst<cCountInst>(13)->mStops, 0u);
    inst(1000)->setVisible(true);
    // The subtree was shown again just before, so leaving execution counts as a new stop and
    // brings each count to 2. The repeated call adds none.
    inst(1000)->setExecute(false);
    inst(1000)->setExecute(false);
    for (u32 id : {1000u, 10u, 11u, 12u}) EXPECT_EQ(inst<cCountInst>(id)->mStops, 2u) << id;
    // A hidden or stopped subtree is not drawn.
    draw();
    // At this point 1000 is visible but not executing, which alone is enough to keep its subtree
    // out of the draw; 13 is outside it.
    EXPECT_EQ(inst<cCountInst>(11)->mDraws, 0u);
    EXPECT_EQ(inst<cCountInst>(13)->mDraws, 1u);
}

TEST_F(InstanceTest, AnInstanceIsVisibleOnlyWithAllItsParents) {
    bind({{1000, -1, kCount, {}}, {10, 0, kCount, {}}, {11, 1, kCount, {}}, {13, -1, kCount, {}}});
    EXPECT_TRUE(uGUI::isInstanceVisible(inst(11)));
    inst(1000)->setVisible(false);
    for (u32 id : {1000u, 10u, 11u}) EXPECT_FALSE(uGUI::isInstanceVisible(inst(id))) << id;
    EXPECT_TRUE(uGUI::isInstanceVisible(inst(13)));
    inst(1000)->setVisible(true);
    // Visibility is inherited downwards only: hiding 11 leaves its parent 10 visible. A null
    // instance counts as not visible.
    inst(11)->setVisible(false);
    EXPECT_TRUE(uGUI::isInstanceVisible(inst(10)));
    EXPECT_FALSE(uGUI::isInstanceVisible(inst(11)));
    EXPECT_FALSE(uGUI::isInstanceVisible(nullptr));
}

TEST_F(InstanceTest, NonExecutingInstanceKeepsItsDirtyBit) {
    bind({{1000, -1, kNull, {}}, {10, 0, kNull, {floatParam("PosX", 5.0f)}}});
    walkMatrices();
    inst(10)->setExecute(false);
    inst<cGUIInstNull>(1000)->mPos[0] = 0;
    // The position is written straight into the field below, so the test has to raise the dirty
    // bit itself.
    inst(10)->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
    inst<cGUIInstNull>(10)->mPos[0] = 7.0f;
    for (u32 i = 0; i < 3; ++i) walkMatrices();
    EXPECT_TRUE(inst(10)->mFlags & cGUIInstance::FLAG_MATRIX_DIRTY);
    // The walks passed the stopped instance by, so its matrix still has the old x of 5 and the
    // pending change is not lost. Had the walk cleared the bit here, the move to 7 would not show
    // up after the restart.
    EXPECT_EQ(inst(10)->mWorldMatrix.m[3][0], 5.0f);
    inst(10)->setExecute(true);
    walkMatrices();
    EXPECT_FALSE(inst(10)->mFlags & cGUIInstance::FLAG_MATRIX_DIRTY);
    EXPECT_TRUE(inst(10)->mFlags & cGUIInstance::FLAG_MATRIX_CHANGED);
    EXPECT_EQ(inst(10)->mWorldMatrix.m[3][0], 7.0f);
    // The changed bit lasts from the walk that recomputed the matrix until the next one, which
    // finds nothing to do and clears it.
    walkMatrices();
    EXPECT_FALSE(inst(10)->mFlags & cGUIInstance::FLAG_MATRIX_CHANGED);
}

TEST_F(InstanceTest, ParentMoveRecomputesTheSubtree) {
    bind({{1000, -1, kNull, {}},
          {10, 0, kNull, {floatParam("PosX", 5.0f)}},
          {11, 1, kNull, {floatParam("PosY", 2.0f)}}});
    walkMatrices();
    EXPECT_EQ(inst(11)->mWorldMatrix.m[3][0], 5.0f);
    EXPECT_EQ(inst(11)->mWorldMatrix.m[3][1], 2.0f);
    VxPropertyList list;
    inst(1000)->registerProperties(&list);
    // Goes through the property and not the field, so the setter must mark the matrix dirty. The
    // grandchild's x then becomes 100 + 5 = 105, though neither 10 nor 11 was written to.
    list.findByName("PosX")->setF32(100.0f);
    list.release();
    walkMatrices();
    EXPECT_EQ(inst(11)->mWorldMatrix.m[3][0], 105.0f);
    EXPECT_FALSE(inst(11)->mFlags & cGUIInstance::FLAG_PARENT_CHANGED);
}

TEST_F(InstanceTest, ViewMaskUnderUseViewInstance) {
    bind({{1000, -1, kCount, {}}, {10, 0, kCount, {}}});
    mUnit.mFlags |= uGUI::FLAG_USE_VIEW_INSTANCE;
    struct Case {
        u16 mask;
        u8 view;
        bool drawn;
    };
    // A mask of 15 covers views 0 to 3, so view 4 is refused. The mask has 16 bits, so views 16
    // and 31 fail even when it is full. View 33 passes because it acts like view 1, which fits a
    // view number taken modulo 32.
    const Case cases[] = {{0, 0, false},      {15, 0, true},       {15, 3, true},       {15, 4, false},
                          {0xFFFF, 15, true}, {0xFFFF, 16, false}, {0xFFFF, 31, false}, {0xFFFF, 33, true}};
    for (const Case& c : cases) {
        inst(1000)->mViewMask = inst(10)->mViewMask = c.mask;
        inst<cCountInst>(1000)->mDraws = inst<cCountInst>(10)->mDraws = 0;
        mRec.mView = c.view;
        draw();
        EXPECT_EQ(inst<cCountInst>(1000)->mDraws, c.drawn ? 1u : 0u) << c.mask << " " << u32{c.view};
        EXPECT_EQ(inst<cCountInst>(10)->mDraws, c.drawn ? 1u : 0u);
    }
    mUnit.mFlags &= ~uGUI::FLAG_USE_VIEW_INSTANCE;
    inst(1000)->mViewMask = 0;
    inst<cCountInst>(10)->mDraws = 0;
    draw();
    EXPECT_EQ(inst<cCountInst>(10)->mDraws, 1u);  // the mask is only read under the switch
}

TEST_F(InstanceTest, TransparentAncestorEntersNoDescendant) {
    const InstParam clear = floatParam("Saturation", 0.0f);  // alpha of ColorScale
    // The scale's alpha of 0 makes 1000 fully transparent. Its own draw still runs once, but the
    // walk does not go down to 10 and 11. Sibling 12 has to be drawn as visible, with the colour
    // depth back at 0.
    bind({{1000, -1, kCount, {intParam("ColorControl", 0), clear}},
          {10, 0, kCount, {}},
          {11, 1, kCount, {}},
          {12, -1, kCount, {}}});
    draw();
    EXPECT_EQ(inst<cCountInst>(1000)->mDraws, 1u);
    EXPECT_EQ(inst<cCountInst>(10)->mDraws, 0u);
    EXPECT_EQ(inst<cCountInst>(11)->mDraws, 0u);
    EXPECT_EQ(inst<cCountInst>(12)->mDraws, 1u);  // the level was closed again
    EXPECT_TRUE(inst<cCountInst>(12)->mDrawnVisible);
    EXPECT_EQ(mCtx.mColorDepth, 0u);
}

TEST_F(InstanceTest, DeepTreesAreWalkedAndDeletedWithoutRecursion) {
    std::vector<InstSpec> specs;
    // Each instance is the child of the one before it, giving a chain 20000 levels deep that would
    // cost a recursive walk as many stack frames. No two share a parent, so the sibling search in
    // addInstances runs to the end of the list each time, about 200 million steps in all; a larger
    // count gets slow quadratically.
    for (u32 i = 0; i < 20000; ++i) specs.push_back({10 + i, static_cast<s32>(i) - 1, kCount, {}});
    bind(specs);
    EXPECT_EQ(root()->findById(10 + 19999)->mId, 10u + 19999u);
    // Ids start at 10, so this search has to go through the whole chain and end with null.
    EXPECT_EQ(root()->findById(5), nullptr);
    root()->updateTree(1.0f);
    walkMatrices();
    draw();
    EXPECT_EQ(inst<cCountInst>(10 + 19999)->mDraws, 1u);
    inst(10)->setVisible(false);
    EXPECT_EQ(inst<cCountInst>(10 + 19999)->mStops, 1u);
}

// ---- Null ----

TEST_F(InstanceTest, ReferencesOffIgnoreTheParent) {
    // The parent is moved, turned and stretched so that a reference left on would show in the
    // child's matrix. With all four off, the child keeps just its own x of 1 on an identity
    // matrix.
    bind({{1000, -1, kNull, {floatParam("PosX", 50.0f), floatParam("RotationZ", 90.0f), floatParam("SclX", 3.0f)}},
          {10,
           0,
           kNull,
           {boolParam("ReferencePosition", false), boolParam("ReferenceRotation", false),
            intParam("ReferenceScaleX", 0), intParam("ReferenceScaleY", 0), floatParam("PosX", 1.0f)}}});
    walkMatrices();
    const VxMatrix& m = inst(10)->mWorldMatrix;
    const VxMatrix expected = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}};
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-6f) << r << c;
    // With the defaults the child follows: rotated by 90 degrees, at 50.
    VxPropertyList list;
    inst(1000)->registerProperties(&list);
    // The property speaks in degrees while the field holds radians, so 90 is stored as exactly
    // half pi.
    EXPECT_NEAR(list.findByName("Rotation")->getF32(), 90.0f, 1e-4f);
    EXPECT_EQ(inst<cGUIInstNull>(1000)->mRotation[2], kVxHalfPi);
    list.release();
}

TEST_F(InstanceTest, AlignmentAnchorsIn2DAndNotIn3D) {
    struct Case {
        u32 alignment;
        bool is3D;
        f32 x, y;
    };
    // An anchor replaces the parent's position of (100, 200) by a point of the 1280 x 720 screen:
    // 3 is the top right corner, 5 the centre and 9 the bottom right corner, where 1280 + 10 and
    // 720 + 20 give (1290, 740). 0 and 12 name no anchor, so the parent's position counts, as it
    // does for 3 in a 3D layout.
    const Case cases[] = {{3, false, 1280 + 10, 0 + 20},  {5, false, 640 + 10, 360 + 20}, {9, false, 1290, 740},
                          {0, false, 100 + 10, 200 + 20}, {12, false, 110, 220},          {3, true, 110, 220}};
    for (const Case& c : cases) {
        rGUIWriter w;
        if (c.is3D) w.setAttr(rGUI::ATTR_3D);
        bind(w,
             {{1000, -1, kNull, {floatParam("PosX", 100.0f), floatParam("PosY", 200.0f)}},
              {10, 0, kNull, {intParam("Alignment", c.alignment), floatParam("PosX", 10), floatParam("PosY", 20)}}});
        walkMatrices();
        EXPECT_EQ(inst(10)->mWorldMatrix.m[3][0], c.x) << c.alignment << c.is3D;
        EXPECT_EQ(inst(10)->mWorldMatrix.m[3][1], c.y) << c.alignment << c.is3D;
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
}

TEST_F(InstanceTest, ResolutionIndicesPropagateAndShield) {
    rGUIWriter w;
    w.setScreen(640, 360);  // the unit's 1280 x 720 doubles: index 2 gives (2, 2)
    // 1000 holds 10, which holds 11 and 12, and 12 holds 13. An instance's own index hides the
    // inherited one from everything below it.
    bind(w,
         {{1000, -1, kNull, {intParam("ResolutionAdjust", 2)}},
          {10, 0, kNull, {intParam("ResolutionAdjust", 3)}},
          {11, 1, kNull, {}},
          {12, 1, kNull, {intParam("ResolutionAdjust", 4)}},
          {13, 3, kNull, {}}});
    auto* mid = inst<cGUIInstNull>(10);
    EXPECT_EQ(mid->getInheritedResolutionAdjust(), 2u);
    EXPECT_EQ(inst<cGUIInstNull>(11)->getInheritedResolutionAdjust(), 3u);
    // An own index of 0 means that the inherited one applies. 10 now resolves to the 2 of 1000 and
    // passes it on to 11, while 12 keeps its 4 and so does what 13 inherits.
    mid->setResolutionAdjust(0);
    EXPECT_EQ(mid->getEffectiveResolutionAdjust(), 2u);
    EXPECT_EQ(inst<cGUIInstNull>(11)->getInheritedResolutionAdjust(), 2u);
    EXPECT_EQ(inst<cGUIInstNull>(12)->getEffectiveResolutionAdjust(), 4u);
    EXPECT_EQ(inst<cGUIInstNull>(13)->getInheritedResolutionAdjust(), 4u);  // shielded
    // Own index 2 scales by 2; an index past the table gives (1, 1).
    walkMatrices();
    EXPECT_EQ(inst(1000)->mWorldMatrix.m[0][0], 2.0f);
    EXPECT_EQ(inst(11)->mWorldMatrix.m[0][0], 2.0f);  // not twice
    mid->setResolutionAdjust(13);
    walkMatrices();
    // The parent 1000 is scaled by 2, yet this matrix has 1: the resolution scale follows from the
    // instance's effective index and is not multiplied down the tree.
    EXPECT_EQ(mid->mWorldMatrix.m[0][0], 1.0f);
}

TEST_F(InstanceTest, DrawPassSwitchesOnceAndRestoresTheUnitKey) {
    bind({{1000, -1, kNull, {intParam("DrawPass", 2)}},
          {10, -1, kNull, {intParam("DrawPass", 2)}},
          {11, -1, kNull, {intParam("DrawPass", 3)}}});
    mUnit.setScreenLayer(3);
    mUnit.setPriority(9);
    mCtx.begin(&mRec, false);
    mRec.mSortWord = 23;
    mCtx.mDrawPass = 0;
    // The unit's part of the sort key stands above the low five bits: the priority starts at bit 5
    // and the screen layer at bit 25. The low five bits take the target set, 23 for pass 2 and 17
    // for pass 3.
    const u32 key = (((3u << 20) + 9u) << 5) | 23u;
    EXPECT_TRUE(mCtx.setDrawPass(2));
    // Forgets the pass set by the direct call, so that the instance's own draw has a switch to
    // make and must write the key.
    mCtx.mDrawPass = 0;
    inst(1000)->draw(&mCtx);
    EXPECT_EQ(mCtx.mTargetSet, 23u);
    EXPECT_EQ(mRec.mSortWord, key);
    // Removes the unit's part of the key. If drawing 10 in the same pass wrote the key again, that
    // part would be back.
    mRec.mSortWord = 23;
    inst(10)->draw(&mCtx);  // the same pass: nothing
    EXPECT_EQ(mRec.mSortWord, 23u);
    inst(11)->draw(&mCtx);
    EXPECT_EQ(mCtx.mTargetSet, 17u);
    EXPECT_EQ(mRec.mSortWord & 0x1F, 17u);
    // Values outside 1-3 are kept but switch nothing.
    EXPECT_FALSE(mCtx.setDrawPass(7));
    EXPECT_EQ(mCtx.mTargetSet, 17u);
    EXPECT_EQ(mCtx.mDrawPass, 7u);
}

TEST_F(InstanceTest, DepthStateTakesTheStencilColumn) {
    mCtx.begin(&mRec, false);
    // These three values all end up as mode 1, whereas the states 2, 3 and 4 used below go into
    // the state id unchanged.
    for (u32 n : {0u, 5u, 9u}) {
        mCtx.setDepthState(n);
        EXPECT_EQ(mCtx.mDepthMode, 1u);
    }
    mCtx.setDepthState(3);
    EXPECT_EQ(mCtx.mSentDepthStencil, nGUI::Draw::depthStencilId(3, 0));
    // While a mask is pushed and applied, the same depth states must pick the inside column of the
    // stencil table, where column 0 was used before.
    mCtx.pushStencilMask(1);
    mCtx.applyStencilMask();
    mCtx.setDepthState(2);
    EXPECT_EQ(mCtx.mSentDepthStencil, nGUI::Draw::depthStencilId(2, nGUI::Draw::STENCIL_INSIDE));
    mCtx.popStencilMask();
    // Set after the pop, so no mask competes with it. The fixed stencil selects column 1, and the
    // reference value 5 has gone out once the depth state is set.
    mCtx.setFixedStencil(true);
    mCtx.setStencilRef(5);
    mCtx.setDepthState(4);
    EXPECT_EQ(mCtx.mSentDepthStencil, nGUI::Draw::depthStencilId(4, 1));
    EXPECT_EQ(mCtx.mSentStencilRef, 5u);
}

TEST_F(InstanceTest, ColorControl) {
    struct Case {
        std::vector<InstParam> params;
        u32 depthInside;  // colour levels seen by the child
        bool saturation;
    };
    // A level is opened for control 0 when the colour scale differs from its default. Control 1
    // switches the saturation on and opens no level.
    const Case cases[] = {
        {{intParam("ColorControl", 0)}, 0, false},  // defaults: no level
        {{intParam("ColorControl", 0), floatParam("Saturation", 0.5f)}, 1, false},
        {{intParam("ColorControl", 1), floatParam("Saturation", 0.25f)}, 0, true},
        {{floatParam("Saturation", 0.5f)}, 0, false},  // control 2: nothing
    };
    for (const Case& c : cases) {
        bind({{1000, -1, kCount, c.params}, {10, 0, kCount, {}}});
        mCtx.begin(&mRec, false);
        // beginDraw is called here without the tree walk, so the test sets the visible bit on the
        // context itself.
        mCtx.mFlags |= nGUI::Draw::FLAG_VISIBLE;
        auto* top = inst<cCountInst>(1000);
        top->beginDraw(&mCtx);
        EXPECT_EQ(mCtx.mColorDepth, c.depthInside);
        EXPECT_EQ(mCtx.mSwitchSaturation == nGUI::Draw::SW_SATURATION_ON, c.saturation);
        // Whatever changes meanwhile, the close matches the open.
        top->mColorScale[3] = 0.75f;
        // Closing must undo what beginDraw really did and not decide anew. In the first case no
        // level was opened, but the alpha of 0.75 now looks like one that was, and popping it
        // would unbalance the depth.
        top->endDraw(&mCtx);
        EXPECT_EQ(mCtx.mColorDepth, 0u);
        EXPECT_EQ(mCtx.mSwitchSaturation, nGUI::Draw::SW_SATURATION);
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
}

TEST_F(InstanceTest, BillboardFacesTheCameraAtItsOwnScale) {
    rGUIWriter w;
    w.setAttr(rGUI::ATTR_3D);
    bind(w,
         {{1000,
           -1,
           kNull,
           {floatParam("SclX", 2.0f), floatParam("SclY", 3.0f), floatParam("RotationY", 40.0f),
            floatParam("PosZ", 5.0f)}}});
    walkMatrices();
    auto* n = inst<cGUIInstNull>(1000);
    // 0.6 and 0.8 are the cosine and sine of one angle, since 0.36 + 0.64 = 1, so the camera's
    // rows have unit length and can be compared without normalizing.
    const f32 c = 0.6f, s = 0.8f;
    const VxMatrix camera = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {1, 2, 3, 1}}};
    VxMatrix out;
    ASSERT_TRUE(n->calcBillboardMatrix(&out, 1, &camera));
    // The rows are the camera's axes times the instance's own scale of 2, 3 and 1, so the first is
    // (1.2, 0, -1.6). The instance's own turn of 40 degrees leaves no trace.
    for (u32 k = 0; k < 3; ++k) {
        EXPECT_NEAR(out.m[0][k], camera.m[0][k] * 2.0f, 1e-5f);
        EXPECT_NEAR(out.m[1][k], camera.m[1][k] * 3.0f, 1e-5f);
        EXPECT_NEAR(out.m[2][k], camera.m[2][k], 1e-5f);
    }
    // The position stays that of the instance; the camera's z would be 3.
    EXPECT_NEAR(out.m[3][2], 5.0f, 1e-5f);
    // Mode 2 turns about the up axis; a vertical back axis keeps the last facing.
    ASSERT_TRUE(n->calcBillboardMatrix(&out, 2, &camera));
    EXPECT_NEAR(out.m[0][0], 2.0f * c, 1e-5f);
    EXPECT_NEAR(out.m[2][0], s, 1e-5f);
    // This camera's back axis is (0, -1, 0), which has no direction left once the height is taken
    // out. The result must equal the previous one exactly, so it is kept and not computed anew.
    const VxMatrix down = {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    VxMatrix again;
    ASSERT_TRUE(n->calcBillboardMatrix(&again, 2, &down));
    for (u32 r = 0; r < 4; ++r)
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(again.m[r][k], out.m[r][k]);
    EXPECT_FALSE(n->calcBillboardMatrix(&out, 3, &camera));
}

// ---- Scissor mask and root ----

TEST_F(InstanceTest, ScissorClipsWithinTheEnclosingMask) {
    struct Case {
        f32 outerX, outerY;
        s32 outerW, outerH;
        s32 expected[4];
    };
    // The expected values are edges, not sizes. The outer mask spans 64 to 64 + 192 = 256 and the
    // inner one 0 to 128, so 64 to 128 remains on both axes. Rectangles that do not meet give four
    // zeros, not negative extents.
    const Case cases[] = {
        {64, 64, 192, 192, {64, 64, 128, 128}},  // inner (0, 0, 128, 128) inside (64, 64, 256, 256)
        {300, 300, 50, 50, {0, 0, 0, 0}},  // disjoint
    };
    // Alone: its own rectangle.
    bind({{10, -1, kScissor, {}}});
    walkMatrices();
    mCtx.begin(&mRec, false);
    inst(10)->beginDraw(&mCtx);
    EXPECT_EQ(std::vector<s32>(mCtx.mLocalScissor, mCtx.mLocalScissor + 4), (std::vector<s32>{0, 0, 128, 128}));
    EXPECT_TRUE(mCtx.mFlags & nGUI::Draw::FLAG_SCISSOR);
    inst(10)->endDraw(&mCtx);
    EXPECT_FALSE(mCtx.mFlags & nGUI::Draw::FLAG_SCISSOR);
    mUnit.clear();
    delete mLayout;
    mLayout = nullptr;
    for (const Case& c : cases) {
        // The outer mask is placed without references, the inner one at the origin.
        const std::vector<InstParam> noRef = {boolParam("ReferencePosition", false)};
        std::vector<InstParam> outer = {floatParam("PosX", c.outerX), floatParam("PosY", c.outerY)};
        // The inner mask drops its position reference, so it stays at the origin although its
        // parent has moved.
        bind({{10, -1, kScissor, outer}, {11, 0, kScissor, noRef}});
        VxPropertyList list;
        inst(10)->registerProperties(&list);
        const s32 size[2] = {c.outerW, c.outerH};
        // The size is a pair, which the parameters of a spec cannot carry, so it is set through
        // the property after binding.
        list.findByName("Size")->setPoint(size);
        list.release();
        walkMatrices();
        mCtx.begin(&mRec, false);
        inst(10)->beginDraw(&mCtx);
        inst(11)->beginDraw(&mCtx);
        EXPECT_EQ(std::vector<s32>(mCtx.mLocalScissor, mCtx.mLocalScissor + 4),
                  std::vector<s32>(c.expected, c.expected + 4));
        // Masks are closed in the reverse order of opening, inner before outer, since each close
        // brings back the state from before its own open.
        inst(11)->endDraw(&mCtx);
        EXPECT_TRUE(mCtx.mFlags & nGUI::Draw::FLAG_SCISSOR);  // the outer mask's state is back
        inst(10)->endDraw(&mCtx);
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
}

TEST_F(InstanceTest, ScissorHitTestGrowsByScale) {
    bind({{10, -1, kScissor, {}}});
    auto* mask = inst<cGUIInstScissorMask>(10);
    mask->mSize[0] = mask->mSize[1] = 100;
    // The size was written straight into the field, so the matrix has to be marked dirty by hand.
    mask->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
    walkMatrices();
    struct Case {
        f32 x, y, scale;
        bool hit;
    };
    // The rectangle grows about its centre: 100 units at scale 2 reach from -50 to 150, and both
    // edges count as hits. -50.9 still hits, which fits a coordinate cut toward zero to -50, while
    // 151 misses.
    const Case cases[] = {{50, 50, 1, true},   {100, 100, 1, true}, {-1, 50, 1, false},  {-50, -50, 2, true},
                          {150, 150, 2, true}, {151, 50, 2, false}, {-50.9f, 0, 2, true}};
    for (const Case& c : cases)
        EXPECT_EQ(mask->hitTest(VxVector4{c.x, c.y, 0, 0}, c.scale, nullptr, nullptr), c.hit) << c.x << " " << c.scale;
}

TEST_F(InstanceTest, RootEventsReachTheUnit) {
    rGUIWriter w;
    // The flow goes into the writer before bind, because bind builds the bytes.
    w.flowSequence(0, 0, 0, 0, 2, 0, rGUI::kNone, 0);
    w.flowStep(42, 2, "play", 0);
    w.setStartStep(0);
    bind(w, {{10, -1, kNull, {}}});
    mUnit.setPlay(1);
    // The unit has to be playing and stepped once so that a step is current; the event is reported
    // together with that step's id.
    mUnit.stepFlow(1.0f);
    VxPropertyList list;
    root()->registerProperties(&list);
    list.findByName("Event07")->invoke();
    list.release();
    ASSERT_EQ(mUnit.mEvents.size(), 1u);
    // The step's id 42 comes first, then the 7 taken from the property Event07.
    EXPECT_EQ(mUnit.mEvents[0], std::make_pair(42u, 7u));
    // Without a current step nothing is raised.
    auto* r = static_cast<cGUIInstRoot*>(root());
    // Cuts the root off from its unit, so the event has nowhere to go and the count stays at 1.
    r->mpGUI = nullptr;
    r->raiseEvent(3);
    EXPECT_EQ(mUnit.mEvents.size(), 1u);
}

TEST_F(InstanceTest, PropertyListsByClass) {
    bind({{10, -1, kNull, {}}, {11, -1, kScissor, {}}});
    VxPropertyList nullList, maskList;
    inst(10)->registerProperties(&nullList);
    inst(11)->registerProperties(&maskList);
    // Checked in both directions: a null offers these three properties and a scissor mask does
    // not. The second loop makes sure that the mask still has the placement and colour properties
    // next to its own size.
    for (const char* name : {"DrawPass", "DepthState", "ResolutionAdjust"}) {
        EXPECT_NE(nullList.findByName(name), nullptr) << name;
        EXPECT_EQ(maskList.findByName(name), nullptr) << name;
    }
    for (const char* name : {"Alignment", "ColorScale", "AmbientColor", "Enable", "Size"})
        EXPECT_NE(maskList.findByName(name), nullptr) << name;
    nullList.release();
    maskList.release();
}

}  // namespace instance_test
