/*
 * Keeps the GUI instances as a tree of first-child, next-sibling and parent links and runs the
 * matrix, update and draw passes over it without recursion. Each pass gives walkTree an enter
 * step, which may refuse a subtree, and a leave step; FLAG_WALK marks the instances that were
 * really entered, and a pass clears it again on leaving. Changes are recorded as flags and settled
 * later: a dirty matrix in updateMatrices, a dirty child order in drawTree. Climbing relies on the
 * parent links, so linkParents has to run on a tree whose links are not set.
 */
#include "engine/gui/cGUIInstance.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/uGUI.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(cGUIInstance, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cGUIInstRoot, cGUIInstance, VxDTI::ATTR_HIDDEN);

// Gives the next instance in pre-order, or null once the subtree of top is done. With descend
// false the children of n are skipped. The climb stops at top before looking at its sibling, so
// the walk cannot run out into the tree around it.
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
            // The children now hang in this list, so c must let go of them or its own destructor
            // would delete them as well.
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

// Switching on just sets the bit. Switching off clears it first, so onStop already sees the new
// state, and then stops the whole subtree, whatever flags the descendants have. An unchanged value
// returns early, which keeps onStop from running twice for one stop.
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

// The order belongs to the parent's child list, so the parent is marked. Sorting waits until
// drawTree reaches that parent, and several changes in between cost one sort.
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
        // The children are linked before the walk moves on, because walkNext climbs back through
        // these very links.
        for (cGUIInstance* c = n->mpChild; c; c = c->mpNext) c->mpParent = n;
        n = walkNext(n, this, true);
    }
}

namespace {

// The iterative pre-order walk of the three tree walks. enter (n) says
// whether the walk goes into n's children; leave (n) runs when the walk
// leaves n (after its subtree); the walk ends back at top, which is left
// too when the walk started there.
template <class Enter, class Leave>
void walkTree(cGUIInstance* top, cGUIInstance* start, Enter enter, Leave leave) {
    cGUIInstance* n = start;
    while (n) {
        // A refused instance skips its children but still reaches leave below. Leave steps that
        // undo something therefore have to check FLAG_WALK first.
        if (enter(n) && n->mpChild) {
            n = n->mpChild;
            continue;
        }
        for (;;) {
            if (n == top) {
                // drawTree starts at the first child, so its top was not entered and must not be
                // left.
                if (start == top) leave(n);
                return;
            }
            leave(n);
            if (n->mpNext) {
                n = n->mpNext;
                break;
            }
            n = n->mpParent;
            if (!n) return;
        }
    }
}

}  // namespace

void cGUIInstance::updateMatrices(const VxMatrix& m) {
    constexpr u32 kDown = FLAG_MATRIX_DIRTY | FLAG_PARENT_CHANGED;
    walkTree(
        this, this,
        [&m](cGUIInstance* n) {
            if (n->mFlags & FLAG_EXECUTE) {
                n->calcWorldMatrix(n->mpParent ? n->mpParent->mWorldMatrix : m);
                n->mFlags |= FLAG_WALK;
            }
            if (!(n->mFlags & FLAG_WALK)) return false;
            // This runs before the walk goes down, so the children find their dirty flag set when
            // their own matrix is computed. An instance that is not executing returns above and
            // keeps its flag, and its matrix is rebuilt once it executes again.
            if (n->mpChild && (n->isMatrixChanged() || (n->mFlags & FLAG_MATRIX_DIRTY)))
                for (cGUIInstance* c = n->mpChild; c; c = c->mpNext) c->mFlags |= kDown;
            return true;
        },
        [this](cGUIInstance* n) {
            if (n == this) {
                n->mFlags &= ~(FLAG_MATRIX_DIRTY | FLAG_WALK | FLAG_PARENT_CHANGED);
                return;
            }
            if (!(n->mFlags & FLAG_WALK)) return;
            n->mFlags &= ~FLAG_PARENT_CHANGED;
            // Dirty turns into changed here: after the walk, FLAG_MATRIX_CHANGED tells whether the
            // matrix was due for a rebuild in this pass. The instance the walk started from does
            // not get this mark.
            n->mFlags = (n->mFlags & FLAG_MATRIX_DIRTY) ? (n->mFlags | FLAG_MATRIX_CHANGED)
                                                        : (n->mFlags & ~FLAG_MATRIX_CHANGED);
            n->mFlags &= ~(FLAG_MATRIX_DIRTY | FLAG_WALK);
        });
}

void cGUIInstance::updateTree(f32 frames) {
    walkTree(
        this, this,
        [frames](cGUIInstance* n) {
            if (!(n->mFlags & FLAG_PLAY) || !(n->mFlags & FLAG_EXECUTE)) return false;
            // Without FLAG_ANIMATED an instance skips its own update, yet its children are still
            // visited.
            if (n->mFlags & FLAG_ANIMATED) n->update(frames);
            n->mFlags |= FLAG_WALK;
            return true;
        },
        [](cGUIInstance* n) { n->mFlags &= ~FLAG_WALK; });
}

