/*
 * Keeps two scene lights alive and colours them from the sky. The lights are separate units held
 * through links: createLights fills only empty links, killLights empties both, and move drops
 * links to inactive lights before createLights replaces them. The lights start with zero colours
 * and take the sky's values in move.
 */
#include "engine/world/uWeather.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"

VX_DTI_DEFINE(uWeather, cUnit, 0);

namespace {

constexpr f32 kLightHeight = 100.0f;

// Going through s32 keeps a small negative value defined, as a direct cast to u32 would not be.
// The mask wraps instead of clamping: 1.5 gives 382, which is 0x17E, and leaves 0x7E.
u32 channel(f32 v) { return static_cast<u32>(static_cast<s32>(v * 255.0f)) & 0xFFu; }

}  // namespace

uWeather::uWeather() { mDrawMode = 1; }

uWeather::~uWeather() { killLights(); }

// x lands in the lowest byte and z in the third: {1.0, 0.5, 0.25} packs to 0xFF3F7FFF. The w
// component is ignored.
u32 uWeather::packAmbient(const VxVector4& c) {
    return 0xFF000000u | channel(c.z) << 16 | channel(c.y) << 8 | channel(c.x);
}

uInfiniteLight* uWeather::getInfiniteLight() const { return static_cast<uInfiniteLight*>(mInfiniteLight.get()); }
uHemiSphereLight* uWeather::getHemiSphereLight() const {
    return static_cast<uHemiSphereLight*>(mHemiSphereLight.get());
}

void uWeather::registerProperties(VxPropertyList* list) {
    using C = uWeather;
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mInfiniteLightScale", &mInfiniteLightScale);
    list->addMember<VX_TYPE_F32>(this, "mHemiSphereLightScale", &mHemiSphereLightScale);
    list->addMember<VX_TYPE_F32>(this, "mCloudSunColorScale", &mCloudSunColorScale);
    list->addMember<VX_TYPE_F32>(this, "mCloudAmbientColorScale", &mCloudAmbientColorScale);
    // Registered through the setter so that an edit after startup also rebuilds the lights on the
    // new line.
    list->addAccessor<VX_TYPE_U32, &C::getLightUnitLine, &C::setLightUnitLine>(this, "mLightUnitLine");
    list->addMember<VX_TYPE_CLASS>(this, "mSkyUnit", &mSky);
    list->addIndexedAccessor<VX_TYPE_CLASS, &C::getCloudUnit, nullptr, &C::getCloudUnitCount>(this, "mCloudUnit");
}

void uWeather::createLights() {
    sUnit* units = sUnit::getInstance();
    if (!getInfiniteLight()) {
        auto* light = new uInfiniteLight();
        if (light) {
            light->mColor = {0.0f, 0.0f, 0.0f, 0.0f};
            // The link is set only once the scene has taken the light. Otherwise the light is
            // deleted, the link stays empty and the next move tries again.
            if (units && units->addUnit(mLightUnitLine, light, 0))
                mInfiniteLight = light;
            else
                delete light;
        }
    }
    if (!getHemiSphereLight()) {
        auto* light = new uHemiSphereLight();
        if (light) {
            light->mColor = {0.0f, 0.0f, 0.0f, 0.0f};
            light->mRevColor = {0.0f, 0.0f, 0.0f, 0.0f};
            if (units && units->addUnit(mLightUnitLine, light, 0))
                mHemiSphereLight = light;
            else
                delete light;
        }
    }
}

void uWeather::killLights() {
    for (UnitLink* link : {&mInfiniteLight, &mHemiSphereLight}) {
        cUnit* light = link->get();
        // A light that is already inactive is not killed again, but its link is still cleared so
        // that createLights can fill it.
        if (light && light->isActive()) light->kill();
        *link = nullptr;
    }
}

void uWeather::setLightUnitLine(u32 line) {
    mLightUnitLine = line;
    // Before startup there is nothing to replace; startup creates the lights on the stored line.
    if (mStartupPending) return;
    killLights();
    createLights();
}

void uWeather::startup() {
    createLights();
    mSky.startup();
    for (uCloudControl& c : mControls) c.startup();
    mStartupPending = false;
}

void uWeather::move() {
    for (UnitLink* link : {&mInfiniteLight, &mHemiSphereLight})
        if (link->get() && !link->get()->isActive()) *link = nullptr;
    createLights();

    // The direction is taken before mSky.move(), while the colours below are queried after it.
    const VxVector4 s = mSky.getSunDirection();
    mSky.mDeltaTime = mDeltaTime;
    mSky.move();
    for (uCloudControl& c : mControls) {
        c.setSunDirection(s);
        const f32 h = c.getCenter().y;
        c.setSunColor(vxScale(mSky.getSunColor(h), mCloudSunColorScale));
        c.setAmbientColor(packAmbient(mSky.getAmbientColor(h, mCloudAmbientColorScale)));
        c.mDeltaTime = mDeltaTime;
        c.move();
    }
    if (uInfiniteLight* light = getInfiniteLight()) {
        light->mDir = {s.x, s.y, s.z, 0.0f};
        const VxVector4 sun = vxScale(mSky.getSunColor(kLightHeight), mInfiniteLightScale);
        light->mColor = {sun.x, sun.y, sun.z, 0.0f};
    }
    if (uHemiSphereLight* light = getHemiSphereLight()) {
        const VxVector4 a = mSky.getAmbientColor(kLightHeight, mHemiSphereLightScale);
        light->mColor = {a.x, a.y, a.z, 0.0f};
    }
}

void uWeather::draw(cDraw* draw) {
    mSky.draw(draw);
    for (uCloudControl& c : mControls) c.draw(draw);
}
