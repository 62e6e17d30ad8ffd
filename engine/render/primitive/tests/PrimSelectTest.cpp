// A batch's shader selection against the built package: technique, switch
// variants, vertex format, blend and depth states, parameter blocks,
// textures, and where the flush puts near primitives.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/device/Scene.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/SceneHooks.h"
#include "engine/render/scene/sScene.h"
#include "testing/DrawFixture.h"

using namespace drawtest;

namespace {

// Counts the light gatherings the batches ask for.
class CountingPrimitive : public sPrimitive {
public:
    using sPrimitive::sPrimitive;
    // Records the request and does not pass it on to sPrimitive, so a test can count how often a
    // select asked for lights and with which mask and sphere.
    void gatherLights(cDraw*, u32 mask, const f32 sphere[4]) override {
        calls.push_back({mask, sphere[0], sphere[1], sphere[2], sphere[3]});
    }
    struct Call {
        u32 mask;
        f32 x, y, z, radius;
    };
    std::vector<Call> calls;
};

// Runs the selection steps of a batch on the fixture's draw and reads back what they bound. The
// parameter cache is a member, so it carries over from one select to the next within a test; a
// test that wants the start of a new chunk empties it by hand.
class PrimSelect : public DrawFixture {
protected:
    // The base fixture has to be set up first, since draw is already dereferenced here. The colour
    // target is bound without a depth target.
    void SetUp() override {
        DrawFixture::SetUp();
        target = colourTexture();
        basicState(*draw, target, nullptr);
    }

    // The variant a switch is bound to (its own index when at its default).
    u32 variant(u32 slot) const { return draw->getBinding(slot).mKey & 0xFFFu; }
    // The raw value of an entry. For the entries read here it is the address of a state object, a
    // texture or a parameter block, and zero means that nothing is bound.
    uintptr_t bound(u32 index) const { return draw->getBinding(index).mValue; }
    // Meaningful only for an entry that holds a parameter block, whose memory is then read in
    // place.
    const f32* block(u32 index) const { return reinterpret_cast<const f32*>(bound(index)); }
    // Packs the kind from bit 0, the blend from bit 5 and the state entry from bit 16. Kind 1 with
    // blend 3 gives 1 | 96 = 97. Nothing is masked, so a kind has to stay below 32 or it would
    // spill into the blend.
    static u32 header(u32 kind, u32 blend, u32 state = 0) { return kind | blend << 5 | state << 16; }

    // selectShaders has to come first because the fog class it returns is an input of
    // setBlendState. The shared cache is passed each time, so a second select with the same
    // parameters may skip work that the first one did.
    u32 select(sPrimitive& p, u32 head, u32 flags, const nPrim::ParamSet* params = nullptr) {
        const u32 fog = p.selectShaders(draw.get(), head, flags, &cache, params);
        p.setBlendState(draw.get(), head, flags, fog);
        p.setDepthStencilState(draw.get(), head, flags);
        return fog;
    }

    nDraw::Texture* target = nullptr;
    nPrim::ParamCache cache = {};
};

}  // namespace

