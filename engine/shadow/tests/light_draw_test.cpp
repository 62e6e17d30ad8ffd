// Light draw objects: the volumes they build, the camera and size tests,
// and the light passes they record on the null device.

#include <cmath>

#include "ShadowFixture.h"
#include "engine/render/device/Scene.h"
#include "engine/scene/uCubeMapLight.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"
#include "engine/shadow/cLightDraw.h"
#include "engine/shadow/uSpotShadow.h"
#include "testing/DrawFixture.h"

using shadowtest::activate;

namespace {

// The enlargement applied to a light's true radius so that a mesh of flat facets still encloses
// the round shape: 100 becomes 108.239.
constexpr f32 kScale = cLightVolumeSphere::kMeshScale;

// A box of half extent 0.01 along the world axes, small enough to stand for a point when a volume
// is probed at one position. Matrices here act on row vectors, so the position goes into row 3.
VxOBB pointBox(f32 x, f32 y, f32 z) {
    VxOBB b;
    b.coord = vxIdentity();
    b.coord.m[3][0] = x;
    b.coord.m[3][1] = y;
    b.coord.m[3][2] = z;
    b.extent = {0.01f, 0.01f, 0.01f, 0.0f};
    return b;
}

// A point light that a lighting program draws.
class DrawnPointLight : public uPointLight {
public:
    // Takes a distance, so a positive z lands in front of the camera and a negative one behind it.
    // The technique has to be set before movePassB, because the light gets its draw object at the
    // first update that finds a program.
    DrawnPointLight(f32 z, f32 radius) {
        mExactTechnique = 0x1000u | 1304u;
        mPos = {0.0f, 0.0f, -z, 0.0f};
        mEnd = radius;
        activate(*this);
        movePassB();
    }
};

}  // namespace

TEST(LightVolume, SphereEnclosesTheFacetedMesh) {
    cLightVolumeSphere s;
    s.build({1.0f, 2.0f, 3.0f, 0.0f}, 100.0f);
    const VxMatrix m = s.getMatrix();
    // The scale is 100 x 1.0823922, while the centre in row 3 stays as given. The sphere used for
    // tests has the same enlarged radius as the mesh.
    EXPECT_NEAR(m.m[0][0], 108.23922f, 1e-3f);
    EXPECT_NEAR(m.m[2][2], 108.23922f, 1e-3f);
    EXPECT_EQ(m.m[3][0], 1.0f);
    EXPECT_EQ(m.m[3][2], 3.0f);
    EXPECT_NEAR(s.mSphere.w, 108.23922f, 1e-3f);
    // The surface lies at z = 3 + 108.239 = 111.239, so the box at 110 is inside and the one at
    // 112 is not. The true radius would end at 103, so the first probe also shows that the
    // enlarged one is tested.
    EXPECT_TRUE(s.intersectsBox(pointBox(1.0f, 2.0f, 110.0f)));
    EXPECT_FALSE(s.intersectsBox(pointBox(1.0f, 2.0f, 112.0f)));
}

