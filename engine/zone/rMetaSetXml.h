#pragma once
// The editable form of a meta set ("mst.xml", the engine's object XML with
// the header "MetaSet"): one ObjectData record per object to create, with its
// class, identifier, group, move line, initial property values and inner
// records for the objects it owns through class-typed properties. The
// records can be bound to the objects made from them, read their current
// values back before a save, and be exported in the binary form. Used on
// one thread.

#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/VxString.h"
#include "engine/zone/rMetaSet.h"

class rMetaSetXml : public rMetaSet {
    VX_DTI_DECLARE(rMetaSetXml)

public:
    static constexpr const char* kHeader = "MetaSet";

    class ObjectData : public VxObject {
        VX_DTI_DECLARE(ObjectData)

    public:
        // One property of the bound object that an editor may change.
        struct Entry {
            ObjectData* mpOwner;
            u32 mFlags;
            VxString mName;
        };

        ObjectData();
        ~ObjectData() override = default;
        ObjectData(const ObjectData&) = delete;
        ObjectData& operator=(const ObjectData&) = delete;

        // mAutoCreation, mID, mGroup, mDTI, DTIName, mInitPropertyList,
        // mMoveLine, mComment, mInnerClass, mClassName, mClassIndex.
        void registerProperties(VxPropertyList* list) override;

        // The name of the class record of mDTI; empty when none.
        const char* getDTIName() const;
        void setDTIName(const char*) {}

        // With the object of class mDTI, every initial value goes to its
        // property of the same name and type; then every inner record
        // applies to the object found through the class-typed property
        // mClassName at mClassIndex.
        void applyInitProperties(VxObject* object);
        // Binds the record, its data and its inner records (to the objects
        // found through their class-typed properties, element 0).
        void bind(VxObject* object);
        // Once, while bound: the editable properties of the bound object.
        void buildPropertyEntries();
        // While bound: every datum reads the current values back.
        void capture();
        // The object table of the record, its data and inner records.
        void setObjectTable(VxArray* table);

        VxObject* getBound() const { return mpBound; }
        const std::vector<Entry>& getEntries() const { return mEntries; }

        s32 mIndex = -1;
        bool mAutoCreation = true;
        u32 mID = 0xFFFFFFFFu;
        u32 mGroup = 0xFFFFFFFFu;
        u32 mDTI = 0xFFFFFFFFu;
        u32 mMoveLine = 0;
        VxArray mInitPropertyList;  // owns its cMetaSetPropertyData
        VxString mComment;
        VxArray mInnerClass;  // owns its ObjectData
        VxString mClassName;
        u32 mClassIndex = 0;

    private:
        VxObject* mpBound = nullptr;
        VxArray* mpObjectTable = nullptr;
        std::vector<Entry> mEntries;
    };

    rMetaSetXml();
    ~rMetaSetXml() override = default;

    // The resource's properties, then mObjectArray.
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "mst.xml"; }
    bool load(VxStream* stream) override;
    // Reads the bound objects' values back, then writes the XML.
    bool save(VxStream* stream) override;
    // The binary form ("mst").
    bool saveNative(VxStream* stream) override;

    void createAll(VxArray* out) override;
    VxObject* createById(u32 id, bool enter) override;
    void createGroup(VxArray* out, u32 group, bool enter) override;

    u32 getRecordCount() const { return mObjectArray.getLength(); }
    ObjectData* getRecord(u32 index) const { return static_cast<ObjectData*>(mObjectArray.get(index)); }
    // Appends a record (the set owns it).
    void addRecord(ObjectData* record);

    VxArray mObjectArray;  // owns the records, in file order
    VxArray mObjectList;  // the same records, not owned
    u32 mXmlObjectCount = 0;
};
