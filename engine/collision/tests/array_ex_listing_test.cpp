/*
 * Checks how a VxArrayEx lists its members as properties and how arrays stored through that
 * listing come back. Some tests work on the listed properties directly, setting values, counts and
 * single elements; others pass whole arrays through VxSerializer, either freshly saved or from two
 * embedded samples in an earlier layout. Every loaded array ends in the same check for the items
 * 7, 9 and null. The live counters of the two element classes are shared by all tests in the
 * process, so each test has to bring them back to zero for the next one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

namespace array_ex_listing_test {

// An element class with one saved value; its name is part of the stored
// arrays below.
class ArrayExStoredItem : public VxObject {
    VX_DTI_DECLARE(ArrayExStoredItem)

public:
    ArrayExStoredItem() { ++sLive; }
    ~ArrayExStoredItem() override { --sLive; }
    // The base class adds its own properties first. The name mValue has to stay as it is, since
    // kEarlierXml stores the value under it.
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "mValue", &mValue);
    }
    u32 mValue = 0;
    // Goes up and down with each construction and destruction, stack objects included, so tests
    // that hold a local Item must count it too.
    static int sLive;
};
int ArrayExStoredItem::sLive = 0;
VX_DTI_DEFINE(ArrayExStoredItem, VxObject, 0);

// Another element class, to stand where a stored item will go.
class ArrayExOtherItem : public VxObject {
    VX_DTI_DECLARE(ArrayExOtherItem)

public:
    ArrayExOtherItem() { ++sLive; }
    ~ArrayExOtherItem() override { --sLive; }
    static int sLive;
};
int ArrayExOtherItem::sLive = 0;
VX_DTI_DEFINE(ArrayExOtherItem, VxObject, 0);

using VxCollisionUtil::VxArrayEx;
using Item = ArrayExStoredItem;
using Bytes = std::vector<u8>;

constexpr u16 kFormat = 0x4152;
// kEarlierXml carries this same text as the name of its root, so the two have to change together.
constexpr const char* kHeader = "Korvanel Scene 1.0";

// An owning array of two items (values 7 and 9) and a null entry, with
// ArrayExStoredItem as its element class, as the collision code stored
// such arrays before their listing took its present form: the element
// class as an embedded record, the length saved beside the elements.
const Bytes kEarlierBinary = {
    0x51, 0x44, 0x54, 0x00, 0x0f, 0x00, 0x52, 0x41, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
    0x00, 0xe8, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x74, 0x00, 0x00, 0x00, 0x94, 0x00, 0x00, 0x00, 0x8d, 0x0c,
    0x0e, 0x30, 0x04, 0x00, 0x00, 0x00, 0xb4, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x02, 0xa0, 0x04, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xd1, 0x00, 0x00, 0x00, 0x06, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0xf0, 0xc8, 0x7d, 0x01, 0x00, 0x00, 0x00, 0xd9, 0x00, 0x00, 0x00,
    0x06, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xde, 0x3b, 0x31, 0x01, 0x00, 0x00, 0x00, 0xe0, 0x00, 0x00, 0x00, 0x0e, 0x81, 0x04, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6d, 0x41, 0x75, 0x74, 0x6f,
    0x44, 0x65, 0x6c, 0x65, 0x74, 0x65, 0x00, 0x6d, 0x70, 0x41, 0x72, 0x72, 0x61, 0x79, 0x00, 0x41, 0x72, 0x72, 0x61,
    0x79, 0x44, 0x54, 0x49, 0x00, 0x6d, 0x4c, 0x65, 0x6e, 0x67, 0x74, 0x68, 0x00, 0x6d, 0x56, 0x61, 0x6c, 0x75, 0x65,
    0x00, 0x44, 0x74, 0x69, 0x4e, 0x61, 0x6d, 0x65, 0x00, 0x01, 0x00, 0x00, 0x00, 0x5b, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00,
    0x00, 0xfe, 0xff, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x1a, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x41, 0x72, 0x72, 0x61, 0x79, 0x45, 0x78, 0x53, 0x74, 0x6f, 0x72, 0x65, 0x64, 0x49, 0x74, 0x65, 0x6d,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
};

// The same array as text. ArrayDTI is a nested class record here, while the present listing has a
// string under that name, so a loader has to cope with both kinds of entry.
const char* const kEarlierXml = R"(<?xml version="1.0" encoding="utf-8"?>
<class name="Korvanel Scene 1.0" type="VxCollisionUtil::VxArrayEx">
	<bool name="mAutoDelete" value="true"/>
	<array name="mpArray" type="classref" count="3">
		<classref type="ArrayExStoredItem">
			<u32 name="mValue" value="7"/>
		</classref>
		<classref type="ArrayExStoredItem">
			<u32 name="mValue" value="9"/>
		</classref>
		<classref type="null"/>
	</array>
	<class name="ArrayDTI" type="VxCollisionUtil::VxDtiObject">
		<string name="DtiName" value="ArrayExStoredItem"/>
	</class>
	<u32 name="mLength" value="3"/>
</class>)";

// A missing name fails the test but does not stop it, and null comes back, so callers check the
// result before they use it.
VxProperty* find(VxPropertyList& list, const char* name) {
    VxProperty* p = list.findByName(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

Bytes saveBinary(VxObject* root) {
    VxMemoryStream stream;
    VxSerializer s;
    EXPECT_TRUE(s.setObjectCapacity(0x10000).saveBinary(&stream, kFormat, root, VxSerializer::MODE_ALL));
    // The stream's position after the save is the number of bytes written; the copy is taken
    // before the stream goes out of scope.
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

std::string saveXml(VxObject* root) {
    VxMemoryStream stream;
    VxSerializer s;
    EXPECT_TRUE(s.setObjectCapacity(0x10000).saveXml(&stream, kHeader, root, VxSerializer::MODE_ALL));
    return std::string(reinterpret_cast<const char*>(stream.getBuffer()), stream.tell());
}

// The bytes come in by value because the stream wants a writable pointer; the copy lives until the
// load is done. Success means the loader returned the very object it was given, not merely some
// object.
bool loadBinary(Bytes bytes, VxArrayEx* into) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    VxSerializer s;
    return s.setObjectCapacity(0x10000).loadBinary(&stream, kFormat, into) == into;
}

bool loadXml(std::string text, VxArrayEx* into) {
    VxMemoryStream stream(reinterpret_cast<u8*>(text.data()), static_cast<u32>(text.size()), VxMemoryStream::FLAG_READ);
    VxSerializer s;
    return s.setObjectCapacity(0x10000).loadXml(&stream, kHeader, into, VxSerializer::MODE_ALL) == into;
}

// The items 7, 9 and a null entry, owned.
void expectSevenNineNull(const VxArrayEx& a) {
    EXPECT_TRUE(a.mAutoDelete);
    // A failed ASSERT leaves only this helper, not the test that called it. The length is checked
    // first so that the three entries can be indexed, and the class before the casts to Item.
    ASSERT_EQ(a.mLength, 3u);
    ASSERT_NE(a.mpArray[0], nullptr);
    ASSERT_NE(a.mpArray[1], nullptr);
    ASSERT_TRUE(a.mpArray[0]->isKindOf(&Item::DTI));
    ASSERT_TRUE(a.mpArray[1]->isKindOf(&Item::DTI));
    EXPECT_EQ(static_cast<Item*>(a.mpArray[0])->mValue, 7u);
    EXPECT_EQ(static_cast<Item*>(a.mpArray[1])->mValue, 9u);
    EXPECT_EQ(a.mpArray[2], nullptr);
}

TEST(VxArrayExListing, NamesTypesAndFlags) {
    VxArrayEx a;
    VxPropertyList list;
    a.registerProperties(&list);
    struct Row {
        const char* name;
        u32 type;
        u32 attr;
    };
    const Row rows[] = {
        {"mAutoDelete", VX_TYPE_BOOL, 0x80},
        {"mLength", VX_TYPE_U32, 0x83},
        {"ArrayDTI", VX_TYPE_STRING, 0x83},
        {"mpArray", VX_TYPE_CLASSREF, 0xa0},
    };
    for (const Row& r : rows) {
        VxProperty* p = find(list, r.name);
        // find has already reported the missing name; the remaining rows are still checked.
        if (!p) continue;
        EXPECT_EQ(p->getType(), r.type) << r.name;
        EXPECT_EQ(p->getAttr(), r.attr) << r.name;
    }
}

TEST(VxArrayExListing, ArrayDTIShowsTheClassOfTheFirstElement) {
    VxArrayEx a;
    a.mArrayDTI.setDti(&Item::DTI);  // the element class is not what it shows
    VxPropertyList list;
    a.registerProperties(&list);
    VxProperty* text = find(list, "ArrayDTI");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getString(), "");  // empty
    // Element 0 stays null while element 1 gets an object, which shows that the text does not
    // search on for the first entry that is set.
    a.push(nullptr);
    VxObject plain;
    a.push(&plain);
    EXPECT_STREQ(text->getString(), "");  // element 0 null
    a.mpArray[0] = &plain;
    EXPECT_STREQ(text->getString(), "VxObject");
    // The setter keeps nothing.
    EXPECT_TRUE(text->setCString("ArrayExStoredItem"));
    EXPECT_STREQ(text->getString(), "VxObject");
    EXPECT_EQ(a.mArrayDTI.getDti(), &Item::DTI);
    // The array must not keep the pointer: plain is declared later and so is destroyed before the
    // array.
    a.mLength = 0;
}

TEST(VxArrayExListing, ElementsAndCountThroughTheIndexedListing) {
    VxArrayEx a;
    a.mAutoDelete = true;
    a.mCreateOnGrow = true;
    a.mArrayDTI.setDti(&Item::DTI);
    VxPropertyList list;
    a.registerProperties(&list);
    VxProperty* elements = find(list, "mpArray");
    ASSERT_NE(elements, nullptr);
    // The count goes through setLength: new elements of the class.
    EXPECT_TRUE(elements->setCount(3));
    EXPECT_EQ(elements->getCount(), 3u);
    EXPECT_EQ(Item::sLive, 3);
    // A copy of the property carries its own index, so choosing element 1 leaves the listed
    // property without a change.
    VxProperty p = *elements;
    p.setIndex(1);
    EXPECT_EQ(p.getObject(), a.mpArray[1]);
    // Storing a pointer deletes nothing; the caller takes the one it replaced.
    VxObject* replaced = a.mpArray[1];
    Item other;
    EXPECT_TRUE(p.setObject(&other));
    EXPECT_EQ(a.mpArray[1], &other);
    EXPECT_EQ(Item::sLive, 4);
    // The array owns its entries, so the stack object has to come out again before anything
    // deletes them. The original pointer goes back in, or that item would leak.
    a.mpArray[1] = replaced;
    // Indexes at or past the length are ignored.
    a.setElement(&other, 3);
    EXPECT_EQ(a.getElement(3), nullptr);
    EXPECT_EQ(a.mLength, 3u);
    // A new count for an owning array replaces what it holds: one new item.
    EXPECT_TRUE(elements->setCount(1));
    // The three earlier items are gone; the new one and the local other make 2.
    EXPECT_EQ(Item::sLive, 2);
    EXPECT_NE(a.mpArray[0], nullptr);
    EXPECT_TRUE(find(list, "mAutoDelete")->setU8(0));
    EXPECT_FALSE(a.mAutoDelete);
    // Ownership is switched back on so that the array deletes its last item; otherwise the live
    // count would stay at 1 and upset later tests.
    a.mAutoDelete = true;
}

TEST(VxArrayExListing, ACountWhoseStorageCannotBeHadChangesNothing) {
    collision_test::CountedClass arrays(VxArray::DTI, 62);
    VxArrayEx a;
    VxObject x;
    a.push(&x);
    VxPropertyList list;
    a.registerProperties(&list);
    VxProperty* elements = find(list, "mpArray");
    ASSERT_NE(elements, nullptr);
    // From here on new storage is refused. The one push left room for 16 entries, so a count of 40
    // needs more and fails, while 16 fits and succeeds even now.
    arrays->mRefuse = true;
    EXPECT_FALSE(elements->setCount(40));
    EXPECT_EQ(a.mLength, 1u);
    EXPECT_EQ(a.mpArray[0], &x);
    EXPECT_TRUE(elements->setCount(16));  // within the storage it has
    EXPECT_EQ(a.mLength, 16u);
    arrays->mRefuse = false;
    a.mLength = 0;
}

TEST(VxArrayExListing, ArraysStoredInTheEarlierFormStillLoad) {
    {
        // Each array has its own scope because the live count below is read after both are
        // destroyed. The array starts without ownership set, so mAutoDelete has to come from the
        // stored data.
        VxArrayEx a;
        ASSERT_TRUE(loadBinary(kEarlierBinary, &a));
        expectSevenNineNull(a);
    }
    {
        VxArrayEx a;
        ASSERT_TRUE(loadXml(kEarlierXml, &a));
        expectSevenNineNull(a);
    }
    EXPECT_EQ(Item::sLive, 0);  // the owning arrays deleted what they loaded
}

TEST(VxArrayExListing, PresentFormRoundTripsAndLeavesTheTextOut) {
    VxArrayEx a;
    a.mAutoDelete = true;
    for (u32 v : {7u, 9u}) {
        auto* item = new Item;
        item->mValue = v;
        a.push(item);
    }
    a.push(nullptr);
    // Both forms are saved before the array is altered further down, so they hold 7, 9 and null
    // throughout the test.
    const Bytes binary = saveBinary(&a);
    const std::string xml = saveXml(&a);
    EXPECT_EQ(xml.find("ArrayDTI"), std::string::npos);
    // The quotes limit the search to a whole name. With no saved length, the 3 entries found after
    // loading have to come from the stored array itself.
    EXPECT_EQ(xml.find("\"mLength\""), std::string::npos);
    {
        VxArrayEx b;
        ASSERT_TRUE(loadBinary(binary, &b));
        expectSevenNineNull(b);
    }
    {
        VxArrayEx b;
        ASSERT_TRUE(loadXml(xml, &b));
        expectSevenNineNull(b);
    }
    // Loading into an owning array that holds elements, of the stored class
    // or another, makes the stored ones anew and deletes the held ones.
    a.mpArray[2] = new ArrayExOtherItem;
    a.push(new Item);
    ASSERT_TRUE(loadBinary(binary, &a));
    expectSevenNineNull(a);
    // Three Items were held before the load; only the two newly made ones, 7 and 9, are left. Both
    // b arrays are already gone and add nothing.
    EXPECT_EQ(Item::sLive, 2);
    EXPECT_EQ(ArrayExOtherItem::sLive, 0);
    // Writing to mpArray directly deletes nothing, so the old item is deleted by hand first. The
    // XML load then meets the other class at entry 0, where an Item is stored.
    delete a.mpArray[0];
    a.mpArray[0] = new ArrayExOtherItem;
    ASSERT_TRUE(loadXml(xml, &a));
    expectSevenNineNull(a);
    EXPECT_EQ(ArrayExOtherItem::sLive, 0);
}

}  // namespace array_ex_listing_test
