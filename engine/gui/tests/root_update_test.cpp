// The per-frame update of an object root visits only the objects that have
// work to do; what every other object carries (a dirty matrix, children to
// sort, a switch to animating, a nested tree to run) must still reach the
// next update, and nothing may reach it earlier than a visit of every object
// in table order would let it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "testing/GuiUpdateVisitingEvery.h"

namespace root_update_test {

namespace {

constexpr u32 N = rGUI::kNone;
const VxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Animation 1, in table order (the layout stores parents first), with
// sequences 5 to 8 (7 animates nothing):
//   0 root: sequence 8 fires its event 0 at frame 3
//   1 A   polygon: sequence 5 drives PosX (0 to 60 over frames 0 to 60),
//         looping 10..59
//   2 G   null, the parent of C and D
//   3 C   polygon: sequence 6 drives its Priority (0, and 3 from frame 2)
//   4 D   polygon, never animated
//   5 K   child animation root without a nested tree
// Animation 2: root - E (null; sequence 5 drives PosY), nested in K.
class RootUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        mGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        rGUIWriter w;
        const u32 seq = w.sequence(5, "run");
        w.sequence(6, "other");
        w.sequence(7, "rest");
        w.sequence(8, "event");
        const u32 root = cGUIObjRoot::DTI.getId(), poly = cGUIObjPolygon::DTI.getId();
        // An object's records for sequences 5 to 8: tracks in one of them
        // (index), none in the others.
        auto sequences = [&](u32 index, u8 flags, u16 loopStart, u16 last, u32 track) {
            u32 at = 0;
            for (u32 i = 0; i < 4; ++i) {
                const u32 r = i == index ? w.objectSequence(flags, 0, 1, loopStart, last, 0, track)
                                         : w.objectSequence(0, 0, 0, 0, 0, 0, 0);
                if (i == 0) at = r;
            }
            return at;
        };
        auto still = [&] { return sequences(N, 0, 0, 0, 0); };
        // Priority 0 at frame 0, the value from the given frame on.
        auto priorityInSequence6 = [&](u32 frame, u32 value) {
            const u32 key = w.key(0, 0, 0);
            w.key(frame, 0, 0);
            return sequences(1, 0, 0, 9, w.track(1, 2, 0, "Priority", key, w.words({0, value})));
        };
        const u32 first = w.count(rGUI::T_OBJECT);
        const u32 eventKey = w.key(3, 2, 0);
        const u32 rootSeq = sequences(3, 0, 0, 9, w.track(12, 1, 0, "Event00", eventKey, w.words({0})));
        w.object(0, 0, 1, N, first + 1, "root", root, 0, rootSeq, N);
        const u32 aKey = w.key(0, 3, 0);
        w.key(60, 3, 0);
        const u32 aSeq = sequences(0, 1, 10, 59, w.track(2, 2, 0, "PosX", aKey, w.floats({0.0f, 60.0f})));
        w.object(11, 0, 1, first + 2, N, "A", poly, 0, aSeq, N);
        w.object(12, 0, 0, first + 5, first + 3, "G", cGUIObjNull::DTI.getId(), 0, still(), N);
        w.object(13, 0, 1, first + 4, N, "C", poly, 0, priorityInSequence6(2, 3), N);
        w.object(14, 0, 0, N, N, "D", poly, 0, still(), N);
        w.object(30, 0, 0, N, N, "K", cGUIObjChildAnimationRoot::DTI.getId(), 0, still(), N);
        w.animation(1, 6, 4, 0, 4, first, "main", seq);

        const u32 nested = w.count(rGUI::T_OBJECT);
        w.object(0, 0, 0, N, nested + 1, "root", root, 0, still(), N);
        const u32 eKey = w.key(0, 3, 0);
        w.key(30, 3, 0);
        const u32 eSeq = sequences(0, 0, 0, 30, w.track(2, 2, 0, "PosY", eKey, w.floats({0.0f, 30.0f})));
        w.object(21, 0, 1, N, N, "E", cGUIObjNull::DTI.getId(), 0, eSeq, N);
        w.animation(2, 2, 4, 0, 1, nested, "nested", seq);

