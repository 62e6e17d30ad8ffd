#pragma once
// An AI task that holds a graph of nodes joined by weighted one-way links,
// and the incremental A* search over it (cAIAStar): each job step expands one
// node, a slice at a time. The search runs on the one job thread that runs
// its task in a frame; callbacks are called there.

#include <vector>

#include "engine/ai/cAITask.h"

class cAIGraph : public cAITask {
    VX_DTI_DECLARE(cAIGraph)

public:
    class Node;

    // One outgoing link; the address of mData is what a path reports as the
    // link by which a node was reached.
    struct Link {
        Node* mpNeighbour = nullptr;
        f32 mCost = 0.0f;
        Link* mpNext = nullptr;
        u32 mData = 0;
        u8 mPassable = 1;  // 0: never followed
    };

    class Node : public VxObject {
        VX_DTI_DECLARE(Node)

    public:
        Node() = default;
        ~Node() override;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        // mID, mNumberOfLink (both read only).
        void registerProperties(VxPropertyList* list) override;

        cAIGraph* mpOwner = nullptr;
        VxObject* mpPayload = nullptr;
        Link* mpFirstLink = nullptr;
        u16 mID = 0;
        u8 mNumberOfLink = 0;
        u8 mOwnsLinks = 0;
    };

    class Area : public Node {
        VX_DTI_DECLARE(Area)

    public:
        Area() = default;
        ~Area() override;
        Area(const Area&) = delete;
        Area& operator=(const Area&) = delete;

        void* mpBuffer = nullptr;
        u8 mByte = 0;
        u8 mOwnsBuffer = 0;
    };

    cAIGraph() = default;
    ~cAIGraph() override;
    cAIGraph(const cAIGraph&) = delete;
    cAIGraph& operator=(const cAIGraph&) = delete;

    // Replaces the nodes by `count` fresh ones numbered 0 .. count-1 (at most
    // 65536); false when the count is too large.
    bool createNodes(u32 count);
    // Appends a link at the end of the node's list (owned by the node, at most
    // 255 per node). Null when either node is not of this graph or the node
    // has no room.
    Link* addLink(u32 from, u32 to, f32 cost, u32 data = 0);

    Node* getNode(u32 index) const { return index < mNodes.size() ? mNodes[index] : nullptr; }
    u32 getNodeCount() const { return static_cast<u32>(mNodes.size()); }
    u32 getGlobalIndex(const Node* node) const;

    u8 mOwnsNodePayloads = 0;
    u8 mOwnsAreaPayloads = 0;
    u16 mBaseIndex = 0;

protected:
    void clearNodes();

    std::vector<Node*> mNodes;
    std::vector<Area*> mAreas;
};

class cAIAStar : public cAIGraph {
    VX_DTI_DECLARE(cAIAStar)

public:
    // Step results.
    static constexpr u32 STEP_FOUND = 2;
    static constexpr u32 STEP_EXPANDED = 8;
    static constexpr u32 STEP_NO_PATH = 16;
    static constexpr u32 STEP_TOO_FAR = 48;

    // Callbacks on an object; each is used only when object and function are set.
    using LinkFilter = bool (*)(VxObject* self, VxObject* neighbour, VxObject* current);
    using LinkIndexFilter = bool (*)(VxObject* self, VxObject* current, u32 ordinal);
    using Heuristic = f32 (*)(VxObject* self, VxObject* goal, VxObject* neighbour);
    using CostModifier = void (*)(VxObject* self, VxObject* neighbour, f32& g);

    struct PathElement {
        u8 mFlag = 0;
        Node* mpNode = nullptr;
        const u32* mpLinkData = nullptr;  // null for the start
    };

    cAIAStar() = default;
    ~cAIAStar() override = default;

    // mSecurityCost after the task's properties.
    void registerProperties(VxPropertyList* list) override;
    // One primitive: runStep on this search.
    void setupJobs(cAITaskJobPrimList* list) override;

    // Starts a search from start to goal (both nodes of this graph); false
    // when either is not.
    bool start(u32 startIndex, u32 goalIndex);
    // One step: 2 path found, 8 one node expanded, 16 no path, 48 the best
    // open estimate exceeds mSecurityCost. Also kept as the step result.
    u32 step();
    // step(), raising the end flag on 2 or 16.
    static s32 runStep(VxObject* search);

    // The path, goal first and start last.
    const std::vector<PathElement>& getPath() const { return mPath; }
    f32 getPathCost() const { return mPathCost; }

    f32 mSecurityCost = 200.0f;
    VxObject* mpCallbackObject = nullptr;
    LinkFilter mpLinkFilter = nullptr;
    LinkIndexFilter mpLinkIndexFilter = nullptr;
    Heuristic mpHeuristic = nullptr;
    CostModifier mpCostModifier = nullptr;

private:
    struct Record {
        Record* mpParent = nullptr;
        const u32* mpLinkData = nullptr;
        Node* mpNode = nullptr;
        f32 mG = 0.0f;
        f32 mH = 0.0f;
        u32 mKey = 0;
    };
    static u32 keyOf(f32 g, f32 h);
    void insertOpen(Record* record);
    void removeOpen(Record* record);
    void endSearch();
    f32 heuristic(Node* node) const;

    std::vector<PathElement> mPath;
    f32 mPathCost = 0.0f;
    Node* mpGoal = nullptr;
    std::vector<Record> mRecords;
    std::vector<u8> mStates;  // 0 unseen, 1 open, 2 closed
    std::vector<Record*> mOpen;  // keys descend from first to last
    u16 mPopped = 0;
};
