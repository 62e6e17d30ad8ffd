/*
 * Turns the panels of a zone layout into a volume factor for a listener-to-sound line. Loading a
 * zone classifies the panels as static or moving, groups them into axis-aligned boxes per set, and
 * builds the sorted hollow lists; these steps leave box and list indices in the elements' layout
 * infos. A query tests the boxes first, then the panels in marked boxes, and multiplies the
 * results of the static and moving passes. The frame update carries moving panels along with the
 * parent matrix. Queries rely on those stored indices, so boxes and infos have to be rebuilt
 * together.
 */
#include "engine/sound/uSoundOcclusion.h"

#include <algorithm>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"

using namespace nSoundOcclusion;

VX_DTI_DEFINE_NAMED(nSoundOcclusion::cCategory, "nSoundOcclusion::cCategory", nSoundZoneBase::cSoundZoneContents, 1);
VX_DTI_DEFINE_NAMED(nSoundOcclusion::cBaseContents, "nSoundOcclusion::cBaseContents", nSoundOcclusion::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundOcclusion::cFreeWorkContents, "nSoundOcclusion::cFreeWorkContents",
                    nSoundOcclusion::cCategory, 0);
VX_DTI_DEFINE(cSoundOcclusionLayoutInfo, cSoundLayoutInfo, 0);
VX_DTI_DEFINE(cSoundOcclusionListener, cSoundZoneListener, 0);
VX_DTI_DEFINE(uSoundOcclusion, uSoundZoneBase, 0);
VX_DTI_DEFINE_NAMED(uSoundOcclusion::cHollowManager, "uSoundOcclusion::cHollowManager", VxObject, 0);
VX_DTI_DEFINE_NAMED(uSoundOcclusion::cBoundingBox, "uSoundOcclusion::cBoundingBox", VxObject, 0);
VX_DTI_DEFINE_NAMED(uSoundOcclusion::cOcclusionGroupManager, "uSoundOcclusion::cOcclusionGroupManager",
                    uSoundZoneBase::cGroupManager, 0);

nSoundOcclusion::cBaseContents::cBaseContents() {
    mName = "Base";
    mUse = true;
}

void nSoundOcclusion::cBaseContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMember<VX_TYPE_S16>(this, "HollowID", &mHollowID);
    list->addMember<VX_TYPE_S16>(this, "HollowPriority", &mHollowPriority);
    list->addMember<VX_TYPE_U32>(this, "Option", &mOption);
    // The numbers in a property name are the two panel corners the edge joins. The value is the
    // distance from that edge over which the fade runs; 0 leaves the edge without a fade.
    list->addMember<VX_TYPE_F32>(this, "Line [0 - 1]", &mLine[LINE_01]);
    list->addMember<VX_TYPE_F32>(this, "Line [0 - 3]", &mLine[LINE_03]);
    list->addMember<VX_TYPE_F32>(this, "Line [1 - 2]", &mLine[LINE_12]);
    list->addMember<VX_TYPE_F32>(this, "Line [2 - 3]", &mLine[LINE_23]);
    list->addMember<VX_TYPE_F32>(this, "VolumeRate", &mVolumeRate);
}

void nSoundOcclusion::cFreeWorkContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMemberArray<VX_TYPE_S32>(this, "FreeWork", mFreeWork);
}

void cSoundOcclusionLayoutInfo::registerProperties(VxPropertyList* list) {
    cSoundLayoutInfo::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mUseType", &mUseType, 0x30000);
    list->addMember<VX_TYPE_U16>(this, "mBoundingBoxIndex", &mBoundingBoxIndex, 0x30000);
    list->addMember<VX_TYPE_S16>(this, "mHollowManagerIndex", &mHollowManagerIndex, 0x10000);
    list->addMemberArray<VX_TYPE_S32>(this, "mContentsIndex", mContentsIndex);
}

