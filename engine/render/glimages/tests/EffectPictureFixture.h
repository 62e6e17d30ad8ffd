#pragma once
// What the GL pictures of effects, particles and primitive quads share: a
// square colour target, the recorder's tag storage and one frame drawn
// into the target through a primitive system and read back; and, for the
// effect pictures, the unit manager, the effect system and the scene
// content's archive.
//
// Tear-down runs in one order for all of them, each step before what it
// leans on: the effect units first (they hold their lists and call the
// effect system as they go), then the effect system, then what a test
// took itself (a list it looked up, the timelines whose scheduler units
// are gone by then), then the archive that owns the lists and textures,
// then the picture's own textures and the target, and last the device.

#include "testing/GlRenderFixture.h"

#include <memory>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/scene/sUnit.h"

namespace effectpicture {

using glrender::Image;

class PictureFixture : public glrender::GlRenderFixture {
protected:
    // The device and a target of size x size; false when there is none
    // (the test is then skipped or has failed).
    bool setUpPicture(u32 size, u32 tagCount = 4096) {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return false;
        make();
        if (HasFatalFailure()) return false;
        mSize = size;
        target = new nDraw::Texture(size, size, 1, 1, 7, 2, 0, nullptr, nullptr);
        EXPECT_NE(target->getHandle(), nullptr);
        tags.assign(tagCount, nDraw::CommandTag{});
        return target->getHandle() != nullptr;
    }

    void TearDown() override {
        releaseScene();
        releasePictureTextures();
        if (target) target->release();
        target = nullptr;
        GlRenderFixture::TearDown();
    }
    // What the fixture holds that draws: released before the textures.
    virtual void releaseScene() {}
    // The picture's own textures: released before the target.
    virtual void releasePictureTextures() {}

    // One frame for the camera `view` and `projection` over the whole
    // target, cleared to black: `record` (taking the recorder) runs
    // between the push and the flush of a primitive layer of a primitive
    // system of `vertexBytes` and `primTags` records; the picture read
    // back.
    template <class Record>
    Image drawPicture(const VxMatrix& view, const VxMatrix& projection, u32 vertexBytes, u32 primTags, Record record) {
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        d->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        const s32 viewport[4] = {0, 0, static_cast<s32>(mSize), static_cast<s32>(mSize)};
        d->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
        d->setView(view, projection, viewport, 1.0f);
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        d->clear(0xF, black, 1.0f, 0);
        sPrimitive prim(vertexBytes, primTags * nPrim::kTagSize);
        prim.beginFrame();
        EXPECT_EQ(primPushLayer(d.get(), nullptr, 0, 1), 0u);
        record(d.get(), prim);
        EXPECT_EQ(primFlush(d.get(), nullptr, 0), 0u);
        EXPECT_EQ(prim.getDroppedNum(), 0u);
        EXPECT_EQ(d->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(target->getHandle());
    }

    nDraw::Texture* target = nullptr;
    std::vector<nDraw::CommandTag> tags;
    u32 mSize = 0;
};

class EffectPictureFixture : public PictureFixture {
protected:
    // The picture, the unit manager, the effect system at 60 frames a
    // second and the scene content's archive.
    bool setUpEffects(u32 size) {
        if (!setUpPicture(size)) return false;
        units = sUnit::create<sUnit>();
        fx = std::make_unique<sEffect>();
        fx->mEffectFpsEnable = true;
        fx->mEffectFps = 60.0f;
        archive = resources->getResource(&rArchive::DTI, "arch\\st\\cmn_close", sResource::REQ_LOAD_NOW);
        EXPECT_NE(archive, nullptr) << "the scene content's archive is not built";
        return archive != nullptr;
    }

    void releaseScene() final {
        units.reset();
        fx.reset();
        releaseTaken();
        if (archive) resources->releaseResource(archive);
        archive = nullptr;
    }
    // What a test took itself (lists, timelines): released after the
    // units and the effect system, before the archive.
    virtual void releaseTaken() {}

    // The effect drawn in one frame, seen from `eye` looking at `at`.
    Image drawEffect(uEffect* effect, const VxVector4& eye, const VxVector4& at) {
        const VxMatrix view = matrixLookAtLH(eye, at, {0.0f, 1.0f, 0.0f, 0.0f});
        return drawPicture(view, matrixPerspectiveLH(0.1f, 100.0f, 0.8f, 1.0f), 0x100000, 4096,
                           [&](cDraw* d, sPrimitive&) { effect->draw(d); });
    }

    // An effect unit of the list, drawn with full transparency values,
    // started free at the origin and moved `frames` frames.
    uEffect* startEffect(rEffectList* list, u32 frames) {
        auto* e = new uEffect();
        e->setDrawMode(1);
        e->mTessEnable = tessellate ? 1u : 0u;
        for (f32& t : e->mTransparency) t = 1.0f;
        EXPECT_TRUE(units->addUnit(0, e, 0));
        EXPECT_TRUE(e->startFree(list, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0)) << std::hex << e->mModeFlags;
        units->update();
        for (u32 k = 0; k < frames; ++k) {
            e->move();
            e->movePassC();
            e->movePassB();
        }
        return e;
    }

    // The particles alive in all of the effect's generators.
    static u32 liveParticles(const uEffect* e) {
        u32 n = 0;
        for (const cParticleGenerator* g = e->getGenerators(); g; g = g->mpNext)
            for (const ParticleRecord* p = g->mpFirst; p; p = p->mpNext) ++n;
        return n;
    }

    // Whether the effects started next draw their quads as patches.
    bool tessellate = false;
    std::unique_ptr<sUnit> units;
    std::unique_ptr<sEffect> fx;
    cResource* archive = nullptr;
};

}  // namespace effectpicture
