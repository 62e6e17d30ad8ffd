// The screen filters on the null device, each recorded twice: once with the
// screen's size bound when it draws, once after its caller left a smaller
// target bound. The filters map the viewport through the render size (the
// god rays' work passes through the size of the set they select), so every
// viewport and every texture coordinate they record is the same both times.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uAmbientOcclusionFilter.h"
#include "engine/postfx/uBlurFilter.h"
#include "engine/postfx/uBokehFilter.h"
#include "engine/postfx/uChromaticAberrationFilter.h"
#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/postfx/uDOFFilter.h"
#include "engine/postfx/uEdgeAntiAliasingFilter.h"
#include "engine/postfx/uFishEyeFilter.h"
#include "engine/postfx/uGodRaysFilter.h"
#include "engine/postfx/uHazeFilter.h"
#include "engine/postfx/uMotionBlurFilter.h"
#include "engine/postfx/uOutlineFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"
#include "engine/postfx/uTangentBlurFilter.h"
#include "engine/postfx/uVolumeNoiseFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uFreeCamera.h"

namespace {

constexpr u32 kW = 256, kH = 128;
// The scene parts that the filters read, put together so that one set of flags serves nearly all
// cases. The tangent blur and the ambient occlusion add one more flag each in the table.
constexpr u32 kSceneFlags = nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_BLOOM |
    nDraw::Scene::FLAG_REDUCTION | nDraw::Scene::FLAG_LIGHT_MASK;

// What is compared of one draw. The vertices are kept as integers because a word of all ones is a
// NaN when read as f32, and a NaN differs from itself: identical passes would then fail to match.
struct Pass {
    s32 viewport[4];
    std::vector<u32> vertices;  // as bits: some passes carry a word of all ones
};

class CallerTargetTest : public filtertest::FilterFixture {
protected:
    // The base class is set up first. The screen size follows here, before a test body constructs
    // its filters, since several of them size their work textures from it.
    void SetUp() override {
        FilterFixture::SetUp();
        draw->mDrawModeMask = 1;
        render->mScreenSize = {kW, kH};
    }

    // Every draw of the list, the sections' in place, in recording order.
    void collect(const nDraw::CommandTag* tags, u32 count, std::vector<Pass>* out) const {
        for (u32 i = 0; i < count; ++i) {
            const auto* header = static_cast<const u32*>(tags[i].record);
            // The first word of a record tells its kind, so a tag without a record has to be
            // skipped before that word is read.
            if (!header) continue;
            if (nDraw::commandKind(*header) == nDraw::CMD_SECTION) {
                const auto* s = static_cast<const nDraw::SectionRecord*>(tags[i].record);
                // A section holds a tag list of its own. Descending into it at this point keeps
                // its draws between those recorded before and after it, so that index i means the
                // same draw in both recordings.
                collect(s->tags, s->count, out);
                continue;
            }
            if (nDraw::commandKind(*header) != nDraw::CMD_DRAW) continue;
            const auto* r = static_cast<const nDraw::DrawRecord*>(tags[i].record);
            Pass p;
            std::memcpy(p.viewport, r->renderState->viewport[0], sizeof p.viewport);
            // A draw without vertices, or one recorded while no vertex memory is mapped, keeps an
            // empty list; for such a draw only the viewport is compared.
            if (r->vertices && render->getMappedVertices()) {
                // The stride is in bytes and the list in 32-bit words: 4 vertices of 20 bytes make
                // 4 * 20 / 4 = 20 words. The data starts at the stream's offset plus `start` whole
                // vertices. It is copied out, so a pass can still be compared after the next
                // recording has begun a new frame.
                const u32 stride = r->vertices->strides[0];
                p.vertices.resize(static_cast<size_t>(r->count) * stride / 4);
                std::memcpy(p.vertices.data(),
                            render->getMappedVertices() + r->vertices->offsets[0] +
                                static_cast<size_t>(r->start) * stride,
                            p.vertices.size() * 4);
            }
            out->push_back(std::move(p));
        }
    }

