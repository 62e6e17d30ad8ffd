// Drawing of message and text instances: batches per page texture, typed
// ranges, filter passes that replace the base text, colour refills in each
// buffer pair and icon colours.

#include <gtest/gtest.h>

#include <bit>
#include <tuple>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"

namespace message_draw_test {

// A filter that draws the text itself and counts its glyphs.
class TakeOverFilter : public cGUIFontFilter {
    VX_DTI_DECLARE(TakeOverFilter)

public:
    bool keepsBaseText() const override { return false; }
};
VX_DTI_DEFINE(TakeOverFilter, cGUIFontFilter, 0);

namespace {

using nGUI::MTag;
using K = cGUIMessageAnalyzer;
constexpr u8 V = nGUI::kTagVisible;

class MessageDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto*& p : pages) p = new nDraw::Texture();
        // Font 0: A and B on page 0, D on page 1. Font 1: E on its page 0.
        glyphs[0] = {'A', rGUIFont::makePlace(0, 10, 20), rGUIFont::makeSize(0, 12, 14), 13};
        glyphs[1] = {'B', rGUIFont::makePlace(0, 30, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[2] = {'D', rGUIFont::makePlace(1, 4, 8), rGUIFont::makeSize(0, 12, 14), 12};
        other[0] = {'E', rGUIFont::makePlace(0, 2, 2), rGUIFont::makeSize(0, 12, 14), 12};
        for (rGUIFont* f : {&font, &font2}) {
            f->mFontSize = 16;
            f->mMaxAscent = 13.0f;
            f->mMaxDescent = 3.0f;
        }
        // Both fonts number their first page 0, yet font2's page is the third texture. Batches
        // must therefore be told apart by texture, not by page number.
        font.setTables(glyphs, 3, pages, 2);
        font2.setTables(other, 1, &pages[2], 1);
        gui.setFontSlot(&font, 0);
        gui.setFontSlot(&font2, 1);
        context.begin(&recorder, false);
    }
    void TearDown() override {
        // The slots are emptied first, while the fonts and the textures they point to still exist.
        gui.setFontSlot(nullptr, 0);
        gui.setFontSlot(nullptr, 1);
        for (auto* p : pages) p->release();
    }
    // Runs from (kind, flag, value) triples; characters take the glyph of
    // font 0 for the code in value.
    MTag* runs(std::initializer_list<std::tuple<u8, u8, u32>> list) {
        MTag* first = nullptr;
        MTag* last = nullptr;
        for (const auto& [kind, flag, value] : list) {
            MTag* t = gui.allocTag(kind);
            t->mFlag = flag;
            t->mValue = value;
            if (kind == K::KIND_CHAR || kind == K::KIND_ICON) t->mpValue = font.findGlyph(value);
            if (kind == K::KIND_FONT) t->mpValue = &font;
            // These runs skip the layout step that setText does, so each glyph gets its size here:
            // 12 by 12.
            if (kind == K::KIND_CHAR || kind == K::KIND_ICON) t->mDrawWidth = t->mHeight = 12.0f;
            (last ? last->mpNext : first) = t;
            last = t;
        }
        return first;
    }
    // The base pass filled into host memory: vertices and indices.
    struct Filled {
        std::vector<u8> v;
        std::vector<u16> i;
        // A vertex takes 24 bytes: x, y, z at 0, 4 and 8, colour at 12, texture coordinates at 16
        // and 20. A quad has four vertices, so color(4) reads byte 4 * 24 + 12 = 108, in the first
        // corner of the second quad.
        u32 color(u32 vertex) const { return nGUI::rd32(v.data() + vertex * 24 + 12); }
        f32 at(u32 vertex, u32 field) const { return std::bit_cast<f32>(nGUI::rd32(v.data() + vertex * 24 + field)); }
    };
    Filled fill(cGUIInstMessage& m) {
        cGUIInstMessage::PassState ps = m.makePassState(0, nullptr, 0);
        // A message that has been drawn keeps its batches; hand-made runs have none yet, and the
        // buffer sizes read below come from building them.
        if (!m.mPass[0].mpEntries) {
            EXPECT_TRUE(m.buildEntries(&ps));
        }
        Filled f{std::vector<u8>(m.mPass[0].mVertex.size()), std::vector<u16>(m.mPass[0].mIndex.size() / 2)};
        ps.mpVertices = f.v.data();
        ps.mpIndices = f.i.data();
        m.fillPass(&ps);
        return f;
    }
    const nGUI::Draw::DrawEntry& lastDraw(u32 back = 0) const {
        return context.getDraw(context.getDrawCount() - 1 - back);
    }
    // One frame moves the GUI on to the next of its three buffer pairs, which is why tests that
    // watch the buffers go through here.
    void frame(cGUIInstMessage& m) {
        gui.endFrame();
        gui.beginFrame();
        context.begin(&recorder, false);
        m.draw(&context);
    }

    sGUI gui{sGUI::Values{4096, 786432, 65536, 0}};
    rGUIFont font, font2;
    rGUIFont::Glyph glyphs[3];
    rGUIFont::Glyph other[1];
    nDraw::Texture* pages[3] = {};
    cDraw recorder;
    nGUI::Draw context;
};

}  // namespace

