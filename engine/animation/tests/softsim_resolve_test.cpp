// The soft-body simulation passes on the built shader package (null
// device): every pass of the chain, in each of its variants, records a
// draw that finds its program.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/tests/SoftBodyPassFixture.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"
#include "testing/ModelDrawFixture.h"

namespace softsim_resolve_test {

namespace {

// Records each soft-body simulation pass on a null device and counts how many draws it adds and
// how many of those carry a shader combination. A test opens a frame with beginChain(), records
// the skinning pass whose state the later passes draw with, and calls found() before and after the
// pass it looks at. The counts run over the whole frame, so the differences are compared and not
// the totals.
class SoftSimResolveTest : public softbodytest::SoftBodyPassFixture {
protected:
    // The quad draws of the frame: how many, and how many found a program.
    struct Found {
        u32 draws = 0;
        u32 resolved = 0;
    };
    Found found() const {
        Found f;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            // A tag may have no record or one of another command kind. The kind is read from the
            // header before the record is used as a draw.
            if (!r || nDraw::commandKind(r->header) != nDraw::CMD_DRAW) continue;
            ++f.draws;
            // A draw without resources or without a combination still counts in draws, so a
            // missing program shows up as a gap between the two numbers.
            if (r->resources && r->resources->combination) ++f.resolved;
        }
        return f;
    }
};

}  // namespace

TEST_F(SoftSimResolveTest, EveryPassFindsItsProgram) {
    struct Case {
        const char* what;
        u32 draws;
        // A plain function pointer is enough because the lambdas capture nothing; unit and context
        // come in as arguments.
        void (*record)(uSimSoftBody*, cDraw*);
    };
    const Case cases[] = {
        {"skin, four weights", 1, [](uSimSoftBody* b, cDraw* d) { b->recordSkinPass(d, 0, uSimSoftBody::SKIN_START); }},
        {"skin, eight weights", 1,
         [](uSimSoftBody* b, cDraw* d) {
             b->mUse8Weight = true;
             b->recordSkinPass(d, 0, uSimSoftBody::SKIN_START);
         }},
        {"start", 3, [](uSimSoftBody* b, cDraw* d) { b->recordInitPass(d, 0); }},
        {"hold", 1, [](uSimSoftBody* b, cDraw* d) { b->recordHoldPass(d, 0); }},
        {"integrate", 1, [](uSimSoftBody* b, cDraw* d) { b->recordIntegratePass(d, 0); }},
        {"relax", 8,
         [](uSimSoftBody* b, cDraw* d) {
             // The technique is set once, outside recordRelaxPass(), and the eight calls with k
             // from 0 to 7 then add one draw each.
             d->setTechnique(uSimSoftBody::kTechnique, uSimSoftBody::PASS_RELAX);
             for (u32 k = 0; k < 8; ++k) b->recordRelaxPass(d, k, 0);
         }},
        {"collide", 1, [](uSimSoftBody* b, cDraw* d) { b->recordCollisionPass(d, 0); }},
        {"image collide, no pictures", 1, [](uSimSoftBody* b, cDraw* d) { b->recordImageCollisionPass(d, 0); }},
        {"copy", 2, [](uSimSoftBody* b, cDraw* d) { b->recordCopyPass(d, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        beginChain();
        // Every pass but the skinning one draws with the state the skinning
        // pass of its frame leaves.
        if (std::strncmp(c.what, "skin", 4) != 0) body->recordSkinPass(draw.get(), 0, uSimSoftBody::SKIN_STEP);
        // Taken after the preparing skinning pass, so that its draw is not counted for the case.
        const Found before = found();
        c.record(body.get(), draw.get());
        const Found after = found();
        EXPECT_EQ(after.draws - before.draws, c.draws);
        EXPECT_EQ(after.resolved - before.resolved, c.draws) << "a pass found no program";
        // The eight-weight case switches this on in the shared body, and the cases after it expect
        // it off.
        body->mUse8Weight = false;
    }
}

TEST_F(SoftSimResolveTest, CollisionPassesWithTheirPicturesFindTheirPrograms) {
    auto* front = new nDraw::Texture(32, 32, 1, 1, 2, 2, 0, nullptr, nullptr);
    auto* back = new nDraw::Texture(32, 32, 1, 1, 2, 2, 0, nullptr, nullptr);
    body->mpTexDepthNorm[0] = front;
    body->mpTexDepthNorm[1] = back;
    beginChain();
    body->recordSkinPass(draw.get(), 0, uSimSoftBody::SKIN_STEP);
    const Found before = found();
    body->recordImageCollisionPass(draw.get(), 0);
    const Found after = found();
    EXPECT_EQ(after.draws - before.draws, 1u);
    EXPECT_EQ(after.resolved - before.resolved, 1u);
    // The slots are emptied before the textures are released, so the body is not left pointing at
    // them during teardown.
    body->mpTexDepthNorm[0] = body->mpTexDepthNorm[1] = nullptr;
    front->release();
    back->release();

    // The collision pass with the approximate screen picture of the scenery.
    auto* terrain = new nDraw::Texture(32, 32, 1, 1, 2, 2, 0, nullptr, nullptr);
    // The slot may already hold a texture of the body's own, so it is kept and put back
    // afterwards.
    nDraw::Texture* before2 = body->mpTexColTerrain[0];
    body->mpTexColTerrain[0] = terrain;
    body->mApproxScrState = 1;
    // This pass goes into the same frame as the one above, so it needs a new starting count.
    const Found collideBefore = found();
    body->recordCollisionPass(draw.get(), 0);
    const Found collideAfter = found();
    EXPECT_EQ(collideAfter.draws - collideBefore.draws, 1u);
    EXPECT_EQ(collideAfter.resolved - collideBefore.resolved, 1u) << "the collision pass with the picture";
    body->mpTexColTerrain[0] = before2;
    terrain->release();
}

}  // namespace softsim_resolve_test
