// The deformed-body draws under the scene's fogs on the built shader package
// (null device): with each fog a scene can hold - the colour fog's distance,
// height and colour variants (also with its diffuse blend), the scattering
// fog and the sky's fog - a soft body's target and swinging static and
// jointed models of one and two sway layers, their material taking the fog,
// each record a draw that finds its program, a fogged one (not the program
// of the same draw without fog), and that the device runs.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/animation/tests/BodyDrawFixture.h"
#include "engine/world/rSky.h"
#include "engine/world/uColorFog.h"
#include "engine/world/uSky.h"

namespace body_fog_resolve_test {

namespace {

using namespace bodytest;

struct Fog {
    const char* what;
    s32 colourType, distanceType, heightType;
    bool rangeBase, diffuseBlend;
    // Instead of a colour fog: 1 the scattering fog, 2 the sky's fog.
    u32 other = 0;
};

// The fog's name without spaces or commas: the test's name.
std::string nameOf(const Fog& f) {
    std::string name;
    for (const char* c = f.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}
void PrintTo(const Fog& f, std::ostream* os) { *os << nameOf(f); }

const Fog kFogs[] = {
    {"constant colour, linear, range", 0, 1, 0, true, false},
    {"constant colour, exponential, view depth", 0, 2, 0, false, false},
    {"table colour, linear, view depth", 1, 1, 0, false, false},
    {"table colour, curve, range", 1, 4, 0, true, false},
    {"table colour, curve, view depth", 1, 4, 0, false, false},
    {"height layer alone", 0, 0, 1, false, false},
    {"constant colour, diffuse blend", 0, 1, 0, false, true},
    {"table colour, curve, diffuse blend", 1, 4, 0, true, true},
    {"scattering fog", 0, 0, 0, false, false, 1},
    {"sky fog", 0, 0, 0, false, false, 2},
};

struct Body {
    std::string what;
    std::function<void(cDraw*)> record;
};

class BodyFogResolveTest : public BodyDrawFixture, public ::testing::WithParamInterface<Fog> {
protected:
    BodyFogResolveTest() { takesFog = true; }
    void TearDown() override {
        soft.reset();
        if (skyData) skyData->release();
        BodyDrawFixture::TearDown();
    }

    void frame() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }

    // Swinging models of one and two layers, static and jointed, and a soft
    // body's target in its run.
    void addBodies() {
        for (const bool jointed : {false, true}) {
            for (const u32 layers : {1u, 2u}) {
                uBaseModel* u = jointed ? static_cast<uBaseModel*>(add<uSwingJointModel>(true))
                                        : static_cast<uBaseModel*>(add<uSwingModel>(false));
                cSwingModel& swing =
                    jointed ? static_cast<uSwingJointModel*>(u)->mSwing : static_cast<uSwingModel*>(u)->mSwing;
                swing.setSwing(swingData());
                if (layers == 2) swing.setAfterSwing(swingData());
                bodies.push_back(
                    {std::string(jointed ? "jointed" : "static") + " swing, layers " + std::to_string(layers),
                     [u](cDraw* d) { u->draw(d); }});
            }
        }
        uModel* target = add<uModel>(true);
        softbodytest::MapDesc desc;
        desc.primDeform = {1};
        desc.primOffset = {0};
        desc.vertexBytes = 48;
        auto* map = new rDeformWeightMap();
        maps.push_back(map);
        const std::vector<u8> bytes = softbodytest::buildMap(desc);
        VxMemoryStream s(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(map->load(&s));
        soft = std::make_unique<uSimSoftBody>();
        soft->setResWeightMap(map);
        soft->setTarget(target);
        ASSERT_TRUE(soft->hasTargetModel());
        soft->mSimState = 1;
        soft->mRunFrames = 1;
        uSimSoftBody* body = soft.get();
        bodies.push_back({"soft body", [body](cDraw* d) { body->drawDeformedModel(d); }});
    }

    void addFog(const Fog& f) {
        if (f.other == 1) {
            ASSERT_TRUE(units->addUnit(4, new uLightScatteringFog(), 0));
        } else if (f.other == 2) {
            skyData = new rSky();
            skyData->mRefCount = 1;
            auto* sky = new uSky();
            ASSERT_TRUE(units->addUnit(3, sky, 0));
            sky->setResource(skyData);
            sky->setUseFog(true);
        } else {
            auto* fog = new uColorFog();
            ASSERT_TRUE(units->addUnit(4, fog, 0));
            fog->mFogColorType = f.colourType;
            fog->mDistanceType = f.distanceType;
            fog->mHeightType = f.heightType;
            fog->mRangeBase = f.rangeBase;
            fog->mDiffuseBlend = f.diffuseBlend;
        }
        frame();
    }

    // One draw of a body in a frame of its own: what it came to.
    Outcome drawOnce(const Body& b) {
        nextFrame();
        b.record(draw.get());
        return outcome();
    }

    std::vector<Body> bodies;
    std::unique_ptr<uSimSoftBody> soft;
    rSky* skyData = nullptr;
};

}  // namespace

TEST_P(BodyFogResolveTest, EveryBodyDrawFindsAFoggedProgram) {
    addBodies();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<const void*> unfogged;
    for (const Body& b : bodies) {
        const Outcome o = drawOnce(b);
        EXPECT_EQ(o.recorded, 1u) << b.what;
        EXPECT_FALSE(o.failed) << b.what;
        unfogged.push_back(o.last);
    }

    addFog(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    for (size_t i = 0; i < bodies.size(); ++i) {
        const Outcome o = drawOnce(bodies[i]);
        EXPECT_EQ(o.recorded, 1u) << bodies[i].what;
        EXPECT_FALSE(o.failed) << bodies[i].what << ": no program under the fog";
        EXPECT_EQ(o.executed, 1u) << bodies[i].what;
        EXPECT_NE(o.last, nullptr) << bodies[i].what;
        EXPECT_NE(o.last, unfogged[i]) << bodies[i].what << " drew without the fog";
    }
}

INSTANTIATE_TEST_SUITE_P(EachFog, BodyFogResolveTest, ::testing::ValuesIn(kFogs),
                         [](const ::testing::TestParamInfo<Fog>& info) { return nameOf(info.param); });

}  // namespace body_fog_resolve_test
