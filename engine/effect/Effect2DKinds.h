#pragma once
// The kind fields of 2D effect particles and the kind-block fields that the
// births and steps of each kind read.
//
// Kind block layout (offsets from the kind block; every track offset is
// relative to the kind block, 0 = no track). Bytes 0-75 are common to all
// kinds (pass entries, flags, colours, intensity, scale, the common tracks
// and the alpha-clip block). The kinds 0-2 keep their texture paths at
// 112-367 and the model kind its model path at 80-143; the kind fields lie
// around them:
//
//   Frame animation (kinds 0-2):
//     76 u16 frame flags (bit 0 animate, 1 loop, 2 reverse, 3 end at the
//        last frame, 4 random reverse, 10 random mirror u, 11 random
//        mirror v, 12 rotate the pattern)
//     78 u8 start frame base, 79 u8 start frame range
//     80 f32 frame step, 84 f32 frame limit (largest frame a track gives)
//     88 u8 pattern base, 89 u8 pattern range
//   Sprite (kind 0):
//     92 s32 pivot x, 96 s32 pivot y (texels)
//     100 u32 flags (bit 0: random sign of the rotation speed)
//     104 u32 size track (two components), 108 u32 rotation track
//     368 f32 width {base, range}, 376 height {base, range}
//     384 width speed {base, range}, 392 height speed {base, range}
//     400 rotation {base, range} (radians), 408 rotation speed {base, range}
//     416 f32 rotation damping
//   Strip fields S (kinds 1 and 2 at S = 368, kind 3 at S = 80):
//     S+0 u16 strip word (bits 0-3 shape mode, 4-7 subdivisions, 8-15 points)
//     S+2 u8 tail-colour gradient type (low 4 bits; non-zero gives the
//        particle its own tail colour), S+3 u8 gradient parameter
//     S+4 u32 tail colour A, S+8 u32 tail colour B, S+12 u16 tail colour track
//     S+14 u8 width gradient type (low 4 bits; non-zero gives the ribbon its
//        own tail width), S+15 u8 width gradient parameter
//     S+16 head width {base, range}, S+24 head width speed {base, range}
//     S+32 tail width {base, range}, S+40 tail width speed {base, range}
//     S+48 u16 head width track, S+50 u16 tail width track
//     S+52 u32 shape block (Effect2DShapeBlock) offset
//   (the width fields are read for the ribbon only).
//   Model parts (kind 4; the part track is the frame track at 70):
//     76 u32 order word (bits 0-3 rotation order, bit 5 rotation speed,
//        bit 6 random sign of the rotation speed)
//     144 u16 part flags (bit 0 animate, 1 loop, 2 reverse, 3 end at the
//         last part, 4 random reverse), 146 u16 part number {base, range}
//     152 f32 part step, 156 f32 part limit
//     160/168/176 scale x, y, z {base, range}; 184/192/200 scale speeds
//     208/216/224 rotation x, y, z {base, range}; 232/240/248 their speeds
//     256 f32 rotation damping
//     260 u32 scale vector track, 264 u32 rotation vector track
//     268 f32 draw size, 272 u32 draw flags, 276 u32 draw parameter
//     280 u32 texture-scroll block (Effect2DScrollBlock) offset
//     284 u32 model mode value

#include "engine/effect/cEffect2DEmitter.h"

// The kind block's field offsets and sizes, by kind.
namespace Effect2DKindBlock {

constexpr u32 K_FRAME_FLAGS = 76, K_START_FRAME = 78, K_FRAME_STEP = 80, K_FRAME_LIMIT = 84, K_PATTERN = 88;
constexpr u32 K_PIVOT = 92, K_SPRITE_FLAGS = 100, K_SIZE_TRACK = 104, K_ROTATION_TRACK = 108;
constexpr u32 K_WIDTH = 368, K_HEIGHT = 376, K_WIDTH_SPEED = 384, K_HEIGHT_SPEED = 392, K_ROTATION = 400,
              K_ROTATION_SPEED = 408, K_ROTATION_DAMPING = 416;
constexpr u32 kSpriteBytes = 420;

constexpr u32 S_WORD = 0, S_GRADIENT = 2, S_GRADIENT_PARAM = 3, S_TAIL_COLOURS = 4, S_TAIL_TRACK = 12,
              S_WIDTH_GRADIENT = 14, S_WIDTH_PARAM = 15, S_HEAD_WIDTH = 16, S_HEAD_WIDTH_SPEED = 24, S_TAIL_WIDTH = 32,
              S_TAIL_WIDTH_SPEED = 40, S_HEAD_WIDTH_TRACK = 48, S_TAIL_WIDTH_TRACK = 50, S_SHAPE_BLOCK = 52;
constexpr u32 kStripFieldBytes = 56;

// Where the strip fields of a kind start (0 for kinds without strips).
inline u32 stripFieldsAt(u32 kind) { return kind == 1 || kind == 2 ? 368 : (kind == 3 ? 80 : 0); }
// Bytes of the kind block that the kind reads.
constexpr u32 M_ORDER = 76, M_PART_FLAGS = 144, M_PART_NUMBER = 146, M_PART_STEP = 152, M_PART_LIMIT = 156,
              M_SCALE = 160, M_SCALE_SPEED = 184, M_ROTATION = 208, M_ROTATION_SPEED = 232, M_ROTATION_DAMPING = 256,
              M_SCALE_TRACK = 260, M_ROTATION_TRACK = 264, M_DRAW_SIZE = 268, M_DRAW_FLAGS = 272, M_DRAW_PARAM = 276,
              M_SCROLL = 280, M_MODE = 284;
constexpr u32 kModelBytes = 288;
// Scroll block fields.
constexpr u32 SC_U = 0, SC_V = 8, SC_U_SPEED = 16, SC_V_SPEED = 24, SC_DAMPING = 32, SC_U_TRACK = 48, SC_V_TRACK = 52,
              SC_U_IS_SPEED = 56, SC_V_IS_SPEED = 60;
constexpr u32 kScrollBytes = 64;

inline u32 kindBlockBytes(u32 kind) {
    if (kind == 0) return kSpriteBytes;
    if (kind == 4) return kModelBytes;
    const u32 s = stripFieldsAt(kind);
    return s ? s + kStripFieldBytes : 76;
}

// Shape block fields (offsets from the shape block).
constexpr u32 SH1_EXTENT_X = 0, SH1_EXTENT_SPEED_X = 8, SH1_EXTENT_Y = 16, SH1_EXTENT_SPEED_Y = 24, SH1_ANGLE = 32,
              SH1_ANGLE_SPEED = 40, SH1_DAMPING = 48, SH1_SIGN = 52, SH1_EXTENT_TRACK = 56, SH1_ANGLE_TRACK = 60,
              SH1_POINTS = 64;
constexpr u32 SH2_ANGLE = 0, SH2_ANGLE_SPEED = 8, SH2_LENGTH = 16, SH2_LENGTH_SPEED = 24, SH2_DAMPING = 32,
              SH2_SIGN = 36, SH2_ANGLE_TRACK = 40, SH2_LENGTH_TRACK = 44;
constexpr u32 kShape2Bytes = 48;

}  // namespace Effect2DKindBlock

