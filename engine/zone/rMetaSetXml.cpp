/*
 * Keeps a meta set as an editable tree of ObjectData records, read and written as XML through the
 * registered properties. saveNative turns the same tree into the binary block that rMetaSet loads,
 * using Export to lay out records and fill in their offsets. The create methods make objects
 * straight from the tree instead of from a block. createAll also binds each record to its new
 * object, and save has the bound records capture their values before writing.
 */
#include "engine/zone/rMetaSetXml.h"

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStream.h"
#include "engine/zone/cMetaSetPropertyData.h"

VX_DTI_DEFINE(rMetaSetXml, rMetaSet, 0);
VX_DTI_DEFINE_NAMED(rMetaSetXml::ObjectData, "rMetaSetXml::ObjectData", VxObject, 0);

using ObjectData = rMetaSetXml::ObjectData;

namespace {

// Looks up a class-typed property by name and returns the object behind it. Only an indexed
// property checks index: index 3 of a three-element array gives null. setIndex must come before
// getObject, which takes no index of its own.
VxObject* classMember(VxObject* object, const char* name, u32 index) {
    if (!object) return nullptr;
    VxPropertyList list;
    object->registerProperties(&list);
    VxProperty* p = list.find(VX_TYPE_CLASS, name);
    if (!p || (p->isIndexed() && index >= p->getCount())) return nullptr;
    p->setIndex(index);
    return p->getObject();
}

// Null for an empty slot or an object of another class, so callers can skip both with one test.
cMetaSetPropertyData* datumAt(const VxArray& list, u32 i) {
    VxObject* o = list.get(i);
    return o && o->isKindOf(&cMetaSetPropertyData::DTI) ? static_cast<cMetaSetPropertyData*>(o) : nullptr;
}

ObjectData* innerAt(const VxArray& list, u32 i) {
    VxObject* o = list.get(i);
    return o && o->isKindOf(&ObjectData::DTI) ? static_cast<ObjectData*>(o) : nullptr;
}

// ---- The binary export ----

class Export {
public:
    std::vector<u8> mBytes;

    void put(u32 v) {
        for (u32 i = 0; i < 4; ++i) mBytes.push_back(static_cast<u8>(v >> (8 * i)));
    }
    // Overwrites four bytes that must already be there. Positions are kept as offsets because
    // mBytes may move when it grows.
    void patch(size_t at, u32 v) { writeLE32(mBytes.data() + at, v); }
    u32 here() const { return static_cast<u32>(mBytes.size()); }

    // Writes the head, a zeroed offset table, the properties and then the inner records, and
    // returns its own offset. For a record at 16 with one 4-byte property and one inner object,
    // the table is at 44, the property at 64 after padding, and the inner record at 84.
    u32 record(const ObjectData& r, bool top, u32 depth) {
        const u32 at = here();
        std::vector<cMetaSetPropertyData*> data;
        for (u32 i = 0; i < r.mInitPropertyList.getLength(); ++i) {
            cMetaSetPropertyData* d = datumAt(r.mInitPropertyList, i);
            if (d && d->getType() != 0) data.push_back(d);
        }
        std::vector<ObjectData*> inner;
        // A record at depth 32 is written without inner objects, which matches the deepest level
        // that applyRecord accepts.
        if (depth < rMetaSet::kMaxDepth) {
            for (u32 i = 0; i < r.mInnerClass.getLength(); ++i) {
                if (ObjectData* o = innerAt(r.mInnerClass, i)) inner.push_back(o);
            }
        }
        // The first word has two uses: the creation mark in a top-level record, the hash of the
        // member name in an inner one.
        put(top ? (r.mAutoCreation ? 1u : 0u) : rMetaSet::nameHash(r.mClassName.getText()));
        put(r.mID);
        put(r.mGroup);
        put(r.mDTI);
        put(r.mMoveLine);
        put(static_cast<u32>(data.size()));
        put(static_cast<u32>(inner.size()));
        const size_t table = mBytes.size();
        for (size_t i = 0; i < data.size() + inner.size(); ++i) put(0);
        // Each property starts on a multiple of 16 and its head is 16 bytes long, so its values
        // start on such a multiple too. rMetaSet::load asks for its block with the same alignment.
        for (size_t i = 0; i < data.size(); ++i) {
            while (mBytes.size() % 16) mBytes.push_back(0);
            patch(table + i * 4, here());
            const cMetaSetPropertyData* d = data[i];
            put(rMetaSet::nameHash(d->getName()));
            put(d->getType());
            put(d->getCount());
            // Strings are carried as empty handles: their size only.
            u32 size = 0;
            const u8* bytes = d->getValueBytes(&size);
            if (d->getType() == VX_TYPE_STRING || !bytes) {
                size = d->getType() == VX_TYPE_STRING ? 0 : size;
                put(size);
            } else {
                put(size);
                mBytes.insert(mBytes.end(), bytes, bytes + size);
            }
        }
        while (mBytes.size() % 4) mBytes.push_back(0);
        // record runs while the arguments are evaluated and may move mBytes; patch takes the data
        // pointer only afterwards.
        for (size_t i = 0; i < inner.size(); ++i)
            patch(table + (data.size() + i) * 4, record(*inner[i], false, depth + 1));
        return at;
    }
};

}  // namespace

