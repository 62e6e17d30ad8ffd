// The generator families that draw nothing of their own but drive the
// scene: light particles light it through the scene's light list, force
// particles blow through its wind list with the content's gust, filter
// particles filter the picture through the post-effect units. Each plays a
// list made here by the effect-list writer with one entry of the family,
// moved through the unit passes so that the units the particles drive move
// on their own lines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/effect/cParticleGeneratorFilter.h"
#include "engine/effect/cParticleGeneratorForce.h"
#include "engine/effect/cParticleGeneratorLight.h"
#include "engine/effect/uSynchroGrassWind.h"
#include "engine/effect/uSynchroLight.h"
#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/rGrassWind.h"
#include "engine/scene/uGrassWind.h"

namespace effect_scene_families_gl_test {

using namespace effectentry;

// Colours are packed red in the low byte.
constexpr u32 kOrange = 0xFF2060FFu;

class EffectSceneFamiliesGl : public EntryPictureFixture {
protected:
    void SetUp() override {
        EntryPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scene = std::make_unique<sScene>();
    }
    void releaseTaken() override {
        EntryPictureFixture::releaseTaken();
        scene.reset();
    }
    // The list started at the origin and moved `frames` frames through the
    // unit passes, the scene brought up to date after each.
    uEffect* run(const Bytes& file, u32 frames) {
        uEffect* e = play(file, 0);
        for (u32 k = 0; k < frames; ++k) advance();
        return e;
    }
    void advance() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }
    // The lights of the scene's list that light a sphere about p.
    std::vector<uLight*> lightsAt(const VxVector4& p, u32 groups) const {
        std::vector<uLight*> out(8, nullptr);
        out.resize(scene->collectLights(out.data(), 0, groups, 8, {p.x, p.y, p.z, 0.5f}));
        return out;
    }
    // The winds of the scene's list that reach a box about p.
    std::vector<uGrassWind*> windsAt(const VxVector4& p, u32 groups) const {
        std::vector<uGrassWind*> out(8, nullptr);
        const VxAABB box{{p.x - 0.5f, p.y - 0.5f, p.z - 0.5f, 1.0f}, {p.x + 0.5f, p.y + 0.5f, p.z + 0.5f, 1.0f}};
        out.resize(scene->collectWinds(8, box, out.data(), ~0u, groups));
        return out;
    }
    static const ParticleRecord* first(const uEffect* e) {
        const cParticleGenerator* g = e->getGenerators();
        return g ? g->mpFirst : nullptr;
    }
    static VxVector4 placeOf(const ParticleRecord* p) { return p->mPos[p->current()]; }
    std::unique_ptr<sScene> scene;
};

// A light block: one colour, a level of 127 and the light's start and end
// radius, in light group 4; a point light or (spot) a spot light facing
// along its motion with the cone and spread given.
Bytes lightBlock(bool spot, f32 start, f32 end) {
    Bytes p(cParticleGeneratorLight::kSpotParamBytes, 0);
    put32(p, 0x08, 4);
    putF(p, 0x20, 127.0f);
    putF(p, 0x28, 1.0f);
    p[0x45] = spot ? 1 : 0;
    put32(p, 0x48, kOrange);
    put32(p, 0x4C, kOrange);
    putF(p, 0x50, start);
    putF(p, 0x60, end);
    put16(p, 0x7C, 0x404);  // cross axis +Z, facing +Z
    putF(p, 0xB0, 30.0f);
    putF(p, 0xC0, 10.0f);
    return p;
}

