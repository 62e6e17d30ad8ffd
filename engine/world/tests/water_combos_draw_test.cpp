// Every choice the water's draw can make, on the null device over the built
// shader package: whatever the scene's targets, mesh, sway, inputs and
// passes, each draw the water records finds its program (a draw without one
// records nothing, so the draws are counted per program), and the surface's
// inputs reach its one program through the switch block.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/shadow/uShadow.h"
#include "engine/world/uWater.h"
#include "testing/DrawFixture.h"

namespace {

constexpr u32 kRGBA8 = 7;
// The low twelve bits are the part that a recorded draw carries, so these three constants can be
// compared directly with a masked resource word in collect().
constexpr u32 kWater = uWater::kWaterShader & 0xFFFu;
constexpr u32 kReceive = uWater::kReceiveShader & 0xFFFu;
constexpr u32 kFilter = uWater::kFilterShader & 0xFFFu;

// Packs a key the way a draw's resource word does: technique in the low bits, pass from bit 16 up.
// The shift binds tighter than the or, so pass 2 of technique 5 gives 0x20005. The counting maps
// use this key, and sameDraws() splits it again for its messages.
u32 word(u32 technique, u32 pass) { return technique | pass << 16; }

// A scene shadow of id 0 with a kind word and cascade count.
class ComboShadow : public uShadow {
public:
    // The caster must be active and in group 0. The state goes in through the property list, so
    // the property has to stay registered under exactly this name.
    ComboShadow(u32 kind, u32 cascades, nDraw::Texture* map) : kind(kind), cascades(cascades), map(map) {
        mShadowGroup = 0;
        VxPropertyList list;
        registerProperties(&list);
        list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    }
    // Stands in for a real caster's receive setup. A block that cannot be written is skipped,
    // while the map is bound in either case.
    void setupShadowReceiving(cDraw* d, u32, u32) override {
        if (f32* k = d->writeConstantBlock(uWater::OBJ_SHADOW_KIND)) {
            // The two words are integers inside a float block, so their bits are copied. An
            // assignment to k[0] would convert the value, and a kind of 1 would arrive as
            // 0x3F800000.
            const u32 words[2] = {kind, cascades};
            std::memcpy(k, words, sizeof words);
        }
        if (f32* r = d->writeConstantBlock(uWater::OBJ_SHADOW_RECEIVE))
            for (u32 i = 0; i < 3; ++i) {
                // Three identity matrices start at word 12 with 16 words each, at 12, 28 and 44,
                // so the block must hold at least 60 words. The first twelve words are not written
                // here.
                const VxMatrix m = vxIdentity();
                std::memcpy(r + 12 + 16 * i, &m, sizeof m);
            }
        d->bindTexture(uWater::OBJ_SHADOW_MAP, map);
    }
    u32 kind, cascades;
    nDraw::Texture* map;
};

// The scene's targets: plain, high range, sRGB, both; with or without a
// readable depth (the water mask's two ways).
struct SceneKind {
    const char* name;
    s32 hdr;
    bool srgb, readableDepth;
};
// The walk picks a row by its parameter modulo 4, so a new row also needs a new modulus and a
// longer parameter range. Rows 0 and 3 have readable depth, which is what adds the mask's depth
// draw in expected().
constexpr SceneKind kScenes[] = {{"plain", 0, false, true},
                                 {"high range", 1, false, false},
                                 {"sRGB", 0, true, false},
                                 {"sRGB high range", 1, true, true}};

// The shadow the surface receives: none; above the surface with the kind
// and cascades that pick each receive program; below it (no shadow pass).
struct ShadowKind {
    bool receive;
    u32 place, kind, cascades;
};
// Other tests name rows by number: 0 for no shadow, 1 for one above the surface, 4 for one below
// it. Append new rows instead of reordering these. The second row of kind 1 is the one with three
// cascades, so it shows that the pass counts scale.
constexpr ShadowKind kShadows[] = {
    {false, 0, 0, 1}, {true, 0, 0, 1}, {true, 0, 1, 3}, {true, 0, 2, 1}, {true, 1, 0, 1}};

// The walk casts plain numbers to these enums, so the order of the values is part of the test.
// Sway and Refraction are taken modulo 3. Reflection is taken as 1 + n % 3, which gives Flat, Cube
// or None and skips Own.
enum class Sway { None, Wind, BubbleMap };
enum class Refraction { Own, SceneCopy, Ocean };
enum class Reflection { Own, Flat, Cube, None };

// One full setting of the water. water() applies it and expected() predicts the draws from it, so
// a new field usually has to be handled in both. Value initialisation leaves the switches off, but
// a bubbleMode of 0 is a real mode: a test without bubbles must set 99.
struct Choice {
    const SceneKind* scene;
    bool model;
    Sway sway;
    bool volume;
    Refraction refraction;
    bool ownReflection;
    const ShadowKind* shadow;
    // The surface's other inputs (the switch block's choices).
    Reflection environment;
    u32 detailLayers, detailCoordinate;
    u32 ripples;  // 0 off, 1 own projection, 2 the screen's
    u32 bubbleMode;  // 99 off
    u32 bubbleCoordinate;
    bool blur, caustics, mask;

