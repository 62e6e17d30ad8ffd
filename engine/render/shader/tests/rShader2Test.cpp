/*
 * Builds shader packages with the fixture's W writer, turns them into bytes and checks what
 * rShader2 makes of them. fullPackage() fills numbered slots with objects of many kinds, and the
 * tests that read it back or spoil it rely on those slot numbers. One test reads the objects
 * through their accessors; the others patch words of a good byte image, cut it short or build
 * extreme packages, and expect the load to be refused. ShortStream plays a file that delivers less
 * than it announced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxStream.h"
#include "engine/render/shader/InputLayout.h"
#include "testing/ShaderFixture.h"

using namespace shadertest;

namespace {

// The word count follows the value, so a member without a value gets mTotalWords 0 and the caller
// has to set it, as the structure members in fullPackage() do. The size is read before the move,
// which may leave the vector empty.
W::Member stringMember(const char* name, u32 elements, std::vector<W::ValueWord> value) {
    W::Member m;
    m.mName = name;
    m.mClass = 2;
    m.mBaseType = rShader2::TYPE_STRING;
    m.mElementCount = elements;
    m.mTotalWords = static_cast<u32>(value.size());
    m.mValue = std::move(value);
    return m;
}

// Takes one word at valueOffset, which counts words and not bytes. The member has no value of its
// own, and reads back with a null value().
W::Member numberMember(const char* name, u32 valueOffset) {
    W::Member m;
    m.mName = name;
    m.mClass = 1;
    m.mBaseType = 3;
    m.mComponents = 1;
    m.mElementCount = 1;
    m.mTotalWords = 1;
    m.mValueOffset = valueOffset;
    return m;
}

// Slots: 1 constant block, 2 texture, 3 function, 4 sampler, 5 blend,
// 6 depth-stencil, 7 rasterizer, 8 technique, 9 structure, 10 vertex
// format, 11 empty, 12 a block whose member holds structure values.
W fullPackage() {
    W w;
    w.mStamp = 0x12345678;
    // Slots run from 0 to 12, and slot 0 stays unused. The size is set once, up front, because the
    // references taken below would dangle if the vector grew.
    w.mObjects.resize(13);

    W::Object& block = w.mObjects[1] = object(rShader2::KIND_CONSTANT_BLOCK, "CBMaterial");
    block.mBlockWords = 2;
    block.mDefaults = {0x3F800000, 7};
    block.mMembers = {numberMember("fA", 0), numberMember("fB", 1)};
    block.mAnnotations = {W::stringAnnotation("UIName", "Material")};
    // An empty string list: a garbage word that nothing reads.
    block.mMembers.push_back(stringMember("sNone", 0, {W::number(0xFFFFFFF0)}));

    W::Object& texture = w.mObjects[2] = object(rShader2::KIND_TEXTURE, "tAlbedo");
    texture.mSecondName = "AlbedoMap";

    W::Object& fn = w.mObjects[3] = function("FMain", {2, 1});
    fn.mMembers = {numberMember("p0", 0)};
    // The function lists its own slot, 3, as its callee, and the package is still expected to
    // load.
    fn.mCallees = {3};
    fn.mSourceHash = 0xABCD0123;
    // The tree is put together from the leaves up, because assigning children copies them: a later
    // change to leaf would not reach pair or wide. It is four levels deep, through root, wide,
    // pair and leaf.
    W::CodeNode leaf;
    W::CodeNode pair;
    pair.mKind = 5;
    pair.mChildren = {leaf, leaf};
    W::CodeNode wide;
    wide.mKind = 6;
    wide.mExtra[0] = 1;
    wide.mExtra[1] = 1;
    wide.mChildren = {leaf, pair, leaf, leaf};
    W::CodeNode root;
    root.mKind = 1;
    root.mChildren = {wide, leaf};
    fn.mCode = {root};
    fn.mFunctionAnnotations = {W::stringAnnotation("Note", "entry")};

    W::Object& sampler = w.mObjects[4] = object(rShader2::KIND_SAMPLER, "sLinear");
    // State descriptions are raw words whose number depends on the kind: eight for a sampler, four
    // for a blend or rasterizer state, two for a depth-stencil state.
    sampler.mDesc = {7 | 2u << 8 | 2u << 11 | 2u << 14, 0, 0, 0x7F7FFFFF, 0, 0, 0, 0};
    W::Object& blend = w.mObjects[5] = object(rShader2::KIND_BLEND, "bsOpaque");
    blend.mDesc = {0, 0, 0x0F0F0F0F, 0x0F0F0F0F};
    W::Object& depth = w.mObjects[6] = object(rShader2::KIND_DEPTH_STENCIL, "dsLess");
    depth.mDesc = {1 | 2 | 1u << 2, 0};
    W::Object& raster = w.mObjects[7] = object(rShader2::KIND_RASTERIZER, "rsBack");
    raster.mDesc = {1 | 2u << 3 | 1u << 7, 0, 0, 0};

    W::Object& tech = w.mObjects[8] = object(rShader2::KIND_TECHNIQUE, "TMain");
    tech.mTechniqueFlags = 1;
    W::Pass p0;
    p0.mName = "P0";
    // A stage holds an object id: the name hash shifted up by 12, with the slot in the low bits.
    // FMain sits in slot 3.
    p0.mStage[0] = hashOf("FMain") << 12 | 3;
    // Three slot numbers in fields ten bits apart: blend 5, rasterizer 7 and depth-stencil 6.
    p0.mState = 5 | 7u << 10 | 6u << 20;
    p0.mAnnotations = {W::stringAnnotation("Mode", "solid")};
    W::Pass p1;
    p1.mName = "P1";
    tech.mPasses = {p0, p1};

    W::Object& st = w.mObjects[9] = object(rShader2::KIND_STRUCTURE, "SLight");
    W::Member sName = stringMember("name", 1, {});
    sName.mTotalWords = 1;
    W::Member sTag = stringMember("tag", 1, {});
    sTag.mTotalWords = 1;
    sTag.mValueOffset = 2;
    // One element of the structure is three words: name at word 0, power at 1 and tag at 2.
    st.mMembers = {sName, numberMember("power", 1), sTag};

    W::Object& vf = w.mObjects[10] = object(rShader2::KIND_VERTEX_FORMAT, "VFStatic");
    vf.mElements = {{"POSITION", nDraw::InputLayout::makeElementWord(1, 3, 0, 0, false)},
                    {"TEXCOORD", nDraw::InputLayout::makeElementWord(1, 2, 3, 12, false)}};

    w.mObjects[11].mEmpty = true;

    W::Object& lights = w.mObjects[12] = object(rShader2::KIND_CONSTANT_BLOCK, "CBLights");
    W::Member arr;
    arr.mName = "lights";
    arr.mClass = rShader2::CLASS_STRUCTURE;
    arr.mStructIndex = 9;
    arr.mElementCount = 2;
    arr.mTotalWords = 6;
    // Two elements of three words in member order, key, 5, main and then fill, 6, side, which is
    // why mTotalWords is 6.
    arr.mValue = {W::text("key"), W::number(5), W::text("main"), W::text("fill"), W::number(6), W::text("side")};
    lights.mMembers = {arr};
    return w;
}

bool loads(const std::vector<u8>& bytes) {
    rShader2 package;
    return package.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()));
}

// A stream that says it holds `size` bytes and delivers fewer.
class ShortStream : public VxStream {
public:
    // missing is the number of bytes held back: 1 makes a read of the full size come back one byte
    // short, and 0 gives an ordinary stream.
    ShortStream(const std::vector<u8>& bytes, u32 missing) : mBytes(bytes), mMissing(missing) {}
    bool isReadable() const override { return true; }
    u32 getSize() const override { return static_cast<u32>(mBytes.size()); }
    u32 read(void* buffer, u32 count) override {
        // No position is kept, so a second call would deliver the same bytes from the start again.
        const u32 n = std::min<u32>(count, static_cast<u32>(mBytes.size()) - mMissing);
        std::memcpy(buffer, mBytes.data(), n);
        return n;
    }

private:
    std::vector<u8> mBytes;
    u32 mMissing;
};

}  // namespace

TEST(rShader2Test, WrittenPackageResolvesEveryObject) {
    W w = fullPackage();
    const std::vector<u8> bytes = bytesOf(w);
    rShader2 package;
    ASSERT_TRUE(package.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
    EXPECT_STREQ(package.getExtension(), "mfx");
    EXPECT_EQ(package.mAttr, 16u);
    EXPECT_EQ(package.getStamp(), 0x12345678u);
    EXPECT_EQ(package.getObjectCount(), 13u);
    // The unused slot, the empty one and the index just past the table answer alike, with an
    // object that tests false.
    EXPECT_FALSE(package.getObject(0));
    EXPECT_FALSE(package.getObject(11));
    EXPECT_FALSE(package.getObject(13));

    const rShader2::Object block = package.getObject(1);
    ASSERT_TRUE(block);
    EXPECT_EQ(block.kind(), rShader2::KIND_CONSTANT_BLOCK);
    EXPECT_STREQ(block.name(), "CBMaterial");
    EXPECT_EQ(block.secondName(), nullptr);
    EXPECT_EQ(block.blockWords(), 2u);
    ASSERT_EQ(block.blockMemberCount(), 3u);
    EXPECT_STREQ(block.blockMember(1).name(), "fB");
    EXPECT_EQ(block.blockMember(1).valueOffsetWords(), 1u);
    EXPECT_EQ(block.blockMember(0).semantic(), nullptr);
    EXPECT_EQ(block.blockMember(0).value(), nullptr);
    EXPECT_EQ(readLE32(block.blockDefaults() + 4), 7u);
    // Bound block words keep flags in their low four bits: the defaults a
    // binding points at start on a 16-byte boundary of the loaded image.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.blockDefaults()) % 16, 0u);
    ASSERT_EQ(block.annotationCount(), 1u);
    EXPECT_STREQ(block.annotation(0).name(), "UIName");
    EXPECT_STREQ(block.annotation(0).stringValue(0, 0), "Material");
    // The garbage word must not be taken for a string offset: with no elements the answer is null.
    EXPECT_EQ(block.blockMember(2).element(0), nullptr);  // element count 0

    EXPECT_STREQ(package.getObject(2).secondName(), "AlbedoMap");
    EXPECT_EQ(package.getObject(2).kind(), rShader2::KIND_TEXTURE);

    const rShader2::Object fn = package.getObject(3);
    EXPECT_EQ(fn.kind(), rShader2::KIND_FUNCTION);
    EXPECT_EQ(fn.sourceHash(), 0xABCD0123u);
    EXPECT_EQ(fn.parameterCount(), 1u);
    EXPECT_STREQ(fn.parameter(0).name(), "p0");
    ASSERT_EQ(fn.calleeCount(), 1u);
    EXPECT_EQ(fn.callee(0), 3u);
    ASSERT_EQ(fn.dependencyCount(), 2u);
    EXPECT_EQ(fn.dependency(0), 2u);
    EXPECT_EQ(fn.dependency(1), 1u);
    ASSERT_NE(fn.codeRoot(), nullptr);
    // The low four bits of a node's first byte are its kind, 1 for the root built above.
    EXPECT_EQ(fn.codeRoot()[0] & 0xF, 1);
    ASSERT_EQ(fn.functionRecord().childCount(), 1u);
    EXPECT_STREQ(fn.functionRecord().child(0).stringValue(0, 0), "entry");

    // For these four slots the kind equals the slot less one, from the sampler with kind 3 to the
    // rasterizer with kind 6.
    for (u32 i = 4; i <= 7; ++i) EXPECT_EQ(package.getObject(i).kind(), i - 1) << i;
    EXPECT_EQ(readLE32(package.getObject(5).stateDesc() + 8), 0x0F0F0F0Fu);

    const rShader2::Object tech = package.getObject(8);
    EXPECT_EQ(tech.techniqueFlags(), 1u);
    ASSERT_EQ(tech.passCount(), 2u);
    EXPECT_STREQ(tech.pass(0).name(), "P0");
    EXPECT_EQ(tech.pass(0).stageFunction(0), hashOf("FMain") << 12 | 3);
    // A stage that was not set reads as 0.
    EXPECT_EQ(tech.pass(0).stageFunction(1), 0u);
    EXPECT_EQ(tech.pass(0).stateWord(), 5u | 7u << 10 | 6u << 20);
    ASSERT_EQ(tech.pass(0).annotationCount(), 1u);
    EXPECT_STREQ(tech.pass(0).annotation(0).stringValue(0, 0), "solid");
    EXPECT_STREQ(tech.pass(1).name(), "P1");
    EXPECT_EQ(tech.pass(1).annotationCount(), 0u);

    const rShader2::Object st = package.getObject(9);
    ASSERT_EQ(st.structMemberCount(), 3u);
    EXPECT_STREQ(st.structMember(2).name(), "tag");

    const rShader2::Object vf = package.getObject(10);
    ASSERT_EQ(vf.elementCount(), 2u);
    EXPECT_STREQ(vf.elementSemantic(1), "TEXCOORD");
    EXPECT_EQ(nDraw::InputLayout::elementOffset(vf.elementWord(1)), 12u);

    // The structure's strings in every array element, at their own offsets.
    const rShader2::Member lights = package.getObject(12).blockMember(0);
    const char* expected[2][2] = {{"key", "main"}, {"fill", "side"}};
    for (u32 e = 0; e < 2; ++e) {
        // Member offsets count from the start of one structure, so the base of the array element
        // is passed along. With three words per element, the second one starts at byte 12.
        const u8* element = lights.element(e);
        EXPECT_STREQ(st.structMember(0).stringValue(0, 0, element), expected[e][0]);
        EXPECT_STREQ(st.structMember(2).stringValue(0, 0, element), expected[e][1]);
        EXPECT_EQ(readLE32(st.structMember(1).element(0, element)), 5u + e);
    }
}

TEST(rShader2Test, HeaderChecksAndShortRead) {
    W w = fullPackage();
    const std::vector<u8> good = bytesOf(w);
    struct Case {
        const char* what;
        u32 pos;
        u32 value;
    };
    // The word at byte 4 packs two 16-bit versions, the first in the low half, so 53 | 34 << 16
    // spoils the second one alone.
    const Case cases[] = {
        {"second version 34", 4, 53u | 34u << 16},
        {"version 54", 4, 54u | 33u << 16},
        {"second version 0", 4, 53u},
        {"magic", 0, 0x0058464E},
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        put32(bad, c.pos, c.value);
        EXPECT_FALSE(loads(bad)) << c.what;
    }
    // The slot table starts at 0x14, so 0x13 bytes cut the fixed header short by one.
    EXPECT_FALSE(loads(std::vector<u8>(good.begin(), good.begin() + 0x13)));

    rShader2 package;
    ShortStream shortStream(good, 1);
    // The same package object goes through all the steps: a failed load must leave no image behind
    // and must not keep the next load from working.
    EXPECT_FALSE(package.load(&shortStream));
    EXPECT_EQ(package.getImage(), nullptr);
    ShortStream whole(good, 0);
    EXPECT_TRUE(package.load(&whole));
    package.unload();
    EXPECT_EQ(package.getImage(), nullptr);
    EXPECT_EQ(package.getObjectCount(), 0u);
}

// Every offset, count and tree of a package is checked before use.
TEST(rShader2Test, OutsideOffsetsCountsAndTreesAreRefused) {
    W w = fullPackage();
    const std::vector<u8> good = bytesOf(w);
    // Without this check, a refusal below could come from the base package instead of the patched
    // word.
    ASSERT_TRUE(loads(good));
    const u32 size = static_cast<u32>(good.size());
    const u32 block = w.getObjectOffset(1), fn = w.getObjectOffset(3), tech = w.getObjectOffset(8),
              vf = w.getObjectOffset(10), lights = w.getObjectOffset(12), st = w.getObjectOffset(9);
    // The patches rest on the file layout: 0x0C holds the slot count, 0x10 the start of the string
    // pool, and 0x14 begins the table of object offsets, four bytes per slot.
    const u32 pool = get32(good, 0x10);
    const u32 blockMembers = get32(good, block + 0x20);
    const u32 root = get32(good, fn + 0x2C);
    const u32 lightMember = get32(good, lights + 0x20);

    struct Case {
        const char* what;
        u32 pos;
        u32 value;
    };
    // Several cases sit right on an edge. Dependency 13 is one past the last slot, size - pool
    // puts a name at the first byte after the file, and defaults at size - 4 leave one word where
    // the block needs two. Some fields share a word and are set by shifting, such as 1000 << 22
    // for the annotation count. Structure index 8 does exist, but it is the technique.
    const Case cases[] = {
        {"object offset past the end", 0x14 + 4 * 2, size},
        {"object header cut by the end", 0x14 + 4 * 2, size - 8},
        {"slot count past the table", 0x0C, size / 4},
        {"more than 4096 slots", 0x0C, 4097},
        {"name past the pool", block, size - pool},
        {"string pool past the end", 0x10, size + 1},
        {"member array past the end", block + 0x20, size - 20},
        {"annotation count past the end", block + 8, 0 | 1000u << 22},
        {"defaults past the end", block + 0x24, size - 4},
        {"member child loops to itself", blockMembers + 16, 1u << 24},
        {"code node past the end", fn + 0x2C, size - 2},
        {"code tree loops", root + 8, root},
        {"callee list past the end", fn + 0x30, size - 1},
        {"dependency index past the slots", get32(good, fn + 0x34), 13},
        {"technique passes past the end", tech + 0x18, 0xFFFF},
        {"vertex elements past the end", vf + 0x18, 0xFFFF},
        {"structure index not a structure", lightMember + 8, 8u | 2u << 20},
        {"structure elements past the end", lightMember + 4, 5u << 19 | 1023u << 22},
        {"structure member count past the end", st + 0x18, 0xFFFu << 10},
        {"value data past the end", lightMember + 24, size},
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        // This loop takes two patched words: here the child list is pointed at the member array,
        // then the case's own value gives the member one child, which is itself.
        if (c.pos == blockMembers + 16) {
            // Child list of the first member: the member array itself.
            put32(bad, blockMembers + 20, blockMembers);
        }
        put32(bad, c.pos, c.value);
        EXPECT_FALSE(loads(bad)) << c.what;
    }

    // A string with no NUL before the end of the file.
    std::vector<u8> unterminated = good;
    while (unterminated.back() == 0) unterminated.pop_back();
    // The file ends with string data, so dropping the trailing zeros takes away the last string's
    // terminator.
    EXPECT_FALSE(loads(unterminated));
}

TEST(rShader2Test, SelfNestingStructureAndSharedCodeNodesRunOut) {
    // A structure whose member is an array of the structure itself.
    W w;
    w.mObjects.resize(3);
    W::Object& st = w.mObjects[1] = object(rShader2::KIND_STRUCTURE, "SSelf");
    W::Member self;
    self.mName = "next";
    self.mClass = rShader2::CLASS_STRUCTURE;
    // Slot 1 is this very structure, so looking into an element leads to another SSelf, and the
    // loader has to give up instead of descending forever.
    self.mStructIndex = 1;
    self.mElementCount = 1;
    self.mTotalWords = 1;
    st.mMembers = {self};
    W::Object& user = w.mObjects[2] = object(rShader2::KIND_CONSTANT_BLOCK, "CBSelf");
    W::Member value = self;
    value.mValue = {W::number(0)};
    user.mMembers = {value};
    EXPECT_FALSE(loads(bytesOf(w)));

    // A chain of nodes each pointing twice at the next: a few hundred bytes
    // that would take 2^60 visits.
    W f;
    f.mObjects.resize(2);
    W::CodeNode node;
    for (int i = 0; i < 60; ++i) {
        W::CodeNode up;
        up.mKind = 5;
        // One child and not two: children are held by value, so a second copy would double the
        // tree in memory at each of the 60 steps. The second link is patched into the bytes later.
        up.mChildren = {node};
        node = up;
    }
    f.mObjects[1] = function("FBomb");
    f.mObjects[1].mCode = {node};
    std::vector<u8> bytes = bytesOf(f);
    // The plain chain loads, so its depth of 60 is not what the refusal below is about.
    ASSERT_TRUE(loads(bytes));
    // Point each node's second child at its first.
    u32 at = get32(bytes, f.getObjectOffset(1) + 0x2C);
    // A node of kind 5 keeps its first child's offset at +4 and the second's at +8. The walk ends
    // at the innermost node, whose kind was left at its default. Once both offsets agree, the
    // number of visits doubles per level.
    while ((bytes[at] & 0xF) == 5) {
        put32(bytes, at + 8, get32(bytes, at + 4));
        at = get32(bytes, at + 4);
    }
    EXPECT_FALSE(loads(bytes));
}

TEST(rShader2Test, DependencyTotalIsBounded) {
    // 514 functions of 511 dependencies each: 262,654 entries.
    W w;
    w.mObjects.resize(515);
    for (u32 i = 1; i < 515; ++i) {
        const std::string name = "F" + std::to_string(i);
        // The dependencies all name slot 1, a valid function, so nothing but their total number is
        // out of bounds.
        w.mObjects[i] = function(name.c_str(), std::vector<u16>(511, 1));
    }
    EXPECT_FALSE(loads(bytesOf(w)));
    // Shrinking drops the last two functions. The two results together place the limit at 261,632
    // entries or more, but below 262,654.
    w.mObjects.resize(513);  // 512 x 511 = 261,632
    EXPECT_TRUE(loads(bytesOf(w)));
}