TEST(LightVolume, ConeAlongX) {
    cLightVolumeCone cone;
    // The angle is the full opening in degrees: 90 means 45 to each side of the axis.
    cone.build({0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 90.0f, 100.0f);
    const VxMatrix m = cone.getMatrix();
    // The hemisphere's pole (0, 0, 1) lands on the apex, its flat face
    // (radius tan 45 x 100, enlarged) 100 along the axis.
    const VxVector4 pole = vxTransformPoint({0.0f, 0.0f, 1.0f, 1.0f}, m);
    EXPECT_NEAR(pole.x, 0.0f, 1e-3f);
    EXPECT_NEAR(pole.y, 0.0f, 1e-3f);
    const VxVector4 rim = vxTransformPoint({0.0f, 1.0f, 0.0f, 1.0f}, m);
    EXPECT_NEAR(rim.x, 100.0f, 1e-3f);
    // The sum equals the radius when the point lies on the world Y or Z axis. This leaves open
    // which of the two the mesh's Y lands on, since the roll about the cone's axis does not
    // matter.
    EXPECT_NEAR(std::fabs(rim.y) + std::fabs(rim.z), 100.0f * kScale, 1e-2f);
    // The test frustum stands for the cone: from the apex out to the range.
    EXPECT_TRUE(cone.intersectsBox(pointBox(50.0f, 0.0f, 0.0f)));
    // At x = 50 the half width is 50, or 54.1 enlarged, so y = 40 is inside and y = 60 outside by
    // either measure. The last two probes lie one unit behind the apex and one past the range, so
    // both ends must cut as well.
    EXPECT_TRUE(cone.intersectsBox(pointBox(50.0f, 40.0f, 0.0f)));
    EXPECT_FALSE(cone.intersectsBox(pointBox(50.0f, 60.0f, 0.0f)));
    EXPECT_FALSE(cone.intersectsBox(pointBox(-1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(cone.intersectsBox(pointBox(101.0f, 0.0f, 0.0f)));
}

TEST(LightVolume, ShortestArc) {
    struct Case {
        VxVector4 from, to;
    };
    const Case cases[] = {
        {{0, 0, -1, 0}, {1, 0, 0, 0}},
        {{0, 0, -1, 0}, {0, 0, -1, 0}},
        {{0, 0, -1, 0}, {0, 0, 1, 0}},  // opposite: a half turn about Y
        {{0, 0, 1, 0}, {0, 0.6f, 0.8f, 0}},
    };
    for (const Case& c : cases) {
        // The inputs have unit length and a rotation keeps length, so the turned vector must equal
        // the target itself, not just point the same way.
        const VxVector4 r = vxTransformVector(c.from, nLightVolume::shortestArc(c.from, c.to));
        EXPECT_NEAR(r.x, c.to.x, 1e-5f);
        EXPECT_NEAR(r.y, c.to.y, 1e-5f);
        EXPECT_NEAR(r.z, c.to.z, 1e-5f);
    }
    // Opposite vectors have a zero cross product and so give no axis of their own; one has to be
    // picked. A half turn about X would pass the loop above too, but it would leave m[0][0] at 1.
    const VxMatrix half = nLightVolume::shortestArc({0, 0, -1, 0}, {0, 0, 1, 0});
    EXPECT_NEAR(half.m[0][0], -1.0f, 1e-6f);  // X turned round as well
}

TEST(LightVolume, FactoryChoosesByClass) {
    uPointLight point;
    uSpotLight spot;
    uCapsuleLight capsule;
    uCuboidLight cuboid;
    uPointCubeMapLight cubePoint;
    uInfiniteLight infinite;
    struct Case {
        uLight* light;
        // A lambda without captures converts to a plain function pointer, so each row can carry
        // its own dynamic_cast.
        bool (*is)(cLightDraw*);
    };
    const Case cases[] = {
        {&point, [](cLightDraw* d) { return dynamic_cast<cLightDrawPoint*>(d) != nullptr; }},
        {&spot, [](cLightDraw* d) { return dynamic_cast<cLightDrawSpot*>(d) != nullptr; }},
        {&capsule, [](cLightDraw* d) { return dynamic_cast<cLightDrawCapsule*>(d) != nullptr; }},
        {&cuboid, [](cLightDraw* d) { return dynamic_cast<cLightDrawCuboid*>(d) != nullptr; }},
        {&cubePoint, [](cLightDraw* d) { return dynamic_cast<cLightDrawBounds*>(d) != nullptr; }},
        {&infinite, [](cLightDraw* d) { return dynamic_cast<cLightDrawScreen*>(d) != nullptr; }},
    };
    for (const Case& c : cases) {
        // The caller owns the object that create returns.
        std::unique_ptr<cLightDraw> object(cLightDraw::create(c.light));
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(c.is(object.get())) << c.light->getName();
    }
    EXPECT_EQ(cLightDraw::create(nullptr), nullptr);
}

TEST(LightVolume, CapsuleAndCuboidBoxes) {
    uCapsuleLight capsule;
    capsule.mPos0 = {0.0f, 0.0f, 0.0f, 0.0f};
    capsule.mPos1 = {0.0f, 100.0f, 0.0f, 0.0f};
    capsule.mEnd = 10.0f;
    cLightDrawCapsule c;
    c.buildVolume(&capsule);
    // The centre is the middle of the segment, and the half length is 100 / 2 plus the end radius
    // of 10. volumeBox keeps unit axes with the extents apart, whereas volumeMatrix has the extent
    // multiplied into the axis, hence 1 and 60 in the same element.
    EXPECT_NEAR(c.volumeBox.coord.m[3][1], 50.0f, 1e-4f);
    EXPECT_NEAR(c.volumeBox.extent.z, 60.0f, 1e-4f);
    EXPECT_NEAR(c.volumeBox.coord.m[2][1], 1.0f, 1e-5f);  // its Z axis along the segment
    EXPECT_NEAR(c.volumeMatrix.m[2][1], 60.0f, 1e-3f);
    // A zero-length capsule stands along +Z.
    capsule.mPos1 = capsule.mPos0;
    // Equal end points give no direction to normalise, so a fixed axis is needed. The half length
    // falls to 0 / 2 + 10 = 10. Rebuilding on the same object also shows that nothing of the
    // earlier box remains in these values.
    c.buildVolume(&capsule);
    EXPECT_NEAR(c.volumeBox.coord.m[2][2], 1.0f, 1e-6f);
    EXPECT_NEAR(c.volumeBox.extent.z, 10.0f, 1e-6f);

    uCuboidLight cuboid;  // at (0, 1000, 0) facing +Z, depth 50 to 3000
    cLightDrawCuboid b;
    b.buildVolume(&cuboid);
    EXPECT_NEAR(b.volumeBox.coord.m[3][0], 0.0f, 1e-2f);
    EXPECT_NEAR(b.volumeBox.coord.m[3][1], 1000.0f, 1e-2f);
    // The box starts 50 in front of the light, not at it: the centre is (50 + 3000) / 2 = 1525 and
    // the half depth (3000 - 50) / 2 = 1475.
    EXPECT_NEAR(b.volumeBox.coord.m[3][2], 1525.0f, 1e-2f);
    EXPECT_NEAR(b.volumeBox.extent.x, 500.0f, 1e-4f);
    EXPECT_NEAR(b.volumeBox.extent.z, 1475.0f, 1e-4f);
}

namespace {

// Gives the recorded draws a fixed camera and a scene whose flags decide which light passes run.
// Tests note the tag count, draw, and read back what was added.
class LightDraw : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        // The base goes first, since the draw used below comes from it.
        DrawFixture::SetUp();
        const VxMatrix projection = matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f);
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(vxIdentity(), projection, viewport, 0.0f);
        sceneTargets = new nDraw::Scene();
        draw->setScene(sceneTargets);
    }
    void TearDown() override {
        // The scene is detached before its reference is given up, so the draw is not left pointing
        // at a released scene. Both steps need the draw and so come before the base's TearDown.
        draw->setScene(nullptr);
        if (sceneTargets) sceneTargets->release();
        DrawFixture::TearDown();
    }
    void setSceneFlags(u32 flags) { sceneTargets->mFlags = flags; }
    // The render-target sets of the draws recorded since `from`, in order;
    // a clear shows as 100 + its set.
    std::vector<u32> sets(u32 from = 0) const {
        std::vector<u32> out;
        for (u32 i = from; i < draw->getTagNum(); ++i) {
            // The first word of a record tells the command, and the key holds the set from bit 27
            // up. A draw into set 7 gives 7, a clear of it 107.
            const u32 kind = nDraw::commandKind(*static_cast<const u32*>(draw->getTags()[i].record));
            out.push_back((kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED ? 0u : 100u) +
                          (draw->getTags()[i].key >> 27));
        }
        return out;
    }

    nDraw::Scene* sceneTargets = nullptr;
};

}  // namespace

TEST_F(LightDraw, StencilOnlyForLargeLightsOrFromInside) {
    DrawnPointLight light(100.0f, 10.0f);
    VxVector4 s;
    light.getBoundingSphere(&s);
    // The ratios below are radius squared over depth squared, so they hold for a radius of exactly
    // 10.
    ASSERT_EQ(s.w, 10.0f);
    // 100 / 10000 = 0.01 < 0.057: directly.
    EXPECT_FALSE(cLightDraw::useStencil(draw.get(), &light, false, 1.0f));
    EXPECT_TRUE(cLightDraw::useStencil(draw.get(), &light, true, 1.0f));
    // At depth 30: 0.111 in the main pass, 0.028 in the transparent one.
    DrawnPointLight near(30.0f, 10.0f);
    // 100 / 900 = 0.111 is above the limit. The last argument scales the ratio, and a quarter of
    // it falls below.
    EXPECT_TRUE(cLightDraw::useStencil(draw.get(), &near, false, 1.0f));
    EXPECT_FALSE(cLightDraw::useStencil(draw.get(), &near, false, 0.25f));
    // A null draw is accepted and answers with the stencil.
    EXPECT_TRUE(cLightDraw::useStencil(nullptr, &near, false, 1.0f));
}

TEST_F(LightDraw, CameraInsideAndCulling) {
    DrawnPointLight around(0.0f, 50.0f);
    DrawnPointLight ahead(500.0f, 50.0f);
    DrawnPointLight behind(-500.0f, 50.0f);
    cLightDrawPoint object;
    // One object serves several lights in turn, so update has to run for a light before its volume
    // is asked about.
    object.update(&around);
    EXPECT_EQ(around.mDrawMode & cLightDraw::kLightPassBits, cLightDraw::kLightPassBits);
    EXPECT_TRUE(object.isCameraInside(draw.get(), &around));
    EXPECT_FALSE(object.isCulled(draw.get(), &around));
    object.update(&ahead);
    EXPECT_FALSE(object.isCameraInside(draw.get(), &ahead));
    EXPECT_FALSE(object.isCulled(draw.get(), &ahead));
    // The object was last updated for the light ahead, yet the answer differs from the line above:
    // culling follows the light passed in.
    EXPECT_TRUE(object.isCulled(draw.get(), &behind));
    // A light without a program loses its pass bits.
    uPointLight unlit;
    // Set by hand, so that the zero afterwards must come from update.
    unlit.mDrawMode = 0x11;
    object.update(&unlit);
    EXPECT_EQ(unlit.mDrawMode & 0x11u, 0u);
}

TEST_F(LightDraw, PassesIntoTheLightTargets) {
    struct Case {
        const char* name;
        u32 sceneFlags;
        f32 depth;
        std::vector<u32> sets;
    };
    const u32 deferred = nDraw::Scene::FLAG_DEFERRED;
    const u32 both = deferred | nDraw::Scene::FLAG_TRANSLUCENT;
    // The order matters: the transparent pass (set 9) is recorded before the main pass (set 7).
    // Depth 100 gives a ratio of 0.01 and depth 30 one of 0.111, on either side of the stencil
    // limit.
    const Case cases[] = {
        {"small light, main pass only", deferred, 100.0f, {7}},
        {"small light, both passes", both, 100.0f, {9, 7}},
        // Main pass: stencil clear, marking draw, shading draw; the
        // transparent pass counts a quarter and draws directly.
        {"large light", both, 30.0f, {9, 107, 7, 7}},
        {"no deferred lighting", 0, 100.0f, {}},
    };
    for (const Case& c : cases) {
        setSceneFlags(c.sceneFlags);
        DrawnPointLight light(c.depth, 10.0f);
        std::unique_ptr<cLightDraw> object(cLightDraw::create(&light));
        // This object is separate from the one the light made for itself, so it needs its own
        // update before drawing.
        object->update(&light);
        const u32 from = draw->getTagNum();
        cLightDraw::drawLight(object.get(), draw.get(), &light);
        EXPECT_EQ(sets(from), c.sets) << c.name;
        // The records of the light sort under the light's address.
        if (!c.sets.empty()) {
            // The sort word keeps the low 27 bits of the address above its own low 5 bits, hence
            // the shift and the mask.
            EXPECT_EQ(draw->mSortWord >> 5, static_cast<u32>(reinterpret_cast<uintptr_t>(&light)) & 0x7FFFFFFu);
        }
    }
}

TEST_F(LightDraw, LightsMakeAndDrawTheirOwnObject) {
    setSceneFlags(nDraw::Scene::FLAG_DEFERRED);
    // Made at the light's first update once it has a program, then kept.
    DrawnPointLight light(100.0f, 10.0f);
    // The constructor has already run movePassB, so the object exists by now.
    cLightDraw* object = light.getLightDraw();
    ASSERT_NE(dynamic_cast<cLightDrawPoint*>(object), nullptr);
    light.movePassB();
    EXPECT_EQ(light.getLightDraw(), object);
    EXPECT_EQ(light.mDrawMode & cLightDraw::kLightPassBits, cLightDraw::kLightPassBits);
    u32 from = draw->getTagNum();
    light.draw(draw.get());
    EXPECT_EQ(sets(from), (std::vector<u32>{7}));
    // Not displayed: nothing.
    light.setDisplaySwitch(false);
    from = draw->getTagNum();
    light.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), from);
}

