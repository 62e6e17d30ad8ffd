#pragma once
// The soft-body simulation unit: makes the vertices of a target model
// (cloth, hair, flesh) lag behind, sag under gravity, follow wind and ray
// forces and stay out of collision shapes. The simulation runs on the GPU:
// every simulated vertex is one texel of 32-wide float textures, and every
// stage of a step is a full-target pass of the soft-body technique that the
// unit records into its draw context during its draw step. The deform
// weight map (rDeformWeightMap) supplies the rest data, weights, relaxation
// groups and the unit's preset.
//
// Per frame: move (collider node and sphere), movePassB (collision shapes
// into small textures, an impact sound from the previous readback) and
// draw (run state, time steps, LOD, winds, the pass chain). The model that
// shows the result (uSoftBody) draws through drawDeformedModel.
//
// Threads: the unit manager never runs two of move, movePassB and draw of
// one unit at once; the unit takes no lock of its own. Texture maps go
// through the renderer, which locks its device context itself.

#include "engine/collision/VxGeometry.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cDraw;
class cResource;
class cSoftBodySoundPlayer;
class rDeformWeightMap;
class rSoundPhysicsSoftBody;
class uBaseModel;
class uModel;
namespace nDraw {
class Texture;
class VertexBuffer;
class IndexBuffer;
}  // namespace nDraw
namespace nCollision {
class cCollisionNodeObject;
}
namespace sCollision {
class Node;
}

class uSimSoftBody : public cUnit {
    VX_DTI_DECLARE(uSimSoftBody)

public:
    static constexpr u32 kTechnique = 0xEE2DAABB;
    static constexpr u32 kWidth = 32;
    static constexpr u32 kMaxColliderHits = 24;
    static constexpr u32 kMaxShapes = 8;  // entries per collision list
    static constexpr u32 kShapeTexels = 64;
    static constexpr u32 kShapeBytes = kShapeTexels * 16;
    static constexpr u32 kMaxWinds = 8;
    static constexpr u32 kWorldTriangles = 30;
    static constexpr u32 kApproxModels = 20;

    // Passes of the soft-body technique.
    enum Pass : u32 {
        PASS_APPROX_SCREEN = 0,
        PASS_SKIN = 3,
        PASS_HOLD = 5,
        PASS_COPY = 9,
        PASS_INIT = 11,
        PASS_RELAX = 15,
        PASS_IMAGE_COLLISION = 17,
        PASS_COLLISION = 19,
        PASS_INTEGRATE = 21,
    };
    // Collision shape lists.
    enum ShapeList : u32 { LIST_SPHERE, LIST_TRIANGLE, LIST_BOX, LIST_RESERVED, LIST_CAPSULE, LIST_NUM };
    // Modes of the skinning pass.
    enum SkinMode : u32 { SKIN_START = 0, SKIN_HOLD = 1, SKIN_STEP = 2 };

    // Render targets of one LOD level.
    struct LodTargets {
        u32 mPrevIndex = 0;
        u32 mCurIndex = 1;
        u32 mNextIndex = 2;
        nDraw::Texture* mpSkinnedPosTex = nullptr;  // skinned places in the base frame
        // The skinned places' outward directions from the base frame's
        // origin (x, y, z) and distances (w): the collision pass keeps free
        // particles out along them.
        nDraw::Texture* mpSkinnedAuxTex = nullptr;
        nDraw::Texture* mpPosTex[4] = {};  // 0-2 the ring, 3 the hold output
    };

    struct ColShapeList {
        nDraw::Texture* mpTex[2] = {};
        u32 mNum = 0;
    };

    // What the unit reads of an image-space collision unit. The unit keeps
    // it as a plain unit pointer; the image-space collision units fill this
    // through the reader they install.
    struct IscView {
        nDraw::Texture* mpTexDepthNorm = nullptr;
        VxMatrix mViewProj;
        VxVector4 mViewVec;
    };
    using IscReader = bool (*)(cUnit* unit, IscView* out);
    static void setIscReader(IscReader reader);

