#pragma once
// Renders two editable Hermite curves into the render target of a texture
// resource, for displacement shaders to sample: every draw samples the
// curves on the CPU into a small curve texture (row 0 the first curve, row 3
// the second when the texture has four rows) and draws that texture over
// the target in a "Tattoo" section. Two curve textures alternate by frame,
// so the one rewritten is never the one the renderer may still read.
// Threads: draw runs in the unit draw pass; maps lock the device context.

#include "engine/math/VxCurve.h"
#include "engine/scene/cUnit.h"

class cResource;
class rTexture;
namespace nDraw {
class Texture;
}

class uVtxDisplacementCtrl : public cUnit {
    VX_DTI_DECLARE(uVtxDisplacementCtrl)

public:
    static constexpr u32 kTechnique = 0xA583BA86u;

    uVtxDisplacementCtrl();
    ~uVtxDisplacementCtrl() override;
    uVtxDisplacementCtrl(const uVtxDisplacementCtrl&) = delete;
    uVtxDisplacementCtrl& operator=(const uVtxDisplacementCtrl&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* context) override;

    rTexture* getRTTexture() const { return mpRTTexture; }
    // Drops the held target and both curve textures (also for the same
    // resource), then holds the new one and makes curve textures of its
    // size and format.
    void setRTTexture(rTexture* texture);
    // Samples the curves into the curve texture of this frame's parity;
    // false when there is none.
    bool writeCurves(nDraw::Texture* curveTexture) const;

    rTexture* mpRTTexture = nullptr;
    nDraw::Texture* mpCurveTex[2] = {};
    VxHermiteCurve mCurve;
    VxHermiteCurve mCurve2;

private:
    cResource* getRTTextureProperty() const;
    void setRTTextureProperty(cResource* const* value);
};
