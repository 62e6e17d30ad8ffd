// Volume fog on the null device: the volume textures follow the settings,
// the shape's depth passes are recorded into them (back, then front, each
// with its copy), culled primitives are left out, and the fog passes that
// follow read the volume through the package's volume variants.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/scene/rImplicitSurface.h"
#include "engine/world/uColorFog.h"
#include "testing/DrawFixture.h"

namespace {

// Builds a two-box shape in memory, loads it for each test, drives a fog through its move passes
// and draw, and reads the recorded command tags back. The screen size has to be set before the
// move passes, because the volume textures take their size from it. Tests that look at draws note
// the tag count just before the draw and pass it to drawsFrom, which keeps earlier commands out of
// the result. Each view ends with setScene(nullptr), while the scene object itself stays in the
// fixture's owned list.
void put32(std::vector<u8>& out, u32 v) {
    u8 b[4];
    writeLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Copies the float's bits into an integer so that floats go out through the same little-endian
// path as the other words: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void putF(std::vector<u8>& out, f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

// A box from lo to hi as one primitive per box: eight 12-byte corners and
// 36 indices each.
std::vector<u8> boxSurface(const std::vector<std::pair<VxVector4, VxVector4>>& boxes) {
    // Two triangles for each of the six faces. The values stay within 0 to 7 for each box, because
    // the base vertex in the primitive's record moves them on to that box's own corners.
    static const u16 kIndices[36] = {0, 1, 2, 0, 2, 3, 1, 5, 6, 1, 6, 2, 5, 4, 7, 5, 7, 6,
                                     4, 0, 3, 4, 3, 7, 4, 5, 1, 4, 1, 0, 3, 2, 6, 3, 6, 7};
    std::vector<u8> out;
    put32(out, rImplicitSurface::kMagic);
    put32(out, 0);
    put32(out, static_cast<u32>(boxes.size()));
    for (u32 i = 0; i < boxes.size(); ++i) {
        const VxVector4 &lo = boxes[i].first, &hi = boxes[i].second;
        // The maximum corner is written before the minimum one, as six floats without the w
        // components.
        for (f32 f : {hi.x, hi.y, hi.z, lo.x, lo.y, lo.z}) putF(out, f);
        // First index, index count and base vertex lead the record, followed by 12, the byte size
        // of one corner. The second box therefore gets 36, 36, 8, 12, 0, which
        // PrimitivesCulledWherePlaced finds again as start 36 and base 8.
        for (u32 v : {36u * i, 36u, 8u * i, 12u, 0u}) put32(out, v);
    }
    // The vertex data is preceded by its size in bytes, 2 * 8 * 12 = 192 for two boxes.
    put32(out, static_cast<u32>(boxes.size() * 8 * 12));
    for (const auto& [lo, hi] : boxes) {
        // Corners 0 to 3 go round the face at lo.z, and 4 to 7 go round the one at hi.z in the
        // same order, so corner k + 4 lies opposite corner k. kIndices depends on this order.
        const f32 corners[8][3] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z},
                                   {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
        for (const auto& c : corners)
            for (f32 f : c) putF(out, f);
    }
    // Again a size in bytes rather than a count: 72 for each box, 144 for two.
    put32(out, static_cast<u32>(boxes.size() * sizeof kIndices));
    for (u32 i = 0; i < boxes.size(); ++i)
        for (u16 k : kIndices) out.push_back(static_cast<u8>(k)), out.push_back(static_cast<u8>(k >> 8));
    return out;
}

class FogVolumeTest : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // A fatal failure or a skip in the parent's SetUp only returns from that function, so it
        // has to be asked for here before anything is built on the fixture.
        if (HasFatalFailure() || IsSkipped()) return;
        // One box inside the identity view's clip volume, one well outside.
        std::vector<u8> bytes = boxSurface({{{-0.5f, -0.5f, 0.25f, 0.0f}, {0.5f, 0.5f, 0.75f, 0.0f}},
                                            {{5.0f, 5.0f, 0.25f, 0.0f}, {6.0f, 6.0f, 0.75f, 0.0f}}});
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        surface = new rImplicitSurface();
        ASSERT_TRUE(surface->load(&stream));
    }
    void TearDown() override {
        // The pointer is still null when SetUp returned early, since TearDown runs even then.
        if (surface) surface->release();
        DrawFixture::TearDown();
    }

