// Drawing of polygons, textures and texture sets: vertices per buffer slot,
// Reverse, tiling, texture-set strips and mask steps.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

namespace objdraw_test {

namespace {

// Passed as the parent matrix, it leaves world coordinates equal to object coordinates, so
// expected positions can be written in the object's own units.
const VxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Mirrors the bytes of one vertex as the drawing code writes them: 12 of position, 4 of colour, 8
// of texture coordinates.
struct Vertex {
    f32 x, y, z;
    u32 rgba;
    f32 u, v;
};
// The 24 is also the stride in vertex() and the source of the 96 bytes per quad in the range sizes
// below, so a changed layout must fail here first.
static_assert(sizeof(Vertex) == 24);

// Without a device the buffers cannot be mapped: each frame writes into
// memory of the test's own.
class TestGui : public sGUI {
public:
    // 4096 and 2048 equal the sizes of mVertices and mIndices; if they grew apart, a range handed
    // out by the system could lie outside the vectors.
    TestGui() : sGUI(sGUI::Values{64, 4096, 2048, 1}) {}
    void beginFrame() override {
        // The base call comes first, so that the slot index is read for the frame just begun and
        // the two pointers set below are the ones left standing.
        sGUI::beginFrame();
        mpVertexWrite = mVertices[getBufferIndex()].data();
        mpIndexWrite = mIndices[getBufferIndex()].data();
    }
    // One vector per buffer slot. Nothing clears them between frames, so a slot that is not
    // rewritten keeps the vertices of its earlier frame.
    std::vector<u8> mVertices[3] = {std::vector<u8>(4096), std::vector<u8>(4096), std::vector<u8>(4096)};
    std::vector<u8> mIndices[3] = {std::vector<u8>(2048), std::vector<u8>(2048), std::vector<u8>(2048)};
};

// Draw calls go through mCtx into mRecorder, while vertices and indices land in the memory of
// mGui. Tests check the first with getDraw and the second with vertex() or expectQuad().
class ObjDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The objects get only mCtx in draw(), yet their vertices end up in this system's memory,
        // so it has to exist with a frame open before a test draws.
        mGui = new TestGui();
        mGui->beginFrame();
        mCtx.begin(&mRecorder, false);
        mTexture = new nDraw::Texture();
        mTextureRes.setTexture(mTexture);
        mEntry = rGUI::Texture{1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, &mTextureRes, nullptr, nullptr};
    }
    void TearDown() override {
        // Objects local to a test body are already destroyed here, so they go while the GUI system
        // they drew with still exists.
        mGui->endFrame();
        delete mGui;
    }
    // Positions and colours of the quad at a record.
    void expectQuad(const nGUI::Range& r, const Vertex (&want)[4]) const {
        // Only x, y and colour are compared; the z, u and v in the expected vertices are
        // placeholders and prove nothing.
        for (u32 i = 0; i < 4; ++i) {
            const Vertex v = vertex(r, i);
            EXPECT_EQ(v.x, want[i].x) << "vertex " << i;
            EXPECT_EQ(v.y, want[i].y) << "vertex " << i;
            EXPECT_EQ(v.rgba, want[i].rgba) << "vertex " << i;
        }
    }
    // Moves on to another buffer slot. Read back what was drawn before calling this, as vertex()
    // looks at the current slot alone.
    void nextFrame() {
        mGui->endFrame();
        mGui->beginFrame();
    }
    Vertex vertex(const nGUI::Range& r, u32 i) const {
        Vertex v;
        // mOffset counts bytes and i counts vertices from the start of the range. Copying avoids
        // reading a Vertex through a byte pointer of unknown alignment.
        std::memcpy(&v, static_cast<const u8*>(mGui->getVertexWrite()) + r.mOffset + 24 * i, sizeof(v));
        return v;
    }

    TestGui* mGui = nullptr;
    cDraw mRecorder;
    nGUI::Draw mCtx;
    nDraw::Texture* mTexture = nullptr;  // owned by mTextureRes
    rTexture mTextureRes;
    rGUI::Texture mEntry{};
};

}  // namespace