    uSimSoftBody();
    ~uSimSoftBody() override;
    uSimSoftBody(const uSimSoftBody&) = delete;
    uSimSoftBody& operator=(const uSimSoftBody&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassB() override;
    void draw(cDraw* context) override;
    // Stores the shift and asks the next draw to take the base matrix anew.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // ---- Target interface ----
    virtual void clearTarget() { mpTargetUnit = nullptr; }
    virtual bool hasTargetModel() const;
    virtual bool isTargetAlive() const;
    virtual nDraw::VertexBuffer* getTargetVertexBuffer() const;
    virtual nDraw::IndexBuffer* getTargetIndexBuffer() const;
    virtual const void* getTargetPrimitives() const;
    virtual u32 getTargetPrimitiveNum() const;
    virtual u32 getTargetJointNum() const;
    virtual bool isTargetPartDisplayed(u32 part) const;
    virtual const VxVector4* getTargetPos() const;
    virtual void getTargetCenter(VxVector4* out) const;
    virtual u32 getTargetLodLevel(s32 distance) const;
    virtual const VxMatrix* getTargetJointMatrix(s32 index) const;
    virtual void getTargetJointModelMatrix(VxMatrix* out, s32 index) const;
    virtual s32 getTargetJointIndex(s32 number) const;
    virtual s32 getTargetCull(cDraw* context);
    virtual void prepareTargetDraw(cDraw* context);
    virtual void updateTargetBounds();
    virtual const VxVector4* getTargetSphere() const;
    virtual void getTargetBox(VxAABB* out) const;
    virtual void getTargetWorldBox(VxAABB* out) const;
    virtual void getSkinMatrices(VxVector4* out, u32 jointNum) const;
    virtual bool isTargetOrParent(const cUnit* unit) const;
    // The target's shadow and switch parameters of one of its primitives.
    virtual void setTargetPrimitiveShadowParams(cDraw* context, const void* primitive);

    // ---- Accessors and attach ----
    rDeformWeightMap* getResWeightMap() const { return mpResWeightMap; }
    void setResWeightMap(rDeformWeightMap* map);
    rSoundPhysicsSoftBody* getResSPS() const { return mpResSPS; }
    void setResSPS(rSoundPhysicsSoftBody* res);
    // The image-space collision unit while it is new or active.
    cUnit* getISC() const;
    void setISC(cUnit* unit) { mpISC = unit; }
    bool getColliderCollision() const { return mColliderCollision; }
    void setColliderCollision(bool on);
    // Takes the model as target when it and the weight map carry resource
    // attribute bit 4, and sets the unit up; otherwise nothing changes.
    void setTarget(uModel* model);
    uModel* getTarget() const { return mpTargetUnit; }
    void attachCollider();
    void refreshColliderSphere();
    // One collider contact (flag 0) with the shape of the part touched.
    void onColliderHit(u32 flag, VxGeometry* shape);
    // The collider set's report on the node: contacts (code 0) with the
    // other node's geometry.
    void onColliderContact(u32 code, nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject* other,
                           VxHitResult* contact, u32 userValue, s32 a5, s32 nodeGeometry, s32 otherGeometry, s32 a8);

    void start() {
        if (!Simulation) Simulation = true;
    }
    void stop() { Simulation = false; }
    // (Re)builds the unit from its weight map.
    void setup();
    // Drops every texture and render-target record.
    void releaseBuffers();

    // ---- Passes ----
    void recordSkinPass(cDraw* context, u32 lod, u32 mode);
    void recordInitPass(cDraw* context, u32 lod);
    void recordHoldPass(cDraw* context, u32 lod);
    void recordIntegratePass(cDraw* context, u32 lod);
    void recordRelaxPass(cDraw* context, u32 group, u32 lod);
    void recordCollisionPass(cDraw* context, u32 lod);
    void recordImageCollisionPass(cDraw* context, u32 lod);
    void recordCopyPass(cDraw* context, u32 lod);
    void createApproxScrTexture(cDraw* context);
    // The static models the approximate screen picture draws: at most 20
    // active, drawn models without joints whose spheres touch the box, in
    // move-line order, not the target or its parent.
    u32 gatherApproxModels(const VxAABB& box, uBaseModel** out) const;
    void gatherCollision();
    // The base transforms of a skinning pass of the mode (also recorded
    // by recordSkinPass).
    void computeBaseTransforms(u32 mode);

    // ---- Frame step ----
    // The LOD record the simulation uses this frame.
    u32 getSimLod() const;
    // Steps the simulation time by one frame of t seconds.
    void stepTime(f32 t);
    // Picks the impact sound from the readback; the request number, or -1.
    s32 pickSound(f32* value) const;
    void gatherWinds(cDraw* context);

    // ---- Deformed model draw ----
    void drawDeformedModel(cDraw* context);
    void drawDeformedPrimitives(cDraw* context);
    u32 bindDeformStream(cDraw* context, u32 primitive, u32 mode);
    // The LOD record the model draw reads for the draw's level.
    u32 getDrawLod() const;

    // ---- Math of the passes ----
    static f32 packNormal(const VxVector4& dir);
    // General inverse; the identity when the determinant is exactly 0.
    static VxMatrix inverse(const VxMatrix& m);
    static VxVector4 quatFromMatrix(const VxMatrix& m);
    static VxMatrix matrixFromQuat(const VxVector4& q);
    // Normalised interpolation from the identity toward d by a.
    static VxVector4 shareRotation(VxVector4 d, f32 a);
    // A point with the homogeneous divide ((0, 0, 0) for w = 0).
    static VxVector4 transformPointProjective(const VxVector4& p, const VxMatrix& m);
    // Three float4 rows: row r = column r of m.
    static void writeRows(f32* out, const VxMatrix& m);

    // ---- Properties ----
    uModel* mpTargetUnit = nullptr;
    bool mRecalcNormal = true;
    bool mEnableVTF = true;
    bool mEnableR2VB = false;
    bool mGrassWind = false;
    bool mDetailedWind = false;
    bool mPseudoWind = false;
    f32 mWindScalePoint = 80.0f;
    f32 mWindScaleDirection = 10.0f;
    u32 mWindGroupMask = 0xFFFFFFFF;
    VxVector4 mSbRayDirection0{0.0f, 0.0f, 1.0f, 0.0f};
    VxVector4 mSbRayStartPos0{0.0f, 0.0f, -700.0f, 0.0f};
    f32 mSbRayRadius0 = 0.0f;
    f32 mSbRayPower0 = 0.0f;
    f32 mSbRayAttenuator0 = 0.0f;
    VxVector4 mSbRayDirection1{0.0f, 0.0f, 1.0f, 0.0f};
    VxVector4 mSbRayStartPos1{0.0f, 0.0f, -700.0f, 0.0f};
    f32 mSbRayRadius1 = 0.0f;
    f32 mSbRayPower1 = 0.0f;
    f32 mSbRayAttenuator1 = 0.0f;
    bool mColTest = false;
    f32 mMaxForce = 100.0f;
    bool mColMode = false;
    VxVector4 mBlowSpPos{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mBlowSpRad = 100.0f;
    f32 mSphereFriction = 0.5f;
    bool mNCollision = false;
    f32 mNCGlobalWeight = 0.0f;
    bool mImageSpaceCollision = false;
    cUnit* mpISC = nullptr;
    bool mApproxScrCollision = false;
    bool mScrCollision = false;
    u32 mSbcType = 0x7FFFFFFF;
    u32 mSbcFilter = 0x3FFFFFFF;
    bool mColliderCollision = false;
    sCollision::Node* mpColliderNode = nullptr;
    u32 mColliderFilter = 0x3FFFFFFF;
    u32 mColliderType = 1;
    f32 mVtxColSize = 3.0f;
    f32 mAvoidZFight = 1.0f;
    rDeformWeightMap* mpResWeightMap = nullptr;
    bool mSoundTrace = false;
    f32 mDevelopDrawScale = 1.0f;
    u32 mDevelopDrawOffset = 0;
    rSoundPhysicsSoftBody* mpResSPS = nullptr;
    f32 mSoundThreashold = 100.0f;
    bool Simulation = true;
    bool mResetRestart = true;
    bool mSimCulling = true;
    f32 mSimTimeStep = 1.0f / 60.0f;  // "Sim TimeStep"
    f32 mAlpha = 1.0f;
    u32 mMaxIterate = 1;
    VxVector4 mGravity{0.0f, -980.0f, 0.0f, 0.0f};
    f32 mWeightOffset = 0.0f;
    bool mIsDbDisp = false;
    u32 mSimState = 0;
    f32 mWorldCoeffTrans = 1.0f;
    f32 mWorldCoeffRot = 1.0f;
    s32 BaseJointNo = -1;
    bool mLocalOnly = false;
    nDraw::Texture* mpTexDepthNorm[2] = {};
    nDraw::Texture* mpTexColTerrain[1] = {};
    bool mUseLOD = true;
    bool mUse16bit = false;
    bool mUse8Weight = false;

    // ---- Fields ----
    VxVector4 mShiftOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bool mResetRequest = false;
    u32 mSimCount = 0;
    u32 mCollisionParity = 0;
    u32 mReadbackParity = 0;
    u32 mCollisionFrame = 0;
    u32 mReadbackFrame = 0;
    bool mApproxScrRequest = false;
    f32 mFrameTime = 1.0f / 60.0f;
    f32 mTimeStepSq = (1.0f / 60.0f) * (1.0f / 60.0f);
    f32 mPrevFrameTime = 1.0f / 60.0f;
    cSoftBodySoundPlayer* mpSoundRequest = nullptr;
    u8* mpReadback = nullptr;
    u32 mReadbackRows = 0;  // rows mpReadback holds
    f32 mTimeAccum = 0.0f;
    u32 mStepNum = 0;
    u32 mCurRing = 0;
    u32 mPassCounter = 0;
    nDraw::Texture* mpReadbackTex[2] = {};
    s32 mViewCull[4] = {-1, -1, -1, -1};
    VxVector4 mWindDir{1.0f, 0.0f, 0.0f, 0.0f};
    f32 mWindPower = 0.0f;
    VxGeometry* mColliderHits[kMaxColliderHits] = {};
    u32 mColliderHitNum = 0;
    VxGeomSphere mColliderSphere;
    VxVector4 mPointWind[kMaxWinds] = {};
    f32 mPointWindPower[kMaxWinds] = {};
    ColShapeList mColShape[LIST_NUM];
    s32 mApproxScrState = 0;
    VxMatrix mScrViewProj = vxIdentity();
    VxVector4 mScrViewDir{0.0f, 0.0f, 0.0f, 0.0f};
    VxMatrix mIscViewProj = vxIdentity();
    VxVector4 mIscViewDir{0.0f, 0.0f, 0.0f, 0.0f};
    nDraw::Texture* mpScrCamDepthTex = nullptr;
    f32 mInterpTime = 0.0f;
    f32 mFrameTicks = 1.0f;
    f32 mStepWeightOffset = 0.0f;  // mWeightOffset as taken for this frame's steps
    // Base frame (skinning pass).
    VxMatrix mBaseMatrix = vxIdentity();
    VxVector4 mBaseLocalPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mBaseLocalRot{0.0f, 0.0f, 0.0f, 1.0f};
    VxMatrix mWorldToBase = vxIdentity();
    VxMatrix mCarry = vxIdentity();
    VxMatrix mCarryInv = vxIdentity();
    VxMatrix mBaseToWorld = vxIdentity();
    LodTargets* mpLodTargets = nullptr;
    u32 mLodTargetNum = 0;
    u8 mLodNum = 0;
    u32 mLodLevel = 0;
    u32 mIterNum = 1;
    u32 mRunFrames = 0;
    // Approximate screen camera.
    VxMatrix mScrCamProj = vxIdentity();
    VxMatrix mScrCamViewProj = vxIdentity();
    VxVector4 mScrCamEye{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mScrCamTarget{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mScrCamUp{0.0f, 0.0f, 1.0f, 0.0f};
    VxVector4 mScrCamExtent{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mScrCamViewVec{0.0f, 0.0f, 0.0f, 0.0f};

private:
    // Property accessors.
    cResource* getResWeightMapProperty() const;
    void setResWeightMapProperty(cResource* const* res);
    cResource* getResSPSProperty() const;
    void setResSPSProperty(cResource* const* res);
    cUnit* getISCProperty() const { return mpISC; }
    void setISCProperty(cUnit* unit) { setISC(unit); }
    f32 getGravity(u32 i) const { return i < 3 ? (&mGravity.x)[i] : 0.0f; }
    void setGravity(f32 v, u32 i) {
        if (i < 3) (&mGravity.x)[i] = v;
    }
    u32 getGravityCount() const { return 3; }
    // The ISC view of this frame: the unit's when it has a live one.
    bool readIsc(IscView* out) const;
    void writeViewBlock(cDraw* context, const IscView* live) const;
    // The common head of a pass: sort position and technique.
    void beginPass(cDraw* context, u32 pass);
    void quadSetup(cDraw* context) const;
    void drawQuad(cDraw* context) const;
    void bindTarget(cDraw* context, nDraw::Texture* target, bool viewport) const;
    void writeGridBlock(cDraw* context, u32 rows) const;
    void readback();
    void computeScreenCamera();
};