        const std::vector<u8> bytes = w.build();
        mLayout = new rGUI();
        ASSERT_TRUE(mLayout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << mLayout->getError();
        mLayout->addRef();
    }
    void TearDown() override {
        for (Tree& t : mTrees) release(t);
        delete mLayout;
        delete mGui;
    }

    struct Tree {
        cGUIObjRoot* mpRoot = nullptr;
        cGUIObject** mpObjects = nullptr;
    };
    static void release(Tree& t) {
        if (!t.mpRoot) return;
        cGUIObjRoot keep;
        delete t.mpRoot;
        keep.freeWork(t.mpObjects);
        t = Tree{};
    }
    cGUIObjRoot* build(uGUI* unit = nullptr) {
        mTrees.emplace_back();
        Tree& t = mTrees.back();
        t.mpRoot = cGUIObjRoot::createAnimation(unit, mLayout, 1, &t.mpObjects, 0);
        return t.mpRoot;
    }
    static cGUIObject* at(cGUIObjRoot* root, u32 i) { return root->mpObjects[i]; }
    static cGUIObjChildAnimationRoot* nest(cGUIObjRoot* root) {
        return static_cast<cGUIObjChildAnimationRoot*>(at(root, 5));
    }
    // Writes a property by name, as a layout or a track would; false when
    // the object has no such property.
    static bool write(cGUIObject* o, const char* name, f32 v) {
        VxPropertyList list;
        o->registerProperties(&list);
        VxProperty* p = list.findByName(name);
        if (!p) {
            list.release();
            return false;
        }
        if (p->getType() == VX_TYPE_F32)
            p->setF32(v);
        else if (p->getType() == VX_TYPE_BOOL)
            p->setU8(v != 0.0f ? 1 : 0);
        else
            p->setU32(static_cast<u32>(v));
        list.release();
        return true;
    }
    // The matrix pass as the owning instance runs it.
    static void matrices(cGUIObjRoot* root) {
        if (root->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING) root->updateWorldMatrices(kIdentity, false);
    }
    // The running order of G's children, by id.
    static std::vector<u32> order(const cGUIObject* parent) {
        std::vector<u32> ids;
        for (const cGUIObject* c = parent->mpChild; c; c = c->mpNext) ids.push_back(c->mId);
        return ids;
    }
    // A tree at rest in sequence 7: matrices computed, nothing pending.
    cGUIObjRoot* settled() {
        cGUIObjRoot* root = build();
        root->setSequence(7);
        root->update(1.0f);
        root->update(1.0f);
        root->update(1.0f);
        matrices(root);
        EXPECT_FALSE(root->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING);
        root->buildDrawList();
        return root;
    }