    // Sets up a w by h view in which world and clip coordinates are the same, because both
    // matrices are the identity. The box within 0.5 of the axis is then visible, and the one at 5
    // to 6 is not.
    nDraw::Scene* sceneView(u32 w, u32 h) {
        render->mScreenSize = {w, h};
        auto* s = new nDraw::Scene(w, h, 1, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        owned.push_back(s);
        draw->setScene(s);
        const s32 viewport[4] = {0, 0, static_cast<s32>(w), static_cast<s32>(h)};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        // Width in the low half and height in the high half; the shift binds tighter than the or.
        // 64 by 32 becomes 0x00200040.
        draw->mTargetSize = w | h << 16;
        return s;
    }

    // The fog's frame: the move passes as the unit manager runs them.
    static void frameMoves(uFog& fog) {
        fog.move();
        fog.movePassB();
        fog.movePassC();
    }

    struct Drawn {
        u32 kind;
        u32 set;
        const nDraw::DrawRecord* record;
        const nDraw::Texture* target() const {
            const nDraw::RenderTargetView* v = record->renderState->colour[0];
            // A draw without a colour view gives null here, so a comparison with an expected
            // texture fails instead of crashing.
            return v ? v->getTexture() : nullptr;
        }
    };
    // The draws from tag `from` on, those inside sections in their place.
    std::vector<Drawn> drawsFrom(u32 from) const {
        std::vector<Drawn> out;
        // The start must not lie beyond the current tag count, because the unsigned subtraction
        // would wrap to a huge length.
        collect(draw->getTags() + from, draw->getTagNum() - from, &out);
        return out;
    }
    static void collect(const nDraw::CommandTag* tags, u32 n, std::vector<Drawn>* out) {
        for (u32 i = 0; i < n; ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(tags[i].record);
            if (!r) continue;
            const u32 kind = nDraw::commandKind(r->header);
            if (kind == nDraw::CMD_SECTION) {
                const auto* section = static_cast<const nDraw::SectionRecord*>(tags[i].record);
                // A section carries its own list of tags. Descending at this point, rather than
                // afterwards, keeps the draws in recorded order, and each inner draw is filed
                // under its own key.
                collect(section->tags, section->count, out);
            } else if (kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED) {
                // The set number sits above bit 26 of the key, so set 21, where the fog itself is
                // expected, is a key starting at 0xA8000000.
                out->push_back({kind, tags[i].key >> 27, r});
            }
        }
    }
    u32 shaderFailed() const { return draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED; }

    rImplicitSurface* surface = nullptr;
};

}  // namespace

TEST_F(FogVolumeTest, TexturesFollowKindShapeAndPrecision) {
    struct Case {
        s32 heightType;
        bool shape, high;
        bool front, back;
    };
    // Only height type 3 with a shape gets the front pair, and the back pair needs high precision
    // as well. The last two cases each take away one of the first two conditions.
    for (const Case& c : {Case{3, true, true, true, true}, Case{3, true, false, true, false},
                          Case{3, false, true, false, false}, Case{1, true, true, false, false}}) {
        sceneView(64, 32);
        uColorFog fog;
        fog.mHeightType = c.heightType;
        fog.mUseHighPrecisionModel = c.high;
        if (c.shape) fog.setImplicitSurface(surface);
        frameMoves(fog);
        EXPECT_EQ(fog.mpFrontDepth != nullptr, c.front) << c.heightType << c.shape << c.high;
        EXPECT_EQ(fog.mpFrontDepthCopy != nullptr, c.front);
        EXPECT_EQ(fog.mpBackDepth != nullptr, c.back);
        EXPECT_EQ(fog.mpBackDepthCopy != nullptr, c.back);
        if (fog.mpFrontDepth) {
            EXPECT_EQ(fog.mpFrontDepth->getWidth(), 64u);
            EXPECT_EQ(fog.mpFrontDepth->getHeight(), 32u);
            EXPECT_EQ(fog.mpFrontDepth->getFormat(), uFog::kVolumeTextureFormat);
        }
        draw->setScene(nullptr);
    }
}

