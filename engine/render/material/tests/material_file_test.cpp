/*
 * These tests write complete material files into byte vectors, load them from memory and compare
 * the materials and textures that come out with what was written. They cover lookup by name, the
 * unpacking of record words, curve tables and the texture references a material takes. Refusals
 * are tested by changing one word of a file that is otherwise good, or by naming something that
 * cannot be resolved. Reference counts taken before and after show that a failed load followed by
 * unload leaves nothing held.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/device/Texture.h"
#include "engine/render/material/MaterialNull.h"
#include "testing/MaterialFixture.h"

namespace material_file_test {

using namespace materialtest;

namespace {

class MaterialFile : public MaterialFixture {};

// Overwrites one word at a byte offset, with no bounds check: at + 4 must lie within the file.
// memcpy allows any alignment.
void poke(std::vector<u8>& b, size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); }
u32 peek(const std::vector<u8>& b, size_t at) {
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The table generated for one curve record.
std::vector<f32> curve(rMaterialWriter::Texture t, bool* ok = nullptr) {
    rMaterialWriter w;
    w.mTextures.push_back(t);
    std::vector<u8> b;
    EXPECT_TRUE(w.build(&b));
    // The fill of -7 is a marker: an entry that later reads 0 was written by the generator and not
    // just left alone.
    std::vector<f32> table(rMaterial::kCurveTableSize, -7.0f);
    // The first texture record follows the 32-byte header, and the generator is handed the part
    // that starts 12 bytes into the record.
    const bool made = rMaterial::generateCurveTexture(table.data(), b.data() + 32 + 12);
    if (ok) *ok = made;
    return table;
}

}  // namespace

TEST_F(MaterialFile, FindsMaterialsByNameFirstOfEqualKeysElseTheDefault) {
    rMaterialWriter w = writer();
    // Two materials share this name with ids 3 and 4, so the id shows which one a lookup returned.
    w.add("skin", 3);
    w.add("cloth", 200);
    w.add("skin", 4);
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    rMaterial r;
    ASSERT_TRUE(loadInto(&r, bytes));
    EXPECT_EQ(r.getMaterialCount(), 3u);
    nDraw::Material* cloth = r.findMaterial("cloth");
    ASSERT_EQ(cloth, r.getMaterial(1));
    EXPECT_EQ(cloth->getID(), 200u);
    EXPECT_EQ(r.findMaterial("skin"), r.getMaterial(0));
    EXPECT_EQ(r.findMaterial("skin")->getID(), 3u);
    ASSERT_NE(rMaterial::getDefaultMaterial(), nullptr);
    // Names are compared with case. A miss gives the shared default material and not null, so
    // callers can use the result directly.
    EXPECT_EQ(r.findMaterial("Skin"), rMaterial::getDefaultMaterial());
    EXPECT_EQ(rMaterial::getDefaultMaterial()->mKindId, nDraw::MaterialNull::kKindId);
    EXPECT_EQ(r.findMaterial(nullptr), rMaterial::getDefaultMaterial());
    r.unload();
    // After unload a lookup by name still falls back to the default, while a lookup by index gives
    // null.
    EXPECT_EQ(r.findMaterial("skin"), rMaterial::getDefaultMaterial());
    EXPECT_EQ(r.getMaterial(0), nullptr);
    // A material id has 8 bits; 255 is the largest, and the writer refuses 256 before any loader
    // sees it.
    w.add("x", 256);
    EXPECT_FALSE(w.build(&bytes));
}

TEST_F(MaterialFile, AppliesTheRecordWords) {
    rMaterialWriter w = writer();
    w.add("m", 0x5A);
    w.mMaterials[0].mWordA = 1u << 29 | 1u << 30;
    // Each field has its own value, so a shift that is off by some bits shows up as a wrong number
    // in the checks below.
    w.mMaterials[0].mWordB = 0x12u | 0x34u << 8 | 1u << 20 | 5u << 21 | 9u << 24 | 2u << 29;
    w.mMaterials[0].mBlendFactor[1] = 0.5f;
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    rMaterial r;
    ASSERT_TRUE(loadInto(&r, bytes));
    const nDraw::Material* m = r.getMaterial(0);
    EXPECT_EQ(m->getStencilRef(), 0x12u);
    // Bit 20 and the three bits from 21 of the record word end up side by side: 1 | 5 << 1 = 11.
    EXPECT_EQ((m->mFlags1 >> 8) & 0xFu, 1u | 5u << 1);
    EXPECT_EQ((m->mFlags1 >> 14) & 0xFFu, 0x34u);
    EXPECT_EQ((m->mFlags1 >> 23) & 3u, 2u);
    EXPECT_EQ((m->mFlags1 >> 26) & 0x1Fu, 9u);
    EXPECT_EQ(m->mFlags1 >> 31, 1u);
    EXPECT_EQ(m->getID(), 0x5Au);
    // A material created without a file has this bit set, so the 0 comes from the loaded record.
    EXPECT_EQ((m->mFlags2 >> 30) & 1u, 0u);
    EXPECT_EQ(m->mFlags3, 1u);
    EXPECT_EQ(m->mBlendFactor[1], 0.5f);
    EXPECT_EQ(m->mBlendState, shader->getDefaults()[371].mValue);
    // Both the state pointer and its object id are kept, and the two must name the same object.
    EXPECT_EQ(m->mBlendId, shader->getObjectId(371));
}

TEST_F(MaterialFile, RefusesOtherVersionsStampsAndDamagedTables) {
    rMaterialWriter w = writer();
    w.add("skin");
    w.mMaterials[0].mParameters = {constants("CBFixed508", {1, 2, 3, 4})};
    std::vector<u8> good;
    ASSERT_TRUE(w.build(&good));
    // Record positions depend on what the writer laid out, so they are read from the good file:
    // byte 24 leads to the material table, and word 52 of a record to its parameter block.
    const u32 rec = peek(good, 24);
    const u32 block = peek(good, rec + 52);
    const struct {
        const char* what;
        size_t at;
        u32 value;
    } cases[] = {
        {"magic", 0, 0x58585858u},
        {"version 33", 4, 33},
        {"version 35", 4, 35},
        {"stamp one bit off", 16, kStamp ^ 0x100u},
        {"material count", 8, 1000},
        {"texture count", 12, 1000},
        {"material table", 24, 0xFFFFFFF0u},
        {"parameter block offset", rec + 52, 0xFFFFFFF0u},
        {"parameter block size", rec + 8, 0x10000u},
        {"parameter count", rec + 24, 2},
        {"more than 511 parameters", rec + 24, 512},
        {"constant data offset", block + 4, 0x1000u},
        {"unknown bound object", block + 8, 0x12345000u},
        {"unknown blend state", rec + 12, 0x12345000u},
        {"class that is no material", rec, rMaterial::DTI.getId()},
        {"class that does not exist", rec, 0x1234567u},
        {"animation block", rec + 56, 0xFFFFFFF0u},
    };
    for (auto c : cases) {
        // Every case damages a fresh copy, so a refusal can be traced to that one word.
        std::vector<u8> f = good;
        poke(f, c.at, c.value);
        rMaterial r;
        EXPECT_FALSE(loadInto(&r, f)) << c.what;
        // unload must also work after a failed load and leave no materials behind.
        r.unload();
        EXPECT_EQ(r.getMaterialCount(), 0u) << c.what;
    }
    rMaterial r;
    // 20 bytes end inside the 32-byte header. The same object then loads the good file, so a
    // refusal does not spoil it for later use.
    EXPECT_FALSE(loadInto(&r, std::vector<u8>(good.begin(), good.begin() + 20)));
    EXPECT_TRUE(loadInto(&r, good));
}

TEST_F(MaterialFile, GeneratesCurveTables) {
    rMaterialWriter::Texture t;
    t.mCurveType = 1;
    t.mWidth = 256;
    std::vector<f32> table = curve(t);
    // 128 samples of t, then 128 differences of 1/128.
    EXPECT_FLOAT_EQ(table[0], 0.0f);
    EXPECT_FLOAT_EQ(table[127], 127.0f / 128.0f);
    // The second half holds v(i + 1) - v(i); the last entry is v(1) - v(127/128) = 1/128, so the
    // curve is also evaluated at its end point.
    for (u32 i = 128; i < 256; ++i) EXPECT_NEAR(table[i], 1.0f / 128.0f, 1e-6f) << i;
    EXPECT_EQ(table[256], 0.0f);

    t.mWidth = 7;  // c = 3: six values, the rest zeroed
    table = curve(t);
    EXPECT_NEAR(table[2], 2.0f / 3.0f, 1e-6f);
    // With c = 3, entry 5 is v(1) - v(2/3) = 1/3. The odd seventh texel belongs to neither half.
    EXPECT_NEAR(table[5], 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(table[6], 0.0f);

    t.mCurveType = 4;
    t.mP = 0.04f;
    t.mMin = 2.0f;
    t.mMax = 4.0f;
    t.mWidth = 64;
    table = curve(t);
    EXPECT_FLOAT_EQ(table[0], 4.0f);
    EXPECT_LT(table[31], table[0]);
    // The curve falls from mMax towards mMin but has not yet come down to 2 + (4 - 2) * 0.04 =
    // 2.08 at the last sample.
    EXPECT_GT(table[31], 2.0f + 2.0f * 0.04f);

    rMaterialWriter::Texture k;
    k.mCurveType = 5;
    k.mWidth = 2;  // c = 1: the sample at 0, then v(1) - v(0)
    // 65535 is the 16-bit form of 1, so the curve climbs from 0 at the first key to 1, and the
    // difference is 1.
    for (u32 i = 1; i < 8; ++i) k.mKeyX[i] = k.mKeyY[i] = 65535;
    table = curve(k);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 1.0f);

    k.mFormat = 2;  // other formats: zeroed data
    table = curve(k);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(table[i], 0.0f);

    // Widths and levels the device would read past the table with (every
    // level in turn; level count 0 is the whole chain), or that the width
    // does not have.
    for (auto [width, levels] : {std::pair<s32, u32>{0, 1}, {-4, 1}, {513, 1}, {512, 2}, {512, 0}, {300, 3}, {4, 4}}) {
        // The level sums decide: 512 + 256 = 768 and 300 + 150 + 75 = 525 are more than the 512
        // texels that fit, and width 4 has three levels (4, 2, 1), not four.
        rMaterialWriter::Texture bad;
        bad.mWidth = width;
        bad.mLevels = levels;
        bool ok = true;
        curve(bad, &ok);
        EXPECT_FALSE(ok) << width << " " << levels;
    }
    // Chains that fit: 256 + 128, 64 + 32, 256 down to 1 (511 texels).
    for (auto [width, levels] : {std::pair<s32, u32>{256, 2}, {64, 2}, {256, 0}, {512, 1}, {4, 3}}) {
        rMaterialWriter::Texture fits;
        fits.mCurveType = 1;
        fits.mWidth = width;
        fits.mLevels = levels;
        // Starts as the opposite of the expected answer, so a result that was never stored would
        // fail the check.
        bool ok = false;
        const std::vector<f32> made = curve(fits, &ok);
        EXPECT_TRUE(ok) << width << " " << levels;
        // Sample 1 of width / 2 samples is 2 / width; width 4 gives 0.5.
        EXPECT_NEAR(made[1], 2.0f / static_cast<f32>(width), 1e-6f) << width << " " << levels;
    }
    EXPECT_EQ(curve(t)[0], 4.0f);
}

// The level count must reach the device texture too, not just pass the check on the table size.
TEST_F(MaterialFile, CurveTexturesKeepTheirLevels) {
    rMaterialWriter w = writer();
    rMaterialWriter::Texture t;
    t.mCurveType = 1;
    t.mWidth = 256;
    t.mLevels = 2;
    w.mTextures = {t};
    w.add("m");
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    rMaterial r;
    ASSERT_TRUE(loadInto(&r, bytes));
    nDraw::Texture* made = r.getGeneratedTexture(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getWidth(), 256u);
    EXPECT_EQ(made->getLevelCount(), 2u);
}

TEST_F(MaterialFile, BindsTexturesByIndexOrTheSlotDefault) {
    rMaterialWriter w = writer();
    rMaterialWriter::Texture t;
    t.mCurveType = 1;
    t.mWidth = 16;
    w.mTextures = {t, t};
    w.add("m");
    // Texture values count from 1: 2 means generated texture 1, and 0 means the shader's default
    // for that slot.
    w.mMaterials[0].mParameters = {param(3, "TexFixed843", "", 2), param(3, "tDetail", "", 0)};
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    {
        rMaterial r;
        ASSERT_TRUE(loadInto(&r, bytes));
        nDraw::Texture* second = r.getGeneratedTexture(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->getRefCount(), 2);  // the file's and the material's
        nDraw::Material* m = r.getMaterial(0);
        EXPECT_EQ(m->getBaseTexture(), second);
        const nDraw::Material::Parameter* slot = m->findParameter(3, kSecondTexture);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->mValue, shader->getDefaults()[kSecondTexture].mValue);
        EXPECT_EQ(slot->mId, shader->getDefaults()[kSecondTexture].mKey);
        // The test's own reference keeps the texture alive through unload, so the count of 1 shows
        // that the file and the material both let go.
        second->addRef();
        r.unload();
        EXPECT_EQ(second->getRefCount(), 1);
        second->release();
    }
    w.mMaterials[0].mParameters[0].mValue = 3;  // one past the count
    ASSERT_TRUE(w.build(&bytes));
    rMaterial r;
    EXPECT_FALSE(loadInto(&r, bytes));
}

TEST_F(MaterialFile, AFailedPostLoadGivesEveryReferenceBack) {
    const s32 before = samplerRefs();
    rMaterialWriter w = writer();
    w.add("a");
    w.add("b");
    w.mMaterials[0].mParameters = {param(2, "SLinear", "SLinear")};
    // The second material asks for a function that does not resolve, so the load fails after the
    // first material is complete.
    w.mMaterials[1].mParameters = {param(2, "SLinear", "SLinear"), param(0, "FSlot", "FMissing")};
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    {
        rMaterial r;
        EXPECT_FALSE(loadInto(&r, bytes));
        // The first material still holds its sampler; the failing one has kept none. unload
        // returns what is left.
        EXPECT_EQ(samplerRefs(), before + 1);
        r.unload();
        EXPECT_EQ(samplerRefs(), before);
    }
    w.mMaterials[1].mParameters.pop_back();
    ASSERT_TRUE(w.build(&bytes));
    rMaterial r;
    ASSERT_TRUE(loadInto(&r, bytes));
    EXPECT_EQ(samplerRefs(), before + 2);
    r.unload();
    EXPECT_EQ(samplerRefs(), before);
}

}  // namespace material_file_test