// Each row gives a kind, a blend and flags, and names the technique, pass, fog class, vertex
// format, blend entry and switch variants expected from them. A variant equal to its slot number
// means that the switch stays at its default.
TEST_F(PrimSelect, StateByKindBlendAndFlags) {
    struct Case {
        const char* what;
        u32 kind, blend, flags;
        u32 technique, pass, fog, format, blendEntry;
        std::vector<std::pair<u32, u32>> switches;  // slot, variant
    };
    // Unsigned, so that the shift by 31 in the table is well defined.
    const u32 b = 1;
    // In the row for flags bit 6, blend 3 goes 17 places further to index 20 of the blend table,
    // which holds entry 491. The fog class stays 3, as it is for blend 3 in the first bank.
    const Case cases[] = {
        {"kind 11 whatever its blend", 11, 3, 0, 2735, 0, 0, 71, 478, {{2247, 2247}, {2195, 2195}, {1958, 1958}}},
        {"blend 14 shares mode 12's state", 2, 14, 0, 2734, 0, 3, 70, 500, {{1958, 1959}, {2175, 2176}, {2198, 2198}}},
        {"flags bit 6: the alternate bank", 1, 3, b << 6, 2734, 0, 3, 70, 491, {{1958, 1958}}},
        {"kind 1: a band of its width", 1, 0, 0, 2734, 0, 2, 70, 475, {{2179, 2178}, {2175, 2175}, {1906, 1907}}},
        {"bits 0 and 21: lighting mode 12",
         1,
         0,
         b | b << 21,
         2734,
         0,
         2,
         70,
         475,
         {{1934, 1944}, {1925, 1925}, {1930, 1931}, {1906, 1907}}},
        {"bit 21 alone: mode 9", 1, 0, b << 21, 2734, 0, 2, 70, 475, {{1934, 1936}, {1925, 1927}}},
        {"bit 0 with bit 9: mode 3", 1, 1, b | b << 9, 2734, 0, 2, 70, 476, {{1934, 1938}, {2187, 2188}, {2189, 2190}}},
        {"kind 20 with bit 22", 20, 0, b << 22, 2734, 2, 2, 68, 475, {{2227, 2228}, {2179, 2180}, {1956, 1957}}},
        {"kind 20", 20, 0, 0, 2734, 2, 2, 69, 475, {{2227, 2228}, {2179, 2181}}},
        {"kind 19", 19, 1, 0, 2734, 2, 1, 71, 476, {{2227, 2227}, {2196, 2196}, {2199, 2200}}},
        {"kind 17", 17, 0, 0, 2734, 1, 2, 66, 475, {{2179, 2183}, {2223, 2224}, {2225, 2226}}},
        {"kind 18", 18, 0, 0, 2734, 1, 2, 67, 475, {{2179, 2184}}},
        {"bit 19: mode 7", 2, 0, b << 19, 2734, 0, 2, 70, 475, {{2213, 2214}}},
        {"kind 13 with bit 31",
         13,
         0,
         b << 31,
         2735,
         0,
         0,
         68,
         475,
         {{1917, 1918}, {1919, 1922}, {1923, 1924}, {2250, 2251}, {2243, 2246}}},
        {"bit 5: occlusion", 3, 0, b << 5, 2734, 0, 2, 71, 475, {{1917, 1917}, {1919, 1922}}},
        {"bit 10: mode 4", 1, 0, b << 10, 2734, 0, 2, 70, 475, {{2187, 2188}, {2193, 2194}, {2189, 2192}}},
        {"bit 11: mode 5 (parallax)", 1, 0, b << 11, 2734, 0, 2, 70, 475, {{2204, 2205}, {2215, 2216}}},
        {"bits 8, 18, 26",
         1,
         0,
         b << 8 | b << 18 | b << 26,
         2734,
         0,
         2,
         70,
         475,
         {{2185, 2186}, {1945, 1946}, {2221, 2222}}},
        {"bits 23, 29 without parameters", 1, 0, b << 23 | b << 29, 2734, 0, 2, 70, 475, {{2201, 2201}, {1974, 1974}}},
        {"bit 12: fog class 0", 2, 1, b << 12, 2734, 0, 0, 70, 476, {{2195, 2195}, {2199, 2199}}},
    };
    // One primitive, one draw and one cache serve the whole table, so a row also has to replace
    // whatever the row before it left selected.
    CountingPrimitive p(0x10000, 100 * nPrim::kTagSize);
    for (const Case& c : cases) {
        EXPECT_EQ(select(p, header(c.kind, c.blend), c.flags), c.fog) << c.what;
        const cDraw::State& st = draw->getState();
        // The technique is in the low 12 bits of the word and the pass in bits 16 to 23.
        EXPECT_EQ(st.techniqueWord & 0xFFF, c.technique) << c.what;
        EXPECT_EQ(st.techniqueWord >> 16 & 0xFF, c.pass) << c.what;
        EXPECT_EQ(st.technique, shader->getObjectId(c.technique)) << c.what;
        EXPECT_EQ(st.formats[0], shader->getObjectId(c.format)) << c.what;
        // Without this check the comparison below would also pass if both the state and the entry
        // were null.
        ASSERT_NE(bound(c.blendEntry), 0u) << c.what;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(st.outputMerger.blend), bound(c.blendEntry)) << c.what;
        // A row lists just the switches it is about; the others are not compared.
        for (const auto& [slot, v] : c.switches) EXPECT_EQ(variant(slot), v) << c.what << ": switch " << slot;
    }
}