    sGUI* mGui = nullptr;
    rGUI* mLayout = nullptr;
    std::vector<Tree> mTrees;
};

// Each change, made on a tree at rest, must show in the next update (and,
// where it reaches a later pass, there): each row fails when the root is
// not told of it.
TEST_F(RootUpdateTest, WhatAnIdleObjectCarriesReachesTheNextUpdate) {
    struct Case {
        const char* mName;
        std::function<void(cGUIObjRoot*)> mChange;
        std::function<void(cGUIObjRoot*)> mCheck;
    };
    const Case cases[] = {
        {"a moved idle object asks for the matrix pass",
         [](cGUIObjRoot* r) { ASSERT_TRUE(write(at(r, 4), "PosX", 25.0f)); },
         [](cGUIObjRoot* r) {
             EXPECT_TRUE(r->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING);
             matrices(r);
             EXPECT_EQ(at(r, 4)->mWorldMatrix.m[3][0], 25.0f);
         }},
        {"a reset idle object asks for the matrix pass", [](cGUIObjRoot* r) { at(r, 3)->resetAnimation(); },
         [](cGUIObjRoot* r) { EXPECT_TRUE(r->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING); }},
        {"a new priority of an idle object re-sorts its siblings",
         [](cGUIObjRoot* r) { ASSERT_TRUE(write(at(r, 3), "Priority", 7.0f)); },
         [](cGUIObjRoot* r) {
             EXPECT_EQ(order(at(r, 2)), (std::vector<u32>{14, 13}));
             EXPECT_TRUE(r->isDrawListDirty());
         }},
        {"initial values re-applied ask the parent for a sort",
         [](cGUIObjRoot* r) {
             at(r, 3)->mPriority = 9;  // as a layout value would leave it
             at(r, 3)->applyInitialValues();
         },
         [](cGUIObjRoot* r) {
             EXPECT_EQ(order(at(r, 2)), (std::vector<u32>{14, 13}));
         }},
        {"a sequence that animates an idle object advances it", [](cGUIObjRoot* r) { r->setSequence(5); },
         [](cGUIObjRoot* r) {
             r->update(2.0f);
             EXPECT_EQ(at(r, 1)->mFrame, 3.0f);
             EXPECT_EQ(static_cast<cGUIObj2D*>(at(r, 1))->mPos[0], 3.0f);
         }},
        {"a nested tree built later runs with its owner",
         [](cGUIObjRoot* r) {
             nest(r)->setResourceParam(2);
             ASSERT_NE(nest(r)->mpChildRoot, nullptr);
             nest(r)->mpChildRoot->setSequence(5);
         },
         [](cGUIObjRoot* r) {
             EXPECT_EQ(nest(r)->mChildAnimFrame, 1.0f);
             EXPECT_EQ(nest(r)->mpChildRoot->mpObjects[1]->mFrame, 1.0f);
             EXPECT_TRUE(at(r, 5)->mFlags & cGUIObject::FLAG_MATRIX_DIRTY);
         }},
        {"a new resolution index of the root asks for the matrix pass",
         [](cGUIObjRoot* r) { r->setInheritedResolutionAdjust(4); },
         [](cGUIObjRoot* r) { EXPECT_TRUE(r->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        cGUIObjRoot* root = settled();
        c.mChange(root);
        root->update(1.0f);
        c.mCheck(root);
    }
}

// With nothing told, an update at rest changes nothing, and the matrix
// pass after it has nothing to do.
TEST_F(RootUpdateTest, ATreeAtRestStaysAtRest) {
    cGUIObjRoot* root = settled();
    const VxMatrix before = at(root, 4)->mWorldMatrix;
    for (u32 i = 0; i < 5; ++i) root->update(1.0f);
    EXPECT_FALSE(root->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING);
    EXPECT_FALSE(root->isDrawListDirty());
    EXPECT_EQ(std::memcmp(&before, &at(root, 4)->mWorldMatrix, sizeof before), 0);
}

// C's Priority track (sequence 6) asks its parent G for a sort while the
// update has passed G already: a visit of every object in table order sees
// it only in the next update, so the new order shows one update later.
TEST_F(RootUpdateTest, ASortAskedForBehindTheVisitWaitsForTheNextUpdate) {
    cGUIObjRoot* root = build();
    root->setSequence(6);
    EXPECT_EQ(order(at(root, 2)), (std::vector<u32>{13, 14}));
    root->update(1.0f);  // frame 1: priority 0
    root->buildDrawList();
    root->update(1.0f);  // frame 2: priority 3
    EXPECT_EQ(static_cast<u32>(at(root, 3)->mPriority), 3u);
    EXPECT_EQ(order(at(root, 2)), (std::vector<u32>{13, 14}));
    EXPECT_FALSE(root->isDrawListDirty());
    root->update(1.0f);
    EXPECT_EQ(order(at(root, 2)), (std::vector<u32>{14, 13}));
    EXPECT_TRUE(root->isDrawListDirty());
}

// A unit whose root events run the test's code.
class EventUnit : public uGUI {
public:
    void onRootEvent(u32, u32, u32 n) override {
        if (n == 0 && mOnEvent) mOnEvent();
    }
    std::function<void()> mOnEvent;
};

// The root's event (sequence 8, frame 3) changes an idle object while the
// update runs, with the tree at rest before it: D and C's parent G come
// after the root in the table, so this very update finds what changed.
TEST_F(RootUpdateTest, WhatAnEventChangesFurtherOnCountsInTheSameUpdate) {
    struct Case {
        const char* mName;
        std::function<void(cGUIObjRoot*)> mEvent;
        std::function<void(cGUIObjRoot*)> mCheck;
    };
    const Case cases[] = {
        {"a moved object asks for the matrix pass", [](cGUIObjRoot* r) { write(at(r, 4), "PosX", 9.0f); },
         [](cGUIObjRoot* r) { EXPECT_TRUE(r->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING); }},
        {"a re-ranked object is sorted among its siblings", [](cGUIObjRoot* r) { write(at(r, 3), "Priority", 2.0f); },
         [](cGUIObjRoot* r) {
             EXPECT_EQ(order(at(r, 2)), (std::vector<u32>{14, 13}));
             EXPECT_TRUE(r->isDrawListDirty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EventUnit unit;
        cGUIObjRoot* root = build(&unit);
        root->setSequence(8);
        root->update(1.0f);
        root->update(1.0f);
        matrices(root);
        root->buildDrawList();
        ASSERT_FALSE(root->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING);
        u32 events = 0;
        unit.mOnEvent = [&] {
            ++events;
            c.mEvent(root);
        };
        root->update(1.0f);
        EXPECT_EQ(events, 1u);
        c.mCheck(root);
    }
}

// The plain update of every object (testing/), run side by side with the
// root's own update on a twin tree: through a seeded run of frames, matrix
// passes, sequence switches and writes, every visible field of both trees
// stays the same.
using guitest::updateVisitingEvery;

std::string describe(const cGUIObjRoot* root) {
    std::string out = "root " + std::to_string(root->mRootFlags) + " seq " + std::to_string(root->getSequenceId());
    auto put = [&](const cGUIObject* o) {
        out += " | " + std::to_string(o->mId) + " f" + std::to_string(o->mFrame) + " x" + std::to_string(o->mFlags) +
            " p" + std::to_string(o->mPriority) + " n" + std::to_string(o->mpNext ? o->mpNext->mId : N);
        for (u32 r = 0; r < 4; ++r)
            for (u32 c = 0; c < 4; ++c) out += " " + std::to_string(o->mWorldMatrix.m[r][c]);
    };
    for (u32 i = 0; i < root->mObjectCount; ++i) put(root->mpObjects[i]);
    const auto* k = static_cast<const cGUIObjChildAnimationRoot*>(root->mpObjects[5]);
    out += " | nest " + std::to_string(k->mChildAnimFrame);
    if (k->mpChildRoot)
        for (u32 i = 0; i < k->mpChildRoot->mObjectCount; ++i) put(k->mpChildRoot->mpObjects[i]);
    return out;
}

TEST_F(RootUpdateTest, TheUpdateEndsAsAVisitOfEveryObjectWould) {
    cGUIObjRoot* ours = build();
    cGUIObjRoot* every = build();
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(every, nullptr);
    VxRandom rng(76);
    const char* writes[] = {"PosX", "PosY", "Priority", "Visible", "FixFrame", "Loop", "RotationZ"};
    for (u32 step = 0; step < 3000; ++step) {
        const u32 op = rng.next() % 12;
        const u32 object = rng.next() % 6;
        const f32 value = static_cast<f32>(rng.next() % 4);
        const char* name = writes[rng.next() % 7];
        const f32 frames = static_cast<f32>(rng.next() % 4) * 0.5f;
        auto both = [&](const std::function<void(cGUIObjRoot*)>& f) {
            f(ours);
            f(every);
        };
        switch (op) {
            case 0:
            case 1:
            case 2:
            case 3:
                ours->update(frames);
                updateVisitingEvery(every, frames);
                break;
            case 4:
            case 5: both(matrices); break;
            case 6: both([&](cGUIObjRoot* r) { r->setSequence(5 + static_cast<u32>(value)); }); break;
            case 7: both([&](cGUIObjRoot* r) { write(at(r, object), name, value); }); break;
            case 8: both([&](cGUIObjRoot* r) { at(r, object)->setFrame(value * 7.0f, value >= 2.0f); }); break;
            case 9:
                if (step % 5 == 0) both([&](cGUIObjRoot* r) { nest(r)->setResourceParam(value >= 2.0f ? 2 : N); });
                break;
            case 10:
                both([&](cGUIObjRoot* r) {
                    if (nest(r)->mpChildRoot) nest(r)->setChildSequenceId(value >= 2.0f ? 5 : 6);
                });
                break;
            default:
                both([&](cGUIObjRoot* r) {
                    if (r->isDrawListDirty()) r->buildDrawList();
                });
                break;
        }
        ASSERT_EQ(describe(ours), describe(every)) << "after step " << step << " (operation " << op << ")";
    }
}

}  // namespace

}  // namespace root_update_test