// Caches where the element keeps its two kinds of contents, so later lookups go by index instead
// of searching. A null element stores -1 in both slots, which baseOf treats as having no contents.
void cSoundOcclusionLayoutInfo::setupContents(nZone::cLayoutElement* element) {
    mContentsIndex[0] = element ? element->findContents(&nSoundOcclusion::cBaseContents::DTI, 0) : -1;
    mContentsIndex[1] = element ? element->findContents(&nSoundOcclusion::cFreeWorkContents::DTI, 0) : -1;
}

s32 cSoundOcclusionLayoutInfo::getContentsIndex(s32 category) const {
    return category == 0 || category == 1 ? mContentsIndex[category] : -1;
}

namespace {

cSoundOcclusionLayoutInfo* infoOf(const nZone::cLayoutElement* e) {
    cSoundLayoutInfo* info = uSoundZoneBase::getLayoutInfo(e);
    return info && info->isKindOf(&cSoundOcclusionLayoutInfo::DTI) ? static_cast<cSoundOcclusionLayoutInfo*>(info)
                                                                   : nullptr;
}

// Goes through the index cached by setupContents, then checks the class of what it finds before
// casting. Null covers a foreign layout info, an index of -1 and contents of another class, so
// callers need one test.
const nSoundOcclusion::cBaseContents* baseOf(const nZone::cLayoutElement* e) {
    const cSoundOcclusionLayoutInfo* info = infoOf(e);
    const s32 index = info ? info->getContentsIndex(0) : -1;
    const VxObject* o = index >= 0 ? e->getContents(static_cast<u32>(index)) : nullptr;
    return o && o->isKindOf(&nSoundOcclusion::cBaseContents::DTI)
        ? static_cast<const nSoundOcclusion::cBaseContents*>(o)
        : nullptr;
}

const nZone::ShapeInfoPanel* panelOf(const nZone::cLayoutElement* e) {
    const nZone::ShapeInfoBase* shape = e ? e->getShapeInfo() : nullptr;
    return shape && shape->getShapeType() == nZone::ShapeInfoBase::TYPE_PANEL
        ? static_cast<const nZone::ShapeInfoPanel*>(shape)
        : nullptr;
}

// Triangle 1 is (c0, c1, c3), triangle 2 (c1, c2, c3); 0 when the segment
// crosses neither.
u32 crossing(const nZone::ShapeInfoPanel& p, const VxLineSegment& segment, VxVector4* hit) {
    const VxVector4* c = p.mVertex;
    f32 t;
    // The quad is split along the diagonal from corner 1 to corner 3. Triangle 1 is tried first,
    // so a line through the diagonal itself reports 1. The number matters later, since edgeFactor
    // uses it to limit which corners it compares.
    if (intersectSegmentTriangle(VxTriangle{c[0], c[1], c[3]}, segment, hit, &t)) return 1;
    if (intersectSegmentTriangle(VxTriangle{c[1], c[2], c[3]}, segment, hit, &t)) return 2;
    return 0;
}

// How much of the panel's rate applies at the hit: 1 deep inside, fading
// towards the edges at the nearest corner (or the other way round).
f32 edgeFactor(const nZone::ShapeInfoPanel& p, const nSoundOcclusion::cBaseContents& c, u32 triangle,
               const VxVector4& hit) {
    const VxVector4* v = p.mVertex;
    // Squared distances are enough to rank the corners. Triangle 1 has no corner 2 and triangle 2
    // no corner 0, so three candidates remain, and the two edges meeting at the nearest one are
    // the edges tested.
    auto d2 = [&](u32 i) { return vxLengthSq3(vxSub(v[i], hit)); };
    u32 corner;
    if (triangle == 1)
        corner = d2(0) <= d2(1) && d2(0) <= d2(3) ? 0 : (d2(1) <= d2(0) && d2(1) <= d2(3) ? 1 : 3);
    else if (triangle == 2)
        corner = d2(2) <= d2(1) && d2(2) <= d2(3) ? 2 : (d2(1) <= d2(2) && d2(1) <= d2(3) ? 1 : 3);
    else
        return 1.0f;
    struct Edge {
        u32 a, b, line;
    };
    // Indexed by corner number: row k holds the two edges that meet at corner k, with the fade
    // width belonging to each. The rows must stay in step with the corner order of mVertex.
    static const Edge kEdges[4][2] = {
        {{0, 1, nSoundOcclusion::cBaseContents::LINE_01}, {0, 3, nSoundOcclusion::cBaseContents::LINE_03}},
        {{0, 1, nSoundOcclusion::cBaseContents::LINE_01}, {1, 2, nSoundOcclusion::cBaseContents::LINE_12}},
        {{1, 2, nSoundOcclusion::cBaseContents::LINE_12}, {2, 3, nSoundOcclusion::cBaseContents::LINE_23}},
        {{0, 3, nSoundOcclusion::cBaseContents::LINE_03}, {2, 3, nSoundOcclusion::cBaseContents::LINE_23}},
    };
    const bool inverted = (c.mOption & nSoundOcclusion::cBaseContents::OPTION_INVERTED_FADE) != 0;
    f32 value[2];
    for (u32 k = 0; k < 2; ++k) {
        const Edge& e = kEdges[corner][k];
        const f32 W = c.mLine[e.line];
        const f32 dSq = segmentPointDistanceSq(VxLineSegment{v[e.a], v[e.b]}, hit);
        // The width test comes first so that a width of 0 never reaches the division. With width
        // 100 and a hit 25 from the edge, the ratio is 0.25: the normal fade gives 0.25 and the
        // inverted one 0.75. Out of range they give 1 and 0.
        const bool near = W > 0.0f && dSq < W * W;
        const f32 ratio = near ? std::sqrt(dSq) / W : 0.0f;
        value[k] = inverted ? (near ? 1.0f - ratio : 0.0f) : (near ? ratio : 1.0f);
    }
    // The edge with the stronger fade decides: the larger value when inverted, the smaller
    // otherwise. With all widths 0 a normal panel returns 1 and applies its full rate, while an
    // inverted one returns 0 and does not attenuate.
    if (inverted) return value[0] <= kVxEpsilon && value[1] <= kVxEpsilon ? 0.0f : std::max(value[0], value[1]);
    return value[0] >= 1.0f && value[1] >= 1.0f ? 1.0f : std::min(value[0], value[1]);
}

}  // namespace

