// The cross-fade filter: its blend factor, the capture it asks for and
// drops, and the captured frame it draws.
#include <gtest/gtest.h>

#include "engine/core/VxPropertyList.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uCrossFadeFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"

// Checks how a blend value becomes a colour factor, then follows one cross-fade filter from
// creation to deletion. The second test steps the renderer's frame cache through its states in
// order: 1 once a capture is asked for, 2 while one is held, 0 after the filter that asked is
// deleted. It draws before the request and again in state 2, and compares the recorded tags.
TEST(CrossFadeBlend, FactorOfTheBlendValue) {
    struct Case {
        f32 blend;
        u32 factor;
        bool opaque;
    };
    // The expected factors fit the blend times 255, cut to an integer, with its low byte repeated
    // four times: 0.5 gives 127.5, so 0x7F, and 2.0 gives 510 = 0x1FE, so 0xFE and not opaque.
    for (const Case c : {Case{1.0f, 0xFFFFFFFFu, true}, Case{0.5f, 0x7F7F7F7Fu, false},
                         Case{0.999f, 0xFEFEFEFEu, false}, Case{2.0f, 0xFEFEFEFEu, false}, Case{0.0f, 0u, false}}) {
        // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails.
        bool opaque = !c.opaque;
        EXPECT_EQ(uCrossFadeFilter::blendFactor(c.blend, &opaque), c.factor) << c.blend;
        EXPECT_EQ(opaque, c.opaque) << c.blend;
    }
}

class CrossFadeTest : public filtertest::FilterFixture {};

TEST_F(CrossFadeTest, CapturesDrawsAndDropsOnlyItsOwnCapture) {
    draw->setScene(scene(64, 32, 0));
    const s32 viewport[4] = {0, 0, 64, 32};
    draw->setViewport(viewport);
    auto* fade = new uCrossFadeFilter;
    EXPECT_EQ(fade->mPriority, 100000u);
    u32 start = draw->getTagNum();
    fade->draw(draw.get());
    EXPECT_EQ(drawTags(start).size(), 0u) << "nothing captured";

    VxPropertyList list;
    fade->registerProperties(&list);
    VxProperty* event = list.findByName("Capture");
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->invoke());
    EXPECT_EQ(render->getFrameCacheState(), 1u);
    // The renderer took its capture.
    nDraw::Texture* held = render->mpFrameCacheBuffer;
    // A texture is put in place only if the renderer has none; `held` remembers this, so the end
    // of the test releases just its own.
    if (!held)
        render->mpFrameCacheBuffer =
            new nDraw::Texture(64, 32, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    // Set by hand, since no rendered frame moves the state from 1 to 2 here.
    render->mFrameCacheState = 2;
    fade->mBlend = 0.5f;
    start = draw->getTagNum();
    fade->draw(draw.get());
    const auto d = drawTags(start);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->key, 22u << 27 | 100000u);

    // Another filter that never captured leaves the capture alone.
    delete new uCrossFadeFilter;
    EXPECT_EQ(render->getFrameCacheState(), 2u);
    delete fade;
    EXPECT_EQ(render->getFrameCacheState(), 0u);
    if (!held) {
        render->mpFrameCacheBuffer->release();
        render->mpFrameCacheBuffer = nullptr;
    }
    draw->setScene(nullptr);
}
