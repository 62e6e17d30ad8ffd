// Draw-command caches built from hand-made captures over a package whose
// objects tell holes (no second name) from kept values, and whose technique
// pass reaches a function slot.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/device/Buffer.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/CommandCache.h"
#include "testing/ShaderFixture.h"

namespace command_cache_test {

namespace {

using nDraw::CommandCache;
using nDraw::CommandTag;
using shadertest::W;

// Positions in the package's object table, also used as binding slots on the draw context. They
// must stay below the table size set in SetUp and must not overlap the hole and function ranges
// below.
constexpr u32 kView = 349, kMaterial = 508, kSampler = 20, kTexture = 843;
constexpr u32 kTechnique = 30, kVertex = 31, kPixel = 32, kSlot = 33, kFunctionA = 34, kFunctionB = 35;
// Passes whose vertex function depends on 64 and on 63 further functions.
constexpr u32 kManyTechnique = 36, kManyVertex = 37, kFewTechnique = 38, kFewVertex = 39;
// Holes for the limit: constant blocks without a second name.
constexpr u32 kHoleBase = 100;
// Functions for the limit.
constexpr u32 kFunctionBase = 200;
constexpr u32 kTags = 1024;

// An object ID has the name hash above bit 12 and the table index in the low 12 bits, so the index
// must stay below 4096.
u32 idOf(const char* name, u32 index) { return shadertest::hashOf(name) << 12 | index; }

// Fixture that starts a small shader package, then offers helpers to hand-build a capture and turn
// it into a cache. A test usually calls capture, which writes fresh shared blocks and one record
// per sequence number, then build, then replays into tags and inspects the result there. The
// members rs, om, vb and rb point to the blocks of the latest capture.
class CommandCacheTest : public shadertest::ShaderFixture {
protected:
    void SetUp() override {
        shadertest::ShaderFixture::SetUp();
        W w;
        w.mStamp = 0x4343;
        // The highest index in use is 843; slots that no object fills stay marked empty.
        w.mObjects.resize(850);
        for (W::Object& o : w.mObjects) o.mEmpty = true;
        // Returns the stored object so that the caller can add the fields of its kind. The
        // reference stays good because the table is not resized afterwards. Leaving out the second
        // name is what makes a constant block a hole.
        auto set = [&](u32 i, u32 kind, const char* name, const char* second = "") -> W::Object& {
            W::Object& o = w.mObjects[i] = shadertest::object(kind, name);
            o.mSecondName = second;
            return o;
        };
        set(kView, rShader2::KIND_CONSTANT_BLOCK, "CBView").mBlockWords = 16;
        set(kMaterial, rShader2::KIND_CONSTANT_BLOCK, "CBMaterial", "material").mBlockWords = 16;
        set(kSampler, rShader2::KIND_SAMPLER, "SLinear", "sampler").mDesc = {0, 0, 0, 0, 0, 0, 0, 0};
        set(kTexture, rShader2::KIND_TEXTURE, "TexBase", "texture");
        w.mObjects[kVertex] = shadertest::function("VSModel", {kSlot});
        w.mObjects[kPixel] = shadertest::function("PSModel");
        w.mObjects[kSlot] = shadertest::function("FSlot");
        w.mObjects[kFunctionA] = shadertest::function("FA");
        w.mObjects[kFunctionB] = shadertest::function("FB");
        W::Object& t = set(kTechnique, rShader2::KIND_TECHNIQUE, "TModel");
        t.mPasses.resize(1);
        t.mPasses[0].mStage[0] = idOf("VSModel", kVertex);
        t.mPasses[0].mStage[1] = idOf("PSModel", kPixel);
        // The 33 hole names and 64 function names, 97 in all, fit without reallocation. Short
        // strings may keep their characters inside the string object, so a reallocation could
        // invalidate pointers already taken with c_str.
        names.reserve(100);
        for (u32 i = 0; i < 33; ++i) {
            names.push_back("CBHole" + std::to_string(i));
            set(kHoleBase + i, rShader2::KIND_CONSTANT_BLOCK, names.back().c_str()).mBlockWords = 4;
        }
        std::vector<u16> deps;
        for (u32 i = 0; i < 64; ++i) {
            names.push_back("FMany" + std::to_string(i));
            w.mObjects[kFunctionBase + i] = shadertest::function(names.back().c_str());
            deps.push_back(static_cast<u16>(kFunctionBase + i));
        }
        w.mObjects[kManyVertex] = shadertest::function("VSMany", deps);
        // VSMany lists 64 functions and counts as 65 with itself. Dropping one gives VSFew 63, so
        // it comes to exactly 64.
        deps.pop_back();
        w.mObjects[kFewVertex] = shadertest::function("VSFew", deps);
        W::Object& many = set(kManyTechnique, rShader2::KIND_TECHNIQUE, "TMany");
        many.mPasses.resize(1);
        many.mPasses[0].mStage[0] = idOf("VSMany", kManyVertex);
        W::Object& few = set(kFewTechnique, rShader2::KIND_TECHNIQUE, "TFew");
        few.mPasses.resize(1);
        few.mPasses[0].mStage[0] = idOf("VSFew", kFewVertex);
        ASSERT_NE(start(w), nullptr);

        // The draw context gets a raw pointer to these tags, so the vector must keep its size
        // while that range is in use.
        tags.assign(kTags, CommandTag{});
        draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        texture = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
        vertices = new nDraw::VertexBuffer(256, 0, nullptr);
        blend = new nDraw::BlendState(nDraw::BlendState::Desc{});
    }

