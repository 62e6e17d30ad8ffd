/*
 * Finds the elements of a registered layout that contain a listener's position and reports them to
 * that listener. Layouts sit in a slot array whose index is the number callers hold, and a
 * listener must be bound to one before a query accepts it. The query moves the position into
 * layout coordinates, then the partition mode picks a search per group, over the whole layout, or
 * a plain scan of the elements. The two indexed searches pass tree and grid candidates through one
 * common filter and turn to the stored global list when the grid gives no answer. Hit lists and
 * query counters are kept per thread row, and the final step calls the listener.
 */
#include "engine/zone/sZone.h"

#include <algorithm>

#include "engine/app/sMain.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/collision/cGridCollision.h"
#include "engine/core/VxPropertyList.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cZoneLayout.h"
#include "engine/zone/cZoneListener.h"
#include "engine/zone/rZone.h"

VX_DTI_DEFINE(sZone, cSystem, 0);

using nZone::cLayoutElement;
using Group = cZoneLayout::cInGameGroupManager;

sZone* sZone::sInstance = nullptr;

// The state of one query, passed by reference through the search steps. It lives on the stack of
// the query call and owns nothing: the hits are the row's shared list, so they last only until the
// next query on that row.
struct sZone::Query {
    VxGeomAABB box;
    u32 row = 0;
    std::vector<cLayoutElement*>* hits = nullptr;
    cZoneListener* listener = nullptr;
    cZoneLayout* layout = nullptr;
    Group* group = nullptr;  // the group being searched
    bool layoutSearch = false;
    VxVector4 point{};
};

namespace {

// An element whose group ID matches no group of the layout depends on its own flag alone;
// otherwise both the element and its group must be enabled.
bool isActive(const cZoneLayout& layout, const cLayoutElement& e) {
    if (!e.mIsEnable) return false;
    const Group* g = layout.getGroupById(e.mGroupID);
    return !g || g->mFlgEnable;
}

// The priority filter: false rejects; `replacing` is set for a higher priority.
bool passPriority(const cZoneListener& l, const std::vector<cLayoutElement*>& hits, const cLayoutElement& e,
                  bool* replacing) {
    *replacing = false;
    // The first hit on the list always passes, as there is nothing to compare it with. After that
    // only the front hit's priority counts: with 5 in front, a 3 is rejected, another 5 joins it,
    // and a 7 passes with replacing set.
    if (l.mPriorityRuleType > cZoneListener::RULE_HIGHEST || hits.empty()) return true;
    const s32 first = hits.front()->mPriority;
    if (e.mPriority < first) return false;
    *replacing = e.mPriority > first;
    return true;
}

// A higher priority removes the hits it beats before it is added: those of its own group under the
// per-group rule, the whole list under the highest rule. Under the highest rule the list therefore
// holds one priority only, which is why comparing with the front hit is enough there.
void append(const cZoneListener& l, std::vector<cLayoutElement*>& hits, cLayoutElement* e, bool replacing) {
    if (replacing) {
        if (l.mPriorityRuleType == cZoneListener::RULE_PER_GROUP)
            std::erase_if(hits, [e](const cLayoutElement* h) { return h->mGroupID == e->mGroupID; });
        else if (l.mPriorityRuleType == cZoneListener::RULE_HIGHEST)
            hits.clear();
    }
    hits.push_back(e);
}

// Leaves each group its highest priority, ties included. Sorting puts a group's hits together with
// the highest first, so a later one stays only if it equals the last kept. Priorities 5, 5, 3 in
// group 1 and 2 in group 2 leave 5, 5 and 2. The stable sort keeps ties in the order they were
// found.
void reducePerGroup(std::vector<cLayoutElement*>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const cLayoutElement* a, const cLayoutElement* b) {
        if (a->mGroupID != b->mGroupID) return a->mGroupID < b->mGroupID;
        return a->mPriority > b->mPriority;
    });
    std::vector<cLayoutElement*> kept;
    for (cLayoutElement* h : hits)
        if (kept.empty() || kept.back()->mGroupID != h->mGroupID || h->mPriority >= kept.back()->mPriority)
            kept.push_back(h);
    hits.swap(kept);
}

