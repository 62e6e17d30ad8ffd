// The grass fields' draws over the engine's built shader package on the null
// device: every object the draws name is in the package, no draw is dropped
// for want of a program, and each pass draws with its technique and variant;
// the field block tells the programs the blade kind.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2.h"
#include "engine/world/rGrass2Setting.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"
#include "engine/world/uGrass2.h"
#include "testing/DrawFixture.h"

namespace {

// Builds small grass fields by hand, draws them with chosen pass masks and compares the technique
// word of each recorded draw with the expected technique and variant. The mask goes into
// mDrawModeAny before a unit's draw, and the tag count taken beforehand tells drawsSince where to
// start. allWith then judges the words, while fieldWord reads the block bound at that moment, so
// it has to be called before another draw binds a new one. The camera from SetUp has to see the
// field, since an empty list of draws counts as a failure.
VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }

// Package indices of the two techniques. They also form the low 16 bits of the technique word that
// a draw records.
constexpr u32 kMain = 0xab7;
constexpr u32 kShadow = 0xab8;

class GrassPrograms : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        if (HasFatalFailure()) return;
        // The tessellated passes' programs are in the package's cache files,
        // found by the shader system's dynamic loading.
        const std::string caches = std::string(QEL_CONTENT_NATIVE) + "/sc/DX11/root";
        // Copies the cache files under their own names into the fixture's tree. This happens
        // before dynamic loading is switched on below, so the files are in place when a program is
        // first looked up.
        for (const auto& e : std::filesystem::directory_iterator(caches))
            ASSERT_TRUE(tree.write("nativeDX11/sc/DX11/root/" + e.path().filename().string(),
                                   drawtest::readFile(e.path().string())));
        shader->setDynamicShaderLoading(true);
        grass = new sGrass;
        const s32 viewport[4] = {0, 0, 640, 480};
        // The camera looks along +z and downwards at (5, 0, 0), so a field over 0 to 10 on x and z
        // lies in view.
        draw->setView(matrixLookAt(v(5, 50, -100), v(5, 0, 0), v(0, 1, 0)),
                      matrixPerspective(1.0f, 100000.0f, 1.0f, 4.0f / 3.0f), viewport, 0.0f);
    }
    void TearDown() override {
        // Still null if SetUp returned early, which delete accepts.
        delete grass;
        DrawFixture::TearDown();
    }

    // The technique words of the indexed draws recorded since tag `first`;
    // a draw without a program counts as 0.
    std::vector<u32> drawsSince(u32 first) const {
        std::vector<u32> out;
        // Walks the top-level tags only; draws recorded inside a section are not seen here.
        for (u32 i = first; i < draw->getTagNum(); ++i) {
            const auto* rec = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (!rec || nDraw::commandKind(rec->header) != nDraw::CMD_DRAW_INDEXED) continue;
            const nDraw::ResourceBindingRecord* r = rec->resources;
            out.push_back(r && r->combination ? r->second : 0u);
        }
        return out;
    }
    ::testing::AssertionResult allWith(const std::vector<u32>& draws, u32 technique, u32 variant) const {
        // An empty list has to fail explicitly, because the loop below would pass it without
        // comparing anything.
        if (draws.empty()) return ::testing::AssertionFailure() << "nothing drawn";
        if (draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED)
            return ::testing::AssertionFailure() << "a draw found no program";
        // The variant sits above bit 15: the main technique with variant 1 is 0x10ab7, the shadow
        // technique with variant 3 is 0x30ab8. A draw without a program has the word 0 and so
        // never matches.
        for (u32 w : draws)
            if (w != (technique | variant << 16))
                return ::testing::AssertionFailure()
                    << std::hex << "technique word 0x" << w << ", not 0x" << (technique | variant << 16);
        return ::testing::AssertionSuccess();
    }
    f32 fieldWord(u32 word, u32 block = 0x2e6) const {
        const uintptr_t value = draw->getBinding(block).mValue;
        const uintptr_t def = shader->getDefaults()[block].mValue;
        // A binding that still equals the default is used as it stands. Otherwise the low four
        // bits are not part of the address and are masked off before the block is read as floats.
        // Word 12 is then the float at byte 48.
        return reinterpret_cast<const f32*>(value == def ? value : value & ~static_cast<uintptr_t>(15))[word];
    }

    // A first-generation field of one cluster of `blades` blades (chain
    // blades when bladeType is 1), its vertex data zero.
    rGrass* firstField(u32 bladeType, bool comp, u32 blades = 40) {
        auto* f = new rGrass;
        f->mBladeType = bladeType;
        f->mUseComp = comp;
        f->mVertexStride = comp ? 8 : 20;
        // A chain blade has 8 vertices and 18 indices, a flat one 4 vertices and 6 indices. 40
        // chain blades in the plain layout take 40 * 8 * 20 = 6400 bytes, 40 flat ones in the
        // compressed layout 40 * 4 * 8 = 1280.
        const u32 perBlade = bladeType == 1 ? 8 : 4;
        std::vector<u8> data(static_cast<size_t>(blades) * perBlade * f->mVertexStride, 0);
        f->mVertexNum = blades * perBlade;
        f->mpVertexBuffer =
            new nDraw::VertexBuffer(static_cast<u32>(data.size()), nDraw::Buffer::USAGE_STATIC, data.data());
        auto* c = new rGrass::cCluster;
        c->mDequantizationCoordOffset = v(0, 0, 0);
        // Offset and scale span the same space as the bounds given to the tree below, 10 by 2 by
        // 10 from the origin.
        c->mDequantizationCoordScale = v(10, 2, 10);
        c->mVertexCount = blades * perBlade;
        c->mIndexCount = blades * (bladeType == 1 ? 18 : 6);
        f->mClusters.push(c);
        VxAABB b;
        b.minpos = v(0, 0, 0);
        b.maxpos = v(10, 2, 10);
        // The record refers to the cluster without owning it, because the field's own list already
        // holds it.
        f->mClusterTree.mBounds.push(new cClusterTree::Bound(b, c, cClusterTree::Bound::OWN_NONE));
        f->mClusterTree.build(cClusterTree::kNoExcludedAxis);
        // Beginning at 0 with a width of 1 takes in the cluster's whole range of blades.
        rGrass::cSetting& s = f->mSettingList[0];
        s.mRatio = 1.0f;
        s.mBegin = 0.0f;
        s.mWidth = 1.0f;
        return f;
    }

    sGrass* grass = nullptr;
};