TEST_F(MessageDrawTest, OneBatchAndOneDrawPerPageTexture) {
    cGUIInstMessage m;
    m.setText("ADB<FONT 1>E</FONT>A", 0xFFFFFFFFu);
    frame(m);
    ASSERT_EQ(context.getDrawCount(), 3u);
    const u32 first = m.mPass[0].mIndex.mOffset / 2;
    EXPECT_EQ(lastDraw(2).mpTexture, pages[0]);
    // n quads joined into a strip take 6 * n - 2 indices: four for each quad and two for each
    // joint. Three give 16, which is also where the next draw starts. The A before D and the A
    // after E share one batch.
    EXPECT_EQ(lastDraw(2).mCount, 6u * 3 - 2);  // A, B, A
    EXPECT_EQ(lastDraw(2).mStart, first);
    EXPECT_EQ(lastDraw(1).mpTexture, pages[1]);
    EXPECT_EQ(lastDraw(1).mCount, 4u);
    EXPECT_EQ(lastDraw(1).mStart, first + 16);
    EXPECT_EQ(lastDraw(0).mpTexture, pages[2]);
    EXPECT_EQ(context.mpFontTexture, nullptr);
    EXPECT_TRUE(m.mTextFlags & cGUIInstMessage::TEXT_BASE_BUILT);
    // The first quad: 'A' at texels (10, 20), 12 x 14, inset half a texel.
    const Filled f = fill(m);
    const MTag* a = m.mpRuns;
    while (a->mKind != K::KIND_CHAR) a = a->mpNext;
    EXPECT_EQ(f.at(0, 0), a->mX);
    EXPECT_EQ(f.at(3, 0), a->mX + a->mDrawWidth);
    EXPECT_EQ(f.at(3, 4), a->mY + a->mHeight);
    EXPECT_EQ(f.at(0, 8), 0.0f);
    EXPECT_EQ(f.at(0, 16), 10.5f);
    // 10 + 12 - 0.5 = 21.5, and in height 20 + 14 - 0.5 = 33.5. The inset applies to the texture
    // coordinates, not to the corner positions.
    EXPECT_EQ(f.at(3, 16), 21.5f);
    EXPECT_EQ(f.at(3, 20), 33.5f);
    // The strip over three quads repeats the joints.
    const std::vector<u16> strip(f.i.begin(), f.i.begin() + 16);
    // Between quads the last index and the next first one are repeated (3, 4 and 7, 8), giving
    // triangles of no area that draw nothing.
    EXPECT_EQ(strip, (std::vector<u16>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11}));
    // Clearing returns everything.
    m.clearText();
    // Runs and batches are both tags of the same pool, so a full pool shows that neither was left
    // behind.
    EXPECT_EQ(gui.getTagFree(), gui.getTagCount());
    EXPECT_FALSE(m.mTextFlags & cGUIInstMessage::TEXT_BASE_BUILT);
}