TEST_F(LightDraw, LightVariantsByShadowGroupAndPass) {
    // A point object that notes the light variant each pass is drawn with.
    struct Noting : cLightDrawPoint {
        void draw(cDraw* d, uLight* light, bool transparent) override {
            // The binding is read before the base class draws, while the variant chosen for this
            // pass is in place.
            const cDraw::Binding& b = d->getBinding(1749);
            u32 v = 0;
            // Finds the entry whose default value is currently bound to 1749. It stays 0 if none
            // of the eleven matches.
            for (u32 e = 1749; e <= 1759; ++e)
                if (b.mValue == d->getDefaultBinding(e)->mValue) v = e;
            seen.push_back({transparent, v});
            cLightDrawPoint::draw(d, light, transparent);
        }
        std::vector<std::pair<bool, u32>> seen;
    };
    setSceneFlags(nDraw::Scene::FLAG_DEFERRED | nDraw::Scene::FLAG_TRANSLUCENT);
    struct Case {
        f32 group0, group1;
        u32 transparent, main;
    };
    // In the main pass group 0 adds 1 to 1749 and group 1 adds 2, so both give 1752. The
    // transparent variants lie 5 higher, except that without any shadow both passes use 1749. A
    // value of 0.5 already selects group 0.
    for (const Case c : {Case{0.5f, 0.0f, 1755, 1750}, Case{1.0f, 1.0f, 1757, 1752}, Case{0.0f, 1.0f, 1756, 1751},
                         Case{0.0f, 0.0f, 1749, 1749}}) {
        DrawnPointLight light(100.0f, 10.0f);
        light.mShadowGroup0 = c.group0;
        light.mShadowGroup1 = c.group1;
        Noting object;
        object.update(&light);
        cLightDraw::drawLight(&object, draw.get(), &light);
        // Stops here on a wrong count, since the next lines index both entries.
        ASSERT_EQ(object.seen.size(), 2u);
        EXPECT_EQ(object.seen[0], std::make_pair(true, c.transparent)) << c.group0 << c.group1;
        EXPECT_EQ(object.seen[1], std::make_pair(false, c.main));
        // The variant goes back to the plain one afterwards.
        EXPECT_EQ(draw->getBinding(1749).mValue, draw->getDefaultBinding(1749)->mValue);
    }
}

