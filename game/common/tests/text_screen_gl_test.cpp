// The test screen's text drawn on OpenGL (llvmpipe, headless) with the
// test mode's built glyph sheet: every glyph cell shows the sheet's glyph
// in the text's colour where the text stands, highlighted cells are filled,
// lines are one pixel high, and everything else stays as cleared. Skips
// where EGL offers no 4.5 context. Beside the picture: what the recorder
// takes of a screen without its font, and how priorities order screens.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "game/common/uQelTestDrawString.h"
#include "testing/GlRenderFixture.h"

// Inside the fixture's namespace rather than under a using-directive, so
// that its names stay out of the other tests built with this one.
namespace glrender {
namespace {

constexpr u32 kW = 1280, kH = 720;
constexpr s32 kCw = uQelTestDrawString::kCellWidth, kCh = uQelTestDrawString::kCellHeight;

// The text screen with its font in reach for the checks, and a box drawn
// before its texts as a page draws its background box.
class TextScreen : public uQelTestDrawString {
public:
    rTexture* font() const { return mpFont; }
    void setBox(s32 x, s32 y, s32 w, s32 h, u32 colour) {
        mBox[0] = x;
        mBox[1] = y;
        mBox[2] = w;
        mBox[3] = h;
        mBoxColour = colour;
    }
    void draw(cDraw* context) override {
        recordBox(context, mBox[0], mBox[1], mBox[2], mBox[3], mBoxColour);
        uQelTestDrawString::draw(context);
    }

private:
    s32 mBox[4] = {};
    u32 mBoxColour = 0;
};

class TextScreenGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        archive = resources->getResource(&rArchive::DTI, "arch\\st\\testmode", sResource::REQ_LOAD_NOW);
        ASSERT_NE(archive, nullptr) << "the test mode's archive is not built";
        colour = new nDraw::Texture(kW, kH, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kW, kH, 1, 1, 15, 5, 0, nullptr, nullptr);
        screen = std::make_unique<TextScreen>();
        screen->startup();
        ASSERT_NE(screen->font(), nullptr);
        ASSERT_NE(screen->font()->getTexture(), nullptr);
    }

    void TearDown() override {
        screen.reset();
        if (colour) colour->release();
        if (depth) depth->release();
        if (archive) archive->release();
        GlRenderFixture::TearDown();
    }

    // One frame of the screen into the target, cleared to black first.
    Image drawFrame() {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        draw->mSortWord = 0;
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0x3F, black, 1.0f, 0);
        screen->draw(draw.get());
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }

    // The pixels of the rectangle that are not black.
    static u32 litIn(const Image& image, s32 x0, s32 y0, s32 x1, s32 y1) {
        u32 lit = 0;
        for (s32 y = y0; y < y1; ++y)
            for (s32 x = x0; x < x1; ++x) {
                const u8* p = image.at(static_cast<u32>(x), static_cast<u32>(y));
                lit += p[0] > 8 || p[1] > 8 || p[2] > 8;
            }
        return lit;
    }

    cResource* archive = nullptr;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    std::unique_ptr<TextScreen> screen;
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(4096);
};

