/*
 * Runs the sShader2 system on small packages and checks its object table, the resources derived
 * from it and its caches. start() installs a package, creates the system and leaves it in the
 * fixture's shader member, which is why loops delete it and reset the pointer before the next
 * round. Object ids combine a name hash with a slot number in the low 12 bits; lookups, reference
 * rules and stream selectors build on them. The cache tests begin with a running system and see
 * which entries an area change, dynamic loading or clearing drops.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/scene/sArea.h"
#include "platform/gpu/Device.h"
#include "testing/AreaClasses.h"
#include "testing/ShaderFixture.h"

namespace s_shader2_test {

using namespace shadertest;
using nDraw::InputLayout;

namespace {

W::Object vertexFormat(const char* name, std::vector<InputLayout::Element> elements) {
    W::Object o = object(rShader2::KIND_VERTEX_FORMAT, name);
    // The elements share the name "S" because input layouts do not use it: device semantics are
    // given out by position.
    for (const InputLayout::Element& e : elements) o.mElements.push_back({"S", e.mWord});
    return o;
}

// Source index 0 and per-vertex data are fixed here, since these tests look at types, counts and
// byte offsets.
InputLayout::Element el(u32 type, u32 count, u32 offset) {
    return {0, InputLayout::makeElementWord(type, count, 0, offset, false)};
}

W::Object withReference(const char* name, const char* text) {
    W::Object o = function(name);
    // The text is a comma-separated list of Slot=Reference pairs, stored as an annotation of the
    // function the rules belong to.
    o.mFunctionAnnotations = {W::stringAnnotation("ReferenceTarget", text)};
    return o;
}

// Two names whose name hashes are equal.
std::pair<std::string, std::string> collidingNames() {
    // Holds the first name seen for a hash. emplace() leaves an existing entry alone, so on a
    // collision it->second is the earlier name and name the later one. The loop needs no bound, as
    // the hash has a finite range and must repeat.
    std::map<u32, std::string> seen;
    for (u32 i = 0;; ++i) {
        const std::string name = "obj" + std::to_string(i);
        const auto [it, added] = seen.emplace(hashOf(name.c_str()), name);
        if (!added) return {it->second, name};
    }
}

// Allocates a 68-byte record, aligned to 16, from the allocator of sShader2 itself. The tests hand
// it to addCombination() and do not free it.
u8* newRecord() { return static_cast<u8*>(sShader2::DTI.getAllocator()->alloc(68, 16)); }

}  // namespace

class sShader2Test : public ShaderFixture {};

TEST_F(sShader2Test, IdsAndLookups) {
    W w;
    // Entry 0 is a filler for the unused slot, so that an index into these arrays is also the slot
    // number.
    const char* names[] = {"", "CBScene", "tBase", "FMain", "FSub", "TDraw", "sPoint"};
    const u32 kinds[] = {0, 0, 1, 2, 2, 7, 3};
    w.mObjects.resize(8);
    for (u32 i = 1; i < 7; ++i) w.mObjects[i] = object(kinds[i], names[i]);
    w.mObjects[6].mDesc = std::vector<u32>(8, 0);
    w.mObjects[7].mEmpty = true;
    sShader2* s = start(w);
    EXPECT_EQ(sShader2::getInstance(), s);
    for (u32 i = 1; i < 7; ++i) {
        const u32 id = hashOf(names[i]) << 12 | i;
        EXPECT_EQ(s->getObjectId(i), id);
        EXPECT_EQ(s->findObject(id), id);
        // The slot bits of the argument are ignored: the hash finds the object, and the answer
        // carries its real slot, so 0xABC comes back as i.
        EXPECT_EQ(s->findObject((id & ~0xFFFu) | 0xABC), id);
        EXPECT_EQ(s->findObjectByName(names[i]), id);
    }
    // The first and last of the sorted order.
    ASSERT_EQ(s->getSortedCount(), 6u);
    // getSortedIndex() yields slot numbers. The two ends of the order are where a search most
    // easily slips by one.
    const u32 first = s->getSortedIndex()[0], last = s->getSortedIndex()[5];
    EXPECT_EQ(s->findObject(s->getObjectId(first)), s->getObjectId(first));
    EXPECT_EQ(s->findObject(s->getObjectId(last)), s->getObjectId(last));
    EXPECT_EQ(s->findObject(hashOf("Missing") << 12), 0u);
    // This lookup is case-sensitive: FMain exists, fmain does not.
    EXPECT_EQ(s->findObjectByName("fmain"), 0u);
    EXPECT_EQ(s->findObjectByName("Missing"), 0u);
    // An empty slot is never answered.
    EXPECT_EQ(s->findObject(7), 0u);
    EXPECT_EQ(s->getObjectKind(7), rShader2::KIND_NONE);
}

TEST_F(sShader2Test, OneAndTwoObjectsAreScanned) {
    // These are the smallest tables, where the first and last entries coincide or are direct
    // neighbours.
    for (u32 count : {1u, 2u}) {
        W w;
        w.mObjects.resize(count + 1);
        w.mObjects[1] = object(rShader2::KIND_TEXTURE, "tOne");
        if (count == 2) w.mObjects[2] = object(rShader2::KIND_TEXTURE, "tTwo");
        sShader2* s = start(w);
        EXPECT_EQ(s->getSortedCount(), count);
        EXPECT_EQ(s->findObject(hashOf("tOne") << 12 | 0xFFF), hashOf("tOne") << 12 | 1);
        if (count == 2) {
            EXPECT_EQ(s->findObject(hashOf("tTwo") << 12), hashOf("tTwo") << 12 | 2);
        }
        EXPECT_EQ(s->findObject(hashOf("tThree") << 12), 0u);
        // The running system has to go before the next start() creates another, since
        // getInstance() answers with a single one.
        delete shader;
        shader = nullptr;
    }
}

// Names that are prefixes of each other, bytes above 0x7F and an empty slot
// among them: each name finds its own object, and names next to them in any
// order find none.
TEST_F(sShader2Test, NameLookupAmongNeighbouringNames) {
    // A name starting with byte 0xC3 sorts after "zz" if bytes are unsigned, but before "A" if
    // they are signed, so sorting and searching have to agree on one reading.
    const std::vector<std::string> names = {"FMain",   "FMa", "FMainX", "F",         "tBase", "CB",
                                            "CBScene", "zz",  "A",      "\xC3\xA9t", "obj7",  "obj70"};
    W w;
    w.mObjects.resize(names.size() + 2);
    // Slot 0 is unused, hence i + 1; the slot after the last name is the empty one.
    for (u32 i = 0; i < names.size(); ++i) w.mObjects[i + 1] = object(rShader2::KIND_TEXTURE, names[i].c_str());
    w.mObjects[names.size() + 1].mEmpty = true;
    sShader2* s = start(w);
    for (u32 i = 0; i < names.size(); ++i)
        EXPECT_EQ(s->findObjectByName(names[i].c_str()), hashOf(names[i].c_str()) << 12 | (i + 1)) << names[i];
    // The misses lie close to real names: "FMai" falls between "FMa" and "FMain", "FMainXY" is one
    // letter longer than "FMainX", and "\xC3\xA9" is a name without its final letter.
    for (const char* missing : {"", "FM", "FMai", "FMainXY", "f", "B", "0", "zzz", "~", "\xC3", "\xC3\xA9", "obj"})
        EXPECT_EQ(s->findObjectByName(missing), 0u) << missing;
    EXPECT_EQ(s->findObjectByName(nullptr), 0u);
}

TEST_F(sShader2Test, PackageFailuresEndTheProgram) {
    // The threadsafe style runs the test binary again for a death test, so the constructor that
    // exits takes down a child process and not this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto [a, b] = collidingNames();
    W w;
    w.mObjects.resize(4);
    w.mObjects[1] = object(rShader2::KIND_TEXTURE, "tFirst");
    w.mObjects[2] = object(rShader2::KIND_TEXTURE, a.c_str());
    w.mObjects[3] = object(rShader2::KIND_TEXTURE, b.c_str());
    // The package is put in place without starting the system, because the constructor is the very
    // step that ends the process.
    install(w);
    // The message names the two objects in slot order: a sits in slot 2 and b in slot 3.
    EXPECT_EXIT(new sShader2(), testing::ExitedWithCode(1), "Shader object id conflict. " + a + " : " + b);

    // A package that fails its checks ends as a missing one does.
    std::vector<u8> bytes = bytesOf(w);
    // Sets the second version in the header to 34, which rShader2 refuses at load.
    put32(bytes, 4, 53u | 34u << 16);
    ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx", std::string(bytes.begin(), bytes.end())));
    EXPECT_EXIT(new sShader2(), testing::ExitedWithCode(1), "Shader compile failed. system.shader.ShaderPackage");
    // The path is given with backslashes and reported with dots.
    EXPECT_EXIT(new sShader2("system\\shader\\Missing", false), testing::ExitedWithCode(1),
                "Shader compile failed. system.shader.Missing");
}

TEST_F(sShader2Test, DefaultsByKind) {
    W w;
    w.mStamp = 0xC0FFEE;
    w.mObjects.resize(13);
    w.mObjects[1] = object(rShader2::KIND_CONSTANT_BLOCK, "CBScene");
    w.mObjects[1].mBlockWords = 4;
    w.mObjects[1].mDefaults = {1, 2, 3, 4};
    w.mObjects[2] = object(rShader2::KIND_TEXTURE, "tBase");
    w.mObjects[3] = function("foutputencodesrgb");
    w.mObjects[4] = object(rShader2::KIND_SAMPLER, "sPoint");
    w.mObjects[4].mDesc = std::vector<u32>(8, 0);
    w.mObjects[5] = object(rShader2::KIND_BLEND, "bsNone");
    w.mObjects[5].mDesc = {0, 0, 0x0F0F0F0F, 0x0F0F0F0F};
    w.mObjects[6] = object(rShader2::KIND_DEPTH_STENCIL, "dsNone");
    w.mObjects[6].mDesc = {0, 0};
    w.mObjects[7] = object(rShader2::KIND_RASTERIZER, "rsNone");
    w.mObjects[7].mDesc = {1, 0, 0, 0};
    w.mObjects[8] = object(rShader2::KIND_TECHNIQUE, "TDraw");
    w.mObjects[9] = object(rShader2::KIND_STRUCTURE, "SData");
    w.mObjects[10] = vertexFormat("VFPos", {el(1, 3, 0)});
    w.mObjects[11] = vertexFormat("VFTooLong", {el(1, 4, 250)});
    // 250 + 16 = 266 bytes, past the 256 that a layout may span.
    w.mObjects[12] = object(rShader2::KIND_SAMPLER2, "sSecond");
    w.mObjects[12].mDesc = std::vector<u32>(8, 0);
    // Set before the system is created; isSRGB() is expected to report it below.
    render->mSRGBEnable = true;
    sShader2* s = start(w);

    const rShader2* package = s->getPackage();
    const sShader2::Binding* d = s->getDefaults();
    EXPECT_EQ(s->getStamp(), 0xC0FFEEu);
    // The default binding of a block points into the loaded package image, so it is good only as
    // long as that image stays loaded.
    EXPECT_EQ(d[1].mValue, reinterpret_cast<uintptr_t>(package->getObject(1).blockDefaults()));
    ASSERT_NE(s->getConstantBuffer(1), nullptr);
    platform::gpu::BufferDesc desc;
    s->getConstantBuffer(1)->getDesc(&desc);
    // Four block words of four bytes each make a buffer of 16 bytes.
    EXPECT_EQ(desc.byteWidth, 16u);
    EXPECT_EQ(desc.bindFlags, platform::gpu::kBindConstantBuffer);
    EXPECT_EQ(s->getConstantBuffer(2), nullptr);
    // The executor reads the same buffers.
    ASSERT_NE(render->getConstantBufferTable(), nullptr);
    EXPECT_EQ(render->getConstantBufferTable()[1], s->getConstantBuffer(1));
    EXPECT_EQ(d[2].mValue, 0u);
    EXPECT_EQ(d[3].mValue, reinterpret_cast<uintptr_t>(package->getObject(3).address()));
    // A function's default binding carries its slot as the key, while the state objects below have
    // key 0.
    EXPECT_EQ(d[3].mKey, 3u);
    for (u32 i : {4u, 5u, 6u, 7u, 12u}) {
        ASSERT_NE(d[i].mValue, 0u) << i;
        EXPECT_EQ(d[i].mKey, 0u);
    }
    // mValue holds an address as an integer, and for the kinds checked here that address is a
    // resource. For blocks, functions, techniques and structures it points into the package
    // instead, so this cast would be wrong for them.
    auto resource = [&](u32 i) { return reinterpret_cast<nDraw::Resource*>(d[i].mValue); };
    EXPECT_TRUE(static_cast<nDraw::SamplerState*>(resource(4))->isValid());
    EXPECT_TRUE(static_cast<nDraw::BlendState*>(resource(5))->isValid());
    EXPECT_TRUE(static_cast<nDraw::DepthStencilState*>(resource(6))->isValid());
    EXPECT_TRUE(static_cast<nDraw::RasterizerState*>(resource(7))->isValid());
    // The second sampler kind yields the same resource class as the first.
    EXPECT_EQ(resource(12)->getDTI(), &nDraw::SamplerState::DTI);
    EXPECT_EQ(d[8].mValue, reinterpret_cast<uintptr_t>(package->getObject(8).address()));
    EXPECT_EQ(d[9].mValue, reinterpret_cast<uintptr_t>(package->getObject(9).address()));
    ASSERT_EQ(resource(10)->getDTI(), &InputLayout::DTI);
    EXPECT_EQ(static_cast<InputLayout*>(resource(10))->getStride(), 12u);
    // A layout that does not fit its tables is no layout.
    EXPECT_EQ(d[11].mValue, 0u);
    // Argument 5 leads to slot 3, where foutputencodesrgb sits, and argument 0 gives 0, which
    // stands for no function.
    EXPECT_EQ(s->getOutputEncode(5), 3u);
    EXPECT_EQ(s->getOutputEncode(0), 0u);
    EXPECT_NE(s->getNullMaterial(), nullptr);
    EXPECT_TRUE(s->isSRGB());
    EXPECT_EQ(s->getPackageSlot(0), nullptr);
    EXPECT_STREQ(s->getShaderTag(), "rf");
}

TEST_F(sShader2Test, PlatformNames) {
    W w;
    w.mObjects.resize(2);
    w.mObjects[1] = object(rShader2::KIND_TEXTURE, "t");
    sShader2* s = start(w);
    // Numbers without a name, such as 8, 13 and -2, must give "Undefined".
    const std::pair<s32, const char*> names[] = {{0, "DX9"},  {2, "DX9"},   {3, "DX10"},       {4, "DX101"},
                                                 {5, "DX11"}, {6, "PF06"},  {7, "PF07"},       {8, "Undefined"},
                                                 {9, "PF09"}, {12, "PF12"}, {13, "Undefined"}, {-2, "Undefined"}};
    for (const auto& [value, name] : names) EXPECT_STREQ(s->getPlatformName(value), name) << value;
    EXPECT_EQ(s->getPlatform(), 5u);
    // Without an argument the name is that of the running platform, here 5.
    EXPECT_STREQ(s->getPlatformName(), "DX11");
}

TEST_F(sShader2Test, ReferenceTargetRules) {
    struct Case {
        const char* text;
        u32 rules;
    };
    // Spaces around the comma and the equals sign are optional, but two names before the equals
    // sign make no rule. An unknown slot function drops its pair, while an unknown function on the
    // right still leaves a rule. Ten pairs in one text stop at eight rules.
    const Case cases[] = {
        {"FSlotA=FRefA, FSlotB = FRefB", 2},
        {"FSlotA = FRefA,FSlotB=FRefB", 2},
        {"FSlotA FSlotB=FRefB", 0},
        {"FMissing=FRefA", 0},  // no slot function, a value function: dropped
        {"FSlotA=FMissing", 1},
        {"FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,"
         "FSlotA=FRefA,FSlotA=FRefA",
         8},
    };
    for (const Case& c : cases) {
        W w;
        w.mObjects.resize(6);
        w.mObjects[1] = function("FSlotA");
        // The texts spell this name FSlotB, so names in rules match without regard to case, unlike
        // in findObjectByName().
        w.mObjects[2] = function("fslotb");
        w.mObjects[3] = function("FRefA");
        w.mObjects[4] = function("FRefB");
        w.mObjects[5] = withReference("FSource", c.text);
        sShader2* s = start(w);
        EXPECT_EQ(s->getReferenceRuleCount(), c.rules) << c.text;
        if (c.rules == 2) {
            // Rule 1 comes from the second pair: slot function FSlotB in slot 2, trigger FRefB in
            // slot 4, and FSource in slot 5 as the value.
            const sShader2::ReferenceRule& r = s->getReferenceRule(1);
            EXPECT_EQ(r.mSlot, 2u);
            // The upper 20 bits are the XOR of two name hashes and the low 12 hold a slot. The
            // mask clears the mixed slot bits before slot 4 is put in; mKey is built the same way
            // with slot 5.
            EXPECT_EQ(r.mTrigger, ((s->getObjectId(4) ^ s->getObjectId(2)) & ~0xFFFu) | 4);
            EXPECT_EQ(r.mTriggerDefault, s->getDefaults()[4].mValue);
            EXPECT_EQ(r.mValue, s->getDefaults()[5].mValue);
            EXPECT_EQ(r.mKey, ((s->getObjectId(2) ^ s->getObjectId(5)) & ~0xFFFu) | 5);
        }
        delete shader;
        shader = nullptr;
    }
    // At most 8 rules over all functions.
    W w;
    w.mObjects.resize(5);
    w.mObjects[1] = function("FSlotA");
    w.mObjects[2] = function("FRefA");
    w.mObjects[3] = withReference("FOne", "FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA");
    w.mObjects[4] = withReference("FTwo", "FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA,FSlotA=FRefA");
    // Two texts of five pairs make ten, and eight rules remain although neither text alone exceeds
    // the limit, so the count runs across functions.
    EXPECT_EQ(start(w)->getReferenceRuleCount(), 8u);
}

TEST_F(sShader2Test, InputLayoutsJoinStreams) {
    W w;
    w.mObjects.resize(6);
    // Three device elements, then two.
    w.mObjects[1] = vertexFormat("VFThree", {el(1, 4, 0), el(1, 4, 16), el(10, 4, 32)});
    w.mObjects[2] = vertexFormat("VFTwo", {el(1, 2, 0), el(10, 4, 8)});
    w.mObjects[3] = vertexFormat("VFTooLong", {el(1, 4, 250)});
    w.mObjects[4] = object(rShader2::KIND_TEXTURE, "tNotAFormat");
    std::vector<InputLayout::Element> nine;
    // Types alternate so that no neighbours join and nine elements stay nine device elements.
    for (u32 i = 0; i < 9; ++i) nine.push_back(el(i % 2 ? 10 : 1, i % 2 ? 4 : 1, 4 * i));
    w.mObjects[5] = vertexFormat("VFNine", nine);
    sShader2* s = start(w);

    // A selector is the id of a vertex format. Its position in the array becomes the input slot,
    // and 0 leaves that stream out.
    const u32 streams[4] = {s->getObjectId(1), s->getObjectId(2), 0, 0};
    platform::gpu::InputElementDesc e[InputLayout::kMaxDescs];
    // In VFThree the eight adjoining floats become two four-float elements and the colour a third;
    // VFTwo adds a float pair and a colour, which makes five.
    ASSERT_EQ(s->buildInputElements(streams, e), 5u);
    // Semantics keep counting across streams, so the second stream begins at BINORMAL, while its
    // byte offsets start again at 0.
    const char* semantics[] = {"POSITION", "NORMAL", "TANGENT", "BINORMAL", "TEXCOORD"};
    const u32 slots[] = {0, 0, 0, 1, 1};
    const u32 offsets[] = {0, 16, 32, 0, 8};
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_STREQ(e[i].semanticName, semantics[i]);
        EXPECT_EQ(e[i].semanticIndex, 0u);
        EXPECT_EQ(e[i].inputSlot, slots[i]);
        EXPECT_EQ(e[i].byteOffset, offsets[i]);
    }

    // This program reads two of the five elements; the ones it leaves unread do not prevent a
    // layout.
    const std::vector<u8> blob = gputest::vertexBlob({{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}});
    platform::gpu::InputLayout* layout = s->createInputLayout(streams, blob.data(), static_cast<u32>(blob.size()));
    ASSERT_NE(layout, nullptr);
    // The caller holds a reference to the new layout and gives it up here.
    layout->release();

    // One case per reason: a format of 266 bytes, an object that is no vertex format, and two
    // streams that fit the table of 16 on their own but not together.
    const u32 refused[][4] = {{s->getObjectId(3), 0, 0, 0},
                              {s->getObjectId(4), 0, 0, 0},
                              {s->getObjectId(5), s->getObjectId(5), 0, 0}};  // 18 elements joined
    for (const auto& selectors : refused) {
        EXPECT_EQ(s->buildInputElements(selectors, e), 0u);
        EXPECT_EQ(s->createInputLayout(selectors, blob.data(), static_cast<u32>(blob.size())), nullptr);
    }
    // A program reading an input the streams do not feed, or no vertex
    // program: no layout, and the program goes on.
    const std::vector<u8> wants = gputest::vertexBlob({{"COLOR", 0, 0}});
    EXPECT_EQ(s->createInputLayout(streams, wants.data(), static_cast<u32>(wants.size())), nullptr);
    const std::vector<u8> pixel = gputest::pixelBlob();
    EXPECT_EQ(s->createInputLayout(streams, pixel.data(), static_cast<u32>(pixel.size())), nullptr);
    EXPECT_EQ(s->createInputLayout(streams, nullptr, 0), nullptr);
    EXPECT_EQ(s->createInputLayout(nullptr, blob.data(), static_cast<u32>(blob.size())), nullptr);
}

class sShader2CacheTest : public ShaderFixture {
protected:
    void SetUp() override {
        ShaderFixture::SetUp();
        W w;
        // One texture is enough for a package that starts, since the cache tests add their entries
        // by hand.
        w.mObjects.resize(2);
        w.mObjects[1] = object(rShader2::KIND_TEXTURE, "t");
        start(w);
    }

    // An occlusion query serves as the cached device object. The tests pass its reference to
    // addCacheEntry() and do not release it themselves.
    platform::gpu::Object* deviceObject() {
        platform::gpu::Query* query = nullptr;
        EXPECT_EQ(device->createQuery(platform::gpu::QueryKind::Occlusion, &query), platform::gpu::Result::Ok);
        return query;
    }

    // Two cache entries and two records, one of each for the area.
    void fill() {
        // Among the cache keys 1, 2 and 3, key 2 belongs to the area, and so does record 10 but
        // not record 20. A failed ASSERT in here leaves fill() alone; the calling test still goes
        // on.
        ASSERT_TRUE(shader->addCacheEntry(deviceObject(), sShader2::CACHE_VERTEX_SHADER, 1));
        ASSERT_TRUE(shader->addCacheEntry(deviceObject(), sShader2::CACHE_PIXEL_SHADER | sShader2::CACHE_AREA, 2));
        ASSERT_TRUE(shader->addCacheEntry(deviceObject(), sShader2::CACHE_INPUT_LAYOUT, 3));
        ASSERT_TRUE(shader->addCombination(newRecord(), sShader2::CACHE_COMBINATION | sShader2::CACHE_AREA, 10, 11));
        ASSERT_TRUE(shader->addCombination(newRecord(), sShader2::CACHE_COMBINATION, 20, 21));
    }
};

TEST_F(sShader2CacheTest, AreaChangeDropsOnlyAreaEntries) {
    fill();
    shader->changeAreaPackage("Stage1");
    EXPECT_STREQ(shader->getAreaName(), "Stage1");
    // Keys 1 and 3 remain in their old order, with no hole where key 2 was.
    ASSERT_EQ(shader->getCacheCount(), 2u);
    EXPECT_EQ(shader->getCacheEntry(0).mKey, 1u);
    EXPECT_EQ(shader->getCacheEntry(1).mKey, 3u);
    ASSERT_EQ(shader->getShaderCount(), 1u);
    EXPECT_EQ(shader->getShaderEntry(0).mFnv, 20u);

    // The same name again changes nothing.
    ASSERT_TRUE(shader->addCombination(newRecord(), sShader2::CACHE_COMBINATION | sShader2::CACHE_AREA, 30, 31));
    // The area record just added is the probe: if the same name counted as a change, it would be
    // dropped and the count would be 1.
    shader->changeAreaPackage("Stage1");
    EXPECT_EQ(shader->getShaderCount(), 2u);
    EXPECT_EQ(shader->getCacheCount(), 2u);
    // A null name is ignored, and the current area stays.
    shader->changeAreaPackage(nullptr);
    EXPECT_STREQ(shader->getAreaName(), "Stage1");

    // Dynamic loading drops the records and keeps the device objects.
    shader->setDynamicShaderLoading(true);
    EXPECT_TRUE(shader->getDynamicShaderLoading());
    // Record 20 goes as well, although it does not belong to the area and outlived the area
    // change.
    EXPECT_EQ(shader->getShaderCount(), 0u);
    EXPECT_EQ(shader->getCacheCount(), 2u);
}

// The system follows the top area of the area system once it has started;
// an area still waiting to start changes nothing.
TEST_F(sShader2CacheTest, UpdateFollowsTheStartedArea) {
    // The class is named from the prefix aShaderStage, and the area name expected at the end is
    // ShaderStage0.
    testing_area::DynamicAreaClasses classes(1, false, "aShaderStage");
    sArea areas;
    // No area has been requested yet, so update() leaves the name empty.
    shader->update();
    EXPECT_STREQ(shader->getAreaName(), "");
    ASSERT_TRUE(areas.changeArea(classes.get(0)));
    shader->update();
    EXPECT_STREQ(shader->getAreaName(), "");
    areas.update();  // no shader archive for it: ready and started at once
    ASSERT_TRUE(areas.getTopArea()->isStarted());
    shader->update();
    EXPECT_STREQ(shader->getAreaName(), "ShaderStage0");
}

TEST_F(sShader2CacheTest, ClearShaderDeletesTheCacheFolder) {
    fill();
    // One file lies in the folder of the running platform, the other in a neighbouring folder that
    // has to survive.
    ASSERT_TRUE(tree.write("nativeDX11/sc/DX11/root/00000001.sch", "x"));
    ASSERT_TRUE(tree.write("nativeDX11/sc/DX10/keep.sch", "x"));

    // Not while the rendering thread draws the frame.
    render->clearResetRequest();
    // Parallel rendering with an open frame puts the renderer into the state where clearing must
    // do nothing; the assertion two lines on proves that the state was reached.
    render->mParallelRendering = true;
    render->beginFrame();
    ASSERT_TRUE(render->isRenderingThreadDrawing());
    VxPropertyList list;
    shader->registerProperties(&list);
    // The action is looked up in the property list by name, so renaming the property would break
    // this test.
    VxProperty* clear = list.findByName("ClearShader");
    ASSERT_NE(clear, nullptr);
    clear->invoke();
    EXPECT_TRUE(tree.exists("nativeDX11/sc/DX11/root/00000001.sch"));
    EXPECT_EQ(shader->getCacheCount(), 3u);
    EXPECT_EQ(shader->getShaderCount(), 2u);

    render->endFrame();
    render->finishFrame();
    ASSERT_FALSE(render->isRenderingThreadDrawing());
    // The same property works now that the frame is finished and the rendering thread no longer
    // draws.
    clear->invoke();
    // The platform folder itself goes, not just the files in it.
    EXPECT_FALSE(tree.exists("nativeDX11/sc/DX11"));
    EXPECT_TRUE(tree.exists("nativeDX11/sc/DX10/keep.sch"));
    EXPECT_TRUE(tree.exists("nativeDX11/system/shader/ShaderPackage.mfx"));
    EXPECT_EQ(shader->getCacheCount(), 0u);
    EXPECT_EQ(shader->getShaderCount(), 0u);
    // Clearing empties the caches but keeps the loaded package, from which shaders can be looked
    // up again.
    EXPECT_NE(shader->getPackage(), nullptr);
}

TEST_F(sShader2CacheTest, ClearShaderFollowsNoLinkOutOfTheNativeFolder) {
    testing_fs::TempTree outside;
    ASSERT_TRUE(outside.write("DX11/precious.txt", "x"));
    ASSERT_TRUE(tree.mkdirs("nativeDX11"));
    // First the sc folder itself is the link, so that nativeDX11/sc/DX11 resolves to the DX11
    // folder of the outside tree, whose file must remain.
    ASSERT_EQ(symlink(outside.root().c_str(), tree.path("nativeDX11/sc").c_str()), 0);
    shader->clearShader();
    EXPECT_TRUE(outside.exists("DX11/precious.txt"));

    // unlink() removes the link and not what it points to. A real sc folder takes its place, so in
    // the second round the link sits one level lower, at the very folder that clearing deletes.
    ASSERT_EQ(unlink(tree.path("nativeDX11/sc").c_str()), 0);
    ASSERT_TRUE(tree.mkdirs("nativeDX11/sc"));
    ASSERT_EQ(symlink(outside.path("DX11").c_str(), tree.path("nativeDX11/sc/DX11").c_str()), 0);
    shader->clearShader();
    EXPECT_TRUE(outside.exists("DX11/precious.txt"));
}

}  // namespace s_shader2_test