// ---- ObjectData ----

ObjectData::ObjectData() {
    mInitPropertyList.mAutoDelete = true;
    mInnerClass.mAutoDelete = true;
}

const char* ObjectData::getDTIName() const {
    const VxDTI* dti = VxDTI::findById(mDTI);
    return dti ? dti->getName() : "";
}

void ObjectData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mAutoCreation", &mAutoCreation);
    list->addMember<VX_TYPE_U32>(this, "mID", &mID);
    list->addMember<VX_TYPE_U32>(this, "mGroup", &mGroup);
    list->addMember<VX_TYPE_U32>(this, "mDTI", &mDTI);
    list->addAccessor<VX_TYPE_STRING, &ObjectData::getDTIName, &ObjectData::setDTIName>(this, "DTIName");
    list->addMember<VX_TYPE_CLASS>(this, "mInitPropertyList", &mInitPropertyList);
    list->addMember<VX_TYPE_U32>(this, "mMoveLine", &mMoveLine);
    list->addMember<VX_TYPE_STRING>(this, "mComment", &mComment);
    list->addMember<VX_TYPE_CLASS>(this, "mInnerClass", &mInnerClass);
    list->addMember<VX_TYPE_STRING>(this, "mClassName", &mClassName);
    list->addMember<VX_TYPE_U32>(this, "mClassIndex", &mClassIndex);
}

void ObjectData::applyInitProperties(VxObject* object) {
    if (!object) return;
    // The values belong to one exact class, so an object of another class, even a derived one,
    // does not get them. Its inner members are still tried.
    if (object->getDTI()->getId() == mDTI) {
        for (u32 i = 0; i < mInitPropertyList.getLength(); ++i) {
            if (cMetaSetPropertyData* d = datumAt(mInitPropertyList, i)) d->applyToObject(object);
        }
    }
    for (u32 i = 0; i < mInnerClass.getLength(); ++i) {
        ObjectData* inner = innerAt(mInnerClass, i);
        if (!inner) continue;
        VxObject* target = classMember(object, inner->mClassName.getText(), inner->mClassIndex);
        // A member that points back to its owner is not followed, which would otherwise apply
        // inner values to the owner.
        if (target && target != object) inner->applyInitProperties(target);
    }
}

// Binding null unbinds the whole subtree. An inner record whose member is missing, or is the
// object itself, is bound to null as well.
void ObjectData::bind(VxObject* object) {
    mpBound = object;
    for (u32 i = 0; i < mInitPropertyList.getLength(); ++i) {
        if (cMetaSetPropertyData* d = datumAt(mInitPropertyList, i)) d->bind(object);
    }
    for (u32 i = 0; i < mInnerClass.getLength(); ++i) {
        ObjectData* inner = innerAt(mInnerClass, i);
        if (!inner) continue;
        VxObject* target = object ? classMember(object, inner->mClassName.getText(), 0) : nullptr;
        inner->bind(target != object ? target : nullptr);
    }
}