    // Caches go first because they hold references to the resources below, and the base fixture is
    // torn down last, once the draw context and the resources have been let go.
    void TearDown() override {
        releaseCaches();
        draw.reset();
        // The casts give the list one element type, which the loop needs to deduce it.
        for (nDraw::Resource* r : {static_cast<nDraw::Resource*>(texture), static_cast<nDraw::Resource*>(vertices),
                                   static_cast<nDraw::Resource*>(blend)})
            r->release();
        shadertest::ShaderFixture::TearDown();
    }

    template <class T>
    T* alloc(u32 bytes = sizeof(T)) {
        // A larger byte count than the type's size makes room for records with a variable tail,
        // such as the bound values of a resource record.
        auto* p = static_cast<T*>(draw->allocCommand(bytes));
        EXPECT_NE(p, nullptr);
        // Fields that a test does not set are then null or 0.
        std::memset(static_cast<void*>(p), 0, bytes);
        return p;
    }

    // The blocks the draws of a capture share: render state, output merger,
    // vertices, and a resource record binding the view block (a hole), the
    // material block from frame memory, the sampler and the texture.
    void makeBlocks() {
        rs = alloc<nDraw::RenderStateBlock>();
        rs->colour[0] = texture->getRenderTargetView(0);
        rs->targetWord = 1;
        om = alloc<nDraw::OutputMergerBlock>();
        om->blend = blend;
        vb = alloc<nDraw::VertexBindingBlock>();
        vb->buffers[0] = vertices;
        rb = resources(combination);
    }

    // Binds one value per combination item, in item order. The record keeps a pointer to the
    // combination, so that must outlive the record's use.
    nDraw::ResourceBindingRecord* resources(const nDraw::ShaderCombination& c, u32 techniqueWord = kTechnique) {
        auto* r = alloc<nDraw::ResourceBindingRecord>(nDraw::ResourceBindingRecord::sizeFor(c.itemCount));
        r->combination = &c;
        r->second = techniqueWord;
        // Both constant blocks are written before the loop, because getBinding then returns the
        // addresses of these new blocks.
        viewBlock = draw->writeConstantBlock(kView);
        f32* material = draw->writeConstantBlock(kMaterial);
        // Values 1 to 16 let a replay test recognise the captured contents by the first and last
        // float.
        for (u32 i = 0; i < 16; ++i) material[i] = static_cast<f32>(i + 1);
        for (u32 i = 0; i < c.itemCount; ++i) {
            const u32 object = c.items[i];
            r->values()[i] =
                object == kTexture ? reinterpret_cast<uintptr_t>(texture) : draw->getBinding(object).mValue;
        }
        return r;
    }

    // The draws share blocks by pointer, so makeBlocks must have run first. The count differs per
    // sequence number, for example 9 for sequence 2, which lets a test tell the replayed draws
    // apart.
    nDraw::DrawRecord* record(u32 sequence, u32 kind = nDraw::CMD_DRAW_INDEXED) {
        auto* d = alloc<nDraw::DrawRecord>();
        d->header = nDraw::commandHeader(kind, sequence);
        d->renderState = rs;
        d->outputMerger = om;
        d->resources = rb;
        d->vertices = vb;
        d->count = 3 * (sequence + 1);
        return d;
    }

    // A capture of draws with these sequence numbers, keyed 100 + sequence.
    std::vector<CommandTag> capture(std::initializer_list<u32> sequences) {
        makeBlocks();
        std::vector<CommandTag> out;
        for (u32 s : sequences) out.push_back(CommandTag{100 + s, record(s)});
        return out;
    }

