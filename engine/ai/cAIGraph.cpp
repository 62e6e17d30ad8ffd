#include "engine/ai/cAIGraph.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cAIGraph, cAITask, 0);
VX_DTI_DEFINE_NAMED(cAIGraph::Node, "cAIGraph::Node", VxObject, 0);
VX_DTI_DEFINE_NAMED(cAIGraph::Area, "cAIGraph::Area", cAIGraph::Node, 0);
VX_DTI_DEFINE(cAIAStar, cAIGraph, 0);

cAIGraph::Node::~Node() {
    if (!mOwnsLinks) return;
    for (Link* link = mpFirstLink; link;) {
        Link* next = link->mpNext;
        link->mpNext = nullptr;
        link->mpNeighbour = nullptr;
        delete link;
        link = next;
    }
}

void cAIGraph::Node::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mID", &mID, 0x1);
    list->addMember<VX_TYPE_U8>(this, "mNumberOfLink", &mNumberOfLink, 0x1);
}

cAIGraph::Area::~Area() {
    if (mOwnsBuffer) ::operator delete(mpBuffer);
}

cAIGraph::~cAIGraph() { clearNodes(); }

void cAIGraph::clearNodes() {
    for (Node* node : mNodes) {
        if (mOwnsNodePayloads) delete node->mpPayload;
        delete node;
    }
    for (Area* area : mAreas) {
        if (mOwnsAreaPayloads) delete area->mpPayload;
        delete area;
    }
    mNodes.clear();
    mAreas.clear();
}

bool cAIGraph::createNodes(u32 count) {
    if (count > 0x10000u) return false;
    clearNodes();
    mNodes.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        Node* node = new Node();
        node->mpOwner = this;
        node->mID = static_cast<u16>(i);
        node->mOwnsLinks = 1;
        mNodes.push_back(node);
    }
    return true;
}

cAIGraph::Link* cAIGraph::addLink(u32 from, u32 to, f32 cost, u32 data) {
    Node* a = getNode(from);
    Node* b = getNode(to);
    if (!a || !b || a->mNumberOfLink == 0xFF) return nullptr;
    Link* link = new Link();
    link->mpNeighbour = b;
    link->mCost = cost;
    link->mData = data;
    Link** tail = &a->mpFirstLink;
    while (*tail) tail = &(*tail)->mpNext;
    *tail = link;
    ++a->mNumberOfLink;
    return link;
}

u32 cAIGraph::getGlobalIndex(const Node* node) const { return static_cast<u32>(mBaseIndex) + node->mID; }

// ---- cAIAStar ----

void cAIAStar::registerProperties(VxPropertyList* list) {
    cAIGraph::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mSecurityCost", &mSecurityCost);
}

void cAIAStar::setupJobs(cAITaskJobPrimList* list) {
    auto* prim = new cAITaskJobPrim();
    prim->mpObject = this;
    prim->mpFunction = &cAIAStar::runStep;
    list->append(prim);
}

s32 cAIAStar::runStep(VxObject* search) {
    auto* self = static_cast<cAIAStar*>(search);
    const u32 result = self->step();
    if (result == STEP_FOUND || result == STEP_NO_PATH) self->mEnd = 1;
    return static_cast<s32>(result);
}

u32 cAIAStar::keyOf(f32 g, f32 h) {
    const f32 scaled = (g + h) * 100.0f;
    // Truncation toward zero; values beyond the 32-bit range stop at its ends.
    if (!(scaled > -2147483648.0f)) return 0x80000000u;
    if (scaled >= 2147483648.0f) return 0x7FFFFFFFu;
    return static_cast<u32>(static_cast<s32>(scaled));
}

f32 cAIAStar::heuristic(Node* node) const {
    if (!mpCallbackObject || !mpHeuristic) return 0.0f;
    return mpHeuristic(mpCallbackObject, mpGoal ? mpGoal->mpPayload : nullptr, node->mpPayload);
}