// Two selects in a row on one primitive: the first turns stencil and alpha test on, the second has
// to bring the stencil reference back to zero.
TEST_F(PrimSelect, DepthStencilRasterizerAndAlphaTest) {
    sPrimitive p(0x10000, 100 * nPrim::kTagSize);
    p.mPrimStencilFunc = 1;
    p.mPrimStencilRef = 7;
    p.mPrimAlphaClip = 0.5f;
    // Flags bits 3 and 13 with stencil function 1 pick depth-stencil entry 658; bit 13 is what
    // brings the stencil in.
    select(p, header(20, 0), 1u << 3 | 1u << 13);
    // The reference is read again after the second select and has to show the new state then, so
    // it must refer to the live state and not to a copy.
    const nDraw::OutputMergerBlock& om = draw->getState().outputMerger;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(om.depthStencil), bound(658));
    EXPECT_EQ(om.stateWord & nDraw::OM_STENCIL_REF_MASK, 7u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(om.rasterizer), bound(432));
    // The alpha reference sits in bits 11 to 18 of the key. A clip of 0.5 gives 0.5 * 255 = 127.5,
    // cut down to 127.
    EXPECT_EQ(draw->getState().shaderKey >> 11 & 0xFF, 127u);
    // Bit 13 is absent, so the reference must read 0 although mPrimStencilRef is still 7.
    select(p, header(2, 0), 1u << 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(om.depthStencil), bound(423));
    EXPECT_EQ(om.stateWord & nDraw::OM_STENCIL_REF_MASK, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(om.rasterizer), bound(447));
    // The equalities above would hold for two nulls as well; this shows that the package really
    // supplies these state objects.
    for (const u32 index : {422u, 423u, 425u, 426u, 432u, 447u, 657u, 664u, 475u, 506u}) EXPECT_NE(bound(index), 0u);
}

