/*
 * Turns the geometry of an rGeometry2 into a scroll collider that follows a uModel. setResource,
 * setOwnerModel and attachToGroup lead to build(), which creates the scroll unit on the first run
 * that has all it needs and refreshes its filter, element count and attributes on later ones.
 * move() then copies the shapes across frame by frame. mFlgGroupMode decides who owns the
 * uGeometry2: a lone unit creates and deletes its own, while a grouped one borrows it from the
 * group unit.
 */
#include "engine/collision/uScrollCollisionGeometryModel.h"

#include <algorithm>

#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE_NAMED(nCollision::cScrGeometryParam, "nCollision::cScrGeometryParam", VxObject, 0);
VX_DTI_DEFINE_NAMED(nCollision::cScrGeometryGroupParam, "nCollision::cScrGeometryGroupParam", VxObject, 0);
VX_DTI_DEFINE(uScrollCollisionGeometryModel, uScrollCollision, 0);

namespace nCollision {

void cScrGeometryParam::registerProperties(VxPropertyList* list) {
    // Words 5 to 7 of the block are not listed, yet build() still hands them to the scroll element
    // with the rest.
    list->addMember<VX_TYPE_U32>(this, "属性       ", &mAttributes[0]);
    list->addMember<VX_TYPE_U32>(this, "ユーザ属性0", &mAttributes[1]);
    list->addMember<VX_TYPE_U32>(this, "ユーザ属性1", &mAttributes[2]);
    list->addMember<VX_TYPE_U32>(this, "ユーザ属性2", &mAttributes[3]);
    list->addMember<VX_TYPE_U32>(this, "ユーザ属性3", &mAttributes[4]);
}

void cScrGeometryGroupParam::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "属性", &mFilter.mScrType);
    // Group mask and index are written through the filter's own setters, unlike the type above,
    // which is set as a plain member.
    list->addAccessor<VX_TYPE_U32, &cScrGeometryGroupParam::getGroup, &cScrGeometryGroupParam::setGroup>(this,
                                                                                                         "グループ");
    list->addAccessor<VX_TYPE_U8, &cScrGeometryGroupParam::getGroupIndex, &cScrGeometryGroupParam::setGroupIndex>(
        this, "グループインデックス");
}

}  // namespace nCollision

uScrollCollisionGeometryModel::uScrollCollisionGeometryModel() = default;

uScrollCollisionGeometryModel::~uScrollCollisionGeometryModel() {
    // The scroll unit sits on a move line of its own and is not deleted here. It was given this
    // object as owner in build(), so that tie has to be cut before the object goes.
    if (uScrollCollisionGeometry* scroll = getScrollUnit()) scroll->clearOwner();
    // In group mode the geometry unit belongs to the group unit, and deleting it here would free
    // it twice.
    if (!mFlgGroupMode) {
        if (mpResource) mpResource->release();
        delete mpGeometryUnit;
    }
    mpResource = nullptr;
    mpGeometryUnit = nullptr;
}

