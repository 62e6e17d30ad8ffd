#include "engine/gui/cGUIInstance.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/uGUI.h"

VX_DTI_DEFINE(cGUIInstance, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cGUIInstRoot, cGUIInstance, VxDTI::ATTR_HIDDEN);

cGUIInstance* cGUIInstance::walkNext(cGUIInstance* n, const cGUIInstance* top, bool descend) {
    if (descend && n->mpChild) return n->mpChild;
    while (n && n != top && !n->mpNext) n = n->mpParent;
    if (!n || n == top) return nullptr;
    return n->mpNext;
}

cGUIInstance::cGUIInstance() = default;

cGUIInstance::~cGUIInstance() {
    // Children go first to last; a child's own children are spliced in
    // front of its next sibling so that no delete recurses.
    while (cGUIInstance* c = mpChild) {
        if (c->mpChild) {
            cGUIInstance* last = c->mpChild;
            while (last->mpNext) last = last->mpNext;
            last->mpNext = c->mpNext;
            mpChild = c->mpChild;
            c->mpChild = nullptr;
        } else {
            mpChild = c->mpNext;
        }
        c->mpNext = nullptr;
        delete c;
    }
}

void cGUIInstance::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mId", &mId, VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_BOOL, &cGUIInstance::getVisibleProperty, &cGUIInstance::setVisibleProperty>(this,
                                                                                                          "Visible");
    list->addAccessor<VX_TYPE_BOOL, &cGUIInstance::getPlayProperty, &cGUIInstance::setPlayProperty>(this, "Play");
    list->addAccessor<VX_TYPE_BOOL, &cGUIInstance::getMouseProperty, &cGUIInstance::setMouseProperty>(this,
                                                                                                      "Mouse Reaction");
    list->addAccessor<VX_TYPE_U32, &cGUIInstance::getPriorityProperty, &cGUIInstance::setPriorityProperty>(this,
                                                                                                           "Priority");
}

void cGUIInstance::registerEventProperties(VxPropertyList*) {}

void cGUIInstance::reset() {
    mFlags |= FLAG_MATRIX_DIRTY;
    if (mpParent) mpParent->mFlags |= FLAG_ORDER_DIRTY;
    for (u32 i = 0; i < mParamNum; ++i) nGUI::applyParameter(this, mpParam[i]);
}

void cGUIInstance::setLayoutParam(const u8*, u32) {}

void cGUIInstance::switchFlag(u32 bit, bool on) {
    if (((mFlags & bit) != 0) == on) return;
    if (on) {
        mFlags |= bit;
        return;
    }
    mFlags &= ~bit;
    onStop();
    for (cGUIInstance* c = mpChild; c; c = c->mpNext) c->stopTree();
}

void cGUIInstance::setExecute(bool on) { switchFlag(FLAG_EXECUTE, on); }
void cGUIInstance::setVisible(bool on) { switchFlag(FLAG_VISIBLE, on); }

void cGUIInstance::stopTree() {
    for (cGUIInstance* n = this; n; n = walkNext(n, this, true)) n->onStop();
}

void cGUIInstance::setPriority(u32 priority) {
    if (priority == mPriority) return;
    mPriority = priority > kMaxPriority ? kMaxPriority : priority;
    if (mpParent) mpParent->mFlags |= FLAG_ORDER_DIRTY;
}

cGUIInstance* cGUIInstance::findById(u32 id) {
    for (cGUIInstance* n = this; n; n = walkNext(n, this, true))
        if (n->mId == id) return n;
    return nullptr;
}

void cGUIInstance::linkParents() {
    cGUIInstance* n = this;
    while (n) {
        for (cGUIInstance* c = n->mpChild; c; c = c->mpNext) c->mpParent = n;
        n = walkNext(n, this, true);
    }
}

void cGUIInstance::updateTree(f32 frames) {
    cGUIInstance* n = this;
    while (n) {
        const bool active = (n->mFlags & FLAG_PLAY) && (n->mFlags & FLAG_EXECUTE);
        if (active && (n->mFlags & FLAG_ANIMATED)) n->update(frames);
        n = walkNext(n, this, active);
    }
}

void cGUIInstance::drawTree(nGUI::Draw* context) {
    cGUIInstance* n = this;
    while (n) {
        const bool shown = (n->mFlags & FLAG_VISIBLE) && (n->mFlags & FLAG_EXECUTE);
        if (shown) n->draw(context);
        n = walkNext(n, this, shown);
    }
}

const nGUI::ParamDesc* cGUIInstance::getExecuteDesc() {
    static const nGUI::ParamDesc sDesc = [] {
        nGUI::ParamDesc d{};
        d.mType = VX_TYPE_BOOL;
        d.mpName = "Execute";
        d.mRecord.initAccessor(
            nullptr, VX_TYPE_BOOL, "Execute",
            [](VxObject* o, void* scratch, u32) -> const void* {
                *static_cast<bool*>(scratch) = (static_cast<cGUIInstance*>(o)->mFlags & FLAG_EXECUTE) != 0;
                return scratch;
            },
            [](VxObject* o, const void* value, u32) {
                static_cast<cGUIInstance*>(o)->setExecute(*static_cast<const bool*>(value));
            },
            0, nullptr, nullptr);
        return d;
    }();
    return &sDesc;
}

// ---- Root ----

cGUIInstRoot::cGUIInstRoot() { mFlags = 0x0005000B; }

void cGUIInstRoot::registerProperties(VxPropertyList* list) {
    cGUIInstance::registerProperties(list);
    for (const char* name : {"Mouse Reaction", "Play", "Priority", "Visible"}) {
        VxProperty* p = list->findByName(name);
        if (p) p->setAttr(p->getAttr() | VxProperty::ATTR_READONLY);
    }
    static constexpr const char* kNames[kEventCount] = {
        "Event00", "Event01", "Event02", "Event03", "Event04", "Event05", "Event06", "Event07",
        "Event08", "Event09", "Event10", "Event11", "Event12", "Event13", "Event14", "Event15"};
    for (u32 i = 0; i < kEventCount; ++i) list->addEvent32<&cGUIInstRoot::raiseEvent>(this, kNames[i], i);
}

void cGUIInstRoot::raiseEvent(u32 n) {
    if (!mpGUI) return;
    const uGUI::FlowStep* step = mpGUI->getCurrentStep();
    if (step) mpGUI->onEvent(step->mId, n);
}