// Follows one cache through a series of selects. Between them a parameter pointer appears,
// disappears, stays the same or is replaced, and the blocks and the number of light gatherings
// show what was written again.
TEST_F(PrimSelect, ParameterBlocksAreWrittenOncePerPointer) {
    CountingPrimitive p(0x10000, 100 * nPrim::kTagSize);
    const f32 lights[4] = {1.0f, 2.0f, 3.0f, 0.0f};
    // Parameter 0 mixes types: three floats for the position, then an integer mask. It is built as
    // words, and memcpy moves the float bits over without a conversion.
    u32 lightWords[4];
    std::memcpy(lightWords, lights, sizeof lights);
    lightWords[3] = 0x5;  // the light mask
    // p2 has three floats only, so the fourth value of its block, 16, cannot come from the
    // parameter.
    const f32 p1[4] = {4, 5, 6, 7}, p2[3] = {8, 9, 10};
    nPrim::ParamSet set{};
    set.mParam[0] = lightWords;
    set.mParam[1] = p1;
    set.mParam[2] = p2;
    const u32 flags = 1u << 7 | 1u << 5 | 1u << 16 | 1u << 31;  // parameter 7 missing: its defaults
    select(p, header(1, 0), flags, &set);
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].mask, 5u);
    EXPECT_EQ(p.calls[0].x, 1.0f);
    EXPECT_EQ(p.calls[0].z, 3.0f);
    // The radius is not part of the parameter, whose fourth word is the mask; it is 10 from
    // another source.
    EXPECT_EQ(p.calls[0].radius, 10.0f);
    EXPECT_EQ(std::vector<f32>(block(647), block(647) + 4), (std::vector<f32>{4, 5, 6, 7}));
    EXPECT_EQ(std::vector<f32>(block(644), block(644) + 4), (std::vector<f32>{8, 9, 10, 16}));
    // These eight values are the defaults written for the missing parameter 7, not a block left
    // unset.
    EXPECT_EQ(std::vector<f32>(block(649), block(649) + 8), (std::vector<f32>{0, 0, 0, 0, 1, 0, 1, 1}));
    // A parameter that goes missing after one was written: its defaults again.
    const f32 p7[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    set.mParam[7] = p7;
    select(p, header(1, 0), flags, &set);
    EXPECT_EQ(block(649)[4], 9.0f);
    set.mParam[7] = nullptr;
    // Going back to null counts as a change. If a missing parameter were simply skipped, the nines
    // of the previous select would still be bound.
    select(p, header(1, 0), flags, &set);
    EXPECT_EQ(std::vector<f32>(block(649), block(649) + 8), (std::vector<f32>{0, 0, 0, 0, 1, 0, 1, 1}));
    // The same set again: nothing gathered or written.
    const uintptr_t before = bound(647);
    select(p, header(1, 0), flags, &set);
    // Still the one call from the first select: parameter 0 kept its pointer through all the
    // selects since, whatever happened to parameter 7.
    EXPECT_EQ(p.calls.size(), 1u);
    // The bound value is the address of the block, so equality means that the entry still refers
    // to the same one.
    EXPECT_EQ(bound(647), before);
    // Another set: gathered again.
    nPrim::ParamSet other = set;
    // The set itself has a new address here while the pointers in it are equal, so the address of
    // the set must not decide.
    select(p, header(1, 0), flags, &other);
    EXPECT_EQ(p.calls.size(), 1u);  // the pointers are the same, so the blocks are too
    // Same position, other mask, and above all another address, which is what makes the lights be
    // gathered again.
    u32 moreLights[4] = {lightWords[0], lightWords[1], lightWords[2], 0x9};
    other.mParam[0] = moreLights;
    select(p, header(1, 0), flags, &other);
    ASSERT_EQ(p.calls.size(), 2u);
    EXPECT_EQ(p.calls[1].mask, 9u);
    // Parameters 4 and 6 choose their switches.
    u32 p4[11] = {1, 2, 3, 0, 5, 6, 7, 0, 8, 9, 2};
    // The third word picks the variant of switch 1974: with flags bit 29 a negative value such as
    // -4 gives 1976.
    s32 p6[6] = {1, 2, -4, 10, 11, 12};
    set.mParam[4] = p4;
    set.mParam[6] = p6;
    // Flags bit 7 is left out here, so parameter 0 plays no part although the set still holds it.
    select(p, header(1, 0), 1u << 23 | 1u << 29, &set);
    EXPECT_EQ(variant(2201), 2203u);
    EXPECT_EQ(variant(1974), 1976u);
    const u32* w646 = reinterpret_cast<const u32*>(block(646));
    // The block is not a plain copy. Words 3 and 7 of the parameter, both 0, are replaced by its
    // words 8 and 9, which gives 1, 2, 3, 8 and 5, 6, 7, 9.
    EXPECT_EQ(std::vector<u32>(w646, w646 + 8), (std::vector<u32>{1, 2, 3, 8, 5, 6, 7, 9}));
    // The halves change places on the way: p6[3] = 10 lands in word 0 and p6[0] = 1 in word 4.
    EXPECT_EQ(reinterpret_cast<const u32*>(block(648))[0], 10u);
    EXPECT_EQ(reinterpret_cast<const u32*>(block(648))[4], 1u);

    // A new chunk whose first primitive lacks parameter 7 does not draw with
    // the block of the chunk before; its lights are gathered again.
    set.mParam[7] = p7;
    select(p, header(1, 0), flags, &set);
    // Makes sure that the block of nines really is bound before the cache is emptied; otherwise
    // the check for defaults further down would prove nothing.
    EXPECT_EQ(block(649)[4], 9.0f);
    cache = {};
    set.mParam[7] = nullptr;
    const size_t gathered = p.calls.size();
    // The emptied cache knows of no earlier parameter, but the draw still has the old block bound.
    // A missing parameter must therefore not be taken for an unchanged one.
    select(p, header(1, 0), flags, &set);
    EXPECT_EQ(std::vector<f32>(block(649), block(649) + 8), (std::vector<f32>{0, 0, 0, 0, 1, 0, 1, 1}));
    // The pointer of parameter 0 is the same as before, so this extra gathering is due to the
    // emptied cache alone.
    EXPECT_EQ(p.calls.size(), gathered + 1);
}