TEST_F(GrassPrograms, EveryObjectTheDrawsNameIsInThePackage) {
    struct Named {
        u32 index, kind, minWords;
    };
    const Named objects[] = {
        {0x2e4, rShader2::KIND_CONSTANT_BLOCK, 100}, {0x2e5, rShader2::KIND_SAMPLER, 0},
        {0x2e6, rShader2::KIND_CONSTANT_BLOCK, 29},  {0x2e7, rShader2::KIND_CONSTANT_BLOCK, 12},
        {0x2e8, rShader2::KIND_CONSTANT_BLOCK, 64},  {0x2e9, rShader2::KIND_CONSTANT_BLOCK, 20},
        {0x2ea, rShader2::KIND_CONSTANT_BLOCK, 4},   {0x2eb, rShader2::KIND_CONSTANT_BLOCK, 32},
        {0x2ec, rShader2::KIND_CONSTANT_BLOCK, 8},   {0x2ed, rShader2::KIND_CONSTANT_BLOCK, 24},
        {0x1fb, rShader2::KIND_CONSTANT_BLOCK, 100},  // the scene's winds
        {0x3ae, rShader2::KIND_TEXTURE, 0},          {0x35e, rShader2::KIND_TEXTURE, 0},
        {0x34e, rShader2::KIND_TEXTURE, 0},          {0x350, rShader2::KIND_TEXTURE, 0},
        {0x355, rShader2::KIND_TEXTURE, 0},          {0x053, rShader2::KIND_VERTEX_FORMAT, 0},
        {0x054, rShader2::KIND_VERTEX_FORMAT, 0},    {0x055, rShader2::KIND_VERTEX_FORMAT, 0},
        {kMain, rShader2::KIND_TECHNIQUE, 0},        {kShadow, rShader2::KIND_TECHNIQUE, 0},
    };
    for (const Named& o : objects) {
        EXPECT_EQ(shader->getObjectKind(o.index), o.kind) << std::hex << o.index;
        // Zero marks the objects that are not constant blocks, for which there is no size to
        // check.
        if (o.minWords) {
            EXPECT_GE(draw->getBlockWords(o.index), o.minWords) << std::hex << o.index;
        }
    }
    // The ids the draws select by.
    EXPECT_EQ(shader->getObjectId(kMain), 0xc28e5ab7u);
    // The low twelve bits of each of these ids repeat the object's index: 0x172f3ab8 ends in
    // 0xab8, 0xa8e08053 in 0x053.
    EXPECT_EQ(shader->getObjectId(kShadow), 0x172f3ab8u);
    EXPECT_EQ(shader->getObjectId(0x053), 0xa8e08053u);
    EXPECT_EQ(shader->getObjectId(0x054), 0xa6451054u);
    EXPECT_EQ(shader->getObjectId(0x055), 0xe8a86055u);
    // The option entries the passes switch between.
    for (u32 i : {0x961u, 0x962u, 0x963u, 0x966u, 0x967u, 0x968u, 0x969u, 0x96au, 0x96bu, 0x96cu, 0x96du,
                  0x96eu, 0x96fu, 0x970u, 0x971u, 0x972u, 0x973u, 0x974u, 0x975u, 0x977u, 0x978u, 0x97bu,
                  0x97cu, 0x97du, 0x97fu, 0x981u, 0x985u, 0x986u, 0x987u, 0x988u, 0x98au, 0x98bu, 0x98cu,
                  0x98du, 0x98eu, 0x98fu, 0x990u, 0x991u, 0x993u, 0x994u, 0x99fu, 0x9a0u, 0x9a2u})
        EXPECT_EQ(shader->getObjectKind(i), rShader2::KIND_FUNCTION) << std::hex << i;
    // The shadow technique's passes 3, 4, 6 and 7.
    const rShader2::Object shadow = shader->getPackage()->getObject(kShadow);
    // Passes count from 0, so pass 7 needs at least eight of them.
    EXPECT_GE(shadow.passCount(), 8u);
}