    // A cache that was made is remembered for release in TearDown; a refused capture just returns
    // null.
    CommandCache* build(const std::vector<CommandTag>& captured) {
        CommandCache* c = CommandCache::create(captured.data(), static_cast<u32>(captured.size()), *draw);
        if (c) caches.push_back(c);
        return c;
    }

    // Reads the fixture's own tag range, so it says nothing about draws recorded while another
    // range is set.
    const nDraw::DrawRecord* tagged(u32 i) const { return static_cast<const nDraw::DrawRecord*>(tags[i].record); }

    void releaseCaches() {
        for (CommandCache* c : caches) c->release();
        // Emptying the list keeps TearDown from releasing the same caches again after a test has
        // done so.
        caches.clear();
    }

    std::vector<std::string> names;
    std::vector<CommandTag> tags;
    std::unique_ptr<cDraw> draw;
    nDraw::Texture* texture = nullptr;
    nDraw::VertexBuffer* vertices = nullptr;
    nDraw::BlendState* blend = nullptr;
    nDraw::RenderStateBlock* rs = nullptr;
    nDraw::OutputMergerBlock* om = nullptr;
    nDraw::VertexBindingBlock* vb = nullptr;
    nDraw::ResourceBindingRecord* rb = nullptr;
    f32* viewBlock = nullptr;
    std::vector<CommandCache*> caches;

    // The order fixes the value indices the tests read: 0 view, 1 material, 2 sampler, 3 texture.
    // The array must stand before the combination, which takes its address during member
    // initialisation.
    const u32 items[4] = {kView, kMaterial, kSampler, kTexture};
    const nDraw::ShaderCombination combination{0, nullptr, {}, {}, nullptr, items, 4};
};

u32 align16(size_t n) { return static_cast<u32>((n + 15) & ~size_t{15}); }

}  // namespace

TEST_F(CommandCacheTest, SharedBlocksAreStoredOnceAndOnlyDrawRecordsAreKept) {
    std::vector<CommandTag> captured = capture({0, 1, 2});
    // A clear and a record written directly (bit 15) are left out.
    auto* clear = alloc<nDraw::ClearRecord>();
    clear->header = nDraw::commandHeader(nDraw::CMD_CLEAR, 3);
    captured.push_back(CommandTag{7, clear});
    nDraw::DrawRecord* direct = record(4);
    direct->header |= 0x8000;
    captured.push_back(CommandTag{7, direct});

    CommandCache* cache = build(captured);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getDrawCount(), 3u);
    // Each stored block is rounded up to 16 bytes on its own. The shared blocks count once, the
    // draw record three times, and the view block adds nothing because its contents are not kept.
    const u32 expected = align16(sizeof(nDraw::RenderStateBlock)) + align16(sizeof(nDraw::OutputMergerBlock)) +
        align16(nDraw::ResourceBindingRecord::sizeFor(4)) + 64 /* material block */ +
        align16(sizeof(nDraw::VertexBindingBlock)) + 3 * align16(sizeof(nDraw::DrawRecord));
    EXPECT_EQ(cache->getDataSize(), expected);
    EXPECT_EQ(cache->getHoleCount(), 1u);  // the view block
    // Texture, its target view, the blend state, the vertex buffer, the sampler.
    EXPECT_EQ(cache->getReferenceCount(), 5u);

    draw->setScene(reinterpret_cast<nDraw::Scene*>(1));  // keeps the captured render state
    // Replayed draws are looked up relative to this count.
    const u32 before = draw->getTagNum();
    ASSERT_TRUE(draw->drawCommandCache(cache));
    draw->setScene(nullptr);
    ASSERT_EQ(draw->getTagNum(), before + 3);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const nDraw::DrawRecord* d = tagged(before + i);
        EXPECT_EQ(tags[before + i].key, 100 + i);
        EXPECT_EQ(d->count, 3 * (i + 1));
        // Sharing survives the replay: all three draws point to the same block copies, not to one
        // set each.
        EXPECT_EQ(d->renderState, tagged(before)->renderState);
        EXPECT_EQ(d->outputMerger, tagged(before)->outputMerger);
        EXPECT_EQ(d->resources, tagged(before)->resources);
        EXPECT_NE(d->resources, rb);  // a copy
    }
    EXPECT_EQ(tagged(before)->renderState->colour[0], texture->getRenderTargetView(0));
    EXPECT_EQ(tagged(before)->outputMerger->blend, blend);
    EXPECT_EQ(tagged(before)->vertices->buffers[0], vertices);
    EXPECT_FALSE(draw->drawCommandCache(nullptr));
}