    // Names the failing choice in an assertion. Enums print as their numbers, so "sway 2" is the
    // bubble map. Blur, caustics, mask, cascade count and the coordinate flags are not printed; in
    // the walk they follow from the test parameter and the position in its loop.
    std::string describe() const {
        return std::string(scene->name) + (model ? " model" : " grid") + " sway " +
            std::to_string(static_cast<int>(sway)) + " volume " + std::to_string(volume) + " refraction " +
            std::to_string(static_cast<int>(refraction)) + " reflection " + std::to_string(ownReflection) + " shadow " +
            std::to_string(shadow->receive) + "/" + std::to_string(shadow->place) + "/" + std::to_string(shadow->kind) +
            " environment " + std::to_string(static_cast<int>(environment)) + " detail " +
            std::to_string(detailLayers) + " ripples " + std::to_string(ripples) + " bubbles " +
            std::to_string(bubbleMode);
    }
};

// Holds the waters, textures and the shared model that the tests create, and frees them at the
// end. A test calls sceneView() first, then water(), and notes the tag number before drawing so
// that drawsSince() sees that draw alone.
class WaterCombos : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // A fatal failure in the base returns from the base function alone, so without this test
        // the next lines could use a device that was never made.
        if (HasFatalFailure()) return;
        // The same 64 by 32 size is used for the scene, the viewport and the packed target size in
        // sceneView(); change them together.
        render->mScreenSize = {64, 32};
        draw->mDrawModeAny = 1;
        draw->mView = 0;
    }
    void TearDown() override {
        // The waters go first because they use the textures and the model; after that the fixture
        // drops its own references. The null tests matter since TearDown also runs after a failed
        // SetUp.
        for (uWater* w : waters) delete w;
        for (rTexture* t : textures) t->release();
        if (model) model->release();
        if (draw) draw->setScene(nullptr);
        DrawFixture::TearDown();
    }

    nDraw::Scene* sceneView(const SceneKind& k) {
        // The sRGB switch belongs to the device and not to the scene object, so it is written on
        // each call; otherwise an sRGB choice would leak into the next one.
        render->mSRGBEnable = k.srgb;
        auto* s = new nDraw::Scene(64, 32, k.hdr, 0, k.readableDepth ? nDraw::Scene::FLAG_READABLE_DEPTH : 0u, 0.0f, 0,
                                   1, 1, 0);
        // The scene goes on the base fixture's list, so callers detach it with setScene(nullptr)
        // and do not delete it.
        owned.push_back(s);
        draw->setScene(s);
        const VxMatrix view =
            matrixLookAt({0.0f, 100.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const s32 viewport[4] = {0, 0, 64, 32};
        draw->setView(view, matrixPerspective(1.0f, 5000.0f, 1.0f, 2.0f), viewport, 1.0f);
        // Width sits in the low half and height in the high half: 64 | 32 << 16 is 0x200040.
        draw->mTargetSize = 64 | 32 << 16;
        draw->setRenderTargetSet(16, false);
        return s;
    }

    rTexture* texture(bool cube = false) {
        auto* r = new rTexture();
        // A cube needs six array layers, one for each face, along with the cube flag. The flat
        // texture has a single layer.
        r->setTexture(cube ? new nDraw::Texture(8, 8, 1, 6, kRGBA8, 0, nDraw::Texture::MISC_CUBE, nullptr, nullptr)
                           : new nDraw::Texture(8, 8, 1, 1, kRGBA8, 0, 0, nullptr, nullptr));
        textures.push_back(r);
        // Two references leave this function: the one from creation, which TearDown releases
        // through the list, and this one for the unit that receives the pointer. A caller that
        // gives the texture to no unit must release the second itself, as the walk does with its
        // shadow map.
        r->addRef();
        return r;
    }

    // A one-quad model in the position and texture-coordinate layout.
    rModel* surfaceModel() {
        // The model is built on the first call and shared by later waters of the same fixture, so
        // no test may alter it. TearDown releases it once.
        if (model) return model;
        rModelWriter w;
        rModelWriter::JointDesc root;
        root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
        w.mJoints = {root};
        rModel::Part part{};
        w.mParts.push_back(part);
        w.mMaterials.push_back("water");
        rModel::Primitive p{};
        p.mPassMask = 1;
        p.mFlags = 1;
        // Twenty bytes are three position floats (12) and two texture-coordinate floats (8). The
        // stride must agree with the vertex format named below and with the size of the vertex
        // array.
        p.mStride = 20;
        p.mTopology = 4;
        p.mVertexFormat = shader->findObjectByName("VF_pos3f_uv2f");
        p.mIndexNum = 6;
        rModel::Bounding b{};
        // The bounds are written by hand and do not come from the vertices, which are all zero and
        // lie on one point.
        b.mSphere[3] = 1000.0f;
        b.mMin[0] = b.mMin[2] = -500.0f;
        b.mMax[0] = b.mMax[2] = 500.0f;
        b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
        b.mExtent[0] = b.mExtent[2] = 500.0f;
        w.mPrimitives.push_back({p, {b}});
        // Four vertices of twenty zero bytes. The quad covers no area, which is enough here
        // because the tests look at recorded draws and not at pixels.
        w.mVertices.assign(4 * 20, 0);
        // Two triangles that share the edge between vertices 1 and 2. The six entries must match
        // mIndexNum above, and the two triangles match mPolygonNum.
        w.mIndices = {0, 1, 2, 2, 1, 3};
        w.mVertexNum = 4;
        w.mPolygonNum = 2;
        w.mSphere = {0, 0, 0, 1000.0f};
        w.mBoxMin = {-500.0f, -1.0f, -500.0f, 0};
        w.mBoxMax = {500.0f, 1.0f, 500.0f, 0};
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        model = new rModel();
        // The stream is given the vector's memory, so the vector has to live until loading is
        // done; both end with this function.
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(model->load(&s));
        model->postLoad();
        return model;
    }

    // The draws recorded from tag `from` on, sections opened, counted per
    // technique word.
    std::map<u32, u32> drawsSince(u32 from) const {
        std::map<u32, u32> out;
        // The start is a tag index, so the count is what has been added since. Tags from before
        // it, such as those of building the scene, stay out.
        collect(draw->getTags() + from, draw->getTagNum() - from, &out);
        return out;
    }
    // Walks the tags and opens sections by calling itself, adding to the same map, so a draw
    // counts the same at any depth. Records of other kinds, empty tags and draws without resources
    // are passed over.
    static void collect(const nDraw::CommandTag* tags, u32 n, std::map<u32, u32>* out) {
        for (u32 i = 0; i < n; ++i) {
            // The cast serves to read the header first; the kind found there decides whether the
            // record is really a section or a draw.
            const auto* r = static_cast<const nDraw::DrawRecord*>(tags[i].record);
            if (!r) continue;
            const u32 kind = nDraw::commandKind(r->header);
            if (kind == nDraw::CMD_SECTION) {
                const auto* s = static_cast<const nDraw::SectionRecord*>(tags[i].record);
                collect(s->tags, s->count, out);
            } else if ((kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED) && r->resources) {
                const u32 technique = r->resources->second & 0xFFFu;
                // Draws of other techniques are ignored, but the key is the whole word, so two
                // passes of one technique are counted apart.
                if (technique == kWater || technique == kReceive || technique == kFilter)
                    ++(*out)[r->resources->second];
            }
        }
    }

    // A water set up for the choice, moved once.
    uWater* water(const Choice& c) {
        // The water is created by its type name, as a loaded unit would be, and is put on the list
        // at once so that a later failure cannot leak it.
        auto* w = static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance());
        waters.push_back(w);
        switch (c.environment) {
            case Reflection::Flat: w->mpEnvMap = texture(); break;
            case Reflection::Cube: w->mpEnvMap = texture(true); break;
            // Both Own and None end here: no environment map is set and lighting is enabled
            // instead.
            default: w->mLightingEnable = true; break;
        }
        if (c.model) {
            cResource* m = surfaceModel();
            w->setModel(&m);
        }
        // The mesh and the environment map are in place before startup() runs. The remaining
        // choices follow it, and all are set before the single move(), which therefore sees the
        // complete choice.
        w->startup();
        w->mVolumeBlendEnable = c.volume;
        w->mOceanWaveEnable = c.refraction == Refraction::Ocean;
        w->setDynamicRefraction(c.refraction == Refraction::Own);
        w->setDynamicReflection(c.ownReflection);
        w->mBlurEnable = c.blur;
        w->mWaterMaskEnable = c.mask;
        // Wind needs both the switch and a wind count above zero to be a real choice.
        if (c.sway == Sway::Wind) {
            w->mWindEnable = true;
            w->mMaxWindNum = 2;
        }
        // The layers build on each other: a count of 2 passes both tests and sets both maps, while
        // 1 sets the first alone.
        if (c.detailLayers > 0) w->mpDetailMap = texture();
        if (c.detailLayers > 1) w->mpDetailMap2 = texture();
        w->mDetailCoordinate = c.detailCoordinate;
        if (c.ripples) {
            // The choice counts from 1 because 0 means off, so 1 becomes projection mode 0 and 2
            // becomes mode 1.
            w->setRippleProjectionMode(c.ripples == 1 ? 0 : 1);
            w->setRippleEnable(true);
            w->mpRippleAnimationTexture = texture();
        }
        // The bubble map is tested with bubbles switched on, even when the choice has them off.
        // With BubbleMap and mode 99 the water therefore gets bubbles in mode 0, since 99 is a
        // marker of this test and must not reach the unit.
        const bool bubbles = c.bubbleMode != 99 || c.sway == Sway::BubbleMap;
        if (bubbles) {
            w->mBubbleEnable = true;
            w->mBubbleMode = c.bubbleMode == 99 ? 0 : c.bubbleMode;
            w->mBubbleCoordinate = c.bubbleCoordinate;
            w->mpBubbleTexture = texture();
            w->mpBubbleTexture2 = texture();
            w->mpBubbleMaskTexture = texture();
        }
        w->mBubbleMapEnable = c.sway == Sway::BubbleMap;
        if (c.caustics) {
            w->mpCausticsTexture = texture();
            // Both sides are enabled so that the caustics draw is expected wherever the shadow row
            // places the water.
            w->mAboveCausticsEnable = w->mBelowCausticsEnable = true;
        }
        w->setShadowReceiveEnable(c.shadow->receive);
        w->mAutoFog = false;
        // Place 0 is above the surface and 1 below it. It is set after startup() and just before
        // move().
        w->mPlace = c.shadow->place;
        w->move();
        return w;
    }

    // The draws the surface job records, per program.
    static std::map<u32, u32> expected(const Choice& c) {
        // A missing key starts at 0, so the sources below can add to one program. With an own
        // reflection and refraction, blur, caustics, a mask on readable depth and a three-cascade
        // shadow, the filter is drawn 6 + 2 + 2 + 1 = 11 times and the depth pass 3 times. The
        // bubble-map pass is absent because the fixture draws in view 0, and that step belongs to
        // view 1.
        std::map<u32, u32> out;
        const ShadowKind& s = *c.shadow;
        // Each cascade costs one shadow draw and two filter draws, and one receive draw covers
        // them all: three cascades give 3, 6 and 1. A shadow below the surface adds nothing.
        if (s.receive && s.place == 0) {
            out[word(kWater, uWater::PASS_SHADOW)] += s.cascades;
            out[word(kFilter, 0)] += 2 * s.cascades;
            out[word(kReceive, 0)] += 1;
        }
        // An own reflection draws the water's depth once, and blur adds two filter draws. An own
        // refraction adds the same again under the same keys.
        if (c.ownReflection) {
            out[word(kWater, uWater::PASS_DEPTH)] += 1;
            if (c.blur) out[word(kFilter, 0)] += 2;
        }
        if (c.refraction == Refraction::Own) {
            out[word(kWater, uWater::PASS_DEPTH)] += 1;
            if (c.blur) out[word(kFilter, 0)] += 2;
        }
        if (c.caustics) out[word(kFilter, 0)] += 1;
        // The scene copy costs a colour quad and a depth draw. The ocean refraction matches
        // neither branch and adds no draw of its own.
        if (c.refraction == Refraction::SceneCopy) {
            out[word(kWater, uWater::PASS_COLOUR_QUAD)] += 1;
            out[word(kWater, uWater::PASS_DEPTH)] += 1;
        }
        out[word(kWater, uWater::PASS_SURFACE)] += 1;
        // The mask asks for a depth draw of the water where the scene's depth can be read. Without
        // readable depth the mask is still on, yet no extra draw is expected.
        if (c.mask && c.scene->readableDepth) out[word(kWater, uWater::PASS_DEPTH)] += 1;
        return out;
    }

    // The last surface draw's program and its switch block.
    const sShader2::Combination* surfaceProgram(const f32** block) const {
        *block = nullptr;
        // Searches backwards for the latest surface draw; the decrement inside the condition lets
        // an unsigned index stop after 0. Sections are not opened, so the surface draw must be
        // recorded at the top level.
        for (u32 i = draw->getTagNum(); i-- > 0;) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (!r || nDraw::commandKind(r->header) != nDraw::CMD_DRAW_INDEXED || !r->resources ||
                r->resources->second != word(kWater, uWater::PASS_SURFACE))
                continue;
            const auto* c = reinterpret_cast<const sShader2::Combination*>(r->resources->combination);
            // Item j of the combination and value j of the draw belong together. The item's low
            // twelve bits name the object, and the value's low four bits are not part of the
            // address and are cleared. The block stays null if the program has no switch block.
            for (u32 j = 0; c && j < c->mItemNum; ++j)
                if ((c->mpItems[j] & 0xFFFu) == uWater::OBJ_SWITCH)
                    *block = reinterpret_cast<const f32*>(r->resources->values()[j] & ~uintptr_t{15});
            return c;
        }
        return nullptr;
    }

    std::vector<uWater*> waters;
    std::vector<rTexture*> textures;
    rModel* model = nullptr;
};