void uSoundOcclusion::registerProperties(VxPropertyList* list) {
    uSoundZoneBase::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mZoneListener", &mZoneListener);
    list->addMember<VX_TYPE_BOOL>(this, "mIsUseZoneSystemSpaceDivision", &mIsUseZoneSystemSpaceDivision);
    // The manager list is registered just when it has entries, so the property set of a unit
    // depends on the zone loaded into it.
    if (!mHollowManagers.empty())
        list->addIndexedAccessor<VX_TYPE_CLASS, &uSoundOcclusion::getHollowManager, nullptr,
                                 &uSoundOcclusion::getHollowManagerNum>(this, "mpHollowManager");
}

void uSoundOcclusion::cHollowManager::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S16>(this, "mHollowId", &mHollowId);
    list->addAccessor<VX_TYPE_U32, &cHollowManager::getIndexArrayNum>(this, "mIndexArrayNum");
    list->addIndexedAccessor<VX_TYPE_U32, &cHollowManager::getIndex, nullptr, &cHollowManager::getIndexArrayNum>(
        this, "mpIndexArray");
}

// A null zone returns before the base class is called, so the present boxes and hollow managers
// stay. The build steps read the layout through getZoneLayout and therefore follow the base call.
void uSoundOcclusion::setZoneResource(rZone* zone) {
    if (!zone) return;
    uSoundZoneBase::setZoneResource(zone);
    classify();
    buildBoxes(0);
    buildBoxes(1);
    buildHollowManagers();
}