TEST_F(GrassPrograms, FirstGenerationPassesFindTheirPrograms) {
    auto* albedo = new rTexture;
    albedo->setTexture(colourTexture(8, 8));
    albedo->getTexture()->addRef();  // the fixture keeps its own
    struct Case {
        const char* what;
        u32 bladeType;
        bool comp, flagC;
        f32 kind;  // the field block's blade kind
    };
    const Case cases[] = {
        {"chain blades, plain layout, variant 1", 1, false, false, 0.0f},
        {"flat blades, compressed layout, variant 0", 0, true, true, 1.0f},
        {"chain blades, compressed layout, variant 1", 1, true, false, 0.0f},
        {"flat blades, plain layout, variant 0", 0, false, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rGrass* field = firstField(c.bladeType, c.comp);
        // The field gets one reference for each map slot, two in all, apart from the one the test
        // keeps until its last line.
        albedo->addRef();
        field->mSettingList[0].mpAlbedoMap = albedo;
        albedo->addRef();
        field->mSettingList[0].mpMaskMap = albedo;
        {
            // The unit lives in a block of its own, so that it is gone before the field is
            // released.
            uGrass unit(field);
            unit.mModeFlagC = c.flagC;
            // 0x105 is 0x1, 0x4 and 0x100 together, so the unit takes part in the main pass and in
            // both shadow passes drawn below.
            unit.mDrawMode = 0x105;
            unit.move();
            u32 first = draw->getTagNum();
            draw->mDrawModeAny = 0x1;
            unit.draw(draw.get());
            EXPECT_TRUE(allWith(drawsSince(first), kMain, c.flagC ? 0 : 1));
            EXPECT_EQ(fieldWord(12), c.kind);
            EXPECT_EQ(fieldWord(13), 1.0f);  // marks and wave written
            EXPECT_EQ(fieldWord(14), 1.0f);  // winds written in view 0
            EXPECT_EQ(fieldWord(16), 1.0f);  // the albedo map is bound
            EXPECT_EQ(fieldWord(17), 1.0f);  // and the mask map
            // The format's id shows which vertex layout was chosen: object 0x054 for the
            // compressed one, 0x053 for the plain one.
            EXPECT_EQ(draw->getState().formats[0], c.comp ? 0xa6451054u : 0xa8e08053u);

            // Shadow casting needs a field that does not use the point map.
            unit.setShaderMode(3);
            // Mask 0x4 draws with pass 3 of the shadow technique and mask 0x100 with pass 4.
            for (const auto& [mask, variant] : {std::pair{0x4u, 3u}, std::pair{0x100u, 4u}}) {
                first = draw->getTagNum();
                draw->mDrawModeAny = mask;
                unit.draw(draw.get());
                EXPECT_TRUE(allWith(drawsSince(first), kShadow, variant)) << mask;
            }
            // The point map: one pass per shadow kind of the draw mode.
            first = draw->getTagNum();
            unit.drawPointMap(draw.get());
            const std::vector<u32> points = drawsSince(first);
            // The draw mode holds two shadow kinds, 0x4 and 0x100, hence two draws, pass 6 and
            // then pass 7. The count has to stop the test, as both entries are indexed next.
            ASSERT_EQ(points.size(), 2u);
            EXPECT_TRUE(allWith({points[0]}, kShadow, 6));
            EXPECT_TRUE(allWith({points[1]}, kShadow, 7));
        }
        field->release();
    }
    albedo->release();
}

// A second-generation field: one prebaked cluster whose first cell holds
// `blades` blades of channel 0 (their bytes zero), with one setting list.
rGrass2* secondField(u32 blades) {
    std::vector<u8> b;
    auto put32 = [&b](u32 x) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(x >> (8 * i)));
    };
    auto putF = [&put32](f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        put32(bits);
    };
    // A cell is its minimum and maximum corner followed by six words, the second of which is the
    // blade count, 48 bytes altogether.
    auto putCell = [&](f32 z0, f32 z1, u32 count) {
        for (f32 f : {0.0f, 0.0f, z0, 10.0f, 1.0f, z1}) putF(f);
        put32(0), put32(count), put32(0), put32(0), put32(0), put32(0);
    };
    put32(rGrass2::kMagic);
    put32(rGrass2::kVersion);
    put32(0);
    put32(1);
    for (int i = 0; i < 15; ++i) put32(0);
    put32(1);
    for (int i = 0; i < 4; ++i) put32(0);
    for (f32 f : {0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f}) putF(f);
    put32(blades), put32(0), put32(0);
    b.resize(b.size() + 8, 0);
    putCell(0, 10, blades);
    // The list of cells has a fixed length of 25, so the empty ones are written out too. Leaving
    // them out would shift everything that follows in the stream.
    for (int k = 1; k < 25; ++k) putCell(0, 0, 0);
    // The last two words say that the blade set is done and give it a delay of 3, which the test
    // has to use up before anything is drawn.
    put32(blades), put32(blades), put32(blades), put32(0), put32(0), put32(1), put32(3);
    putCell(0, 10, blades);
    for (int k = 1; k < 25; ++k) putCell(0, 0, 0);
    // 64 bytes for each blade, 1280 for the 20 blades used here.
    b.resize(b.size() + 64 * static_cast<size_t>(blades), 0);
    for (int t = 0; t < 3; ++t) put32(0);
    auto* field = new rGrass2;
    VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    // gtest's fatal assertions work only in functions returning void, so a failed load is reported
    // here and the field is returned all the same.
    EXPECT_TRUE(field->load(&stream));
    auto* settings = new rGrass2Setting;
    rGrass::cSetting& s = settings->mSettingList[0];
    s.mRatio = 1.0f;
    s.mBegin = 0.0f;
    s.mWidth = 1.0f;
    field->mpSetting[0] = settings;
    return field;
}