// Boxes that only touch count as overlapping, so a point on the border of an element is left to
// the exact shape test.
bool boxesOverlap(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

// The indices of the packed 32-bit cell holding the point; null when the
// grid cannot answer.
const u32* gridLookup(const cGridCollision* grid, const VxVector4& p, u32* count) {
    // The result points straight at the grid's 32-bit items, so list-form cells and other item
    // kinds cannot be served. Callers take null as the sign to use the global list instead.
    if (!grid || !grid->isPacked() || grid->getItemKind() != cGridCollision::ITEMS_32) return nullptr;
    const VxAABB& b = grid->getBounds();
    if (p.x < b.minpos.x || p.x > b.maxpos.x || p.y < b.minpos.y || p.y > b.maxpos.y || p.z < b.minpos.z ||
        p.z > b.maxpos.z)
        return nullptr;
    const u32* items = nullptr;
    if (!grid->getPointCellItems(p, items, *count)) {
        *count = 0;
        return nullptr;
    }
    return items;
}

}  // namespace

sZone::sZone() {
    // The array owns its layouts.
    mZoneLayoutArray.mAutoDelete = true;
    sInstance = this;
}

sZone::~sZone() {
    // The hit lists hold bare element pointers, so they are emptied before the layouts go.
    for (auto& h : mHitList) h.clear();
    mZoneLayoutArray.deleteAll(true);
    if (sInstance == this) sInstance = nullptr;
}

void sZone::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mZoneLayoutArray", &mZoneLayoutArray);
}

void sZone::reset() {
    std::lock_guard<std::mutex> guard(mRegisterMutex);
    mZoneLayoutArray.deleteAll(true);
    mLiveCount = 0;
}

void sZone::update() {
    for (u32 i = 0; i < mZoneLayoutArray.getLength(); ++i)
        if (cZoneLayout* l = getLayout(i)) l->update();
}

void sZone::shiftOrigin(const VxVector4& offset, u32) {
    for (u32 i = 0; i < mZoneLayoutArray.getLength(); ++i)
        if (cZoneLayout* l = getLayout(i)) l->shiftOrigin(offset, VxVector4{0.0f, 0.0f, 0.0f, 0.0f});
}

cZoneLayout* sZone::getLayout(u32 number) const { return static_cast<cZoneLayout*>(mZoneLayoutArray.get(number)); }

// Job threads use their own index as the row, a delay job index is shifted by 16 (index 0 gives
// row 16), and other threads get 17. The row selects the hit list, the query counter and the
// stamps on contents lists.
u32 sZone::getThreadRow() {
    const sMain* main = sMain::getInstance();
    if (!main) return 0;
    const s32 job = main->getJobThreadIndex();
    if (job >= 0) return static_cast<u32>(job);
    const s32 delay = main->getDelayJobThreadIndex();
    if (delay >= 0) return static_cast<u32>(delay) + 16u;
    return 17u;
}

u32 sZone::registerLayout(rZone* zone, const VxDTI* groupManagerClass) {
    if (!zone) return kInvalid;
    // The mutex is not recursive, so nothing called below may take it again; getLayout takes no
    // lock, which lets unregisterLayout use it while holding this one.
    std::lock_guard<std::mutex> guard(mRegisterMutex);
    auto* layout = new cZoneLayout(groupManagerClass);
    layout->setResource(zone);
    // The first free slot is reused, so the numbers of live layouts never move: with 0, 1 and 2
    // registered and 1 removed, the next layout becomes 1.
    u32 slot = 0;
    while (slot < mZoneLayoutArray.getLength() && mZoneLayoutArray.get(slot)) ++slot;
    if (slot == mZoneLayoutArray.getLength())
        mZoneLayoutArray.push(layout);
    else
        mZoneLayoutArray.mpArray[slot] = layout;
    layout->mIndex = slot;
    ++mLiveCount;
    return slot;
}

