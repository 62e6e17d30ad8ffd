// Font filters: the quads each filter writes for a glyph, their layers and
// colours, the line mappings of the texture filters, and filter passes of a
// message drawn through the draw context.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "testing/TempTree.h"

namespace filter_test {

namespace {

using nGUI::MTag;

f32 vf(const std::vector<u8>& v, u32 vertex, u32 field) {
    return std::bit_cast<f32>(nGUI::rd32(v.data() + vertex * 24 + field));
}
u32 vcolor(const std::vector<u8>& v, u32 vertex) { return nGUI::rd32(v.data() + vertex * 24 + 12); }

// One glyph run over a font of size 10 on one page, and a batch for it.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new nDraw::Texture();
        glyph = {'A', rGUIFont::makePlace(0, 20, 30), rGUIFont::makeSize(0, 8, 12), 10};
        font.mFontSize = 10;
        font.setTables(&glyph, 1, &page, 1);
        run.mKind = 4;
        run.mpValue = &glyph;
        run.mX = 100.0f;
        run.mY = 50.0f;
        run.mDrawWidth = 16.0f;
        run.mHeight = 24.0f;
        batch.mKind = cGUIFontFilter::NODE_BATCH;
        batch.mpValue = page;
        batch.mFirstVertex = 0;
    }
    void TearDown() override { page->release(); }

    // Runs one glyph through a filter at twice the font size.
    void build(cGUIFontFilter& f, u32 textColor = 0xFFFFFFFFu) {
        batch.mQuads = 0;
        batch.mCapacity = f.quadsPerGlyph();
        vertices.assign(size_t{8} * 4 * 24, 0);
        cGUIFontFilter::PassContext pass{};
        pass.mpFont = &font;
        pass.mDrawSize = 20.0f;
        pass.mLayer = 9;
        pass.mColor = textColor;
        pass.mpVertices = vertices.data();
        pass.mpNodes = &batch;
        f.buildGlyphQuads(&pass, &run);
    }

    sGUI gui{sGUI::Values{256, 65536, 16384, 0}};
    nDraw::Texture* page = nullptr;
    rGUIFont::Glyph glyph{};
    rGUIFont font;
    MTag run{};
    MTag batch{};
    std::vector<u8> vertices;
};

}  // namespace

TEST_F(FilterTest, BorderCopiesByType) {
    cGUIFontFilterBorder border;
    const struct {
        u32 type;
        u32 quads;
    } counts[] = {{0, 4}, {1, 4}, {2, 8}, {3, 8}, {4, 0}, {15, 0}};
    for (const auto& c : counts) {
        border.setType(c.type);
        EXPECT_EQ(border.quadsPerGlyph(), c.quads) << c.type;
    }
    // Type 1, distance 2, drawn at twice the font size: four copies shifted
    // by 4 diagonally, at layers 9, 8, 7, 6.
    border.setType(1);
    border.setDistance(2);
    build(border);
    EXPECT_EQ(batch.mQuads, 1u);
    const f32 shifts[4][2] = {{-4, -4}, {4, -4}, {-4, 4}, {4, 4}};
    for (u32 q = 0; q < 4; ++q) {
        EXPECT_EQ(vf(vertices, 4 * q, 0), 100.0f + shifts[q][0]) << q;
        EXPECT_EQ(vf(vertices, 4 * q, 4), 50.0f + shifts[q][1]) << q;
        EXPECT_EQ(vf(vertices, 4 * q + 3, 0), 116.0f + shifts[q][0]) << q;
        EXPECT_EQ(vf(vertices, 4 * q, 8), static_cast<f32>(9 - q)) << q;
        // The whole image, inset half a texel.
        EXPECT_EQ(vf(vertices, 4 * q, 16), 20.5f);
        EXPECT_EQ(vf(vertices, 4 * q + 3, 20), 41.5f);
    }
    // Distance -1 is stored as 4095 and shifts inwards; type 0 grows the box.
    border.setType(0);
    border.setDistance(-1);
    EXPECT_EQ((border.mWord >> 4) & 0xFFF, 4095u);
    EXPECT_EQ(border.getDistance(), -1);
    build(border);
    EXPECT_EQ(vf(vertices, 0, 0), 102.0f);  // (x0 - e) with e = -2
    EXPECT_EQ(vf(vertices, 3, 0), 116.0f);
    // Type 3: the circle's diagonal copies at e x sin 45.
    border.setType(3);
    border.setDistance(2);
    build(border);
    EXPECT_NEAR(vf(vertices, 4, 0), 100.0f - 4.0f * std::sqrt(0.5f), 1e-4f);
    // Colour alpha 128 over a text alpha of 128: 64.
    border.mColor = 0x80102030u;
    build(border, 0x80FFFFFFu);
    EXPECT_EQ(vcolor(vertices, 0), 0x40102030u);
}

