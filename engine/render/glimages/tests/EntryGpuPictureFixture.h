#pragma once
// The GL pictures of the generator families that draw through the GPU
// particle system: the entry pictures with a GPU particle system made on
// the picture's device, given back after the effect units.

#include "engine/effect/sGpuParticle.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

namespace effectentry {

class EntryGpuPictureFixture : public EntryPictureFixture {
protected:
    void SetUp() override {
        EntryPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gpu = new sGpuParticle(0x300000, 0x100000);
        // The fade ranges at the pictures' scale: none near, far beyond
        // the scene.
        gpu->mNearStart = gpu->mNearEnd = 0.0f;
        gpu->mFarStart = 50.0f;
        gpu->mFarEnd = 100.0f;
        sGpuParticle::setInstance(gpu);
    }
    void releaseTaken() override {
        EntryPictureFixture::releaseTaken();
        sGpuParticle::setInstance(nullptr);
        delete gpu;
        gpu = nullptr;
    }
    // The effect drawn as the fixture's pictures are, the GPU system's
    // buffers open while it records.
    Image drawGpu(uEffect* e, const VxVector4& eye = {0.0f, 0.4f, -2.5f, 1.0f},
                  const VxVector4& at = {0.0f, 0.4f, 0.0f, 1.0f}) {
        const VxMatrix view = matrixLookAtLH(eye, at, {0.0f, 1.0f, 0.0f, 0.0f});
        return drawPicture(view, matrixPerspectiveLH(0.1f, 100.0f, 0.8f, 1.0f), 0x100000, 4096,
                           [&](cDraw* d, sPrimitive&) {
                               gpu->beginFrame();
                               e->draw(d);
                               gpu->endFrame();
                           });
    }
    sGpuParticle* gpu = nullptr;
};

}  // namespace effectentry