::testing::AssertionResult sameDraws(const std::map<u32, u32>& got, const std::map<u32, u32>& want) {
    // Equal maps pass at once. Otherwise two loops are needed: the first finds wanted programs
    // with a wrong count, taking a missing one as 0, and the second finds programs nobody asked
    // for. With {A: 1} wanted and {A: 1, B: 2} recorded, the first loop reports nothing and the
    // second names B.
    if (got == want) return ::testing::AssertionSuccess();
    auto result = ::testing::AssertionFailure();
    for (const auto& [w, n] : want) {
        const auto at = got.find(w);
        const u32 have = at == got.end() ? 0u : at->second;
        if (have != n)
            result << "program " << (w & 0xFFF) << " pass " << (w >> 16) << ": " << have << " draws, not " << n << "; ";
    }
    for (const auto& [w, n] : got)
        if (!want.count(w)) result << "unexpected program " << (w & 0xFFF) << " pass " << (w >> 16) << "; ";
    return result;
}

}  // namespace

// Every choice that picks a program (the scene's targets, mesh, sway,
// volume blend, refraction, own reflection, received shadow) in full; the
// surface's other inputs cycle through their values on the way. The frame's
// vertex memory lasts some ten water draws here, so each run of them has
// its own fixture.
class WaterCombosWalk : public WaterCombos, public ::testing::WithParamInterface<u32> {};