TEST_F(LightDraw, LightsThatDrawNothing) {
    setSceneFlags(nDraw::Scene::FLAG_DEFERRED);
    DrawnPointLight black(100.0f, 10.0f);
    black.mColor = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawnPointLight noGroup(100.0f, 10.0f);
    noGroup.mGroup = 0x100;
    for (uLight* light : {static_cast<uLight*>(&black), static_cast<uLight*>(&noGroup)}) {
        std::unique_ptr<cLightDraw> object(cLightDraw::create(light));
        object->update(light);
        const u32 from = draw->getTagNum();
        cLightDraw::drawLight(object.get(), draw.get(), light);
        // Not even a stencil clear may be recorded.
        EXPECT_EQ(draw->getTagNum(), from);
    }
    // Such a light draws once under these scene flags, so the silence below is due to the switch
    // on the renderer.
    DrawnPointLight lit(100.0f, 10.0f);
    std::unique_ptr<cLightDraw> object(cLightDraw::create(&lit));
    object->update(&lit);
    render->mDeferredLightingForcedForwardRendering = true;
    const u32 from = draw->getTagNum();
    cLightDraw::drawLight(object.get(), draw.get(), &lit);
    EXPECT_EQ(draw->getTagNum(), from);
    render->mDeferredLightingForcedForwardRendering = false;
}