bool cAIAStar::start(u32 startIndex, u32 goalIndex) {
    Node* from = getNode(startIndex);
    Node* to = getNode(goalIndex);
    if (!from || !to) return false;
    const size_t count = static_cast<size_t>(mBaseIndex) + mNodes.size();
    mRecords.assign(count, Record{});
    mStates.assign(count, 0);
    mOpen.clear();
    mOpen.reserve(mNodes.size());
    mpGoal = to;
    Record& r = mRecords[getGlobalIndex(from)];
    r.mpNode = from;
    r.mG = 0.0f;
    r.mH = heuristic(from);
    r.mKey = keyOf(r.mG, r.mH);
    mStates[getGlobalIndex(from)] = 1;
    insertOpen(&r);
    mEnd = 0;
    return true;
}

void cAIAStar::insertOpen(Record* record) {
    if (mOpen.empty()) {
        mOpen.push_back(record);
        return;
    }
    size_t lo = 0, hi = mOpen.size();
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (mOpen[mid]->mKey > record->mKey) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    if (mOpen[lo]->mKey > record->mKey) ++lo;
    mOpen.insert(mOpen.begin() + static_cast<std::ptrdiff_t>(lo), record);
}

void cAIAStar::removeOpen(Record* record) {
    for (size_t i = 0; i < mOpen.size(); ++i) {
        if (mOpen[i] == record) {
            mOpen.erase(mOpen.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void cAIAStar::endSearch() {
    mOpen = {};
    mRecords = {};
    mStates = {};
}

u32 cAIAStar::step() {
    u32 result = STEP_EXPANDED;
    if (mOpen.empty()) {
        endSearch();
        result = STEP_NO_PATH;
    } else {
        Record* current = mOpen.back();
        const u32 popped = getGlobalIndex(current->mpNode);
        mPopped = static_cast<u16>(popped);
        if (current->mpNode == mpGoal) {
            mPath.clear();
            for (Record* r = current; r; r = r->mpParent) mPath.push_back(PathElement{0, r->mpNode, r->mpLinkData});
            mPathCost = current->mG;
            endSearch();
            result = STEP_FOUND;
        } else if (current->mH > mSecurityCost) {
            endSearch();
            result = STEP_TOO_FAR;
        } else {
            mOpen.pop_back();
            mStates[popped] = 2;
            Link* link = current->mpNode->mpFirstLink;
            for (u32 ordinal = 0; ordinal < current->mpNode->mNumberOfLink && link; ++ordinal, link = link->mpNext) {
                Node* next = link->mpNeighbour;
                if (!next || next->mpOwner != this) continue;
                const u32 index = getGlobalIndex(next);
                if (index >= mStates.size() || mStates[index] == 2 || link->mPassable == 0) continue;
                if (mpCallbackObject && mpLinkFilter &&
                    !mpLinkFilter(mpCallbackObject, next->mpPayload, current->mpNode->mpPayload)) {
                    continue;
                }
                if (mpCallbackObject && mpLinkIndexFilter &&
                    !mpLinkIndexFilter(mpCallbackObject, current->mpNode->mpPayload, ordinal)) {
                    continue;
                }
                const f32 h = heuristic(next);
                f32 g = link->mCost + current->mG;
                if (mpCallbackObject && mpCostModifier) mpCostModifier(mpCallbackObject, next->mpPayload, g);
                Record& r = mRecords[index];
                if (mStates[index] == 1) {
                    if (r.mG + r.mH > g + h) {
                        r.mpParent = current;
                        r.mpLinkData = &link->mData;
                        r.mG = g;
                        r.mH = h;
                        r.mKey = keyOf(g, h);
                        removeOpen(&r);
                        insertOpen(&r);
                    }
                } else {
                    r = Record{current, &link->mData, next, g, h, keyOf(g, h)};
                    mStates[index] = 1;
                    insertOpen(&r);
                }
            }
        }
    }
    mStepResult = result;
    return result;
}