void uScrollCollisionGeometryModel::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uScrollCollisionGeometryModel::getResourceProperty,
                      &uScrollCollisionGeometryModel::setResourceProperty>(this, "ジオメトリリソース(.geo2)");
    list->addMember<VX_TYPE_CLASSREF>(this, "ジオメトリユニット", &mpGeometryUnit);
    list->addAccessor<VX_TYPE_CLASSREF, &uScrollCollisionGeometryModel::getScrollProperty>(this, "基本SCRユニット",
                                                                                           VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "オーナー登録", &mFlgRegistOwner);
    list->addAccessor<VX_TYPE_CLASSREF, &uScrollCollisionGeometryModel::getOwnerProperty,
                      &uScrollCollisionGeometryModel::setOwnerProperty>(this, "オーナーモデル(uModel)",
                                                                        VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_CLASSREF>(this, "親ユニット", &mpParentUnit, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "グループモード", &mFlgGroupMode);
    // This property and the two below keep no value in this class. They read through to the
    // geometry or scroll unit, giving false or 0 when it is absent, and a write without that unit
    // is dropped.
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionGeometryModel::isListActive,
                      &uScrollCollisionGeometryModel::setListActive>(this, "アクティブ", VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionGeometryModel::getDrawSwitch,
                      &uScrollCollisionGeometryModel::setDrawSwitch>(this, "描画", VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_U32, &uScrollCollisionGeometryModel::getShapeCount>(this, "形状数",
                                                                                  VxProperty::ATTR_NOSAVE);
}

// Null until build() has placed a scroll unit. The cast holds because build() is the only place
// that fills the link.
uScrollCollisionGeometry* uScrollCollisionGeometryModel::getScrollUnit() const {
    return static_cast<uScrollCollisionGeometry*>(mScrollUnit.get());
}

uModel* uScrollCollisionGeometryModel::getOwnerModel() const { return static_cast<uModel*>(mOwnerModel.get()); }

VxObject* uScrollCollisionGeometryModel::getResourceProperty() const { return mpResource; }

// An object of another class counts as null here and clears the resource, whereas setOwnerProperty
// ignores such an object and keeps the owner.
void uScrollCollisionGeometryModel::setResourceProperty(VxObject* object) {
    setResource(object && object->isKindOf(&rGeometry2::DTI) ? static_cast<rGeometry2*>(object) : nullptr);
}

VxObject* uScrollCollisionGeometryModel::getOwnerProperty() const { return getOwnerModel(); }

void uScrollCollisionGeometryModel::setOwnerProperty(VxObject* object) {
    if (object && object->isKindOf(&uModel::DTI)) setOwnerModel(static_cast<uModel*>(object));
}

VxObject* uScrollCollisionGeometryModel::getScrollProperty() const { return getScrollUnit(); }

bool uScrollCollisionGeometryModel::isListActive() const { return mpGeometryUnit && mpGeometryUnit->isListActive(); }

void uScrollCollisionGeometryModel::setListActive(bool active) {
    if (mpGeometryUnit) mpGeometryUnit->setListActive(active);
}

bool uScrollCollisionGeometryModel::getDrawSwitch() const {
    const uScrollCollisionGeometry* scroll = getScrollUnit();
    return scroll && scroll->isActiveAndDrawOn();
}

void uScrollCollisionGeometryModel::setDrawSwitch(bool on) {
    if (uScrollCollisionGeometry* scroll = getScrollUnit()) scroll->setDraw(on);
}

u32 uScrollCollisionGeometryModel::getShapeCount() const {
    const uScrollCollisionGeometry* scroll = getScrollUnit();
    return scroll ? scroll->getGeometryCount() : 0u;
}

// The owner must have moved before this unit reads its pose, so a model on the same line fails
// just like one that is on no line.
bool uScrollCollisionGeometryModel::earlierLine(const uModel* model) const {
    return model && model->isOnLine() && model->getMoveLine() < getMoveLine();
}

bool uScrollCollisionGeometryModel::setResource(rGeometry2* resource) {
    if (resource == mpResource) {
        // Setting the same resource again reads its add-on settings afresh without changing its
        // reference count.
        build();
        return true;
    }
    if (!mFlgGroupMode && mpResource) mpResource->release();
    mpResource = resource;
    if (resource) resource->addRef();
    build();
    return true;
}

void uScrollCollisionGeometryModel::setOwnerModel(uModel* model) {
    if (!earlierLine(model)) return;
    mFlgRegistOwner = true;
    mOwnerModel.set(model);
    build();
}

void uScrollCollisionGeometryModel::attachToGroup(uModel* model, cUnit* parent, uGeometry2* geometryUnit) {
    // These three are stored before the owner test, so a refused model still leaves the unit in
    // group mode with its parent and geometry unit; only the build is skipped.
    mpParentUnit = parent;
    mFlgGroupMode = true;
    mpGeometryUnit = geometryUnit;
    if (!earlierLine(model)) return;
    mFlgRegistOwner = true;
    mOwnerModel.set(model);
    build();
}

void uScrollCollisionGeometryModel::build() {
    uModel* owner = getOwnerModel();
    if (!owner) return;
    if (!mFlgGroupMode) {
        // With mpGeometryUnit null, move() and movePassC() do nothing until a resource is set.
        if (!mpResource) {
            delete mpGeometryUnit;
            mpGeometryUnit = nullptr;
            return;
        }
        if (!mpGeometryUnit) mpGeometryUnit = new uGeometry2;
        mpGeometryUnit->setOwner(owner);
        mpGeometryUnit->setResource(mpResource);
    }
    // Only group mode can arrive here with null, when the group had no geometry unit to lend.
    if (!mpGeometryUnit) return;
    uScrollCollisionGeometry* scroll = getScrollUnit();
    if (!scroll) {
        scroll = new uScrollCollisionGeometry;
        const cUnit* lineOf = mFlgGroupMode && mpParentUnit ? mpParentUnit : this;
        sUnit* units = sUnit::getInstance();
        const u32 line = lineOf->getMoveLine() + 1;
        if (!units || !lineOf->isOnLine() || !units->addUnit(line, scroll, 0)) {
            // A scroll unit that got no place on a line is held by nothing else, so it is deleted
            // by hand. A lone unit drops its geometry unit too and stays idle until the next
            // build(); a borrowed one is left to the group.
            delete scroll;
            if (!mFlgGroupMode) {
                delete mpGeometryUnit;
                mpGeometryUnit = nullptr;
            }
            return;
        }
        scroll->setOwner(this);
        mScrollUnit.set(scroll);
    }
    rGeometry2::cGeometryArray& list = mpGeometryUnit->mGeometryArray;
    VxObject* groupAddon = list.getAddonObject();
    // Without this add-on the scroll unit keeps the filter it already has.
    if (groupAddon && groupAddon->isKindOf(&nCollision::cScrGeometryGroupParam::DTI))
        scroll->copyFilter(static_cast<nCollision::cScrGeometryGroupParam*>(groupAddon)->mFilter);
    const u32 n = list.getGeometryNum();
    // The elements must exist before getGeometryInfo(i) is used on them below.
    scroll->setGeometryCount(n);
    for (u32 i = 0; i < n; ++i) {
        rGeometry2::cGeometry* geometry = list.getEntry(i);
        VxObject* addon = geometry ? geometry->getAddonObject() : nullptr;
        if (addon && addon->isKindOf(&nCollision::cScrGeometryParam::DTI))
            scroll->getGeometryInfo(i)->setAttributes(static_cast<nCollision::cScrGeometryParam*>(addon)->mAttributes);
    }
    scroll->setStopSetControl(false);
    // The shapes copied in move() are already in world space, so the matrix is identity; the
    // owner's matrix here would apply its motion a second time.
    scroll->reserveMatrix(vxIdentity(), false);
}

void uScrollCollisionGeometryModel::move() {
    if (!mpGeometryUnit) return;
    mpGeometryUnit->move();
    uModel* owner = getOwnerModel();
    if (!owner) {
        // A grouped unit leaves a lost owner to the group unit, which makes the same check in its
        // own move().
        if (!mFlgGroupMode && mFlgRegistOwner) kill();
        return;
    }
    const u32 state = owner->getState();
    // A dying owner ends a lone unit at once. A grouped one reacts only to a dead owner, as the
    // group unit handles the dying state.
    if ((!mFlgGroupMode && state == STATE_DYING) || state == STATE_DEAD) {
        kill();
        return;
    }
    uScrollCollisionGeometry* scroll = getScrollUnit();
    if (!scroll) return;
    if (mpGeometryUnit->isListActive()) {
        scroll->setMove(true);
        // The two counts come from different units, so the smaller one bounds the copy: with 4
        // geometries and 3 elements, only elements 0 to 2 are written.
        const u32 n = std::min(mpGeometryUnit->getGeometryCount(), scroll->getGeometryCount());
        for (u32 i = 0; i < n; ++i) {
            rGeometry2::cGeometry* geometry = mpGeometryUnit->mGeometryArray.getEntry(i);
            if (geometry && geometry->mpAttachGeometry)
                scroll->getGeometryInfo(i)->copyGeometry(*geometry->mpAttachGeometry);
        }
    } else {
        // No shapes are copied for an inactive list, so the elements keep the last ones they were
        // given.
        scroll->setMove(false);
    }
}

void uScrollCollisionGeometryModel::movePassC() {
    if (mpGeometryUnit) mpGeometryUnit->movePassC();
}
