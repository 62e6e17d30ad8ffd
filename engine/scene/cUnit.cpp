#include "engine/scene/cUnit.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(cUnit, VxObject, VxDTI::ATTR_ABSTRACT);

cUnit::cUnit() = default;

cUnit::~cUnit() {
    // The unit manager takes its units off their lines and groups before it
    // deletes them; a unit deleted by other code while still listed must not
    // stay in a list.
    if (isOnLine() || mUnitGroup != 0) {
        if (sUnit* units = sUnit::getInstance()) {
            if (isOnLine())
                units->unlinkUnit(this);
            else
                units->removeFromGroups(this);
        }
    }
    if (mLinkCount.load(std::memory_order_acquire) != 0) getUnitLinkList().clearUnit(this);
}

void cUnit::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    constexpr u32 kReadOnly = VxProperty::ATTR_READONLY;
    constexpr u32 kNoSave = VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_BOOL, &cUnit::getMove, &cUnit::setMove>(this, "Move");
    list->addAccessor<VX_TYPE_BOOL, &cUnit::getDraw, &cUnit::setDraw>(this, "Draw");
    list->addAccessor<VX_TYPE_BOOL, &cUnit::getFix, &cUnit::setFix>(this, "Fix");
    list->addAccessor<VX_TYPE_U32, &cUnit::getDrawMode, &cUnit::setDrawMode>(this, "mDrawMode");
    list->addAccessor<VX_TYPE_U32, &cUnit::getDrawView, &cUnit::setDrawView>(this, "mDrawView");
    list->addAccessor<VX_TYPE_STRING, &cUnit::getNameProperty>(this, "Name", kReadOnly | kNoSave);
    // The line number follows the unit's place in the lists: only the unit
    // manager writes it.
    list->addAccessor<VX_TYPE_U32, &cUnit::getMoveLine>(this, "mMoveLine", kReadOnly);
    list->addAccessor<VX_TYPE_U32, &cUnit::getBeFlag, &cUnit::setBeFlag>(this, "mBeFlag", kReadOnly | kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mRno", &mRno, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mUnitParam", &mUnitParam, kReadOnly);
    list->addMember<VX_TYPE_F32>(this, "mDeltaTime", &mDeltaTime, kReadOnly);
    // Group bits without their lists would leave a deleted unit in a group
    // list: the groups change only through the unit manager.
    list->addAccessor<VX_TYPE_U64, &cUnit::getUnitGroup>(this, "mUnitGroup", kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_BOOL, &cUnit::getDraw, &cUnit::setDraw>(this, "Trans", kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_U32, &cUnit::getDrawMode, &cUnit::setDrawMode>(this, "mTransMode", kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_U32, &cUnit::getDrawView, &cUnit::setDrawView>(this, "mTransView", kReadOnly | kNoSave);
}

void cUnit::setState(u32 state) {
    setField(kStateMask, state);
    if (state != STATE_NEW && state != STATE_ACTIVE) getUnitLinkList().noteChange();
}

void cUnit::setBeFlag(u32 state) {
    // The passes follow new, active, dying and dead; "none" only marks a
    // unit being deleted, and 5-7 are no state at all.
    if (state < STATE_NEW || state > STATE_DEAD) return;
    setState(state);
    sUnit::noteUnitChange();
}

void cUnit::setMove(bool on) {
    if (on == ((flags() & FLAG_MOVE) != 0)) return;
    setFlag(FLAG_MOVE, on);
    sUnit::noteUnitChange();
}

void cUnit::startup() {}
u64 cUnit::getDefaultGroups() { return 0; }
u64 cUnit::getClassGroups() { return 0; }
void cUnit::move() {}
void cUnit::movePassB() {}
void cUnit::movePassC() {}
void cUnit::draw(cDraw*) {}
bool cUnit::getBoundingSphere(VxVector4*) { return false; }
const char* cUnit::getName() { return getDTI()->getName(); }
void cUnit::shiftOrigin(const VxVector4&, const VxVector4&) {}

void cUnit::kill() {
    if (flags() & FLAG_FIX) return;
    if (isActive()) {
        setState(STATE_DYING);
        sUnit::noteUnitChange();
    }
}

void cUnit::getSortKey(u32* sortClass, u32* sortValue) {
    if (sortClass) *sortClass = 9;
    if (sortValue) *sortValue = 0;
}
