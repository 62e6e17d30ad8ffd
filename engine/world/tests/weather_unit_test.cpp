// The weather unit: its lights' creation and replacement on the light line,
// the colours and the previous frame's sun direction handed to the lights
// and the cloud controls, and the packing of ambient colours.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"
#include "engine/world/rSky.h"
#include "engine/world/uWeather.h"

namespace weather_unit_test {

namespace {

struct HeldSky {
    HeldSky() : p(new rSky()) { p->mRefCount = 1; }
    ~HeldSky() { p->release(); }
    rSky* p;
};

class Weather : public ::testing::Test {
protected:
    void SetUp() override { units = sUnit::create<sUnit>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            units->update();
            units->updatePassC();
            units->updatePassB();
        }
    }
    std::unique_ptr<sUnit> units;
};

TEST(WeatherColours, AmbientPacksTruncatedBytesWithoutClamping) {
    struct Case {
        VxVector4 c;
        u32 word;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0xFF000000u},
        {{1, 0.5f, 0.25f, 0}, 0xFF3F7FFFu},
        {{1.2f, 0, 0, 0}, 0xFF000032u},  // 306 keeps its low byte, 50
        {{0.999f, 0.0039f, 0, 0}, 0xFF0000FEu},
    };
    for (const Case& t : cases) EXPECT_EQ(uWeather::packAmbient(t.c), t.word) << t.c.x;
}

TEST_F(Weather, LightLineBeforeStartupOnlyStoresIt) {
    uWeather weather;
    weather.setLightUnitLine(11);
    EXPECT_EQ(weather.getInfiniteLight(), nullptr);
    weather.startup();
    ASSERT_NE(weather.getInfiniteLight(), nullptr);
    ASSERT_NE(weather.getHemiSphereLight(), nullptr);
    EXPECT_EQ(weather.getInfiniteLight()->getMoveLine(), 11u);
    EXPECT_EQ(weather.getHemiSphereLight()->getMoveLine(), 11u);
    EXPECT_EQ(weather.getHemiSphereLight()->mColor.x, 0.0f);
}

TEST_F(Weather, LightLineAfterStartupReplacesBothLights) {
    uWeather weather;
    weather.startup();
    uInfiniteLight* old = weather.getInfiniteLight();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getMoveLine(), 8u);
    weather.setLightUnitLine(3);
    EXPECT_FALSE(old->isActive());
    ASSERT_NE(weather.getInfiniteLight(), old);
    EXPECT_EQ(weather.getInfiniteLight()->getMoveLine(), 3u);
    EXPECT_EQ(weather.getHemiSphereLight()->getMoveLine(), 3u);
    frames(3);
}

TEST_F(Weather, AKilledLightIsReplacedInTheNextFrame) {
    uWeather weather;
    weather.startup();
    weather.getHemiSphereLight()->kill();
    frames(3);
    weather.move();
    ASSERT_NE(weather.getHemiSphereLight(), nullptr);
    EXPECT_TRUE(weather.getHemiSphereLight()->isActive());
}

TEST_F(Weather, ControlsAndLightGetLastFramesSunAndTheSkysColours) {
    HeldSky res;
    uWeather weather;
    weather.getSky().setResource(res.p);
    weather.getSky().mTime = 12 * 3600000;
    weather.mInfiniteLightScale = 2.0f;
    weather.startup();
    weather.move();
    // First frame: the direction from before any move.
    EXPECT_EQ(weather.getInfiniteLight()->mDir.y, 1.0f);
    EXPECT_EQ(weather.getCloudUnit(2)->mSunDirection.y, 1.0f);
    const VxVector4 noon = weather.getSky().getSunDirection();
    weather.move();
    EXPECT_FLOAT_EQ(weather.getInfiniteLight()->mDir.z, noon.z);
    EXPECT_FLOAT_EQ(weather.getCloudUnit(0)->mSunDirection.y, noon.y);

    const VxVector4 sun = weather.getSky().getSunColor(100.0f);
    EXPECT_GT(sun.x, 0.0f);
    EXPECT_FLOAT_EQ(weather.getInfiniteLight()->mColor.x, sun.x * 2.0f);
    const VxVector4 ambient = weather.getSky().getAmbientColor(100.0f, 1.0f);
    EXPECT_FLOAT_EQ(weather.getHemiSphereLight()->mColor.y, ambient.y);
    uCloudControl* control = weather.getCloudUnit(1);
    const f32 h = control->getCenter().y;
    EXPECT_FLOAT_EQ(control->mSunColor.z, weather.getSky().getSunColor(h).z);
    EXPECT_EQ(control->mAmbientColor, uWeather::packAmbient(weather.getSky().getAmbientColor(h, 1.0f)));
}

TEST_F(Weather, WithoutSkySettingsEverythingIsBlack) {
    uWeather weather;
    weather.startup();
    weather.move();
    EXPECT_EQ(weather.getInfiniteLight()->mColor.x, 0.0f);
    EXPECT_EQ(weather.getCloudUnit(3)->mAmbientColor, 0xFF000000u);
}

}  // namespace

}  // namespace weather_unit_test
