// Particles of the content's own effects drawn on the GL back end: the
// effect lists that the scene content builds from its effect sources are
// loaded with their archive, played by an effect unit for some frames and
// drawn through the primitive system. The sparks of a hit and the trails of
// a prize's glow show as soft spots of their colours round the effect's
// position, with area, against the black clear.
#include "engine/render/glimages/tests/EffectPictureFixture.h"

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

namespace effect_particles_gl_test {

using namespace glrender;

constexpr u32 kSize = 96;

bool lit(const Image& image, u32 x, u32 y) {
    const u8* p = image.at(x, y);
    return p[0] > 24 || p[1] > 24 || p[2] > 24;
}

struct Coverage {
    u32 pixels = 0;
    u32 minX = kSize, maxX = 0, minY = kSize, maxY = 0;
    u32 sum[3] = {};  // colour of the lit pixels
};

Coverage coverageOf(const Image& image) {
    Coverage c;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) {
            if (!lit(image, x, y)) continue;
            ++c.pixels;
            c.minX = std::min(c.minX, x);
            c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y);
            c.maxY = std::max(c.maxY, y);
            for (u32 k = 0; k < 3; ++k) c.sum[k] += image.at(x, y)[k];
        }
    return c;
}

class EffectParticlesGl : public effectpicture::EffectPictureFixture {
protected:
    void SetUp() override {
        const bool ready = setUpEffects(kSize);
        if (IsSkipped()) return;
        ASSERT_TRUE(ready);
    }

    // The list at `path` played at the origin for `frames` frames.
    uEffect* play(const char* path, u32 frames) {
        auto* list = static_cast<rEffectList*>(resources->getResource(&rEffectList::DTI, path, sResource::REQ_LOOKUP));
        EXPECT_NE(list, nullptr) << path;
        if (!list) return nullptr;
        lists.push_back(list);
        return startEffect(list, frames);
    }

    // The effect drawn in one frame, seen from in front and a little above
    // at a distance of 2.5, cleared to black.
    Image draw(uEffect* e) { return drawEffect(e, {0.0f, 0.6f, -2.4f, 1.0f}, {0.0f, 0.1f, 0.0f, 1.0f}); }

    // The looked-up lists, once their effects are gone with the units.
    void releaseTaken() override {
        for (rEffectList* list : lists) resources->releaseResource(list);
        lists.clear();
    }

    std::vector<rEffectList*> lists;
};

// The hit's sparks after a few frames: a spread of warm spots round the
// effect's position, more red and green than blue.
TEST_F(EffectParticlesGl, AHitThrowsWarmSparks) {
    uEffect* e = play("eff\\cmn\\efl\\ef_c_hit_nm", 8);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 10u);
    const Image image = draw(e);
    ASSERT_EQ(image.width, kSize);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 60u) << "the sparks have no area";
    EXPECT_GT(c.maxX - c.minX, kSize / 6) << "the sparks do not spread";
    EXPECT_GT(c.maxY - c.minY, kSize / 6);
    EXPECT_GT(c.sum[0], c.sum[2]) << "warm sparks";
    EXPECT_GT(c.sum[1], c.sum[2]);
    EXPECT_FALSE(lit(image, 0, 0)) << "the corner of the picture";
    EXPECT_TRUE(matchesReference("gl_effect_hit_sparks", image, 3, 8));
}

// The glow's trail particles after a second: rising spots with their
// trails, above the effect's position more than below it.
TEST_F(EffectParticlesGl, APrizeGlowRisesInTrails) {
    uEffect* e = play("eff\\cmn\\efl\\ef_c_pk00_nm", 60);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 5u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 30u) << "the trails have no area";
    EXPECT_LT(c.minY, kSize / 2) << "nothing rises above the middle";
    EXPECT_TRUE(matchesReference("gl_effect_glow_trails", image, 3, 8));
}

}  // namespace effect_particles_gl_test
