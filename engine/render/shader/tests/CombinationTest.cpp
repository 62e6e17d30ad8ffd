/*
 * Checks how a technique pass and a table of bindings become an FNV and CRC key pair, and how that
 * pair leads to a shader combination. The test objects form a small package; a pass is expanded
 * into key words, hashed twice and looked up in the root or area package. If the lookup finds
 * nothing, the tests go on to reference substitution, a fallback technique and signed cache files.
 * Loaders are fed valid bytes first and then copies with one altered field. The tests share the
 * fixture's running system and its binding table, so rebinding a slot affects later lookups until
 * it is bound back.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/rShaderCache.h"
#include "engine/render/shader/rShaderCacheWriter.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/render/shader/rShaderPackageWriter.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderBlob.h"
#include "testing/ShaderFixture.h"

using namespace shadertest;
using Binding = sShader2::Binding;
using PW = rShaderPackageWriter;

namespace {

// These values are slot numbers in the package and also indices into kNames. Slot 0 stands for no
// object, so real objects start at 1 and SLOTS is one past the last.
enum : u32 {
    F_MAIN = 1,
    F_SLOT = 2,
    F_LEAF = 3,
    F_REF = 4,
    T_BASE = 5,
    S_POINT = 6,
    CB_SCENE = 7,
    VF_POS = 8,
    T_MAIN = 9,
    T_FALLBACK = 10,
    F_PIX = 11,
    F_SRC = 12,
    T_AREA = 13,
    SLOTS = 14
};

// The order must follow the enum exactly, because id() and shaderPackage() find an object's name
// by its slot number. Inserting a slot in only one of the two lists would give every later object
// the wrong name.
const char* const kNames[SLOTS] = {"",        "FMain", "FSlot", "FLeaf",     "FRef", "tBase", "sPoint",
                                   "CBScene", "VFPos", "TMain", "TFallback", "FPix", "FSrc",  "TArea"};

// An id keeps the low 20 bits of the name hash in its upper part and the slot number in its low 12
// bits. FSlot, for example, is hashOf("FSlot") << 12 | 2. Key words and file records use the same
// value with the slot part cleared, so they do not depend on slot numbers.
u32 id(u32 index) { return hashOf(kNames[index]) << 12 | index; }

// Builds the package description that the system starts from. The leafSource parameter changes
// only FLeaf's source hash, which lets a test alter a callee while the names, slots and keys stay
// the same.
W shaderPackage(u32 leafSource = 0x300) {
    W w;
    w.mStamp = 0x5151;
    w.mObjects.resize(SLOTS);
    for (u32 i = 1; i < SLOTS; ++i) w.mObjects[i] = function(kNames[i]);
    // Dependencies and callees act differently. The dependencies FSlot and tBase can add words to
    // FMain's key through their bindings, while the callee FLeaf adds none and shows up in the
    // digest of a cache file instead.
    w.mObjects[F_MAIN].mDependencies = {F_SLOT, T_BASE};
    w.mObjects[F_MAIN].mCallees = {F_LEAF};
    w.mObjects[F_MAIN].mSourceHash = 0x100;
    w.mObjects[F_SLOT].mSourceHash = 0x200;
    w.mObjects[F_LEAF].mSourceHash = leafSource;
    w.mObjects[F_PIX].mSourceHash = 0x400;
    // This annotation yields the single reference rule of the package: when FSlot is bound to FRef
    // and the lookup fails, the lookup is tried again with FSlot bound to FSrc, the function
    // carrying the annotation.
    w.mObjects[F_SRC].mFunctionAnnotations = {W::stringAnnotation("ReferenceTarget", "FSlot=FRef")};
    w.mObjects[T_BASE].mKind = rShader2::KIND_TEXTURE;
    w.mObjects[S_POINT].mKind = rShader2::KIND_SAMPLER;
    w.mObjects[S_POINT].mDesc = std::vector<u32>(8, 0);
    w.mObjects[CB_SCENE].mKind = rShader2::KIND_CONSTANT_BLOCK;
    // Four words are the 16 bytes that blob() reflects for CBScene, and the four data words that
    // the cache file writer stores for it.
    w.mObjects[CB_SCENE].mBlockWords = 4;
    w.mObjects[VF_POS].mKind = rShader2::KIND_VERTEX_FORMAT;
    w.mObjects[VF_POS].mElements = {{"POSITION", nDraw::InputLayout::makeElementWord(1, 3, 0, 0, false)}};
    auto technique = [&](u32 slot, u32 flags, std::vector<std::pair<u32, u32>> passes) {
        W::Object& t = w.mObjects[slot];
        t.mKind = rShader2::KIND_TECHNIQUE;
        t.mTechniqueFlags = flags;
        for (auto [vs, ps] : passes) {
            W::Pass p;
            // A zero slot is stored as a plain 0, which marks the stage as empty, and does not
            // pass through id().
            p.mStage[0] = vs ? id(vs) : 0;
            p.mStage[1] = ps ? id(ps) : 0;
            t.mPasses.push_back(p);
        }
    };
    // Pass 0 has vertex and pixel functions, pass 1 only a vertex function and pass 2 neither.
    // Pass 2 therefore adds no stage words to a key, and pass 3 is the first number out of range.
    technique(T_MAIN, 0, {{F_MAIN, F_PIX}, {F_MAIN, 0}, {0, 0}});
    technique(T_FALLBACK, 0, {{F_LEAF, 0}, {F_MAIN, 0}});
    technique(T_AREA, 1, {{F_LEAF, 0}});
    return w;
}

// Makes a program blob from reflection data alone, with a trivial body for every stage. The names
// match objects in shaderPackage(), which is how registers are tied back to slots; stages other
// than vertex and pixel reflect no resources.
std::vector<u8> blob(platform::shader::Stage stage, bool discards = false) {
    platform::shader::Reflection r;
    r.stage = stage;
    r.glsl = "void main() {}";
    if (stage == platform::shader::Stage::Vertex) {
        r.inputs = {{"POSITION", 0, 0}};
        r.constantBlocks = {{"CBScene", 16, 3}};
        r.texturePairs = {{"tBase", "sPoint", 2}};
    } else if (stage == platform::shader::Stage::Pixel) {
        r.discards = discards;
        // Colour outputs 0 and 2 set bits 0 and 2 of a combination's output flags and depth sets
        // bit 8, giving 0x105. Skipping colour 1 shows that the bits follow the output index and
        // not a running count.
        r.outputs = {{platform::shader::OutputKind::Colour, 0},
                     {platform::shader::OutputKind::Colour, 2},
                     {platform::shader::OutputKind::Depth, 0}};
        r.constantBlocks = {{"CBScene", 16, 0}};
    }
    std::vector<u8> out;
    EXPECT_TRUE(platform::shader::writeBlob(r, &out));
    return out;
}

// FNV-1 over each word XOR 0x14DA14DA, least significant byte first.
u32 fnvByHand(const std::vector<u32>& words) {
    // Multiplying before the XOR is what makes this FNV-1 and not FNV-1a. A word of 0 still feeds
    // the bytes DA, 14, DA, 14 into the hash, so a zero extra word changes the result.
    u32 h = 0x811C9DC5u;
    for (u32 w : words)
        for (u32 b = 0; b < 4; ++b) h = (h * 0x01000193u) ^ (((w ^ 0x14DA14DAu) >> (8 * b)) & 0xFF);
    return h;
}

// zlib's CRC-32 is the inverted register; bytes most significant first.
u32 crcByHand(const std::vector<u32>& words) {
    std::vector<u8> bytes;
    for (u32 w : words)
        for (u32 b = 0; b < 4; ++b) bytes.push_back(static_cast<u8>(w >> (24 - 8 * b)));
    // crc32_z inverts its register before returning, so inverting again gives the raw register.
    // The word 0x5A enters as the bytes 00 00 00 5A.
    return ~static_cast<u32>(crc32_z(0, bytes.data(), bytes.size()));
}

}  // namespace

// Holds a running system and a private copy of its default bindings. Tests change the copy and
// pass it to each lookup, so the system's own defaults stay untouched.
class CombinationTest : public ShaderFixture {
protected:
    // The system has to be started before its defaults can be copied. The copy spans kMaxObjects
    // entries and not just SLOTS, so it can be indexed by any slot number.
    void SetUp() override {
        ShaderFixture::SetUp();
        W w = shaderPackage();
        start(w);
        bindings.assign(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
    }

    // The key of a technique pass with the test's bindings.
    std::pair<u32, u32> key(u32 technique, u32 pass, const u32* selectors = nullptr, u32 extra = 0) {
        // The check is an EXPECT because an ASSERT needs a function returning void. If the key
        // cannot be computed, the test is marked failed and goes on with whatever the two values
        // hold.
        u32 fnv = 0, crc = 0;
        EXPECT_TRUE(shader->computeShaderKey(id(technique), pass, bindings.data(), selectors, extra, &fnv, &crc));
        return {fnv, crc};
    }

    // A package whose programs are the test blobs and whose records have the
    // given keys; record r's output flags are r + 1.
    PW package(const std::vector<std::pair<u32, u32>>& keys) {
        PW p;
        // A package is accepted only with the stamp of the running system, so it is read from
        // there. The refusal test changes 0x5151 to 0x5152 to show this.
        p.mStamp = shader->getStamp();
        p.mPrograms[0] = {{blob(platform::shader::Stage::Vertex), 0x11}};
        p.mPrograms[1] = {{blob(platform::shader::Stage::Pixel), 0x22}};
        p.mLayouts = {{{hashOf("VFPos") << 12, 0, 0, 0}}};
        for (size_t r = 0; r < keys.size(); ++r) {
            PW::Record rec;
            rec.mFnv = keys[r].first;
            rec.mCrc = keys[r].second;
            // Numbering the flags lets a test tell which record a lookup returned: flags of 2 mean
            // the second key in the list.
            rec.mOutputFlags = static_cast<u32>(r + 1);
            rec.mStage[0] = 1;
            // A binding word holds the position in the item list in its low 10 bits, the object's
            // slot from bit 10 and the register from bit 26. Here that is item 0, slot 7 and
            // register 3, or 0x0C001C00.
            rec.mBindingWords = {0 | CB_SCENE << 10 | 3u << 26};
            rec.mItems = {CB_SCENE};
            p.mRecords.push_back(rec);
        }
        return p;
    }

    std::vector<u8> bytes(const PW& p) {
        std::vector<u8> out;
        EXPECT_TRUE(p.write(&out));
        return out;
    }

    // The package as the archive of an area (or the root).
    void installArchive(const char* folder, const PW& p) {
        // The package path inside the archive uses backslashes and ends in the folder name, while
        // the archive itself is a file of that name on disk. A failing ASSERT here leaves only
        // this helper and not the calling test.
        const std::vector<u8> b = bytes(p);
        rArchiveWriter archive(rArchive::MAGIC_ARC);
        const std::string path = std::string("sc\\DX11\\") + folder;
        ASSERT_TRUE(archive.add(&rShaderPackage::DTI, path.c_str(), b.data(), static_cast<u32>(b.size())));
        std::vector<u8> file;
        ASSERT_TRUE(archive.build(&file));
        ASSERT_TRUE(
            tree.write(std::string("nativeDX11/sa/DX11/") + folder + ".arc", std::string(file.begin(), file.end())));
    }

    // Starts the system again, so that it finds the root package.
    void restart() {
        // The archive must be installed before this runs, as the root package is picked up when
        // the system is created. Pointers obtained from the old system, such as combinations, must
        // not be used afterwards.
        delete shader;
        shader = new sShader2();
    }

    // Returns null for a refused file, having deleted the half-loaded object. Otherwise the caller
    // owns the package and has to delete it.
    rShaderPackage* loadPackage(const std::vector<u8>& b) {
        rShaderPackage* p = new rShaderPackage();
        if (!p->loadFromMemory(b.data(), static_cast<u32>(b.size()))) {
            delete p;
            return nullptr;
        }
        return p;
    }

    // Points a slot of the test's table at another function. The key holds the XOR of both name
    // hashes above bit 12 and the function's slot below. Bound to itself, a slot has a key with no
    // hash bits, so it adds nothing to a shader key. FSlot bound to FRef gives (hash of FRef ^
    // hash of FSlot) << 12 | 4.
    void bind(u32 slot, u32 function) {
        bindings[slot].mValue = shader->getDefaults()[function].mValue;
        bindings[slot].mKey = function == slot ? slot : ((id(function) ^ id(slot)) & ~0xFFFu) | function;
    }

    std::vector<Binding> bindings;
};

TEST_F(CombinationTest, KeysFromTheirDefinitions) {
    // A pass with no stage words and no selectors: the extra word alone.
    EXPECT_EQ(key(T_MAIN, 2, nullptr, 0x5A), std::make_pair(fnvByHand({0x5A}), crcByHand({0x5A})));
    // The extra word comes first even when it is 0, followed by FLeaf's hash without its slot
    // number. The empty pixel stage adds no word.
    EXPECT_EQ(key(T_FALLBACK, 0).first, fnvByHand({0, hashOf("FLeaf") << 12}));
    u32 words[sShader2::kMaxKeyWords], count = 0;
    // Entries 1 and 3 are empty and add no words. The position of a used selector goes into the
    // low bits of its word, so the same vertex format at 0 and at 2 yields two different words.
    const u32 selectors[4] = {id(VF_POS), 0, id(VF_POS), 0};
    ASSERT_TRUE(shader->buildKeyWords(id(T_MAIN), 1, bindings.data(), selectors, 0xAB, words, &count));
    // Selectors, extra, FMain's hash; FSlot unbound adds nothing; tBase's key
    // word is 0.
    const std::vector<u32> expected = {hashOf("VFPos") << 12 | 0, hashOf("VFPos") << 12 | 2, 0xAB,
                                       hashOf("FMain") << 12};
    ASSERT_EQ(std::vector<u32>(words, words + count), expected);
    const auto plain = key(T_MAIN, 1, selectors, 0xAB);
    EXPECT_EQ(plain.first, fnvByHand(expected));
    EXPECT_EQ(plain.second, crcByHand(expected));

    // Binding FSlot to FRef adds the XOR of the hashes and changes both keys;
    // a texture variant adds its word; binding back restores them.
    bind(F_SLOT, F_REF);
    // A non-zero key word on the texture slot is added to the list as it stands, after FSlot's
    // word because FMain lists FSlot first among its dependencies.
    bindings[T_BASE].mKey = 0x77;
    ASSERT_TRUE(shader->buildKeyWords(id(T_MAIN), 1, bindings.data(), selectors, 0xAB, words, &count));
    const std::vector<u32> bound = {
        expected[0], expected[1], 0xAB, hashOf("FMain") << 12, (hashOf("FRef") ^ hashOf("FSlot")) << 12, 0x77};
    EXPECT_EQ(std::vector<u32>(words, words + count), bound);
    const auto changed = key(T_MAIN, 1, selectors, 0xAB);
    EXPECT_NE(changed.first, plain.first);
    EXPECT_NE(changed.second, plain.second);
    bind(F_SLOT, F_SLOT);
    bindings[T_BASE].mKey = 0;
    EXPECT_EQ(key(T_MAIN, 1, selectors, 0xAB), plain);

    // Printed CRC first.
    char path[128];
    // The arguments are given FNV first, but the name prints the CRC first: 9abcdef0 followed by
    // 12345678.
    ASSERT_TRUE(shader->makeCachePath(path, sizeof path, false, 0x12345678, 0x9ABCDEF0));
    EXPECT_STREQ(path, "sc\\DX11\\root\\9abcdef012345678");

    // A list that is full fails the key.
    bind(F_SLOT, F_REF);
    // With FSlot rebound and tBase back at 0, FMain expands to exactly two words, its own hash and
    // the XOR word. A capacity of 1 must therefore fail, and a capacity of 2 must succeed with no
    // room left.
    count = 0;
    EXPECT_FALSE(shader->expandFunctionKey(id(F_MAIN), bindings.data(), words, &count, 1));
    count = 0;
    EXPECT_TRUE(shader->expandFunctionKey(id(F_MAIN), bindings.data(), words, &count, 2));
    EXPECT_EQ(count, 2u);

    // Bindings that lead back to a function fail the key.
    bind(F_SLOT, F_MAIN);
    // FMain depends on FSlot, which now leads to FMain again, so following the bindings would
    // never end. The key must be refused, and getCombination must pass that on as null. The CRC
    // output may be null when only the FNV is wanted.
    u32 fnv = 0;
    EXPECT_FALSE(shader->computeShaderKey(id(T_MAIN), 1, bindings.data(), nullptr, 0, &fnv, nullptr));
    EXPECT_EQ(shader->getCombination(id(T_MAIN), 1, bindings.data(), nullptr, 0, 0), nullptr);
    // A pass past the technique's.
    EXPECT_FALSE(shader->computeShaderKey(id(T_MAIN), 3, bindings.data(), nullptr, 0, &fnv, nullptr));
}

TEST_F(CombinationTest, PackageFilesLoadAndAreChecked) {
    // The three FNVs in this test share their low 12 bits, so a lookup cannot tell them apart by
    // those bits and has to compare the whole key.
    PW p = package({{0x1001, 0x2001}, {0x2001, 0x3001}});
    p.mKeysWithoutRecord = {{0x3001, 0x4001}};
    p.mPrograms[2] = {{blob(platform::shader::Stage::Geometry), 0x33}};
    // Only the second record gets a geometry program. The first keeps index -1, so both the absent
    // and the present case are checked below.
    p.mRecords[1].mGeometry = 0;
    const std::vector<u8> good = bytes(p);
    rShaderPackage* loaded = loadPackage(good);
    ASSERT_NE(loaded, nullptr);
    const sShader2::Combination* c = loaded->find(0x1001, 0x2001);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mOutputFlags, 1u);
    EXPECT_NE(c->mpShader[0], nullptr);
    EXPECT_NE(c->mpShader[1], nullptr);
    EXPECT_EQ(c->mpShader[2], nullptr);  // geometry index -1
    EXPECT_NE(c->mpInputLayout, nullptr);
    ASSERT_EQ(c->mItemNum, 1u);
    EXPECT_EQ(c->mpItems[0], static_cast<u32>(CB_SCENE));
    EXPECT_EQ(c->mpBindingWords[0], CB_SCENE << 10 | 3u << 26);
    EXPECT_EQ(loaded->findByHash(0x2001), loaded->find(0x2001, 0x3001));
    EXPECT_NE(loaded->find(0x2001, 0x3001)->mpShader[2], nullptr);
    // The FNV matches and the CRC is off by one, which must count as not found. findByHash accepts
    // the FNV alone.
    EXPECT_EQ(loaded->find(0x2001, 0x3002), nullptr);
    EXPECT_EQ(loaded->find(0, 0), nullptr);
    EXPECT_EQ(loaded->findByHash(0), nullptr);
    // A key whose entry has no record is hidden from both lookups.
    EXPECT_EQ(loaded->findByHash(0x3001), nullptr);
    EXPECT_EQ(loaded->find(0x3001, 0x4001), nullptr);
    delete loaded;

    // A program entry with a size word below 1024 makes no program.
    PW none = p;
    // The package still loads without this program. The input layout disappears along with it,
    // since a layout is made against a vertex program.
    none.mPrograms[0][0].mCode.clear();
    loaded = loadPackage(bytes(none));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->find(0x1001, 0x2001)->mpShader[0], nullptr);
    EXPECT_EQ(loaded->find(0x1001, 0x2001)->mpInputLayout, nullptr);
    delete loaded;

    // Hull, domain and compute words of a record are not programs.
    std::vector<u8> hull = good;
    // This overwrites the word after the geometry index in record 0. The value would be far out of
    // range as a program index, yet the file must load, because that word is not read as one.
    put32(hull, rShaderPackage::kHeaderSize + rShaderPackage::kRecordStart + 0x2C, 0x12345678);
    loaded = loadPackage(hull);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->find(0x1001, 0x2001)->mpShader[3], nullptr);
    delete loaded;

    // Offsets stored in the table count from the end of the file header, so t is added to each of
    // them to get a position in the file.
    const u32 t = rShaderPackage::kHeaderSize;
    const u32 record = t + rShaderPackage::kRecordStart;
    const u32 chain = t + get32(good, t + 0x18);
    struct Case {
        const char* what;
        u32 pos;
        u32 value;
    };
    // Each case breaks one field of a valid file, often by the smallest step that is out of range.
    // There is one geometry program, for example, so index 1 is the first bad one; 68 is the size
    // of a record, so that case reaches the second record, the one that has a geometry program.
    const Case cases[] = {
        {"stamp", 4, 0x5152},
        {"header size", 8, 35 | (get32(good, 8) & 0xFFFF0000u)},
        {"body size one byte more", 0x1C, get32(good, 0x1C) + 1},
        {"table size one byte less", 0x20, get32(good, 0x20) - 1},
        {"record count past the table", 0x08, 36 | 0xFFFFu << 16},
        {"vertex index", record + 0x20, 1},
        {"pixel index", record + 0x24, 7},
        {"geometry index", record + 68 + 0x28, 1},
        {"layout index", record + 0x38, 1},
        {"binding words past the table", record + 4, 0x7FFFFFFF},
        {"item position past the items", get32(good, t) + t, 5 | CB_SCENE << 10},
        {"item past the slots", get32(good, t + 4) + t, 4096},
        {"items past the table", record + 0x40, 0x10000},
        {"program past the body", t + get32(good, t + 0x0C) + 8, get32(good, 0x1C)},
        {"bucket head past the chain", t + 0x1C + 4 * 0x001, 0xFFFF},
        {"chain next past the chain", chain + 8, 0xFFFF},
        {"chain loops", chain + 8, 0},
        {"record index past the records", chain + 12, 2},
        {"layout records past the table", 0x12, 0xFFFF},
    };
    for (const Case& k : cases) {
        std::vector<u8> bad = good;
        // Position 0x12 holds a 16-bit field, so only two bytes are written and its neighbour
        // keeps its value. Position 0x08 holds two such fields, and both are written from the one
        // value: 36 | 0xFFFF << 16 keeps the header size at 36 and sets the record count to
        // 0xFFFF.
        if (k.pos == 0x12 || k.pos == 0x08) {
            bad[k.pos] = static_cast<u8>(k.value);
            bad[k.pos + 1] = static_cast<u8>(k.value >> 8);
            if (k.pos == 0x08) {
                bad[0x0A] = static_cast<u8>(k.value >> 16);
                bad[0x0B] = static_cast<u8>(k.value >> 24);
            }
        } else if (std::strcmp(k.what, "chain loops") == 0) {
            // Entry 0 (bucket 0) leads to the entry of 0x1001, which leads back.
            const u32 e = chain + rShaderPackage::kChainSize * 1;
            // Every index in this loop is within the chain, so a range check cannot catch it. The
            // loader has to notice that following the entries never reaches an end.
            put32(bad, chain + 8, 1);
            put32(bad, e + 8, 0);
            put32(bad, e + 8, 1);
        } else {
            put32(bad, k.pos, k.value);
        }
        rShaderPackage* refused = loadPackage(bad);
        // EXPECT lets the remaining cases run, and the case name tells which one was accepted. The
        // delete after it frees a wrongly accepted package and does nothing on null.
        EXPECT_EQ(refused, nullptr) << k.what;
        delete refused;
    }
    std::vector<u8> longer = good;
    // A single byte after the body is enough for refusal: the file must be exactly as long as its
    // header says.
    longer.push_back(0);
    EXPECT_EQ(loadPackage(longer), nullptr);
}

TEST_F(CombinationTest, LookupConflictsReferenceAndFallback) {
    const auto mainKey = key(T_MAIN, 0);
    const auto fallbackKey = key(T_FALLBACK, 0);
    // The reference key is taken with FSlot bound to FSrc, the state the substitution will
    // produce. The key for FRef itself is left out of the package, so the direct lookup has to
    // fail first.
    bind(F_SLOT, F_SRC);
    const auto referenceKey = key(T_MAIN, 1);
    bind(F_SLOT, F_SLOT);

    installArchive("root", package({mainKey, referenceKey, fallbackKey}));
    restart();
    ASSERT_NE(shader->getPackageSlot(0), nullptr);
    const sShader2::Combination* main = shader->getCombination(id(T_MAIN), 0, bindings.data(), nullptr, 0, 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->mOutputFlags, 1u);

    // The reference retry: FSlot bound to FRef triggers FSrc's rule.
    ASSERT_EQ(shader->getReferenceRuleCount(), 1u);
    // The substitution is on without being set here. On success it writes FSrc into the caller's
    // table, so the bindings match the program that was found; the key check below confirms this.
    bind(F_SLOT, F_REF);
    const sShader2::Combination* ref = shader->getCombination(id(T_MAIN), 1, bindings.data(), nullptr, 0, 0);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->mOutputFlags, 2u);
    EXPECT_EQ(bindings[F_SLOT].mKey, ((id(F_SLOT) ^ id(F_SRC)) & ~0xFFFu) | F_SRC);
    // Not found with the substitution: the table is as it was.
    shader->mUseReferenceShader = true;
    bind(F_SLOT, F_REF);
    // The extra texture word makes both the FRef key and the FSrc key unknown, so the retry fails
    // as well and has to undo its change to the table.
    bindings[T_BASE].mKey = 0x99;
    const std::vector<Binding> before = bindings;
    EXPECT_EQ(shader->getCombination(id(T_MAIN), 1, bindings.data(), nullptr, 0, 0), nullptr);
    EXPECT_EQ(std::memcmp(before.data(), bindings.data(), bindings.size() * sizeof(Binding)), 0);
    // Off: no substitution.
    shader->mUseReferenceShader = false;
    bindings[T_BASE].mKey = 0;
    EXPECT_EQ(shader->getCombination(id(T_MAIN), 1, bindings.data(), nullptr, 0, 0), nullptr);
    EXPECT_EQ(bindings[F_SLOT].mKey, ((id(F_SLOT) ^ id(F_REF)) & ~0xFFFu) | F_REF);
    bind(F_SLOT, F_SLOT);

    // The fallback's pass 0, whatever the pass asked for.
    const sShader2::Combination* fb =
        shader->getCombination(id(T_MAIN), 2, bindings.data(), nullptr, 0x7, id(T_FALLBACK));
    EXPECT_EQ(fb, nullptr);  // the extra word is part of the fallback's key too
    fb = shader->getCombination(id(T_MAIN), 2, bindings.data(), nullptr, 0, id(T_FALLBACK));
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->mOutputFlags, 3u);

    // An area package holding the main key with another record: a conflict,
    // missed by the FNV alone and found by both keys; an equal record is a
    // duplicate.
    PW area = package({mainKey, fallbackKey});
    // The root holds the main key with flags 1, so 9 makes the two records differ. The fallback
    // record gets the root's value 3 and so becomes an equal copy. The duplicate count covers both
    // shared keys, which is why it is 2 beside a single conflict.
    area.mRecords[0].mOutputFlags = 9;
    area.mRecords[1].mOutputFlags = 3;
    installArchive("Stage1", area);
    shader->changeAreaPackage("Stage1");
    ASSERT_NE(shader->getPackageSlot(1), nullptr);
    EXPECT_EQ(shader->getConflictCount(), 1u);
    EXPECT_EQ(shader->getDuplicatedCount(), 2u);
    EXPECT_EQ(shader->findCombinationByHash(mainKey.first), nullptr);
    EXPECT_EQ(shader->findCombination(mainKey.first, mainKey.second), main);
    EXPECT_EQ(shader->getCombination(id(T_MAIN), 0, bindings.data(), nullptr, 0, 0), main);
    EXPECT_NE(shader->findCombinationByHash(fallbackKey.first), nullptr);
    // Leaving for an area without a package drops it and its conflicts.
    shader->changeAreaPackage("Stage2");
    // Stage2 has no archive, so the area slot ends up empty and does not keep Stage1's package.
    EXPECT_EQ(shader->getPackageSlot(1), nullptr);
    EXPECT_EQ(shader->getConflictCount(), 0u);
}

TEST_F(CombinationTest, ReflectionBindingWordsAndSharedLayouts) {
    const std::vector<u8> vs = blob(platform::shader::Stage::Vertex);
    const std::vector<u8> ps = blob(platform::shader::Stage::Pixel);
    const std::vector<u8> psDiscard = blob(platform::shader::Stage::Pixel, true);
    // The array is indexed by stage. The four entries left zeroed mean that the combination has no
    // such stages.
    sShader2::Blob blobs[6] = {{vs.data(), static_cast<u32>(vs.size()), 0x11},
                               {ps.data(), static_cast<u32>(ps.size()), 0x22}};
    // Four vertex format selectors are followed by a fifth word, the layout set. Together with the
    // vertex program it decides whether an input layout can be shared.
    const u32 selectors[5] = {id(VF_POS), 0, 0, 0, 0x5E7};
    const sShader2::Combination* c = shader->createCombination(1, 2, blobs, selectors, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mOutputFlags, 0x105u);
    // Vertex: CBScene first into the items, then the sampler, the texture and
    // the block's binding words; pixel: the block again.
    ASSERT_EQ(c->mItemNum, 3u);
    EXPECT_EQ(c->mpItems[0], static_cast<u32>(CB_SCENE));
    EXPECT_EQ(c->mpItems[1], static_cast<u32>(S_POINT));
    EXPECT_EQ(c->mpItems[2], static_cast<u32>(T_BASE));
    // The low byte is the stage's number of binding words, three here, and the upper bytes split
    // them by kind with one of each. The pixel stage has a single word, for its constant block,
    // hence 1 in the low and in the top byte.
    EXPECT_EQ(c->mStage[0], 3u | 1u << 8 | 1u << 16 | 1u << 24);
    EXPECT_EQ(c->mStage[1], 1u | 1u << 24);
    // The first word means item 1, slot 6, register 2, or 0x08001801. The pixel word at the end
    // names item 0 again: CBScene is shared between the stages as an item but has its own binding
    // word, with register 0 and not 3.
    const u32 expected[] = {1 | S_POINT << 10 | 2u << 26, 2 | T_BASE << 10 | 2u << 26, 0 | CB_SCENE << 10 | 3u << 26,
                            0 | CB_SCENE << 10};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(c->mpBindingWords[i], expected[i]) << i;
    EXPECT_NE(c->mpInputLayout, nullptr);
    EXPECT_EQ(shader->getShaderCount(), 1u);
    EXPECT_EQ(shader->getCacheCount(), 3u);  // vertex, pixel, layout

    // A second request with the same vertex program and layout set shares
    // the layout; a discarding pixel stage sets bit 9.
    blobs[1] = {psDiscard.data(), static_cast<u32>(psDiscard.size()), 0x23};
    const sShader2::Combination* d = shader->createCombination(3, 4, blobs, selectors, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mOutputFlags, 0x305u);
    EXPECT_EQ(d->mpInputLayout, c->mpInputLayout);
    EXPECT_EQ(d->mpShader[0], c->mpShader[0]);
    // Only the discarding pixel program is new, as its blob has the key 0x23. The vertex program
    // and the layout come from the cache, so the count rises from 3 to 4.
    EXPECT_EQ(shader->getCacheCount(), 4u);
    // The area flag keeps its own entries.
    const sShader2::Combination* e = shader->createCombination(5, 6, blobs, selectors, true);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->mpInputLayout, c->mpInputLayout);

    // A stage whose program cannot be made is no combination.
    sShader2::Blob wrong[6] = {{ps.data(), static_cast<u32>(ps.size()), 0x44}};
    EXPECT_EQ(shader->createCombination(7, 8, wrong, selectors, false), nullptr);
    const u32 shaders = shader->getShaderCount();
    std::vector<u8> broken = vs;
    // Damaging the first byte makes the blob unreadable. The record count is taken just before, to
    // show that a failed request leaves no record behind.
    broken[0] ^= 1;
    sShader2::Blob bad[6] = {{broken.data(), static_cast<u32>(broken.size()), 0x45}};
    EXPECT_EQ(shader->createCombination(9, 10, bad, selectors, false), nullptr);
    EXPECT_EQ(shader->getShaderCount(), shaders);
}

TEST_F(CombinationTest, StageProgramsAreCachedPerStageKeyAndArea) {
    using platform::shader::Stage;
    sShader2* s = shader;
    // Each stage's cached factory, named.
    auto create = [s](Stage stage, const sShader2::Blob* b, bool area) -> platform::gpu::Shader* {
        // The switch has no default, so a compiler can warn when a stage is added. The return
        // after it covers values outside the enumeration.
        switch (stage) {
            case Stage::Vertex: return s->createVertexShader(b, area);
            case Stage::Pixel: return s->createPixelShader(b, area);
            case Stage::Geometry: return s->createGeometryShader(b, area);
            case Stage::Hull: return s->createHullShader(b, area);
            case Stage::Domain: return s->createDomainShader(b, area);
            case Stage::Compute: return s->createComputeShader(b, area);
        }
        return nullptr;
    };
    u32 entries = shader->getCacheCount();
    for (Stage stage : {Stage::Vertex, Stage::Pixel, Stage::Geometry, Stage::Hull, Stage::Domain, Stage::Compute}) {
        const std::vector<u8> bytes = blob(stage);
        const sShader2::Blob b{bytes.data(), static_cast<u32>(bytes.size()), 0x900 + static_cast<u32>(stage)};
        platform::gpu::Shader* first = create(stage, &b, false);
        ASSERT_NE(first, nullptr) << static_cast<u32>(stage);
        EXPECT_EQ(first->stage(), stage);
        EXPECT_EQ(create(stage, &b, false), first);
        EXPECT_NE(create(stage, &b, true), first);
        // The three requests above add two entries, one for the root and one for the area; the
        // repeated one is answered from the cache. The macro evaluates its arguments once, so
        // entries advances by 2 per stage.
        EXPECT_EQ(shader->getCacheCount(), entries += 2);
        EXPECT_EQ(create(stage, nullptr, false), nullptr);
        // The key of this empty blob is already cached for the same stage. Null is still expected,
        // so a blob without code must be turned away before the cache is asked.
        const sShader2::Blob empty{nullptr, 0, b.mKey};
        EXPECT_EQ(create(stage, &empty, false), nullptr);
    }
    EXPECT_EQ(shader->getCacheCount(), entries);

    // The direct factories make a new object on every call and keep none.
    using Make = platform::gpu::Shader* (sShader2::*)(const sShader2::Blob*) const;
    const std::pair<Stage, Make> made[] = {{Stage::Vertex, &sShader2::newVertexShader},
                                           {Stage::Pixel, &sShader2::newPixelShader},
                                           {Stage::Geometry, &sShader2::newGeometryShader}};
    for (auto [stage, make] : made) {
        const std::vector<u8> bytes = blob(stage);
        const sShader2::Blob b{bytes.data(), static_cast<u32>(bytes.size()), 0x990};
        // Both calls use the same key and still return different objects. The caller owns them and
        // must release each one, as the cache holds no reference.
        platform::gpu::Shader* one = (shader->*make)(&b);
        platform::gpu::Shader* two = (shader->*make)(&b);
        ASSERT_TRUE(one && two);
        EXPECT_NE(one, two);
        EXPECT_EQ(one->stage(), stage);
        one->release();
        two->release();
        EXPECT_EQ((shader->*make)(nullptr), nullptr);
        const sShader2::Blob empty{nullptr, 0, 0x990};
        EXPECT_EQ((shader->*make)(&empty), nullptr);
    }
    EXPECT_EQ(shader->getCacheCount(), entries);
}

// Adds cache files to the fixture: files that hold programs together with a record of the key they
// were built for.
class CacheFileTest : public CombinationTest {
protected:
    // A cache file for TMain pass 1 with FSlot bound to FRef and a texture
    // variant; keys from the running system.
    rShaderCacheWriter writer() {
        // The bindings are changed just long enough to take the key and are then restored, so a
        // test that wants this combination has to set them again itself.
        bind(F_SLOT, F_REF);
        bindings[T_BASE].mKey = 0x77;
        const u32 selectors[4] = {id(VF_POS), 0, 0, 0};
        const auto k = key(T_MAIN, 1, selectors, 0x21);
        bind(F_SLOT, F_SLOT);
        bindings[T_BASE].mKey = 0;
        rShaderCacheWriter w;
        // The keys and the selectors are stored twice, once in the file's header and once in its
        // key record. They start out equal, so a test can alter one copy alone.
        w.mFnv = w.mRecordFnv = k.first;
        w.mCrc = w.mRecordCrc = k.second;
        w.mSelectors[0] = w.mRecordSelectors[0] = hashOf("VFPos") << 12;
        w.mLayoutSet = 0x5E7;
        w.mPrograms[0] = {blob(platform::shader::Stage::Vertex), 0x11};
        w.mPrograms[1] = {blob(platform::shader::Stage::Pixel), 0x22};
        w.mTechniqueHash = hashOf("TMain") << 12;
        w.mExtra = 0x21;
        w.mPass = 1;
        // Each pair names an object by hash and gives its value: a function hash for FSlot, the
        // variant word for tBase, and four data words for CBScene. No slot numbers are stored, so
        // the loader must find the objects by their hashes.
        w.mPairs = {{hashOf("FSlot") << 12, hashOf("FRef") << 12, {}},
                    {hashOf("tBase") << 12, 0x77, {}},
                    {hashOf("CBScene") << 12, 0, {1, 2, 3, 4}}};
        return w;
    }

    // Signing works on the finished bytes, so it comes after writing. It also depends on the
    // running system: the digest covers the sources behind the technique, and a file signed under
    // one package may be refused under another.
    std::vector<u8> signedFile(const rShaderCacheWriter& w) {
        std::vector<u8> out;
        EXPECT_TRUE(w.write(&out));
        EXPECT_TRUE(rShaderCacheWriter::sign(&out));
        return out;
    }

    // Each call uses a new cache object, so a refused file cannot affect the next one.
    bool loads(const std::vector<u8>& b) {
        rShaderCache cache;
        return cache.loadFromMemory(b.data(), static_cast<u32>(b.size()));
    }
};

TEST_F(CacheFileTest, DynamicLoadingBuildsFromCacheFiles) {
    const rShaderCacheWriter w = writer();
    const std::vector<u8> file = signedFile(w);
    ASSERT_TRUE(loads(file));

    // Neither package nor file: null, nothing added.
    shader->setDynamicShaderLoading(true);
    bind(F_SLOT, F_REF);
    bindings[T_BASE].mKey = 0x77;
    const u32 selectors[4] = {id(VF_POS), 0, 0, 0};
    EXPECT_EQ(shader->getCombination(id(T_MAIN), 1, bindings.data(), selectors, 0x21, 0), nullptr);
    EXPECT_EQ(shader->getShaderCount(), 0u);

    char path[128];
    ASSERT_TRUE(shader->makeCachePath(path, sizeof path, false, w.mFnv, w.mCrc));
    // The resource path uses backslashes and has no extension. On disk it lies below nativeDX11
    // with the ending .sch and forward slashes.
    std::string file_path = std::string("nativeDX11/") + path + ".sch";
    for (char& ch : file_path)
        if (ch == '\\') ch = '/';
    ASSERT_TRUE(tree.write(file_path, std::string(file.begin(), file.end())));
    // This is the request that failed above, so a miss must not be remembered in a way that hides
    // a file written later. No package supplies a record here, so the flags 0x105 come from the
    // programs' reflection.
    const sShader2::Combination* c = shader->getCombination(id(T_MAIN), 1, bindings.data(), selectors, 0x21, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mOutputFlags, 0x105u);
    EXPECT_EQ(shader->getShaderCount(), 1u);
    // Asked again: the record of the list, no second one.
    EXPECT_EQ(shader->getCombination(id(T_MAIN), 1, bindings.data(), selectors, 0x21, 0), c);
    EXPECT_EQ(shader->getShaderCount(), 1u);
    // Records and device objects of the root stay over an area change.
    shader->changeAreaPackage("Stage1");
    EXPECT_EQ(shader->getShaderCount(), 1u);
}

TEST_F(CacheFileTest, RefusedFilesAndTheirDescription) {
    const rShaderCacheWriter good = writer();
    std::vector<u8> file = signedFile(good);
    rShaderCache cache;
    ASSERT_TRUE(cache.loadFromMemory(file.data(), static_cast<u32>(file.size())));
    // The text prints the CRC before the FNV and gives the technique by name with its pass. FSlot
    // and tBase appear as hash and value, while the constant block appears as its hash alone.
    EXPECT_EQ(shader->describeKeyRecord("invalid", cache.getKeyRecord()), [&] {
        char text[256];
        std::snprintf(text, sizeof text,
                      "[SHADERKEY]:DX11\\invalid:%08x%08x-0009-0050-0003:TMain-1:%08x-00000000-00000000-"
                      "00000000:00000021:%08x-%08x:%08x-00000077:%08x",
                      good.mCrc, good.mFnv, hashOf("VFPos") << 12, hashOf("FSlot") << 12, hashOf("FRef") << 12,
                      hashOf("tBase") << 12, hashOf("CBScene") << 12);
        return std::string(text);
    }());

    struct Case {
        const char* what;
        void (*change)(rShaderCacheWriter&);
    };
    // Each change is made before writing and signing, so the altered field is what the loader has
    // to object to. FMain is a function and not a technique, tBase is no vertex format, and pass 5
    // is beyond TMain's three.
    const Case cases[] = {
        {"object no longer in the package",
         [](rShaderCacheWriter& w) { w.mPairs[0].mObjectHash = hashOf("FGone") << 12; }},
        {"function no longer resolves", [](rShaderCacheWriter& w) { w.mPairs[0].mValue = hashOf("FGone") << 12; }},
        {"selector without a layout", [](rShaderCacheWriter& w) { w.mRecordSelectors[1] = hashOf("tBase") << 12; }},
        {"keys not reproduced", [](rShaderCacheWriter& w) { w.mRecordFnv ^= 1; }},
        {"technique not one", [](rShaderCacheWriter& w) { w.mTechniqueHash = hashOf("FMain") << 12; }},
        {"pass past the technique", [](rShaderCacheWriter& w) { w.mPass = 5; }},
        {"record kind", [](rShaderCacheWriter& w) { w.mRecordKind = 8; }},
    };
    for (const Case& c : cases) {
        rShaderCacheWriter w = good;
        c.change(w);
        std::vector<u8> out;
        ASSERT_TRUE(w.write(&out));
        // Unlike in signedFile(), the result of signing is not checked, because the changed record
        // may name objects that do not exist. The test rests on the load alone.
        rShaderCacheWriter::sign(&out);
        EXPECT_FALSE(loads(out)) << c.what;
    }
    // Offsets and sizes against the file.
    struct Patch {
        const char* what;
        u32 pos;
        u32 value;
    };
    // These patches go into bytes that are already signed. In the pair count case the low half
    // stays 1, the pass number the writer stored, and only the high half becomes 0xFFFF.
    const Patch patches[] = {
        {"program past the end", 0x2C + 8, static_cast<u32>(file.size()) - 4},
        {"record size", rShaderCache::kKeyRecordOffset + 12, 64},
        {"pair count past the end", rShaderCache::kKeyRecordOffset + 44, 1 | 0xFFFFu << 16},
        {"block data past the end", rShaderCache::kKeyRecordOffset + 52 + 16, static_cast<u32>(file.size())},
        {"version", 4, 53 | 35u << 16},
        {"digest", 0x74, 0},
    };
    for (const Patch& p : patches) {
        std::vector<u8> bad = file;
        put32(bad, p.pos, p.value);
        EXPECT_FALSE(loads(bad)) << p.what;
    }

    // A callee whose source changed: the digest no longer matches.
    delete shader;
    // FMain calls FLeaf, whose source hash goes from 0x300 to 0x301. No key contains that hash, so
    // the file would still be found under the same name; only the digest shows that it is stale.
    // Signing again under the new package makes the same bytes load.
    W changed = shaderPackage(0x301);
    install(changed);
    shader = new sShader2();
    EXPECT_FALSE(loads(file));
    EXPECT_TRUE(rShaderCacheWriter::sign(&file));
    EXPECT_TRUE(loads(file));
}

// A pass without a program draws nothing: the standard error names it once
// for its key, the technique and the output encoding, and a pass that has
// its program says nothing.
TEST_F(CombinationTest, APassWithoutAProgramIsReportedOnceForItsKey) {
    // The only record is for pass 0 with an extra word of 0. The non-zero extra words below
    // therefore give keys that are not in the package.
    installArchive("root", package({key(T_MAIN, 0)}));
    restart();
    testing::internal::CaptureStderr();
    EXPECT_NE(shader->getCombination(id(T_MAIN), 0, bindings.data(), nullptr, 0, 0), nullptr);
    // Six failing requests over two keys must give two lines, one for each key and not one for
    // each call. The extra word is printed in decimal as the output encoding, so 0x3C appears as
    // 60 and 0x3D as 61.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shader->getCombination(id(T_MAIN), 0, bindings.data(), nullptr, 0x3C, 0), nullptr);
        EXPECT_EQ(shader->getCombination(id(T_MAIN), 0, bindings.data(), nullptr, 0x3D, 0), nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = said.find("sShader2: no program for TMain pass 0"); at != std::string::npos;
         at = said.find("sShader2: no program for TMain pass 0", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << said;
    EXPECT_NE(said.find("(output encoding 60, vertex formats none"), std::string::npos) << said;
    EXPECT_NE(said.find("(output encoding 61, vertex formats none"), std::string::npos) << said;
}
