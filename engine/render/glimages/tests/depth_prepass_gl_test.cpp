// The main pass's depth duplicates on the GL back end, in a deferred scene
// whose light sets hold nothing but their clears: two bars of the bar
// scene drawn through the unit pass into the scene's main target, one
// opaque, one in front of it that adds its colour and writes depth. The
// opaque bar is drawn first though it stands behind: where the bar in
// front covers it, only the depth duplicate of the bar in front hides it.
// The duplicates of opaque bars go; that one stays, and the picture is the
// one the frame draws with every duplicate (as when the depth copy after
// the pre-pass is read).
#include <memory>
#include <vector>

#include "GlBarScene.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScenePasses.h"

namespace depth_prepass_gl_test {

using namespace glrender;
using namespace glbar;

namespace {

// The sky the scene clears its main target to (A B G R).
constexpr u32 kClear = 0xFF664D1Au;

// A bar material drawn in the scene's main pass (set 12): opaque, or adding
// its colour.
rMaterial* materialOf(u32 stamp, bool adding) {
    rMaterialWriter w;
    w.mStamp = stamp;
    w.add("bar");
    rMaterialWriter::Material& m = w.mMaterials.back();
    m.mClassId = nDraw::MaterialStd::DTI.getId();
    m.mBlend = adding ? "BSAccumulate" : "BSModelOpaque";
    m.mDepthStencil = "DSModelOpaque";
    m.mWordB = 12u << 24;
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* r = new rMaterial();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    EXPECT_TRUE(r->postLoad());
    return r;
}

// What a frame's list holds: the depth duplicates (set 3) run, in the
// section or in one within it.
u32 duplicatesIn(const nDraw::CommandTag* tags, u32 count) {
    u32 n = 0;
    for (u32 i = 0; i < count; ++i) {
        const auto* header = static_cast<const u32*>(tags[i].record);
        if (!header) continue;
        const u32 kind = nDraw::commandKind(*header);
        if (kind == nDraw::CMD_SECTION) {
            const auto* s = static_cast<const nDraw::SectionRecord*>(tags[i].record);
            n += duplicatesIn(s->tags, s->count);
        } else if (kind <= nDraw::CMD_DRAW_INDEXED_INSTANCED && (tags[i].key >> 27) == 3) {
            ++n;
        }
    }
    return n;
}

class DepthPrepassGl : public GlBarScene {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        makeScene(0);
        ASSERT_FALSE(HasFatalFailure());
        const u32 flags =
            nDraw::Scene::FLAG_DEFERRED | nDraw::Scene::FLAG_READABLE_DEPTH | 0x2 | nDraw::Scene::FLAG_LINEAR_TARGETS;
        target = new nDraw::Scene(kSize, kSize, 0, 0, flags, 0.0f, kClear, 1, 1, 0);
        ASSERT_NE(target->getSetTexture(4, 0), nullptr) << "no G-buffer: the scene is not deferred";
        ASSERT_NE(target->mpDepthTexture, nullptr);
        opaque = materialOf(shader->getStamp(), false);
        adding = materialOf(shader->getStamp(), true);
        addLights();
        ASSERT_FALSE(HasFatalFailure());
    }
    void TearDown() override {
        units.reset();
        if (adding) adding->release();
        if (opaque) opaque->release();
        if (target) target->release();
        GlBarScene::TearDown();
    }

    // A bar at x, drawn opaque or adding its colour, in draw layer `layer`
    // (a lower layer draws first).
    uModel* bar(f32 x, f32 z, bool add, u32 layer) {
        uModel* b = addBar(VxVector4{x, 0.0f, z, 0.0f});
        b->setMaterialData(add ? adding : opaque);
        b->mDrawPriority = layer;
        return b;
    }

    // One frame of the scene's passes and the units into it; the scene's
    // main target read back, and the depth duplicates the list ran. With
    // `copyRead` the frame binds the depth copy (as a unit reading it
    // would), which keeps every duplicate.
    Image drawScene(bool copyRead, u32* duplicates) {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        draw->mTargetSize = kSize | kSize << 16;
        draw->mView = 0;
        drawScenePasses(draw.get(), target, 1, "Scene");
        if (copyRead) target->mpDepthTexture->noteBound();
        draw->mView = 0;
        units->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a draw found no program";
        draw->closeSection();
        if (duplicates) *duplicates = duplicatesIn(draw->getTags(), draw->getTagNum());
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(target->mpRTMainTarget->getHandle());
    }