TEST_F(MessageDrawTest, ATextDrawsOnlyWhatItTypedOfItsPage) {
    cGUIInstText t;
    // Speed 1 means one character for each frame, so update(5.0f) types five.
    t.setTypingSpeed(1.0f);
    t.setText("ABABABABABAB<PAGE>A", 0xFFFFFFFFu);
    t.update(5.0f);
    ASSERT_EQ(t.mTypedCount, 5u);
    frame(t);
    ASSERT_EQ(context.getDrawCount(), 1u);
    EXPECT_EQ(lastDraw().mCount, 6u * 5 - 2);
    const MTag* batch = t.mPass[0].mpEntries;
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->mCapacity, 12u);  // the whole page is counted
    EXPECT_EQ(batch->mQuads, 5u);
    // Room is set aside at once for the 12 characters of the first page, 12 * 4 * 24 = 1152 bytes;
    // the A behind the page break is left out. Typing on then needs no new allocation.
    EXPECT_EQ(t.mPass[0].mVertex.size(), 12u * 4 * 24);
    // Typing more refills the same batches.
    t.update(2.0f);
    frame(t);
    EXPECT_EQ(t.mPass[0].mpEntries, batch);
    EXPECT_EQ(lastDraw().mCount, 6u * 7 - 2);
}

