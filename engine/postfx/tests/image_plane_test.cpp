// The image plane filter: its texture-coordinate matrix, the blend kinds,
// and the passes it records for a loaded image.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uImagePlaneFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/render/texture/rTextureWriter.h"

namespace {

// (u, v, 0, 1) x m.
void mapped(const VxMatrix& m, f32 u, f32 v, f32* out) {
    // The vector stands on the left, so row 3 holds the shift. Nothing is divided by w, so this
    // fits only a matrix that keeps w at 1.
    out[0] = u * m.m[0][0] + v * m.m[1][0] + m.m[3][0];
    out[1] = u * m.m[0][1] + v * m.m[1][1] + m.m[3][1];
}

class ImagePlaneTest : public filtertest::FilterFixture {
protected:
    // Writes a one-level texture with every byte 0x80 and loads it back at once. The tree path
    // carries the platform folder and the extension; the resource name has neither. A second call
    // in one test would write to the same path.
    cResource* image(u32 w, u32 h) {
        rTextureWriter::Description d;
        d.width = w;
        d.height = h;
        std::vector<u8> bytes;
        EXPECT_TRUE(rTextureWriter::write(d, {std::vector<u8>(rTextureWriter::levelBytes(d, 0), 0x80)}, &bytes));
        EXPECT_TRUE(tree.write("nativeDX11/tex/plane.tex", std::string(bytes.begin(), bytes.end())));
        return resources->getResource(&rTexture::DTI, "tex\\plane", sResource::REQ_LOAD_NOW);
    }
};

}  // namespace

// The matrix takes a viewport position to a texture coordinate, so it undoes the placement: at
// scale 2, u = 0 gives 0.5 + (0 - 0.5) / 2 = 0.25, and a move right by 0.25 takes 0.5 back to
// 0.25.
TEST(ImagePlaneMatrix, PlacementScaleAndTurn) {
    struct Case {
        // k shows once the picture is turned: at 90 degrees u' = 0.5 - (v - 0.5) * k and v' = 0.5
        // + (u - 0.5) / k. With k = 0.5, (1, 0.5) gives (0.5, 1.5).
        f32 pos[2], scale[2], angle, k, u, v, expectedU, expectedV;
    };
    const Case cases[] = {
        {{0, 0}, {1, 1}, 0, 1, 0.3f, 0.7f, 0.3f, 0.7f},  // the defaults fill the viewport
        {{0, 0}, {2, 2}, 0, 1, 0.0f, 1.0f, 0.25f, 0.75f},  // the centre half
        {{0, 0}, {0.5f, 0.5f}, 0, 1, 0.25f, 0.75f, 0.0f, 1.0f},  // half size in the centre
        {{0.25f, 0}, {1, 1}, 0, 1, 0.5f, 0.5f, 0.25f, 0.5f},  // moved right by a quarter
        {{0, 0}, {1, 1}, 90, 1, 1.0f, 0.5f, 0.5f, 1.0f},  // a quarter turn
        {{0, 0}, {0, 1}, 0, 1, 0.9f, 0.3f, 0.5f, 0.3f},  // zero scale: the centre column
        {{0, 0}, {1, 1}, 90, 0.5f, 1.0f, 0.5f, 0.5f, 1.5f},  // a wide texture keeps its proportions
        {{0, 0}, {1, 1}, 90, 0.5f, 0.5f, 1.0f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        uImagePlaneFilter f;
        f.mPos[0] = c.pos[0], f.mPos[1] = c.pos[1];
        f.mScale[0] = c.scale[0], f.mScale[1] = c.scale[1];
        f.mAngle = c.angle;
        f32 out[2];
        mapped(f.textureMatrix(c.k), c.u, c.v, out);
        EXPECT_NEAR(out[0], c.expectedU, 1e-5f) << c.angle << " " << c.u << "," << c.v;
        EXPECT_NEAR(out[1], c.expectedV, 1e-5f) << c.angle << " " << c.u << "," << c.v;
    }
}

TEST(ImagePlaneMatrix, BlendKinds) {
    struct Case {
        s32 type;
        u32 blend, program;
    };
    // Types 0, 17 and -3 fall back to blend 371 with program 2043; 7 and 16 share that blend but
    // change the program.
    for (const Case c : {Case{1, 404, 2043}, Case{4, 379, 2043}, Case{6, 416, 2043}, Case{7, 371, 2044},
                         Case{16, 371, 2053}, Case{0, 371, 2043}, Case{17, 371, 2043}, Case{-3, 371, 2043}}) {
        u32 blend = 0, program = 0;
        uImagePlaneFilter::blendKind(c.type, &blend, &program);
        EXPECT_EQ(blend, c.blend) << c.type;
        EXPECT_EQ(program, c.program) << c.type;
    }
}

TEST_F(ImagePlaneTest, PassesOfAFlatImage) {
    draw->setScene(scene(64, 32, 0));
    const s32 viewport[4] = {0, 0, 64, 32};
    draw->setViewport(viewport);
    uImagePlaneFilter filter;
    u32 start = draw->getTagNum();
    filter.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "no image";
    filter.mpTexture = image(16, 8);
    ASSERT_NE(filter.mpTexture, nullptr);
    filter.mColor = {0.5f, 0.25f, 1.0f, 1.0f};
    filter.mAngle = 90.0f;

    struct Case {
        u16 pass;
        s32 type;
        u32 set, copies;
        u32 programKey;
    };
    for (const Case c :
         {Case{5, 1, 22, 0, 0x000007FBu}, Case{5, 9, 22, 1, 0x0200F7FEu}, Case{1, 9, 12, 0, 0x000007FBu}}) {
        filter.mPass = c.pass, filter.mBlendType = c.type;
        start = draw->getTagNum();
        filter.draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.type;
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), 1u) << c.type;
        EXPECT_EQ(d[0]->key >> 27, c.set);
        // drawTags leaves the copies out, so they are counted from the raw tags; a record's first
        // word is its header, which gives the command kind.
        u32 copies = 0;
        for (u32 i = start; i < draw->getTagNum(); ++i)
            copies += nDraw::commandKind(*static_cast<const u32*>(draw->getTags()[i].record)) == nDraw::CMD_COPY;
        EXPECT_EQ(copies, c.copies) << c.type;
    }
    // The block holds the last case's values: four floats of colour, then four for each matrix
    // row, so row 1 starts at b[8]. The 16 x 8 image gives k = 8 / 16 = 0.5.
    const f32* b = block(uImagePlaneFilter::OBJ_BLOCK);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], 0.25f);
    // Row 1 of the matrix for k = 0.5 turned a quarter: (-0.5, ~0).
    EXPECT_NEAR(b[8], -0.5f, 1e-6f);
    EXPECT_NEAR(b[9], 0.0f, 1e-6f);
    EXPECT_EQ(executedDraws(), 3u);
    draw->setScene(nullptr);
}