// A light particle rising along +Y is a scene light at its place: the
// scene's list for a sphere there (in the block's light group) holds it,
// of the block's colour bytes scaled by alpha x level / 65025 (the
// brightest: 0.498 of them), reaching from the start to the end radius; a spot light
// also keeps its cone and spread. Another light group does not see it.
TEST_F(EffectSceneFamiliesGl, LightParticlesAreSceneLightsOfTheirColourAndReach) {
    struct Case {
        bool spot;
        f32 start, end;
        f32 expectEnd;  // an end not above the start reaches one further
    } cases[] = {{false, 0.5f, 3.0f, 3.0f}, {true, 0.5f, 3.0f, 3.0f}, {false, 2.0f, 1.0f, 3.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.spot ? "spot" : "point") << " " << k.start << "-" << k.end);
        EntryDesc s;
        s.kind = 10;
        s.capacity = 1;
        s.run = 1;
        s.repeat = 1;
        uEffect* e = run(listFile(s, lightBlock(k.spot, k.start, k.end)), 4);
        ASSERT_NE(e, nullptr);
        const ParticleRecord* p = first(e);
        ASSERT_NE(p, nullptr);
        const VxVector4 at = placeOf(p);
        const std::vector<uLight*> lit = lightsAt(at, 4);
        ASSERT_EQ(lit.size(), 1u) << "not in the scene's light list";
        EXPECT_TRUE(lightsAt(at, 2).empty()) << "lights another group";
        const f32 e0 = 255.0f * 127.0f / 65025.0f;
        const VxVector4 colour = lit[0]->mColor;
        EXPECT_NEAR(colour.x, 0xFF * e0, 1e-3f);
        EXPECT_NEAR(colour.y, 0x60 * e0, 1e-3f);
        EXPECT_NEAR(colour.z, 0x20 * e0, 1e-3f);
        EXPECT_EQ(colour.w, 0.0f);
        if (k.spot) {
            auto* spot = lit[0]->as<uSynchroSpotLight>();
            ASSERT_NE(spot, nullptr);
            EXPECT_NEAR(spot->mPos.y, at.y, 0.06f);
            EXPECT_FLOAT_EQ(spot->mStart, k.start);
            EXPECT_FLOAT_EQ(spot->mEnd, k.expectEnd);
            EXPECT_FLOAT_EQ(spot->mCone, 30.0f);
            EXPECT_FLOAT_EQ(spot->mSpread, 10.0f);
        } else {
            auto* point = lit[0]->as<uSynchroPointLight>();
            ASSERT_NE(point, nullptr);
            EXPECT_NEAR(point->mPos.y, at.y, 0.06f) << "not at its particle";
            EXPECT_FLOAT_EQ(point->mStart, k.start);
            EXPECT_FLOAT_EQ(point->mEnd, k.expectEnd);
        }
        // The particle's end takes its light out of the list.
        e->kill();
        advance();
        advance();
        EXPECT_TRUE(lightsAt(at, 4).empty()) << "the light outlives its particle";
    }
}

// The gust of the common effects' archive, as the content's source gives
// it: the amplification from 0.25 to 2.0 and the reach from 2 to 6, both
// rising over frames 0-30 and falling back by frame 60, again and again.
constexpr const char* kGust = "eff\\cmn\\grw\\gust";

Bytes forceBlock(u32 group) {
    Bytes p(cParticleGeneratorForce::kParamBytes, 0);
    putF(p, 0x28, 1.0f);
    putText(p, 0x40, kGust);
    p[0x80] = 0;  // a point wind
    put32(p, 0x84, group);
    return p;
}

// A force particle rising along +Y is a point wind at its place in the
// scene's wind list, of the block's wind group, playing the content's gust:
// its amplification and reach swell through the gust's range and ebb.
TEST_F(EffectSceneFamiliesGl, ForceParticlesBlowThroughTheSceneWithTheContentsGust) {
    cResource* gust = resources->getResource(&rGrassWind::DTI, kGust, sResource::REQ_LOAD_NOW);
    ASSERT_NE(gust, nullptr) << "the gust is not in the common effects' archive";
    EntryDesc s;
    s.kind = 24;
    s.capacity = 1;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = run(listFile(s, forceBlock(2)), 2);
    ASSERT_NE(e, nullptr);
    const ParticleRecord* p = first(e);
    ASSERT_NE(p, nullptr);
    std::vector<uGrassWind*> winds = windsAt(placeOf(p), 2);
    ASSERT_EQ(winds.size(), 1u) << "not in the scene's wind list";
    EXPECT_TRUE(windsAt(placeOf(p), 1).empty()) << "blows in another wind group";
    auto* wind = winds[0]->as<uSynchroGrassWindPoint>();
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->getResource(), gust);
    f32 low = 1e9f, high = -1e9f, reachLow = 1e9f, reachHigh = -1e9f;
    for (u32 k = 0; k < 70; ++k) {
        advance();
        if (!first(e)) break;
        const VxVector4 at = placeOf(first(e));
        EXPECT_NEAR(wind->getPoint().y, at.y, 0.06f) << "frame " << k << ": not at its particle";
        low = std::fmin(low, wind->mAmplification);
        high = std::fmax(high, wind->mAmplification);
        reachLow = std::fmin(reachLow, wind->mAttenuation);
        reachHigh = std::fmax(reachHigh, wind->mAttenuation);
        EXPECT_GE(wind->mAmplification, 0.25f - 1e-4f);
        EXPECT_LE(wind->mAmplification, 2.0f + 1e-4f);
    }
    EXPECT_LT(low, 0.4f) << "the gust does not ebb";
    EXPECT_GT(high, 1.8f) << "the gust does not swell";
    EXPECT_LT(reachLow, 2.5f);
    EXPECT_GT(reachHigh, 5.5f);
    resources->releaseResource(gust);
}