TEST_F(CommandCacheTest, EveryReplayHasItsOwnCopyWithItsOwnHolesAndTheCapturedConstants) {
    CommandCache* cache = build(capture({0, 1}));
    ASSERT_NE(cache, nullptr);
    // The material block changes in frame memory after the capture.
    const uintptr_t material = rb->values()[1];
    // The copies checked below must still begin with 1, which shows that the constants were taken
    // when the cache was made and not at replay.
    reinterpret_cast<f32*>(material)[0] = 99.0f;

    // Two viewports: each replay with its own view block.
    f32* first = draw->writeConstantBlock(kView);
    ASSERT_TRUE(cache->replay(*draw));
    f32* second = draw->writeConstantBlock(kView);
    ASSERT_TRUE(cache->replay(*draw));
    // Two draws per replay put the first replay at tags 0 and 1 and the second at 2 and 3.
    ASSERT_EQ(draw->getTagNum(), 4u);
    const nDraw::ResourceBindingRecord* a = tagged(0)->resources;
    const nDraw::ResourceBindingRecord* b = tagged(2)->resources;
    ASSERT_NE(a, b);
    EXPECT_EQ(a->values()[0], reinterpret_cast<uintptr_t>(first));
    EXPECT_EQ(b->values()[0], reinterpret_cast<uintptr_t>(second));
    for (const nDraw::ResourceBindingRecord* r : {a, b}) {
        const auto* copy = reinterpret_cast<const f32*>(r->values()[1]);
        EXPECT_NE(r->values()[1], material);
        EXPECT_EQ(copy[0], 1.0f);
        EXPECT_EQ(copy[15], 16.0f);
        EXPECT_EQ(r->values()[2], draw->getBinding(kSampler).mValue);
        EXPECT_EQ(r->values()[3], reinterpret_cast<uintptr_t>(texture));
        // The resource record is copied into frame memory for each replay, which is how two
        // replays of one cache can hold different view blocks.
        EXPECT_TRUE(render->isFrameMemory(r));
    }
    // Without a scene the draws take the recorder's render state, written
    // now when it changed.
    draw->setTargetSize(32, 32);
    ASSERT_TRUE(cache->replay(*draw));
    EXPECT_EQ(tagged(4)->renderState, draw->getState().lastRenderState);
    EXPECT_EQ(tagged(4)->renderState->targetWidth, 32u);
}

TEST_F(CommandCacheTest, ANullHoleOrAFullTagRangeReplaysNothing) {
    CommandCache* cache = build(capture({0, 1, 2}));
    ASSERT_NE(cache, nullptr);
    // With no value bound for the view block the hole cannot be filled, and the replay must fail
    // before it adds a tag.
    draw->setBoundValue(kView, 0);
    EXPECT_FALSE(cache->replay(*draw));
    EXPECT_EQ(draw->getTagNum(), 0u);

    draw->writeConstantBlock(kView);
    std::vector<CommandTag> few(4);  // room for two
    draw->beginFrame(few.data(), 4);
    // The hole is bound again so that the lack of room for the third draw is the one reason left
    // to refuse.
    draw->writeConstantBlock(kView);
    EXPECT_FALSE(cache->replay(*draw));
    EXPECT_EQ(draw->getTagNum(), 0u);
    // The local range dies with this test, while the draw context lives until TearDown.
    draw->beginFrame(tags.data(), kTags);

    CommandCache empty;
    EXPECT_FALSE(empty.replay(*draw));
    EXPECT_FALSE(empty.isValid(*draw));
    EXPECT_EQ(CommandCache::create(nullptr, 0, *draw), nullptr);
}

TEST_F(CommandCacheTest, ClearedVisibilityBitsLeaveTheirDrawsOut) {
    // Sequence numbers need not follow the tags: the mask covers the highest.
    CommandCache* cache = build(capture({0, 1, 2, 40}));
    ASSERT_NE(cache, nullptr);
    // Sequence 40 needs 41 bits, which take two 32-bit words, although the capture has four draws.
    EXPECT_EQ(cache->getMaskWordCount(), 2u);
    cache->setVisible(2, false);
    cache->setVisible(40, false);
    cache->setVisible(5000, false);  // past the mask: nothing
    EXPECT_FALSE(cache->isVisible(2));
    EXPECT_TRUE(cache->isVisible(1));
    ASSERT_TRUE(cache->replay(*draw));
    ASSERT_EQ(draw->getTagNum(), 2u);
    EXPECT_EQ(tags[0].key, 100u);
    EXPECT_EQ(tags[1].key, 101u);
    cache->showAll();
    ASSERT_TRUE(cache->replay(*draw));
    // The two tags of the first replay plus all four draws of this one.
    EXPECT_EQ(draw->getTagNum(), 6u);
}

