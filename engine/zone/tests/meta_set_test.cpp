/*
 * Checks the reflection-driven property values and the two set formats that store them, binary and
 * XML. Two small reflected classes act as the live objects, and a byte-level builder assembles
 * binary files, so malformed ones can be made as easily as good ones. Data runs from a description
 * of records to bytes, through load into a set, then through the create calls into new objects
 * whose fields are compared. The XML tests go the other way too, saving values back from bound
 * objects and exporting the binary form, which the binary loader then reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/zone/cMetaSetPropertyData.h"
#include "engine/zone/rMetaSet.h"
#include "engine/zone/rMetaSetXml.h"

namespace metasettest {

class Inner : public VxObject {
    VX_DTI_DECLARE(Inner)

public:
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "mValue", &mValue);
    }
    u32 mValue = 0;
};

// Has one property for each kind the tests carry: number, fixed array, string, object reference
// and embedded object. Values are matched to members by the registered name, so the strings here
// must stay equal to those used in the tests.
class Target : public VxObject {
    VX_DTI_DECLARE(Target)

public:
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
        list->addMemberArray<VX_TYPE_U32>(this, "mTable", mTable);
        list->addMember<VX_TYPE_STRING>(this, "mLabel", &mLabel);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpOther", &mpOther);
        list->addMember<VX_TYPE_CLASS>(this, "mInner", &mInner);
    }
    f32 mSpeed = 0.0f;
    u32 mTable[3] = {};
    VxString mLabel;
    VxObject* mpOther = nullptr;
    Inner mInner;
};

// Builds "mst" files from a description of their records.
struct Prop {
    // In the file the name is stored only as its hash. The type, the count and the length of
    // mBytes are written as given, without a check that they agree, which lets a test describe a
    // value whose size contradicts its count.
    const char* mName;
    u32 mType;
    u32 mCount;
    std::vector<u8> mBytes;
};
struct Rec {
    // The meaning depends on the level. In a top-level record a non-zero value lets createAll make
    // the object; in an inner record it is the name hash of the member that the record fills.
    u32 mFirst;
    u32 mID;
    u32 mGroup;
    u32 mDTI;
    std::vector<Prop> mProps;
    std::vector<Rec> mInner;
};

// Writes a 12-byte header (magic, a zero word, record count), one offset per top-level record,
// then the records. A record is seven words, followed by offsets to its properties and then to its
// inner records. All offsets count from the start of the file.
class Builder {
public:
    std::vector<u8> mBytes;

    void put(u32 v) {
        for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<u8>(v >> (8 * i)));
    }
    // Overwrites four bytes that put has already reserved, low byte first. It does not grow the
    // buffer, so the slot must exist before it is patched.
    void patch(size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) mBytes[at + static_cast<size_t>(i)] = static_cast<u8>(v >> (8 * i));
    }
    // Appends one record, with its inner records after it by recursion, and returns the offset
    // where it starts. The caller stores that offset in its own table, so a parent is patched only
    // after the whole child has been written.
    u32 record(const Rec& r) {
        const u32 at = static_cast<u32>(mBytes.size());
        for (u32 v : {r.mFirst, r.mID, r.mGroup, r.mDTI, 0u, static_cast<u32>(r.mProps.size()),
                      static_cast<u32>(r.mInner.size())}) {
            put(v);
        }
        const size_t table = mBytes.size();
        // The slots are reserved as zeros first, because the offsets are unknown until the
        // properties and inner records have been appended behind them.
        for (size_t i = 0; i < r.mProps.size() + r.mInner.size(); ++i) put(0);
        // Each property starts on a 16-byte boundary. Its head is four words, 16 bytes, so the
        // value bytes behind it are aligned to 16 as well.
        for (size_t i = 0; i < r.mProps.size(); ++i) {
            while (mBytes.size() % 16) mBytes.push_back(0);
            patch(table + i * 4, static_cast<u32>(mBytes.size()));
            const Prop& p = r.mProps[i];
            put(rMetaSet::nameHash(p.mName));
            put(p.mType);
            put(p.mCount);
            put(static_cast<u32>(p.mBytes.size()));
            mBytes.insert(mBytes.end(), p.mBytes.begin(), p.mBytes.end());
        }
        while (mBytes.size() % 4) mBytes.push_back(0);
        for (size_t i = 0; i < r.mInner.size(); ++i) {
            const u32 inner = record(r.mInner[i]);
            // Inner slots follow the property slots in the same table. With one property, the
            // first inner record's offset goes to table + 4.
            patch(table + (r.mProps.size() + i) * 4, inner);
        }
        return at;
    }
    // Clearing first lets one builder produce several files. The top-level table starts at byte
    // 12, so with a single record the slot takes bytes 12 to 15 and the record begins at 16.
    std::vector<u8> file(const std::vector<Rec>& records) {
        mBytes.clear();
        put(rMetaSet::kMagic);
        put(0);
        put(static_cast<u32>(records.size()));
        for (size_t i = 0; i < records.size(); ++i) put(0);
        // record finishes growing the buffer before patch writes to it. patch works by index, so a
        // reallocation during the recursion does no harm.
        for (size_t i = 0; i < records.size(); ++i) patch(12 + i * 4, record(records[i]));
        return mBytes;
    }
};

// Copies the values in the byte order of the machine, while put writes the low byte first. The two
// agree on a little-endian host.
template <class T>
std::vector<u8> bytesOf(std::initializer_list<T> values) {
    std::vector<u8> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// The bytes are taken by value to give the stream a writable buffer of its own. Buffer and stream
// are both gone on return, so whatever a test later creates or saves has to come from data the set
// took over during load.
bool loadInto(rMetaSet& set, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return set.load(&stream);
}

}  // namespace metasettest

// The registered names differ from the C++ names. getDTIName returns these strings, and the XML
// test compares against them.
VX_DTI_DEFINE_NAMED(metasettest::Inner, "MetaSetTestInner", VxObject, 0);
VX_DTI_DEFINE_NAMED(metasettest::Target, "MetaSetTestTarget", VxObject, 0);

using namespace metasettest;

// Carries each kind of value from source to target through a fresh datum. The object reference is
// stored as a position in the table, so the table has to be attached before the value is read or
// applied.
TEST(MetaSetPropertyData, AppliesAndReadsBackEachKind) {
    Target source, target, other;
    VxArray table;
    table.push(&other);
    source.mSpeed = 2.5f;
    source.mTable[0] = 7;
    source.mTable[2] = 9;
    source.mLabel = "crab";
    source.mpOther = &other;

    VxPropertyList from, to;
    source.registerProperties(&from);
    target.registerProperties(&to);
    for (const char* name : {"mSpeed", "mTable", "mLabel", "mpOther"}) {
        VxProperty* p = from.findByName(name);
        ASSERT_NE(p, nullptr) << name;
        cMetaSetPropertyData datum;
        datum.setObjectTable(&table);
        ASSERT_TRUE(datum.setup(name, p->getType(), p->isIndexed() ? p->getCount() : 1));
        // No buffer yet: nothing is read.
        EXPECT_FALSE(datum.readFrom(*p)) << name;
        // The count goes up by one and back. It ends where it began, but changing it drops any
        // values held, so the datum still has no buffer.
        datum.setCount(datum.getCount() + 1);
        datum.setCount(datum.getCount() - 1);
        // Tries the setters in turn until one accepts the datum's type. The value written does not
        // matter: the write makes the buffer that readFrom needs, and readFrom then replaces the
        // content.
        ASSERT_TRUE(datum.setPosition(0, -1) || datum.setString(0, "") || datum.setValue(0, "\0\0\0\0", 4));
        EXPECT_TRUE(datum.readFrom(*p)) << name;
        EXPECT_TRUE(datum.applyTo(*to.findByName(name))) << name;
    }
    // Takes the address of the stack object out of the table before either is destroyed.
    table.resize(0);
    EXPECT_EQ(target.mSpeed, 2.5f);
    EXPECT_EQ(target.mTable[0], 7u);
    // The last element shows that the whole array was carried, not just index 0.
    EXPECT_EQ(target.mTable[2], 9u);
    EXPECT_STREQ(target.mLabel.getText(), "crab");
    EXPECT_EQ(target.mpOther, &other);
}

TEST(MetaSetPropertyData, ClassReferencesAndCounts) {
    Target a, b;
    VxArray table;
    table.push(&a);
    cMetaSetPropertyData datum;
    ASSERT_TRUE(datum.setup("mpOther", VX_TYPE_CLASSREF, 1));
    datum.setObjectTable(&table);
    // Never written: position -1, no object.
    EXPECT_EQ(datum.getPosition(0), -1);
    EXPECT_EQ(datum.getObject(0), nullptr);
    // An object outside the table is not stored.
    EXPECT_FALSE(datum.setObject(0, &b));
    EXPECT_TRUE(datum.setObject(0, &a));
    EXPECT_EQ(datum.getPosition(0), 0);
    EXPECT_EQ(datum.getObject(0), &a);
    // A new count frees the values; a later write makes a new buffer.
    datum.setCount(2);
    EXPECT_FALSE(datum.hasValues());
    EXPECT_TRUE(datum.setPosition(1, 0));
    // Writing index 1 made a new buffer for both entries. The untouched entry reads -1 and not 0,
    // because 0 is a valid position and would name the first object.
    EXPECT_EQ(datum.getPosition(0), -1);
    // A position outside the table leaves the live reference alone.
    ASSERT_TRUE(datum.setPosition(0, 5));
    // The reference starts out non-null so that a wrongly written null would show up in the last
    // check.
    b.mpOther = &b;
    VxPropertyList list;
    b.registerProperties(&list);
    // Going from 2 to 1 frees the values again, so the position has to be written a second time.
    datum.setCount(1);
    ASSERT_TRUE(datum.setPosition(0, 5));
    // applyTo reports success here even though the reference was left as it was. Its result
    // therefore does not tell the caller that an object was found.
    EXPECT_TRUE(datum.applyTo(*list.findByName("mpOther")));
    EXPECT_EQ(b.mpOther, &b);
    table.resize(0);
    // Resource references are not carried.
    EXPECT_FALSE(datum.setup("x", 128, 1));
}

TEST(MetaSetPropertyData, RebindKeepsTheFirstObjectsValues) {
    Target first, second;
    first.mSpeed = 4.0f;
    second.mSpeed = 8.0f;
    cMetaSetPropertyData datum;
    ASSERT_TRUE(datum.setup("mSpeed", VX_TYPE_F32, 1));
    datum.bind(&first);
    first.mSpeed = 5.0f;
    // Binding to another object first captures the current value of the old one, so first must
    // still be alive. The datum then holds 5, the value changed while bound. It holds neither the
    // 4 from when first was bound nor the 8 in second.
    datum.bind(&second);
    f32 value = 0.0f;
    ASSERT_TRUE(datum.getValue(0, &value, 4));
    EXPECT_EQ(value, 5.0f);
    // Binding alone did not write to second; the captured 5 reaches it only through this call.
    datum.applyToObject(&second);
    EXPECT_EQ(second.mSpeed, 5.0f);
    datum.bind(nullptr);
    EXPECT_EQ(datum.getBound(), nullptr);
}

// Record 0 refers to position 2, an object made after it, so the reference can only be resolved
// once that object exists. Position 2 also counts the skipped record 1, which is why createAll has
// to leave null slots in the array.
TEST(MetaSet, CreatesAppliesAndSelects) {
    const u32 target = Target::DTI.getId();
    Builder b;
    std::vector<u8> file = b.file({
        {1,
         10,
         1,
         target,
         {{"mSpeed", VX_TYPE_F32, 1, bytesOf<f32>({1.5f})},
          {"mTable", VX_TYPE_U32, 3, bytesOf<u32>({1, 2, 3})},
          // An indexed property matches only the same count.
          {"mTable", VX_TYPE_U32, 2, bytesOf<u32>({8, 8})},
          // A value whose size does not match its count is ignored.
          {"mSpeed", VX_TYPE_F32, 1, bytesOf<f32>({9.0f, 9.0f})},
          {"mpOther", VX_TYPE_CLASSREF, 1, bytesOf<s32>({2})},
          {"mLabel", VX_TYPE_STRING, 1, bytesOf<u32>({0})}},
         {{rMetaSet::nameHash("mInner"),
           0,
           0,
           Inner::DTI.getId(),
           {{"mValue", VX_TYPE_U32, 1, bytesOf<u32>({77})}},
           {}}}},
        // Not created by createAll; made by its group.
        {0, 11, 2, target, {{"mSpeed", VX_TYPE_F32, 1, bytesOf<f32>({3.0f})}}, {}},
        {1, 12, 1, target, {}, {}},
        // A class that is not registered makes no object.
        {1, 13, 1, 0x7ABCDEF0u, {}, {}},
    });
    rMetaSet set;
    ASSERT_TRUE(loadInto(set, file));
    EXPECT_EQ(set.getObjectCount(), 4u);

    VxArray all;
    // The array owns the objects put into it and deletes them when the test ends.
    all.mAutoDelete = true;
    set.createAll(&all);
    ASSERT_EQ(all.getLength(), 4u);
    auto* t0 = static_cast<Target*>(all.get(0));
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(all.get(1), nullptr);
    ASSERT_NE(all.get(2), nullptr);
    EXPECT_EQ(all.get(3), nullptr);
    EXPECT_EQ(t0->mSpeed, 1.5f);
    EXPECT_EQ(t0->mTable[0], 1u);
    EXPECT_EQ(t0->mTable[2], 3u);
    EXPECT_EQ(t0->mpOther, all.get(2));
    EXPECT_STREQ(t0->mLabel.getText(), "");
    EXPECT_EQ(t0->mInner.mValue, 77u);

    VxArray group;
    group.mAutoDelete = true;
    // Selecting by group ignores the creation flag: record 11 has a zero flag and is made all the
    // same. The array receives only the objects that match, without null slots.
    set.createGroup(&group, 2, false);
    ASSERT_EQ(group.getLength(), 1u);
    EXPECT_EQ(static_cast<Target*>(group.get(0))->mSpeed, 3.0f);

    VxObject* byId = set.createById(11, false);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(static_cast<Target*>(byId)->mSpeed, 3.0f);
    // An object from createById is in no array, so the caller has to delete it.
    delete byId;
    // Null has two causes here: ID 13 exists but its class is not registered, and ID 99 matches no
    // record.
    EXPECT_EQ(set.createById(13, false), nullptr);
    EXPECT_EQ(set.createById(99, false), nullptr);

    // save writes the block back unchanged.
    VxMemoryStream out;
    ASSERT_TRUE(set.save(&out));
    EXPECT_EQ(out.tell(), file.size());
}

TEST(MetaSet, RefusesBrokenFiles) {
    Builder b;
    const std::vector<u8> good = b.file({});
    rMetaSet set;
    // A file with zero records is just the 12-byte header. It loads, and createAll then adds
    // nothing.
    EXPECT_TRUE(loadInto(set, good));
    VxArray none;
    set.createAll(&none);
    EXPECT_EQ(none.getLength(), 0u);

    struct Case {
        const char* mWhat;
        std::vector<u8> mBytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // Eight bytes hold the magic and the second word but end before the count.
    cases.push_back({"short header", std::vector<u8>(good.begin(), good.begin() + 8)});
    std::vector<u8> magic = good;
    magic[0] = 'X';
    cases.push_back({"magic", magic});
    std::vector<u8> second = good;
    second[4] = 1;
    cases.push_back({"second word", second});
    std::vector<u8> count = good;
    // Byte 11 is the top byte of the count, giving 0x40000000 records. Their offset table would
    // take 4 times that, 0x100000000 bytes, which wraps to 0 in 32 bits. A size check done in
    // 32-bit arithmetic would let it through.
    count[11] = 0x40;  // a forged count far beyond the file
    cases.push_back({"count", count});
    for (const Case& c : cases) {
        // The same set is used for each case, so a refused load has to leave it empty and still
        // able to load again. With nothing loaded, save fails instead of writing an empty file.
        EXPECT_FALSE(loadInto(set, c.mBytes)) << c.mWhat;
        EXPECT_EQ(set.getObjectCount(), 0u) << c.mWhat;
        VxMemoryStream out;
        EXPECT_FALSE(set.save(&out)) << c.mWhat;
    }
}

TEST(MetaSet, RecordsPointingOutsideOrAtThemselvesAreSafe) {
    const u32 target = Target::DTI.getId();
    Builder b;
    // The name hash serves as the first word of the outer record as well. It is non-zero, so
    // createAll makes the object, and it also matches mInner when the record is reached as its own
    // inner record.
    std::vector<u8> file = b.file({{rMetaSet::nameHash("mInner"),
                                    1,
                                    1,
                                    target,
                                    {{"mSpeed", VX_TYPE_F32, 1, bytesOf<f32>({2.0f})}},
                                    {{rMetaSet::nameHash("mInner"), 0, 0, 0, {}, {}}}}});
    // The record's inner offset points back at the record itself, and a second
    // top-level offset lies outside the file.
    const u32 record = 16;
    std::vector<u8> selfRef = file;
    // Past the 28-byte head and the single property offset, the inner slot is at 16 + 28 + 4 = 48.
    const size_t innerSlot = record + 28 + 4;
    for (int i = 0; i < 4; ++i) selfRef[innerSlot + static_cast<size_t>(i)] = static_cast<u8>(record >> (8 * i));
    rMetaSet set;
    ASSERT_TRUE(loadInto(set, selfRef));
    VxArray out;
    out.mAutoDelete = true;
    // Following the inner offset leads back to the same record, so creation has to stop by itself.
    // The outer object must still receive its speed.
    set.createAll(&out);
    ASSERT_EQ(out.getLength(), 1u);
    EXPECT_EQ(static_cast<Target*>(out.get(0))->mSpeed, 2.0f);

    std::vector<u8> outside = file;
    // The low bytes F0 FF turn the offset 16 into 0xFFF0, or 65520, far past the end of this
    // 112-byte file. load accepts it; the bad offset shows up only at creation, as a null slot.
    outside[12] = 0xF0;
    outside[13] = 0xFF;
    ASSERT_TRUE(loadInto(set, outside));
    VxArray none;
    none.mAutoDelete = true;
    set.createAll(&none);
    ASSERT_EQ(none.getLength(), 1u);
    EXPECT_EQ(none.get(0), nullptr);
}

TEST(MetaSetPropertyData, ObjectXmlRoundTripAndBoundView) {
    struct Case {
        const char* mWhat;
        u32 mType;
    };
    for (const Case& c :
         {Case{"f32", VX_TYPE_F32}, Case{"string", VX_TYPE_STRING}, Case{"classref", VX_TYPE_CLASSREF}}) {
        SCOPED_TRACE(c.mWhat);
        cMetaSetPropertyData datum;
        ASSERT_TRUE(datum.setup("mValues", c.mType, 2));
        const f32 two[2] = {1.25f, -4.0f};
        if (c.mType == VX_TYPE_F32) {
            datum.setValue(0, &two[0], 4);
            datum.setValue(1, &two[1], 4);
        } else if (c.mType == VX_TYPE_STRING) {
            datum.setString(0, "eel");
            datum.setString(1, "ray");
        } else {
            // No object table is attached, so the XML has to carry the raw positions, including -1
            // for no object.
            datum.setPosition(0, 3);
            datum.setPosition(1, -1);
        }
        VxMemoryStream out;
        VxSerializer s;
        ASSERT_TRUE(s.setObjectCapacity(0x10000).saveXml(&out, "MetaSet", &datum, VxSerializer::MODE_SCENE));
        std::vector<u8> xml(out.getBuffer(), out.getBuffer() + out.tell());
        VxMemoryStream in(xml.data(), static_cast<u32>(xml.size()), VxMemoryStream::FLAG_READ);
        // Left without setup on purpose: name, type and count all have to come from the XML.
        cMetaSetPropertyData back;
        VxSerializer r;
        ASSERT_NE(r.setObjectCapacity(0x10000).loadXml(&in, "MetaSet", &back, VxSerializer::MODE_SCENE), nullptr)
            << std::string(xml.begin(), xml.end());
        EXPECT_STREQ(back.getName(), "mValues");
        EXPECT_EQ(back.getType(), c.mType);
        ASSERT_EQ(back.getCount(), 2u);
        if (c.mType == VX_TYPE_F32) {
            f32 v = 0;
            ASSERT_TRUE(back.getValue(1, &v, 4));
            EXPECT_EQ(v, -4.0f);
        } else if (c.mType == VX_TYPE_STRING) {
            EXPECT_STREQ(back.getString(1), "ray");
        } else {
            EXPECT_EQ(back.getPosition(0), 3);
            EXPECT_EQ(back.getPosition(1), -1);
        }
    }

    // While bound, the listed value reads the live object.
    Target live;
    live.mSpeed = 6.0f;
    cMetaSetPropertyData datum;
    ASSERT_TRUE(datum.setup("mSpeed", VX_TYPE_F32, 1));
    datum.bind(&live);
    VxPropertyList list;
    datum.registerProperties(&list);
    EXPECT_EQ(list.findByName("f32")->getF32(), 6.0f);
    // Writing through the listed property changes the live object itself, not a copy held by the
    // datum.
    list.findByName("f32")->setF32(7.0f);
    EXPECT_EQ(live.mSpeed, 7.0f);
}

namespace {

// The caller pushes the result onto a record's property list and does not delete it.
cMetaSetPropertyData* datum(const char* name, u32 type, u32 count) {
    auto* d = new cMetaSetPropertyData();
    d->setup(name, type, count);
    return d;
}

// Records: 0 a Target with values and an inner record, 1 a plain Target,
// 2 a Target made only by its group, 3 a class that is not registered.
void fillSet(rMetaSetXml& set) {
    // The creation flag is left at its default here, and the tests rely on that default making the
    // object.
    auto* first = new rMetaSetXml::ObjectData();
    first->mDTI = Target::DTI.getId();
    first->mID = 1;
    cMetaSetPropertyData* speed = datum("mSpeed", VX_TYPE_F32, 1);
    const f32 v = 2.5f;
    speed->setValue(0, &v, 4);
    first->mInitPropertyList.push(speed);
    cMetaSetPropertyData* other = datum("mpOther", VX_TYPE_CLASSREF, 1);
    // Position 1 names the second record. XML creation skips records that make nothing, while the
    // binary form keeps null slots for them. Both skipped records come later, so position 1 means
    // the same object in both forms.
    other->setPosition(0, 1);
    first->mInitPropertyList.push(other);
    auto* inner = new rMetaSetXml::ObjectData();
    inner->mDTI = Inner::DTI.getId();
    // For an inner record this field holds the name of the member to fill, not the name of a
    // class.
    inner->mClassName = "mInner";
    cMetaSetPropertyData* value = datum("mValue", VX_TYPE_U32, 1);
    const u32 seventySeven = 77;
    value->setValue(0, &seventySeven, 4);
    inner->mInitPropertyList.push(value);
    first->mInnerClass.push(inner);
    set.addRecord(first);

    auto* second = new rMetaSetXml::ObjectData();
    second->mDTI = Target::DTI.getId();
    set.addRecord(second);
    auto* grouped = new rMetaSetXml::ObjectData();
    grouped->mDTI = Target::DTI.getId();
    grouped->mAutoCreation = false;
    grouped->mGroup = 5;
    set.addRecord(grouped);
    auto* unknown = new rMetaSetXml::ObjectData();
    unknown->mDTI = 0x7ABCDEF0u;
    set.addRecord(unknown);
}

// Shared by the XML and binary tests, so both must produce the same first two objects. A failed
// ASSERT leaves only this helper, and the calling test carries on.
void expectCreated(VxArray& made) {
    ASSERT_GE(made.getLength(), 2u);
    auto* t0 = static_cast<Target*>(made.get(0));
    EXPECT_EQ(t0->mSpeed, 2.5f);
    EXPECT_EQ(t0->mpOther, made.get(1));
    EXPECT_EQ(t0->mInner.mValue, 77u);
}

}  // namespace

TEST(MetaSetXml, SavesLoadsCreatesAndReadsBack) {
    rMetaSetXml set;
    fillSet(set);
    EXPECT_STREQ(set.getRecord(3)->getDTIName(), "");
    EXPECT_STREQ(set.getRecord(0)->getDTIName(), "MetaSetTestTarget");

    VxMemoryStream out;
    ASSERT_TRUE(set.save(&out));
    std::vector<u8> xml(out.getBuffer(), out.getBuffer() + out.tell());
    rMetaSetXml loaded;
    VxMemoryStream in(xml.data(), static_cast<u32>(xml.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(loaded.load(&in)) << std::string(xml.begin(), xml.end());
    ASSERT_EQ(loaded.getRecordCount(), 4u);
    // The index follows the order of the records in the loaded set.
    EXPECT_EQ(loaded.getRecord(2)->mIndex, 2);

    VxArray made;
    made.mAutoDelete = true;
    loaded.createAll(&made);
    ASSERT_EQ(made.getLength(), 2u);  // the group-only record and the unknown class make none
    expectCreated(made);
    rMetaSetXml::ObjectData* record = loaded.getRecord(0);
    // createAll binds the record to the object it made. getEntries is filled from then on, and
    // save reads its values from that object.
    EXPECT_EQ(record->getBound(), made.get(0));
    EXPECT_FALSE(record->getEntries().empty());

    VxArray group;
    group.mAutoDelete = true;
    loaded.createGroup(&group, 5, false);
    EXPECT_EQ(group.getLength(), 1u);
    VxObject* byId = loaded.createById(1, false);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(static_cast<Target*>(byId)->mSpeed, 2.5f);
    // Deleting this object leaves no stale binding: record 0 is still bound to the one in made, as
    // the 9.0 captured further down shows.
    delete byId;

    // Saving reads the bound object's values back first.
    static_cast<Target*>(made.get(0))->mSpeed = 9.0f;
    VxMemoryStream again;
    ASSERT_TRUE(loaded.save(&again));
    f32 captured = 0.0f;
    // Speed was pushed first in fillSet, and the order of the properties survives the XML.
    auto* speed = static_cast<cMetaSetPropertyData*>(record->mInitPropertyList.get(0));
    ASSERT_TRUE(speed->getValue(0, &captured, 4));
    EXPECT_EQ(captured, 9.0f);
    // made is destroyed before loaded, so the record lets go of its object while that object still
    // exists.
    record->bind(nullptr);
}

TEST(MetaSetXml, ExportsTheBinaryForm) {
    rMetaSetXml set;
    fillSet(set);
    VxMemoryStream out;
    ASSERT_TRUE(set.saveNative(&out));
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    rMetaSet binary;
    ASSERT_TRUE(loadInto(binary, bytes));
    EXPECT_EQ(binary.getObjectCount(), 4u);
    VxArray made;
    made.mAutoDelete = true;
    binary.createAll(&made);
    // Four slots, where the XML set gave two: the binary form keeps a null for the grouped record
    // and for the unknown class.
    ASSERT_EQ(made.getLength(), 4u);
    expectCreated(made);
    EXPECT_EQ(made.get(2), nullptr);

    // Records without data: per record its 28-byte head and nothing else.
    rMetaSetXml bare;
    bare.addRecord(new rMetaSetXml::ObjectData());
    bare.addRecord(new rMetaSetXml::ObjectData());
    VxMemoryStream small;
    ASSERT_TRUE(bare.saveNative(&small));
    // That is 12 + 8 + 56 = 76 bytes, so nothing is padded between the header, the offsets and the
    // heads.
    EXPECT_EQ(small.tell(), 12u + 2 * 4 + 2 * 28);
}