void uSoundOcclusion::move() {
    takeParentMatrix();
    latchZoneHits();
    cZoneLayout* layout = getZoneLayout();
    if (ParentModel && layout && parentMatrixChanged()) {
        bool moved = false;
        // Moving panels are reached through their boxes, as set 1 lists the elements with the
        // moving option. A member of -1 is the empty second slot of a box holding one panel.
        for (const Box& box : mBoundingBox.mBoxes[1])
            for (s32 member : {box.mFirst, box.mSecond}) {
                nZone::cLayoutElement* e = member >= 0 ? layout->getElement(static_cast<u32>(member)) : nullptr;
                if (e && e->setShapeMatrix(mParentMatrix)) moved = true;
            }
        // The rebuild waits until the loop has ended because buildBoxes clears the very vector
        // being walked. It also pairs the panels afresh and renews their box indices.
        if (moved && !mIsUseZoneSystemSpaceDivision) buildBoxes(1);
    }
    keepParentMatrix();
}

void uSoundOcclusion::classify() {
    cZoneLayout* layout = getZoneLayout();
    for (u32 i = 0; layout && i < layout->getElementCount(); ++i) {
        nZone::cLayoutElement* e = layout->getElement(i);
        cSoundOcclusionLayoutInfo* info = infoOf(e);
        if (!info) continue;
        const nSoundOcclusion::cBaseContents* base = baseOf(e);
        // An element without a panel shape gets USE_NONE, which matches neither pass. A panel
        // without base contents keeps the use type it had.
        if (!panelOf(e))
            info->mUseType = cSoundOcclusionLayoutInfo::USE_NONE;
        else if (base)
            info->mUseType = (base->mOption & nSoundOcclusion::cBaseContents::OPTION_MOVING)
                ? cSoundOcclusionLayoutInfo::USE_MOVING
                : cSoundOcclusionLayoutInfo::USE_STATIC;
    }
}

void uSoundOcclusion::buildBoxes(u32 set) {
    std::vector<Box>& boxes = mBoundingBox.mBoxes[set & 1];
    // Clearing comes before the layout check, so a missing layout leaves the set empty and its
    // pass returns 1.
    boxes.clear();
    cZoneLayout* layout = getZoneLayout();
    if (!layout) return;
    std::vector<u32> candidates;
    for (u32 i = 0; i < layout->getElementCount(); ++i) {
        const nSoundOcclusion::cBaseContents* base = baseOf(layout->getElement(i));
        // The moving option is bit 0, so the masked value compares directly with the set number.
        // The argument must be 0 or 1: a 2 would clear set 0 and then match no element.
        if (base && (base->mOption & nSoundOcclusion::cBaseContents::OPTION_MOVING) == set) candidates.push_back(i);
    }
    const size_t n = candidates.size();
    auto centre = [&](size_t k) {
        const nZone::ShapeInfoBase* s = layout->getElement(candidates[k])->getShapeInfo();
        return s ? s->getCenterPos() : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    };
    // Pairing: each unsettled candidate names its nearest unsettled one;
    // pairs that name each other settle. Ties that never settle end after
    // as many rounds as there are candidates.
    std::vector<s64> partner(n, -1);
    // For example, centres at x = 0, 100 and 250: the first two name each other and settle, while
    // the third names the second. In the next round the third finds nobody left and settles alone,
    // giving two boxes.
    std::vector<bool> settled(n, false);
    for (size_t round = 0; round <= n; ++round) {
        bool named = false;
        std::vector<s64> choice(n, -1);
        for (size_t i = 0; i < n; ++i) {
            if (settled[i]) continue;
            s64 best = -1;
            f32 bestSq = 0.0f;
            for (size_t j = 0; j < n; ++j) {
                if (j == i || settled[j]) continue;
                const f32 dSq = vxLengthSq3(vxSub(centre(i), centre(j)));
                if (best < 0 || dSq < bestSq) best = static_cast<s64>(j), bestSq = dSq;
            }
            // Settling alone inside the naming loop takes no usable partner from later candidates:
            // distance is symmetric, so whoever is too far from this one would be refused as well.
            if (best < 0 || bestSq > kPairDistanceSq) {
                settled[i] = true;
                continue;
            }
            choice[i] = best;
            named = true;
        }
        for (size_t i = 0; i < n; ++i) {
            const s64 j = choice[i];
            if (j >= 0 && !settled[i] && choice[static_cast<size_t>(j)] == static_cast<s64>(i)) {
                partner[i] = j;
                partner[static_cast<size_t>(j)] = static_cast<s64>(i);
                settled[i] = settled[static_cast<size_t>(j)] = true;
            }
        }
        if (!named) break;
    }
    // A pair is emitted at its lower index, and marking the partner keeps it from getting a second
    // box. Candidates that never settled have no partner and get a box of their own.
    std::vector<bool> used(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (used[i]) continue;
        used[i] = true;
        Box box;
        box.mFirst = static_cast<s32>(candidates[i]);
        if (partner[i] >= 0) {
            used[static_cast<size_t>(partner[i])] = true;
            box.mSecond = static_cast<s32>(candidates[static_cast<size_t>(partner[i])]);
        }
        // The first corner seeds both bounds. Without this the zero defaults would stretch the box
        // to the origin: corners from x = 500 to 700 must give a minimum of 500, not 0.
        bool any = false;
        for (s32 member : {box.mFirst, box.mSecond}) {
            const nZone::ShapeInfoPanel* p =
                member >= 0 ? panelOf(layout->getElement(static_cast<u32>(member))) : nullptr;
            for (u32 c = 0; p && c < 4; ++c) {
                const VxVector4& v = p->mVertex[c];
                if (!any) box.mMin = box.mMax = {v.x, v.y, v.z, 0.0f};
                box.mMin = {std::min(box.mMin.x, v.x), std::min(box.mMin.y, v.y), std::min(box.mMin.z, v.z), 0.0f};
                box.mMax = {std::max(box.mMax.x, v.x), std::max(box.mMax.y, v.y), std::max(box.mMax.z, v.z), 0.0f};
                any = true;
            }
            if (member < 0) continue;
            // The box is pushed after this loop, so the current size is the index it will take.
            if (cSoundOcclusionLayoutInfo* info = infoOf(layout->getElement(static_cast<u32>(member))))
                info->mBoundingBoxIndex = static_cast<u16>(boxes.size());
        }
        boxes.push_back(box);
    }
}