TEST_P(WaterCombosWalk, EveryChoiceOfTheSurfaceJobFindsItsPrograms) {
    // The parameter is read as digits of mixed base: 4 scenes, 2 meshes, 3 sways, 2 volume
    // settings, 3 refractions. For 29 this gives 29 % 4 = 1 (high range), 7 % 2 = 1 (model), 3 % 3
    // = 0 (no sway), 1 % 2 = 1 (no volume blend) and 0 (own refraction).
    u32 p = GetParam();
    const SceneKind& scene = kScenes[p % 4];
    p /= 4;
    const bool model = p % 2 != 0;
    p /= 2;
    const Sway sway = static_cast<Sway>(p % 3);
    p /= 3;
    const bool volume = p % 2 == 0;
    p /= 2;
    const Refraction refraction = static_cast<Refraction>(p % 3);
    // The loops below make 2 * 5 = 10 choices, so the counter continues from one parameter to the
    // next: parameter 3 covers 30 to 39. A new shadow row would need a larger factor, or the
    // ranges overlap.
    u32 n = GetParam() * 10;
    for (const bool ownReflection : {false, true})
        for (const ShadowKind& shadow : kShadows) {
            Choice c{};
            c.scene = &scene;
            c.model = model;
            c.sway = sway;
            c.volume = volume;
            c.refraction = refraction;
            c.ownReflection = ownReflection;
            c.shadow = &shadow;
            // The different divisors keep these inputs from changing in step; they are sampled and
            // not fully combined. For n = 37 the result is a cube environment, no detail layer, no
            // ripples, bubble mode 7 with coordinate 1, no blur, caustics on and the mask on.
            c.environment = static_cast<Reflection>(1 + n % 3);
            c.detailLayers = n / 3 % 3;
            c.detailCoordinate = n / 9 % 2;
            c.ripples = n / 2 % 3;
            const u32 bubbles[] = {99, 0, 2, 7};
            c.bubbleMode = bubbles[n / 5 % 4];
            c.bubbleCoordinate = n / 7 % 2;
            c.blur = n % 2 == 0;
            c.caustics = n % 5 < 3;
            c.mask = n % 4 != 0;
            ++n;

            // The shadow scene is made before the caster and deleted after it. Choices that
            // receive no shadow run without one.
            sScene* shadows = shadow.receive ? new sScene() : nullptr;
            {
                rTexture* map = shadow.receive ? texture() : nullptr;
                // The pointer stays valid after this release, since the fixture's list still holds
                // the first reference.
                if (map) map->release();  // no unit holds it
                ComboShadow* caster =
                    shadow.receive ? new ComboShadow(shadow.kind, shadow.cascades, map->getTexture()) : nullptr;
                // The update runs once the caster exists and before the water moves and draws.
                if (shadows) shadows->update();
                sceneView(scene);
                uWater* w = water(c);
                const u32 start = draw->getTagNum();
                w->draw(draw.get());
                std::map<u32, u32> got = drawsSince(start), want = expected(c);
                // The ripple map's levels are built through the screen filter
                // too.
                if (c.ripples == 1) {
                    // expected() does not predict how many filter draws the ripple map takes, so
                    // the filter is removed from both sides. The other programs are still compared
                    // exactly.
                    got.erase(word(kFilter, 0));
                    want.erase(word(kFilter, 0));
                }
                EXPECT_TRUE(sameDraws(got, want)) << c.describe();
                draw->setScene(nullptr);
                delete caster;
            }
            delete shadows;
            // The waters are deleted in each round, and the list is cleared so that TearDown does
            // not delete them again. The new frame then starts the next choice; the textures stay
            // until TearDown.
            for (uWater* old : waters) delete old;
            waters.clear();
            newFrame();
        }
}