TEST_F(LightDraw, ManagedSpotShadowQueriesItsVolume) {
    shadowtest::gShownViews = 1;
    sShadow::setViewSource(&shadowtest::testView);
    {
        // The inner scope destroys the system before the view source is cleared.
        sShadow system(64);
        system.mManagementEnable = true;
        system.setResourceNum(1);
        // Declared before the shadow, so it is destroyed after it: the shadow holds a pointer to
        // this light.
        uSpotLight light;
        light.mPos = {0.0f, 0.0f, -500.0f, 0.0f};
        light.mDir = {0.0f, 0.0f, -1.0f, 0.0f};
        light.mEnd = 300.0f;
        activate(light);
        light.movePassB();
        uSpotShadow shadow;
        shadow.mManagedType = 2;
        shadow.mTargetLightEnable = true;
        shadow.setTargetLight(&light);
        activate(shadow);
        shadow.movePassB();
        // Position and range come from the target light, which must therefore be set up before the
        // shadow's movePassB.
        EXPECT_NEAR(shadow.mLightPos.z, -500.0f, 1e-3f);
        EXPECT_EQ(shadow.mShadowViewDistance, 300.0f);
        VxVector4 sphere;
        shadow.getBoundingSphere(&sphere);
        // The sphere is centred halfway along the range: -500 - 300 / 2 = -650.
        EXPECT_NEAR(sphere.z, -650.0f, 1e-3f);
        ASSERT_NE(shadow.getVolumeShape(), nullptr);

        system.update();
        sShadow::Assignment a;
        ASSERT_TRUE(system.findAssignment(0, &shadow, &a));
        // The viewport's draw lends the shadow its set's maps.
        draw->mView = 0;
        // Runs after update, which made the assignment, and for the view set in mView.
        system.prepareView(draw.get());
        EXPECT_EQ(shadow.mpDepthMap, a.getDepthMap());
        EXPECT_TRUE(shadow.mDrawEnable);
        const u32 from = draw->getTagNum();
        shadow.draw(draw.get());
        // Query begin, the hemisphere, query end (the draw goes to set 14),
        // then the map's caster section.
        std::vector<u32> kinds;
        for (u32 i = from; i < draw->getTagNum(); ++i)
            kinds.push_back(nDraw::commandKind(*static_cast<const u32*>(draw->getTags()[i].record)));
        ASSERT_EQ(kinds.size(), 4u);
        EXPECT_EQ(kinds[1], static_cast<u32>(nDraw::CMD_DRAW));
        EXPECT_EQ(kinds[3], static_cast<u32>(nDraw::CMD_SECTION));
        EXPECT_EQ(draw->getTags()[from + 1].key >> 27, 14u);

        // Unmanaged shadows draw no query.
        shadow.mManagedType = 0;
        // What else is recorded is left open; the loop rules out queries alone.
        const u32 before = draw->getTagNum();
        shadow.draw(draw.get());
        for (u32 i = before; i < draw->getTagNum(); ++i)
            EXPECT_NE(nDraw::commandKind(*static_cast<const u32*>(draw->getTags()[i].record)),
                      static_cast<u32>(nDraw::CMD_QUERY));
        EXPECT_EQ(shadow.getVolumeShape(), nullptr);
    }
    // The source is static and would otherwise stay set for later tests.
    sShadow::setViewSource(nullptr);
}