bool sZone::unregisterLayout(u32 number) {
    if (number == kInvalid) return false;
    std::lock_guard<std::mutex> guard(mRegisterMutex);
    cZoneLayout* layout = getLayout(number);
    if (!layout) return false;
    // The slot is emptied rather than taken out, because closing the gap would renumber the
    // layouts behind it.
    mZoneLayoutArray.mpArray[number] = nullptr;
    delete layout;
    // Once the last layout is gone the array is emptied too, and numbering starts again at 0.
    if (--mLiveCount <= 0) {
        mLiveCount = 0;
        mZoneLayoutArray.resize(0);
        mZoneLayoutArray.reserve(0);
    }
    return true;
}

bool sZone::bindListener(cZoneListener* listener, u32 number) {
    if (!listener) return false;
    cZoneLayout* layout = getLayout(number);
    if (!layout) return false;
    // All three fields are set together, because a query compares each of them with the layout now
    // in the slot.
    listener->mpZoneLayout = layout;
    listener->mTargetZoneLayoutIndex = layout->mIndex;
    listener->mRecordedLayoutIndex = layout->mIndex;
    return true;
}

bool sZone::query(cZoneListener* listener) {
    if (!listener || !listener->mpZoneLayout) return false;
    cZoneLayout* layout = getLayout(listener->mTargetZoneLayoutIndex);
    // The slot may have been emptied or given to another layout since binding. The listener's
    // pointer is only compared here, never followed, so one left from a deleted layout does no
    // harm in this test.
    if (!layout || layout != listener->mpZoneLayout || listener->mRecordedLayoutIndex != layout->mIndex) {
        cZoneListener::unbind(listener);
        return false;
    }
    Query q;
    q.row = getThreadRow();
    q.hits = &mHitList[q.row];
    q.listener = listener;
    q.layout = layout;
    VxVector4 pos;
    listener->getPosition(&pos);
    // Searches work in layout coordinates: a position of 105 with a world offset of 100 becomes 5,
    // and the box below then runs from 4 to 6.
    q.point =
        VxVector4{pos.x - layout->mWorldOffset.x, pos.y - layout->mWorldOffset.y, pos.z - layout->mWorldOffset.z, 0.0f};
    q.box.mAABB.minpos = VxVector4{q.point.x - 1.0f, q.point.y - 1.0f, q.point.z - 1.0f, 0.0f};
    q.box.mAABB.maxpos = VxVector4{q.point.x + 1.0f, q.point.y + 1.0f, q.point.z + 1.0f, 0.0f};
    q.hits->clear();
    // The new count doubles as this query's stamp in notify, so it must change before any listener
    // call.
    ++mQueryCount[q.row];

    const bool rule0 = listener->mPriorityRuleType == cZoneListener::RULE_PER_GROUP;
    switch (layout->getPartitionMode()) {
        case rZone::PARTITION_GROUP: {
            // The listener's own group is used only if it has the right class and belongs to this
            // layout; otherwise all groups are searched.
            auto* own = listener->mpGroupManager && listener->mpGroupManager->isKindOf(&Group::DTI)
                ? static_cast<Group*>(listener->mpGroupManager)
                : nullptr;
            bool result = false;
            if (own && own->mpSystemOwner == layout) {
                result = groupSearch(q, own);
            } else {
                // groupSearch stands before the "||" so that every group is searched even after
                // one has given a hit.
                for (u32 i = 0; i < layout->getGroupCount(); ++i)
                    if (Group* g = layout->getGroup(i)) result = groupSearch(q, g) || result;
            }
            // Under the per-group rule each groupSearch has already notified its own hits; the
            // other rules gather hits over the groups and report them once here.
            if (!rule0) result = notify(q) || result;
            return result;
        }
        case rZone::PARTITION_LAYOUT: layoutSearch(q); return notify(q);
        default: return fullScan(q);
    }
}