TEST_F(ObjDrawTest, PolygonWritesItsQuadOncePerSlot) {
    cGUIObjPolygon p;
    p.mSize[0] = 100, p.mSize[1] = 50;
    p.mVertexColor[0] = 0x11111111u, p.mVertexColor[1] = 0x22222222u;
    p.mVertexColor[2] = 0x33333333u, p.mVertexColor[3] = 0x44444444u;
    // The size and colours above were written straight into the fields, so the vertices are marked
    // for writing by hand.
    p.invalidateVertices();
    p.calcWorldMatrix(kIdentity);
    p.draw(&mCtx);
    ASSERT_EQ(mCtx.getDrawCount(), 1u);
    EXPECT_EQ(mCtx.getDraw(0).mKind, nDraw::CMD_DRAW);
    EXPECT_EQ(mCtx.getDraw(0).mCount, 4u);
    // Corner order is left top, right top, left bottom, right bottom, which as a strip gives two
    // triangles.
    const Vertex want[4] = {{0, 0, 0, 0x11111111u, 0, 0},
                            {100, 0, 0, 0x22222222u, 0, 0},
                            {0, 50, 0, 0x33333333u, 0, 0},
                            {100, 50, 0, 0x44444444u, 0, 0}};
    expectQuad(p.mVertexRecord, want);
    // One change: each of the three slots is written once, then none.
    u32 stale = 0;
    // Six frames go round the three slots twice. The first two find their slot stale, the third
    // returns to the slot already written, and the rest find nothing to do.
    for (u32 frame = 0; frame < 6; ++frame) {
        nextFrame();
        // Tested before the draw, because drawing clears the bit of the current slot.
        if (p.mVertexRecord.mWord & (mGui->getBufferBit() << nGUI::Range::kDirtyShift)) ++stale;
        p.draw(&mCtx);
    }
    EXPECT_EQ(stale, 2u);  // the two slots the first draw did not write
    EXPECT_EQ(p.mVertexRecord.dirtyBits(), 0u);

    // Reverse: left and right trade places, colours with them.
    p.setVertexColor(0xFF0000FFu);
    const u32 colours[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    // The dirty bits are all 0 at this point and a plain copy sets none, so the next draw rewrites
    // the quad only because a property or colour setter marked it.
    std::memcpy(p.mVertexColor, colours, sizeof(colours));
    VxPropertyList list;
    p.registerProperties(&list);
    list.findByName("Reverse")->setU8(1);
    p.draw(&mCtx);
    // Each colour keeps its place on screen: 0xFF000002 sits at x 100 with or without Reverse.
    // What changes is the order of the vertices within each row.
    const Vertex rev[4] = {{100, 0, 0, 0xFF000002u, 0, 0},
                           {0, 0, 0, 0xFF000001u, 0, 0},
                           {100, 50, 0, 0xFF000004u, 0, 0},
                           {0, 50, 0, 0xFF000003u, 0, 0}};
    expectQuad(p.mVertexRecord, rev);
}

TEST_F(ObjDrawTest, AlphasDecideTheDrawList) {
    cGUIObjRoot root;
    // Allocated with new because the root deletes its children when it goes out of scope.
    auto* p = new cGUIObjPolygon();
    root.setFirstChild(p);
    // Linking the child may have set this flag already; clearing it makes the check below depend
    // on the alpha change alone.
    root.mRootFlags &= ~cGUIObjRoot::ROOT_DRAW_LIST_DIRTY;
    p->setVertexAlpha(0);
    EXPECT_FALSE(p->isDrawable());
    EXPECT_TRUE(root.isDrawListDirty());
    root.mRootFlags &= ~cGUIObjRoot::ROOT_DRAW_LIST_DIRTY;
    VxPropertyList list;
    p->registerProperties(&list);
    // Alpha is the top byte, so this gives one corner alpha 1 and leaves the other three at 0. A
    // single corner that is not fully transparent makes the polygon drawable again.
    list.findByName("VertexColorRB")->setColor(0x01000000u);
    EXPECT_TRUE(p->isDrawable());
    EXPECT_TRUE(root.isDrawListDirty());
}

TEST_F(ObjDrawTest, MaskStepsStayPairedWhenVertexMemoryIsFull) {
    // Fill the vertex memory, then draw a stencil-masked polygon.
    std::vector<nGUI::Range> fill(1);
    // Takes the whole vertex memory in one range, so the 96 bytes of the polygon's quad cannot be
    // had.
    ASSERT_TRUE(mGui->allocVertexRange(&fill[0], 4096));
    cGUIObjPolygon p;
    VxPropertyList list;
    p.registerProperties(&list);
    list.findByName("Mask")->setU32(1);
    p.calcWorldMatrix(kIdentity);
    p.beginDraw(&mCtx);
    EXPECT_EQ(mCtx.mStencilFunc, nGUI::Draw::STENCIL_WRITE);
    p.draw(&mCtx);
    EXPECT_EQ(mCtx.getDrawCount(), 0u);
    // The stencil state must advance although no quad was recorded; otherwise children would be
    // drawn while the stencil is still being written.
    EXPECT_EQ(mCtx.mStencilFunc, nGUI::Draw::STENCIL_INSIDE);  // shape step ran
    p.endDraw(&mCtx);
    EXPECT_EQ(mCtx.mStencilFunc, nGUI::Draw::STENCIL_OFF);
    mGui->freeVertexRange(&fill[0]);
}

TEST_F(ObjDrawTest, TilingCountsAndCuts) {
    cGUIObjTexture t;
    t.mpTexture = &mEntry;
    VxPropertyList list;
    t.registerProperties(&list);
    list.findByName("SamplerState")->setU32(2);  // no half-texel inset
    list.findByName("Tiling")->setU32(1);
    // With tiles of 32 this makes 100 / 32 = 3.125, rounded up to 4 columns, and 32 / 32 = 1 row.
    t.setSize(nGUI::Float2{100, 32});
    t.calcWorldMatrix(kIdentity);
    t.draw(&mCtx);
    ASSERT_EQ(mCtx.getDrawCount(), 1u);
    EXPECT_EQ(mCtx.getDraw(0).mKind, nDraw::CMD_DRAW_INDEXED);
    // Four quads of 4 indices and three joins of 2 give 16 + 6 = 22.
    EXPECT_EQ(mCtx.getDraw(0).mCount, 6u * 4 - 2);  // 4 columns, 1 row
    EXPECT_EQ(t.mVertexRecord.size(), 4u * 96);
    // The last column: 96 to 100, showing 4/32 of the rectangle.
    const Vertex tr = vertex(t.mVertexRecord, 12 + 1);
    EXPECT_FLOAT_EQ(tr.x, 100.0f);
    EXPECT_FLOAT_EQ(tr.u, 4.0f);
    EXPECT_FLOAT_EQ(vertex(t.mVertexRecord, 12).x, 96.0f);
    const u16* idx =
        reinterpret_cast<const u16*>(static_cast<const u8*>(mGui->getIndexWrite()) + t.mIndexRecord.mOffset);
    // Between quads the last index and the next first one are repeated (3, 4), which yields
    // triangles without area and lets one strip draw separate tiles.
    const u16 strip[10] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7};
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(idx[i], strip[i]) << i;

    // Tiling 2 at scale 2 halves the tiles in object units: 7 columns.
    list.findByName("Tiling")->setU32(2);
    t.calcWorldMatrix(VxMatrix{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    // Set by hand after the direct matrix calculation, so that the tile count is worked out for
    // the new scale.
    t.mFlags |= cGUIObject::FLAG_MATRIX_CHANGED;
    t.draw(&mCtx);
    // A tile now covers 32 / 2 = 16 units: 100 / 16 = 6.25 gives 7 columns and 32 / 16 gives 2
    // rows.
    EXPECT_EQ(t.mVertexRecord.size(), 7u * 2 * 96);

    // Size 0 records nothing; a tiny tile over a huge size is refused.
    const u32 before = mCtx.getDrawCount();
    t.setSize(nGUI::Float2{0, 32});
    t.draw(&mCtx);
    t.mTextureRect[2] = 0;
    t.setSize(nGUI::Float2{1e30f, 1e30f});
    t.draw(&mCtx);
    EXPECT_EQ(mCtx.getDrawCount(), before);
    // The range of the 14 tiles drawn earlier has to be given back as well, not kept by an object
    // that draws nothing.
    EXPECT_FALSE(t.mVertexRecord.isAllocated());
}

TEST_F(ObjDrawTest, SingleTextureInsetAndMissingTexture) {
    cGUIObjTexture t;
    t.calcWorldMatrix(kIdentity);
    t.draw(&mCtx);  // no entry: nothing recorded
    EXPECT_EQ(mCtx.getDrawCount(), 0u);
    t.mpTexture = &mEntry;
    t.draw(&mCtx);
    ASSERT_EQ(mCtx.getDrawCount(), 1u);
    EXPECT_EQ(mCtx.mpTextureEntry, &mEntry);
    const Vertex lt = vertex(t.mVertexRecord, 0), rb = vertex(t.mVertexRecord, 3);
    // Texture coordinates are in texels here: the rectangle 0 to 32 is drawn in by half a texel at
    // each edge, giving 0.5 to 31.5.
    EXPECT_EQ(lt.u, 0.5f);
    EXPECT_EQ(lt.v, 0.5f);
    EXPECT_EQ(rb.u, 31.5f);
    EXPECT_EQ(rb.v, 31.5f);
}

TEST_F(ObjDrawTest, TextureSetDrawsItsPreJoinedStrip) {
    cGUIObjTextureSet s;
    nDraw::VertexBuffer vb(24 * 64, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
    // Three cells of four values, left, top, right and bottom, side by side and 10 wide.
    const f32 cells[12] = {0, 0, 10, 10, 10, 0, 20, 10, 20, 0, 30, 10};
    s.mpCell = cells;
    s.mCellNum = 3;
    s.mFirstVertex = 8;
    s.mpVertexBuffer = &vb;
    s.mpTexture = &mEntry;
    s.setVertexColor(0x80FF0000u);
    s.calcWorldMatrix(kIdentity);
    s.draw(&mCtx);
    ASSERT_EQ(mCtx.getDrawCount(), 1u);
    EXPECT_EQ(mCtx.getDraw(0).mKind, nDraw::CMD_DRAW);
    // Three quads of 4 vertices plus two joins of 2 make 16. Starting at vertex 8 they end at 24,
    // inside the buffer's 64.
    EXPECT_EQ(mCtx.getDraw(0).mCount, 16u);
    EXPECT_EQ(mCtx.getDraw(0).mStart, 8u);
    // The fixed switch is back at its default, the stream unbound.
    EXPECT_EQ(mCtx.mSwitchFixed, nGUI::Draw::SW_FIXED);
    EXPECT_EQ(mCtx.mpVertexBuffer, nullptr);
}

TEST_F(ObjDrawTest, ScissorMasksNestAndClampToTheViewport) {
    mRecorder.setViewport(0, 0, 0, 640, 480);
    // Wholly outside on one axis: that axis becomes 0 to 0.
    mCtx.setScissorRect({100, 500, 200, 600});
    EXPECT_EQ(mCtx.mScissorRect[0], 100);
    EXPECT_EQ(mCtx.mScissorRect[2], 200);
    EXPECT_EQ(mCtx.mScissorRect[1], 0);
    EXPECT_EQ(mCtx.mScissorRect[3], 0);
    // Puts the rectangle back to zeros so that the nesting below does not start from the clamped
    // one.
    mCtx.setScissorRect({0, 0, 0, 0});

    cGUIObjScissorMask outer, inner, off;
    outer.mSize[0] = outer.mSize[1] = 100;
    outer.mTransformAttr = 0x5;
    outer.mPos[0] = outer.mPos[1] = 100;
    outer.mRotation[2] = 45.0f * kVxDegToRad;
    outer.calcWorldMatrix(kIdentity);
    inner.mSize[0] = inner.mSize[1] = 10;
    inner.mPos[0] = 300;
    inner.calcWorldMatrix(kIdentity);
    outer.beginDraw(&mCtx);
    // The rotated square's bounding box: 100 -+ 70.7, truncated.
    EXPECT_EQ(mCtx.mScissorRect[0], 29);
    EXPECT_EQ(mCtx.mScissorRect[2], 170);
    EXPECT_TRUE(mCtx.mFlags & nGUI::Draw::FLAG_SCISSOR);
    inner.beginDraw(&mCtx);  // no overlap: empty
    // The inner mask starts at x 300, past the outer's 170. An empty overlap zeroes both axes,
    // unlike the clamping above, which zeroed one.
    for (s32 v : mCtx.mScissorRect) EXPECT_EQ(v, 0);
    inner.endDraw(&mCtx);
    // Closing the inner mask brings back the outer rectangle, so masks must be closed in reverse
    // order of opening.
    EXPECT_EQ(mCtx.mScissorRect[2], 170);
    EXPECT_TRUE(mCtx.mFlags & nGUI::Draw::FLAG_SCISSOR);
    outer.endDraw(&mCtx);
    EXPECT_FALSE(mCtx.mFlags & nGUI::Draw::FLAG_SCISSOR);

    // A disabled mask updates its rectangle and clips nothing.
    VxPropertyList list;
    off.registerProperties(&list);
    list.findByName("Enable")->setU8(0);
    off.calcWorldMatrix(kIdentity);
    off.beginDraw(&mCtx);
    // No size was set, so this is the default width of 128.
    EXPECT_EQ(off.mRect[2], 128);
    EXPECT_FALSE(mCtx.mFlags & nGUI::Draw::FLAG_SCISSOR);
    off.endDraw(&mCtx);
}

TEST_F(ObjDrawTest, ColourAdjustmentsCompose) {
    cGUIObjColorAdjust a, b;
    for (cGUIObjColorAdjust* c : {&a, &b}) {
        for (f32& s : c->mColorScale) s = 0.5f;
        c->mAmbientColor = 0xFF0000FFu;  // red 1, alpha 1
    }
    a.beginDraw(&mCtx);
    b.beginDraw(&mCtx);
    // Level 1 holds the product of both scales, 0.5 * 0.5.
    EXPECT_FLOAT_EQ(mCtx.mColorMul[1][0], 0.25f);
    EXPECT_FLOAT_EQ(mCtx.mColorAdd[1][0], 1.5f);  // 1 + 0.5 * 1
    EXPECT_FLOAT_EQ(mCtx.mColorAdd[1][1], 0.0f);
    b.endDraw(&mCtx);
    a.endDraw(&mCtx);
    EXPECT_EQ(mCtx.mColorDepth, 0u);

    // Seventeen levels: the last is refused and its close changes nothing.
    std::vector<cGUIObjColorAdjust> levels(17);
    for (cGUIObjColorAdjust& c : levels) c.beginDraw(&mCtx);
    EXPECT_EQ(mCtx.mColorDepth, nGUI::Draw::kStackSize);
    levels[16].endDraw(&mCtx);
    EXPECT_EQ(mCtx.mColorDepth, nGUI::Draw::kStackSize);
    // Runs from 15 down to 0, closing the innermost level first; the test on i before the
    // decrement keeps the unsigned counter from wrapping inside the loop.
    for (u32 i = 16; i-- > 0;) levels[i].endDraw(&mCtx);
    EXPECT_EQ(mCtx.mColorDepth, 0u);

    // Saturation opens and closes without a colour level.
    a.mColorControl = 1;
    a.beginDraw(&mCtx);
    a.mColorControl = 0;  // a change in between still closes what was opened
    a.endDraw(&mCtx);
    EXPECT_EQ(mCtx.mColorDepth, 0u);
    // The switch has to return to this value even though mColorControl no longer says that
    // saturation was opened.
    EXPECT_EQ(mCtx.mSwitchSaturation, nGUI::Draw::SW_SATURATION);
}

}  // namespace objdraw_test
