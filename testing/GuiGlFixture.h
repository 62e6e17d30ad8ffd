#pragma once
// Screens drawn on OpenGL (llvmpipe, headless) with the built layouts: the
// GUI system, the archives a test names (a side's system archive first: it
// brings the layouts' font, which it keeps in the cache for every layout
// loaded after it), the unit system, and a target of the size of the view
// the test draws. drawUnits draws every unit on the unit system into it as
// the view `view` draws (units show there with draw view bit 1 << view);
// their sort words put them in the order of their priorities.
// QEL_SCREEN_SHOT=<folder> keeps the pictures. Skips where EGL offers no
// 4.5 context.

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/gui/sGUI.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"
#include "testing/GlRenderFixture.h"
#include "testing/GuiFrame.h"

namespace glrender {
namespace gui_gl {

struct Rgb {
    int r = 0, g = 0, b = 0;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << c.r << "," << c.g << "," << c.b; }

inline Rgb colourAt(const Image& picture, u32 x, u32 y) {
    const u8* p = picture.at(x, y);
    return {p[0], p[1], p[2]};
}
// Two readings are one colour within `tolerance` on every channel.
inline bool sameColour(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class GuiGlFixture : public GlRenderFixture {
protected:
    GuiGlFixture(u32 width, u32 height, u8 view, std::vector<const char*> archives)
        : mWidth(width), mHeight(height), mView(view), mArchivePaths(std::move(archives)) {}

    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        // The GUI system first: the layouts bind to it as they load.
        gui = new sGUI(sGUI::Values{4096, 0xC0000, 0x10000, 1});
        for (const char* path : mArchivePaths) {
            cResource* archive = resources->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            ASSERT_NE(archive, nullptr) << path << " is not built";
            archives.push_back(archive);
        }
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(mWidth, mHeight, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(mWidth, mHeight, 1, 1, 15, 5, 0, nullptr, nullptr);
    }
    void TearDown() override {
        if (units) units->deleteAllUnits();
        units.reset();
        if (colour) colour->release();
        if (depth) depth->release();
        delete gui;
        for (cResource* archive : archives) archive->release();
        archives.clear();
        GlRenderFixture::TearDown();
    }

    // The unit passes, and every unit drawn into the target, cleared to
    // black first.
    Image drawUnits() {
        testing_gui::drawGuiFrame(*render, *gui, *units, *colour, *depth, tags, mWidth, mHeight, mView,
                                  [&](cDraw* draw) { units->draw(draw); });
        return readBack(colour->getHandle());
    }

    const u32 mWidth, mHeight;
    const u8 mView;
    const std::vector<const char*> mArchivePaths;
    std::vector<cResource*> archives;
    sGUI* gui = nullptr;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(8192);
};

}  // namespace gui_gl
}  // namespace glrender
