/*
 * Exercises uModel from binding to drawing: swapping models, palette rows, world bounds, property
 * access, attribute and vertex textures, and the views and passes in which it draws. A small
 * generated skeleton or primitive list goes through setModel into a unit, the move or update calls
 * turn it into joint matrices, and the tests read back the palette rows, textures or draw records
 * made from those. Tests that record draws share a fixture with the draw, the renderer and the
 * unit manager; the others only keep a list of resources to release. Units held by a test itself
 * drop their model before its body ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "engine/app/sMain.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"
#include "engine/render/scene/sScene.h"
#include "testing/AnimFixture.h"
#include "testing/ModelDrawFixture.h"

using namespace animtest;

namespace {

// Allocations counted on the measuring thread: the engine's allocators
// (every object and array of the engine comes from them) through a wrapper
// on every category.
thread_local bool tCounting = false;
// Shared by all threads, but a thread adds to it only while its own tCounting is set, so other
// threads allocating during the measurement do not disturb the count.
std::atomic<u32> sAllocations{0};

// Passes each call on unchanged to the allocator it wraps, so a block obtained before the wrapper
// went in can be freed through it, and one obtained through it can be freed after it is gone.
class CountingAllocator : public VxAllocator {
public:
    explicit CountingAllocator(VxAllocator* inner) : mpInner(inner) {}
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override {
        // Counts calls, not bytes. Frees are not counted or subtracted, so a block taken and given
        // back within one move still shows.
        if (tCounting) sAllocations.fetch_add(1);
        return mpInner->alloc(size, align, tag, aux);
    }
    void free(void* p) override { mpInner->free(p); }
    u32 getSize(const void* p) override { return mpInner->getSize(p); }
    // Not owned; it has to outlive the wrapper.
    VxAllocator* mpInner;
};

}  // namespace

namespace {

// Joints numbered 0..n-1 in a chain, bind translations 1.0 apart along Y,
// their inverse bind matrices as the further matrices.
rModel* skinnedModel(u32 n, f32 length = 1.0f) {
    // For n = 3 the parents are none, 0 and 1. Joint numbers are stored as u8, so n must stay
    // below 256 or numbers would repeat.
    std::vector<JointSpec> js;
    for (u32 i = 0; i < n; ++i)
        js.push_back({static_cast<u8>(i),
                      i == 0 ? rModel::kNoJoint : static_cast<u8>(i - 1),
                      {0.0f, i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f}});
    rModelWriter w = skeleton(js);
    for (rModelWriter::JointDesc& d : w.mJoints) {
        d.mJoint.mLength = length;
        vxInverseOrIdentity(d.mBind, &d.mFurther);
    }
    // The caller gets the reference and passes it to keep() or own(), so that it is released after
    // the test.
    return loadModel(w);
}

// The scene stays null until a test creates it, because one test needs a unit that was set up
// before any scene existed.
class AnimModelDraw : public modeltest::ModelDrawFixture {
protected:
    void TearDown() override {
        // Left to the unique_ptr's destructor, the scene would go only after the base TearDown had
        // already run.
        scene.reset();
        ModelDrawFixture::TearDown();
    }
    // Hands the model back so that the call can sit inside setModel.
    rModel* keep(rModel* m) {
        models.push_back(m);
        return m;
    }
    std::unique_ptr<sScene> scene;
};

}  // namespace

// The cases sit on both sides of each limit: 32 joints still take 1242 and 33 take 1244, while 40
// joints against a border of 30 get no variant and 0 comes back.
TEST_F(AnimModelDraw, PaletteVariantFollowsTheJointCount) {
    render->mSkinningBorder = 64;
    struct Case {
        u32 joints;
        u32 border;
        u32 variant;
    } cases[] = {{40, 64, 1244}, {20, 64, 1242}, {32, 64, 1242}, {33, 64, 1244}, {40, 30, 0}};
    for (const Case& c : cases) {
        // Set before the unit binds its model, so setModel and selectSkinning both see the border
        // of this case.
        render->mSkinningBorder = c.border;
        uModel unit;
        unit.setModel(keep(skinnedModel(c.joints)));
        EXPECT_EQ(unit.selectSkinning(draw.get()), c.variant) << c.joints;
        // The choice lands in binding 1240, which takes over the value of the chosen variant's
        // default binding.
        const cDraw::Binding& b = draw->getBinding(1240);
        if (c.variant) {
            EXPECT_EQ(b.mValue, draw->getDefaultBinding(c.variant)->mValue) << c.joints;
        } else {
            // There is no variant to compare with here, so the key shows that the slot still
            // stands for itself.
            EXPECT_EQ(b.mKey, 1240u);
        }
        unit.setModel(nullptr);
    }
}

// A joint takes 12 floats, three rows of four. Row c holds column c of the skin matrix, so its
// fourth float is m[3][c], the translation, and the matrix's constant last column is not stored.
TEST_F(AnimModelDraw, PaletteRowsHoldInverseBindTimesWorld) {
    scene = std::make_unique<sScene>();
    uModel unit;
    unit.setModel(keep(skinnedModel(3)));
    // The rows were handed out by setModel, which is why the scene had to exist first.
    ASSERT_NE(unit.getPaletteHandle(), sScene::kPaletteNone);
    // The palette can be written only between beginPaletteFrame and endPaletteFrame.
    scene->beginPaletteFrame();
    unit.mPos = {0, 0, 5, 0};
    unit.getJoint(1)->mQuat = axisAngle(0, 0, 1, 90);
    // The order matters: the unit's matrix feeds the joints' world matrices, and setupDraw then
    // writes rows from those.
    unit.updateLocalMatrix();
    unit.updateJoints(0);
    unit.setupDraw(draw.get());
    const f32* rows = scene->getPaletteAddress(unit.getPaletteHandle());
    ASSERT_NE(rows, nullptr);
    const rModel* m = unit.getModel();
    for (u32 i = 0; i < 3; ++i) {
        // Inverse bind first, then world: a vertex goes from model space into the joint's space
        // and from there into the world.
        const VxMatrix skin = vxMul(m->getFurtherMatrices()[i], unit.getJoint(i)->mWorld);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(rows[i * 12 + c * 4 + r], skin.m[r][c]) << i;
    }
    // The root only moved: its skin matrix is the translation (0, 0, 5).
    EXPECT_FLOAT_EQ(rows[0 * 12 + 2 * 4 + 3], 5.0f);
    // First diagonal element, 1 because the root has neither turned nor been scaled. The
    // translation checked above is at float 0 * 12 + 2 * 4 + 3 = 11, the end of the third row.
    EXPECT_FLOAT_EQ(rows[0 * 12 + 0 * 4 + 0], 1.0f);
    scene->endPaletteFrame();
    unit.setModel(nullptr);
}

TEST_F(AnimModelDraw, WithoutRowsOrMappedPaletteNothingIsWrittenOrBound) {
    uModel early;  // set up before there is a scene: no rows
    early.setModel(keep(skinnedModel(3)));
    EXPECT_EQ(early.getPaletteHandle(), sScene::kPaletteNone);
    scene = std::make_unique<sScene>();
    // A copy, so the comparison below is with the state before the two refused writes.
    const cDraw::Binding before = draw->getBinding(sScene::OBJ_PALETTE_COORD);
    // Creating the scene afterwards does not give rows to a unit that is already bound.
    EXPECT_FALSE(early.writePalette(draw.get()));
    uModel late;
    late.setModel(keep(skinnedModel(3)));
    // Rows, but the palette is not mapped outside a frame.
    EXPECT_FALSE(late.writePalette(draw.get()));
    EXPECT_EQ(draw->getBinding(sScene::OBJ_PALETTE_COORD).mValue, before.mValue);
    early.setModel(nullptr);
    late.setModel(nullptr);
    // Released rows go back to the scene.
    EXPECT_EQ(scene->getPaletteMask(0), 0u);
}

namespace {

// Fixture for tests that record no draws. TearDown runs after the test body, when the units have
// already let go of these resources.
struct AnimModel : ::testing::Test {
    void TearDown() override {
        for (cResource* r : owned) r->release();
    }
    // Takes over the caller's reference and returns the pointer with its own type, so models and
    // motion lists can share one list. Each entry is released once, so a pointer must not be
    // handed in twice.
    template <class T>
    T* own(T* r) {
        owned.push_back(r);
        return r;
    }
    std::vector<cResource*> owned;
};

// A looping motion turning joint 1 about X and moving the root along Z.
rMotionList* walkList() {
    MotionDesc m;
    // Frames 0 to 30, wrapping to 0. The root covers 3 units in those 30 frames, so 0.1 per frame
    // at speed 1.
    m.mFrameNum = 31;
    m.mLoopFrame = 0;
    Track rot;
    rot.mFormat = nMotion::FORMAT_QUAT_F32_FRAMES;
    rot.mJointNo = 1;
    // The last key equals the first, so the turn of joint 1 closes without a jump at the wrap.
    rot.mKeys = {{0, axisAngle(1, 0, 0, 0)}, {15, axisAngle(1, 0, 0, 80)}, {30, axisAngle(1, 0, 0, 0)}};
    m.mTracks = {rot, linear(1, 2, {0, 1, 0, 0}, {0, 2, 0, 0}, 30), linear(4, 0, {0, 0, 0, 0}, {0, 0, 3, 0}, 30)};
    // The same motion twice gives the tests two motion numbers to switch and blend between.
    return loadList({m, m});
}

}  // namespace

TEST_F(AnimModel, SameSkeletonKeepsThePoseAnotherRebuilds) {
    // The first two are separate resources with equal joints, so it is the skeleton and not the
    // pointer that decides whether the pose stays.
    rModel* a = own(skinnedModel(3, 1.0f));
    rModel* same = own(skinnedModel(3, 1.0f));
    rModel* other = own(skinnedModel(4));
    uModel unit;
    unit.setModel(a);
    unit.getJoint(1)->mQuat = axisAngle(0, 1, 0, 30);
    unit.getJoint(2)->mTrans = {4, 4, 4, 0};
    // Cleared by hand, so that a rebuild shows up as the value going back to 2.
    unit.mPaletteWarmUp = 0;
    unit.setModel(same);
    EXPECT_EQ(unit.getModel(), same);
    expectNear4(unit.getJoint(1)->mQuat, axisAngle(0, 1, 0, 30));
    expectNear4(unit.getJoint(2)->mTrans, {4, 4, 4, 0});
    EXPECT_EQ(unit.mPaletteWarmUp, 0u);
    unit.setModel(other);
    ASSERT_EQ(unit.getJointNum(), 4u);
    // The rebuilt joint is back at its bind translation; the (4, 4, 4) set above is gone.
    expectNear4(unit.getJoint(2)->mTrans, {0, 1, 0, 0});
    EXPECT_EQ(unit.mPaletteWarmUp, 2u);
    EXPECT_EQ(unit.mModelStatus, 0u);
    unit.setModel(nullptr);
    EXPECT_EQ(unit.getJointNum(), 0u);
    EXPECT_EQ(unit.findJoint(0), nullptr);
}

// Joint spheres of radius 0.5 at heights 0 and 2 span -0.5 to 2.5 along Y. That gives the centre 1
// and the half extent 1.5, with 0.5 across, all moved by the unit's 10 along X.
TEST_F(AnimModel, JointBoundsBecomeTheModelBounds) {
    std::vector<JointSpec> js = {{0, 255, {0, 0, 0, 0}, 0.5f}, {1, 0, {0, 2, 0, 0}, 0.5f}};
    uModel unit;
    unit.setModel(own(loadModel(skeleton(js))));
    unit.mPos = {10, 0, 0, 0};
    unit.updateLocalMatrix();
    unit.updateJoints(0);
    EXPECT_NE(unit.mModelStatus & 1u, 0u);
    const VxVector4& s = unit.getWorldSphere();
    expectNear4({s.x, s.y, s.z, 0}, {10, 1, 0, 0});
    // The sphere is fitted to the joint spheres, not to the box: one around the box corners would
    // need a radius of about 1.66.
    EXPECT_FLOAT_EQ(s.w, 1.5f);
    expectNear4(unit.getWorldBoxExtent(), {0.5f, 1.5f, 0.5f, 0});
    unit.setModel(nullptr);
}

TEST_F(AnimModel, NoAllocationAfterBinding) {
    rModel* model = own(skinnedModel(8));
    rMotionList* list = own(walkList());
    uModel unit;
    unit.setModel(model);
    unit.setMotionList(0, list);
    unit.setMotion(0, 0, 0, 0, 1.0f, 0);
    // The second slot is mirrored and blended in, so the counted moves go through those paths as
    // well.
    unit.setMotion(1, 1, 0, 5, 0.5f, uModel::ATTR_MIRROR);
    unit.getMotionSlot(1).mBlend = 0.5f;
    unit.move();  // binds
    // Set up before counting starts, so the counted moves include the cross-fade itself.
    unit.setMotion(1, 0, 8.0f, 3, 1.0f, 0);  // a cross-fade later on
    VxAllocator* inner[kVxCategoryCount];
    std::vector<std::unique_ptr<CountingAllocator>> wrappers;
    for (u32 c = 0; c < kVxCategoryCount; ++c) {
        inner[c] = getCategoryAllocator(c);
        // A category without an allocator is left as it is, here and when the allocators are put
        // back.
        if (!inner[c]) continue;
        // The wrappers and their vector allocate too, which is harmless because tCounting is still
        // false.
        wrappers.push_back(std::make_unique<CountingAllocator>(inner[c]));
        setCategoryAllocator(c, wrappers.back().get());
    }
    sAllocations = 0;
    tCounting = true;
    for (int i = 0; i < 1000; ++i) unit.move();
    tCounting = false;
    // The wrappers are destroyed before the unit, being declared later, so the former allocators
    // must be back before the unit frees anything.
    for (u32 c = 0; c < kVxCategoryCount; ++c)
        if (inner[c]) setCategoryAllocator(c, inner[c]);
    EXPECT_EQ(sAllocations.load(), 0u);
    // A unit that did nothing would also count 0 allocations; the distance shows that the motion
    // really played.
    EXPECT_GT(unit.mPos.z, 10.0f);
    unit.setMotionList(0, nullptr);
    unit.setModel(nullptr);
}

TEST_F(AnimModel, ModelsMoveOnJobThreadsAsTheyDoAlone) {
    rModel* model = own(skinnedModel(6));
    rMotionList* list = own(walkList());
    constexpr u32 kUnits = 24;
    // Two sets of units with the same settings, one moved by jobs and one by this thread.
    std::vector<std::unique_ptr<uModel>> threaded, alone;
    for (auto* set : {&threaded, &alone})
        for (u32 i = 0; i < kUnits; ++i) {
            auto u = std::make_unique<uModel>();
            u->setModel(model);
            u->setMotionList(0, list);
            // Motion, start frame and speed differ from unit to unit, so a mix-up between jobs
            // would show. Unit 23 plays motion 1 from frame 23 at speed 3.3.
            u->setMotion(0, i & 1, 0, static_cast<f32>(i), 1.0f + 0.1f * static_cast<f32>(i), 0);
            set->push_back(std::move(u));
        }
    // Declared after both sets, so it is destroyed before the units its jobs point at.
    sMain main;
    main.mCPULogicalProcessorNum = 8;
    main.setJobThreadNum(4);
    main.waitFrame();
    for (int f = 0; f < 40; ++f) {
        for (auto& u : threaded) main.addJob(sMain::JOB_PLAIN, u.get(), sMain::jobMethod<&uModel::move>());
        // The next round queues the same units again, so this round's jobs must be finished by the
        // time runJobs returns.
        main.runJobs(sMain::JOB_PLAIN);
        for (auto& u : alone) u->move();
    }
    for (u32 i = 0; i < kUnits; ++i) {
        // With a tolerance of 0 the positions have to be equal, not just close.
        expectNear4(threaded[i]->mPos, alone[i]->mPos, 0.0f);
        // The matrices are compared byte by byte, so even a 0 that differs only in its sign would
        // fail.
        for (u32 j = 0; j < threaded[i]->getJointNum(); ++j)
            EXPECT_EQ(std::memcmp(&threaded[i]->getJoint(j)->mWorld, &alone[i]->getJoint(j)->mWorld, sizeof(VxMatrix)),
                      0);
    }
    for (auto* set : {&threaded, &alone})
        for (auto& u : *set) {
            u->setMotionList(0, nullptr);
            u->setModel(nullptr);
        }
}

TEST_F(AnimModel, JointSlotAndListProperties) {
    uModel unit;
    // Bound before the properties are registered; the joint count of 3 read below comes from this
    // model.
    unit.setModel(own(skinnedModel(3)));
    rMotionList* list = own(walkList());
    VxPropertyList props;
    unit.registerProperties(&props);
    VxProperty* joints = props.findByName("mJoint");
    ASSERT_NE(joints, nullptr);
    EXPECT_EQ(joints->getCount(), 3u);
    // An array property works on one element at a time: setIndex picks the element for the calls
    // that follow.
    joints->setIndex(2);
    EXPECT_EQ(joints->getObject(), unit.getJoint(2));
    VxProperty* slots = props.findByName("mMotion");
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots->getCount(), 8u);
    VxProperty* lists = props.findByName("mpMotionList");
    ASSERT_NE(lists, nullptr);
    lists->setIndex(2);
    EXPECT_TRUE(lists->setObject(list));
    EXPECT_EQ(unit.getMotionList(2), list);
    // Only motion lists go in.
    lists->setObject(unit.getModel());
    EXPECT_EQ(unit.getMotionList(2), list);
    // Null is accepted and empties the slot, while the model offered before it left the list in
    // place.
    EXPECT_TRUE(lists->setObject(nullptr));
    EXPECT_EQ(unit.getMotionList(2), nullptr);
    unit.setModel(nullptr);
}

// There is one texture for each frame parity, and a move touches only the one of the current
// frame.
TEST_F(AnimModelDraw, JointAttributeTexturePerFrameParity) {
    uModel unit;
    unit.setModel(keep(skinnedModel(3)));
    unit.setShaderAttributes(true);
    // Bytes become byte / 255 in the texture: 255 gives 1.0 and 51 gives 0.2.
    const u8 attr[4] = {255, 0, 51, 255};
    std::memcpy(unit.getJoint(1)->mShaderAttributes, attr, 4);
    const u32 first = render->getFrameParity() & 1;
    unit.move();
    nDraw::Texture* t = unit.getJointAttributeTexture(first);
    ASSERT_NE(t, nullptr);
    const nDraw::Texture::Box box{0, 0, 256, 1};
    const nDraw::Texture::Mapped m = t->map(0, 1, &box);
    ASSERT_NE(m.data, nullptr);
    // Each joint takes four floats, so joint 1 starts at index 4 and joint 2, whose attributes
    // were not set, at index 8.
    const f32* texel = static_cast<const f32*>(m.data);
    EXPECT_FLOAT_EQ(texel[4 + 0], 1.0f);
    EXPECT_FLOAT_EQ(texel[4 + 2], 0.2f);
    EXPECT_FLOAT_EQ(texel[8 + 3], 0.0f);
    t->unmap(0);
    // Flips the parity, so the next move fills the other texture.
    newFrame();
    unit.move();
    EXPECT_NE(unit.getJointAttributeTexture(first ^ 1), nullptr);
    // Switched off: only the current parity's texture goes.
    unit.setShaderAttributes(false);
    unit.move();
    EXPECT_EQ(unit.getJointAttributeTexture(first ^ 1), nullptr);
    EXPECT_NE(unit.getJointAttributeTexture(first), nullptr);
    unit.setModel(nullptr);
}

TEST_F(AnimModelDraw, DrawsInViewportsNotInTheCommonSection) {
    units->setCacheSwitch(false);
    units->updateDrawCommandCache();
    newFrame();
    basicState(*draw, colourTexture(), depthTexture());
    camera(vxVector(0, 0, 10, 0));
    rModel* m = makeModel({modeltest::PrimSpec{}}, 1);
    uModel unit;
    unit.setModel(m);
    auto* material = new modeltest::TestMaterial();
    unit.setMaterial(0, material);
    // The test gives up its own reference at once; from here the material lives as long as the
    // unit holds it.
    material->release();
    struct Case {
        u8 layer;
        size_t drawn;
    } cases[] = {{0, 1}, {13, 0}};
    for (const Case& c : cases) {
        // Both cases record into the same frame, so only the growth in the number of draws counts.
        const size_t before = drawn(*draw).size();
        draw->mView = c.layer;
        unit.draw(draw.get());
        EXPECT_EQ(drawn(*draw).size() - before, c.drawn) << int(c.layer);
    }
    unit.setModel(nullptr);
}

TEST_F(AnimModelDraw, VertexTexturesComeWithTheModelsUpdateBlock) {
    // A single joint without a parent, which is what 255 means here.
    rModelWriter w = skeleton({{0, 255, {0, 0, 0, 0}}});
    w.mHasUpdate = true;
    w.mUpdate.mWidth = 8;
    w.mUpdate.mHeight = 4;
    w.mUpdate.mData1.assign(16, 0);
    w.mUpdate.mData2.assign(16, 0);
    uModel unit;
    unit.setModel(keep(loadModel(w)));
    for (u32 i = 0; i < 4; ++i) {
        ASSERT_NE(unit.getVertexTexture(i), nullptr) << i;
        EXPECT_EQ(unit.getVertexTexture(i)->getWidth(), 8u);
    }
    // Bit 13 is the common section's layer, where the vertex update passes run.
    EXPECT_NE(unit.getDrawView() & (1u << 13), 0u);
    // A model without an update block takes the textures away again.
    unit.setModel(keep(skinnedModel(1)));
    EXPECT_EQ(unit.getVertexTexture(0), nullptr);
    unit.setModel(nullptr);
}

namespace {

// The animated model takes part in the base model's passes and in the
// motion-blur view (bit 5) and views 11 and 12; in the motion-blur view
// only up to mMotionBlurDist away. The base model draws in none of those.
TEST_F(AnimModelDraw, DrawPassMaskAndMotionBlurViews) {
    units->setCacheSwitch(false);
    units->updateDrawCommandCache();
    auto* animated = new uModel();
    // The unit is handed to the manager here, and the test does not delete it.
    ASSERT_TRUE(units->addUnit(0, animated, 0));
    animated->setModel(makeModel({modeltest::PrimSpec{0, 0, 7, 0xFFFF}}, 1));
    useTestMaterials(animated);
    uBaseModel* plain = addUnit(makeModel({modeltest::PrimSpec{0, 0, 7, 0xFFFF}}, 1));
    EXPECT_EQ(animated->getDrawMode(), uModel::kModelDrawPassMask);
    EXPECT_EQ(plain->getDrawMode(), uBaseModel::kDrawPassMask);
    ASSERT_GT(animated->getJointNum(), 0u);
    struct Case {
        u16 viewMask;
        f32 distance;
        bool animatedDrawn, plainDrawn;
    };
    // 0x20 is bit 5, 0x800 bit 11 and 0x1000 bit 12. The pair at 1500 and 2500 shows that the
    // default mMotionBlurDist lies between them; 0x8 is a view in which neither model draws.
    const Case cases[] = {
        {0x1, 10.0f, true, true},    {0x20, 1500.0f, true, false}, {0x20, 2500.0f, false, false},
        {0x800, 10.0f, true, false}, {0x1000, 10.0f, true, false}, {0x8, 10.0f, false, false},
    };
    for (const Case& c : cases) {
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, c.distance, 0));
        draw->mView = 0;
        draw->mDrawModeAny = c.viewMask;
        // The materials' counters keep growing over the cases, so each case compares with the
        // values from just before its draw.
        const u32 a = material(animated, 0)->mBegun.load(), p = material(plain, 0)->mBegun.load();
        units->draw(draw.get());
        EXPECT_EQ(material(animated, 0)->mBegun.load() - a, c.animatedDrawn ? 1u : 0u)
            << c.viewMask << " at " << c.distance;
        EXPECT_EQ(material(plain, 0)->mBegun.load() - p, c.plainDrawn ? 1u : 0u) << c.viewMask << " at " << c.distance;
    }
    // A larger distance lets the far model into the motion-blur view.
    animated->mMotionBlurDist = 3000.0f;
    newFrame();
    basicState(*draw, colourTexture(), depthTexture());
    camera(vxVector(0, 0, 2500.0f, 0));
    draw->mDrawModeAny = 0x20;
    units->draw(draw.get());
    // One draw in all: the plain model stays out of this view at any distance.
    EXPECT_EQ(drawn(*draw).size(), 1u);
}

// In the common section (draw layer 13) a model with update data renders
// its skinned positions into the position targets (one indexed draw per
// shown primitive whose flag word is not negative, with the update stream
// as stream 3), then the normals in three passes over the update vertices
// into the normal target, copied into the normal result.
TEST_F(AnimModelDraw, CommonSectionRunsTheVertexUpdatePasses) {
    rModelWriter::UpdateDesc update;
    update.mWidth = 8;
    update.mHeight = 4;
    update.mOffsets = {0, 16, 32, 48};
    // 60 bytes at 12 per vertex; the 5 comes back as the vertex count of the normal passes.
    update.mData1.assign(5 * 12, 0);  // five update vertices
    update.mData2.assign(64, 0);
    modeltest::PrimSpec negative;
    // This value is what gives the primitive its negative flag word.
    negative.topology = 0x84;
    rModel* m = makeModel({{0}, {1}, negative, {0}}, 1, {0, 1}, nullptr, 0.5f, &update);
    uModel unit;
    unit.setModel(m);
    unit.setPartDisp(1, false);
    useTestMaterials(&unit);
    newFrame();
    basicState(*draw, colourTexture(), depthTexture());
    draw->mView = 13;
    draw->mDrawModeAny = 1;

    // Without mIsRCNEnable nothing is recorded.
    const u32 before = draw->getTagNum();
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), before);

    unit.mIsRCNEnable = 1;
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), before + 2);  // the two sections
    // Stream 3 is unbound again when the passes end, so later draws do not inherit the update
    // stream.
    EXPECT_EQ(draw->getState().formats[3], 0u);
    EXPECT_EQ(draw->getState().unitVertices.buffers[3], nullptr);

    u32 indexed = 0, plain = 0, clears = 0, copies = 0;
    std::vector<u32> counts;
    for (const platform::gpu::CallRecord& r : execute(draw->getTags(), draw->getTagNum())) {
        if (r.call == platform::gpu::Call::DrawIndexed) ++indexed, counts.push_back(r.args[0]);
        if (r.call == platform::gpu::Call::Draw) ++plain, counts.push_back(r.args[0]);
        if (r.call == platform::gpu::Call::ClearTarget) ++clears;
        if (r.call == platform::gpu::Call::CopyResource || r.call == platform::gpu::Call::CopySubresourceRegion)
            ++copies;
    }
    EXPECT_EQ(indexed, 2u);  // part 1 hidden, the negative word skipped
    EXPECT_EQ(plain, 3u);
    // The order counts too: the two position draws of 6 indices come first, then three passes over
    // the 5 update vertices.
    EXPECT_EQ(counts, (std::vector<u32>{6, 6, 5, 5, 5}));
    EXPECT_GE(clears, 2u);
    EXPECT_EQ(copies, 1u);

    // Outside the common section the draws read the update stream as
    // stream 3, at each primitive's offset; the update view does not.
    for (const u16 viewMask : {u16{1}, u16{0x1000}}) {
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, 10, 0));
        draw->mView = 0;
        draw->mDrawModeAny = viewMask;
        unit.draw(draw.get());
        const auto d = drawn(*draw);
        // In view 1 the primitive with the negative word draws as well, so only the hidden one of
        // the four is missing. 0x1000 is the update view, where a model without update data does
        // draw.
        ASSERT_EQ(d.size(), viewMask == 1 ? 3u : 0u) << viewMask;  // part 1 hidden
        if (d.empty()) continue;
        const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[draw->getTagNum() - 1].record);
        ASSERT_NE(r->vertices, nullptr);
        EXPECT_EQ(r->vertices->buffers[3], m->getUpdateBuffer(1));
        EXPECT_EQ(r->vertices->strides[3], 4u);
        EXPECT_EQ(r->vertices->offsets[3], 48u);  // the last primitive's
    }
    unit.setModel(nullptr);
}

// A primitive sorted by its own bounds is placed by the joint its bounds
// record names, not by the unit.
TEST_F(AnimModelDraw, SelfSortedPrimitivesFollowTheirJoint) {
    units->setCacheSwitch(false);
    units->updateDrawCommandCache();
    auto* unit = new uModel();
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    unit->setModel(makeModel({modeltest::PrimSpec{0, 0, 7, 1, 1 | 4, 9}}, 1));
    useTestMaterials(unit);
    unit->setCullLevel(0);
    units->update();
    ASSERT_GT(unit->getJointNum(), 0u);
    // Written after units->update(), and the unit is drawn directly, so the joint keeps this
    // position. The unit itself stays 10 units from the eye.
    unit->getJoint(0)->mWorld.m[3][2] = -100.0f;  // the joint 110 units from the eye
    newFrame();
    basicState(*draw, colourTexture(), depthTexture());
    camera(vxVector(0, 0, 10, 0));
    draw->mSortWord = 17;
    unit->draw(draw.get());
    const auto d = drawn(*draw);
    ASSERT_EQ(d.size(), 1u);
    // The low 12 bits hold the primitive's own 9, not the draw's 17. The 15 bits above hold 0x7FFF
    // minus the distance, 32767 - 110 = 32657, so farther primitives get smaller keys; the unit's
    // distance of 10 would have given 32757.
    EXPECT_EQ(d[0].key & 0x7FFFFFFu, ((0x7FFFu - 110u) << 12) + 9u);
}

}  // namespace