void uSoundOcclusion::buildHollowManagers() {
    mHollowManagers.clear();
    cZoneLayout* layout = getZoneLayout();
    if (!layout) return;
    std::vector<s16> ids;
    for (u32 i = 0; i < layout->getElementCount(); ++i)
        if (const nSoundOcclusion::cBaseContents* base = baseOf(layout->getElement(i)); base && base->mHollowID >= 0)
            ids.push_back(base->mHollowID);
    // Sorting brings equal ids together so that unique can drop the repeats, leaving one manager
    // per id. Negative ids mean no hollow group and were not collected.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (s16 id : ids) {
        auto manager = std::make_unique<cHollowManager>();
        cHollowManager& m = *manager;
        m.mHollowId = id;
        for (u32 i = 0; i < layout->getElementCount(); ++i) {
            nZone::cLayoutElement* e = layout->getElement(i);
            const nSoundOcclusion::cBaseContents* base = baseOf(e);
            if (!base || base->mHollowID != id) continue;
            m.mIndex.push_back(i);
            // As with the boxes, the manager is appended later, so the present size is its future
            // position.
            if (cSoundOcclusionLayoutInfo* info = infoOf(e))
                info->mHollowManagerIndex = static_cast<s16>(mHollowManagers.size());
        }
        // Highest priority first; ties keep the earlier element.
        std::stable_sort(m.mIndex.begin(), m.mIndex.end(), [&](u32 a, u32 b) {
            return baseOf(layout->getElement(a))->mHollowPriority > baseOf(layout->getElement(b))->mHollowPriority;
        });
        mHollowManagers.push_back(std::move(manager));
    }
}

f32 uSoundOcclusion::getOcclusionFactor(const VxVector4& listener, const VxVector4& sound) {
    cZoneLayout* layout = getZoneLayout();
    const VxVector4 O = layout ? layout->mWorldOffset : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Panels are tested in layout coordinates, so the world offset is taken off both ends. Ends
    // that practically coincide return 1, as there is no line to cross anything.
    const VxVector4 L = vxSub(listener, O), S = vxSub(sound, O);
    if (vxLengthSq3(vxSub(S, L)) < kVxEpsilon) return 1.0f;
    const VxLineSegment segment{{L.x, L.y, L.z, 0.0f}, {S.x, S.y, S.z, 0.0f}};
    return pass(0, segment) * pass(1, segment);
}

