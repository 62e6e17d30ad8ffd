/*
 * Round-trips object graphs through VxSerializer's binary format, then feeds the loader files that
 * are cut short, altered or put together by hand. The fixture's save and load turn a graph into a
 * byte vector and back, and its count of live objects makes a leaked or twice deleted object fail
 * a test that otherwise checks just for null. FileBuilder assembles class blocks and records word
 * by word, and CappedAllocator makes array storage fail in the middle of a load. The tests change
 * global state (SerNode::sLegacy, the registered custom property type, the array category and its
 * allocator), which has to be put back before other tests run. A separate suite asks
 * VxSerializer::isRead directly which properties a file may set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

#define SERIALIZER_TEST_CLASSES_REGISTER
#include "testing/SerializerTestClasses.h"

namespace serializer_binary_test {

// A class with nothing to save.
class SerEmpty : public VxObject {
    VX_DTI_DECLARE(SerEmpty)
};

// A class saved under its parent's record.
class SerNodeEx : public SerNode {
    VX_DTI_DECLARE(SerNodeEx)

public:
    // The parent's properties go in first, then mExtra. A root saved under SerNode's class has no
    // definition entry for mExtra, so its value is lost in such a file and the object comes back
    // as a plain SerNode.
    void registerProperties(VxPropertyList* list) override {
        SerNode::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "mExtra", &mExtra);
    }
    u32 mExtra = 0;
};

VX_DTI_DEFINE(SerEmpty, VxObject, 0);
VX_DTI_DEFINE(SerNodeEx, SerNode, 0);

namespace {

// The two halves differ so that byte order shows: a file holds 0x34 at offset 6 and 0x12 at offset
// 7.
constexpr u16 kFormat = 0x1234;
using Bytes = std::vector<u8>;

// Reads four bytes, lowest first, whatever the host's byte order. The top byte is widened to u32
// before its shift, because a u8 promotes to int and a value such as 0x80 shifted by 24 would
// reach the sign bit. There is no bounds check: at + 3 must lie inside b.
u32 le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

class SerializerBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SerNode::sLegacy = false;
        ASSERT_TRUE(registerCustomPropertyType(&mTag));
        // Taken before the test body makes anything. The body's locals are destroyed before
        // TearDown runs, so stack objects have left the count again by then, and a difference
        // comes from heap objects that were not deleted exactly once.
        mLiveBefore = gSerLive;
    }
    void TearDown() override {
        // A failed ASSERT returns from the test body early, perhaps between the lines that switch
        // sLegacy on and off. Without this reset the old property set would stay on for whatever
        // runs next in the process.
        SerNode::sLegacy = false;
        // The registration holds a pointer to a fixture member, so it has to end before the
        // fixture is destroyed.
        unregisterCustomPropertyType(&mTag);
        EXPECT_EQ(gSerLive, mLiveBefore) << "objects left alive or deleted twice";
    }

    // Writes into a growing memory stream and copies out the part up to tell(), since the stream
    // goes away on return. A refused save is reported as a test failure here, so tests that expect
    // refusal call saveBinary themselves. A non-null dti records the root under that class instead
    // of its own.
    Bytes save(VxObject* root, s32 mode = VxSerializer::MODE_ALL, const VxDTI* dti = nullptr, u16 format = kFormat) {
        VxMemoryStream stream;
        VxSerializer s;
        EXPECT_TRUE(s.setObjectCapacity(0x10000).saveBinary(&stream, format, root, mode, dti));
        return Bytes(stream.getBuffer(), stream.getBuffer() + stream.tell());
    }

    // The stream reads from a private copy that is freed on return, so a loaded object must not
    // keep a pointer into the file's bytes. Without a target the caller owns the returned root and
    // what hangs from it; with one, success returns the target itself. An empty vector is passed
    // as a null buffer of size 0.
    VxObject* load(const Bytes& bytes, VxObject* target = nullptr, u16 format = kFormat) {
        Bytes copy = bytes;
        VxMemoryStream stream(copy.empty() ? nullptr : copy.data(), static_cast<u32>(copy.size()),
                              VxMemoryStream::FLAG_READ);
        VxSerializer s;
        return s.setObjectCapacity(0x10000).loadBinary(&stream, format, target);
    }

    SerTagType mTag;
    int mLiveBefore = 0;
};

// Pins the layout that the later tests compute offsets from. The header takes 24 bytes. The class
// block follows with 12: a one-entry offset table (4) and a definition of class id and property
// count (8). Offsets in the table count from the start of the block, hence 4 for the first
// definition. The root's record is a header word of 1 and a size of 4, because the size counts its
// own word but not the header word.
TEST_F(SerializerBinaryTest, EmptyRootIsHeaderOneDefinitionAndAnEightByteRecord) {
    SerEmpty root;
    const Bytes b = save(&root);
    const u32 id = SerEmpty::DTI.getId();
    const Bytes expected = {'Q',
                            'D',
                            'T',
                            0,
                            15,
                            0,
                            0x34,
                            0x12,  // magic, version, format id
                            1,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,  // object count, reserved
                            1,
                            0,
                            0,
                            0,
                            12,
                            0,
                            0,
                            0,  // definitions, class-block size
                            4,
                            0,
                            0,
                            0,  // offset of definition 0
                            static_cast<u8>(id),
                            static_cast<u8>(id >> 8),
                            static_cast<u8>(id >> 16),
                            static_cast<u8>(id >> 24),
                            0,
                            0,
                            0,
                            0,  // class id, no properties
                            1,
                            0,
                            0,
                            0,
                            4,
                            0,
                            0,
                            0};  // root: class 0, object 0, body; size 4
    EXPECT_EQ(b, expected);

    VxObject* loaded = load(b);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getDTI(), &SerEmpty::DTI);
    delete loaded;
}

TEST_F(SerializerBinaryTest, EveryValueTypeRoundTrips) {
    SerValues values;
    values.fill(3);
    const Bytes b = save(&values);
    VxObject* loaded = load(b);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getDTI(), &SerValues::DTI);
    EXPECT_EQ(serFirstDifference(&values, loaded), nullptr);
    // The oscillator comes back with its step bound from its kind.
    const auto* v = static_cast<SerValues*>(loaded);
    EXPECT_EQ(v->mOsc.mStep, static_cast<u32>(v->mOsc.mKind + 1));
    delete loaded;

    // Filled in place, the same.
    SerValues target;
    // With a target the loader returns that same pointer and makes no new root, so nothing is
    // deleted here.
    ASSERT_EQ(load(b, &target), &target);
    EXPECT_EQ(serFirstDifference(&values, &target), nullptr);
}

TEST_F(SerializerBinaryTest, GraphRoundTripsWithSharedAndBackReferences) {
    SerNode root, a, child;
    SerLeaf leaf;
    root.mValue = 1;
    root.mName.assign("root");
    root.mpA = &a;
    root.mpB = &a;  // reached twice
    root.mpBack = &child;  // met (as a reference) before its body in mpLeaf... below
    root.mLeaf.mWeight = 2.5f;
    root.mTable[3] = 77;
    root.resizeChildren(2);
    root.mChildren[1] = &child;
    root.mpLeafRef = &leaf;
    root.mTag = 123456789012345ull;
    a.mValue = 2;
    a.mpBack = &root;
    child.mValue = 3;
    leaf.mWeight = -1.25f;
    // The property reference to a's mValue: a is written before it.
    VxPropertyList al;
    // A property carries its owner along with its name. Registering on a itself is what makes
    // mTarget point at a's mValue and not at the one of another SerNode.
    a.registerProperties(&al);
    root.mTarget = *al.findByName("mValue");

    const Bytes b = save(&root);
    // Embedded objects take indices of their own: four separate objects plus the mLeaf of root, a
    // and child make 7. The shared a counts once although two members point to it.
    EXPECT_EQ(le32(b, 8), 7u);  // root, a, child, leaf and the three embedded leaves

    auto* r = static_cast<SerNode*>(load(b));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mValue, 1);
    EXPECT_STREQ(r->mName.getText(), "root");
    ASSERT_NE(r->mpA, nullptr);
    EXPECT_EQ(r->mpA, r->mpB);
    EXPECT_EQ(r->mpA->mValue, 2);
    EXPECT_EQ(r->mpA->mpBack, r);
    EXPECT_FLOAT_EQ(r->mLeaf.mWeight, 2.5f);
    EXPECT_EQ(r->mTable[3], 77u);
    ASSERT_EQ(r->mChildCount, 2u);
    EXPECT_EQ(r->mChildren[0], nullptr);
    ASSERT_NE(r->mChildren[1], nullptr);
    // The reference met before the body resolves to the object the body fills.
    EXPECT_EQ(r->mpBack, r->mChildren[1]);
    EXPECT_EQ(r->mChildren[1]->mValue, 3);
    ASSERT_NE(r->mpLeafRef, nullptr);
    EXPECT_FLOAT_EQ(r->mpLeafRef->mWeight, -1.25f);
    EXPECT_EQ(r->mTag, 123456789012345ull);
    EXPECT_EQ(r->mTarget.getOwner(), r->mpA);
    EXPECT_STREQ(r->mTarget.getName(), "mValue");
    // Everything loaded is on the heap, and a hangs from both mpA and mpB. The helper takes the
    // whole graph, cycles and shared objects included; deleting member by member would have to
    // skip the repeats.
    serDeleteGraph(r);
}

// mpBack writes a reference without a body. The loader still has to make an object for that index,
// but no record fills it, so mValue is 0 in the new object and not the 99 of the saved one. It is
// deleted before r because r holds the one pointer to it.
TEST_F(SerializerBinaryTest, ObjectReachedOnlyByReferenceLoadsWithDefaults) {
    SerNode root, other;
    other.mValue = 99;
    root.mpBack = &other;
    auto* r = static_cast<SerNode*>(load(save(&root)));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->mpBack, nullptr);
    EXPECT_NE(r->mpBack, &other);
    EXPECT_EQ(r->mpBack->mValue, 0);
    delete r->mpBack;
    delete r;
}

TEST_F(SerializerBinaryTest, PropertiesTheClassNoLongerHasAreSkippedExactly) {
    // With sLegacy on, SerNode registers the old properties as well, so the file gets definitions
    // that the class lacks at load time. They cover a string, an object with a body, an array, a
    // property reference, a custom value and a member whose type changed. The skipped lengths
    // differ in kind, and one wrong length would shift the values read after it.
    SerNode::sLegacy = true;
    SerNode root, target;
    SerLeaf old;
    root.mValue = 5;
    root.mOldName.assign("a name of some length");
    root.mpOld = &old;
    old.mWeight = 4.0f;
    root.mOldTable[2] = 9;
    VxPropertyList tl;
    target.registerProperties(&tl);
    root.mOldTarget = *tl.findByName("mValue");
    root.mOldTag = 42;
    root.mChangedF = 1.5f;
    root.mName.assign("kept");
    root.mTable[0] = 11;
    root.mConfig = 12;
    const Bytes b = save(&root);
    SerNode::sLegacy = false;

    auto* r = static_cast<SerNode*>(load(b));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mValue, 5);
    EXPECT_EQ(r->mChangedS, 0);  // the type changed: skipped
    EXPECT_STREQ(r->mName.getText(), "kept");
    EXPECT_EQ(r->mTable[0], 11u);
    EXPECT_EQ(r->mConfig, 12u);
    EXPECT_EQ(r->mpOld, nullptr);
    delete r;  // nothing else was made: the fixture checks
}

TEST_F(SerializerBinaryTest, ObjectOfAClassThatCannotBeMadeIsSkipped) {
    SerNode root;
    SerAbstract abstract;
    abstract.mX = 7;
    root.mpAny = &abstract;
    root.mValue = 3;
    root.mConfig = 4;  // after mpAny
    auto* r = static_cast<SerNode*>(load(save(&root)));
    ASSERT_NE(r, nullptr);
    // The record names SerAbstract, which cannot be instantiated, so the member stays null. The
    // loader still has to step over the whole body, and mConfig arriving as 4 shows that it
    // stopped at the right byte.
    EXPECT_EQ(r->mpAny, nullptr);
    EXPECT_EQ(r->mValue, 3);
    EXPECT_EQ(r->mConfig, 4u);
    delete r;
}

TEST_F(SerializerBinaryTest, SaveModesSelectProperties) {
    SerNode root;
    root.mValue = 1;
    root.mConfig = 2;
    root.mConfigScene = 3;
    root.mNoSave = 4;
    root.mXmlOnly = 5;
    root.mLeaf.mWeight = 6.0f;
    root.mLeaf.mCount = 7;

    // Expected values after a round trip in one mode. A property left out of the file shows as 0,
    // the default of the newly made node. For example, MODE_CONFIG drops mValue (0) but keeps
    // mConfig (2), and MODE_SCENE does the reverse. mConfigScene is in both, and the mode value 7
    // selects the same properties as MODE_ALL.
    struct Case {
        s32 mode;
        s32 value;
        u32 config, configScene;
    } cases[] = {
        {VxSerializer::MODE_SCENE, 1, 0, 3},
        {VxSerializer::MODE_CONFIG, 0, 2, 3},
        {VxSerializer::MODE_ALL, 1, 2, 3},
        {7, 1, 2, 3},
    };
    for (const Case& c : cases) {
        auto* r = static_cast<SerNode*>(load(save(&root, c.mode)));
        ASSERT_NE(r, nullptr) << c.mode;
        EXPECT_EQ(r->mValue, c.value) << c.mode;
        EXPECT_EQ(r->mConfig, c.config) << c.mode;
        EXPECT_EQ(r->mConfigScene, c.configScene) << c.mode;
        EXPECT_EQ(r->mNoSave, 0u) << c.mode;
        EXPECT_EQ(r->mXmlOnly, 0u) << c.mode;  // left out of binary files
        // The embedded leaf is not a configuration property.
        EXPECT_FLOAT_EQ(r->mLeaf.mWeight, c.mode == VxSerializer::MODE_CONFIG ? 0.0f : 6.0f) << c.mode;
        delete r;
    }
}

TEST_F(SerializerBinaryTest, RootRecordedUnderAnotherClass) {
    SerNodeEx root;
    SerNode child;
    root.mValue = 8;
    root.mExtra = 9;
    root.mpA = &child;
    child.mpBack = &root;  // a reference to the root keeps it
    const Bytes b = save(&root, VxSerializer::MODE_ALL, &SerNode::DTI);
    // The word at 24 is the first entry of the offset table, relative to the block, so adding 24
    // gives the file position of the first definition. Its first word is the class id, here that
    // of SerNode although the object is a SerNodeEx.
    EXPECT_EQ(le32(b, 24 + le32(b, 24)), SerNode::DTI.getId());
    auto* r = static_cast<SerNode*>(load(b));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getDTI(), &SerNode::DTI);
    EXPECT_EQ(r->mValue, 8);
    ASSERT_NE(r->mpA, nullptr);
    // The root's own record and the child's reference to it have to agree on one index even though
    // the root is written under another class. Otherwise mpBack would lead to a second object.
    EXPECT_EQ(r->mpA->mpBack, r);
    serDeleteGraph(r);
}

// Refusals that depend on the arguments and not on damaged data: a format id one off, a stream
// without write access, one without read access, and a writable one with too little room. The
// header alone takes 24 of the 64 bytes and each property definition another 24.
TEST_F(SerializerBinaryTest, StreamsAndFormatIdsAreChecked) {
    SerNode root;
    const Bytes b = save(&root);
    EXPECT_EQ(load(b, nullptr, kFormat + 1), nullptr);

    u8 buffer[64];
    VxMemoryStream readOnly(buffer, sizeof(buffer), VxMemoryStream::FLAG_READ);
    VxSerializer s;
    EXPECT_FALSE(s.saveBinary(&readOnly, kFormat, &root, 0));
    VxMemoryStream writeOnly(buffer, sizeof(buffer), VxMemoryStream::FLAG_WRITE);
    EXPECT_EQ(s.loadBinary(&writeOnly, kFormat, nullptr, 0), nullptr);
    // A stream too small for the file takes a failed save.
    VxMemoryStream small(buffer, sizeof(buffer), VxMemoryStream::FLAG_WRITE);
    EXPECT_FALSE(s.saveBinary(&small, kFormat, &root, 0));
}

TEST_F(SerializerBinaryTest, LoadLeavesTheStreamAfterTheFile) {
    SerNode root;
    root.mValue = 4;
    Bytes b = save(&root);
    const size_t end = b.size();
    // One foreign byte after the file. The loader must stop at the end of the root's record and
    // leave it unread, so that data following the file in the same stream stays reachable.
    b.push_back(0xAB);
    VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    VxSerializer s;
    VxObject* r = s.loadBinary(&stream, kFormat);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(stream.tell(), end);
    delete r;
}

// ---- Outside input ----

// A graph with something of every kind of value in it.
Bytes richFile(SerializerBinaryTest*, SerNode& root, SerNode& a, SerLeaf& leaf) {
    // The three objects belong to the caller and stay linked afterwards, with cycles: root.mpBack
    // leads to root and a.mChildren[0] back to root. That gives the damage tests bodies, shared
    // references, a string, a custom value and a property reference in one file.
    root.mValue = 1;
    root.mName.assign("name");
    root.mpA = &a;
    root.mpB = &a;
    root.mpBack = &root;
    a.mpLeafRef = &leaf;
    a.resizeChildren(1);
    a.mChildren[0] = &root;
    root.mTag = 5;
    VxPropertyList l;
    a.registerProperties(&l);
    root.mTarget = *l.findByName("mName");
    VxMemoryStream stream;
    VxSerializer s;
    s.setObjectCapacity(0x10000).saveBinary(&stream, kFormat, &root, VxSerializer::MODE_ALL);
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

TEST_F(SerializerBinaryTest, EveryTruncationLoadsAsNullAndChangesNothing) {
    SerNode root, a;
    SerLeaf leaf;
    const Bytes b = richFile(this, root, a, leaf);
    SerNode target;
    // The file holds 1 for mValue, so 42 tells an untouched target from one that was filled. The
    // same target serves all lengths, which means a write made by any one of them would still show
    // in the next. Length 0 covers the null buffer.
    target.mValue = 42;
    for (size_t n = 0; n < b.size(); ++n) {
        const Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(load(cut), nullptr) << n;
        EXPECT_EQ(load(cut, &target), nullptr) << n;
        EXPECT_EQ(target.mValue, 42) << n;
        EXPECT_EQ(target.mpA, nullptr) << n;
    }
}

TEST_F(SerializerBinaryTest, DamagedFieldsLoadAsNull) {
    SerNode root, a;
    SerLeaf leaf;
    const Bytes good = richFile(this, root, a, leaf);
    // Positions follow from the file itself: the class block starts at 24 and its size is the word
    // at 20, so the root's record comes straight after it. In the record, rootAt is the header
    // word, rootAt + 4 the size and rootAt + 8 the element count of the first property.
    const u32 block = le32(good, 20);
    const size_t rootAt = 24 + block;
    const size_t defAt = 24 + le32(good, 24);  // the first class definition
    // Returns a copy of the good file with one little-endian word replaced, so that each case has
    // a single fault. The version and format id share the word at 4, which is why that case keeps
    // kFormat in the upper half: 0x1234000E has version 14 and the right format.
    auto with = [&](size_t at, u32 value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(value >> (8 * i));
        return b;
    };
    // Several values sit right at a limit. A class offset equal to the block size is the first
    // position outside it. A record size of 3 cannot even cover its own word. The sizes one above
    // and one below the true one catch a loader that reads the body without comparing where it
    // ended.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"magic", with(0, 0x00544452)},
        {"version", with(4, kFormat << 16 | 14)},
        {"object count past 16 bits", with(8, 0x10001)},
        {"object count too small for the indices", with(8, 1)},
        {"class-definition count past the limit", with(16, 5000)},
        {"class-definition count past the block", with(16, 200)},
        {"class-block size past the data", with(20, 0xFFFFFFF0u)},
        {"class offset outside the block", with(24, block)},
        {"unknown class id", with(defAt, 0x7FFFFFFE)},
        {"name offset outside the block", with(defAt + 8, block + 4)},
        {"class index past the definitions", with(rootAt, (0u << 16) | (100u << 1) | 1u)},
        {"object index past the count", with(rootAt, (60u << 16) | 1u)},
        {"size below 4", with(rootAt + 4, 3)},
        {"size past the data", with(rootAt + 4, le32(good, rootAt + 4) + 1)},
        {"size short of the body", with(rootAt + 4, le32(good, rootAt + 4) - 1)},
        {"element count past the body", with(rootAt + 8, 0x7FFFFFFF)},
    };
    SerNode target;
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.bytes), nullptr) << c.what;
        EXPECT_EQ(load(c.bytes, &target), nullptr) << c.what;
        EXPECT_EQ(target.mValue, 0) << c.what;
    }
    // A string without its terminator: the name's NUL is the last byte of
    // "name" in the root's body.
    Bytes noNul = good;
    const u8 name[] = {'n', 'a', 'm', 'e', 0};
    // The search starts at the root's record so that the property names in the class block are
    // passed over, and it includes the terminator. Overwriting it[4] makes the string run on into
    // the bytes that follow.
    auto it = std::search(noNul.begin() + static_cast<std::ptrdiff_t>(rootAt), noNul.end(), name, name + 5);
    ASSERT_NE(it, noNul.end());
    it[4] = 'x';
    EXPECT_EQ(load(noNul), nullptr);
}

TEST_F(SerializerBinaryTest, ChangedBytesNeverBreakTheLoader) {
    // Sound or not, whatever loads is a graph that can be deleted, and what
    // does not load leaves nothing behind (the fixture counts the objects).
    SerNode root, a;
    SerLeaf leaf;
    const Bytes good = richFile(this, root, a, leaf);
    for (size_t at = 0; at < good.size(); ++at) {
        // Each byte is changed three ways: lowest bit, highest bit, and all bits. A version byte
        // of 15 becomes 14, 143 and 240. Some changes leave a file that still loads, for instance
        // one in a stored number, so the result itself is not checked.
        for (u8 x : {0x01, 0x80, 0xFF}) {
            Bytes b = good;
            b[at] ^= x;
            // Counted anew for each change, so a failure names the byte and mask responsible
            // instead of showing up once at the end. A refused file gives null, which
            // serDeleteGraph has to accept.
            const int live = gSerLive;
            VxObject* r = load(b);
            serDeleteGraph(r);
            EXPECT_EQ(gSerLive, live) << at << " " << int(x);
        }
    }
}

// Files built by hand, for what the writer never makes.
struct FileBuilder {
    struct Prop {
        const char* name;
        u32 type;
    };
    // The class block: offset table, definition, names. define appends to it but sets classCount
    // to 1 and writes offsets for an empty block, so it may be called once per builder.
    Bytes block;
    u32 classCount = 0;

    // One class definition over the given properties.
    void define(const VxDTI& dti, std::initializer_list<Prop> props) {
        // The offset table has one entry; definitions follow it, then names.
        classCount = 1;
        // The definition is 8 bytes of id and count plus 24 per property: name offset, type word
        // and four zero words. Names follow it, so the first is at 4 + defSize from the start of
        // the block. With the one property "mpA" that is 4 + 32 = 36, and the block ends at 40
        // after four bytes of name. Longer name lists are padded to a multiple of four.
        const u32 defSize = 8 + 24 * static_cast<u32>(props.size());
        u32 nameAt = 4 + defSize;
        Bytes names;
        put(block, 4);
        put(block, dti.getId());
        put(block, static_cast<u32>(props.size()));
        for (const Prop& p : props) {
            put(block, nameAt + static_cast<u32>(names.size()));
            put(block, p.type | (4u << 16));
            for (int i = 0; i < 4; ++i) put(block, 0);
            names.insert(names.end(), p.name, p.name + std::strlen(p.name) + 1);
        }
        while (names.size() % 4) names.push_back(0);
        block.insert(block.end(), names.begin(), names.end());
    }
    static void put(Bytes& b, u32 v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
    }
    // A record with a body: header word, size, body.
    static Bytes record(u32 classIndex, u32 index, const Bytes& body) {
        // The header word packs the object index above bit 16, the class index from bit 1 and the
        // body flag in bit 0. Index 2 of class 0 gives 0x00020001. The size that follows is 4 for
        // an empty body.
        Bytes r;
        put(r, (index << 16) | (classIndex << 1) | 1);
        put(r, 4 + static_cast<u32>(body.size()));
        r.insert(r.end(), body.begin(), body.end());
        return r;
    }
    // Writes the 24-byte header, the block and the root's record. objectCount is taken as given,
    // so the caller has to make it cover the indices used in the records.
    Bytes file(u32 objectCount, const Bytes& root) const {
        Bytes f = {'Q', 'D', 'T', 0, 15, 0, static_cast<u8>(kFormat), static_cast<u8>(kFormat >> 8)};
        put(f, objectCount);
        put(f, 0);
        put(f, classCount);
        put(f, static_cast<u32>(block.size()));
        f.insert(f.end(), block.begin(), block.end());
        f.insert(f.end(), root.begin(), root.end());
        return f;
    }
};

TEST_F(SerializerBinaryTest, BodiesNestDeeperThanTheWritersMakeAreRefused) {
    FileBuilder fb;
    fb.define(SerNode::DTI, {{"mpA", VX_TYPE_CLASSREF}});
    auto chain = [&](u32 depth) {
        // Each body holds one element of mpA: the next record, the last a null.
        Bytes child;
        // Built from the inside out: the innermost body holds the null word, and each turn wraps
        // the result in one more record. d runs from depth - 1 down to 0, which leaves index 0 on
        // the outermost record, the root. For depth 2, record 1 holds a null and record 0 holds
        // record 1.
        FileBuilder::put(child, VxSerializer::kNullObjectWord);
        for (u32 d = depth; d-- > 0;) {
            Bytes body;
            FileBuilder::put(body, 1);
            body.insert(body.end(), child.begin(), child.end());
            child = FileBuilder::record(0, d, body);
        }
        return fb.file(depth, child);
    };
    VxObject* r = load(chain(VxSerializer::kMaxBodyDepth));
    ASSERT_NE(r, nullptr);
    u32 depth = 0;
    for (SerNode* n = static_cast<SerNode*>(r); n; n = n->mpA) ++depth;
    EXPECT_EQ(depth, VxSerializer::kMaxBodyDepth);
    serDeleteGraph(r);
    EXPECT_EQ(load(chain(VxSerializer::kMaxBodyDepth + 1)), nullptr);

    // The writer refuses such a graph and writes nothing.
    std::vector<SerNode> nodes(VxSerializer::kMaxBodyDepth);
    // Linked after the vector has its full size, since growing it would move the nodes and leave
    // the pointers behind. The chain alone is exactly kMaxBodyDepth deep; the mLeaf inside the
    // last node is the body that goes past the limit.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].mpA = &nodes[i + 1];
    VxMemoryStream stream;
    VxSerializer s;
    EXPECT_FALSE(s.saveBinary(&stream, kFormat, &nodes[0], VxSerializer::MODE_ALL));
    EXPECT_EQ(stream.tell(), 0u);
    // Each node's embedded leaf is a body one level further in.
    nodes.resize(VxSerializer::kMaxBodyDepth - 1);
    // The last remaining node still points to the one that resize destroyed. Shrinking does not
    // move the others, so their links stay good. The last node's mLeaf now sits exactly at
    // kMaxBodyDepth.
    nodes.back().mpA = nullptr;
    VxMemoryStream fits;
    EXPECT_TRUE(s.saveBinary(&fits, kFormat, &nodes[0], VxSerializer::MODE_ALL));
}

TEST_F(SerializerBinaryTest, ElementsPastWhatAPropertyHoldsAreDropped) {
    FileBuilder fb;
    fb.define(SerNode::DTI, {{"mTable", VX_TYPE_U32}, {"Children", VX_TYPE_CLASSREF}, {"mValue", VX_TYPE_S32}});
    Bytes body;
    // Six elements, 100 to 105, for a table of four. The last two have to be read past without
    // being stored, so that the next count is found where it is.
    FileBuilder::put(body, 6);
    for (u32 i = 0; i < 6; ++i) FileBuilder::put(body, 100 + i);
    FileBuilder::put(body, 6);  // the accessor holds four
    for (u32 i = 0; i < 6; ++i) {
        Bytes child;
        // A child's body follows the same definition as the root's, so it needs one element count
        // for each of the three properties. Zero for each leaves the child at its defaults.
        FileBuilder::put(child, 0);
        FileBuilder::put(child, 0);
        FileBuilder::put(child, 0);
        const Bytes rec = FileBuilder::record(0, 1 + i, child);
        body.insert(body.end(), rec.begin(), rec.end());
    }
    FileBuilder::put(body, 1);
    FileBuilder::put(body, 0xFFFFFFFFu);
    // The object count is 7: the root with index 0 and six children with 1 to 6, of which two are
    // dropped but still have valid indices.
    auto* r = static_cast<SerNode*>(load(fb.file(7, FileBuilder::record(0, 0, body))));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mTable[3], 103u);
    EXPECT_EQ(r->mChildCount, 4u);
    EXPECT_EQ(r->mValue, -1);
    serDeleteGraph(r);  // the two children past the four were never made
}

TEST_F(SerializerBinaryTest, ObjectsNoPropertyTakesAreDeleted) {
    // A SerNode record in mpLeafRef (a SerLeaf pointer) is made, refused by
    // the member and deleted; a cstring member keeps no pointer into the file.
    FileBuilder fb;
    fb.define(SerNode::DTI, {{"mpLeafRef", VX_TYPE_CLASSREF}, {"mCText", VX_TYPE_CSTRING}, {"mValue", VX_TYPE_S32}});
    Bytes inner;
    FileBuilder::put(inner, 0);
    FileBuilder::put(inner, 0);
    FileBuilder::put(inner, 0);
    Bytes body;
    FileBuilder::put(body, 1);
    const Bytes rec = FileBuilder::record(0, 1, inner);
    body.insert(body.end(), rec.begin(), rec.end());
    FileBuilder::put(body, 1);
    // Five bytes with no padding after them, so the next count begins at an odd offset. mValue
    // coming back as 17 shows that the loader continues right after the terminator.
    body.insert(body.end(), {'t', 'e', 'x', 't', 0});
    FileBuilder::put(body, 1);
    FileBuilder::put(body, 17);
    auto* r = static_cast<SerNode*>(load(fb.file(2, FileBuilder::record(0, 0, body))));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mpLeafRef, nullptr);
    EXPECT_EQ(r->mCText, nullptr);
    EXPECT_EQ(r->mValue, 17);
    delete r;
}

// Serves requests up to a size from the allocator that was there and
// refuses larger ones, keeping the blocks it handed out.
class CappedAllocator : public VxAllocator {
public:
    // next is borrowed and has to outlive this object.
    CappedAllocator(VxAllocator* next, u32 cap) : mpNext(next), mCap(cap) {}
    using VxAllocator::alloc;
    // Refusal happens before the request is passed on and is counted, so a test can tell that a
    // load failed for want of memory. The using declaration above keeps the base class's other
    // alloc overloads visible, which this override would hide.
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override {
        if (size > mCap) {
            ++mRefused;
            return nullptr;
        }
        void* p = mpNext->alloc(size, align, tag, aux);
        if (p) mLive.insert(p);
        return p;
    }
    // Blocks handed out by mpNext before this allocator was installed may be freed through it too:
    // erasing an unknown pointer from the set does nothing, and the block goes back to mpNext.
    void free(void* p) override {
        mLive.erase(p);
        mpNext->free(p);
    }
    u32 getSize(const void* p) override { return mpNext->getSize(p); }

    VxAllocator* mpNext;
    u32 mCap;
    int mRefused = 0;
    std::unordered_set<void*> mLive;
};

TEST_F(SerializerBinaryTest, ElementCountWhoseStorageCannotBeHadFailsTheLoad) {
    // root.mpA -> node; root.mpAny -> an owning array [leaf node, array of
    // `count` null slots]. Arrays take their slots from a heap that refuses
    // more than 4 KB at once, as a small fixed heap does.
    constexpr u32 kSpareCategory = 62;
    const u32 category = VxArray::DTI.getCategory();
    CappedAllocator capped(getCategoryAllocator(category), 4096);
    struct Files {
        Bytes binary;
        std::string xml;
    };
    // Saves the same graph in both formats. A slot is a pointer, so with eight-byte pointers 1000
    // slots need 8000 bytes, which the cap of 4096 refuses, while 100 slots need 800.
    auto files = [&](u32 count) {
        SerNode root, node, leaf;
        root.mValue = 7;
        root.mpA = &node;
        VxArray outer, inner;
        // Set while saving so that the loaded array owns its elements, which release relies on. It
        // has to be cleared before the lambda returns, or the array's destructor would delete leaf
        // and inner, which are locals.
        outer.mAutoDelete = true;
        outer.resize(2);
        outer.mpArray[0] = &leaf;
        outer.mpArray[1] = &inner;
        inner.resize(count);
        root.mpAny = &outer;
        Files f{save(&root), {}};
        VxMemoryStream xml;
        VxSerializer s;
        EXPECT_TRUE(s.setObjectCapacity(0x10000).saveXml(&xml, "test", &root, VxSerializer::MODE_ALL));
        f.xml.assign(reinterpret_cast<const char*>(xml.getBuffer()), xml.tell());
        outer.mAutoDelete = false;  // the stack owns these
        return f;
    };
    auto loadXml = [](const std::string& text, VxObject* target) {
        std::vector<u8> bytes(text.begin(), text.end());
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        VxSerializer s;
        return s.setObjectCapacity(0x10000).loadXml(&stream, "test", target, VxSerializer::MODE_ALL);
    };
    auto release = [](VxObject* r) {
        auto* root = static_cast<SerNode*>(r);
        delete root->mpA;
        delete root->mpAny;  // owning: takes its elements along
        delete root;
    };

    // Both files are built while arrays still use their normal allocator. After the switch below,
    // resizing to 1000 slots would fail here already.
    const Files fits = files(100);
    const Files huge = files(1000);
    VxAllocator* spare = getCategoryAllocator(kSpareCategory);
    // Moves array allocations to a category of their own, where the capped allocator is installed.
    // It forwards to the allocator that arrays used before.
    VxArray::DTI.setCategory(kSpareCategory);
    setCategoryAllocator(kSpareCategory, &capped);
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "xml" : "binary");
        auto loadOne = [&](const Files& f, VxObject* target) {
            return xml ? loadXml(f.xml, target) : load(f.binary, target);
        };
        const int refused = capped.mRefused;
        EXPECT_EQ(loadOne(huge, nullptr), nullptr);
        // A rise in refusals shows that the null came from the storage limit and not from some
        // other objection to the file. The counter runs on through both formats, hence the value
        // saved before the load.
        EXPECT_GT(capped.mRefused, refused);
        EXPECT_TRUE(capped.mLive.empty());  // every array made was deleted again

        // Filling a given root: no property keeps anything the load made.
        SerNode target;
        EXPECT_EQ(loadOne(huge, &target), nullptr);
        // mpA's node comes before the array that fails, so a loader that stored pointers as it
        // went would leave one here to an object it has since deleted.
        EXPECT_EQ(target.mpA, nullptr);
        EXPECT_EQ(target.mpAny, nullptr);
        EXPECT_TRUE(capped.mLive.empty());

        // The same graph with 100 slots loads through the same allocator, right after two
        // failures, so those left nothing behind that stops a later load.
        VxObject* r = loadOne(fits, nullptr);
        ASSERT_NE(r, nullptr);
        auto* outer = static_cast<SerNode*>(r)->mpAny->as<VxArray>();
        ASSERT_NE(outer, nullptr);
        ASSERT_EQ(outer->getLength(), 2u);
        EXPECT_EQ(outer->get(1)->as<VxArray>()->getLength(), 100u);
        release(r);
        EXPECT_TRUE(capped.mLive.empty());
    }
    // capped is a local, so it has to be out of the table before the function ends. The category
    // goes back as well, or later arrays would be taken from the spare one.
    setCategoryAllocator(kSpareCategory, spare);
    VxArray::DTI.setCategory(category);
}

}  // namespace

namespace serializer_read_filter_test {

// A class whose records cover what a file may and may not set.
class cReadFilterProbe : public VxObject {
public:
    // The accessors do nothing. What matters to the filter is which of them a property is
    // registered with, along with its type and attributes.
    VxObject* getItem(u32) const { return nullptr; }
    void setItem(VxObject*, u32) {}
    u32 getItemCount() const { return 0; }
    bool resizeItems(u32) { return true; }
    u32 mCount = 0;
    VxArray mArray;
};

// What the writers never write, a file does not set; the one exception is
// an embedded-object array the class fills through its own accessors.
TEST(SerializerReadFilter, AFileSetsOnlyWhatTheWritersWriteOrAnEmbeddedArrayTheClassFills) {
    using P = VxProperty;
    cReadFilterProbe probe;
    VxPropertyList list;
    list.addMember<VX_TYPE_U32>(&probe, "plain", &probe.mCount);
    list.addMember<VX_TYPE_U32>(&probe, "count", &probe.mCount, P::ATTR_NOSAVE);
    list.addMember<VX_TYPE_U32>(&probe, "described", &probe.mCount, P::ATTR_NODESC);
    list.addMember<VX_TYPE_CLASS>(&probe, "member", &probe.mArray, P::ATTR_NOSAVE);
    list.addIndexedAccessor<VX_TYPE_CLASS, &cReadFilterProbe::getItem, &cReadFilterProbe::setItem,
                            &cReadFilterProbe::getItemCount, &cReadFilterProbe::resizeItems>(&probe, "filled",
                                                                                             P::ATTR_NOSAVE);
    // Differs from "filled" in one point, the missing setter, just as "pointers" differs in its
    // type. Each of these alone is enough to turn the exception for NOSAVE arrays off.
    list.addIndexedAccessor<VX_TYPE_CLASS, &cReadFilterProbe::getItem, nullptr, &cReadFilterProbe::getItemCount,
                            &cReadFilterProbe::resizeItems>(&probe, "noSetter", P::ATTR_NOSAVE);
    list.addIndexedAccessor<VX_TYPE_CLASSREF, &cReadFilterProbe::getItem, &cReadFilterProbe::setItem,
                            &cReadFilterProbe::getItemCount, &cReadFilterProbe::resizeItems>(&probe, "pointers",
                                                                                             P::ATTR_NOSAVE);
    struct Case {
        const char* name;
        bool binary;
        bool xml;
    };
    const Case cases[] = {
        {"plain", true, true},  {"count", false, false},    {"described", false, true}, {"member", false, false},
        {"filled", true, true}, {"noSetter", false, false}, {"pointers", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VxProperty* p = list.findByName(c.name);
        ASSERT_NE(p, nullptr);
        // The second argument selects the binary rules when true and the XML rules when false.
        // "described" is the case where they differ: ATTR_NODESC keeps a property out of binary
        // reading but not out of XML.
        EXPECT_EQ(VxSerializer::isRead(*p, true), c.binary);
        EXPECT_EQ(VxSerializer::isRead(*p, false), c.xml);
    }
}

}  // namespace serializer_read_filter_test

}  // namespace serializer_binary_test
