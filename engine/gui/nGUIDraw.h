#pragma once
// The draw context of one layout draw. It sits between the GUI objects and
// the recorder: it keeps the GUI's drawing state (2D or 3D target, depth
// mode, stencil masks, texture masks, the colour transform stack) and sends
// the recorder only what changes (shader switches, constant blocks, the
// mask texture binding, depth-stencil states and references, targets).
//
// Objects push masks and colour transforms before their children and pop
// them after. Each of the three stacks holds 16 entries; a push beyond is
// refused and counted, and the pop that pairs with it only takes the count
// back, so the stacks stay in step with the tree.
//
// The stencil is cleared at most once per draw; every mask group takes
// stencil values above all used before in the same draw. Past 255 values a
// new group clears the stencil again and starts over at 0 rather than wrap.
//
// A context serves one draw on one thread.

#include "engine/core/VxObject.h"

class cDraw;
struct VxMatrix;
namespace nDraw {
class Texture;
class VertexBuffer;
class IndexBuffer;
class RenderTargetView;
class DepthStencilView;
}  // namespace nDraw

namespace nGUI {

class Draw : public VxObject {
    VX_DTI_DECLARE(Draw)

public:
    static constexpr u32 kStackSize = 16;

    // Shader-package ids of the GUI's switches and their values.
    static constexpr u32 SW_MODE_A = 2315, SW_MODE_A_2D = 2316, SW_MODE_A_3D = 2317;
    static constexpr u32 SW_MODE_B = 2318, SW_MODE_B_2D = 2319, SW_MODE_B_3D = 2320;
    static constexpr u32 SW_MASK_WRITE = 2324, SW_MASK_WRITE_ON = 2325;
    static constexpr u32 SW_FIXED = 2326;
    static constexpr u32 SW_COLOR = 2328, SW_COLOR_ON = 2329;
    static constexpr u32 SW_SATURATION = 2330, SW_SATURATION_ON = 2331;
    static constexpr u32 SW_MASK = 2332, SW_MASK_DRAW = 2333, SW_MASK_SAMPLE = 2334;
    // Constant blocks and the mask texture input.
    static constexpr u32 BLOCK_SCREEN = 705, BLOCK_WORLD = 706, BLOCK_COLOR = 708, BLOCK_SATURATION = 709,
                         BLOCK_MASK_MAP = 711;
    static constexpr u32 INPUT_MASK_TEXTURE = 934;
    // Render-target sets.
    static constexpr u32 SET_BEGIN = 25, SET_3D = 17, SET_2D = 23;
    // Object draws: the GUI technique (variants 0-3), the texture input and
    // its sampler slot, the filter-variant switch, the texture-transform block.
    static constexpr u32 TECHNIQUE_GUI = 0xD7376AB1;
    static constexpr u32 INPUT_TEXTURE = 932;
    static constexpr u32 SLOT_SAMPLER = 362;
    static constexpr u32 SW_FILTER = 2321;
    static constexpr u32 BLOCK_TEXTURE_TRANSFORM = 710;
    // The colour constant of texture-set draws, and the fixed switch's value
    // for pre-joined strips.
    static constexpr u32 BLOCK_VERTEX_COLOR = 707;
    static constexpr u32 SW_FIXED_STRIP = 2327;
    // The GUI vertex format, the strip topology, and the rasterizer states
    // without and with the scissor test.
    static constexpr u32 FORMAT_GUI = 72;
    static constexpr u32 PRIMITIVE_STRIP = 4;
    static constexpr u32 RASTER_PLAIN = 431, RASTER_SCISSOR = 447;
    // The stencil clear's blend entry: with its zero colour it leaves the
    // colour target as it is.
    static constexpr u32 kClearBlend = 3;
    static constexpr u32 kBlendStates = 22;
    static constexpr u32 kDrawLogSize = 16;
    static constexpr u32 kNoVariant = 0xF;

    // One object draw as the context recorded it (the last kDrawLogSize are
    // kept, for checking what a draw did).
    struct DrawEntry {
        u32 mKind;  // nDraw::CMD_DRAW or nDraw::CMD_DRAW_INDEXED
        u32 mCount;
        u32 mStart;
        s32 mBase;
        nDraw::Texture* mpTexture;
        bool mRecorded;  // the recorder took it
    };

    // Flags.
    static constexpr u32 FLAG_3D = 0x1;
    static constexpr u32 FLAG_VISIBLE = 0x2;
    static constexpr u32 FLAG_FIXED_STENCIL = 0x4;
    static constexpr u32 FLAG_SCISSOR = 0x8;