// The end is exclusive, so this runs 0 to 143: 4 * 2 * 3 * 2 * 3 = 144. The product must follow
// any change to the digits read in the walk.
INSTANTIATE_TEST_SUITE_P(Choices, WaterCombosWalk, ::testing::Range(0u, 144u));

// Without a scene only a water with its own refraction draws: its water
// depth and the surface, with every mesh and sway.
TEST_F(WaterCombos, WithoutASceneTheOwnRefractionFindsItsPrograms) {
    u32 n = 0;
    for (const bool model : {false, true})
        for (const Sway sway : {Sway::None, Sway::Wind, Sway::BubbleMap})
            for (const bool volume : {true, false}) {
                Choice c{};
                c.scene = &kScenes[0];
                c.model = model;
                c.sway = sway;
                c.volume = volume;
                c.refraction = Refraction::Own;
                c.shadow = &kShadows[0];
                // The counter is even whenever the inner loop starts, so volume blending is paired
                // with the flat map and its absence with the cube.
                c.environment = n++ % 2 ? Reflection::Cube : Reflection::Flat;
                c.bubbleMode = 99;
                sceneView(kScenes[0]);
                uWater* w = water(c);
                // The water is set up and moved with a scene, and the scene is taken away just
                // before the draw, so the draw itself is what has to cope without one.
                draw->setScene(nullptr);
                const u32 start = draw->getTagNum();
                w->draw(draw.get());
                const std::map<u32, u32> want = {{word(kWater, uWater::PASS_DEPTH), 1u},
                                                 {word(kWater, uWater::PASS_SURFACE), 1u}};
                EXPECT_TRUE(sameDraws(drawsSince(start), want)) << c.describe();
            }
}

