/*
 * Tests the area system by registering small area classes and driving them through sArea. The
 * logged classes add their starts, updates, ends and deletions to a shared event list, and the
 * tests compare it with the expected order. Parent links between the classes give the tree, and a
 * requested class is entered together with its parents as a stack, lowest level first. requestArea
 * waits for an update, while changeArea, reload and reset act at once. A second fixture adds a
 * resource manager on a temporary directory to test how a shader archive delays an area's start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/scene/cArea.h"
#include "engine/scene/sArea.h"
#include "testing/AreaClasses.h"
#include "testing/TempTree.h"

namespace {

// Global, so it outlives the areas and can take their delete events. Areas left on a fixture's
// stack still log when that fixture is destroyed, which is why SetUp clears the list.
std::vector<std::string> gEvents;
// Read afresh at each isReady call of aTestNeverReady, so a test can let the area through midway
// by setting it to false.
bool gNeverReady = true;

}  // namespace

// Areas that record what happens to them.
class aTestLogged : public cArea {
    VX_DTI_DECLARE(aTestLogged)

public:
    // The destructor no longer sees the derived class: the name is noted
    // while the area is whole.
    ~aTestLogged() override { gEvents.push_back("delete " + mLogName); }
    void start() override { gEvents.push_back(std::string("start ") + getName()); }
    void update() override { gEvents.push_back(std::string("update ") + getName()); }
    void releaseResource() override {
        // Must run before the area is deleted, since the destructor logs this copy. An area
        // deleted without a release would log "delete ?".
        mLogName = getName();
        gEvents.push_back("end " + mLogName);
        cArea::releaseResource();
    }
    std::string mLogName = "?";
};

class aTestA : public aTestLogged {
    VX_DTI_DECLARE(aTestA)
};

class aTestB : public aTestLogged {
    VX_DTI_DECLARE(aTestB)

public:
    // Puts aTestB one level below aTestA, so entering aTestB gives the two-level stack aTestA,
    // aTestB.
    const VxDTI* getParentArea() const override { return &aTestA::DTI; }
};

class aTestC : public aTestLogged {
    VX_DTI_DECLARE(aTestC)

public:
    const VxDTI* getParentArea() const override { return &aTestA::DTI; }
};

// Answers the parent of its subclasses: the abstract class gets no node,
// its subclass does.
class aTestAbstract : public aTestLogged {
    VX_DTI_DECLARE(aTestAbstract)

public:
    const VxDTI* getParentArea() const override { return &aTestA::DTI; }
};

class aTestConcrete : public aTestAbstract {
    // Inherits getParentArea from aTestAbstract, so its node hangs directly under aTestA although
    // its C++ base has no node.
    VX_DTI_DECLARE(aTestConcrete)
};

// Hidden from the debug menu with everything below it.
class aTestHidden : public aTestLogged {
    VX_DTI_DECLARE(aTestHidden)
};

class aTestHiddenChild : public aTestLogged {
    VX_DTI_DECLARE(aTestHiddenChild)

public:
    const VxDTI* getParentArea() const override { return &aTestHidden::DTI; }
};

class aTestNeverReady : public aTestLogged {
    VX_DTI_DECLARE(aTestNeverReady)

public:
    bool isReady() override { return !gNeverReady; }
};

class aTestAboveNever : public aTestLogged {
    VX_DTI_DECLARE(aTestAboveNever)

public:
    const VxDTI* getParentArea() const override { return &aTestNeverReady::DTI; }
};

// Names.
class aTestNameGame : public cArea {
    VX_DTI_DECLARE(aTestNameGame)
};
class aTestNameLower : public cArea {
    VX_DTI_DECLARE(aTestNameLower)
};
class aTestNameTemplate : public cArea {
    VX_DTI_DECLARE(aTestNameTemplate)
};

// Readiness from the shader archive.
class aTestReady : public cArea {
    VX_DTI_DECLARE(aTestReady)
};

VX_DTI_DEFINE(aTestLogged, cArea, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(aTestA, aTestLogged, 0);
VX_DTI_DEFINE(aTestB, aTestLogged, 0);
VX_DTI_DEFINE(aTestC, aTestLogged, 0);
VX_DTI_DEFINE(aTestAbstract, aTestLogged, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(aTestConcrete, aTestAbstract, 0);
VX_DTI_DEFINE(aTestHidden, aTestLogged, VxDTI::ATTR_HIDDEN);
// Not marked hidden itself: its absence from the menu has to come from its parent aTestHidden.
VX_DTI_DEFINE(aTestHiddenChild, aTestLogged, 0);
VX_DTI_DEFINE(aTestNeverReady, aTestLogged, 0);
VX_DTI_DEFINE(aTestAboveNever, aTestLogged, 0);
// The registered name differs from the C++ class name, and the menu and getAreaName work from the
// registered one. These three cover a prefix before a capital, a prefix before a small letter, and
// characters that get replaced.
VX_DTI_DEFINE_NAMED(aTestNameGame, "aQelGame", cArea, 0);
VX_DTI_DEFINE_NAMED(aTestNameLower, "abcArea", cArea, 0);
VX_DTI_DEFINE_NAMED(aTestNameTemplate, "aView<Model>", cArea, 0);
VX_DTI_DEFINE(aTestReady, cArea, 0);

namespace {

class AreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEvents.clear();
        gNeverReady = true;
    }
    // Runs frames until the top area has started (at most `frames`).
    void runUntilStarted(int frames = 4) {
        // An empty stack also keeps the loop going, so a request still pending has a frame in
        // which to build its areas and a later one to start them. If the top has already started,
        // no frame runs at all.
        for (int i = 0; i < frames && !(mAreas.getTopArea() && mAreas.getTopArea()->isStarted()); ++i) mAreas.update();
    }
    std::vector<const VxDTI*> stackClasses() const {
        std::vector<const VxDTI*> out;
        // Level 0 is the lowest, so the result reads from the root's child up to the top area.
        for (u32 i = 0; i < mAreas.getDepth(); ++i) out.push_back(mAreas.getArea(i)->getDTI());
        return out;
    }

    // Its tree is built in the constructor, so classes that a test registers later are not in it.
    // Such tests create their own sArea afterwards.
    sArea mAreas;
};

}  // namespace

// ---- The tree ----

TEST_F(AreaTest, TreeHasTheRootFirstAndEachClassUnderItsParentArea) {
    const sArea::AreaInfo* root = mAreas.getNode(0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->mName, "AreaRoot");
    EXPECT_EQ(root->mpDTI, &cArea::DTI);
    EXPECT_EQ(sArea::getInstance(), &mAreas);

    const sArea::AreaInfo* a = mAreas.findNode(&aTestA::DTI);
    const sArea::AreaInfo* b = mAreas.findNode(&aTestB::DTI);
    const sArea::AreaInfo* c = mAreas.findNode(&aTestC::DTI);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->mpParent, root);
    EXPECT_EQ(b->mpParent, a);
    EXPECT_EQ(c->mpParent, a);
    EXPECT_STREQ(b->mName, "aTestB");
    // Children in registry order, linked both ways.
    std::vector<const sArea::AreaInfo*> children;
    for (const sArea::AreaInfo* n = a->mpChild; n; n = n->mpNext) {
        if (n->mpPrev) {
            EXPECT_EQ(n->mpPrev->mpNext, n);
        }
        children.push_back(n);
    }
    // Looks for membership and not for an exact list, because aTestConcrete is a child of aTestA
    // too.
    EXPECT_NE(std::find(children.begin(), children.end(), b), children.end());
    EXPECT_NE(std::find(children.begin(), children.end(), c), children.end());

    // Abstract classes get no node; their subclasses do.
    EXPECT_EQ(mAreas.findNode(&aTestLogged::DTI), nullptr);
    EXPECT_EQ(mAreas.findNode(&aTestAbstract::DTI), nullptr);
    const sArea::AreaInfo* concrete = mAreas.findNode(&aTestConcrete::DTI);
    ASSERT_NE(concrete, nullptr);
    EXPECT_EQ(concrete->mpParent, a);
}

TEST_F(AreaTest, DebugMenuListsReloadAndOnlyVisibleLeaves) {
    VxPropertyList menu;
    mAreas.buildDebugMenu(&menu);
    std::vector<std::string> names;
    // getAt gives null past the last item, which ends the loop.
    for (u32 i = 0; VxProperty* p = menu.getAt(i); ++i) names.push_back(p->getName());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "Reload");
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("aTestB") && has("aTestC") && has("aTestConcrete") && has("aQelGame"));
    EXPECT_FALSE(has("aTestA")) << "a node with children gets no item";
    EXPECT_FALSE(has("aTestHidden") || has("aTestHiddenChild")) << "hidden classes go with their subtree";
    EXPECT_FALSE(has("AreaRoot"));

    // An item requests its area; "Reload" restarts the stack.
    VxProperty* itemB = menu.findByName("aTestB");
    ASSERT_NE(itemB, nullptr);
    EXPECT_EQ(itemB->getType(), static_cast<u32>(VX_TYPE_EVENT32));
    // Compared for equality, so an additional attribute on the item fails the test as well.
    EXPECT_EQ(itemB->getAttr(), VxProperty::ATTR_NOBIND | VxProperty::ATTR_NOSAVE);
    itemB->invoke();
    // Invoking the item just records the request; the stack would change in a later update.
    EXPECT_EQ(mAreas.getPendingRequest(), &aTestB::DTI);
}

// ---- The stack ----

TEST_F(AreaTest, RequestChangesOnlyTheLevelsOffThePath) {
    mAreas.requestArea(&aTestB::DTI);
    // With no area on the stack there is nothing to wait for, so this one frame serves the
    // request. The new areas are not started until the next frame.
    mAreas.update();
    EXPECT_EQ(stackClasses(), (std::vector<const VxDTI*>{&aTestA::DTI, &aTestB::DTI}));
    EXPECT_EQ(mAreas.getArea(1)->mAreaPt, 1);
    runUntilStarted();
    // Kept to show by address that the same object survives the change, not a new one of the same
    // class.
    cArea* a = mAreas.getArea(0);

    gEvents.clear();
    mAreas.requestArea(&aTestC::DTI);
    mAreas.update();
    EXPECT_EQ(stackClasses(), (std::vector<const VxDTI*>{&aTestA::DTI, &aTestC::DTI}));
    EXPECT_EQ(mAreas.getArea(0), a) << "the common level stays";
    EXPECT_EQ(mAreas.getArea(1)->mAreaPt, 1);
    EXPECT_FALSE(mAreas.getArea(1)->isStarted());
    // The order shows that a frame updates the levels first and serves the request after them:
    // aTestB gets one last update before it ends. aTestC has no event yet, as it is created but
    // not started.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"update aTestA", "update aTestB", "end aTestB", "delete aTestB"}));

    // The next frame starts the new area.
    gEvents.clear();
    mAreas.update();
    // aTestA was already started and just updates; aTestC is started and updated in the same
    // frame.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"update aTestA", "start aTestC", "update aTestC"}));
}

TEST_F(AreaTest, RequestingTheTopAgainRestartsIt) {
    ASSERT_TRUE(mAreas.changeArea(&aTestB::DTI));
    runUntilStarted();
    cArea* a = mAreas.getArea(0);
    mAreas.requestArea(&aTestB::DTI);
    mAreas.update();
    EXPECT_EQ(mAreas.getArea(0), a);
    ASSERT_EQ(mAreas.getDepth(), 2u);
    EXPECT_FALSE(mAreas.getArea(1)->isStarted());
    // The list was not cleared, so the last two entries are read from its end. The replacement
    // aTestB logs nothing until it starts, which leaves the old one's end and deletion last.
    EXPECT_EQ(gEvents.end()[-2], "end aTestB");
    EXPECT_EQ(gEvents.end()[-1], "delete aTestB");

    // Asking for the root child while deeper also drops the deeper level.
    mAreas.requestArea(&aTestA::DTI);
    // The top is the fresh, unstarted aTestB, so at least one frame runs. The request has to wait
    // for that start before it is served.
    runUntilStarted();
    mAreas.update();
    EXPECT_EQ(stackClasses(), (std::vector<const VxDTI*>{&aTestA::DTI}));
}

TEST_F(AreaTest, AreaThatIsNeverReadyHoldsTheLevelsAboveAndThePendingRequest) {
    ASSERT_TRUE(mAreas.changeArea(&aTestAboveNever::DTI));
    // changeArea has built both levels without an update, unlike requestArea.
    ASSERT_EQ(mAreas.getDepth(), 2u);
    mAreas.requestArea(&aTestB::DTI);
    for (int i = 0; i < 5; ++i) mAreas.update();
    // aTestAboveNever does not override isReady, yet it stays unstarted too: a level that is not
    // ready stops the walk up the stack.
    EXPECT_TRUE(gEvents.empty()) << "no level is started or updated";
    EXPECT_EQ(mAreas.getPendingRequest(), &aTestB::DTI);
    EXPECT_EQ(stackClasses(), (std::vector<const VxDTI*>{&aTestNeverReady::DTI, &aTestAboveNever::DTI}));

    // Once ready, both levels start in one frame; the request is served when
    // the top has started.
    gNeverReady = false;
    // This single frame starts both old levels, finds the top started, and then replaces them with
    // aTestA and aTestB.
    mAreas.update();
    EXPECT_EQ(stackClasses(), (std::vector<const VxDTI*>{&aTestA::DTI, &aTestB::DTI}));
    EXPECT_EQ(mAreas.getPendingRequest(), nullptr);
}

TEST_F(AreaTest, ReloadAndResetEndEveryLevelFromTheTop) {
    ASSERT_TRUE(mAreas.changeArea(&aTestB::DTI));
    runUntilStarted();
    gEvents.clear();
    mAreas.reload();
    // Checked without an update in between, so reload itself ends the levels. The top goes first,
    // so a parent area outlives its child.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"end aTestB", "delete aTestB", "end aTestA", "delete aTestA"}));
    EXPECT_EQ(stackClasses(), (std::vector<const VxDTI*>{&aTestA::DTI, &aTestB::DTI}));
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_FALSE(mAreas.getArea(i)->isStarted());
        // mAreaPt is the area's index in the stack, and the rebuilt areas get it again: 0 for
        // aTestA, 1 for aTestB.
        EXPECT_EQ(mAreas.getArea(i)->mAreaPt, static_cast<s32>(i));
    }
    gEvents.clear();
    mAreas.update();
    // Each level is started and updated before the next one up is started, so aTestB starts after
    // its parent's first update.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"start aTestA", "update aTestA", "start aTestB", "update aTestB"}));

    mAreas.requestArea(&aTestC::DTI);
    gEvents.clear();
    mAreas.reset();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"end aTestB", "delete aTestB", "end aTestA", "delete aTestA"}));
    EXPECT_EQ(mAreas.getDepth(), 0u);
    // Unlike reload, reset leaves the stack empty, and it also drops the request for aTestC made
    // just before.
    EXPECT_EQ(mAreas.getPendingRequest(), nullptr);
}

TEST_F(AreaTest, SystemDestructionEndsTheStack) {
    {
        sArea areas;
        ASSERT_TRUE(areas.changeArea(&aTestB::DTI));
        // Leaves just the events of the destructor at the end of this scope. No frame has run, so
        // the levels are ended even though they never started.
        gEvents.clear();
    }
    EXPECT_EQ(gEvents, (std::vector<std::string>{"end aTestB", "delete aTestB", "end aTestA", "delete aTestA"}));
    // The fixture's mAreas is still alive here, but the instance pointer is not handed back to it.
    EXPECT_EQ(sArea::getInstance(), nullptr);
}

TEST_F(AreaTest, ClassesThatAreNoAreasAreRefused) {
    ASSERT_TRUE(mAreas.changeArea(&aTestB::DTI));
    EXPECT_FALSE(mAreas.changeArea(&VxPropertyList::DTI));
    // cArea is the class of the root node, which is never a level of the stack itself, so it is
    // refused like a class that is no area.
    EXPECT_FALSE(mAreas.changeArea(&cArea::DTI));
    EXPECT_FALSE(mAreas.changeArea(nullptr));
    EXPECT_EQ(stackClasses(), (std::vector<const VxDTI*>{&aTestA::DTI, &aTestB::DTI}));
}

// ---- Names ----

TEST(AreaNameTest, PrefixIsDroppedOnlyBeforeAnUpperCaseLetter) {
    struct Case {
        cArea* area;
        const char* name;
    };
    aTestNameGame game;
    aTestNameLower lower;
    aTestNameTemplate templ;
    for (const Case& c : {Case{&game, "QelGame"}, Case{&lower, "abcArea"}, Case{&templ, "View_Model_"}}) {
        EXPECT_STREQ(c.area->getAreaName(), c.name);
        EXPECT_STREQ(c.area->getAreaName(), c.name) << "cached";
    }
}

TEST(AreaNameTest, LongNamesAreCut) {
    testing_area::DynamicAreaClasses classes(1, false, "a" + std::string(400, 'X'));
    VxObject* object = classes.get(0)->newInstance();
    cArea* area = object->as<cArea>();
    ASSERT_NE(area, nullptr);
    // The leading "a" is dropped because an upper-case X follows it; of the 400 X after it, 255
    // remain.
    EXPECT_EQ(std::string(area->getAreaName()), std::string(255, 'X'));
    // Too long for a resource path: no archive, ready at once.
    EXPECT_TRUE(area->isReady());
    delete object;
}

// ---- Limits ----

TEST_F(AreaTest, TreeRefusesClassesPastItsRoom) {
    // With room for 512 nodes this registers 562 classes, so at least 50 find no place. They must
    // exist before the local sArea is built, as its constructor fills the tree and logs the
    // refusal.
    testing_area::DynamicAreaClasses many(sArea::kMaxNodes + 50, false);
    testing::internal::CaptureStderr();
    sArea areas;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(areas.getNodeCount(), sArea::kMaxNodes);
    EXPECT_NE(log.find("the area tree is full (512 nodes)"), std::string::npos) << log;
    // A refused class cannot be entered either.
    EXPECT_EQ(areas.findNode(many.get(many.size() - 1)), nullptr);
    EXPECT_FALSE(areas.changeArea(many.get(many.size() - 1)));
    EXPECT_EQ(areas.getDepth(), 0u);
}

TEST_F(AreaTest, PathsDeeperThanTheStackAreRefused) {
    // Nine classes, each the parent of the next. Declared before the sArea so that they are in its
    // tree, and so that they are destroyed after the areas made from them.
    testing_area::DynamicAreaClasses chain(sArea::kMaxLevels + 1, true, "aChain");
    sArea areas;
    // Index 7 has seven parents below it, which makes exactly the 8 levels allowed. Index 8, tried
    // further down, would need a ninth.
    ASSERT_TRUE(areas.changeArea(chain.get(sArea::kMaxLevels - 1)));
    EXPECT_EQ(areas.getDepth(), sArea::kMaxLevels);
    for (u32 i = 0; i < sArea::kMaxLevels; ++i) EXPECT_EQ(areas.getArea(i)->getDTI(), chain.get(i));
    cArea* top = areas.getTopArea();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(areas.changeArea(chain.get(sArea::kMaxLevels)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("deeper than 8 levels"), std::string::npos) << log;
    EXPECT_EQ(areas.getTopArea(), top) << "the stack stays as it was";
}

// ---- Readiness from the shader archive ----

namespace {

class AreaReadinessTest : public ::testing::Test {
protected:
    void SetUp() override { mManager.setRootDirectory(mTree.root().c_str()); }
    // A failed ASSERT leaves this helper but not the test that called it.
    void writeArchive(const std::string& bytes) { ASSERT_TRUE(mTree.write("nativeDX11/sa/DX11/TestReady.arc", bytes)); }
    void serveLoads() {
        while (cResource* r = mManager.takeLoadRequest()) mManager.loadRequested(r);
    }

    // Members are destroyed in reverse order: the area goes before the manager that loaded its
    // archive, and the directory goes last.
    testing_fs::TempTree mTree;
    sResource mManager;
    aTestReady mArea;
};

// An archive without members: magic, version 7, no entries.
const std::string kEmptyArchive("ARC\0\x07\0\0\0", 8);

}  // namespace

TEST_F(AreaReadinessTest, WithoutAnArchiveTheAreaIsReadyAtOnce) {
    EXPECT_TRUE(mArea.isReady());
    EXPECT_EQ(mArea.getShaderArchive(), nullptr);
    EXPECT_EQ(mManager.getLoadQueueLength(), 0u);
}

TEST_F(AreaReadinessTest, ArchiveStillLoadingHoldsTheAreaUntilLoaded) {
    writeArchive(kEmptyArchive);
    // The first call finds the file and queues its load. The second call below must not queue it
    // again, hence the queue length of 1.
    EXPECT_FALSE(mArea.isReady());
    ASSERT_NE(mArea.getShaderArchive(), nullptr);
    // The resource path has neither the nativeDX11 directory nor the .arc extension of the file
    // written above.
    EXPECT_STREQ(mArea.getShaderArchive()->getPath(), "sa\\DX11\\TestReady");
    EXPECT_FALSE(mArea.isReady()) << "asked once, still pending";
    EXPECT_EQ(mManager.getLoadQueueLength(), 1u);
    serveLoads();
    EXPECT_TRUE(mArea.getShaderArchive()->isLoaded());
    EXPECT_TRUE(mArea.isReady());
    mArea.releaseResource();
    EXPECT_EQ(mArea.getShaderArchive(), nullptr);
}

TEST_F(AreaReadinessTest, ArchiveThatFailedCountsAsReadyAndIsLogged) {
    writeArchive("not an archive");
    EXPECT_FALSE(mArea.isReady());
    serveLoads();
    testing::internal::CaptureStderr();
    // A broken archive must not hold the stack forever, so the failure counts as ready. Capturing
    // starts after the load has run, so the message checked comes from isReady.
    EXPECT_TRUE(mArea.isReady());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed to load"), std::string::npos) << log;
}

TEST_F(AreaReadinessTest, AreaSystemStartsTheAreaOnceItsArchiveHasLoaded) {
    writeArchive(kEmptyArchive);
    sArea areas;
    ASSERT_TRUE(areas.changeArea(&aTestReady::DTI));
    // The area is already on the stack, but this frame finds its archive still queued and leaves
    // it unstarted. The later update asks again and starts it.
    areas.update();
    EXPECT_FALSE(areas.getTopArea()->isStarted());
    serveLoads();
    areas.update();
    EXPECT_TRUE(areas.getTopArea()->isStarted());
}