// A colour-correction block: the particle's colour (1, 0.5, 0.25) goes
// into the correction as it is (blend amount 0) as a multiplying step
// (kind 8), the gamma target left at 1.
Bytes colourCorrectionBlock() {
    using G = cParticleGeneratorFilter;
    Bytes p(G::kParamBytes, 0);
    putF(p, 0x28, 1.0f);
    p[0x40] = G::COLOR_CORRECT;
    for (u32 at : {0x70u, 0x74u, 0x78u}) putF(p, at, 1.0f);
    p[0x80] = 8;
    p[0x81] = 0;
    const f32 colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    for (u32 k = 0; k < 4; ++k) putF(p, G::kSettings + 0x14 + 4 * k, colour[k]);
    p[G::kSettings + 0x24] = 8;
    return p;
}

// The colour-correction particle's filter drawn over a mid-grey scene
// picture: the effect system hands its request to the colour-correction
// unit of the effect's layer, which multiplies the picture by the
// particle's colour.
TEST_F(EffectSceneFamiliesGl, ColourCorrectionParticlesTintThePictureThroughTheirFilterUnit) {
    EntryDesc s;
    s.kind = 9;
    s.capacity = 1;
    s.run = 1;
    s.repeat = 1;
    s.motion = 0;
    uEffect* e = run(listFile(s, colourCorrectionBlock()), 3);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(first(e), nullptr);
    uMultiFilter* unit = fx->getFilterGroup(cParticleGeneratorFilter::COLOR_CORRECT).mpUnits[0];
    ASSERT_NE(unit, nullptr) << "no colour-correction unit for the effect's layer";
    ASSERT_EQ(unit->mEntry, 1u);
    const auto* param = static_cast<const uColorCorrectFilter::Param*>(unit->getParam(0));
    EXPECT_EQ(param->mCorrectorParam[0].mType, 8u);
    EXPECT_FLOAT_EQ(param->mCorrectorParam[0].mFactor.y, 0.5f);

    auto* sc = new nDraw::Scene(kPictureSize, kPictureSize, 0, 0, 0, 0.0f, 0, 1, 1, 0);
    render->beginFrame();
    auto d = std::make_unique<cDraw>();
    d->beginFrame(tags.data(), static_cast<u32>(tags.size()));
    d->setScene(sc);
    const s32 whole[4] = {0, 0, static_cast<s32>(kPictureSize), static_cast<s32>(kPictureSize)};
    d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
    unit->selectPassTarget(d.get());
    const u32 set = d->mSortWord & 0x1Fu;
    ASSERT_NE(sc->getSetTexture(set, 0), nullptr);
    d->setViewport(whole);
    const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    d->clear(0xF, grey, 1.0f, 0);
    unit->draw(d.get());
    EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    const u32 n = d->finish();
    render->endFrame();
    render->executeList(d->getTags(), n);
    EXPECT_TRUE(noDriverError());
    const Image image = readBack(sc->getSetTexture(set, 0)->getHandle());
    sc->release();
    // The scene's target stores its colours sRGB-encoded.
    const auto encoded = [](f32 linear) {
        const f32 e = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
        return static_cast<f32>(std::lround(e * 255.0f));
    };
    const f32 tint[3] = {1.0f, 0.5f, 0.25f};
    for (const u32 at : {kPictureSize / 2, 1u}) {
        const u8* q = image.at(at, at);
        for (u32 c = 0; c < 3; ++c) EXPECT_NEAR(q[c], encoded(0.5f * tint[c]), 3.0f) << "channel " << c << " at " << at;
    }
    EXPECT_TRUE(matchesReference("gl_effect_fam_colour_filter", image, 3, 8));
}

}  // namespace effect_scene_families_gl_test