TEST_F(FogVolumeTest, TexturesFollowScreenSizeAndAreReleased) {
    sceneView(64, 32);
    uColorFog fog;
    fog.mHeightType = 3;
    fog.mUseHighPrecisionModel = true;
    fog.setImplicitSurface(surface);
    frameMoves(fog);
    const nDraw::Texture* first = fog.mpFrontDepth;
    ASSERT_NE(first, nullptr);
    frameMoves(fog);
    EXPECT_EQ(fog.mpFrontDepth, first) << "kept while the size holds";
    // Only the screen size changes; the scene is still the 64 by 32 one. The new texture sizes
    // therefore show that the fog follows mScreenSize.
    render->mScreenSize = {48, 16};
    frameMoves(fog);
    ASSERT_NE(fog.mpBackDepthCopy, nullptr);
    EXPECT_EQ(fog.mpBackDepthCopy->getWidth(), 48u);
    EXPECT_EQ(fog.mpFrontDepth->getHeight(), 16u);
    // Low precision drops the back pair, no shape drops everything.
    fog.mUseHighPrecisionModel = false;
    frameMoves(fog);
    EXPECT_EQ(fog.mpBackDepth, nullptr);
    EXPECT_EQ(fog.mpBackDepthCopy, nullptr);
    EXPECT_NE(fog.mpFrontDepth, nullptr);
    fog.setImplicitSurface(nullptr);
    frameMoves(fog);
    EXPECT_EQ(fog.mpFrontDepth, nullptr);
    EXPECT_EQ(fog.mpFrontDepthCopy, nullptr);
    draw->setScene(nullptr);
}

TEST_F(FogVolumeTest, DepthPassesThenFog) {
    struct Case {
        bool high, scattering;
    };
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        sceneView(64, 32);
        uColorFog colour;
        uLightScatteringFog scattering;
        // Both fogs exist in every case but only the chosen one is set up and drawn. The cast
        // gives the two branches the common type uFog, so the result is a reference and not a
        // copy.
        uFog& fog = c.scattering ? static_cast<uFog&>(scattering) : colour;
        fog.mHeightType = 3;
        fog.mRenderType = 2;
        fog.mUseHighPrecisionModel = c.high;
        colour.mDistanceType = 1;
        fog.setImplicitSurface(surface);
        frameMoves(fog);
        const f32 paramBefore = draw->getViewParam();
        const u32 start = draw->getTagNum();
        fog.draw(draw.get());
        const auto d = drawsFrom(start);
        // Per pass: the shape (only its visible box) and the copy; then the
        // screen fog.
        std::vector<const nDraw::Texture*> expected;
        // The back pass comes first when there is one, so high precision expects four targets and
        // low precision two.
        if (c.high) expected.insert(expected.end(), {fog.mpBackDepth, fog.mpBackDepthCopy});
        expected.insert(expected.end(), {fog.mpFrontDepth, fog.mpFrontDepthCopy});
        // The extra one is the fog's own draw. This has to stop the test on failure, because the
        // lines below index d up to expected.size().
        ASSERT_GE(d.size(), expected.size() + 1) << c.high << c.scattering;
        for (u32 i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(d[i].target(), expected[i]) << i;
            EXPECT_EQ(d[i].set, 1u) << i;
            EXPECT_EQ(d[i].kind, i % 2 == 0 ? nDraw::CMD_DRAW_INDEXED : nDraw::CMD_DRAW) << i;
        }
        const nDraw::DrawRecord* shape = d[0].record;
        // 36 indices starting at 0 are the first box alone; the second box's indices would start
        // at 36.
        EXPECT_EQ(shape->count, 36u);
        EXPECT_EQ(shape->start, 0u);
        EXPECT_EQ(shape->vertices->buffers[0], surface->getVertexBuffer());
        EXPECT_EQ(shape->vertices->indexBuffer, surface->getIndexBuffer());
        EXPECT_EQ(shape->vertices->strides[0], 12u);
        EXPECT_EQ(d[expected.size()].set, 21u) << "the fog itself";
        EXPECT_EQ(draw->getViewParam(), paramBefore) << "the view comes back";
        EXPECT_EQ(shaderFailed(), 0u) << c.high << c.scattering;
        draw->setScene(nullptr);
    }
}

