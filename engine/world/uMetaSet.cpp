/*
 * Turns an assigned meta-set resource into live objects and keeps the lists of them current.
 * setResource takes a reference and calls build, which empties the old lists, has the resource
 * create its objects and, for an rMetaSetXml, makes one Entry per bound record and applies that
 * record's values. move then runs prune, which takes inactive units out. An entry's key is its
 * record index until the object dies, so keys both order the list and lead back to the record.
 */
#include "engine/world/uMetaSet.h"

#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/zone/rMetaSet.h"
#include "engine/zone/rMetaSetXml.h"

VX_DTI_DEFINE(uMetaSet, cUnit, 0);
VX_DTI_DEFINE_UNLISTED(uMetaSet::Entry, VxObject, 0);

namespace {

// Null counts as not a unit, so slots that prune has emptied can be passed in.
bool isUnit(const VxObject* object) { return object && object->getDTI()->isKindOf(&cUnit::DTI); }

// Ascending keys: a may stand after b when its key is not smaller.
bool keyAfter(VxObject* a, VxObject* b, void*) {
    return static_cast<uMetaSet::Entry*>(a)->mKey >= static_cast<uMetaSet::Entry*>(b)->mKey;
}

}  // namespace

uMetaSet::uMetaSet() { mDrawMode = 1; }

uMetaSet::~uMetaSet() {
    if (mpResource) mpResource->release();
    mpResource = nullptr;
    for (u32 i = 0; i < mEntryList.getLength(); ++i) {
        Entry* e = getEntry(i);
        // The flag stored by build decides here, so no unit's pointer is followed; clearEntries
        // asks the object itself and kills units.
        if (e && e->mIsNotUnit) delete e->mpObject;
        delete e;
    }
    mEntryList.resize(0);
    mObjectList.resize(0);
}

void uMetaSet::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessorCustom<&uMetaSet::getResourceProperty, &uMetaSet::setResourceProperty>(this, "mpResource",
                                                                                            "resource");
}

cResource* uMetaSet::getResourceProperty() const { return mpResource; }

void uMetaSet::setResourceProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // Only meta sets are taken; anything else counts as none.
    setResource(r ? r->as<rMetaSet>() : nullptr);
}

void uMetaSet::setResource(rMetaSet* resource) {
    // Setting the same resource again must stop here, or build would kill the objects and create
    // them anew.
    if (resource == mpResource) return;
    if (mpResource) mpResource->release();
    mpResource = resource;
    if (!resource) return;
    resource->addRef();
    build();
}

void uMetaSet::clearEntries() {
    for (u32 i = 0; i < mEntryList.getLength(); ++i) {
        Entry* e = getEntry(i);
        if (!e) continue;
        if (e->mpObject) {
            if (isUnit(e->mpObject))
                static_cast<cUnit*>(e->mpObject)->kill();
            else
                delete e->mpObject;
        }
        delete e;
    }
    mEntryList.resize(0);
    mObjectList.resize(0);
}

void uMetaSet::build() {
    // Clearing has to come first, because it also empties the object list that createAll fills.
    clearEntries();
    mpResource->createAll(&mObjectList);
    auto* xml = mpResource->as<rMetaSetXml>();
    if (!xml) return;
    // Each record that made an object is bound to it.
    for (u32 i = 0; i < xml->getRecordCount(); ++i) {
        rMetaSetXml::ObjectData* record = xml->getRecord(i);
        // A record without an object gets no entry, so a key can differ from the list position:
        // records 0, 1, 2 with 1 unbound give keys 0 and 2.
        if (!record || !record->mAutoCreation || !record->getBound()) continue;
        auto* e = new Entry();
        e->mpObject = record->getBound();
        e->mIsNotUnit = isUnit(e->mpObject) ? 0 : 1;
        e->mKey = i;
        mEntryList.push(e);
    }
    for (u32 i = 0; i < mEntryList.getLength(); ++i) {
        Entry* e = getEntry(i);
        rMetaSetXml::ObjectData* record = xml->getRecord(e->mKey);
        record->applyInitProperties(e->mpObject);
        record->bind(e->mpObject);
        record->buildPropertyEntries();
    }
}

void uMetaSet::move() { prune(); }

void uMetaSet::prune() {
    if (!mpResource) return;
    // Without entries a dead unit's slot becomes null and the others keep their places: A, dead B,
    // C turns into A, null, C. Null slots do not count as dead later, so the list is rebuilt only
    // when another unit dies.
    if (!mpResource->as<rMetaSetXml>()) {
        std::vector<VxObject*> kept;
        bool dropped = false;
        for (u32 i = 0; i < mObjectList.getLength(); ++i) {
            VxObject* o = mObjectList.get(i);
            const bool dead = isUnit(o) && !static_cast<cUnit*>(o)->isActive();
            dropped = dropped || dead;
            kept.push_back(dead ? nullptr : o);
        }
        if (!dropped) return;
        mObjectList.resize(0);
        for (VxObject* o : kept) mObjectList.push(o);
        return;
    }
    bool changed = false;
    for (u32 i = 0; i < mEntryList.getLength(); ++i) {
        Entry* e = getEntry(i);
        if (e->mKey == kDeadKey) continue;
        const bool dead = !e->mpObject || (isUnit(e->mpObject) && !static_cast<cUnit*>(e->mpObject)->isActive());
        if (!dead) continue;
        e->mKey = kDeadKey;
        e->mpObject = nullptr;
        changed = true;
    }
    if (!changed) return;
    // kDeadKey is the largest u32, so dead entries sort to the end: keys 0, 1, 2 with 1 dead
    // become 0, 2, kDeadKey, and the loop below cuts n from 3 to 2.
    mEntryList.sort(keyAfter, nullptr);
    u32 n = mEntryList.getLength();
    while (n > 0 && getEntry(n - 1)->mKey == kDeadKey) {
        delete getEntry(n - 1);
        --n;
    }
    mEntryList.resize(n);
    // Rebuilt from the entries, the object list closes up in record order and keeps no null slots.
    mObjectList.resize(0);
    for (u32 i = 0; i < n; ++i) mObjectList.push(getEntry(i)->mpObject);
}