// A state entry can name its textures directly or through holders that add a pair of floats. Both
// forms are selected in turn, then no entry at all, to show that the variants follow each time.
TEST_F(PrimSelect, StateEntriesBindTheirTextures) {
    sPrimitive p(0x10000, 100 * nPrim::kTagSize);
    p.beginFrame();
    // Width and height differ so that the two reciprocals checked below cannot be swapped
    // unnoticed.
    nDraw::Texture* base = colourTexture(32, 16);
    nDraw::Texture* second = colourTexture();
    nPrim::TextureHolder holder{base, {0.25f, 0.5f}}, secondHolder{second, {}};
    cPrim* c = p.getContext(0);
    // With these entry flags the slots point to TextureHolder objects; the entry after it, with
    // flag 2, holds the texture pointer itself.
    const u32 held = addPrimStateEntry(&c->mStateWindow, {1u | 4u, {&holder, &secondHolder, nullptr, nullptr}});
    const u32 plain = addPrimStateEntry(&c->mStateWindow, {2u, {base, nullptr, nullptr, nullptr}});
    // Zero is the failure value, and as the state field of a header it would mean that there is no
    // state entry.
    ASSERT_NE(held, 0u);
    ASSERT_NE(plain, 0u);

    select(p, header(2, 0, held), 1u << 2);
    EXPECT_EQ(bound(790), reinterpret_cast<uintptr_t>(base));
    EXPECT_EQ(bound(903), reinterpret_cast<uintptr_t>(second));
    // The pair comes from the holder, not from the texture's size, which would give 1/32 and 1/16.
    EXPECT_EQ(block(641)[0], 0.25f);
    EXPECT_EQ(block(641)[1], 0.5f);
    EXPECT_EQ(variant(1906), 1908u);
    EXPECT_EQ(variant(2206), 2209u);
    EXPECT_EQ(variant(2211), 2212u);
    EXPECT_EQ(variant(1950), 1951u);

    select(p, header(1, 0, plain), 0);
    // Without a holder the pair is one texel of the bound 32 by 16 texture.
    EXPECT_EQ(block(641)[0], 1.0f / 32.0f);
    EXPECT_EQ(block(641)[1], 1.0f / 16.0f);
    EXPECT_EQ(variant(1906), 1910u);
    // Back at its default, so the 2209 chosen by the entry before does not linger.
    EXPECT_EQ(variant(2206), 2206u);

    // No state: the untextured variants.
    select(p, header(1, 0), 0);
    EXPECT_EQ(variant(1906), 1907u);
}

