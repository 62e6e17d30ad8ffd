// Object roots: frames, sequences, priority order, the draw list, names,
// and nested animations.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/draw/cDraw.h"

namespace anim_test {

namespace {

// Writes a small GUI layout into memory, loads it, and checks the object trees that its animations
// produce: sequence playback, the flat draw list, name lookup, sibling order, hiding, nested
// animations and texture set cells. The fixture serialises four animations into one layout; build
// turns an animation id into a live tree, and release frees that tree again. Object pointers taken
// from a tree are good only until the next build or the end of the test. The two GuiAnim tests
// link bare objects by hand and need neither layout nor fixture.
constexpr u32 N = rGUI::kNone;

// Animation 1: root - A (polygon, PosX track in sequence 5, looping 10..59)
//                   - B (colour adjust) - C (polygon).
// Animation 2: a root alone. Animation 3: root - child animation root whose
// word names animation 3 itself.
class AnimTest : public ::testing::Test {
protected:
    // The assertion on the load ends SetUp early when the bytes are rejected. gtest then skips the
    // test body but still runs TearDown, which copes because release returns at once while mRoot
    // is null.
    void SetUp() override {
        mGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        rGUIWriter w;
        w.extension(std::vector<u8>(16, 0));
        const u32 seq = w.sequence(5, "run");
        w.sequence(6, "idle");
        // Sibling and child links are absolute indices into one object table shared by the four
        // animations, so the current count is taken as the base before any object is added. Here A
        // lands at first + 1, B at first + 2 and C at first + 3; inserting an object means
        // shifting the links after it.
        const u32 first = w.count(rGUI::T_OBJECT);
        const u32 root = cGUIObjRoot::DTI.getId(), poly = cGUIObjPolygon::DTI.getId();
        auto none = [&] {
            // Animation 1 has two sequences, and an object needs one entry for each, adjacent and
            // in the order of the sequences. Both are empty here, and the index of the first is
            // what the object stores.
            const u32 at = w.objectSequence(0, 0, 0, 0, 0, 0, 0);
            w.objectSequence(0, 0, 0, 0, 0, 0, 0);
            return at;
        };
        w.object(0, 0, 0, N, first + 1, "root", root, 0, none(), N);
        // The key values equal the key frames, 0 at frame 0 and 60 at frame 60, so the
        // interpolated PosX is the frame number itself. The playback test depends on this: a
        // position of 3 proves that the track was evaluated at frame 3.
        const u32 k0 = w.key(0, 3, 0);
        w.key(60, 3, 0);
        const u32 track = w.track(2, 2, 0, "PosX", k0, w.floats({0.0f, 60.0f}));
        // The first entry carries the track for sequence 5; the empty one after it belongs to
        // sequence 6, which is why switching to that sequence stops A.
        const u32 aSeq = w.objectSequence(1, 0, 1, 10, 59, 0, track);
        w.objectSequence(0, 0, 0, 0, 0, 0, 0);
        w.object(11, 0, 1, first + 2, N, "A", poly, 0, aSeq, N);
        w.object(12, 0, 0, N, first + 3, "B", cGUIObjColorAdjust::DTI.getId(), 0, none(), N);
        w.object(13, 0, 0, N, N, "C", poly, 0, none(), N);
        // The object count of 4 and the sequence count of 2 have to agree with what was written
        // above, starting at first and seq.
        w.animation(1, 4, 2, 0, 1, first, "main", seq);

        const u32 lone = w.count(rGUI::T_OBJECT);
        w.object(0, 0, 0, N, N, "root", root, 0, w.objectSequence(0, 0, 0, 0, 0, 0, 0), N);
        w.animation(2, 1, 1, 0, 0, lone, "lone", seq);

        const u32 self = w.count(rGUI::T_OBJECT);
        w.object(0, 0, 0, N, self + 1, "root", root, 0, w.objectSequence(0, 0, 0, 0, 0, 0, 0), N);
        // The last argument is interpreted by the object's class. Here it is the id of the
        // animation to nest; for the texture sets below it is the value returned by extension, and
        // N means there is no parameter.
        w.object(30, 0, 0, N, N, "nest", cGUIObjChildAnimationRoot::DTI.getId(), 0,
                 w.objectSequence(0, 0, 0, 0, 0, 0, 0), 3);
        w.animation(3, 2, 1, 0, 0, self, "self", seq);

        // Animation 4: three texture sets, one with three cells, one whose
        // cells run past its block, one whose strip runs past the buffer.
        auto cellBlock = [&](u32 count, u32 firstVertex, u32 cells) {
            // A block is an 8-byte header, the cell count and the first vertex, followed by 16
            // bytes per cell: left, top, right, bottom. Cell 1 becomes {10, 0, 20, 10}. The count
            // in the header is passed separately from the number of cells stored, so that the two
            // can disagree.
            std::vector<u8> b(8 + 16 * cells, 0);
            std::memcpy(b.data(), &count, 4);
            std::memcpy(b.data() + 4, &firstVertex, 4);
            for (u32 i = 0; i < cells; ++i) {
                const f32 cell[4] = {10.0f * static_cast<f32>(i), 0, 10.0f * static_cast<f32>(i + 1), 10};
                std::memcpy(b.data() + 8 + 16 * i, cell, 16);
            }
            return w.extension(b);
        };
        // The second block claims 500 cells, which would take 8000 bytes, but stores a single one
        // of 16 bytes.
        const u32 good = cellBlock(3, 0, 3), shortBlock = cellBlock(500, 0, 1), pastBuffer = cellBlock(3, 8, 3);
        // Twenty vertices of 24 bytes. The 16 strip vertices of three cells fit when they start at
        // vertex 0, but not from vertex 8, since 8 + 16 = 24.
        w.setVertexBlock(std::vector<u8>(24 * 20, 0));
        const u32 sets = w.count(rGUI::T_OBJECT);
        const u32 setClass = cGUIObjTextureSet::DTI.getId();
        w.object(0, 0, 0, N, sets + 1, "root", root, 0, w.objectSequence(0, 0, 0, 0, 0, 0, 0), N);
        w.object(41, 0, 0, sets + 2, N, "good", setClass, 0, w.objectSequence(0, 0, 0, 0, 0, 0, 0), good);
        w.object(42, 0, 0, sets + 3, N, "short", setClass, 0, w.objectSequence(0, 0, 0, 0, 0, 0, 0), shortBlock);
        w.object(43, 0, 0, N, N, "past", setClass, 0, w.objectSequence(0, 0, 0, 0, 0, 0, 0), pastBuffer);
        w.animation(4, 4, 1, 0, 0, sets, "sets", seq);

        std::vector<u8> bytes = w.build();
        mLayout = new rGUI();
        ASSERT_TRUE(mLayout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << mLayout->getError();
        mLayout->addRef();
    }
    void TearDown() override {
        // The tree was created from the layout, so it goes first, then the layout, and the GUI
        // system last.
        release();
        delete mLayout;
        delete mGui;
    }
    // Frees the previous tree before creating the new one, so a test that builds twice must look
    // its objects up again. An id the layout does not contain leaves mRoot null, and obj may not
    // be called then.
    cGUIObjRoot* build(u32 id) {
        release();
        mRoot = cGUIObjRoot::createAnimation(nullptr, mLayout, id, &mObjects, 0);
        return mRoot;
    }
    void release() {
        if (!mRoot) return;
        // freeWork is a member of the root class, but the object array is freed only after its own
        // root has been deleted, so a spare root makes the call.
        cGUIObjRoot keep;
        delete mRoot;
        keep.freeWork(mObjects);
        mRoot = nullptr;
        mObjects = nullptr;
    }
    cGUIObject* obj(const char* name) { return mRoot->findObjectByName(name); }
    // The cast is unchecked: the name must exist and belong to an object derived from cGUIObj2D.
    cGUIObj2D* placed(const char* name) { return static_cast<cGUIObj2D*>(obj(name)); }
    // Flattens the list into (kind, object id) pairs. The walk has no count and stops only at
    // DRAW_END, which is kept as {DRAW_END, N} because it has no object. An animation without
    // drawables has a null list, so this must not be called for one.
    std::vector<std::pair<u32, u32>> drawList() {
        mRoot->buildDrawList();
        std::vector<std::pair<u32, u32>> out;
        for (auto* e = static_cast<const cGUIObjRoot::DrawEntry*>(mRoot->mpDrawList);; ++e) {
            out.emplace_back(e->mKind, e->mpObject ? e->mpObject->mId : N);
            if (e->mKind == cGUIObjRoot::DRAW_END) break;
        }
        return out;
    }

    sGUI* mGui = nullptr;
    rGUI* mLayout = nullptr;
    cGUIObjRoot* mRoot = nullptr;
    cGUIObject** mObjects = nullptr;
};

class CountingHide : public cGUIObjNull {
public:
    void onHide() override { ++mHides; }
    u32 mHides = 0;
};

}  // namespace

TEST_F(AnimTest, TreeAndNames) {
    ASSERT_NE(build(1), nullptr);
    // The root itself is counted along with A, B and C.
    EXPECT_EQ(mRoot->getObjectCount(), 4u);
    EXPECT_EQ(obj("A")->mId, 11u);
    EXPECT_EQ(obj("A")->mpParent, mRoot);
    EXPECT_EQ(obj("C")->mpParent, obj("B"));
    EXPECT_EQ(mRoot->findObjectByName("root"), nullptr);  // entry 0 is not searched
    // Names are compared with regard to case.
    EXPECT_EQ(mRoot->findObjectByName("a"), nullptr);
    EXPECT_EQ(build(9), nullptr);
}

TEST_F(AnimTest, FramesLoopsAndSequences) {
    ASSERT_NE(build(1), nullptr);
    cGUIObj2D* a = placed("A");
    mRoot->setSequence(5);
    EXPECT_EQ(mRoot->getSequenceId(), 5u);
    // Selecting a sequence puts the object on frame 0 and evaluates its track at once, without
    // waiting for an update.
    EXPECT_EQ(a->mFrame, 0.0f);
    EXPECT_EQ(a->mPos[0], 0.0f);
    mRoot->update(3.0f);
    EXPECT_EQ(a->mFrame, 3.0f);
    EXPECT_FLOAT_EQ(a->mPos[0], 3.0f);
    EXPECT_TRUE(mRoot->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING);
    EXPECT_EQ(obj("C")->mFrame, -1.0f);  // no tracks: no frames

    // A reset object shows frame 0 first, whatever the elapsed time.
    a->resetAnimation();
    mRoot->update(100.0f);
    EXPECT_EQ(a->mFrame, 0.0f);
    EXPECT_EQ(a->mPos[0], 0.0f);
    // End 59, loop start 10.
    a->mFrame = 59.5f;
    // 59.5 + 1 = 60.5 passes the end, and 60.5 mod 60 + 10 gives 10.5, so the fraction survives
    // the loop.
    mRoot->update(1.0f);
    EXPECT_FLOAT_EQ(a->mFrame, 10.5f);
    EXPECT_FLOAT_EQ(a->mPos[0], 10.5f);

    // setFrame to the current frame changes nothing; another frame holds for
    // one update.
    a->setFrame(10.5f, false);
    EXPECT_FALSE(a->mFlags & cGUIObject::FLAG_FRAME_SET);
    a->setFrame(30.0f, false);
    EXPECT_FLOAT_EQ(a->mPos[0], 30.0f);
    // This update uses up the hold left by setFrame, and the next one advances normally to 31.
    mRoot->update(1.0f);
    EXPECT_EQ(a->mFrame, 30.0f);
    mRoot->update(1.0f);
    EXPECT_EQ(a->mFrame, 31.0f);
    a->setFrame(125.0f, true);  // wrapped: 125 mod 60 + 10
    EXPECT_EQ(a->mFrame, 15.0f);

    // An unknown sequence clears the current one and leaves the objects.
    mRoot->setSequence(77);
    EXPECT_EQ(mRoot->getSequenceId(), N);
    EXPECT_EQ(a->mFrame, 15.0f);
    // The idle sequence stops A's animation.
    mRoot->setSequence(6);
    mRoot->update(5.0f);
    // -1 marks an object that has no animation running, the same value C has from the start.
    EXPECT_EQ(a->mFrame, -1.0f);
}

TEST_F(AnimTest, DrawListFollowsVisibilityAndDrawables) {
    ASSERT_NE(build(1), nullptr);
    using P = std::vector<std::pair<u32, u32>>;
    constexpr u32 O = cGUIObjRoot::DRAW_OPEN, C = cGUIObjRoot::DRAW_CLOSE, E = cGUIObjRoot::DRAW_END;
    // Opens and closes nest like brackets: C lies between the open and the close of its parent B,
    // while A is closed before B opens.
    EXPECT_EQ(drawList(), (P{{O, 11}, {C, 11}, {O, 12}, {O, 13}, {C, 13}, {C, 12}, {E, N}}));
    obj("C")->setVisible(false);
    EXPECT_TRUE(mRoot->isDrawListDirty());
    EXPECT_EQ(drawList(), (P{{O, 11}, {C, 11}, {O, 12}, {C, 12}, {E, N}}));
    static_cast<cGUIObjPolygon*>(obj("A"))->setVertexAlpha(0);  // not drawable
    obj("C")->setVisible(true);
    // mpObjects follows the order of the layout, so index 2 is B. Hiding B also takes out C, which
    // is visible itself.
    mRoot->mpObjects[2]->setVisible(false);
    EXPECT_EQ(drawList(), (P{{E, N}}));

    // Priorities order siblings; equal ones keep their order.
    static_cast<cGUIObjPolygon*>(obj("A"))->setVertexColor(0xFFFFFFFFu);
    mRoot->mpObjects[2]->setVisible(true);
    ASSERT_NE(build(1), nullptr);
    obj("A")->mPriority = 3;
    // Writing mPriority directly does not reorder anything; the flag asks the next update to sort
    // the children. The lower priority comes first, so A with 3 moves behind B with 0.
    mRoot->mFlags |= cGUIObject::FLAG_SORT;
    mRoot->update(0.0f);
    EXPECT_EQ(drawList(), (P{{O, 12}, {O, 13}, {C, 13}, {C, 12}, {O, 11}, {C, 11}, {E, N}}));

    // Without drawables there is no list, and drawing does nothing.
    ASSERT_NE(build(2), nullptr);
    EXPECT_EQ(mRoot->mpDrawList, nullptr);
    mRoot->draw(nullptr);
}

TEST_F(AnimTest, TransparentFadeRecordsNoDrawAndKeepsItsChildren) {
    // A full-screen fade over the panel C: at alpha 0 it records nothing,
    // and C beside it is drawn as before.
    ASSERT_NE(build(1), nullptr);
    auto* fade = static_cast<cGUIObjPolygon*>(obj("A"));
    fade->setSize(nGUI::Float2{1024.0f, 768.0f});
    fade->setVertexColor(0x00000000u);
    auto drawOnce = [&] {
        // The recorder and the context are fresh for each call, so the counts cover one drawing of
        // the tree only. Reading the log from index 0 up to getDrawCount works only while there
        // are at most sixteen draws, because older ones are dropped.
        cDraw recorder;
        nGUI::Draw context;
        context.begin(&recorder, false);
        mRoot->draw(&context);
        std::vector<u32> counts;
        for (u32 i = 0; i < context.getDrawCount(); ++i) counts.push_back(context.getDraw(i).mCount);
        return counts;
    };
    mGui->beginFrame();
    EXPECT_EQ(drawOnce(), (std::vector<u32>{4}));  // C alone
    // A skipped polygon does not take any vertex memory of the frame either.
    EXPECT_EQ(fade->mVertexRecord.isAllocated(), false);
    // The faintest step of the fade is drawn, in front of C as in the tree.
    fade->setVertexAlpha(1);
    EXPECT_EQ(drawOnce(), (std::vector<u32>{4, 4}));
    EXPECT_TRUE(fade->mVertexRecord.isAllocated());
    // One corner above 0 is enough: a gradient fade is drawn whole.
    fade->setVertexAlpha(0);
    EXPECT_EQ(drawOnce(), (std::vector<u32>{4}));
    VxPropertyList list;
    fade->registerProperties(&list);
    // The top byte of the colour is alpha, so this gives one corner an alpha of 1 and leaves the
    // others at 0.
    list.findByName("VertexColorRB")->setColor(0x01000000u);
    EXPECT_EQ(drawOnce(), (std::vector<u32>{4, 4}));
    mGui->endFrame();
}

TEST(GuiAnim, SortKeepsEqualPrioritiesInOrder) {
    cGUIObjRoot root;
    const u16 prio[] = {2, 1, 2, 0, 1};
    cGUIObject* prev = nullptr;
    for (u32 i = 0; i < 5; ++i) {
        auto* o = new cGUIObjNull();
        o->mId = i;
        o->mPriority = prio[i];
        // The first object hangs on the root, and later ones are chained to the object before
        // them.
        if (prev)
            prev->setNextSibling(o);
        else
            root.setFirstChild(o);
        prev = o;
    }
    root.sortChildren();
    std::vector<u32> ids;
    for (cGUIObject* c = root.mpChild; c; c = c->mpNext) ids.push_back(c->mId);
    // The ids are the original positions. Priority 0 belongs to 3, priority 1 to 1 and 4, priority
    // 2 to 0 and 2, and within a group the lower id stays in front.
    EXPECT_EQ(ids, (std::vector<u32>{3, 1, 4, 0, 2}));
    EXPECT_FALSE(root.mFlags & cGUIObject::FLAG_SORT);
}

TEST(GuiAnim, HidingTellsEveryDescendantOnce) {
    // A deep chain with a side branch: no recursion, each heard once.
    cGUIObjRoot root;
    std::vector<CountingHide*> all;
    cGUIObject* parent = &root;
    for (u32 i = 0; i < 2000; ++i) {
        auto* o = new CountingHide();
        auto* side = new CountingHide();
        // Each level gets two children, and the chain continues under the first, so side is a
        // sibling of o and not its descendant.
        parent->setFirstChild(o);
        o->setNextSibling(side);
        all.push_back(o);
        all.push_back(side);
        parent = o;
    }
    all[0]->setVisible(false);
    EXPECT_EQ(all[0]->mHides, 1u);
    // all[1] sits beside the hidden object and hears nothing; the hidden object itself counts as
    // told.
    for (CountingHide* o : all) EXPECT_EQ(o->mHides, o == all[1] ? 0u : 1u);
}

TEST_F(AnimTest, NestedAnimationsStopAtTheNestingLimit) {
    // Animation 3 nests itself: built down to the limit, then refused.
    ASSERT_NE(build(3), nullptr);
    u32 levels = 0;
    // Counts the nested roots below mRoot, not mRoot itself. The deepest nest object has a null
    // mpChildRoot, which ends the loop.
    for (cGUIObjRoot* r = mRoot; r;) {
        auto* nest = static_cast<cGUIObjChildAnimationRoot*>(r->mpObjects[1]);
        r = nest->mpChildRoot;
        if (r) ++levels;
    }
    EXPECT_EQ(levels, cGUIObjRoot::kMaxNesting);
    mRoot->setOwnerId(44);
    auto* nest = static_cast<cGUIObjChildAnimationRoot*>(mRoot->mpObjects[1]);
    // The owner id set on the outer root is handed down to the nested one.
    EXPECT_EQ(nest->mpChildRoot->mOwnerId, 44u);
    // Bounds, picking and frames of the deepest tree end without recursion
    // problems.
    nGUI::Box b;
    mRoot->getTreeBounds(&b);
    EXPECT_EQ(mRoot->pick(VxVector4{0, 0, 0, 0}, 1.0f, nullptr), N);
}

TEST_F(AnimTest, TextureSetCellsAreCheckedAgainstBlockAndBuffer) {
    ASSERT_NE(build(4), nullptr);
    auto* good = static_cast<cGUIObjTextureSet*>(obj("good"));
    EXPECT_EQ(good->mCellNum, 3u);  // 16 strip vertices fit the 20 of the buffer
    ASSERT_NE(good->mpCell, nullptr);
    // Four floats per cell, so index 4 is the left edge of cell 1.
    EXPECT_EQ(good->mpCell[4], 10.0f);
    EXPECT_NE(good->mpVertexBuffer, nullptr);
    for (const char* bad : {"short", "past"}) {
        auto* s = static_cast<cGUIObjTextureSet*>(obj(bad));
        EXPECT_EQ(s->mCellNum, 0u) << bad;
        EXPECT_EQ(s->mpCell, nullptr) << bad;
    }
}

TEST_F(AnimTest, ChildAnimationRootRunsItsNestedTree) {
    cGUIObjChildAnimationRoot child;
    // The layout has to be set before the parameter, because setResourceParam creates the nested
    // tree from it at once.
    child.mpLayout = mLayout;
    child.setResourceParam(1);
    ASSERT_NE(child.mpChildRoot, nullptr);
    EXPECT_EQ(child.getChildSequenceId(), N);
    child.setChildSequenceId(5);
    EXPECT_EQ(child.getChildSequenceId(), 5u);
    auto* a = static_cast<cGUIObj2D*>(child.mpChildRoot->findObjectByName("A"));
    child.update(4.0f);
    EXPECT_EQ(child.mChildAnimFrame, 4.0f);
    EXPECT_EQ(a->mFrame, 4.0f);
    EXPECT_TRUE(child.mFlags & cGUIObject::FLAG_MATRIX_DIRTY);
    child.setChildAnimFrame(20);
    // The frame set on the child root reaches the nested objects immediately, tracks included.
    EXPECT_EQ(a->mFrame, 20.0f);
    EXPECT_FLOAT_EQ(a->mPos[0], 20.0f);
    child.resetAnimation();
    EXPECT_EQ(child.mChildAnimFrame, 0.0f);
    EXPECT_EQ(a->mFrame, -1.0f);
}

}  // namespace anim_test