TEST_F(FilterTest, ShadowOffsetsFollowDistanceAndRotation) {
    cGUIFontFilterShadow shadow;
    EXPECT_NEAR(shadow.mOffset[0], 3.5355f, 1e-3f);  // defaults: 5 at 45 degrees
    EXPECT_NEAR(shadow.mOffset[1], 3.5355f, 1e-3f);
    VxPropertyList list;
    shadow.registerProperties(&list);
    list.findByName("Distance")->setU32(10);
    list.findByName("Rotation")->setU32(90);
    EXPECT_NEAR(shadow.mOffset[0], 0.0f, 1e-5f);
    EXPECT_NEAR(shadow.mOffset[1], 10.0f, 1e-5f);
    list.findByName("Rotation")->setU32(0);
    const f32 at0[2] = {shadow.mOffset[0], shadow.mOffset[1]};
    list.findByName("Rotation")->setU32(360);
    EXPECT_EQ(shadow.mOffset[0], at0[0]);
    EXPECT_EQ(shadow.mOffset[1], at0[1]);
    list.release();
    build(shadow);
    EXPECT_EQ(vf(vertices, 0, 0), 120.0f);  // offset 10 at twice the size
    EXPECT_EQ(vf(vertices, 0, 8), 9.0f);
    EXPECT_EQ(vcolor(vertices, 0), 0xFF000000u);

    // The shading filter reserves its quad and writes nothing.
    cGUIFontFilterShading shading;
    build(shading);
    EXPECT_EQ(batch.mQuads, 0u);
    EXPECT_EQ(vf(vertices, 0, 0), 0.0f);
}

TEST_F(FilterTest, TextureFiltersMapEachLine) {
    testing_fs::TempTree tree;
    const std::string file = grayTextureFile(256, 128);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(tree.write("nativeDX11/tex/blend.tex", file));
    sResource manager;
    manager.setRootDirectory(tree.root().c_str());
    auto* texture = static_cast<rTexture*>(manager.getResource(&rTexture::DTI, "tex\\blend", sResource::REQ_LOAD_NOW));
    ASSERT_NE(texture, nullptr);

    MTag lineRun{};
    lineRun.mX = 40.0f;  // the line's top
    lineRun.mHeight = 0.0f;
    MTag entry{};
    entry.mpValue = &lineRun;
    cGUIFontFilter::PassContext pass{};
    {
        cGUIFontFilterTextureBlend blend;
        EXPECT_FALSE(blend.isEnabled());  // no texture: off, and the text keeps its pass
        EXPECT_TRUE(blend.keepsBaseText());
        blend.setTexture(texture);
        EXPECT_TRUE(blend.isEnabled());
        EXPECT_FALSE(blend.keepsBaseText());
        EXPECT_TRUE(blend.needsLineEntries());
        blend.computeLineMapping(&pass, &entry);
        EXPECT_EQ(entry.mX, 1.0f);
        EXPECT_EQ(entry.mY, 1.0f);
        EXPECT_EQ(entry.mDrawWidth, 0.00390625f);
        EXPECT_EQ(entry.mBearing, 0.0078125f);
        pass.mYUp = true;
        blend.computeLineMapping(&pass, &entry);
        EXPECT_EQ(entry.mBearing, -0.0078125f);
        // The quad is the glyph box in the run's colour.
        build(blend, 0x80112233u);
        EXPECT_EQ(vf(vertices, 3, 0), 116.0f);
        EXPECT_EQ(vcolor(vertices, 0), 0x80112233u);
    }
    {
        // A line of height 0 takes the scale g instead of dividing by 0.
        cGUIFontFilterGradationOverlay overlay;
        overlay.setTexture(texture);
        pass.mYUp = false;
        overlay.computeLineMapping(&pass, &entry);
        EXPECT_EQ(entry.mDrawWidth, 40.0f);
        EXPECT_EQ(entry.mBearing, 1.0f);
        lineRun.mHeight = 8.0f;
        pass.mYUp = true;
        overlay.computeLineMapping(&pass, &entry);
        EXPECT_EQ(entry.mDrawWidth, -40.0f);
        EXPECT_EQ(entry.mBearing, -0.125f);
    }
    texture->release();
    EXPECT_EQ(manager.getResource(&rTexture::DTI, "tex\\blend", sResource::REQ_LOOKUP), nullptr);
}

