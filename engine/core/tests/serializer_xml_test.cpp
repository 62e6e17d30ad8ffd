/*
 * Checks VxSerializer's XML format: the exact text it writes, what comes back from that text, and
 * how the reader treats hand-written documents that are malformed, too deep or of the wrong types.
 * The fixture's save and load go between an object graph and a string, with mode, raw text and
 * object capacity as parameters. Most tests fill a target on the stack, so they delete the loaded
 * children one by one and leave the root alone. As the fixture compares the number of live objects
 * before and after a test, a child that is missed or deleted twice is reported.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxSerializer.h"
#include "testing/SerializerTestClasses.h"

namespace serializer_xml_test {

namespace {

class SerializerXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        SerNode::sLegacy = false;
        ASSERT_TRUE(registerCustomPropertyType(&mTag));
        // The reference point for TearDown. Locals of the test body are gone by then, so what
        // remains in the difference are heap objects.
        mLiveBefore = gSerLive;
    }
    void TearDown() override {
        unregisterCustomPropertyType(&mTag);
        EXPECT_EQ(gSerLive, mLiveBefore) << "objects left alive or deleted twice";
    }

    // Unlike a save that must succeed, the outcome goes into mSaved and the text is returned
    // either way, so a test can check that a refused save wrote nothing. mSaved describes the
    // latest call.
    std::string save(VxObject* root, s32 mode = VxSerializer::MODE_ALL, const char* header = "test", bool raw = false,
                     u32 capacity = 0x10000) {
        VxMemoryStream stream;
        VxSerializer s;
        mSaved = s.setObjectCapacity(capacity).saveXml(&stream, header, root, mode, raw);
        return std::string(reinterpret_cast<const char*>(stream.getBuffer()), stream.tell());
    }

    // Copies the text into bytes that last just for the call, so loaded objects must not point
    // into them. "test" is passed as the header for every document, including ones with another
    // name or none. With a target, success returns the target; without one, the caller owns the
    // new root.
    VxObject* load(const std::string& text, VxObject* target = nullptr, s32 mode = VxSerializer::MODE_ALL,
                   bool raw = false, u32 capacity = 0x10000) {
        std::vector<u8> bytes(text.begin(), text.end());
        VxMemoryStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<u32>(bytes.size()),
                              VxMemoryStream::FLAG_READ);
        VxSerializer s;
        return s.setObjectCapacity(capacity).loadXml(&stream, "test", target, mode, raw);
    }

    SerTagType mTag;
    int mLiveBefore = 0;
    bool mSaved = false;
};

TEST_F(SerializerXmlTest, SceneAndConfigurationDocuments) {
    SerLeaf leaf;
    leaf.mWeight = 1.5f;
    leaf.mCount = 2;
    // Compared whole, so tab indentation, CRLF line ends, attribute order and six decimals are all
    // fixed by this text. The header argument becomes the root's name attribute. Of the two values
    // set, scene mode writes mWeight and configuration mode mCount.
    EXPECT_EQ(save(&leaf, VxSerializer::MODE_SCENE, VxSerializer::kSceneHeader),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<class name=\"Korvanel Scene 1.0\" type=\"SerLeaf\">\r\n"
              "\t<f32 name=\"mWeight\" value=\"1.500000\"/>\r\n"
              "</class>\r\n");
    EXPECT_TRUE(mSaved);
    const std::string config = save(&leaf, VxSerializer::MODE_CONFIG, VxSerializer::kConfigHeader);
    EXPECT_EQ(config,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<class name=\"Korvanel Config 1.0\" type=\"SerLeaf\">\r\n"
              "\t<s32 name=\"mCount\" value=\"2\"/>\r\n"
              "</class>\r\n");

    // Read in configuration mode, only the configuration properties change.
    SerLeaf target;
    target.mWeight = 9.0f;
    ASSERT_EQ(load(config, &target, VxSerializer::MODE_CONFIG), &target);
    EXPECT_EQ(target.mCount, 2);
    EXPECT_FLOAT_EQ(target.mWeight, 9.0f);
    // A scene document read in configuration mode changes nothing.
    SerLeaf other;
    // Saved with MODE_ALL, the text carries both values. Reading it in configuration mode takes
    // mCount, which becomes 2, and passes over mWeight, which stays 0.
    ASSERT_EQ(load(save(&leaf, VxSerializer::MODE_ALL), &other, VxSerializer::MODE_CONFIG), &other);
    EXPECT_EQ(other.mCount, 2);
    EXPECT_FLOAT_EQ(other.mWeight, 0.0f);
}

TEST_F(SerializerXmlTest, EveryValueTypeRoundTrips) {
    SerValues values;
    values.fill(5);
    for (bool raw : {false, true}) {
        const std::string text = save(&values, VxSerializer::MODE_ALL, "SerValues", raw);
        VxObject* loaded = load(text, nullptr, VxSerializer::MODE_ALL, raw);
        ASSERT_NE(loaded, nullptr) << text;
        ASSERT_EQ(loaded->getDTI(), &SerValues::DTI);
        auto* v = static_cast<SerValues*>(loaded);
        // Oscillators are left out of the general comparison and checked member by member below.
        // mStep is among them because it depends on the kind: it must equal mKind + 1 after the
        // load.
        EXPECT_EQ(serFirstDifference(&values, v, VX_TYPE_OSCILLATOR), nullptr) << raw;
        // The oscillator is rebuilt from its parameters.
        EXPECT_EQ(v->mOsc.mKind, values.mOsc.mKind);
        EXPECT_EQ(v->mOsc.mDefaultValue, values.mOsc.mDefaultValue);
        EXPECT_EQ(v->mOsc.mAmplitude, values.mOsc.mAmplitude);
        EXPECT_EQ(v->mOsc.mFrequency, values.mOsc.mFrequency);
        EXPECT_EQ(v->mOsc.mEnvelopeMode, 1);
        EXPECT_EQ(v->mOsc.mEnvelopeTime, 0.25f);
        EXPECT_EQ(v->mOsc.mStep, static_cast<u32>(v->mOsc.mKind + 1));
        delete loaded;
    }
}

TEST_F(SerializerXmlTest, TextFormsOfNumbers) {
    SerValues values;
    values.fill(0);
    const std::string text = save(&values);
    EXPECT_NE(text.find("<u32 name=\"mU32\" value=\"4294967295\"/>"), std::string::npos);
    EXPECT_NE(text.find("<u64 name=\"mU64\" value=\"18446744073709551615\"/>"), std::string::npos);
    EXPECT_NE(text.find("<s64 name=\"mS64\" value=\"-9223372036854775807\"/>"), std::string::npos);
    // The matrix33 rows: the translation (3, 4) with 1.
    EXPECT_NE(text.find("m20=\"3.000000\" m21=\"4.000000\" m22=\"1.000000\""), std::string::npos);
    EXPECT_NE(text.find("<plane_xz name=\"mPlaneXZ\" dist=\"2.375"), std::string::npos);
    // Escaped text, and Shift-JIS written as UTF-8.
    EXPECT_NE(text.find("value=\"text 0 &lt;&amp;&quot;&apos;&gt; \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\""),
              std::string::npos);
    // Raw text keeps the Shift-JIS bytes.
    EXPECT_NE(save(&values, VxSerializer::MODE_ALL, "t", true).find("\x83\x65\x83\x58\x83\x67"), std::string::npos);

    // A u32 reader takes digits; a minus sign negates modulo 2^32.
    SerValues target;
    // The document starts at the class element, so the reader does not need the XML declaration.
    // 1e300 is far beyond the largest f32, about 3.4e38, and is expected to become infinity
    // instead of failing the load.
    const std::string doc = "<class name=\"t\" type=\"SerValues\"><u32 name=\"mU32\" value=\"-1\"/>"
                            "<s8 name=\"mS8\" value=\"-5\"/><f32 name=\"mF32\" value=\"1e300\"/></class>";
    ASSERT_EQ(load(doc, &target), &target);
    EXPECT_EQ(target.mU32, 4294967295u);
    EXPECT_EQ(target.mS8, -5);
    EXPECT_TRUE(std::isinf(target.mF32));
}

TEST_F(SerializerXmlTest, NumbersAreWrittenAndReadInTheCLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    SerLeaf leaf;
    leaf.mWeight = 2.5f;
    const std::string text = save(&leaf);
    SerLeaf target;
    VxObject* r = load(text, &target);
    // Put back before the checks, since a failed ASSERT would return from here and leave the whole
    // process writing decimal commas. Both the save and the load have run under the foreign locale
    // by now.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(text.find("value=\"2.500000\""), std::string::npos);
    ASSERT_EQ(r, &target);
    EXPECT_FLOAT_EQ(target.mWeight, 2.5f);
}

TEST_F(SerializerXmlTest, GraphWithSharedObjectsReferencesAndNulls) {
    SerNode root, a, late;
    SerLeaf leaf;
    root.mValue = 1;
    root.mpA = &a;
    root.mpB = &a;
    root.mpBack = &late;  // a reference met before the body of its object
    root.resizeChildren(1);
    root.mChildren[0] = &late;
    late.mValue = 4;
    a.mValue = 2;
    a.mpBack = &root;
    root.mpLeafRef = &leaf;
    leaf.mWeight = 0.5f;
    root.mTag = 987654321;
    VxPropertyList al;
    a.registerProperties(&al);
    root.mTarget = *al.findByName("mValue");  // a is met before the reference
    a.mTarget = *al.findByName("mName");
    // Scene mode: back pointers are read (mode 2 leaves them alone).
    const std::string text = save(&root, VxSerializer::MODE_SCENE);

    // a appears twice with the same id: once with its children, once empty.
    const std::string a1 = "<classref name=\"mpA\" type=\"SerNode\" id=\"2\">";
    const std::string a2 = "<classref name=\"mpB\" type=\"SerNode\" id=\"2\"/>";
    EXPECT_NE(text.find(a1), std::string::npos) << text;
    EXPECT_NE(text.find(a2), std::string::npos);
    EXPECT_NE(text.find("<classref name=\"mpAny\" type=\"null\"/>"), std::string::npos);
    EXPECT_NE(text.find("<u32 name=\"mXmlOnly\""), std::string::npos);  // left out of binary files only
    EXPECT_EQ(text.find("mNoSave"), std::string::npos);
    EXPECT_NE(text.find("<custom name=\"mTag\" ctype=\"sertag\" kind=\"987654321\" note=\"tag\"/>"), std::string::npos);

    SerNode target;
    SerNode stray;
    // stray is on the stack, so the loader may clear this pointer but must not delete what it
    // pointed to.
    target.mpAny = &stray;  // the document holds a null there
    ASSERT_EQ(load(text, &target, VxSerializer::MODE_SCENE), &target);
    EXPECT_EQ(target.mValue, 1);
    ASSERT_NE(target.mpA, nullptr);
    EXPECT_EQ(target.mpA, target.mpB);
    EXPECT_EQ(target.mpA->mValue, 2);
    EXPECT_EQ(target.mpA->mpBack, &target);
    ASSERT_EQ(target.mChildCount, 1u);
    ASSERT_NE(target.mChildren[0], nullptr);
    EXPECT_EQ(target.mpBack, target.mChildren[0]);
    EXPECT_EQ(target.mChildren[0]->mValue, 4);
    EXPECT_EQ(target.mpAny, nullptr);
    ASSERT_NE(target.mpLeafRef, nullptr);
    EXPECT_FLOAT_EQ(target.mpLeafRef->mWeight, 0.5f);
    EXPECT_EQ(target.mTag, 987654321u);
    EXPECT_EQ(target.mTarget.getOwner(), target.mpA);
    EXPECT_STREQ(target.mTarget.getName(), "mValue");
    // a's reference to its own property resolves: a's element, which
    // carries its id, opens before it.
    EXPECT_EQ(target.mpA->mTarget.getOwner(), target.mpA);
    // The target itself is on the stack, so its children are deleted by hand. mpB equals mpA and
    // mpBack equals mChildren[0], so each of those pairs is deleted through one of its pointers.
    delete target.mpA;
    delete target.mpLeafRef;
    delete target.mChildren[0];

    // A reference written before its owner has classid -1 and stays unresolved.
    SerNode r2;
    VxPropertyList ll;
    leaf.registerProperties(&ll);
    // mTarget is written before mpLeafRef's element, so the leaf has no id yet when the property
    // refers to it. The reader does not come back to it later: the leaf is loaded, but mTarget
    // keeps no owner.
    r2.mTarget = *ll.findByName("mWeight");
    r2.mpLeafRef = &leaf;
    const std::string text2 = save(&r2);
    EXPECT_NE(text2.find("classname=\"SerLeaf\" classid=\"-1\""), std::string::npos);
    SerNode t2;
    ASSERT_EQ(load(text2, &t2), &t2);
    EXPECT_EQ(t2.mTarget.getOwner(), nullptr);
    delete t2.mpLeafRef;
}

TEST_F(SerializerXmlTest, PropertiesTheClassNoLongerHasAreSkippedWithTheirElements) {
    SerNode::sLegacy = true;
    SerNode root;
    SerLeaf old;
    root.mValue = 5;
    root.mOldName.assign("old");
    root.mpOld = &old;
    root.mOldTable[1] = 3;
    root.mOldTag = 8;
    root.mChangedF = 2.5f;
    root.mName.assign("kept");
    const std::string text = save(&root);
    SerNode::sLegacy = false;
    SerNode target;
    ASSERT_EQ(load(text, &target), &target);
    EXPECT_EQ(target.mValue, 5);
    EXPECT_EQ(target.mChangedS, 0);
    EXPECT_STREQ(target.mName.getText(), "kept");
    // mTag belongs to the fixture, which gtest makes anew for each test, so the count starts
    // fresh. The old custom value 8 was passed over without being handed to the type.
    EXPECT_EQ(mTag.mWrites, 1);  // mTag only
}

TEST_F(SerializerXmlTest, ModeAllLeavesBackPointersAlone) {
    SerNode root, other;
    root.mpBack = &other;
    const std::string text = save(&root, VxSerializer::MODE_ALL);
    EXPECT_NE(text.find("<classref name=\"mpBack\" type=\"SerNode\"/>"), std::string::npos);
    SerNode target;
    // The element has a type but no id. MODE_ALL leaves mpBack null, so the object found after the
    // second load can come only from scene mode, with the same text and the same target.
    ASSERT_EQ(load(text, &target, VxSerializer::MODE_ALL), &target);
    EXPECT_EQ(target.mpBack, nullptr);
    ASSERT_EQ(load(text, &target, VxSerializer::MODE_SCENE), &target);
    ASSERT_NE(target.mpBack, nullptr);  // a new object in scene mode
    delete target.mpBack;
}

// ---- Outside input ----

TEST_F(SerializerXmlTest, EveryTruncationLoadsAsNullAndChangesNothing) {
    SerNode root, a;
    root.mValue = 1;
    root.mName.assign("name");
    root.mpA = &a;
    root.mpB = &a;
    root.resizeChildren(2);
    root.mChildren[0] = &a;
    a.mValue = 2;
    const std::string text = save(&root);
    SerNode target;
    for (size_t n = 0; n < text.size(); ++n) {
        // Cut inside the last line's end is still a whole document.
        if (n >= text.size() - 2) continue;
        // One target serves all lengths, so a value stored by any cut document would remain
        // visible. The full text would set mValue to 1. Objects made before the cut is noticed
        // have to be deleted by the loader, which the fixture's count confirms.
        EXPECT_EQ(load(text.substr(0, n), &target), nullptr) << n;
        EXPECT_EQ(target.mValue, 0) << n;
        EXPECT_EQ(target.mpA, nullptr) << n;
        EXPECT_EQ(load(text.substr(0, n)), nullptr) << n;
    }
}

TEST_F(SerializerXmlTest, MalformedDocumentsLoadAsNull) {
    std::string deep = "<class name=\"t\" type=\"SerNode\">";
    // The root element is a level too, so kMaxXmlLevels nested classrefs make one level more than
    // allowed. The end tags all match, so depth is the one thing wrong with the document.
    for (u32 i = 0; i < VxSerializer::kMaxXmlLevels; ++i) deep += "<classref name=\"mpA\" type=\"SerNode\">";
    for (u32 i = 0; i < VxSerializer::kMaxXmlLevels; ++i) deep += "</classref>";
    deep += "</class>";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"first element not class", "<object type=\"SerNode\"/>"},
        {"blank line first", "\r\n<class type=\"SerNode\"/>"},
        {"end tag of another element", "<class type=\"SerNode\"><s32 name=\"mValue\" value=\"1\"></class>"},
        {"a second root", "<class type=\"SerNode\"/><class type=\"SerNode\"/>"},
        {"id past the capacity",
         "<class type=\"SerNode\"><classref name=\"mpA\" type=\"SerNode\" id=\"65536\"/></class>"},
        {"classid past the capacity",
         "<class type=\"SerNode\"><property name=\"mTarget\" classname=\"SerNode\" classid=\"70000\"/></class>"},
        {"nesting past 510 levels", deep},
        {"unknown entity", "<class type=\"SerNode\"><s32 name=\"mValue\" value=\"&zz;\"/></class>"},
        {"unknown root class", "<class type=\"NoSuchClass\"><s32 name=\"mValue\" value=\"1\"/></class>"},
        {"abstract root class", "<class type=\"SerAbstract\"/>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.text), nullptr) << c.what;
        // A new target for each case, so a value stored by one document cannot hide or imitate the
        // effect of another. Several documents contain a valid mValue of 1 that must not arrive.
        SerNode target;
        EXPECT_EQ(load(c.text, &target), nullptr) << c.what;
        EXPECT_EQ(target.mValue, 0) << c.what;
        EXPECT_EQ(target.mpA, nullptr) << c.what;
    }
    // A given root of another class than the document's.
    SerLeaf leaf;
    // SerLeaf does have an mWeight, so matching by property name alone would store the 1. The
    // class check has to come first and refuse the document.
    EXPECT_EQ(load("<class type=\"SerNode\"><f32 name=\"mWeight\" value=\"1\"/></class>", &leaf), nullptr);
    EXPECT_FLOAT_EQ(leaf.mWeight, 0.0f);
    // One level short of the limit loads.
    std::string fits = "<class name=\"t\" type=\"SerNode\">";
    // Counting from 1 gives kMaxXmlLevels - 1 classrefs, which with the root reach the limit
    // exactly. Each level is one node, so the chain below is kMaxXmlLevels long.
    for (u32 i = 1; i < VxSerializer::kMaxXmlLevels; ++i) fits += "<classref name=\"mpA\" type=\"SerNode\">";
    for (u32 i = 1; i < VxSerializer::kMaxXmlLevels; ++i) fits += "</classref>";
    fits += "</class>";
    VxObject* r = load(fits);
    ASSERT_NE(r, nullptr);
    u32 depth = 0;
    for (SerNode* n = static_cast<SerNode*>(r); n; n = n->mpA) ++depth;
    EXPECT_EQ(depth, VxSerializer::kMaxXmlLevels);
    while (r) {
        // The link is read before its node is deleted; afterwards r is no longer valid memory.
        SerNode* next = static_cast<SerNode*>(r)->mpA;
        delete r;
        r = next;
    }
}

TEST_F(SerializerXmlTest, ArrayElementsPastWhatAPropertyHoldsAreDropped) {
    // The count attribute is just a claim: the second array announces two billion elements and
    // holds five. The load must neither fail on it nor take it as the length. Four children are
    // kept, and the fifth is passed over together with the element inside it, after which mValue
    // is still found.
    const std::string doc =
        "<class type=\"SerNode\">"
        "<array name=\"mTable\" type=\"u32\" count=\"6\">"
        "<u32 value=\"100\"/><u32 value=\"101\"/><u32 value=\"102\"/><u32 value=\"103\"/><u32 value=\"104\"/>"
        "<u32 value=\"105\"/></array>"
        "<array name=\"Children\" type=\"classref\" count=\"2000000000\">"
        "<classref type=\"SerNode\"/><classref type=\"SerNode\"/><classref type=\"SerNode\"/>"
        "<classref type=\"SerNode\"/><classref type=\"SerNode\"><s32 name=\"mValue\" value=\"5\"/></classref>"
        "</array>"
        "<s32 name=\"mValue\" value=\"-1\"/>"
        "</class>";
    SerNode target;
    ASSERT_EQ(load(doc, &target), &target);
    EXPECT_EQ(target.mTable[3], 103u);
    EXPECT_EQ(target.mChildCount, 4u);
    EXPECT_EQ(target.mValue, -1);
    for (SerNode* c : target.mChildren) delete c;
}

TEST_F(SerializerXmlTest, ObjectsOfTheWrongKindAreRefusedAndDeleted) {
    // Four mismatches in one document, each leaving its member at the default while the load goes
    // on. The node for mpLeafRef is not a SerLeaf. Id 1 is already a SerNode when mpB asks for a
    // SerLeaf. mCText would point into text that is freed after the load. The custom element's
    // ctype is "resource", not "sertag", so mTag's type is not called.
    const std::string doc =
        "<class type=\"SerNode\" id=\"0\">"
        "<classref name=\"mpLeafRef\" type=\"SerNode\"><s32 name=\"mValue\" value=\"3\"/></classref>"
        "<classref name=\"mpA\" type=\"SerNode\" id=\"1\"/>"
        "<classref name=\"mpB\" type=\"SerLeaf\" id=\"1\"/>"  // id 1 is a SerNode
        "<s32 name=\"mValue\" value=\"9\"/>"
        "<cstring name=\"mCText\" value=\"gone after the load\"/>"
        "<custom name=\"mTag\" ctype=\"resource\" rtype=\"x\" path=\"y\"/>"
        "</class>";
    SerNode target;
    // The refused node for mpLeafRef has to be deleted by the loader, because no pointer to it
    // reaches the caller. Only mpA's object is left for the test to delete.
    ASSERT_EQ(load(doc, &target), &target);
    EXPECT_EQ(target.mpLeafRef, nullptr);
    ASSERT_NE(target.mpA, nullptr);
    EXPECT_EQ(target.mpB, nullptr);
    EXPECT_EQ(target.mValue, 9);
    EXPECT_EQ(target.mCText, nullptr);
    EXPECT_EQ(target.mTag, 0u);
    EXPECT_EQ(mTag.mWrites, 0);
    delete target.mpA;
}

TEST_F(SerializerXmlTest, WriterLimitsWriteNothing) {
    // One node more than the levels allowed. The pointers are taken after the vector has its final
    // size, so they stay valid.
    std::vector<SerNode> chain(VxSerializer::kMaxXmlLevels + 1);
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].mpA = &chain[i + 1];
    EXPECT_EQ(save(&chain[0]), "");
    EXPECT_FALSE(mSaved);

    // Three nodes and their three embedded leaves.
    SerNode root, a, b;
    root.mpA = &a;
    root.mpB = &b;
    // The embedded leaves count toward the capacity as in the binary format, so three nodes need 6
    // places: 5 is refused with no text written, and 6 is just enough.
    EXPECT_EQ(save(&root, VxSerializer::MODE_ALL, "t", false, 5), "");
    EXPECT_FALSE(mSaved);
    EXPECT_NE(save(&root, VxSerializer::MODE_ALL, "t", false, 6), "");
    EXPECT_TRUE(mSaved);

    u8 buffer[16];
    VxMemoryStream readOnly(buffer, sizeof(buffer), VxMemoryStream::FLAG_READ);
    VxSerializer s;
    EXPECT_FALSE(s.saveXml(&readOnly, "t", &root, 0));
    VxMemoryStream writeOnly(buffer, sizeof(buffer), VxMemoryStream::FLAG_WRITE);
    EXPECT_EQ(s.loadXml(&writeOnly, "t", nullptr, 0), nullptr);
}

}  // namespace

}  // namespace serializer_xml_test
