/*
 * Builds the class tree once in the constructor, then keeps the stack of live areas in step with
 * it. A request travels from requestArea or a menu item to mpRequest, and update hands it to
 * changeArea, which turns the target's parent links into a path, keeps the levels already matching
 * it, and replaces the rest through popTo and createArea. mAreaPt counts the live levels and is
 * moved together with mpArea, so the top area is always looked up through it.
 */
#include "engine/scene/sArea.h"

#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/scene/cArea.h"

VX_DTI_DEFINE(sArea, cSystem, 0);
VX_DTI_DEFINE_NAMED(sArea::AreaInfo, "sArea::AreaInfo", VxObject, 0);

std::atomic<sArea*> sArea::sInstance{nullptr};

namespace {

// The shader system names its caches after the current area through the
// renderer's hook.
[[maybe_unused]] const bool kAreaRenderHooks = [] {
    nRenderHooks::areas().currentAreaName = []() -> const char* {
        // The name is null while there is no system, no area, or a top area that has not started
        // yet, so users of the hook must cope with null.
        const sArea* areas = sArea::getInstance();
        cArea* area = areas && areas->getDepth() > 0 ? areas->getTopArea() : nullptr;
        return area && area->isStarted() ? area->getAreaName() : nullptr;
    };
    return true;
}();

}  // namespace

namespace {

constexpr u32 kMenuAttr = VxProperty::ATTR_NOBIND | VxProperty::ATTR_NOSAVE;

bool isAreaClass(const VxDTI* dti) { return dti && dti->isKindOf(&cArea::DTI); }

}  // namespace

sArea::sArea() {
    // Published before the tree is built, because buildTree creates area instances whose
    // constructors may already ask for getInstance. The tree is still incomplete at that moment.
    sInstance.store(this, std::memory_order_release);
    buildTree();
}

sArea::~sArea() {
    // The areas go while the instance is still published, so their teardown can reach it. The
    // exchange below clears the pointer only if it still names this object.
    popTo(0);
    sArea* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sArea::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mAreaPt", &mAreaPt);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &sArea::getArea, &sArea::setAreaProperty, &sArea::getLevelCount>(
        this, "mpArea");
}

void sArea::setAreaProperty(cArea* area, u32 level) {
    if (level < kMaxLevels) mpArea[level] = area;
}

// ---- The tree ----

void sArea::buildTree() {
    for (AreaInfo& node : mNodes) node = AreaInfo();
    mNodeCount = 0;
    // The root has to be node 0: changeArea ends its path there and the debug menu starts from its
    // children.
    AreaInfo& root = mNodes[mNodeCount++];
    root.mpDTI = &cArea::DTI;
    root.mName = kRootName;
    walkClasses(cArea::DTI.getChild());
    if (mRefusedClasses > 0)
        std::fprintf(stderr,
                     "sArea: the area tree is full (%u nodes); %u area classes are left out of it, the first %s\n",
                     kMaxNodes, mRefusedClasses, mpFirstRefused ? mpFirstRefused : "(unnamed)");
}

// Children before siblings, depth first.
void sArea::walkClasses(const VxDTI* first) {
    for (const VxDTI* dti = first; dti; dti = dti->getNext()) {
        if (!dti->isAbstract()) addClass(dti);
        walkClasses(dti->getChild());
    }
}

// Makes a throwaway instance, because the name and the parent class can only be asked of an
// object. The node may exist already, if a class visited earlier named this one as its parent.
void sArea::addClass(const VxDTI* dti) {
    AreaInfo* node = findOrAddNode(dti);
    if (!node) return;
    VxObject* object = dti->newInstance();
    cArea* area = object ? object->as<cArea>() : nullptr;
    if (!area) {
        std::fprintf(stderr, "sArea: area class %s cannot be created; it stays out of the tree\n", dti->getName());
        delete object;
        return;
    }
    node->mpDTI = dti;
    // The pointer outlives the instance deleted below, so getName must return text that does not
    // belong to the object.
    node->mName = area->getName();
    // A parent not visited yet gets a provisional node under its class name; its own addClass call
    // later finds that node and fills in the rest.
    AreaInfo* parent = findOrAddNode(area->getParentArea());
    delete area;
    if (!parent) return;
    // A class that names itself, or one of its own descendants, as its
    // parent would make a loop.
    for (const AreaInfo* p = parent; p; p = p->mpParent) {
        if (p == node) {
            std::fprintf(stderr, "sArea: area class %s names a parent below itself; it stays out of the tree\n",
                         dti->getName());
            return;
        }
    }
    appendChild(parent, node);
}

sArea::AreaInfo* sArea::findOrAddNode(const VxDTI* dti) {
    if (!dti) return nullptr;
    for (u32 i = 0; i < mNodeCount; ++i)
        if (mNodes[i].mpDTI == dti) return &mNodes[i];
    if (mNodeCount >= kMaxNodes) {
        if (mRefusedClasses++ == 0) mpFirstRefused = dti->getName();
        return nullptr;
    }
    AreaInfo* node = &mNodes[mNodeCount++];
    node->mpDTI = dti;
    node->mName = dti->getName() ? dti->getName() : "";
    return node;
}

void sArea::appendChild(AreaInfo* parent, AreaInfo* child) {
    // Appends at the end, so siblings keep the order of the walk. The child must not be linked
    // yet, since its old neighbours are not updated.
    child->mpParent = parent;
    child->mpNext = nullptr;
    if (!parent->mpChild) {
        parent->mpChild = child;
        child->mpPrev = nullptr;
        return;
    }
    AreaInfo* last = parent->mpChild;
    while (last->mpNext) last = last->mpNext;
    last->mpNext = child;
    child->mpPrev = last;
}