TEST_F(MessageDrawTest, AFilterThatTakesTheTextOverSkipsTheBasePass) {
    rGUIWriter w;
    w.embedded(TakeOverFilter::DTI.getId(), {5});
    rGUI layout;
    const std::vector<u8> bytes = w.build();
    ASSERT_TRUE(layout.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout.getError();
    gui.mOptions |= sGUI::OPT_SYSTEM_FONT;  // fonts from the slots although a layout is bound
    cGUIInstMessage m;
    m.mpLayout = &layout;
    m.setText("AB", 2);
    VxPropertyList list;
    m.registerProperties(&list);
    // The value 5 is looked up among the layout's embedded objects. The filter found answers false
    // from keepsBaseText, which turns the base pass off.
    list.findByName("FontFilter0")->setU32(5);
    EXPECT_TRUE(m.mTextFlags & cGUIInstMessage::TEXT_BASE_OFF);
    frame(m);
    // Pass 0 is the base text and pass 1 belongs to FontFilter0.
    EXPECT_EQ(m.mPass[0].mpEntries, nullptr);
    ASSERT_NE(m.mPass[1].mpEntries, nullptr);
    EXPECT_TRUE(m.mPass[1].mVertex.isAllocated());
    list.findByName("FontFilter0")->setU32(cGUIInstMessage::kNoFilter);
    EXPECT_FALSE(m.mTextFlags & cGUIInstMessage::TEXT_BASE_OFF);
    EXPECT_EQ(m.mPass[1].mpEntries, nullptr);  // the dropped pass gave its entries back
    list.release();
    m.clearText();
    // The layout was bound by plain assignment, without adding a reference, so it is unbound the
    // same way before either object goes.
    m.mpLayout = nullptr;
    gui.mOptions &= ~sGUI::OPT_SYSTEM_FONT;
}

TEST_F(MessageDrawTest, AColourChangeRefillsEachBufferPairOnce) {
    cGUIInstMessage m;
    m.setText("AB", 2);
    frame(m);
    const MTag* batch = m.mPass[0].mpEntries;
    const u32 stale = gui.getBufferMask() << nGUI::Range::kDirtyShift;
    // Three draws in all, one for each buffer pair, after which no pair is marked stale.
    frame(m);
    frame(m);
    EXPECT_EQ(m.mPass[0].mVertex.mWord & stale, 0u);  // every pair written once
    EXPECT_EQ(fill(m).color(0), 0xFFFFFFFFu);
    VxPropertyList list;
    m.registerProperties(&list);
    list.findByName("Color")->setColor(0x80102030u);
    list.release();
    EXPECT_EQ(m.mPass[0].mVertex.mWord & stale, stale);
    for (u32 pair = 0; pair < 3; ++pair) {
        // The next frame will use pair (index + 1) % 3. Its bit must be set before that frame and
        // clear after it, while the pairs still to come keep theirs until their turn.
        const u32 bit = (1u << ((gui.getBufferIndex() + 1) % 3)) << nGUI::Range::kDirtyShift;
        EXPECT_TRUE(m.mPass[0].mVertex.mWord & bit) << pair;
        frame(m);
        EXPECT_FALSE(m.mPass[0].mVertex.mWord & bit) << pair;
        EXPECT_EQ(m.mPass[0].mpEntries, batch);
    }
    EXPECT_EQ(m.mPass[0].mVertex.mWord & stale, 0u);
    EXPECT_EQ(fill(m).color(4), 0x80102030u);
}

TEST_F(MessageDrawTest, IconColoursFollowIconColorType) {
    // Type 0 gives white, 1 white with the text's alpha 0x80, 2 the text colour whole; 3 gives
    // white here, where no icon colour has been set.
    const struct {
        u32 type;
        u32 icon;
    } cases[] = {{0, 0xFFFFFFFFu}, {1, 0x80FFFFFFu}, {2, 0x80112233u}, {3, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        cGUIInstMessage m;
        m.mLayout = (m.mLayout & ~(3u << 16)) | c.type << 16;
        m.mpRuns = runs({{K::KIND_PAGE, 0, 0},
                         {K::KIND_LINE, 0, 0},
                         {K::KIND_FONT, 0, 0},
                         {K::KIND_COLOR, 0, 0x80112233u},
                         {K::KIND_ICON, V, 'A'},
                         {K::KIND_CHAR, V, 'B'}});
        const Filled f = fill(m);
        EXPECT_EQ(f.color(0), c.icon) << c.type;
        EXPECT_EQ(f.color(4), 0x80112233u) << c.type;
    }
}

TEST_F(MessageDrawTest, NoRoomInTheBuffersDrawsNothingUntilTheTextIsSetAgain) {
    cGUIInstMessage m;
    m.setText("AB", 2);
    nGUI::Range hog;
    // The hog takes whatever vertex memory is free, so the message's own request fails.
    ASSERT_TRUE(gui.allocVertexRange(&hog, gui.getVBFree()));
    frame(m);
    EXPECT_EQ(context.getDrawCount(), 0u);
    gui.freeVertexRange(&hog);
    // Free memory alone is not enough: the failure is remembered until setText. cGUIObjMessage
    // differs, as it tries again at its next draw.
    frame(m);
    EXPECT_EQ(context.getDrawCount(), 0u);
    m.setText("AB", 2);
    frame(m);
    EXPECT_EQ(context.getDrawCount(), 1u);
}

TEST_F(MessageDrawTest, RgbRunsKeepAlphaAnd3DNegatesY) {
    cGUIInstMessage m;
    m.mColor = 0x40000000u;
    m.mpRuns = runs({{K::KIND_PAGE, 0, 0},
                     {K::KIND_LINE, 0, 0},
                     {K::KIND_FONT, 0, 0},
                     {K::KIND_RGB, 0, 0x00332211u},
                     {K::KIND_CHAR, V, 'A'},
                     {K::KIND_RGB, nGUI::kTagRestore, 0},
                     {K::KIND_CHAR, V, 'B'}});
    // No layout step has placed these runs, so y is set by hand to give the sign check a value
    // other than zero.
    for (MTag* r = m.mpRuns; r; r = r->mpNext) r->mY = 5.0f;
    Filled f = fill(m);
    EXPECT_EQ(f.color(0), 0x40332211u);
    EXPECT_EQ(f.color(4), 0x40000000u);  // the restore returns to the instance's colour
    EXPECT_EQ(f.at(0, 4), 5.0f);
    EXPECT_EQ(f.at(2, 4), 17.0f);
    m.mFlags |= cGUIInstance::FLAG_3D;
    f = fill(m);
    EXPECT_EQ(f.at(0, 4), -5.0f);
    // The whole sum is negated, -(5 + 12) = -17; negating the run's y alone would give 7.
    EXPECT_EQ(f.at(2, 4), -17.0f);
}

}  // namespace message_draw_test