void sZone::collect(Query& q, cLayoutElement* e, const void*) {
    if (!e || !isActive(*q.layout, *e)) return;
    bool replacing;
    if (!passPriority(*q.listener, *q.hits, *e, &replacing)) return;
    // Stored bounds were computed ahead for the authored layout, so only elements not marked
    // dynamic are culled by them. A group search indexes them by the element's place in its group,
    // a layout search by its index in the layout. With no bounds record the element goes on to the
    // shape test.
    if (!e->mIsDynamic) {
        const rZone::Bounds* bounds = nullptr;
        if (q.group) {
            const rZone::cGroupManager* stored = q.group->mpResourceGroupManager;
            if (stored && e->mIndexOfLayoutGroup < stored->mBounds.size())
                bounds = &stored->mBounds[e->mIndexOfLayoutGroup];
        } else {
            if (q.layoutSearch && q.listener->mpGroupManager) return;
            const rZone* zone = q.layout->getResource();
            if (zone && e->mIndex < zone->mBounds.size()) bounds = &zone->mBounds[e->mIndex];
        }
        if (bounds && !boxesOverlap(q.box.mAABB, bounds->mBox)) return;
    }
    if (!e->mpShapeInfo || !e->mpShapeInfo->containsPoint(q.point)) return;
    append(*q.listener, *q.hits, e, replacing);
}

// Entries are accepted without any point test, on target type, enable state and priority alone. A
// target type of -1 stands for any shape.
void sZone::globalScan(Query& q, const rZone::IndexList& list, const rZone::IndexList* members) {
    if (q.listener->mTargetShapeType != -1 && q.listener->mTargetShapeType != nZone::ShapeInfoBase::TYPE_GLOBAL) return;
    for (u32 entry : list) {
        (void)members;
        cLayoutElement* e = q.layout->getElement(entry);
        if (!e || !isActive(*q.layout, *e)) continue;
        bool replacing;
        if (!passPriority(*q.listener, *q.hits, *e, &replacing)) continue;
        append(*q.listener, *q.hits, e, replacing);
    }
}

void sZone::searchTree(Query& q, const cDynamicBVHCollision& tree) {
    // Carries the object and the query through the tree's plain callback. The tree's user pointer
    // is cast straight to a layout element, so nothing else may be filed there as user data.
    struct Visit {
        sZone* self;
        Query* q;
        static int call(void* context, const VxGeometry*, void* user, void*) {
            auto* v = static_cast<Visit*>(context);
            v->self->collect(*v->q, static_cast<cLayoutElement*>(user), nullptr);
            return 0;
        }
    } visit{this, &q};
    tree.collisionTreeQueryRecursive(&q.box, &visit, &Visit::call, nullptr, false);
}

bool sZone::groupSearch(Query& q, VxObject* groupObject) {
    auto* g = static_cast<Group*>(groupObject);
    const bool rule0 = q.listener->mPriorityRuleType == cZoneListener::RULE_PER_GROUP;
    // Each group is judged and notified alone under this rule; hits left from the group before
    // would take part in the priority filter and be reported twice.
    if (rule0) q.hits->clear();
    q.group = g;
    q.layoutSearch = false;
    if (g->mpDynamicBvhMaster) searchTree(q, g->mpDynamicBvhMaster->mDynamicBVH);
    const rZone::cGroupManager* stored = g->mpResourceGroupManager;
    u32 count = 0;
    const u32* items =
        stored && q.layout->canUseGroupGrid(*g) ? gridLookup(stored->mpGrid.get(), q.point, &count) : nullptr;
    if (items) {
        // Items of a group grid are positions in the member list, not element indices: item 2 with
        // members 4, 7, 9 names element 9.
        for (u32 i = 0; i < count; ++i)
            if (items[i] < stored->mMembers.size())
                collect(q, q.layout->getElement(stored->mMembers[items[i]]), nullptr);
    } else if (stored) {
        globalScan(q, stored->mGlobals, nullptr);
    }
    q.group = nullptr;
    return rule0 ? notify(q) : false;
}