TEST_F(TextScreenGl, GlyphsCellsAndLinesStandWhereTheTextIs) {
    const Image sheet = readBack(screen->font()->getTexture()->getHandle());
    ASSERT_EQ(sheet.width, uQelTestDrawString::kFontWidth);

    // White text on the grid, a highlighted text (black on red), a line
    // through the middle of its row and one at the top of its row, and a
    // text and a line whose colour has alpha 0.
    const char* text = "Qel 42%";
    screen->drawText(3, 2, "Qel 42%%");
    screen->drawTextHighlight(10, 6, uQelTestDrawString::kBlack, uQelTestDrawString::kRed, "AB");
    screen->drawLine(4, 9, 12, uQelTestDrawString::kWhite, false);
    screen->drawLine(4, 11, 5, uQelTestDrawString::kRed, true);
    screen->drawTextColor(30, 2, 0x00FFFFFFu, "hidden");
    screen->drawLine(30, 9, 8, 0x00FFFFFFu, false);
    Image picture = drawFrame();
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(picture.width, kW);
    if (const char* keep = std::getenv("QEL_SCREEN_SHOT")) writePng(keep, picture);

    // Every cell of the white text shows its glyph from the sheet: white
    // text over black leaves the glyph's coverage in every channel.
    for (s32 i = 0; text[i]; ++i) {
        s32 u = 0, v = 0;
        uQelTestDrawString::glyphCell(static_cast<u8>(text[i]), &u, &v);
        const s32 x0 = (3 + i) * kCw, y0 = 2 * kCh;
        u32 worst = 0;
        for (s32 y = 0; y < kCh; ++y)
            for (s32 x = 0; x < kCw; ++x) {
                const u8 want = sheet.at(static_cast<u32>(u + x), static_cast<u32>(v + y))[3];
                const u8* got = picture.at(static_cast<u32>(x0 + x), static_cast<u32>(y0 + y));
                for (u32 c = 0; c < 3; ++c) worst = std::max(worst, static_cast<u32>(std::abs(got[c] - want)));
            }
        EXPECT_LE(worst, 3u) << "cell " << i << " ('" << text[i] << "') is not its glyph";
        if (text[i] != ' ') {
            EXPECT_GT(litIn(picture, x0, y0, x0 + kCw, y0 + kCh), 4u) << "cell " << i;
        }
    }
    // Nothing around the text: the rows above and below it, the cells
    // before and after it, and the hidden text.
    EXPECT_EQ(litIn(picture, 0, kCh, 30 * kCw, 2 * kCh), 0u);
    EXPECT_EQ(litIn(picture, 0, 3 * kCh, 30 * kCw, 4 * kCh), 0u);
    EXPECT_EQ(litIn(picture, 0, 2 * kCh, 3 * kCw, 3 * kCh), 0u);
    EXPECT_EQ(litIn(picture, 10 * kCw, 2 * kCh, 40 * kCw, 3 * kCh), 0u);

    // The highlighted cells are red where the black glyphs leave them, and
    // the glyphs cut into the red.
    const s32 hx = 10 * kCw, hy = 6 * kCh;
    EXPECT_TRUE(isColour(picture, static_cast<u32>(hx), static_cast<u32>(hy), 255, 0, 0, 255, 2));
    EXPECT_TRUE(
        isColour(picture, static_cast<u32>(hx + 2 * kCw - 1), static_cast<u32>(hy + kCh - 1), 255, 0, 0, 255, 2));
    u32 red = 0;
    for (s32 y = hy; y < hy + kCh; ++y)
        for (s32 x = hx; x < hx + 2 * kCw; ++x)
            if (isColour(picture, static_cast<u32>(x), static_cast<u32>(y), 255, 0, 0, 255, 2)) ++red;
    EXPECT_LT(red, static_cast<u32>(2 * kCw * kCh - 20)) << "the highlighted glyphs are not drawn";
    EXPECT_GT(red, static_cast<u32>(kCw * kCh)) << "the highlighted cells are not filled";
    EXPECT_EQ(litIn(picture, hx - kCw, hy, hx, hy + kCh), 0u);
    EXPECT_EQ(litIn(picture, hx + 2 * kCw, hy, hx + 3 * kCw, hy + kCh), 0u);

    // The lines: 12 cells through the middle of row 9, 5 cells one pixel
    // below the top of row 11; one pixel high and no longer.
    const s32 ly = 9 * kCh + kCh / 2;
    EXPECT_EQ(litIn(picture, 4 * kCw, ly, 16 * kCw, ly + 1), static_cast<u32>(12 * kCw));
    EXPECT_TRUE(isColour(picture, static_cast<u32>(4 * kCw), static_cast<u32>(ly), 255, 255, 255, 255, 2));
    EXPECT_EQ(litIn(picture, 0, 9 * kCh, kW, ly), 0u);
    EXPECT_EQ(litIn(picture, 0, ly + 1, kW, 10 * kCh), 0u);
    EXPECT_EQ(litIn(picture, 0, ly, 4 * kCw, ly + 1), 0u);
    EXPECT_EQ(litIn(picture, 16 * kCw, ly, kW, ly + 1), 0u);
    const s32 ty = 11 * kCh + 1;
    EXPECT_TRUE(isColour(picture, static_cast<u32>(6 * kCw), static_cast<u32>(ty), 255, 0, 0, 255, 2));
    EXPECT_EQ(litIn(picture, 4 * kCw, ty, 9 * kCw, ty + 1), static_cast<u32>(5 * kCw));
    EXPECT_EQ(litIn(picture, 0, 11 * kCh, kW, ty), 0u);
    EXPECT_EQ(litIn(picture, 0, ty + 1, kW, 12 * kCh), 0u);

    // The draw emptied the lists: the next frame is all black.
    EXPECT_EQ(screen->getTextCount(), 0u);
    EXPECT_EQ(screen->getLineCount(), 0u);
    picture = drawFrame();
    EXPECT_EQ(litIn(picture, 0, 0, kW, kH), 0u);
}