// Pushes one primitive per row through a layer, a context and a flush, then reads from the
// resulting tag which set it ended up in.
TEST_F(PrimSelect, NearPrimitivesMoveToTheReducedSetWithAutoReduction) {
    // Handed to the fixture's list of owned objects on the next line, so the test does not delete
    // it itself.
    auto* scene = new nDraw::Scene(64, 64, 0, 0, nDraw::Scene::FLAG_REDUCTION, 0.0f, 0, 1, 1, 0);
    owned.push_back(scene);
    ASSERT_NE(scene->mpMainTargetReduction, nullptr);
    struct Case {
        bool autoReduction, reducedTarget;
        u32 blend, flags;
        s32 depth;
        u32 set;
    };
    // Set 17 is where the context was begun and 19 is the reduced one. The first two rows move;
    // each later row differs in one point that keeps the primitive in 17: blend 2, flags bit 1,
    // depth 500, the option off, or no scene.
    const Case cases[] = {
        {true, true, 0, 0, 10, 19},  {true, true, 1, 0, 10, 19},  {true, true, 2, 0, 10, 17},
        {true, true, 0, 2, 10, 17},  {true, true, 0, 0, 500, 17}, {false, true, 0, 0, 10, 17},
        {true, false, 0, 0, 10, 17},
    };
    // The record points into this buffer, so it has to stay alive until the flush; it is declared
    // outside the loop for that reason.
    std::vector<u8> vertices(4 * nPrim::kVertexSize);
    for (const Case& c : cases) {
        // Starts each row with an empty tag list, which the count of exactly one tag below relies
        // on. The basic state is then set again for the new frame.
        newFrame();
        basicState(*draw, target, nullptr);
        draw->setScene(c.reducedTarget ? scene : nullptr);
        sPrimitive p(0x10000, 100 * nPrim::kTagSize);
        p.mAutoReduction = c.autoReduction;
        p.beginFrame();
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        cPrim* ctx = p.beginContext(draw.get(), 17, nullptr);
        nPrim::Record r{};
        initPrimDrawRecord(&r, 11, c.blend << 5, c.flags, makePrimSortKey(17, c.depth, 0), nullptr, nullptr,
                           vertices.data(), 0, 4, 0);
        ASSERT_EQ(pushDrawCommands(&ctx->mTagList, &r, 1), 0u);
        ASSERT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        ASSERT_EQ(draw->getTagNum(), 1u) << c.blend << " " << c.flags << " " << c.depth;
        // The set is in the key from bit 27 upwards.
        EXPECT_EQ(draw->getTags()[0].key >> 27, c.set) << c.blend << " " << c.flags << " " << c.depth;
        draw->setScene(nullptr);
    }
}

// Checks what beginChunk writes before any primitive is selected: the screen and scene blocks and
// the two switches that follow from the primitive system's settings.
TEST_F(PrimSelect, ChunkBlocksAndSwitches) {
    sPrimitive p(0x10000, 100 * nPrim::kTagSize);
    p.mScreenLayout = 2;
    p.mSceneClampType = 2;
    // With start and end equal the range is empty.
    p.mNearEnd = p.mNearStart;  // no near range
    // Set on purpose, so that the check after beginChunk shows the bit being cleared and not
    // merely absent.
    draw->editState().outputMerger.stateWord |= nDraw::OM_RASTER_VARIANT;
    EXPECT_FALSE(p.beginChunk(draw.get(), 1));
    EXPECT_EQ(draw->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT, 0u);
    const f32* screen = block(640);
    EXPECT_EQ(screen[0], 1.0f / 64.0f);
    EXPECT_EQ(screen[1], -1.0f / 64.0f);
    EXPECT_EQ(screen[4], 0.0f);  // no scene texture
    EXPECT_EQ(screen[8], p.mSceneClampRange);
    EXPECT_EQ(screen[12], 1.0f / 1280.0f);
    EXPECT_EQ(screen[13], -1.0f / 720.0f);
    const f32* scene = block(642);
    EXPECT_EQ(scene[0], 256.0f);
    EXPECT_EQ(scene[1], 0.0f);
    EXPECT_EQ(scene[3], 1.0f / 1024.0f);
    // Read as scale and offset, this pair turns a value v into v / 200 - 4: 800 gives 0 and 1000
    // gives 1.
    EXPECT_EQ(scene[8], 1.0f / 200.0f);
    EXPECT_EQ(scene[9], -800.0f / 200.0f);
    EXPECT_EQ(block(643)[1], 5000.0f);
    EXPECT_EQ(variant(1903), 1905u);
    // Layout 2 gives the slot's number plus 2, and the clamp type above follows the same pattern
    // from 1903.
    EXPECT_EQ(variant(2239), 2241u);
    p.beginChunk(draw.get(), 0);  // layout flag 0: the base screen layout
    EXPECT_EQ(variant(2239), 2239u);
}