    // The draws `filter` records over the whole screen of a scene with
    // `flags`, with a quarter-size target bound before it when `smaller`.
    std::vector<Pass> record(const std::function<void(cDraw*)>& filter, u32 flags, bool smaller) {
        newFrame();
        sceneView(kW, kH, flags);
        // The small target is 64 x 32, but the viewport is set to the whole 256 x 128 screen. The
        // size of the bound target is thus what differs between the two recordings, and a filter
        // that scaled by it would show up in the comparison.
        if (smaller) {
            draw->setRenderTarget(colourTexture(kW / 4, kH / 4)->getRenderTargetView(0), nullptr, 0);
            const s32 whole[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
            draw->setViewport(whole);
        }
        // Taken after the target and viewport are set, so that the collected range starts with the
        // filter's own commands.
        const u32 start = draw->getTagNum();
        filter(draw.get());
        std::vector<Pass> passes;
        collect(draw->getTags() + start, draw->getTagNum() - start, &passes);
        draw->setScene(nullptr);
        return passes;
    }
};

}  // namespace

TEST_F(CallerTargetTest, FiltersRecordTheSamePassesWhateverTargetIsBound) {
    sCamera cameras;
    uFreeCamera camera;
    cameras.setViewportCamera(0, &camera);

    // One filter for each mode. The mode is chosen before movePassB(), so that the call already
    // sees it.
    uGodRaysFilter rays[3];
    for (u32 mode = 0; mode < 3; ++mode) {
        rays[mode].setMode(mode);
        rays[mode].movePassB();
    }
    uDOFFilter dof;
    dof.movePassC();
    uOutlineFilter outline;
    outline.setOutlineType(3);
    outline.mFilterType = 3;
    outline.mDetector[0].mType = 1;
    uOutlineFilter direct;
    direct.setOutlineType(2);
    uMotionBlurFilter stretch, reconstruct;
    // Only this one is switched to stretching; the other keeps the default, which the table below
    // draws as the reconstruction.
    stretch.setReconstructBlur(false);
    for (uMotionBlurFilter* f : {&stretch, &reconstruct}) f->movePassC();
    uBokehFilter bokeh;
    bokeh.movePassB();
    bokeh.movePassC();
    uBlurFilter blur;
    uRadialBlurFilter radial;
    uHazeFilter haze;
    uVolumeNoiseFilter noise;
    uChromaticAberrationFilter aberration;
    uTangentBlurFilter tangent;
    uAmbientOcclusionFilter occlusion;
    uColorCorrectFilter colour;
    // A neutral colour correction records no draw at all, which would fail the check for at least
    // one pass. Bending the green curve makes the filter draw.
    VxHermiteCurve curve = uColorCorrectFilter::linearCurve();
    curve.mY[1] = 0.5f;
    colour.mParam.mToneCurveG = curve;
    uFishEyeFilter fishEye;
    uEdgeAntiAliasingFilter edges;

    // The lambdas hold the filters by reference, so both recordings of a case run the same object
    // with whatever state the first one left in it. `flags` has a default, and a case names it
    // only when its filter needs more of the scene.
    struct Case {
        const char* name;
        std::function<void(cDraw*)> draw;
        u32 flags = kSceneFlags;
    };
    const Case cases[] = {
        {"god rays, ping-pong", [&](cDraw* d) { rays[2].draw(d); }},
        {"god rays, accumulate", [&](cDraw* d) { rays[1].draw(d); }},
        {"god rays, map", [&](cDraw* d) { rays[0].draw(d); }},
        {"depth of field", [&](cDraw* d) { dof.draw(d); }},
        {"image outline at half size", [&](cDraw* d) { outline.draw(d); }},
        {"direct outline", [&](cDraw* d) { direct.draw(d); }},
        {"motion blur, stretch", [&](cDraw* d) { stretch.draw(d); }},
        {"motion blur, reconstruction", [&](cDraw* d) { reconstruct.draw(d); }},
        {"bokeh", [&](cDraw* d) { bokeh.draw(d); }},
        {"blur", [&](cDraw* d) { blur.draw(d); }},
        {"radial blur", [&](cDraw* d) { radial.draw(d); }},
        {"haze", [&](cDraw* d) { haze.draw(d); }},
        {"volume noise", [&](cDraw* d) { noise.draw(d); }},
        {"chromatic aberration", [&](cDraw* d) { aberration.draw(d); }},
        {"tangent blur", [&](cDraw* d) { tangent.draw(d); }, kSceneFlags | nDraw::Scene::FLAG_TANGENT},
        {"ambient occlusion", [&](cDraw* d) { occlusion.draw(d); }, kSceneFlags | nDraw::Scene::FLAG_AMBIENT_MASK},
        {"colour correction", [&](cDraw* d) { colour.draw(d); }},
        {"fish eye", [&](cDraw* d) { fishEye.draw(d); }},
        {"edge anti-aliasing", [&](cDraw* d) { edges.draw(d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The declarators are initialised from left to right, so the recording with the screen's
        // size bound comes first.
        const std::vector<Pass> screen = record(c.draw, c.flags, false), after = record(c.draw, c.flags, true);
        // Two empty recordings would compare equal and prove nothing, so at least one draw is
        // required. The equal sizes then allow the loop to index both lists with i.
        ASSERT_GT(screen.size(), 0u);
        ASSERT_EQ(after.size(), screen.size());
        for (size_t i = 0; i < screen.size(); ++i) {
            EXPECT_EQ(std::memcmp(after[i].viewport, screen[i].viewport, sizeof screen[i].viewport), 0)
                << "draw " << i << ": viewport " << after[i].viewport[2] << "x" << after[i].viewport[3] << ", not "
                << screen[i].viewport[2] << "x" << screen[i].viewport[3];
            EXPECT_EQ(after[i].vertices, screen[i].vertices) << "draw " << i;
        }
    }
    // `camera` was declared after `cameras` and is destroyed before it, so its pointer is taken
    // out first.
    cameras.setViewportCamera(0, nullptr);
}