// The head and tail colours of the strip kinds. The "now" words hold the
// colour of this step, or the colour track's kept input while that track
// animates (the colour is then evaluated afresh every step).
struct Effect2DStripColours {
    u32 mHead[2], mTail[2];
    u32 mHeadNow, mTailNow;
};

struct Effect2DSpriteFields {
    Effect2DFrameAnim mFrame;
    f32 mWidth[2], mHeight[2], mRotation[2];
    u32 mColour[2];
    f32 mSize[2];
    f32 mSizeSpeed[2];  // the size track's inputs while it animates
    u32 mColourNow;  // the colour track's input while it animates
    f32 mRotationSpeed;  // the rotation track's input while it animates
};

struct Effect2DRibbonFields {
    Effect2DFrameAnim mFrame;
    f32 mHeadWidth[2], mTailWidth[2];
    Effect2DStripColours mColours;
    // Width and its speed (the width track's input while it animates).
    f32 mHeadWidthNow, mHeadWidthSpeed, mTailWidthNow, mTailWidthSpeed;
};

struct Effect2DTexturedStripFields {
    Effect2DFrameAnim mFrame;
    Effect2DStripColours mColours;
};

struct Effect2DLineStripFields {
    Effect2DStripColours mColours;
};

// The point list's values after the two offset buffers: shape mode 1.
struct Effect2DOutlineState {
    f32 mExtent[2];
    f32 mExtentSpeed[2];  // the extent track's inputs while it animates
    f32 mAngle;
    f32 mAngleSpeed;  // the angle track's input while it animates
};
// Shape mode 2.
struct Effect2DLineState {
    f32 mLength, mLengthSpeed;  // the length track's input while it animates
    f32 mAngle, mAngleSpeed;  // the angle track's input while it animates
};

// Model parts. Vector track inputs are kept in the speeds while a track
// animates, the part track's input in the part step.
struct Effect2DModelFields {
    f32 mRotation[2][4];
    f32 mScale[2][4];  // x, y, z and the particle's scale
    u32 mColour[2];
    u32 mColourNow;
    f32 mRotationSpeed[3];
    f32 mScaleSpeed[3];
    f32 mPart, mPartStep;
    u8 mPartIndex, mOrder;
    u16 mPartFlags;
    u32 mDrawParam;
    u16 mScrollOffset;  // the scroll area's offset in the record, 0 none
    u16 mReserved;
};
// The texture scroll of a model particle (at the kind area).
struct Effect2DScrollState {
    f32 mOffset[2][2];  // (u, v) per buffer
    f32 mSpeed[2];  // u, v speeds (the tracks' inputs while they animate)
    f32 mDamping;
};

template <class T>
inline T* kindFields(cEffect2DParticle& p) {
    return reinterpret_cast<T*>(reinterpret_cast<u8*>(&p) + sizeof(cEffect2DParticle));
}
template <class T>
inline const T* kindFields(const cEffect2DParticle& p) {
    return reinterpret_cast<const T*>(reinterpret_cast<const u8*>(&p) + sizeof(cEffect2DParticle));
}

static_assert(sizeof(cEffect2DParticle) + sizeof(Effect2DSpriteFields) <= 192);
static_assert(sizeof(cEffect2DParticle) + sizeof(Effect2DRibbonFields) <= 192);
static_assert(sizeof(cEffect2DParticle) + sizeof(Effect2DTexturedStripFields) <= 160);
static_assert(sizeof(cEffect2DParticle) + sizeof(Effect2DLineStripFields) <= 128);
static_assert(sizeof(cEffect2DParticle) + sizeof(Effect2DModelFields) <= 224);
static_assert(sizeof(Effect2DScrollState) <= 32);
static_assert(sizeof(Effect2DOutlineState) <= 32 && sizeof(Effect2DLineState) <= 16);
