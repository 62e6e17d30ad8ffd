// The 2D effect's particle kinds drawn on the GL back end: 2D effect files
// of one entry written by the content's 2D effect writer, played by a 2D
// effect unit and drawn through the primitive system's screen kinds into
// the picture: the line strip's three point shapes, the textured strip,
// rotated sprite quads and model parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/effect/uEffect2D.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"
#include "tools/effect2d_content/Effect2DWriter.h"

namespace effect2d_kinds_gl_test {

using glrender::Image;
using namespace Effect2DKindBlock;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;
using fxtest::putText;
using Bytes = std::vector<u8>;

// The screen kinds map the primitive system's virtual screen (1280 x 720)
// onto the 64 x 64 picture.
constexpr f32 kSx = 64.0f / 1280.0f, kSy = 64.0f / 720.0f;
constexpr f32 kPi = 3.14159265f;

// What a case gives its one entry: the kind, its kind block (with any
// shape block behind it), its motion and where the particle is born.
struct EntryDesc {
    u32 kind = 3;
    Bytes kindBlock = Bytes(440);
    Bytes shape;  // behind the kind block; the strip fields name its offset
    u32 motionMode = 0;
    Bytes motion = Bytes(64);
    f32 x = 640.0f, y = 360.0f;
    u32 colour = 0xFF40A0FFu;
};

// A kind block of intensity and scale 1 and the case's colour.
Bytes kindBlock(u32 colour) {
    Bytes k(440);
    putF(k, 40, 1.0f);
    putF(k, 48, 1.0f);
    put32(k, 32, colour);
    put32(k, 36, colour);
    return k;
}

// The effect file: one entry of one particle at (x, y), its blocks laid
// out by the writer.
Bytes effectFile(const EntryDesc& d) {
    Bytes header(112);
    put32(header, 0, 1);  // group
    put32(header, 4, 1);  // material
    put32(header, 8, 1);  // capacity
    put32(header, 12, 7);  // seed
    putF(header, 16, d.x);
    putF(header, 20, d.y);
    Bytes k = d.kindBlock;
    if (!d.shape.empty() && stripFieldsAt(d.kind))
        put32(k, stripFieldsAt(d.kind) + S_SHAPE_BLOCK, static_cast<u32>(k.size()));
    k.insert(k.end(), d.shape.begin(), d.shape.end());
    Effect2DWriter w;
    Effect2DWriter::Entry e;
    e.mBlock[0] = header;
    e.mBlock[1] = k;
    e.mMode[1] = static_cast<u8>(d.kind);
    e.mBlock[2] = Bytes(48);
    e.mBlock[3] = d.motion;
    e.mMode[3] = static_cast<u8>(d.motionMode);
    w.mEntries.push_back(e);
    Bytes out;
    std::string error;
    EXPECT_TRUE(w.build(&out, &error)) << error;
    return out;
}

// A pattern table of one 16 x 16 frame of nominal size 16 x 16: the whole
// spot texture, a sprite's width and height in units of 16.
Bytes spotPattern() {
    Bytes anim(32 + 24);
    put32(anim, 0, 32);
    put16(anim, 4, 1);
    put16(anim, 28, 16);
    put16(anim, 30, 16);
    put16(anim, 36, 16);
    put16(anim, 38, 16);
    return fxtest::eanFile(anim, 0, 0);
}

// The same frame showing only the spot's middle column: its normalised
// rectangle runs from (0.5, 0) to (0.5, 1), so a textured strip's v runs
// down the column from the spot's top edge through its centre to its
// bottom edge.
Bytes columnPattern() {
    Bytes anim(32 + 24);
    put32(anim, 0, 32);
    put16(anim, 4, 1);
    put16(anim, 28, 16);
    put16(anim, 30, 16);
    put16(anim, 36, 16);
    put16(anim, 38, 16);
    putF(anim, 40, 0.5f);
    putF(anim, 44, 0.0f);
    putF(anim, 48, 0.5f);
    putF(anim, 52, 1.0f);
    return fxtest::eanFile(anim, 0, 0);
}

class Effect2DKindsGl : public effectentry::EntryPictureFixture {
protected:
    // The file loaded and played by a started unit for `steps` steps; the
    // textured kinds draw the spot pattern.
    uEffect2D* play(const EntryDesc& d, u32 steps = 1) {
        fx->allocWorkBuffer(0x10000);
        res = std::make_unique<rEffect2D>();
        EXPECT_TRUE(res->load(fxtest::Stream(effectFile(d))));
        if (d.kind == 0 || d.kind == 2) {
            EXPECT_TRUE(pattern.load(fxtest::Stream(d.kind == 2 ? columnPattern() : spotPattern())));
            auto& slot = const_cast<rEffect2D::EntryResources&>(res->getEntries()[0]);
            slot.mpResource = &pattern;
            slot.mMissingFlags &= ~(rEffect2D::NO_ANIM | rEffect2D::MISSING_ANIM);
        }
        unit = std::make_unique<uEffect2D>();
        unit->mModeFlags |= uEffect2D::MODE_SCHEDULER;
        unit->setResource(res.get());
        unit->move();
        EXPECT_TRUE(unit->isStarted()) << std::hex << unit->mModeFlags;
        for (u32 k = 0; k < steps; ++k) unit->update();
        return unit.get();
    }
    Image picture() {
        const VxMatrix view =
            matrixLookAtLH({0.0f, 0.0f, -2.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        return drawPicture(view, matrixPerspectiveLH(0.1f, 100.0f, 0.8f, 1.0f), 0x100000, 4096,
                           [&](cDraw* d, sPrimitive&) { unit->draw(d); });
    }
    void releaseTaken() override { endCase(); }
    // The unit and its file gone, for the next case.
    void endCase() {
        if (res && res->getEntries() && res->getEntryCount()) {
            auto& slot = const_cast<rEffect2D::EntryResources&>(res->getEntries()[0]);
            if (slot.mpResource == &pattern) slot.mpResource = nullptr;
        }
        unit.reset();
        res.reset();
    }
    cEffect2DParticle* only() {
        cEffect2DEmitter* e = unit->getEmitter(0);
        EXPECT_NE(e, nullptr);
        if (!e) return nullptr;
        EXPECT_EQ(e->mLiveCount, 1u);
        return e->mpLiveHead;
    }

    std::unique_ptr<rEffect2D> res;
    std::unique_ptr<uEffect2D> unit;
    rEffectAnim pattern;
};

// The box of the drawn pixels in virtual-screen units.
struct ScreenBox {
    f32 left, top, right, bottom;
};
ScreenBox screenBox(const effectentry::Coverage& c) {
    return {c.minX / kSx, c.minY / kSy, (c.maxX + 1) / kSx, (c.maxY + 1) / kSy};
}

// Line strips of the three point shapes, each a table case: a fixed
// outline (a square table of extent 200, turned or not), a straight line
// of length 400 (along x, and turned a quarter down the screen), and a
// trail of five points behind a particle moving 40 a step along x. The
// drawn box is where the Part's formulas put the points, within a pixel or
// two; the colour is the strip's.
TEST_F(Effect2DKindsGl, LineStripPointShapesDrawTheirPoints) {
    struct Case {
        const char* name;
        u32 mode, points;
        f32 angle;
        // The expected box of the points about the particle's position
        // (at birth; the trail's about its newest place).
        f32 left, top, right, bottom;
        const char* picture;
    } cases[] = {
        {"outline", 1, 5, 0.0f, -200, -200, 200, 200, "gl_effect2d_outline"},
        {"outline turned", 1, 5, kPi / 4, -283, -283, 283, 283, nullptr},
        {"line", 2, 4, 0.0f, 0, 0, 400, 0, "gl_effect2d_line"},
        {"line turned", 2, 4, kPi / 2, 0, 0, 0, 300, nullptr},
        {"trail", 0, 5, 0.0f, -160, 0, 0, 0, "gl_effect2d_trail"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EntryDesc d;
        d.kind = 3;
        d.kindBlock = kindBlock(d.colour);
        put16(d.kindBlock, stripFieldsAt(3) + S_WORD, static_cast<u16>(k.mode | k.points << 8));
        d.x = 440.0f;
        d.y = k.mode == 2 && k.angle != 0.0f ? 200.0f : 360.0f;
        u32 steps = 1;
        if (k.mode == 1) {
            d.shape = Bytes(SH1_POINTS + 8 * k.points);
            putF(d.shape, SH1_EXTENT_X, 200.0f);
            putF(d.shape, SH1_EXTENT_Y, 200.0f);
            putF(d.shape, SH1_ANGLE, k.angle);
            d.x = 640.0f;
            const f32 table[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
            for (u32 i = 0; i < k.points; ++i) {
                putF(d.shape, SH1_POINTS + 8 * i, table[i][0]);
                putF(d.shape, SH1_POINTS + 8 * i + 4, table[i][1]);
            }
        } else if (k.mode == 2) {
            d.shape = Bytes(kShape2Bytes);
            putF(d.shape, SH2_LENGTH, k.angle == 0.0f ? 400.0f : 300.0f);
            putF(d.shape, SH2_ANGLE, k.angle);
        } else {
            // Moving 40 a step along x, drawn after eight steps: the last
            // five places, the newest at the particle.
            d.motionMode = 2;
            putF(d.motion, 8, 40.0f);
            putF(d.motion, 48, 1.0f);
            steps = 8;
        }
        play(d, steps);
        cEffect2DParticle* p = only();
        ASSERT_NE(p, nullptr);
        const f32 px = p->mPosition[p->current()][0], py = p->mPosition[p->current()][1];
        if (k.mode == 0) {
            EXPECT_GT(px, d.x + 4 * 40.0f) << "the particle did not move";
        } else {
            EXPECT_FLOAT_EQ(px, d.x);
            EXPECT_FLOAT_EQ(py, d.y);
        }
        const Image image = picture();
        const effectentry::Coverage c = effectentry::coverageOf(image);
        ASSERT_GT(c.pixels, 4u) << "nothing drawn";
        const ScreenBox b = screenBox(c);
        // A trail reaches back from the particle's newest place.
        const f32 ox = k.mode == 0 ? px : d.x, oy = d.y;
        EXPECT_NEAR(b.left, ox + k.left, 2.0f / kSx) << "left edge";
        EXPECT_NEAR(b.right, ox + k.right, 2.0f / kSx) << "right edge";
        EXPECT_NEAR(b.top, oy + k.top, 2.0f / kSy) << "top edge";
        EXPECT_NEAR(b.bottom, oy + k.bottom, 2.0f / kSy) << "bottom edge";
        // The strip's own colour (red the most, blue the least).
        bool coloured = false;
        for (u32 y = c.minY; y <= c.maxY && !coloured; ++y)
            for (u32 x = c.minX; x <= c.maxX && !coloured; ++x) {
                const u8* q = image.at(x, y);
                coloured = q[0] > 200 && q[0] > q[1] && q[1] > q[2];
            }
        EXPECT_TRUE(coloured) << "not the strip's orange";
        if (k.picture) {
            EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        }
        endCase();
    }
}

// A textured strip (kind 2): a line strip of four points, 400 along x,
// whose texture coordinate runs along it, here down the spot's middle
// column: v is 0 at the first point, 1 at the last and i / 4 at the inner
// point i, so the spot's centre (v = 0.5) falls on point 2, two thirds
// along. Blended by the spot's alpha, the line is brightest there and
// fades out towards both ends, in its own colour.
TEST_F(Effect2DKindsGl, TexturedStripsRunTheirTextureAlongThem) {
    EntryDesc d;
    d.kind = 2;
    d.kindBlock = kindBlock(d.colour);
    putText(d.kindBlock, 112, effectentry::kSpotTexture);
    put16(d.kindBlock, stripFieldsAt(2) + S_WORD, static_cast<u16>(2u | 4u << 8));
    d.shape = Bytes(kShape2Bytes);
    putF(d.shape, SH2_LENGTH, 400.0f);
    d.x = 440.0f;
    play(d);
    ASSERT_NE(only(), nullptr);
    const Image image = picture();
    const effectentry::Coverage c = effectentry::coverageOf(image);
    ASSERT_GT(c.pixels, 4u) << "nothing drawn";
    const ScreenBox b = screenBox(c);
    EXPECT_GE(b.left, 440.0f - 2.0f / kSx);
    EXPECT_LE(b.right, 840.0f + 2.0f / kSx) << "longer than its points";
    ASSERT_LE(c.maxY - c.minY, 1u) << "not a line";
    const u32 row = c.minY;
    u32 brightest = c.minX;
    for (u32 x = c.minX; x <= c.maxX; ++x)
        if (image.at(x, row)[0] > image.at(brightest, row)[0]) brightest = x;
    EXPECT_NEAR(static_cast<f32>(brightest) + 0.5f, (440.0f + 400.0f * 2.0f / 3.0f) * kSx, 1.5f)
        << "the spot's centre is not at the third point";
    const u8* top = image.at(brightest, row);
    EXPECT_GT(top[0], 160) << "the spot's centre is not shown";
    EXPECT_TRUE(top[0] > top[1] && top[1] > top[2]) << "not the strip's orange";
    for (const f32 x : {460.0f, 820.0f}) {
        SCOPED_TRACE(x);
        EXPECT_GT(top[0], 4 * image.at(static_cast<u32>(x * kSx), row)[0] + 8) << "the spot does not fade to its rim";
    }
    EXPECT_TRUE(matchesReference("gl_effect2d_textured_strip", image, 3, 8));
}

// A sprite of the spot texture, pivot at its middle, width and height in
// units of the pattern's nominal size (16).
EntryDesc spriteEntry(f32 width, f32 height, f32 rotation) {
    EntryDesc d;
    d.kind = 0;
    d.kindBlock = kindBlock(d.colour);
    putText(d.kindBlock, 112, effectentry::kSpotTexture);
    put32(d.kindBlock, K_PIVOT, 8);
    put32(d.kindBlock, K_PIVOT + 4, 8);
    putF(d.kindBlock, K_WIDTH, width);
    putF(d.kindBlock, K_HEIGHT, height);
    putF(d.kindBlock, K_ROTATION, rotation);
    return d;
}

// Sprites as rotated quads: 320 x 160 (a width of 20 and a height of 10
// times the nominal 16) about the particle's place, and the same turned a
// quarter, which lays the quad's 160 across the screen. The soft spot
// covers the middle of its quad: across the screen the drawn box lies
// within the quad and reaches more than half of it.
TEST_F(Effect2DKindsGl, SpritesAreQuadsOfTheirSizeTurnedByTheirRotation) {
    struct Case {
        const char* name;
        f32 rotation;
        f32 boxW;  // the quad's width on the screen, virtual-screen units
        const char* picture;
    } cases[] = {
        {"upright", 0.0f, 320.0f, "gl_effect2d_sprite"},
        {"turned", kPi / 2, 160.0f, "gl_effect2d_sprite_turned"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EntryDesc d = spriteEntry(20.0f, 10.0f, k.rotation);
        d.x = 600.0f;
        d.y = 380.0f;
        play(d);
        cEffect2DParticle* p = only();
        ASSERT_NE(p, nullptr);
        const auto& fields = *kindFields<Effect2DSpriteFields>(*p);
        EXPECT_FLOAT_EQ(fields.mWidth[p->current()], 20.0f);
        EXPECT_FLOAT_EQ(fields.mHeight[p->current()], 10.0f);
        const Image image = picture();
        const effectentry::Coverage c = effectentry::coverageOf(image);
        ASSERT_GT(c.pixels, 20u) << "no sprite drawn";
        EXPECT_NEAR(0.5f * (c.minX + c.maxX + 1), d.x * kSx, 1.5f) << "not at its place";
        EXPECT_NEAR(0.5f * (c.minY + c.maxY + 1), d.y * kSy, 1.5f) << "not at its place";
        const f32 w = static_cast<f32>(c.maxX - c.minX + 1);
        EXPECT_LE(w, k.boxW * kSx + 1.0f) << "wider than its quad";
        EXPECT_GT(w, 0.5f * k.boxW * kSx) << "narrower than its quad";
        const u8* mid = image.at(static_cast<u32>(d.x * kSx), static_cast<u32>(d.y * kSy));
        EXPECT_GT(mid[0], mid[1]);
        EXPECT_GT(mid[1], mid[2]) << "not the sprite's orange";
        if (k.picture) {
            EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        }
        endCase();
    }
}

// A sprite's quad is sized by the unit's size-adjust type while its place
// follows the picture's own scale across and down: the width's ratio
// (type 1), the height's (type 2) or the smaller of the two (type 3, the
// default, which keeps the quad's shape). Upright and turned a quarter,
// the drawn box lies within the quad and reaches more than half of it
// both ways.
TEST_F(Effect2DKindsGl, SpritesAreSizedByTheirSizeAdjustType) {
    struct Case {
        u32 adjust;
        f32 scale;  // picture pixels per virtual-screen unit of the quad
    } cases[] = {{1, kSx}, {2, kSy}, {3, kSx}};
    for (const Case& k : cases)
        for (const f32 rotation : {0.0f, kPi / 2}) {
            SCOPED_TRACE(testing::Message() << "type " << k.adjust << " rotation " << rotation);
            EntryDesc d = spriteEntry(20.0f, 10.0f, rotation);
            d.y = 380.0f;
            play(d);
            unit->setSizeAdjustType(k.adjust);
            const effectentry::Coverage c = effectentry::coverageOf(picture());
            ASSERT_GT(c.pixels, 4u);
            EXPECT_NEAR(0.5f * (c.minY + c.maxY + 1), d.y * kSy, 1.5f) << "not at its place";
            const f32 quadW = (rotation == 0.0f ? 320.0f : 160.0f) * k.scale;
            const f32 quadH = (rotation == 0.0f ? 160.0f : 320.0f) * k.scale;
            const f32 w = static_cast<f32>(c.maxX - c.minX + 1), h = static_cast<f32>(c.maxY - c.minY + 1);
            EXPECT_LE(w, quadW + 1.0f) << "wider than its quad";
            EXPECT_GT(w, 0.5f * quadW) << "narrower than its quad";
            EXPECT_LE(h, quadH + 1.0f) << "taller than its quad";
            EXPECT_GT(h, 0.5f * quadH) << "shorter than its quad";
            endCase();
        }
}

// A sprite that wraps both ways, born in the screen's top-left corner,
// shows at all four corners of the screen: itself and its horizontal,
// vertical and diagonal copies.
TEST_F(Effect2DKindsGl, AWrappingSpriteInACornerShowsAtEveryCorner) {
    EntryDesc d = spriteEntry(10.0f, 5.0f, 0.0f);
    d.x = 0.0f;
    d.y = 0.0f;
    play(d);
    cEffect2DEmitter* e = unit->getEmitter(0);
    ASSERT_NE(e, nullptr);
    e->mWrap = 3;
    const Image image = picture();
    const u32 last = kPictureSize - 1;
    const u32 corners[4][2] = {{0, 0}, {last, 0}, {0, last}, {last, last}};
    for (const auto& at : corners) {
        const u8* q = image.at(at[0], at[1]);
        EXPECT_GT(q[0], 60) << "no copy at " << at[0] << "," << at[1];
    }
    const u8* middle = image.at(kPictureSize / 2, kPictureSize / 2);
    EXPECT_LE(middle[0], 16) << "a copy in the middle";
}

// The center's medal (from the payout archive): a flat disc of radius 0.3
// about (0, 0, -0.05), from y = 0 to y = 0.1, its one primitive part 0.
constexpr const char* kMedalArchive = "arch\\ct\\payout";
constexpr const char* kMedal = "chr\\obj\\coin\\mod\\coin";

class Effect2DModelsGl : public Effect2DKindsGl {
protected:
    void SetUp() override {
        Effect2DKindsGl::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        medals = resources->getResource(&rArchive::DTI, kMedalArchive, sResource::REQ_LOAD_NOW);
        ASSERT_NE(medals, nullptr) << "the medal's archive is not built";
    }
    void releaseTaken() override {
        Effect2DKindsGl::releaseTaken();
        if (medals) resources->releaseResource(medals);
        medals = nullptr;
    }
    cResource* medals = nullptr;
};

// A model part: the medal scaled by 600 on every axis and turned about x
// so that its face looks at the parts' camera (500 in front of it, 45
// degrees high).
EntryDesc medalEntry(u32 tint) {
    EntryDesc d;
    d.kind = 4;
    d.kindBlock = kindBlock(tint);
    putText(d.kindBlock, 80, kMedal);
    for (u32 axis = 0; axis < 3; ++axis) putF(d.kindBlock, M_SCALE + 8 * axis, 600.0f);
    putF(d.kindBlock, M_ROTATION, -kPi / 2);
    putF(d.kindBlock, M_DRAW_SIZE, 320.0f);
    d.x = 600.0f;
    d.y = 380.0f;
    return d;
}

// The medal drawn into a box of 320 about the particle's place: near
// enough to the camera (its near face 440 from the eye) to fill its box
// across as a disc of 0.99 of the box's half.
TEST_F(Effect2DModelsGl, ModelPartsShowTheModelInTheirBox) {
    const EntryDesc d = medalEntry(0xFFFFFFFFu);
    play(d);
    ASSERT_NE(only(), nullptr);
    const Image image = picture();
    const effectentry::Coverage c = effectentry::coverageOf(image);
    ASSERT_GT(c.pixels, 20u) << "no model drawn";
    EXPECT_NEAR(0.5f * (c.minX + c.maxX + 1), d.x * kSx, 1.5f) << "not at its place";
    EXPECT_NEAR(0.5f * (c.minY + c.maxY + 1), d.y * kSy, 1.5f) << "not at its place";
    const f32 w = static_cast<f32>(c.maxX - c.minX + 1), h = static_cast<f32>(c.maxY - c.minY + 1);
    EXPECT_LE(w, 320.0f * kSx + 1.0f) << "wider than its box";
    EXPECT_GE(w, 0.9f * 320.0f * kSx) << "narrower than the disc";
    // A disc, not its square.
    EXPECT_GT(static_cast<f32>(c.pixels), 0.7f * w * h);
    EXPECT_LT(static_cast<f32>(c.pixels), 0.92f * w * h);
    const u8* mid = image.at(static_cast<u32>(d.x * kSx), static_cast<u32>(d.y * kSy));
    EXPECT_GT(mid[0] + mid[1] + mid[2], 150) << "the medal drawn dark";
    EXPECT_TRUE(matchesReference("gl_effect2d_model", image, 3, 8));
}

// Under a half grey tint the medal shows half its own colour, and its box
// is square, of the draw size times the size-adjust scale: the smaller
// ratio by default (16 pixels here), the height's with type 2 (28).
TEST_F(Effect2DModelsGl, ModelPartsAreTintedByTheirColourAndSizedByTheirSizeAdjustType) {
    struct Case {
        u32 tint, adjust;
        f32 scale;
    } cases[] = {{0xFFFFFFFFu, 3, kSx}, {0xFF808080u, 3, kSx}, {0xFFFFFFFFu, 2, kSy}};
    u8 white[3] = {};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.tint << " type " << k.adjust);
        const EntryDesc d = medalEntry(k.tint);
        play(d);
        unit->setSizeAdjustType(k.adjust);
        const Image image = picture();
        const effectentry::Coverage c = effectentry::coverageOf(image);
        ASSERT_GT(c.pixels, 20u);
        const f32 box = std::trunc(320.0f * k.scale);
        const f32 w = static_cast<f32>(c.maxX - c.minX + 1), h = static_cast<f32>(c.maxY - c.minY + 1);
        EXPECT_LE(w, box + 1.0f) << "wider than its box";
        EXPECT_LE(h, box + 1.0f) << "taller than its box";
        EXPECT_GE(w, 0.85f * box) << "narrower than the disc";
        EXPECT_GE(h, 0.85f * box) << "shorter than the disc";
        const u8* mid = image.at(static_cast<u32>(d.x * kSx), static_cast<u32>(d.y * kSy));
        if (k.tint == 0xFFFFFFFFu && k.adjust == 3) {
            std::memcpy(white, mid, 3);
        } else if (k.tint != 0xFFFFFFFFu) {
            for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(mid[i], white[i] * 128 / 255, 3) << "channel " << i;
        }
        endCase();
    }
}

}  // namespace effect2d_kinds_gl_test