const sArea::AreaInfo* sArea::findNode(const VxDTI* area) const {
    for (u32 i = 0; i < mNodeCount; ++i)
        if (mNodes[i].mpDTI == area) return &mNodes[i];
    return nullptr;
}

// ---- The debug menu ----

void sArea::buildDebugMenu(VxPropertyList* menu) {
    if (!menu) return;
    menu->addEvent<&sArea::reload>(this, "Reload", kMenuAttr);
    addMenuItems(menu, mNodes[0].mpChild);
}

void sArea::addMenuItems(VxPropertyList* menu, const AreaInfo* first) {
    for (const AreaInfo* node = first; node; node = node->mpNext) {
        if (node->mpDTI && node->mpDTI->isHidden()) continue;
        // Only leaves become items, all in one flat menu; an inner node just passes on its
        // children. The item carries the node's index, which requestNode turns back into a class.
        if (node->mpChild) {
            addMenuItems(menu, node->mpChild);
        } else {
            menu->addEvent32<&sArea::requestNode>(this, node->mName, static_cast<u32>(node - mNodes), kMenuAttr);
        }
    }
}

void sArea::requestNode(u32 index) {
    if (index < mNodeCount) requestArea(mNodes[index].mpDTI);
}

// ---- The stack ----

void sArea::popTo(u32 keep) {
    while (mAreaPt > keep) {
        // The level leaves the stack before its area is torn down, so code run by the teardown
        // sees the area below as the top one.
        cArea* area = mpArea[--mAreaPt];
        mpArea[mAreaPt] = nullptr;
        if (area) {
            area->releaseResource();
            delete area;
        }
    }
}

cArea* sArea::createArea(const VxDTI* dti, u32 level) {
    VxObject* object = dti ? dti->newInstance() : nullptr;
    cArea* area = object ? object->as<cArea>() : nullptr;
    if (!area) {
        std::fprintf(stderr, "sArea: area class %s cannot be created at level %u\n",
                     dti && dti->getName() ? dti->getName() : "(none)", level);
        delete object;
        return nullptr;
    }
    area->mAreaPt = static_cast<s32>(level);
    return area;
}

void sArea::reset() {
    popTo(0);
    mpRequest = nullptr;
}

void sArea::update() {
    for (u32 level = 0; level < kMaxLevels; ++level) {
        cArea* area = mpArea[level];
        if (!area) break;
        if (!area->mInit) {
            // An area that is not ready also holds back the levels above it, so a child never
            // starts before its parent. Once ready, it is started and gets its first update in the
            // same frame.
            if (!area->isReady()) break;
            area->start();
            area->mInit = true;
        }
        area->update();
    }
    if (mpRequest) {
        cArea* top = getTopArea();
        if (!top || top->mInit) {
            const VxDTI* request = mpRequest;
            // Cleared before the change, so a request made while the new areas are being
            // constructed survives until the next update.
            mpRequest = nullptr;
            changeArea(request);
        }
    }
}

void sArea::reload() {
    const VxDTI* classes[kMaxLevels] = {};
    const u32 depth = mAreaPt;
    // The classes are noted first, because popTo deletes the objects that know them.
    for (u32 level = 0; level < depth; ++level) classes[level] = mpArea[level] ? mpArea[level]->getDTI() : nullptr;
    popTo(0);
    for (u32 level = 0; level < depth; ++level) {
        cArea* area = createArea(classes[level], level);
        if (!area) break;
        mpArea[level] = area;
        mAreaPt = level + 1;
    }
}

void sArea::requestArea(const VxDTI* area) { mpRequest = area; }

bool sArea::changeArea(const VxDTI* target) {
    if (!isAreaClass(target) || target == &cArea::DTI) {
        std::fprintf(stderr, "sArea: %s is no area class; the area stays as it is\n",
                     target && target->getName() ? target->getName() : "(none)");
        return false;
    }
    const AreaInfo* node = findOrAddNode(target);
    if (!node) {
        std::fprintf(stderr, "sArea: the area tree has no room for %s; the area stays as it is\n", target->getName());
        return false;
    }
    // The path from the root's child down to the node, top level last.
    const AreaInfo* path[kMaxLevels];
    u32 n = 0;
    for (const AreaInfo* p = node; p && p != &mNodes[0]; p = p->mpParent) {
        if (n == kMaxLevels) {
            std::fprintf(stderr, "sArea: the path to %s is deeper than %u levels; the area stays as it is\n",
                         target->getName(), kMaxLevels);
            return false;
        }
        path[n++] = p;
    }
    // The walk went upwards, so C, B, A is turned into A, B, C to make the array index equal the
    // stack level.
    for (u32 i = 0; i < n / 2; ++i) {
        const AreaInfo* t = path[i];
        path[i] = path[n - 1 - i];
        path[n - 1 - i] = t;
    }

    // Counts the levels shared by both paths. With A, B, C live and A, B, D wanted, keep becomes
    // 2: C is popped and D created at level 2. Going to A, B only pops C.
    u32 keep = 0;
    while (keep < mAreaPt && keep < n && mpArea[keep] && mpArea[keep]->getDTI()->isKindOf(path[keep]->mpDTI)) ++keep;
    // Asking again for the current area restarts it.
    if (keep == mAreaPt && keep == n && keep > 0) --keep;
    popTo(keep);
    for (u32 level = keep; level < n; ++level) {
        cArea* area = createArea(path[level]->mpDTI, level);
        // A failed creation also gives false, but by now the old levels are gone and the stack
        // ends at the last area that could be made.
        if (!area) break;
        mpArea[level] = area;
        mAreaPt = level + 1;
    }
    return mAreaPt == n;
}