TEST_F(CommandCacheTest, RebindingAListedFunctionChangesTheKey) {
    CommandCache* cache = build(capture({0}));
    ASSERT_NE(cache, nullptr);
    // The pass's entry functions and the slot the vertex function depends on.
    ASSERT_EQ(cache->getFunctionCount(), 3u);
    EXPECT_EQ(cache->getFunction(0), kVertex);
    EXPECT_EQ(cache->getFunction(1), kSlot);
    EXPECT_EQ(cache->getFunction(2), kPixel);
    EXPECT_TRUE(cache->isValid(*draw));
    const u32 key = cache->getKey();
    draw->setFunction(kSlot, shader->getObjectId(kFunctionB));
    EXPECT_NE(cache->computeKey(*draw), key);
    EXPECT_FALSE(cache->isValid(*draw));
    // An unlisted function changes nothing.
    draw->setFunction(kSlot, 0);
    draw->setFunction(kFunctionA, shader->getObjectId(kFunctionB));
    EXPECT_TRUE(cache->isValid(*draw));
}

TEST_F(CommandCacheTest, ReferencesAreHeldAndStampedOnReplay) {
    // Counts are compared with these starting values, so references held by the fixture or the
    // device do not matter.
    const s32 textureRefs = texture->getRefCount(), bufferRefs = vertices->getRefCount();
    CommandCache* cache = build(capture({0}));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(texture->getRefCount(), textureRefs + 1);
    EXPECT_EQ(vertices->getRefCount(), bufferRefs + 1);
    // Released unused, the cache gives its references back at once.
    releaseCaches();
    EXPECT_EQ(texture->getRefCount(), textureRefs);
    EXPECT_EQ(vertices->getRefCount(), bufferRefs);

    cache = build(capture({0}));
    ASSERT_NE(cache, nullptr);
    // Clearing the stamp first makes sure that the frame read below was set by the replay.
    vertices->setRefFrame(-1);
    ASSERT_TRUE(cache->replay(*draw));
    EXPECT_EQ(vertices->getRefFrame(), sRender::getLastUseFrame());
    EXPECT_EQ(texture->getRefFrame(), sRender::getLastUseFrame());
    // Replayed, it waits for the frames that may use it.
    EXPECT_EQ(cache->getRefFrame(), sRender::getLastUseFrame());
    releaseCaches();
    // The references are still held right after the release, since the replayed draws may yet use
    // the buffer.
    EXPECT_EQ(vertices->getRefCount(), bufferRefs + 1);
}

// Tries each limit at its last accepted value and one above: 32 and 33 holes, 64 and 65 functions.
// The cases vary one limit at a time and keep the other well below its bound.
TEST_F(CommandCacheTest, CapturesPastTheTablesGiveNoCache) {
    struct Case {
        const char* name;
        u32 holes;  // hole objects bound
        u32 technique;
        bool cached;
    };
    const Case cases[] = {
        {"32 holes", 32, kTechnique, true},
        {"33 holes", 33, kTechnique, false},
        {"64 functions", 1, kFewTechnique, true},
        {"65 functions", 1, kManyTechnique, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw->beginFrame(tags.data(), kTags);
        std::vector<u32> list;
        // The view block is the first hole and the rest come from kHoleBase, so 33 holes are kView
        // and objects 100 to 131.
        for (u32 i = 0; i < c.holes; ++i) list.push_back(i == 0 ? kView : kHoleBase + i - 1);
        const nDraw::ShaderCombination many{0, nullptr, {}, {}, nullptr, list.data(), static_cast<u32>(list.size())};
        makeBlocks();
        // Replaces the record makeBlocks has just bound; this must happen before record copies the
        // pointer into the draw.
        rb = resources(many, c.technique);
        const std::vector<CommandTag> captured{{0, record(0)}};
        // Read anew for each case, because caches accepted in earlier cases stay alive until
        // TearDown and still hold their references to the blend state.
        const s32 blendRefs = blend->getRefCount();
        CommandCache* cache = build(captured);
        EXPECT_EQ(cache != nullptr, c.cached);
        // A refused capture keeps no reference.
        EXPECT_EQ(blend->getRefCount(), blendRefs + (c.cached ? 1 : 0));
    }
}

}  // namespace command_cache_test
