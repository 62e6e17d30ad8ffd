#pragma once
// Adhesion: particles that stick to scene geometry as projected decals. The
// unit owns two fixed pools: decal items (one projector each: texture
// projection, textures, colour, texture rectangle, primitive words) and
// decal triangles (scene triangles clipped to an item's projector square).
// The particle adhesion generator fills it (createPools, reset, allocItem,
// the item setters, clipTriangle); each frame the unit draws its triangles
// through the primitive system, grouped by first texture.
//
// Filled during the particle update, read by draw in the unit draw pass
// that follows; no lock of its own.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

namespace nDraw {
class Texture;
}

class uAdhesion : public cUnit {
    VX_DTI_DECLARE(uAdhesion)

public:
    struct alignas(16) Item {
        VxMatrix mTexMatrix;
        VxVector4 mDirection;
        nDraw::Texture* mpTexture;
        nDraw::Texture* mpTexture2;
        nDraw::Texture* mpTexture3;
        u32 mColor;
        f32 mUVRect[4];
        f32 mTex3Params[3];
        f32 mParamA;
        f32 mParamB;
        s32 mParamInt;
        u32 mLightMask;
        u8 mFlags;
        u8 mVertexByte;
        u16 mVertexShort;
        s32 mVertexWord;
        u32 mPrimTag;
        u32 mPrimState;
    };
    struct alignas(16) Node {
        Node* mpPrev;
        Node* mpNext;
        Item* mpItem;
        VxVector4 mVertex[3];
        f32 mNormal[3];
        f32 mTangent[3];
    };

    uAdhesion();
    ~uAdhesion() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;
    // The triangles at an alpha scale of 0 to 256.
    void drawTriangles(cDraw* draw, u32 alphaScale);

    // ---- Pools ----
    bool createPools(s32 itemCount, s32 nodeCount);
    void freePools();
    void reset();
    s32 allocItem();
    // A node for the item, linked next to the triangles of its first
    // texture; -1 when there is none.
    s32 allocNode(s32 item);
    // Cuts the triangle to the item's projector square (M its
    // view-projection) and adds the pieces; false, adding nothing, when the
    // free nodes are fewer than the points of the piece.
    bool clipTriangle(s32 item, const VxMatrix& m, const VxVector4 triangle[3], const VxVector4& normal, f32 offset);
    // The point folded about the plane (n, d) along the direction.
    static VxVector4 foldPoint(const VxVector4& plane, const VxVector4& direction, const VxVector4& point);

    // ---- Item setters ----
    void setItemMatrix(s32 item, const VxMatrix& m, const VxVector4& direction);
    void setItemTextures(s32 item, nDraw::Texture* texture, nDraw::Texture* second, nDraw::Texture* third);
    void setItemColor(s32 item, u32 argb);
    void setItemFlags(s32 item, bool bit5, bool bit6);
    void setItemParams(s32 item, f32 a, s32 mode, f32 b, const f32 params[3]);
    void setItemUVRect(s32 item, const f32 minUV[2], const f32 maxUV[2]);
    void setItemPrimWords(s32 item, u32 tag, u32 state);
    void setItemVertexShort(s32 item, u16 value) { mpItems[item].mVertexShort = value; }
    void setItemVertexByte(s32 item, u8 value) { mpItems[item].mVertexByte = value; }
    void setItemVertexWord(s32 item, s32 value) { mpItems[item].mVertexWord = value; }

    Item* getItem(s32 i) const { return i >= 0 && i < mItemCount ? &mpItems[i] : nullptr; }
    Node* getNode(s32 i) const { return i >= 0 && i < mNodeCount ? &mpNodes[i] : nullptr; }
    s32 getFreeNodeNum() const { return mFreeNodeTop; }

    u32 mLightGroup = 3;
    Item* mpItems = nullptr;
    Item** mppFreeItems = nullptr;
    s32 mFreeItemTop = 0;
    Node* mpNodes = nullptr;
    Node** mppFreeNodes = nullptr;
    s32 mFreeNodeTop = 0;
    Node* mpHead = nullptr;
    s32 mItemCount = 0;
    s32 mNodeCount = 0;
    bool mFilterOn = false;
    s32 mFilterMode = 0;
    f32 mFilterA = 0.0f;
    f32 mFilterB = 1.0f;
    f32 mFilterWeights[3] = {0.2126f, 0.7152f, 0.0722f};
};