TEST_F(FogVolumeTest, NoPassesWithoutTexturesOrOutsideVolumeKind) {
    sceneView(64, 32);
    uColorFog fog;
    fog.mHeightType = 3;
    fog.setImplicitSurface(surface);
    fog.move();
    fog.movePassB();  // no movePassC: no textures yet
    u32 start = draw->getTagNum();
    fog.draw(draw.get());
    // Without the textures the draw leaves out the screen fog as well as the depth passes.
    EXPECT_TRUE(drawsFrom(start).empty());
    frameMoves(fog);
    ASSERT_NE(fog.mpFrontDepth, nullptr);
    fog.mHeightType = 2;
    fog.movePassB();
    start = draw->getTagNum();
    fog.draw(draw.get());
    EXPECT_TRUE(drawsFrom(start).empty());
    draw->setScene(nullptr);
}

TEST_F(FogVolumeTest, PrimitivesCulledWherePlaced) {
    sceneView(64, 32);
    uColorFog fog;
    fog.mHeightType = 3;
    fog.setImplicitSurface(surface);
    frameMoves(fog);
    // Move the shape so that the second box is the visible one.
    fog.mPos = {-5.5f, -5.5f, 0.0f, 0.0f};
    // The offset brings the second box from 5..6 to -0.5..0.5 and pushes the first to -6..-5, out
    // of view. The move has to run again after mPos is set and before the draw.
    fog.move();
    const u32 start = draw->getTagNum();
    fog.draw(draw.get());
    std::vector<Drawn> d;
    for (const Drawn& x : drawsFrom(start))
        if (x.kind == nDraw::CMD_DRAW_INDEXED) d.push_back(x);
    // The boxes are culled where the fog places them.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].record->start, 36u);
    EXPECT_EQ(d[0].record->base, 8);
    EXPECT_EQ(shaderFailed(), 0u);
    draw->setScene(nullptr);
}

TEST_F(FogVolumeTest, ModelShapeAndTheSurfaceFirst) {
    const std::string bytes = drawtest::readFile(std::string(QEL_CONTENT_NATIVE) + "/model/static_crate.mod");
    ASSERT_FALSE(bytes.empty());
    std::vector<u8> data(bytes.begin(), bytes.end());
    rModel* crate = new rModel();
    // Stands for the test's own reference, which crate->release() gives back at the end.
    crate->mRefCount = 1;
    VxMemoryStream s(data.data(), static_cast<u32>(data.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(crate->load(&s));
    crate->postLoad();
    ASSERT_GT(crate->getPrimitiveNum(), 0u);
    // Counts the primitives without flag 0x80, which are the ones the model case expects to see
    // drawn.
    u32 drawable = 0;
    for (u32 i = 0; i < crate->getPrimitiveNum(); ++i)
        if (!(crate->getPrimitives()[i].mFlags & 0x80u)) ++drawable;

    struct Case {
        bool surface;
        u32 draws;
        const nDraw::VertexBuffer* vertices;
    };
    // With both shapes set, the surface is used and gives one draw, as its second box is culled.
    // With the model alone, each drawable primitive gives one.
    for (const Case& c : {Case{true, 1, surface->getVertexBuffer()}, Case{false, drawable, crate->getVertexBuffer()}}) {
        sceneView(64, 32);
        uColorFog fog;
        fog.mHeightType = 3;
        fog.setModel(crate);
        if (c.surface) fog.setImplicitSurface(surface);
        frameMoves(fog);
        const u32 start = draw->getTagNum();
        fog.draw(draw.get());
        std::vector<Drawn> d;
        for (const Drawn& x : drawsFrom(start))
            if (x.kind == nDraw::CMD_DRAW_INDEXED) d.push_back(x);
        ASSERT_EQ(d.size(), c.draws) << c.surface;
        for (const Drawn& x : d) EXPECT_EQ(x.record->vertices->buffers[0], c.vertices);
        if (!c.surface) {
            // Comparing the first draw with primitive 0 holds as long as that primitive does not
            // itself carry flag 0x80.
            const rModel::Primitive& p = crate->getPrimitives()[0];
            EXPECT_EQ(d[0].record->count, p.mIndexNum);
            EXPECT_EQ(d[0].record->vertices->strides[0], p.mStride);
        }
        draw->setScene(nullptr);
    }
    crate->release();
}