TEST_F(GrassPrograms, SecondGenerationPassesFindTheirPrograms) {
    // While this is set, a second-generation draw records nothing.
    grass->mGrass2Disabled = false;
    rGrass2* field = secondField(20);
    uGrass2 unit;
    unit.setGrass(field);
    // The unit holds the field from here on, so the test can give up its own reference.
    field->release();
    unit.mDrawMode = 0x105;
    unit.mRenderMode = 0x9 | 0x4;
    unit.move();
    // A freshly finished cluster waits three collections.
    draw->mDrawModeAny = 0x1;
    // These three draws use up the delay, and the first case below is the fourth, the first to
    // show the cluster.
    for (int i = 0; i < 3; ++i) unit.draw(draw.get());

    struct Case {
        const char* what;
        u32 renderMode;
        bool billboard;
        u32 variant;
        f32 kind;
    };
    // Bit 0x2 of the render mode selects variant 1. Billboards keep variant 0 and differ only in
    // the blade kind, 2 instead of 0.
    const Case cases[] = {
        {"chain blades", 0x9 | 0x4, false, 0, 0.0f},
        {"second shading", 0x9 | 0x4 | 0x2, false, 1, 0.0f},
        {"billboards", 0x9 | 0x4, true, 0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit.mRenderMode = c.renderMode;
        unit.mBillboardMode = c.billboard;
        const u32 first = draw->getTagNum();
        draw->mDrawModeAny = 0x1;
        unit.draw(draw.get());
        EXPECT_TRUE(allWith(drawsSince(first), kMain, c.variant));
        EXPECT_EQ(fieldWord(12), c.kind);
        EXPECT_EQ(fieldWord(13), 0.0f);  // no marks or wave blocks: not read
        EXPECT_EQ(fieldWord(14), 1.0f);
        // The first generation, with its maps bound, has 1 in this word and the next; this field's
        // setting was given no maps.
        EXPECT_EQ(fieldWord(16), 0.0f);
        EXPECT_EQ(fieldWord(17), 0.0f);  // no albedo map: the programs read white
    }
    // Billboards stay out of the shadow pass: chain templates again.
    for (const auto& [mask, variant] : {std::pair{0x4u, 3u}, std::pair{0x100u, 4u}}) {
        const u32 first = draw->getTagNum();
        draw->mDrawModeAny = mask;
        unit.draw(draw.get());
        EXPECT_TRUE(allWith(drawsSince(first), kShadow, variant)) << mask;
        // mBillboardMode is still true from the last case, so finding 0 here rather than 2 shows
        // that the shadow pass does not follow it.
        EXPECT_EQ(fieldWord(12), 0.0f);
    }
    const u32 first = draw->getTagNum();
    unit.drawPointMap(draw.get());
    const std::vector<u32> points = drawsSince(first);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_TRUE(allWith({points[0]}, kShadow, 6));
    EXPECT_TRUE(allWith({points[1]}, kShadow, 7));
}

}  // namespace
