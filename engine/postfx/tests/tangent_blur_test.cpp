// The tangent blur filter: where it draws, which pass of its program, and
// when it draws nothing.
#include <gtest/gtest.h>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uTangentBlurFilter.h"
#include "engine/render/device/Scene.h"

namespace {

class TangentBlurTest : public filtertest::FilterFixture {
protected:
    // The viewport covers the whole 64 by 32 scene; the flags decide whether the scene has the
    // tangent buffer that the filter needs.
    void sceneOf(u32 flags) {
        draw->setScene(scene(64, 32, flags));
        const s32 viewport[4] = {0, 0, 64, 32};
        draw->setViewport(viewport);
    }
};

}  // namespace

TEST_F(TangentBlurTest, DrawsLastInSetFifteenWithThePassOfItsType) {
    uTangentBlurFilter blur;
    sceneOf(0);
    blur.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no tangent buffer";

    sceneOf(nDraw::Scene::FLAG_TANGENT);
    struct Case {
        u32 type;
        u16 pass;
        u32 priority;
        u32 draws, techniquePass;
    };
    // The set number sits from bit 27 up and the low 27 bits are all ones, so this is the largest
    // key set 15 can hold and nothing in that set sorts after it.
    const u32 lastKey = 15u << 27 | 0x7FFFFFFu;
    const void* programs[2] = {};
    // Type 1 must select technique pass 1 and type 0 pass 0, while type 2 records nothing. The
    // differing mPass and mPriority values show that neither reaches the key.
    for (const Case c : {Case{1, 5, 1, 1, 1}, Case{0, 6, 99, 1, 0}, Case{2, 5, 1, 0, 0}}) {
        blur.mBlurType = c.type, blur.mPass = c.pass, blur.mPriority = c.priority;
        blur.mVelocityScale = 2.5f;
        draw->mSortWord = 22u | 7u << 5;
        const u32 start = draw->getTagNum();
        blur.draw(draw.get());
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), c.draws) << c.type;
        // A case without draws has no first tag to look at.
        if (!c.draws) continue;
        EXPECT_EQ(d[0]->key, lastKey) << "pass and priority do not matter";
        EXPECT_EQ(draw->mSortWord, 22u | 7u << 5) << "the context keeps its place";
        const auto* r = static_cast<const nDraw::DrawRecord*>(d[0]->record);
        ASSERT_NE(r->resources, nullptr);
        programs[c.techniquePass] = r->resources->combination;
        const f32* b = block(uTangentBlurFilter::OBJ_BLOCK);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[0], 2.5f);
    }
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_NE(programs[0], nullptr);
    EXPECT_NE(programs[0], programs[1]) << "the two passes of the program";
    // Two filters: the same key, in recording order after the copy each.
    uTangentBlurFilter second;
    const u32 start = draw->getTagNum();
    blur.mBlurType = 0;
    blur.draw(draw.get());
    second.draw(draw.get());
    const auto d = drawTags(start);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]->key, d[1]->key);
    // This compares the positions of the two tags, not their keys, which are equal.
    EXPECT_LT(d[0], d[1]);
    // Two draws come from the table of cases, one each for types 1 and 0, and two from the pair of
    // filters.
    EXPECT_EQ(executedDraws(), 4u);
    draw->setScene(nullptr);
}
