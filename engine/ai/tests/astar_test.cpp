/*
 * Runs the A* search on tiny graphs and compares step codes, paths and costs. A shared helper
 * builds the graph, starts the search and steps it until it stops expanding; other tests step by
 * hand, install callbacks or let the AI system run the search as a task.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ai/cAIGraph.h"
#include "engine/ai/sAI.h"

namespace {

// A directed link; mData is a tag that shows which link the path used, and mPassable = 0 closes
// the link.
struct LinkSpec {
    u32 mFrom;
    u32 mTo;
    f32 mCost;
    u32 mData;
    u8 mPassable = 1;
};

struct Outcome {
    u32 mLast = 0;  // final step code
    std::vector<u16> mNodes;  // goal first
    u32 mGoalLink = 0;  // link data by which the goal was reached (0: none)
    f32 mCost = 0.0f;
};

// Nodes must exist before links are added, and both before start().
Outcome search(cAIAStar& s, u32 nodes, const std::vector<LinkSpec>& links, u32 from, u32 to) {
    EXPECT_TRUE(s.createNodes(nodes));
    for (const LinkSpec& l : links) s.addLink(l.mFrom, l.mTo, l.mCost, l.mData)->mPassable = l.mPassable;
    EXPECT_TRUE(s.start(from, to));
    Outcome out;
    // The bound stops a search that never ends; mLast then stays STEP_EXPANDED, which no case
    // expects.
    for (int i = 0; i < 100; ++i) {
        out.mLast = s.step();
        if (out.mLast != cAIAStar::STEP_EXPANDED) break;
    }
    if (out.mLast == cAIAStar::STEP_FOUND) {
        for (const auto& e : s.getPath()) out.mNodes.push_back(e.mpNode->mID);
        // The start is reached by no link, so its data pointer is null when start and goal are the
        // same, and 0 is reported.
        out.mGoalLink = s.getPath().front().mpLinkData ? *s.getPath().front().mpLinkData : 0;
        out.mCost = s.getPathCost();
    }
    return out;
}

}  // namespace

TEST(AStar, PathsOnSmallGraphs) {
    struct Case {
        const char* mWhat;
        u32 mNodes;
        std::vector<LinkSpec> mLinks;
        u32 mFrom, mTo;
        u32 mResult;
        std::vector<u16> mPath;
        u32 mGoalLink;
        f32 mCost;
    };
    // In "reopened cheaper", node 2 is first reached directly at cost 10. Expanding node 1 then
    // offers 1 + 1 = 2, which replaces the old route, so the goal link is 12. In "blocked edge"
    // the direct link costs only 1 but is closed, leaving 5 + 5 = 10.
    const std::vector<Case> cases = {
        {"chain", 3, {{0, 1, 1, 1}, {1, 2, 2, 12}}, 0, 2, cAIAStar::STEP_FOUND, {2, 1, 0}, 12, 3.0f},
        {"start is goal", 2, {{0, 1, 1, 1}}, 0, 0, cAIAStar::STEP_FOUND, {0}, 0, 0.0f},
        {"unreachable", 3, {{0, 1, 1, 1}, {2, 0, 1, 20}}, 0, 2, cAIAStar::STEP_NO_PATH, {}, 0, 0.0f},
        {"blocked edge",
         3,
         {{0, 2, 1, 2, 0}, {0, 1, 5, 1}, {1, 2, 5, 12}},
         0,
         2,
         cAIAStar::STEP_FOUND,
         {2, 1, 0},
         12,
         10.0f},
        {"reopened cheaper",
         3,
         {{0, 2, 10, 2}, {0, 1, 1, 1}, {1, 2, 1, 12}},
         0,
         2,
         cAIAStar::STEP_FOUND,
         {2, 1, 0},
         12,
         2.0f},
        // Equal keys: the record that entered the open list first goes first,
        // and an equal second route does not replace it.
        {"tie",
         4,
         {{0, 1, 1, 1}, {0, 2, 1, 2}, {1, 3, 1, 13}, {2, 3, 1, 23}},
         0,
         3,
         cAIAStar::STEP_FOUND,
         {3, 1, 0},
         13,
         2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        cAIAStar s;
        const Outcome out = search(s, c.mNodes, c.mLinks, c.mFrom, c.mTo);
        EXPECT_EQ(out.mLast, c.mResult);
        EXPECT_EQ(out.mNodes, c.mPath);
        EXPECT_EQ(out.mGoalLink, c.mGoalLink);
        EXPECT_FLOAT_EQ(out.mCost, c.mCost);
    }
}

TEST(AStar, NodeWithoutLinksExpandsAndStartOutsideGraphIsRefused) {
    cAIAStar s;
    ASSERT_TRUE(s.createNodes(2));
    // Two nodes have the indices 0 and 1, so goal 2 is refused; the same object can still be
    // started properly afterwards.
    EXPECT_FALSE(s.start(0, 2));
    ASSERT_TRUE(s.start(0, 1));
    // Expanding the start adds nothing, so the second step has no node left to try.
    EXPECT_EQ(s.step(), cAIAStar::STEP_EXPANDED);
    EXPECT_EQ(s.step(), cAIAStar::STEP_NO_PATH);
    EXPECT_EQ(s.mStepResult, cAIAStar::STEP_NO_PATH);
}

namespace {

class Estimates : public VxObject {
public:
    f32 mStart = 0.0f;
    bool mBlockSecond = false;
    int mModified = 0;
};

}  // namespace

TEST(AStar, CallbacksAndSecurityCost) {
    // At the start g is 0, so the estimate alone is tested against the limit: 200 still passes,
    // 200.5 does not.
    for (const auto& [estimate, expected] :
         {std::pair{200.0f, cAIAStar::STEP_EXPANDED}, {200.5f, cAIAStar::STEP_TOO_FAR}}) {
        cAIAStar s;
        Estimates e;
        e.mStart = estimate;
        s.mpCallbackObject = &e;
        // The callbacks capture nothing; their state reaches them as the first argument, taken
        // from mpCallbackObject.
        s.mpHeuristic = [](VxObject* self, VxObject*, VxObject*) { return static_cast<Estimates*>(self)->mStart; };
        ASSERT_TRUE(s.createNodes(2));
        ASSERT_TRUE(s.start(0, 1));
        EXPECT_EQ(s.step(), expected) << estimate;
        if (expected == cAIAStar::STEP_TOO_FAR) {
            EXPECT_EQ(s.step(), cAIAStar::STEP_NO_PATH);
        }
    }

    // The link-index filter skips the second link of the start; the cost
    // modifier doubles every g.
    cAIAStar s;
    Estimates e;
    s.mpCallbackObject = &e;
    // The ordinal counts within one node's links, so this drops 0 to 2 but keeps the only link of
    // node 1.
    s.mpLinkIndexFilter = [](VxObject*, VxObject*, u32 ordinal) { return ordinal != 1; };
    s.mpCostModifier = [](VxObject* self, VxObject*, f32& g) {
        ++static_cast<Estimates*>(self)->mModified;
        g *= 2.0f;
    };
    const Outcome out = search(s, 3, {{0, 1, 5, 1}, {0, 2, 1, 2}, {1, 2, 1, 12}}, 0, 2);
    EXPECT_EQ(out.mLast, cAIAStar::STEP_FOUND);
    EXPECT_EQ(out.mGoalLink, 12u);
    // The modifier works on the accumulated cost: (0 + 5) * 2 = 10, then (10 + 1) * 2 = 22. It ran
    // twice, so the filtered link never reached it.
    EXPECT_FLOAT_EQ(out.mCost, 22.0f);
    EXPECT_EQ(e.mModified, 2);

    cAIAStar blocked;
    blocked.mpCallbackObject = &e;
    // Every link is rejected, so the search ends without a path although a link to the goal
    // exists.
    blocked.mpLinkFilter = [](VxObject*, VxObject*, VxObject*) { return false; };
    EXPECT_EQ(search(blocked, 2, {{0, 1, 1, 1}}, 0, 1).mLast, cAIAStar::STEP_NO_PATH);
}

TEST(AStar, RunsAsATaskOfTheAISystem) {
    sAI ai;
    cAIAStar s;
    ASSERT_TRUE(s.createNodes(4));
    s.addLink(0, 1, 1);
    s.addLink(1, 2, 1);
    s.addLink(2, 3, 1);
    // The search is started before it is listed, since the first update already steps it.
    ASSERT_TRUE(s.start(0, 3));
    ai.addTask(&s);
    ai.update();
    EXPECT_EQ(s.mTaskStatus, cAITask::STATUS_FINISHED);
    EXPECT_EQ(s.mStepResult, cAIAStar::STEP_FOUND);
    // One update is enough to finish; the path counts both ends, so three links give four nodes.
    EXPECT_EQ(s.getPath().size(), 4u);
    EXPECT_FALSE(s.isListed());
}