    ::testing::AssertionResult colourAt(const Image& image, f32 x, f32 y, f32 z, int r, int g, int b) const {
        u32 px = 0, py = 0;
        pixelOf(view, proj, VxVector4{x, y, z, 1.0f}, &px, &py);
        return isColour(image, px, py, r, g, b, 255, 3);
    }
    const u8* at(const Image& image, f32 x, f32 y, f32 z) const {
        u32 px = 0, py = 0;
        pixelOf(view, proj, VxVector4{x, y, z, 1.0f}, &px, &py);
        return image.at(px, py);
    }

    // Straight down the z axis at the bars.
    const VxMatrix view = matrixLookAt(vxVector(0.0f, 1.0f, 6.0f, 0), vxVector(0.0f, 1.0f, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);
    nDraw::Scene* target = nullptr;
    rMaterial* opaque = nullptr;
    rMaterial* adding = nullptr;
};

}  // namespace

// Two opaque bars, the nearer drawn last: neither keeps its depth
// duplicate, the nearer still covers the other, and the picture is the one
// the frame draws with both duplicates.
TEST_F(DepthPrepassGl, OpaqueBarsDrawWithoutTheirDepthDuplicates) {
    bar(0.0f, -1.0f, false, 2);
    bar(0.3f, 0.0f, false, 3);
    u32 all = 0, duplicates = ~0u;
    const Image every = drawScene(true, &all);
    const Image image = drawScene(false, &duplicates);
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(image.width, kSize);
    EXPECT_EQ(all, 2u);
    EXPECT_EQ(duplicates, 0u);
    EXPECT_TRUE(image.rgba == every.rgba) << "the pictures with and without the duplicates differ";
    const u8* sky = image.at(2, 2);
    EXPECT_TRUE(colourAt(image, 0.0f, 3.0f, 0.0f, sky[0], sky[1], sky[2])) << "above the bars";
    // The front face of the nearer bar where it covers the other, and the
    // other's front face beside it.
    const u8* front = at(image, 0.3f + kHalf * 0.5f, 0.5f, kHalf);
    const u8* behind = at(image, -kHalf * 0.8f, 0.5f, -1.0f + kHalf);
    EXPECT_EQ(front[0], behind[0]);
    EXPECT_EQ(front[1], behind[1]);
    EXPECT_GT(front[0], sky[0] + 10) << "no bar drawn";
}

// The bar in front adds its colour and writes depth: its duplicate stays,
// and where it covers the opaque bar behind it, drawn before it, it adds
// its colour to the sky, not to that bar.
TEST_F(DepthPrepassGl, ABarAddingItsColourStillHidesTheOpaqueBarBehindIt) {
    bar(0.0f, -1.0f, false, 2);
    bar(0.3f, 0.0f, true, 3);
    u32 all = 0, duplicates = 0;
    const Image every = drawScene(true, &all);
    const Image image = drawScene(false, &duplicates);
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(image.width, kSize);
    EXPECT_EQ(all, 2u);
    EXPECT_EQ(duplicates, 1u) << "the adding bar's duplicate alone";
    EXPECT_TRUE(image.rgba == every.rgba) << "the pictures with and without the opaque bar's duplicate differ";
    const u8* covering = at(image, 0.3f - kHalf * 0.5f, 0.5f, kHalf);
    const u8* beside = at(image, 0.3f + kHalf * 0.8f, 0.5f, kHalf);
    const u8* opaque = at(image, -kHalf * 0.8f, 0.5f, -1.0f + kHalf);
    // Over the sky on both sides of the opaque bar's edge, the same colour.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(covering[c], beside[c], 2) << "channel " << c;
    EXPECT_GT(opaque[0], image.at(2, 2)[0] + 10) << "no opaque bar drawn";
}

}  // namespace depth_prepass_gl_test