f32 uSoundOcclusion::pass(u32 set, const VxLineSegment& segment) {
    cZoneLayout* layout = getZoneLayout();
    const std::vector<Box>& boxes = mBoundingBox.mBoxes[set & 1];
    if (!layout || boxes.empty()) return 1.0f;
    std::vector<bool> marked(boxes.size());
    // Broad phase: panels whose box the line misses are skipped below without a triangle test.
    for (size_t b = 0; b < boxes.size(); ++b)
        marked[b] = intersectAABBSegment(VxAABB{boxes[b].mMin, boxes[b].mMax}, segment);
    const u32 useType = set ? cSoundOcclusionLayoutInfo::USE_MOVING : cSoundOcclusionLayoutInfo::USE_STATIC;
    f32 r = 1.0f;
    for (u32 g = 0; g < layout->getGroupCount(); ++g) {
        cZoneLayout::cInGameGroupManager* group = layout->getGroup(g);
        if (!group || !group->mFlgEnable || !group->mpResourceGroupManager) continue;
        const bool numbered = group->mpResourceGroupManager->mGroupID != -1;
        for (u32 m : group->mpResourceGroupManager->mMembers) {
            nZone::cLayoutElement* e = layout->getElement(m);
            // Box indices count within one set, so the use type has to match before the index
            // means anything here: index 3 of a moving panel is unrelated to static box 3.
            const cSoundOcclusionLayoutInfo* info = infoOf(e);
            const nZone::ShapeInfoPanel* panel = panelOf(e);
            // Panels of the other set are counted in their own pass.
            if (!e || !e->mIsEnable || !info || !panel || info->mUseType != useType ||
                info->mBoundingBoxIndex >= boxes.size() || !marked[info->mBoundingBoxIndex])
                continue;
            VxVector4 hit;
            const u32 triangle = crossing(*panel, segment, &hit);
            if (!triangle) continue;
            // An opening of higher priority in the wall's hollow group that
            // the line passes through applies instead of the wall.
            const nZone::cLayoutElement* applying = e;
            const nSoundOcclusion::cBaseContents* own = baseOf(e);
            if (e->mGroupID != -1 && own && info->mHollowManagerIndex >= 0 &&
                static_cast<size_t>(info->mHollowManagerIndex) < mHollowManagers.size()) {
                // The list runs from highest priority down, so the first crossed entry wins and
                // the search can stop at the first priority not above the wall's own. The wall
                // itself is in the list and ends it that way.
                for (u32 k : mHollowManagers[static_cast<size_t>(info->mHollowManagerIndex)]->mIndex) {
                    const nZone::cLayoutElement* other = layout->getElement(k);
                    const nSoundOcclusion::cBaseContents* ob = baseOf(other);
                    if (!ob || ob->mHollowPriority <= own->mHollowPriority) break;
                    VxVector4 ignored;
                    const nZone::ShapeInfoPanel* op = panelOf(other);
                    if (op && crossing(*op, segment, &ignored)) {
                        applying = other;
                        break;
                    }
                }
            }
            const nSoundOcclusion::cBaseContents* c = baseOf(applying);
            const nZone::ShapeInfoPanel* ap = panelOf(applying);
            if (c && ap) {
                // Blends between no attenuation and the full rate: edge 1 gives the rate, edge 0
                // gives 1. A rate of 0.4 with edge 0.25 gives 0.6 * 0.75 + 0.4 = 0.85.
                const f32 edge = edgeFactor(*ap, *c, triangle, hit);
                r *= (1.0f - c->mVolumeRate) * (1.0f - edge) + c->mVolumeRate;
            }
            // A numbered group counts once, by its first crossed member in list order. Two crossed
            // panels with rate 0.5 and no fade give 0.5 in a numbered group, but 0.25 in the group
            // with id -1.
            if (numbered) break;
        }
    }
    return r;
}