bool sZone::layoutSearch(Query& q) {
    q.group = nullptr;
    q.layoutSearch = true;
    if (cZoneLayout::cDynamicBVHMaster* master = q.layout->getTreeMaster()) searchTree(q, master->mDynamicBVH);
    const rZone* zone = q.layout->getResource();
    u32 count = 0;
    const u32* items = zone && q.layout->canUseLayoutGrid() ? gridLookup(zone->mpGrid.get(), q.point, &count) : nullptr;
    if (items) {
        // Items of the layout grid are element indices already, so they need no member list.
        for (u32 i = 0; i < count; ++i) collect(q, q.layout->getElement(items[i]), nullptr);
    } else if (zone) {
        globalScan(q, zone->mGlobalList, nullptr);
    }
    q.layoutSearch = false;
    if (q.listener->mPriorityRuleType == cZoneListener::RULE_PER_GROUP) reducePerGroup(*q.hits);
    return false;
}

bool sZone::fullScan(Query& q) {
    q.row = getThreadRow();
    q.hits = &mHitList[q.row];
    q.hits->clear();
    ++mQueryCount[q.row];
    cZoneListener& l = *q.listener;
    const Group* own = l.mpGroupManager && l.mpGroupManager->isKindOf(&Group::DTI)
        ? static_cast<const Group*>(l.mpGroupManager)
        : nullptr;
    const bool onlyGroup = own && own->mpSystemOwner == q.layout && own->mpResourceGroupManager;
    VxVector4 pos;
    l.getPosition(&pos);
    for (u32 i = 0; i < q.layout->getElementCount(); ++i) {
        cLayoutElement* e = q.layout->getElement(i);
        if (onlyGroup && e->mGroupID != own->mpResourceGroupManager->mGroupID) continue;
        if (!isActive(*q.layout, *e)) continue;
        bool replacing;
        // The priority filter runs before the shape test, so elements that could not be kept cost
        // no geometry work.
        if (!passPriority(l, *q.hits, *e, &replacing)) continue;
        if (!e->mpShapeInfo) continue;
        if (l.mTargetShapeType != -1 && e->mpShapeInfo->getShapeType() != static_cast<u32>(l.mTargetShapeType))
            continue;
        if (!e->mpShapeInfo->containsPoint(pos)) continue;
        append(l, *q.hits, e, replacing);
    }
    switch (l.mPriorityRuleType) {
        case cZoneListener::RULE_PER_GROUP: reducePerGroup(*q.hits); break;
        case cZoneListener::RULE_HIGHEST:
            std::stable_sort(q.hits->begin(), q.hits->end(), [](const cLayoutElement* a, const cLayoutElement* b) {
                return a->mPriority > b->mPriority;
            });
            break;
        case cZoneListener::RULE_ALL: break;
        default: return false;
    }
    return notify(q);
}

// Returns whether there were hits, even when the listener has its calls switched off.
bool sZone::notify(Query& q) {
    const bool result = !q.hits->empty();
    if (!q.listener->mCallNotified) return result;
    const u32 stamp = mQueryCount[q.row];
    for (cLayoutElement* e : *q.hits) {
        if (q.listener->mCallSingleOnContentsGroup && e->mpContentsPool) {
            nZone::cContentsPool::cContentsList* list = e->mpContentsPool->getList(e->mContentsPoolID);
            if (list) {
                // A list already stamped by this query has had its call, so two hits sharing one
                // contents list call the listener once. The stamp stays the same across the groups
                // of one query, so this also holds between groups. Hits without a list are always
                // reported.
                if (list->mStamp[q.row] == stamp) continue;
                list->mStamp[q.row] = stamp;
            }
        }
        q.listener->onHit(e);
    }
    return result;
}