    // Stencil functions.
    enum StencilFunc : u8 {
        STENCIL_OFF = 0,
        STENCIL_WRITE = 1,
        STENCIL_INSIDE = 2,
        STENCIL_OUTSIDE = 3,
        STENCIL_NEST = 4
    };

    // The depth-stencil state id for a depth mode (0-4) and a function (0-4).
    static u32 depthStencilId(u32 depthMode, u32 func);

    // Resets the context and the recorder's GUI state for one layout draw:
    // the GUI vertex format and strips, the rasterizer without the scissor
    // test, blend entry 0 with the all-ones factor. `alphaMask` is the GUI
    // system's mask texture (null: texture masks do nothing).
    void begin(cDraw* draw, bool is3D, nDraw::Texture* alphaMask = nullptr);

    void pushStencilMask(u32 kind);
    void applyStencilMask();
    void popStencilMask();
    void pushTextureMask(u32 kind);
    void applyTextureMask();
    void popTextureMask();
    void pushColor(const f32 (&mul)[4], const f32 (&add)[4]);
    void popColor();
    void setSaturation(bool on, f32 s);
    // A unit with a fixed stencil reference: everything it draws writes it.
    void setStencilRef(u32 ref);
    void setFixedStencil(bool on);
    void setDepthMode(u32 mode);

    // ---- Object draw state ----
    // Blend state of a BlendState property (0-21; others use 0). While a
    // stencil mask shape is written, the mask-write state with factor 0.
    // Pixels of alpha 0 are dropped, except with entries 19 and 21.
    void setBlendState(u32 n);
    // Sampler of a SamplerState property (0-3; others use 0) and the
    // filter variant: textured for textures and texture sets.
    void setSamplerState(u32 n, bool textured);
    // Shader variant: 0 polygons; 1 textures, texture sets and messages.
    void setShaderVariant(u32 n);
    // The world block: with the depth offset added to the z translation,
    // or as given.
    // False when the command memory had no room (the previous block stays).
    bool setWorldMatrix(const VxMatrix& m);
    bool setWorldMatrixDirect(const VxMatrix& m);
    // The colour constant (bytes R, G, B, A from the low byte) as floats;
    // false without command memory.
    bool setColor(u32 rgba);
    // A layout texture entry (an rGUI::Texture): its texture, and for an
    // atlas cell the cell's texture transform. The font texture is cleared.
    void setTexture(const void* entry);
    // Scissor of a rectangle in local coordinates (left, top, right,
    // bottom): mapped to pixels by the scissor scale and offset, moved by
    // viewport 0's origin and clamped to it; an axis with nothing left
    // becomes 0 to 0. The pixel rectangle is kept in mScissorRect and
    // handed to the recorder when it differs from the recorder's.
    void setScissorRect(const s32 (&rect)[4]);
    // The rasterizer state with or without the scissor test.
    void setScissorTest(bool on);
    // The fixed switch: on for draws of pre-joined strips.
    void setFixedStrip(bool on);
    // The three mask steps of a mask kind: 1, 2, 4, 5 stencil masks (not
    // while stencil masks are suppressed), 3, 6 texture masks; other kinds
    // do nothing.
    void beginMaskOfKind(u32 kind);
    void endMaskShapeOfKind(u32 kind);
    void endMaskOfKind(u32 kind);
    // A font page texture: the texture-transform block's reciprocal size
    // and the texture input; the current texture entry is cleared.
    void setFontTexture(nDraw::Texture* texture);
    // Vertex stream 0 (stride 24) at a byte offset, and the index buffer.
    void setVertexBuffer(nDraw::VertexBuffer* buffer, u32 byteOffset);
    void setIndexBuffer(nDraw::IndexBuffer* buffer);
    // One DrawIndexed of the current stream and state.
    void drawIndexed(u32 count, u32 first, s32 base);
    // One Draw of count vertices from vertex first.
    void draw(u32 count, u32 first);
    // Font-filter passes (nGUITextDraw.cpp): the filter texture input, and
    // `count` floats (at most 8) of the filter constant block.
    void setFilterTexture(nDraw::Texture* texture);
    void setFilterConstants(const f32* values, u32 count);
    u32 getDrawCount() const { return mDrawCount; }
    // Draw i of the last kDrawLogSize (0 = the oldest kept).
    const DrawEntry& getDraw(u32 i) const;