void ObjectData::buildPropertyEntries() {
    // Entries are built once: a filled list is kept, even if the record is bound to another object
    // later. The inner records are visited either way.
    if (mEntries.empty() && mpBound) {
        VxPropertyList list;
        mpBound->registerProperties(&list);
        for (u32 i = 0, n = list.getCount(); i < n; ++i) {
            const VxProperty* p = list.getAt(i);
            const u32 type = p->getType();
            if (p->hasAttr(VxProperty::ATTR_READONLY)) continue;
            if (type == VX_TYPE_CLASS || type == VX_TYPE_STRING || type == VX_TYPE_GROUP || type == VX_TYPE_PAGEBEGIN ||
                type == VX_TYPE_PAGEEND || type == VX_TYPE_GROUPEND) {
                continue;
            }
            mEntries.push_back(Entry{this, p->mFlags, VxString(p->getName())});
        }
    }
    for (u32 i = 0; i < mInnerClass.getLength(); ++i) {
        if (ObjectData* inner = innerAt(mInnerClass, i)) inner->buildPropertyEntries();
    }
}

void ObjectData::capture() {
    // Without a bound object the stored values stay as they are. Inner records decide by their own
    // binding.
    if (mpBound) {
        for (u32 i = 0; i < mInitPropertyList.getLength(); ++i) {
            if (cMetaSetPropertyData* d = datumAt(mInitPropertyList, i)) d->capture();
        }
    }
    for (u32 i = 0; i < mInnerClass.getLength(); ++i) {
        if (ObjectData* inner = innerAt(mInnerClass, i)) inner->capture();
    }
}

void ObjectData::setObjectTable(VxArray* table) {
    // Only the pointer is kept, so the array must outlive its use by this record and its data.
    mpObjectTable = table;
    for (u32 i = 0; i < mInitPropertyList.getLength(); ++i) {
        if (cMetaSetPropertyData* d = datumAt(mInitPropertyList, i)) d->setObjectTable(table);
    }
    for (u32 i = 0; i < mInnerClass.getLength(); ++i) {
        if (ObjectData* inner = innerAt(mInnerClass, i)) inner->setObjectTable(table);
    }
}

// ---- rMetaSetXml ----

rMetaSetXml::rMetaSetXml() {
    mAttr = 14;
    mObjectArray.mAutoDelete = true;
}

void rMetaSetXml::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    // mObjectList and the record indices are not registered, so load has to rebuild them from this
    // array.
    list->addMember<VX_TYPE_CLASS>(this, "mObjectArray", &mObjectArray);
}

void rMetaSetXml::addRecord(ObjectData* record) {
    if (!record) return;
    // Taken before the push, so the third record gets index 2.
    record->mIndex = static_cast<s32>(mObjectArray.getLength());
    mObjectArray.push(record);
    mObjectList.push(record);
    mXmlObjectCount = mObjectArray.getLength();
}

bool rMetaSetXml::load(VxStream* stream) {
    if (!stream) return false;
    // mObjectList repeats pointers from mObjectArray, so it is emptied before the records are
    // deleted. A null stream leaves the old records alone, but a failed parse does not bring them
    // back.
    mObjectList.resize(0);
    mObjectArray.deleteAll(true);
    VxSerializer serializer;
    if (!serializer.setObjectCapacity(VxSerializer::kDefaultCapacity)
             .loadXml(stream, kHeader, this, VxSerializer::MODE_SCENE)) {
        return false;
    }
    for (u32 i = 0; i < mObjectArray.getLength(); ++i) {
        ObjectData* record = innerAt(mObjectArray, i);
        if (!record) continue;
        // The index is the slot in mObjectArray, not the place in mObjectList: with an empty slot
        // 1, the record in slot 2 gets index 2 but is second in the list.
        record->mIndex = static_cast<s32>(i);
        mObjectList.push(record);
    }
    mXmlObjectCount = mObjectArray.getLength();
    return true;
}