void cGUIInstance::drawTree(nGUI::Draw* context) {
    if (!context || !mpChild || !mpChild->mpGUI) return;
    // No colour level open: everything drawn is opaque enough to be seen.
    if (context->mColorDepth == 0 && context->mColorRefused == 0) context->mFlags |= nGUI::Draw::FLAG_VISIBLE;
    if (mFlags & FLAG_ORDER_DIRTY) sortChildren();
    const bool byView = (mpChild->mpGUI->mFlags & uGUI::FLAG_USE_VIEW_INSTANCE) != 0;
    const u32 view = context->mpDraw ? context->mpDraw->mView % 32u : 0u;
    // View masks cover views 0 to 15. For views 16 to 31 the bit is 0, so no instance is drawn
    // when the unit selects by view.
    const u32 viewBit = view < 16 ? (1u << view) : 0u;
    walkTree(
        this, mpChild,
        [&](cGUIInstance* n) {
            constexpr u32 kShown = FLAG_EXECUTE | FLAG_VISIBLE;
            if ((n->mFlags & kShown) != kShown || !(context->mFlags & nGUI::Draw::FLAG_VISIBLE)) return false;
            if (byView && !(n->mViewMask & viewBit)) return false;
            n->mFlags |= FLAG_WALK;
            n->beginDraw(context);
            n->draw(context);
            // walkTree reads mpChild after this step returns, so sorting here is in time for the
            // children to be drawn in the new order.
            if (n->mFlags & FLAG_ORDER_DIRTY) n->sortChildren();
            return true;
        },
        [context](cGUIInstance* n) {
            // Refused instances did not run beginDraw, so endDraw must be skipped for them to keep
            // the two paired.
            if (!(n->mFlags & FLAG_WALK)) return;
            n->endDraw(context);
            n->mFlags &= ~FLAG_WALK;
        });
}

namespace {

// Merges two sorted lists; left wins ties, so equal priorities keep their
// order.
cGUIInstance* mergeByPriority(cGUIInstance* left, cGUIInstance* right) {
    cGUIInstance* head = nullptr;
    cGUIInstance** tail = &head;
    while (left && right) {
        if (right->mPriority < left->mPriority) {
            *tail = right;
            tail = &right->mpNext;
            right = right->mpNext;
        } else {
            *tail = left;
            tail = &left->mpNext;
            left = left->mpNext;
        }
    }
    *tail = left ? left : right;
    return head;
}

}  // namespace

void cGUIInstance::sortChildren() {
    // A list already in order is left as it is.
    bool sorted = true;
    for (cGUIInstance* c = mpChild; c && c->mpNext; c = c->mpNext)
        if (c->mpNext->mPriority < c->mPriority) {
            sorted = false;
            break;
        }
    if (!sorted) {
        // Merge sort through bins: bin k holds a sorted run of 2^k siblings
        // taken before everything in the lower bins, so merging a bin as the
        // left list keeps equal priorities in layout order. No allocation,
        // no recursion; 64 bins hold any list.
        cGUIInstance* bins[64] = {};
        cGUIInstance* c = mpChild;
        while (c) {
            cGUIInstance* carry = c;
            c = c->mpNext;
            carry->mpNext = nullptr;
            u32 k = 0;
            // Works like a binary counter. Priorities 5, 2, 5, 1: the 5 goes to bin 0; 2 merges
            // with it into (2, 5) in bin 1; the second 5 takes bin 0; 1 merges with both bins into
            // (1, 2, 5, 5) in bin 2.
            while (k < 63 && bins[k]) {
                carry = mergeByPriority(bins[k], carry);
                bins[k++] = nullptr;
            }
            bins[k] = bins[k] ? mergeByPriority(bins[k], carry) : carry;
        }
        cGUIInstance* out = nullptr;
        // Higher bins hold earlier siblings, so going upwards with the bin as the left list keeps
        // ties in their former order.
        for (cGUIInstance* bin : bins)
            if (bin) out = mergeByPriority(bin, out);
        mpChild = out;
    }
    mFlags &= ~FLAG_ORDER_DIRTY;
}

void cGUIInstance::propagateResolutionAdjust(cGUIInstance* top, u32 n) {
    if (!top) return;
    cGUIInstance* c = top->mpChild;
    while (c) {
        bool descend = true;
        if (auto* null = c->as<cGUIInstNull>()) {
            null->setInheritedResolutionAdjust(n);
            // A null with its own index shields its subtree, so the walk passes over its children.
            // It still stores n itself, both to divide the parent's factor out in calcWorldMatrix
            // and to fall back on when its own index becomes 0.
            descend = null->getOwnResolutionAdjust() == 0;
        }
        c = walkNext(c, top, descend);
    }
}

bool cGUIInstance::hitTest(const VxVector4&, f32, const nGUI::Ray*, const VxMatrix*) { return false; }

void cGUIInstance::getBoundingBox(nGUI::Box* out, const VxMatrix*) {
    if (!out) return;
    for (u32 i = 0; i < 3; ++i) out->min[i] = out->max[i] = mWorldMatrix.m[3][i];
    out->min[3] = out->max[3] = 0.0f;
}

const nGUI::ParamDesc* cGUIInstance::getExecuteDesc() {
    static const nGUI::ParamDesc sDesc = [] {
        nGUI::ParamDesc d{};
        d.mType = VX_TYPE_BOOL;
        d.mpName = "Execute";
        // The record is shared and bound to no object; getter and setter receive the instance as
        // their argument. The setter goes through setExecute, so switching off by parameter also
        // stops the subtree.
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

void cGUIInstRoot::calcWorldMatrix(const VxMatrix& m) {
    // The root has no placement of its own and takes the given matrix unchanged. The flag stays
    // set for updateMatrices, which passes it to the children.
    if (mFlags & FLAG_MATRIX_DIRTY) mWorldMatrix = m;
}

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

// An event raised without a unit or while no flow step is current is dropped, not queued.
void cGUIInstRoot::raiseEvent(u32 n) {
    if (!mpGUI) return;
    const uGUI::FlowStep* step = mpGUI->getCurrentStep();
    if (step) mpGUI->onEvent(step->mId, n);
}