// Records what the scene is asked for while a test stands in for the
// scene's light hooks.
struct LightHookLog {
    // Shared by both hooks: flags holds the gather hook's flags, or the maximum when the call came
    // from the write hook.
    struct Call {
        u32 mask, flags;
        VxVector4 sphere;
    };
    // The hooks are plain function pointers with no context argument, so the log has to be static.
    // It outlives a test and must be cleared before use.
    static std::vector<Call>& gathers() {
        static std::vector<Call> v;
        return v;
    }
    static std::vector<Call>& writes() {
        static std::vector<Call> v;
        return v;
    }
    static void gather(const sScene&, cDraw*, u32 mask, u32 flags, const VxVector4& sphere) {
        gathers().push_back({mask, flags, sphere});
    }
    static void write(const sScene&, cDraw*, u32 mask, u32 maximum, const VxVector4& sphere) {
        writes().push_back({mask, maximum, sphere});
    }
};

// Uses sPrimitive itself and not the counting subclass, so that the real path from the parameter
// to the scene's hooks runs.
TEST_F(PrimSelect, LightParameterAsksTheSceneForItsLights) {
    // The hook table is shared by the whole process, so its contents are kept here and put back at
    // the end.
    const nSceneHooks::Lights saved = nSceneHooks::lights();
    nSceneHooks::lights().gather = &LightHookLog::gather;
    nSceneHooks::lights().writeParams = &LightHookLog::write;
    LightHookLog::gathers().clear();
    LightHookLog::writes().clear();
    u32 lightWords[4];
    const f32 at[3] = {1.0f, -2.0f, 3.5f};
    std::memcpy(lightWords, at, sizeof at);
    lightWords[3] = 0x6;
    nPrim::ParamSet set{};
    set.mParam[0] = lightWords;
    {
        // Without a scene there is nobody to ask.
        sPrimitive p(0x10000, 100 * nPrim::kTagSize);
        select(p, header(1, 0), 1u << 7, &set);
        EXPECT_TRUE(LightHookLog::gathers().empty());
    }
    {
        // Constructing the scene is enough to make it the current one; it goes away again at the
        // end of this block.
        auto scene = std::make_unique<sScene>();
        sPrimitive p(0x10000, 100 * nPrim::kTagSize);
        cache = {};
        // The cache was emptied just before this because the select without a scene had already
        // seen the same pointer, and the lights would not be asked for again.
        select(p, header(1, 0), 1u << 7, &set);
        ASSERT_EQ(LightHookLog::gathers().size(), 1u);
        ASSERT_EQ(LightHookLog::writes().size(), 1u);
        // Both hooks must receive the same mask and the same sphere: the parameter's position with
        // radius 10 in w.
        for (const LightHookLog::Call& c : {LightHookLog::gathers()[0], LightHookLog::writes()[0]}) {
            EXPECT_EQ(c.mask, 6u);
            EXPECT_EQ(c.sphere.x, 1.0f);
            EXPECT_EQ(c.sphere.y, -2.0f);
            EXPECT_EQ(c.sphere.z, 3.5f);
            EXPECT_EQ(c.sphere.w, 10.0f);
        }
        EXPECT_EQ(LightHookLog::gathers()[0].flags, 7u);
        EXPECT_EQ(LightHookLog::writes()[0].flags, 0u);  // no point lights of its own
        // Without flags bit 7 the parameter is not read.
        cache = {};
        // The cache is empty here too, so an unchanged count can only be the result of the missing
        // flag.
        select(p, header(1, 0), 0, &set);
        EXPECT_EQ(LightHookLog::gathers().size(), 1u);
    }
    nSceneHooks::lights() = saved;
}