TEST_F(TextScreenGl, ABoxLiesUnderTheTextsOfItsScreen) {
    // A dark grey box of 10 x 3 cells from cell (20, 12), a white text in
    // it; a transparent box draws nothing.
    const s32 bx = 20 * kCw, by = 12 * kCh, bw = 10 * kCw, bh = 3 * kCh;
    screen->setBox(bx, by, bw, bh, uQelTestDrawString::kDarkGrey);
    screen->drawText(21, 13, "OK");
    Image picture = drawFrame();
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(picture.width, kW);
    EXPECT_TRUE(isColour(picture, static_cast<u32>(bx), static_cast<u32>(by), 0x40, 0x40, 0x40, 255, 2));
    EXPECT_TRUE(
        isColour(picture, static_cast<u32>(bx + bw - 1), static_cast<u32>(by + bh - 1), 0x40, 0x40, 0x40, 255, 2));
    // The text's glyphs are brighter than the box, and the box stops at its
    // edges.
    u32 bright = 0;
    for (s32 y = 13 * kCh; y < 14 * kCh; ++y)
        for (s32 x = 21 * kCw; x < 23 * kCw; ++x)
            bright += picture.at(static_cast<u32>(x), static_cast<u32>(y))[0] > 0x80;
    EXPECT_GT(bright, 10u) << "the text is not drawn over the box";
    EXPECT_EQ(litIn(picture, 0, 0, kW, by), 0u);
    EXPECT_EQ(litIn(picture, 0, by + bh, kW, kH), 0u);
    EXPECT_EQ(litIn(picture, 0, by, bx, by + bh), 0u);
    EXPECT_EQ(litIn(picture, bx + bw, by, kW, by + bh), 0u);

    screen->setBox(bx, by, bw, bh, 0x00404040u);
    screen->drawText(21, 13, "OK");
    picture = drawFrame();
    EXPECT_TRUE(isColour(picture, static_cast<u32>(bx), static_cast<u32>(by), 0, 0, 0, 255, 0));
}

// What the recorder takes of a screen: its draws and their sort keys.
class TextScreenRecord : public TextScreenGl {
protected:
    struct Drawn {
        u32 mKey;
        u32 mCount;
    };
    std::vector<Drawn> drawsFrom(const cDraw& draw, u32 firstTag) const {
        std::vector<Drawn> out;
        for (u32 i = firstTag; i < draw.getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw.getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW) out.push_back({draw.getTags()[i].key, r->count});
        }
        return out;
    }
};

TEST_F(TextScreenRecord, WithoutItsFontTheCellsAndLinesAreStillRecordedAndADialogSortsOverItsPage) {
    render->beginFrame();
    cDraw draw;
    draw.beginFrame(tags.data(), static_cast<u32>(tags.size()));
    draw.setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
    const s32 viewport[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
    draw.setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
    const u32 first = draw.getTagNum();
    // No font: the glyphs are not drawn, the filled cells and lines are;
    // colours with alpha 0 record nothing.
    uQelTestDrawString page;
    page.setPlacement(0, 0, 0, 0, 16);
    page.drawTextHighlight(0, 0, uQelTestDrawString::kBlack, uQelTestDrawString::kRed, "ABC");
    page.drawText(0, 1, "xyz");
    page.drawTextHighlight(0, 2, uQelTestDrawString::kWhite, 0x000000FFu, "hidden");
    page.drawLine(0, 3, 4, uQelTestDrawString::kWhite, false);
    page.drawLine(0, 4, 4, uQelTestDrawString::kWhite, true);
    page.drawLine(0, 5, 4, 0x00FFFFFFu, false);
    page.draw(&draw);
    const std::vector<Drawn> pageDraws = drawsFrom(draw, first);
    // Three cells as one strip (3 x 4 corners, two joins), two lines.
    ASSERT_EQ(pageDraws.size(), 2u);
    EXPECT_EQ(pageDraws[0].mCount, 3u * 6u - 2u);
    EXPECT_EQ(pageDraws[1].mCount, 2u * 6u - 2u);
    EXPECT_EQ(page.getTextCount(), 0u);
    EXPECT_EQ(page.getLineCount(), 0u);

    // A sub-dialog (priority 8) sorts after its page (16), so it is drawn
    // over it, whatever order the two were recorded in.
    uQelTestDrawString dialog;
    dialog.setPlacement(0, 0, 24, 14, 8);
    dialog.drawLine(0, 0, 3, uQelTestDrawString::kWhite, false);
    const u32 before = draw.getTagNum();
    dialog.draw(&draw);
    const std::vector<Drawn> dialogDraws = drawsFrom(draw, before);
    ASSERT_EQ(dialogDraws.size(), 1u);
    EXPECT_GT(dialogDraws[0].mKey, pageDraws[0].mKey);
    EXPECT_EQ(pageDraws[0].mKey, pageDraws[1].mKey);

    // An empty screen records nothing.
    const u32 end = draw.getTagNum();
    page.draw(&draw);
    EXPECT_EQ(draw.getTagNum(), end);
    render->endFrame();
}

}  // namespace
}  // namespace glrender