// The bubble-map step in a view of its own: the first step fills the
// current surface, then each step writes the other one.
TEST_F(WaterCombos, BubbleMapStepFindsItsProgramOnEitherMesh) {
    for (const bool model : {false, true}) {
        Choice c{};
        c.scene = &kScenes[0];
        c.model = model;
        c.sway = Sway::BubbleMap;
        c.volume = true;
        c.refraction = Refraction::SceneCopy;
        c.shadow = &kShadows[0];
        c.environment = Reflection::Cube;
        c.bubbleMode = 0;
        sceneView(kScenes[0]);
        uWater* w = water(c);
        // Set after the water has moved, so the setup runs in view 0 as in the other tests. The
        // exact comparison below also proves that this view records no surface draw.
        draw->mView = 1;
        // The water is drawn twice without a move in between. The first draw records two steps,
        // the fill and the regular one, and the second records one.
        for (const u32 steps : {2u, 1u}) {
            const u32 start = draw->getTagNum();
            w->draw(draw.get());
            EXPECT_TRUE(sameDraws(drawsSince(start), {{word(kWater, uWater::PASS_BUBBLE_MAP), steps}}))
                << "model " << model;
        }
        draw->mView = 0;
        draw->setScene(nullptr);
    }
}

// The surface's inputs outside its program's own choices all land on the
// same program, and the switch block tells it which of them it has.
TEST_F(WaterCombos, SurfaceInputsReachOneProgramThroughTheSwitchBlock) {
    struct Case {
        const char* name;
        Reflection environment;
        bool ownReflection;
        Refraction refraction;
        u32 detailLayers, detailCoordinate, ripples, bubbleMode, bubbleCoordinate;
        bool shadowAbove;
        // The expected switch block. Word 0 is 1 for an environment map read as a cube and 0 for a
        // flat or own one; word 1 follows the Refraction order. Words 2 and 3 are the detail
        // layers and their coordinate. Word 4 is the ripple projection, with 2 for off. Word 5 is
        // the received shadow. Word 6 is 0 without bubbles, 1 for mode 0, 2 for mode 2 and 3 for
        // other modes, and word 7 is the bubble coordinate.
        f32 words[9];
    };
    const Case cases[] = {
        {"flat environment, scene copy",
         Reflection::Flat,
         false,
         Refraction::SceneCopy,
         0,
         0,
         0,
         99,
         0,
         false,
         {0, 1, 0, 0, 2, 0, 0, 0, 0}},
        {"cube environment, ocean",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         0,
         0,
         0,
         99,
         0,
         false,
         {1, 2, 0, 0, 2, 0, 0, 0, 0}},
        {"no environment: the cube entry, nothing bound",
         Reflection::None,
         false,
         Refraction::Ocean,
         0,
         0,
         0,
         99,
         0,
         false,
         {1, 2, 0, 0, 2, 0, 0, 0, 0}},
        {"own maps", Reflection::Cube, true, Refraction::Own, 0, 0, 0, 99, 0, false, {0, 0, 0, 0, 2, 0, 0, 0, 0}},
        {"one detail layer on world coordinates",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         1,
         1,
         0,
         99,
         0,
         false,
         {1, 2, 1, 1, 2, 0, 0, 0, 0}},
        {"two detail layers",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         2,
         0,
         0,
         99,
         0,
         false,
         {1, 2, 2, 0, 2, 0, 0, 0, 0}},
        {"ripples through their projection",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         0,
         0,
         1,
         99,
         0,
         false,
         {1, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"ripples through the screen",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         0,
         0,
         2,
         99,
         0,
         false,
         {1, 2, 0, 0, 1, 0, 0, 0, 0}},
        {"bubbles added",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         0,
         0,
         0,
         0,
         0,
         false,
         {1, 2, 0, 0, 2, 0, 1, 0, 0}},
        {"two bubble layers on world coordinates",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         0,
         0,
         0,
         2,
         1,
         false,
         {1, 2, 0, 0, 2, 0, 2, 1, 0}},
        {"masked bubbles (any other mode)",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         0,
         0,
         0,
         5,
         0,
         false,
         {1, 2, 0, 0, 2, 0, 3, 0, 0}},
        {"received shadow above",
         Reflection::Cube,
         false,
         Refraction::Ocean,
         0,
         0,
         0,
         99,
         0,
         true,
         {1, 2, 0, 0, 2, 1, 0, 0, 0}},
    };
    const void* program = nullptr;
    for (const Case& k : cases) {
        Choice c{};
        c.scene = &kScenes[0];
        // Mesh, sway and volume blend stay fixed, because they pick the program and a change would
        // defeat the comparison below.
        c.sway = Sway::None;
        c.volume = true;
        c.refraction = k.refraction;
        c.ownReflection = k.ownReflection;
        c.shadow = &kShadows[k.shadowAbove ? 1 : 0];
        c.environment = k.environment;
        c.detailLayers = k.detailLayers;
        c.detailCoordinate = k.detailCoordinate;
        c.ripples = k.ripples;
        c.bubbleMode = k.bubbleMode;
        c.bubbleCoordinate = k.bubbleCoordinate;
        sceneView(kScenes[0]);
        uWater* w = water(c);
        // The shadow targets exist without a scene shadow: the map is
        // bound and the surface reads it.
        w->draw(draw.get());
        const f32* block = nullptr;
        const sShader2::Combination* found = surfaceProgram(&block);
        ASSERT_NE(found, nullptr) << k.name;
        // The first case sets the reference, and later ones must give the same pointer; equal
        // contents in another object would not do.
        if (!program) program = found;
        EXPECT_EQ(found, program) << k.name << ": one program for every input";
        ASSERT_NE(block, nullptr) << k.name;
        // An exact comparison is right here, since the words are small whole numbers that a float
        // holds without rounding.
        for (u32 i = 0; i < 9; ++i) EXPECT_EQ(block[i], k.words[i]) << k.name << ", word " << i;
        draw->setScene(nullptr);
    }
}

// Below the surface the shadow map is left unbound: the surface must not
// read it as a full shadow.
TEST_F(WaterCombos, ShadowBelowTheSurfaceIsSwitchedOff) {
    Choice c{};
    c.scene = &kScenes[0];
    c.sway = Sway::None;
    c.volume = true;
    c.refraction = Refraction::Ocean;
    // Row 4 asks for a received shadow while the water is placed below the surface.
    c.shadow = &kShadows[4];
    c.environment = Reflection::Cube;
    c.bubbleMode = 99;
    sceneView(kScenes[0]);
    uWater* w = water(c);
    // Shows that the shadow target does exist, so the 0 read below comes from the water's place
    // and not from a missing map.
    ASSERT_NE(w->mpShadowMap, nullptr);
    w->draw(draw.get());
    const f32* block = nullptr;
    ASSERT_NE(surfaceProgram(&block), nullptr);
    ASSERT_NE(block, nullptr);
    // Word 5 is the shadow switch; the case with the shadow above the surface expects 1 in the
    // same word.
    EXPECT_EQ(block[5], 0.0f);
    draw->setScene(nullptr);
}
