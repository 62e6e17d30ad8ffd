#pragma once
// A scene picture on a seat's screen: one textured, alpha-masked rectangle
// showing a render-target texture that a camera viewport renders into.
// uQelViewDiceScene is the dice strip, which shows a band of its texture
// whose height can change. Frame thread (moves) and the draw pass (draw).
//
// An opaque view (its picture a scene's composite, alpha 1 everywhere, its
// mask white, its colour's alpha full) is drawn without blending, which
// writes what the blend would. A view can be told the opaque view drawn
// over it (on the same screen, in the same technique, at a lesser depth):
// where that one is drawn too and hides this one whole, this one records
// nothing; where it hides it along its whole width above or below, this
// one records only the rows left, where their texture coordinates stay
// whole vertex words, so that every pixel it draws samples where it did.
// A quad that shows its picture texel for texel (the minigame and lucky
// views, the enlarged dice strip) reads it at the texel centres
// unfiltered, which gives each pixel the texel a filtered read gives it.

#include "engine/math/VxRect.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cResource;
class rTexture;

class uQelViewSubScene : public cUnit {
    VX_DTI_DECLARE(uQelViewSubScene)

public:
    struct Uv {
        f32 u, v;
    };
    // What one draw of the view records: the corners, their texture
    // coordinates (top-left, top-right, bottom-left, bottom-right), the
    // colour, the textures, the technique and the sort depth.
    struct Quad {
        VxRect mRect = {};
        Uv mUv[4] = {};
        u32 mColour = 0;
        rTexture* mpGame = nullptr;
        rTexture* mpAlpha = nullptr;
        u32 mTechnique = 0;
        u32 mDepth = 0;
        // Drawn without blending (the view is opaque).
        bool mOpaque = false;
        // The picture read at its texel centres unfiltered (the quad shows
        // it texel for texel, see showsTexelForTexel).
        bool mTexelForTexel = false;
    };

    static constexpr s32 kDefaultDepth = 32766;

    uQelViewSubScene();
    ~uQelViewSubScene() override;

    void registerProperties(VxPropertyList* list) override;
    // Draws only while a game texture is set.
    void draw(cDraw* draw) override;
    // Records the rectangle with the texture through the primitive system
    // (nothing without a recorder); false when nothing is drawn (a
    // negative depth, or a cover that hides the view whole).
    virtual bool drawView(cDraw* draw, rTexture* texture, Quad* out = nullptr);
    // The part of the quad a cover leaves to draw: false when it hides the
    // quad whole. Only a cover across the quad's whole width, over its top
    // or its bottom rows, trims it, and only where the texture coordinates
    // are affine over the quad and the cut falls on whole vertex words of
    // them (times 4096); any other cover leaves the quad as it is.
    static bool trimToCover(Quad* q, const VxRect& cover);
    // The quad shows its picture (w x h texels) texel for texel: the
    // texture coordinates, as the vertices carry them, run along the
    // screen's axes over as many texels as the quad has pixels, from a
    // texel's edge, so that each pixel's centre falls on a texel's centre,
    // where a filtered read gives that texel alone.
    static bool showsTexelForTexel(const Quad& q, u32 w, u32 h);

    void setBlack(bool on) { mBlack = on; }
    bool isBlack() const { return mBlack; }
    void setOpaque(bool on) { mOpaque = on; }
    bool isOpaque() const { return mOpaque; }
    // The view drawn over this one (null: none).
    void setOver(uQelViewSubScene* over) { mOver = over; }
    // What the view over this one covers of the screen as it would draw
    // now: empty unless it is opaque, drawn, on this view's screen, in its
    // technique and after it (of a lesser depth).
    VxRect getCover() const;
    // The view over this one hides it whole as it would draw now (it draws
    // nothing of its picture, and the scene behind the picture need not be
    // drawn this frame).
    bool isHiddenWhole() const;
    // The texels of its picture (w x h) that the view reads as it would
    // draw now: those its quad's filtered reads take, a texel more each
    // way, clamped to the picture (as its sampler clamps); the whole
    // picture where the texture coordinates do not map the picture's axes
    // onto the screen's. False (and nothing read) when it draws nothing.
    bool getReadRect(u32 w, u32 h, VxRect* out) const;
    void setDepth(s32 depth) { mDepth = depth; }
    s32 getDepth() const { return mDepth; }
    // Moves the rectangle, keeping its size.
    void setPosition(s32 x, s32 y);
    // right = left + width, bottom = top + height.
    void setSize(s32 width, s32 height);
    // Gives back the old textures and holds the new ones (either may be null).
    void setTextures(rTexture* alpha, rTexture* game);
    rTexture* getAlphaTexture() const { return mpResAlphaTexture; }
    rTexture* getGameTexture() const { return mpResGameTexture; }
    const VxRect& getRect() const { return mRect; }
    const Uv& getUv(u32 corner) const { return mUv[corner & 3]; }

protected:
    void registerOwn(VxPropertyList* list);
    // Records the quad as one screen quad of the primitive system (the
    // technique is the context's target set); false when nothing was.
    bool recordQuad(cDraw* draw, const Quad& q);

    bool mBlack = false;
    bool mOpaque = false;
    UnitLink mOver;
    rTexture* mpResAlphaTexture = nullptr;
    rTexture* mpResGameTexture = nullptr;
    s32 mDepth = kDefaultDepth;
    VxRect mRect = {0, 0, 640, 432};
    Uv mUv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
};

class uQelViewDiceScene : public uQelViewSubScene {
    VX_DTI_DECLARE(uQelViewDiceScene)

public:
    static constexpr u32 kMinHeight = 184;
    static constexpr u32 kBottomMargin = 82;

    uQelViewDiceScene();
    ~uQelViewDiceScene() override = default;

    void registerProperties(VxPropertyList* list) override;

    void setMasterHeight(u32 height) { mMasterHeight = height; }
    u32 getMasterHeight() const { return mMasterHeight; }
    // Limits the height to 184 .. the master height and shows the band of
    // the texture that ends 82 pixels above the picture's bottom when it
    // fits, else the top of the picture.
    void setHeight(u32 height);
    u32 getHeight() const { return mHeight; }

    // Debug events: 10 pixels taller or shorter, the rectangle 1200 wide.
    void down();
    void up();

private:
    u32 mMasterHeight = 0;
    u32 mHeight = 0;
};
