/*
 * These tests fill material objects straight from parameter records, without a file. setParameters
 * takes in the records and the constant data, sorts the records into one list per kind and takes
 * references on the objects they name; the setters, lookups, binding and cloning then work on that
 * private state. Texture and sampler counts are compared around each step to show who holds a
 * reference. Input that does not fit is refused as a whole and leaves the material empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/device/Texture.h"
#include "testing/MaterialFixture.h"

namespace material_object_test {

using namespace materialtest;
using Parameter = nDraw::Material::Parameter;

namespace {

class MaterialObject : public MaterialFixture {
protected:
    // A kind-1 record of object index `index` over the words of `data`.
    static Parameter constant(u32 index, const std::vector<u32>& data) {
        Parameter p;
        p.mWord0 = index << 20 | nDraw::Material::PARAM_CONSTANT;
        // The record holds a bare pointer into the vector, which must stay alive and must not grow
        // until setParameters has taken the data.
        p.mValue = reinterpret_cast<uintptr_t>(data.data());
        return p;
    }
    static Parameter record(u32 kind, u32 index, uintptr_t value = 0) {
        Parameter p;
        // The object index starts at bit 20 and the kind sits in the low bits of the same word.
        p.mWord0 = index << 20 | kind;
        p.mValue = value;
        return p;
    }
    // The new texture starts with one reference, which belongs to the test and has to be released
    // by it.
    nDraw::Texture* texture() { return new nDraw::Texture(16, 1, 1, 14, 0, 0, nullptr, nullptr); }
};

// Rows and columns are stored less one in two bits each, so both must be 1 to 4; a 0 would wrap
// and set every bit above. selector(2, 4, 4) is 0x100 + 0xC00 + 0x4000 = 0x4D00.
u32 selector(u32 rows, u32 cols, u32 offset) { return (rows - 1) << 8 | (cols - 1) << 10 | offset << 12; }

}  // namespace

TEST_F(MaterialObject, DefaultsWithoutTheConstantBlockAndTheIdBits) {
    nDraw::Material m;
    // The 5s are there to be overwritten: without a constant block the getter still has to fill in
    // 0, just as the colour getter fills in white.
    f32 colour[4], uv[2] = {5, 5};
    m.getBaseColor(colour);
    for (f32 c : colour) EXPECT_EQ(c, 1.0f);
    m.getUVScale(uv);
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 0.0f);
    const f32 red[4] = {1, 0, 0, 1};
    m.setBaseColor(red);  // nothing to write into
    EXPECT_EQ(m.mFlags1, 0xB2002800u);
    EXPECT_EQ(m.mFlags2, 1u << 30);
    m.setID(0x1FF);
    // The id is cut to 8 bits. It is stored from bit 22 up to bit 29, right below the flag in bit
    // 30.
    EXPECT_EQ(m.getID(), 0xFFu);
    EXPECT_EQ(m.mFlags2, 0xFFu << 22 | 1u << 30);
    EXPECT_EQ(m.mBlendState, shader->getDefaults()[371].mValue);
    EXPECT_EQ(m.mDepthStencilState, shader->getDefaults()[423].mValue);
}

TEST_F(MaterialObject, WritersStayInsideTheConstantData) {
    std::vector<u32> data(16, 0);
    nDraw::Material m;
    Parameter p = constant(kConstants, data);
    ASSERT_TRUE(m.setParameters(&p, 1, reinterpret_cast<const u8*>(data.data()), 64, true));
    const u32 words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const u32 id = shader->getObjectId(kConstants);
    // This points at the material's copy, so writes by the setters show up here and not in the
    // source vector.
    auto* own = reinterpret_cast<const u32*>(m.getConstantData(id));
    ASSERT_NE(own, nullptr);
    m.setMatrix(id, selector(2, 4, 4), words);
    EXPECT_EQ(std::vector<u32>(own + 4, own + 12), (std::vector<u32>{1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<u32> zero(16, 0);
    // The words are cleared so that the gaps left by the next write can be told from values of the
    // first.
    std::memcpy(const_cast<u32*>(own), zero.data(), 64);
    // Rows start four words apart while the source is packed: source word 3, the value 4, goes to
    // word 8, and words 7 and 11 stay untouched.
    m.setMatrix(id, selector(2, 3, 4), words);
    EXPECT_EQ(std::vector<u32>(own + 4, own + 12), (std::vector<u32>{1, 2, 3, 0, 4, 5, 6, 0}));
    // Past the 16 words: nothing is written.
    m.setMatrix(id, selector(2, 4, 9), words);
    m.setVector(id, selector(1, 4, 13), words);
    m.setFloat(id, selector(1, 1, 1023), 2.0f);
    EXPECT_EQ(own[13], 0u);
    // Word 15 is the last one in the block and is still accepted.
    m.setInt(id, selector(1, 1, 15), 9);
    EXPECT_EQ(own[15], 9u);
    // Base colour and the UV transform.
    const f32 colour[4] = {0.5f, 0.25f, 1, 0};
    m.setBaseColor(colour);
    f32 back[4];
    m.getBaseColor(back);
    EXPECT_EQ(back[1], 0.25f);
    const f32 scale[2] = {2, 3}, offset[2] = {4, 5};
    m.setUVScale(scale);
    m.setUVOffset(offset);
    f32 u[2];
    m.getUVOffset(u);
    EXPECT_EQ(u[1], 5.0f);
    f32 w13;
    std::memcpy(&w13, own + 13, 4);
    // Scale and offset do not overlap: after both writes word 13 still holds the second scale
    // value.
    EXPECT_EQ(w13, 3.0f);
    // The source is not touched.
    EXPECT_EQ(data[4], 0u);
}

TEST_F(MaterialObject, TexturesAndObjectsHoldOneReference) {
    nDraw::Texture* a = texture();
    nDraw::Texture* b = texture();
    const uintptr_t sampler = shader->getDefaults()[kSampler].mValue;
    const s32 samplers = samplerRefs();
    Parameter recs[] = {record(3, kBaseTexture, reinterpret_cast<uintptr_t>(a)), record(2, kSampler, sampler)};
    {
        // The inner scope destroys the material before the last counts, so they also test what its
        // destructor gives back.
        nDraw::Material m;
        ASSERT_TRUE(m.setParameters(recs, 2, nullptr, 0, true));
        // One reference is the test's and one the material's.
        EXPECT_EQ(a->getRefCount(), 2);
        EXPECT_EQ(samplerRefs(), samplers + 1);
        // Setting the texture that is already bound succeeds and leaves the count as it was.
        EXPECT_TRUE(m.setTexture(nDraw::Material::kBaseTextureId, a));
        EXPECT_EQ(a->getRefCount(), 2);
        m.setBaseTexture(b);
        EXPECT_EQ(m.getBaseTexture(), b);
        EXPECT_EQ(a->getRefCount(), 1);
        EXPECT_EQ(b->getRefCount(), 2);
        // The material has no record for this slot. The setters replace the value of an existing
        // record and do not add one.
        EXPECT_FALSE(m.setTexture(shader->getObjectId(kSecondTexture), a));
        EXPECT_TRUE(m.setObject(shader->getObjectId(kSampler), shader->getObjectId(kSampler)));
        EXPECT_EQ(samplerRefs(), samplers + 1);
        nDraw::Texture* out[4];
        // The sampler record is not counted among the textures.
        EXPECT_EQ(m.collectTextures(out, 4), 1u);
        nDraw::Material* copy = m.clone();
        ASSERT_NE(copy, nullptr);
        // A clone takes its own reference on each object, so either material can be released
        // first.
        EXPECT_EQ(b->getRefCount(), 3);
        EXPECT_EQ(samplerRefs(), samplers + 2);
        EXPECT_EQ(copy->getBaseTexture(), b);
        copy->release();
        EXPECT_EQ(b->getRefCount(), 2);
    }
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(samplerRefs(), samplers);
    a->release();
    b->release();
}

TEST_F(MaterialObject, ListsAreSortedAndSearchedByObjectIndex) {
    for (u32 n : {1u, 2u, 3u, 7u}) {
        std::vector<Parameter> recs;
        // 5 shares no factor with any of these counts, so this gives every index once in mixed
        // order; for 7 it runs 100, 150, 130, 110, 160, 140, 120.
        for (u32 i = 0; i < n; ++i) recs.push_back(record(0, 100 + 10 * ((i * 5) % n)));
        // A record of another kind is added to show that it goes into its own list and does not
        // disturb the sorted one.
        recs.push_back(record(1, 5));
        nDraw::Material m;
        ASSERT_TRUE(m.setParameters(recs.data(), static_cast<u32>(recs.size()), nullptr, 0, true));
        EXPECT_EQ(m.getListCount(0), n);
        EXPECT_EQ(m.getListCount(1), 1u);
        for (u32 i = 0; i < n; ++i) {
            const Parameter* p = m.findParameter(0, 100 + 10 * i);
            ASSERT_NE(p, nullptr) << n << " " << i;
            EXPECT_EQ(p->objectIndex(), 100 + 10 * i);
            // These indices fall between two entries or, for the last i, above the largest, so a
            // search has to end without a match.
            EXPECT_EQ(m.findParameter(0, 105 + 10 * i), nullptr);
            if (i > 0) {
                EXPECT_LT(m.getParameters()[m.getListEntry(0, i - 1)].objectIndex(),
                          m.getParameters()[m.getListEntry(0, i)].objectIndex());
            }
        }
        EXPECT_EQ(m.findParameter(0, 1), nullptr);
        EXPECT_EQ(m.findParameter(2, 100), nullptr);
    }
    // The limit is 511 records, so this is one too many, and the refusal leaves no partial list.
    std::vector<Parameter> many(512, record(0, 1));
    nDraw::Material m;
    EXPECT_FALSE(m.setParameters(many.data(), 512, nullptr, 0, true));
    EXPECT_EQ(m.getParameterCount(), 0u);
}

TEST_F(MaterialObject, BindsEveryRecordIntoTheTable) {
    Parameter recs[] = {record(0, 7, 0x1000), record(2, 9, 0)};
    recs[0].mId = 0xABC;
    nDraw::Material m;
    ASSERT_TRUE(m.setParameters(recs, 2, nullptr, 0, true));
    // The tables are filled with 1, so the 0 expected in entry 9 shows that a record with a null
    // value is written and not skipped.
    std::vector<uintptr_t> values(16, 1);
    std::vector<u32> ids(16, 1);
    u32 key = 0x10;
    m.bindParameters(values.data(), ids.data(), 16, &key);
    EXPECT_EQ(values[7], 0x1000u);
    EXPECT_EQ(ids[7], 0xABCu);
    EXPECT_EQ(values[9], 0u);
    // The key is updated rather than replaced: the incoming 0x10 is still part of the result.
    EXPECT_EQ(key, 0x13u);
}

TEST_F(MaterialObject, AGeneratedTextureRecordBecomesItsFunctionBindingAndATextureRecord) {
    std::vector<u32> data(16, 0);
    Parameter p[3] = {record(nDraw::Material::PARAM_GENERATED, kSlot), constant(kConstants, data),
                      record(nDraw::Material::PARAM_OBJECT, kSampler, shader->getDefaults()[kSampler].mValue)};
    p[0].mId = shader->getObjectId(kFunctionA);
    nDraw::Material m;
    ASSERT_TRUE(m.setParameters(p, 3, reinterpret_cast<const u8*>(data.data()), 64, true));
    // Three records go in and four come out, because the generated one is split into a function
    // record at its own slot and a texture record for what that function fills.
    ASSERT_EQ(m.getParameterCount(), 4u);
    ASSERT_EQ(m.getListCount(nDraw::Material::PARAM_FUNCTION), 1u);
    ASSERT_EQ(m.getListCount(nDraw::Material::PARAM_TEXTURE), 1u);
    EXPECT_EQ(m.getParameters()[m.getListEntry(0, 0)].objectIndex(), kSlot);
    ASSERT_EQ(m.getGeneratedCount(), 1u);
    // The number of generated textures is also kept in four bits of the flags, from bit 18.
    EXPECT_EQ((m.mFlags2 >> 18) & 0xFu, 1u);
    const nDraw::Material::Generated* g = m.getGenerated(0);
    ASSERT_NE(g->mpTexture, nullptr);
    EXPECT_EQ(g->mCount, 4u);
    const Parameter& t = m.getParameters()[m.getListEntry(3, 0)];
    EXPECT_EQ(t.mValue, reinterpret_cast<uintptr_t>(g->mpTexture));
    EXPECT_EQ(t.mId & ~0xFFFu, 0xEEB08000u);  // the first two-dimensional one
    // The pointer in the Generated entry adds no reference of its own; the texture lives through
    // the parameter record.
    EXPECT_EQ(g->mpTexture->getRefCount(), 1);  // the record's
}

TEST_F(MaterialObject, GeneratedTexturesBeyondTheTablesAreRefused) {
    struct Case {
        const char* name;
        u32 count;
        u32 object;
        bool accepted;
    };
    const Case cases[] = {
        {"four of one dimension", 4, kSlot, true},
        {"five of one dimension", 5, kSlot, false},
        {"not a function", 1, kConstants, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All copies name the same object, so the limit of four is reached through the number of
        // textures and not through different slots.
        std::vector<Parameter> p(c.count, record(nDraw::Material::PARAM_GENERATED, c.object));
        nDraw::Material m;
        EXPECT_EQ(m.setParameters(p.data(), c.count, nullptr, 0, true), c.accepted);
        // Each accepted record turns into two, so four become 8; after a refusal both counts are
        // 0.
        EXPECT_EQ(m.getParameterCount(), c.accepted ? 2 * c.count : 0u);
        EXPECT_EQ(m.getGeneratedCount(), c.accepted ? c.count : 0u);
    }
    // The textures made before a refusal are gone (the device counts them at
    // the end of the test).
}

}  // namespace material_object_test
