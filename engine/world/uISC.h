#pragma once
// The image-space-collision capture unit. Every frame it renders selected
// clusters of up to five target models into a small 32 x 32 colour target
// (four half-float channels: the captured surfaces' depth and normal) with
// its own depth target, looking through an orthographic camera whose box
// is carried by one joint of a camera-target model. A front pass always
// runs, a back pass when "Use Back (IscID+1)" is set. Soft bodies bind
// mpTexDepthNorm and the box-space camera (mLocalViewProj,
// mLocalDepthVector) to collide against the captured surfaces. The settings
// load from and save to an rISC resource.
//
// Move on the frame thread; draw on a recording thread, which writes the
// camera fields (soft bodies read the box-space ones, which depend only on
// the box).

#include <algorithm>
#include <iterator>

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"
#include "engine/world/rISC.h"

class rModel;
namespace nDraw {
class Texture;
class IndexBuffer;
class VertexBuffer;
}  // namespace nDraw

class uISC : public cUnit {
    VX_DTI_DECLARE(uISC)

public:
    static constexpr u32 kTechnique = 0xEE2DAABBu;
    static constexpr u32 kTargetSize = 32;
    static constexpr u32 kDrawTargets = 5;
    static constexpr u32 kClusters = 512;
    static constexpr u32 kExposedClusters = 128;
    static constexpr u32 OBJ_CAMERA = 774, OBJ_WORLD = 353;
    static constexpr u32 OBJ_PALETTE = 1240, OBJ_PALETTE_SMALL = 1241, OBJ_WEIGHTS = 1245, OBJ_WEIGHTS2 = 1253,
                         OBJ_RASTER_SWITCH = 1519;
    static constexpr u32 kSmallPalette = 32;

    // The capture settings.
    class ISC : public VxObject {
        VX_DTI_DECLARE(ISC)

    public:
        ISC();
        void registerProperties(VxPropertyList* list) override;

        bool getCluster(u32 n) const { return n < kClusters && ((mClustersDisp[n / 32] >> (n % 32)) & 1u) != 0; }
        void setCluster(bool on, u32 n);
        u32 getExposedClusterCount() const { return kExposedClusters; }
        void allOn(u32) { std::fill(std::begin(mClustersDisp), std::end(mClustersDisp), 0xFFFFFFFFu); }
        void allOff(u32) { std::fill(std::begin(mClustersDisp), std::end(mClustersDisp), 0u); }

        u32 mClustersDisp[kClusters / 32];
        u32 mIscID = 0;
        u32 mJoint = 0;
        bool mUseBack = false;
        rISC::Box mCam;
        VxMatrix mIscMatrix = vxIdentity();
    };

    // The orthographic camera of a box: view x projection and the vector
    // from the far face centre to the near one, the box depth long.
    struct BoxCamera {
        VxMatrix viewProj;
        VxVector4 depthVector;
        f32 width, height, depth;
    };
    static BoxCamera boxCamera(const rISC::Box& box);
    // The box carried by m: rows 0-2 of m normalised (their lengths scale
    // the half extents), row 3 as it is.
    static rISC::Box transformBox(const rISC::Box& box, const VxMatrix& m);

    uISC();
    // Releases both textures and the resource.
    ~uISC() override;

    void registerProperties(VxPropertyList* list) override;
    // Creates the two targets.
    void startup() override;
    // Copies the live settings into the resource, when there is one.
    void move() override;
    // Records the capture (nothing without a living camera target or the
    // targets).
    void draw(cDraw* draw) override;

    // The joint-space matrix of the camera target's model: its further
    // matrix of mJoint (identity for a joint it does not have), moved by
    // the model's negated origin and scaled by 1 / its size.
    bool computeIscMatrix();

    // The targets, as the drawing reads them.
    virtual u32 getDrawTargetNum() { return kDrawTargets; }
    virtual bool isCamTargetEnable();
    virtual bool isDrawTargetEnable(u32 i);
    virtual const VxMatrix* getCamTargetJointMatrix(s32 joint);
    virtual f32 getCamTargetModelSize();
    virtual VxVector4 getCamTargetModelOrigin();
    virtual const VxMatrix* getDrawTargetWorldMatrix(u32 i);
    virtual u32 getDrawTargetJointNum(u32 i);

    rISC* getResISC() const { return mpResISC; }
    // Releases the old resource; takes a reference on the new one and copies
    // its settings.
    void setResISC(rISC* resource);
    cUnit* getCamTargetUnit() const { return mpCamTargetUnit; }
    void setCamTargetUnit(cUnit* unit) { mpCamTargetUnit = unit; }
    cUnit* getDrawTargetUnit(u32 i) const { return i < kDrawTargets ? mpDrawTargetUnit[i] : nullptr; }
    void setDrawTargetUnit(u32 i, cUnit* unit) {
        if (i < kDrawTargets) mpDrawTargetUnit[i] = unit;
    }
    nDraw::Texture* getTexDepthNorm() const { return mpTexDepthNorm; }
    nDraw::Texture* getTexDepthStencil() const { return mpTexDepthStencil; }

    ISC mIsc;
    VxMatrix mWorldViewProj = vxIdentity();
    VxVector4 mWorldDepthVector{0.0f, 0.0f, 0.0f, 0.0f};
    VxMatrix mLocalViewProj = vxIdentity();
    VxVector4 mLocalDepthVector{0.0f, 0.0f, 0.0f, 0.0f};

private:
    rModel* camModel() const;
    rModel* drawModel(u32 i) const;
    void setupTarget(cDraw* draw, u32 i);
    void drawTargets(cDraw* draw);
    cResource* getResProperty() const;
    void setResProperty(cResource* const* resource);
    void saveEvent(u32) {}
    cUnit* getDrawTarget0() const { return mpDrawTargetUnit[0]; }
    cUnit* getDrawTarget1() const { return mpDrawTargetUnit[1]; }
    cUnit* getDrawTarget2() const { return mpDrawTargetUnit[2]; }
    cUnit* getDrawTarget3() const { return mpDrawTargetUnit[3]; }
    cUnit* getDrawTarget4() const { return mpDrawTargetUnit[4]; }
    void setDrawTarget0(cUnit* u) { mpDrawTargetUnit[0] = u; }
    void setDrawTarget1(cUnit* u) { mpDrawTargetUnit[1] = u; }
    void setDrawTarget2(cUnit* u) { mpDrawTargetUnit[2] = u; }
    void setDrawTarget3(cUnit* u) { mpDrawTargetUnit[3] = u; }
    void setDrawTarget4(cUnit* u) { mpDrawTargetUnit[4] = u; }
    VxObject* getTexProperty() const;

    nDraw::Texture* mpTexDepthNorm = nullptr;
    nDraw::Texture* mpTexDepthStencil = nullptr;
    rISC* mpResISC = nullptr;
    cUnit* mpCamTargetUnit = nullptr;
    cUnit* mpDrawTargetUnit[kDrawTargets] = {};
};