bool rMetaSetXml::save(VxStream* stream) {
    if (!stream) return false;
    // Brings the values of the bound objects into the records, so changes made to them at run time
    // reach the XML.
    for (u32 i = 0; i < mObjectArray.getLength(); ++i) {
        if (ObjectData* record = innerAt(mObjectArray, i)) record->capture();
    }
    VxSerializer serializer;
    return serializer.setObjectCapacity(VxSerializer::kDefaultCapacity)
        .saveXml(stream, kHeader, this, VxSerializer::MODE_SCENE);
}

bool rMetaSetXml::saveNative(VxStream* stream) {
    if (!stream) return false;
    // Gathered first because the header needs the number of real records, and empty slots must not
    // get a table entry. No capture happens here: the stored values are written.
    std::vector<ObjectData*> records;
    for (u32 i = 0; i < mObjectArray.getLength(); ++i) {
        if (ObjectData* record = innerAt(mObjectArray, i)) records.push_back(record);
    }
    Export out;
    out.put(kMagic);
    // rMetaSet::load refuses a file whose second word is not zero.
    out.put(0);
    out.put(static_cast<u32>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) out.put(0);
    // With two records the table covers bytes 12 to 19 and the first record starts at 20.
    for (size_t i = 0; i < records.size(); ++i) out.patch(kHeaderSize + i * 4, out.record(*records[i], true, 0));
    if (out.mBytes.size() > 0xFFFFFFFFu) return false;
    return stream->write(out.mBytes.data(), static_cast<u32>(out.mBytes.size())) == out.mBytes.size();
}

void rMetaSetXml::createAll(VxArray* out) {
    if (!out) return;
    std::vector<std::pair<ObjectData*, VxObject*>> made;
    for (u32 i = 0; i < mObjectArray.getLength(); ++i) {
        ObjectData* record = innerAt(mObjectArray, i);
        // A record without the mark, or whose class is not registered, adds nothing to out.
        if (!record || !record->mAutoCreation) continue;
        const VxDTI* dti = VxDTI::findById(record->mDTI);
        VxObject* object = dti ? dti->newInstance() : nullptr;
        if (!object) continue;
        enterUnit(object, record->mMoveLine);
        out->push(object);
        made.emplace_back(record, object);
    }
    // Values are applied only when all the new objects are in out, which serves as their object
    // table. bind has to come before buildPropertyEntries, which reads the properties of the bound
    // object.
    for (auto& [record, object] : made) {
        record->setObjectTable(out);
        record->applyInitProperties(object);
        record->bind(object);
        record->buildPropertyEntries();
    }
}

void rMetaSetXml::createGroup(VxArray* out, u32 group, bool enter) {
    for (u32 i = 0; i < mObjectArray.getLength(); ++i) {
        ObjectData* record = innerAt(mObjectArray, i);
        if (!record || record->mGroup != group) continue;
        const VxDTI* dti = VxDTI::findById(record->mDTI);
        VxObject* object = dti ? dti->newInstance() : nullptr;
        if (!object) continue;
        // The table must be set before the values are applied. Unlike createAll, this leaves the
        // record's binding alone, so a later save does not read these objects back.
        record->setObjectTable(out);
        record->applyInitProperties(object);
        if (enter) enterUnit(object, record->mMoveLine);
        if (out) out->push(object);
    }
}

VxObject* rMetaSetXml::createById(u32 id, bool enter) {
    for (u32 i = 0; i < mObjectArray.getLength(); ++i) {
        ObjectData* record = innerAt(mObjectArray, i);
        if (!record || record->mID != id) continue;
        const VxDTI* dti = VxDTI::findById(record->mDTI);
        VxObject* object = dti ? dti->newInstance() : nullptr;
        // The first record with the identifier decides: if its class is not registered, no later
        // one is tried.
        if (!object) return nullptr;
        record->setObjectTable(nullptr);
        record->applyInitProperties(object);
        if (enter) enterUnit(object, record->mMoveLine);
        return object;
    }
    return nullptr;
}