TEST_F(FilterTest, FilterPassesOfAMessage) {
    // A layout whose embedded objects are the GUI system's filters: a
    // border (5) of type 1 and a shadow (6); their words are the id, then
    // the properties in order.
    rGUIWriter w;
    w.embedded(cGUIFontFilterBorder::DTI.getId(), {5, 1, 2, 0xFF000000u});
    w.embedded(cGUIFontFilterShadow::DTI.getId(), {6, 5, 45, 0xFF000000u});
    rGUI filters;
    const std::vector<u8> bytes = w.build();
    ASSERT_TRUE(filters.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << filters.getError();
    gui.setFontFilterResource(&filters);
    gui.setFontSlot(&font, 0);
    auto* border = static_cast<cGUIFontFilterBorder*>(filters.findEmbeddedObject(5));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->getType(), 1u);
    EXPECT_EQ(border->getDistance(), 2);

    cDraw recorder;
    nGUI::Draw context;
    context.begin(&recorder, false);
    cGUIObjText t;
    VxPropertyList list;
    t.registerProperties(&list);
    list.findByName("FontFilter0")->setU32(cGUIObjMessage::kSystemFilter | 5);
    list.findByName("FontFilter1")->setU32(cGUIObjMessage::kSystemFilter | 6);
    t.setTypingSpeed(1.0f);
    t.setText("AAA", 0xFFFFFFFFu, -1);
    t.update(1.0f);  // one of three typed
    gui.beginFrame();
    t.draw(&context);
    // Shadow (filter 1) first, then the border, then the text: each draws
    // only the typed glyph.
    ASSERT_EQ(context.getDrawCount(), 3u);
    EXPECT_EQ(context.getDraw(0).mCount, 4u);
    EXPECT_EQ(context.getDraw(1).mCount, 6u * 4 - 2);
    EXPECT_EQ(context.getDraw(2).mCount, 4u);
    EXPECT_EQ(t.mFilterPass[0].mVertex.size(), 3u * 4 * 4 * 24);  // room for the whole page
    // Layers: 1 (shadow) + 4 (border) quads per glyph; the shadow writes at
    // 5, the border at 4 down to 1.
    auto fill = [&](u32 index, cGUIFontFilter* f, s32 order) {
        cGUIObjMessage::PassState pass;
        t.setupPass(&pass, index, f, order);
        std::vector<u8> out(t.mFilterPass[index - 1].mVertex.size());
        pass.mpVertices = out.data();
        t.buildPassVertices(&pass);
        return out;
    };
    const std::vector<u8> shadow = fill(2, static_cast<cGUIFontFilter*>(filters.findEmbeddedObject(6)), 5);
    EXPECT_EQ(vf(shadow, 0, 8), 5.0f);
    const std::vector<u8> outline = fill(1, border, 4);
    EXPECT_EQ(vf(outline, 0, 8), 4.0f);
    EXPECT_EQ(vf(outline, 12, 8), 1.0f);

    list.release();
    t.clearText();
    gui.setFontSlot(nullptr, 0);
    gui.setFontFilterResource(nullptr);
}

}  // namespace filter_test