    // ---- Instance draw state (nGUIDrawInst.cpp) ----
    // Draw pass 1, 2, 3 selects render-target set 12, 23, 17; true when the
    // set was switched (false for the current pass and other values).
    bool setDrawPass(u32 pass);
    // Depth state 1-4 with the current stencil function; others do nothing.
    void setDepthState(u32 n);
    // Billboard mode (kept in mMatrixKind) and its base matrix; nothing
    // when both the mode and the current one are 0.
    void setBillboardMatrix(const VxMatrix& m, u32 mode);
    u32 mDrawPass = 0;

    // ---- State, as named fields ----
    cDraw* mpDraw = nullptr;
    u32 mColorDepth = 0;
    u32 mTargetMode = 0;  // 2: 2D, 3: 3D, other: not chosen
    u32 mBlendIndex = 0;
    u32 mDepthMode = 0;
    u32 mStencilFunc = 0;
    u32 mMatrixKind = 0;
    u32 mFlags = 0;
    nDraw::Texture* mpTexture = nullptr;
    nDraw::Texture* mpAlphaMask = nullptr;
    u32 mTargetSet = 0;
    u32 mStencilLevel = 0;
    u32 mStencilWrites = 0;
    u32 mStencilBase = 0;
    u32 mStencilDepth = 0;
    struct StencilEntry {
        u8 mKind;
        u8 mLevel;
    };
    StencilEntry mStencilStack[kStackSize] = {};
    f32 mDepthOffset = 0;
    u32 mMaskDepth = 0;
    bool mMaskSampled = false;
    nDraw::RenderTargetView* mpSavedTarget = nullptr;
    nDraw::DepthStencilView* mpSavedDepthTarget = nullptr;
    u32 mMaskStack[kStackSize] = {};
    f32 mPlacement[4] = {};
    s32 mScreenRect[4] = {};
    f32 mColorMul[kStackSize][4] = {};
    f32 mColorAdd[kStackSize][4] = {};
    // Pushes refused because a stack was full, still waiting for their pop.
    u32 mStencilRefused = 0;
    u32 mMaskRefused = 0;
    u32 mColorRefused = 0;

    // What the recorder was last sent.
    u32 mSwitchModeA = 0;
    u32 mSwitchModeB = 0;
    u32 mSwitchMaskWrite = 0;
    u32 mSwitchFixed = 0;
    u32 mSwitchColor = 0;
    u32 mSwitchSaturation = 0;
    u32 mSwitchMask = 0;
    u32 mSentDepthStencil = 0;
    u32 mSentStencilRef = 0;
    nDraw::Texture* mpSentMaskTexture = nullptr;
    f32 mColorBlock[8] = {};
    f32 mScreenBlock[4] = {};
    f32 mSaturationBlock[4] = {};
    f32 mMaskMapBlock[4] = {};
    u32 mStencilClears = 0;  // clear quads recorded this draw

    // Object draw state as last sent.
    u32 mShaderVariant = kNoVariant;
    u32 mSentBlend = 0xFFFFFFFFu;  // object index
    u32 mSentBlendWord = 0;
    u32 mSentSampler = 0xFFFFFFFFu;
    u32 mSwitchFilter = 0xFFFFFFFFu;
    u32 mMaskWriteOverride = 0;  // 1: mask shapes keep their blend state
    const void* mpTextureEntry = nullptr;
    nDraw::Texture* mpFontTexture = nullptr;
    nDraw::VertexBuffer* mpVertexBuffer = nullptr;
    u32 mVertexOffset = 0;
    nDraw::IndexBuffer* mpIndexBuffer = nullptr;
    u32 mDrawCount = 0;
    DrawEntry mDrawLog[kDrawLogSize] = {};
    // Scissor: local rectangle last applied, its pixels, and the mapping.
    s32 mLocalScissor[4] = {};
    s32 mScissorRect[4] = {};
    f32 mScissorScale[2] = {1.0f, 1.0f};
    f32 mScissorOffset[2] = {0.0f, 0.0f};

private:
    void setSwitch(u32* sent, u32 slot, u32 value);
    void useRasterizer(u32 index);
    void setPixelTest(bool on);
    void applyStencil(u32 func, u32 ref);
    void applyTopStencil();
    void clearStencil();
    void writeColorBlock(u32 depth);
    void recordDraw(u32 kind, u32 count, u32 first, s32 base);
};

}  // namespace nGUI
