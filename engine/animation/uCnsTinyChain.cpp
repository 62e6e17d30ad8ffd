// Index (its sections, in order):
//   Node
//   Group: set-up
//   Group: prediction
//   Group: lengths and angles
//   Group: joint output
//   Group: collision responses
//   Group: model collision
//   Group: node against node
//   Group: the collision system
//   Group: scroll
//   The unit
//   Model collision shapes
//   The step

#include "engine/animation/uCnsTinyChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/rCnsTinyChain.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/app/sMain.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxSinTable.h"
#include "engine/math/VxVectorOps.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uGrassWind.h"

VX_DTI_DEFINE(uCnsTinyChain, uCnsGroup, 0);
VX_DTI_DEFINE_NAMED(uCnsTinyChain::cChainGroup, "uCnsTinyChain::cChainGroup", uCnsGroup::cGroup, 0);
VX_DTI_DEFINE_NAMED(uCnsTinyChain::cChainNode, "uCnsTinyChain::cChainNode", uCnsGroup::cNode, 0);

namespace {

VxVector4 chainXyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
// The sum keeps the w of its first argument, so a point goes first and the offset second;
// differences and scaled vectors come out with w 0.
VxVector4 chainAdd3(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
VxVector4 chainSub3(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 mul3(const VxVector4& a, f32 s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }

// x row0 + y row1 + z row2 of m (all four components).
VxVector4 rotRows(const VxVector4& v, const VxMatrix& m) {
    VxVector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3];
    return r;
}

// The whole 4-vector times m.
VxVector4 mul4(const VxVector4& v, const VxMatrix& m) {
    VxVector4 r = rotRows(v, m);
    r.x += v.w * m.m[3][0];
    r.y += v.w * m.m[3][1];
    r.z += v.w * m.m[3][2];
    r.w += v.w * m.m[3][3];
    return r;
}

// A row's x, y, z turned by the rotation q (row-vector form); w kept.
VxVector4 turnRow(const VxVector4& row, const VxMatrix& q) {
    VxVector4 r = vxTransformVector(row, q);
    r.w = row.w;
    return r;
}

VxVector4 normalizeGuarded4(const VxVector4& v) {
    // A vector shorter than the epsilon is handed back as it is, so a collapsed axis stays near
    // zero instead of turning into infinities. The w component counts in this length, unlike in
    // the three-component form below, which leaves w untouched.
    const f32 len = vxLength4(v);
    return len >= kVxEpsilon ? vxScale(v, 1.0f / len) : v;
}

VxVector4 normalizeGuarded3(const VxVector4& v) {
    const f32 len = vxLength3(v);
    return len >= kVxEpsilon ? VxVector4{v.x / len, v.y / len, v.z / len, v.w} : v;
}

// The shortest arc from unit r to unit d.
VxVector4 chainShortestArc(const VxVector4& r, const VxVector4& d) {
    // With t as the cosine of the angle between the two, s is twice the cosine of half that angle,
    // so cross / s is the axis times the half-angle sine and s / 2 is the quaternion's w. From (1,
    // 0, 0) to (0, 1, 0): t = 0, s = 1.414, giving (0, 0, 0.707, 0.707), a quarter turn about z.
    // Both inputs must have unit length.
    const f32 t = vxDot3(r, d);
    if (t >= -0.999f) {
        const f32 s = std::sqrt(2.0f * (1.0f + t));
        const VxVector4 c = vxCross3(r, d);
        return {c.x / s, c.y / s, c.z / s, s * 0.5f};
    }
    // Near opposite directions the cross product fades to zero and s with it, so a half turn about
    // some axis at right angles to r is used instead. The helper h is x or y when r has almost
    // nothing along that axis, and z otherwise; z is thus only used when r has both an x and a y
    // part, and the cross product cannot vanish.
    VxVector4 h{0, 0, 1, 0};
    if (std::fabs(r.x) < 0.01f)
        h = {1, 0, 0, 0};
    else if (std::fabs(r.y) < 0.01f)
        h = {0, 1, 0, 0};
    const VxVector4 axis = vxNormalize3(vxCross3(r, h));
    const f32 half = kVxHalfPi;
    const f32 s = std::sin(half), c = std::cos(half);
    return {axis.x * s, axis.y * s, axis.z * s, c};
}

VxMatrix chainRigidInverse(const VxMatrix& m) {
    VxMatrix r = vxIdentity();
    // The transpose undoes the rotation only when the rows have unit length and stand at right
    // angles. Callers therefore switch to cnsInverse when mScaled is set.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    const VxVector4 t{m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
    for (int j = 0; j < 3; ++j) r.m[3][j] = -(t.x * r.m[0][j] + t.y * r.m[1][j] + t.z * r.m[2][j]);
    return r;
}

VxMatrix localFrame(const uModel::Joint* j) {
    VxMatrix m;
    j->getLocalMatrix(&m);
    // Row 3 needs w 1 here: in a product with the parent's frame that w is what brings in the
    // parent's position.
    m.m[3][3] = 1.0f;
    return m;
}

VxVector4 closestOnSegment(const VxVector4& a, const VxVector4& b, const VxVector4& p) {
    const VxVector4 d = chainSub3(b, a);
    const f32 l2 = vxDot3(d, d);
    // The parameter is clamped to the ends, and a segment of no length answers with a. For a = 0,
    // b = 4 and p = 5 along x, t is 20 / 16 = 1.25, clamped to 1, so the answer is b.
    const f32 t = l2 > kVxEpsilon ? std::clamp(vxDot3(chainSub3(p, a), d) / l2, 0.0f, 1.0f) : 0.0f;
    return chainAdd3(chainXyz(a), mul3(d, t));
}

// The point of segment (p0, p1) nearest to segment (q0, q1).
VxVector4 closestToSegment(const VxVector4& p0, const VxVector4& p1, const VxVector4& q0, const VxVector4& q1) {
    const VxVector4 d1 = chainSub3(p1, p0), d2 = chainSub3(q1, q0), r = chainSub3(p0, q0);
    const f32 a = vxDot3(d1, d1), e = vxDot3(d2, d2), f = vxDot3(d2, r);
    if (a <= kVxEpsilon) return chainXyz(p0);
    const f32 c = vxDot3(d1, r);
    f32 s;
    if (e <= kVxEpsilon) {
        s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
        const f32 b = vxDot3(d1, d2), den = a * e - b * b;
        // First the nearest point between the two endless lines is found and clamped to this
        // segment; parallel lines have den near 0 and start from p0. If the matching point on the
        // other segment then falls outside it, s is solved again against the end it passed: q0 for
        // t below 0, q1 for t above 1.
        s = den > kVxEpsilon ? std::clamp((b * f - c * e) / den, 0.0f, 1.0f) : 0.0f;
        const f32 t = (b * s + f) / e;
        if (t < 0.0f)
            s = std::clamp(-c / a, 0.0f, 1.0f);
        else if (t > 1.0f)
            s = std::clamp((b - c) / a, 0.0f, 1.0f);
    }
    return chainAdd3(chainXyz(p0), mul3(d1, s));
}

// Only the low eight bits of the number count, so 0x105 looks up joint 5.
uModel::Joint* jointByNo(const uModel* model, u32 no) { return model ? model->findJoint(no & 0xffu) : nullptr; }

// Turns a joint number into its position in the model's joint array, which need not be the same
// value. The answer 255 stands for a joint the model lacks, and getDependJoint reads it that way
// too.
u8 jointIndexOf(const uModel* model, u32 no) {
    const uModel::Joint* j = jointByNo(model, no);
    return j ? static_cast<u8>(j - model->getJoints()) : static_cast<u8>(255);
}

}  // namespace

// ---- Node ----

uCnsTinyChain::cChainNode::cChainNode(cChainGroup* group, u32 index) : mAttach(index == 0 ? 1 : 0), mpGroup(group) {
    refreshAngleCache();
}

void uCnsTinyChain::cChainNode::refreshAngleCache() {
    // The limit is the full opening of the cone, so a bone may lean half of it to either side: 90
    // degrees gives a half of 45 and a cosine near 0.707. solveAngles reads only the cached pair,
    // so a change to mAngleLimit has to be followed by this call.
    const f32 half = mAngleLimit * 0.5f;
    mAngleLimitCos = tableCos(half);
    mAngleLimitSin = tableSin(half);
}

void uCnsTinyChain::cChainNode::setRestLength(f32 length) {
    mRestLength = length;
    refreshAngleCache();
}

void uCnsTinyChain::cChainNode::setShapeObjectProperty(u32 v) {
    ShapeObject = static_cast<u8>(v);
    // The group's collision geometry list has one form per shape kind; the mark makes
    // refreshColNode rebuild it. Code that writes ShapeObject directly has to set the mark itself,
    // as applyChainResource does.
    if (mpGroup) mpGroup->mShapeDirty = 1;
}

void uCnsTinyChain::cChainNode::setAngleLimitProperty(f32 degrees) {
    // Anything above a full circle is held at 2 pi. Its half is pi with cosine -1, which a bone of
    // any direction reaches, so such a limit does not bind.
    mAngleLimit = std::min(degrees * kVxDegToRad, kVxTwoPi);
    refreshAngleCache();
}

void uCnsTinyChain::cChainNode::registerProperties(VxPropertyList* list) {
    cNode::registerProperties(list);
    using N = cChainNode;
    list->addAccessor<VX_TYPE_U32, &N::getAttachProperty, &N::setAttachProperty>(this, "mAttach");
    list->addAccessor<VX_TYPE_U32, &N::getRotModeProperty, &N::setRotModeProperty>(this, "mRotMode");
    list->addAccessor<VX_TYPE_U32, &N::getRefJntNoProperty, &N::setRefJntNoProperty>(this, "mRefJntNo");
    list->addMember<VX_TYPE_MATRIX44>(this, "mMat", &mMat);
    list->addAccessor<VX_TYPE_U32, &N::getAttrProperty, &N::setAttrProperty>(this, "mAttr");
    list->addMember<VX_TYPE_F32>(this, "mMass", &mMass);
    list->addMember<VX_TYPE_F32>(this, "mElasticCoef", &mElasticCoef);
    list->addMember<VX_TYPE_F32>(this, "mWindCoef", &mWindCoef);
    list->addAccessor<VX_TYPE_U32, &N::getShapeObjectProperty, &N::setShapeObjectProperty>(this, "ShapeObject");
    list->addAccessor<VX_TYPE_U32, &N::getShapeScrollProperty, &N::setShapeScrollProperty>(this, "ShapeScroll");
    list->addMember<VX_TYPE_F32>(this, "mR", &mR);
    list->addAccessor<VX_TYPE_U32, &N::getAngleModeProperty, &N::setAngleModeProperty>(this, "mAngleMode");
    list->addAccessor<VX_TYPE_F32, &N::getAngleLimitProperty, &N::setAngleLimitProperty>(this, "mAngleLimit");
    list->addMember<VX_TYPE_MATRIX44>(this, "mAngleAxis", &mAngleAxis);
    list->addMember<VX_TYPE_VECTOR3>(this, "mJointScale", &mJointScale);
}

// ---- Group: set-up ----

uCnsTinyChain::cChainGroup::cChainGroup(uCnsTinyChain* chain) : cGroup(chain), mpChain(chain) {}

void uCnsTinyChain::cChainGroup::registerProperties(VxPropertyList* list) {
    cGroup::registerProperties(list);
    using G = cChainGroup;
    list->addAccessor<VX_TYPE_U32, &G::getAttrCollision, &G::setAttrCollision>(this, "AttrCollision");
    list->addAccessor<VX_TYPE_U32, &G::getAttrForce, &G::setAttrForce>(this, "AttrForce");
    list->addMember<VX_TYPE_VECTOR3>(this, "mGravity", &mGravity);
    list->addMember<VX_TYPE_F32>(this, "mDamping", &mDamping);
    list->addMember<VX_TYPE_F32>(this, "mTransForceCoef", &mTransForceCoef);
    list->addMember<VX_TYPE_F32>(this, "mFrictionCoef", &mFrictionCoef);
    list->addMember<VX_TYPE_F32>(this, "mReflectCoef", &mReflectCoef);
    list->addMember<VX_TYPE_F32>(this, "mSpringCoef", &mSpringCoef);
    list->addMember<VX_TYPE_F32>(this, "mWindCoef", &mWindCoef);
    list->addMember<VX_TYPE_F32>(this, "mLimitForce", &mLimitForce);
    list->addMember<VX_TYPE_U32>(this, "mColAttribute", &mColAttribute);
    list->addMember<VX_TYPE_U32>(this, "mColGroup", &mColGroup);
    list->addMember<VX_TYPE_U32>(this, "mColType", &mColType);
}

uModel::Joint* uCnsTinyChain::cChainGroup::jointOf(const cChainNode* n) const {
    return jointByNo(mpChain ? mpChain->getModel() : nullptr, n->mJointNo);
}

bool uCnsTinyChain::cChainGroup::isNonUniformJointMode() const {
    // Both the model's uneven scale, found by checkModel, and the chain's attribute bit are
    // needed; with only one of them lengths are handled by the single mModelScale.
    return mpChain && mpChain->mNonUniformScale && (mpChain->mAttr & ATTR_NON_UNIFORM);
}

bool uCnsTinyChain::cChainGroup::hasNodeDepend(u32 index) const {
    // The chain's dependencies are reported through node 0 alone. They belong to the chain as a
    // whole, because one step moves the nodes of each group together.
    return index == 0 && mpChain && mpChain->hasDepend();
}

void uCnsTinyChain::cChainGroup::dependReset() {
    if (mpChain) mpChain->resetDepend();
}

void uCnsTinyChain::cChainGroup::onBind() {
    // Measures the bones from the current pose. The length from node i - 1 to node i is stored on
    // node i - 1, so the last node's rest length is not set here, and the same goes for its rest
    // direction.
    uModel* model = mpChain ? mpChain->getModel() : nullptr;
    if (!model || !mAttached) return;
    mTotalLength = 0.0f;
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        uModel::Joint* j = jointOf(n);
        if (!j) continue;  // never for an attached group
        n->mMat = j->mWorld;
        n->mPrevPos = chainXyz(vxRow(j->mWorld, 3));
        if (i > 0) {
            f32 len;
            // The rest length comes from one of three places. World lengths measure between the
            // joints of neighbouring nodes; uneven scale measures from the joint to its parent
            // joint, or to the model when it has none; otherwise the local offset is scaled, so an
            // offset of length 2 under mModelScale 1.5 gives 3.
            if (mpChain->mAttr & ATTR_WORLD_LENGTH) {
                const uModel::Joint* prev = jointOf(node(i - 1));
                len = prev ? vxLength3(chainSub3(vxRow(j->mWorld, 3), vxRow(prev->mWorld, 3))) : 0.0f;
            } else if (isNonUniformJointMode()) {
                const uModel::Joint* parent = j->getParentJoint();
                const VxMatrix& pm = parent ? parent->mWorld : *model->getWorldMatrix(-1);
                len = vxLength3(chainSub3(vxRow(j->mWorld, 3), vxRow(pm, 3)));
            } else {
                len = vxLength3(j->mTrans) * mpChain->mModelScale;
            }
            node(i - 1)->setRestLength(len);
            mTotalLength += node(i - 1)->mRestLength;
        }
        if (i + 1 < mNodeNum) {
            const uModel::Joint* next = jointOf(node(i + 1));
            VxVector4 d = next ? chainXyz(next->mOffset) : VxVector4{0, 0, 0, 0};
            d = normalizeGuarded3(d);
            n->mRestDir = chainXyz(d);
            // A next joint sitting on this one gives no direction, so +y is used. The arc
            // computation later needs a direction of unit length.
            if (vxLengthSq3(n->mRestDir) <= kVxEpsilon) n->mRestDir = {0, 1, 0, 0};
        }
    }
}

void uCnsTinyChain::cChainGroup::resetNodes() {
    if (!mAttached || !mpChain || !mpChain->getModel()) return;
    // With uneven scale the lengths depend on the pose and are measured anew; onBind also puts the
    // nodes back on their joints. This branch comes before the test for ATTR_KEEP_NODES, so that
    // attribute does not hold it back.
    if (isNonUniformJointMode()) {
        onBind();
        return;
    }
    if (mpChain->mAttr & ATTR_KEEP_NODES) return;
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        const uModel::Joint* j = jointOf(n);
        if (!j) continue;
        n->mMat = j->mWorld;
        // Making the previous position equal to the current one leaves the node without velocity,
        // since predict derives its motion from their difference.
        n->mPrevPos = n->mStartPos = n->mRestPos = chainXyz(vxRow(j->mWorld, 3));
        n->mRotQuat = {0, 0, 0, 1};
        n->mHitFlags = 0;
    }
}

// ---- Group: prediction ----

void uCnsTinyChain::cChainGroup::computeBaseMat() {
    uModel* model = mpChain->getModel();
    const VxMatrix& world = *model->getWorldMatrix(-1);
    const cChainNode* root = node(0);
    // The base frame gives the first bone its axes and its starting point. It is the frame of the
    // root joint's parent moved to the root joint (attach 1), the same for the reference joint
    // (attach 3), and the model's world matrix in other cases or when the joint is not found.
    mBaseMat = world;
    if (root->mAttach == 1) {
        uModel::Joint* j = jointOf(root);
        if (!j) return;
        if (mpChain->mAttr & ATTR_JOINT_MATRIX) {
            mBaseMat = uConstraint::parentWorld(j, model);
            vxSetRow(mBaseMat, 3, vxRow(j->mWorld, 3));
            return;
        }
        // The joint's position is worked out here from mTrans and the parent instead of being read
        // from mWorld, which the chain itself may have written. ATTR_JOINT_MATRIX above selects
        // the read from mWorld.
        VxMatrix b = vxIdentity();
        vxSetRow(b, 3, {j->mTrans.x, j->mTrans.y, j->mTrans.z, 1.0f});
        // Negating the x row flips the frame's first axis, so rest directions along x point the
        // other way.
        if (hasForce(FORCE_MIRROR_X)) vxSetRow(b, 0, {-1, 0, 0, 0});
        mBaseMat = vxMul(b, uConstraint::parentWorld(j, model));
    } else if (root->mAttach == 3) {
        uModel::Joint* r = jointByNo(model, root->mRefJntNo);
        if (!r) return;
        mBaseMat = uConstraint::parentWorld(r, model);
        vxSetRow(mBaseMat, 3, vxRow(r->mWorld, 3));
    }
}

// Used when a frame brings too little time for a sub-step. The nodes stay where they are, and the
// distance their anchor has travelled since is kept as an offset that applyNode adds to each
// joint.
void uCnsTinyChain::cChainGroup::holdFrame() {
    if (!mAttached || mNodeNum == 0) return;
    computeBaseMat();
    const cChainNode* root = node(0);
    // A root with attach 2 follows no joint, so the base takes the node's own position and the
    // offset comes out as zero.
    if (root->mAttach == 2) vxSetRow(mBaseMat, 3, root->getPos());
    if (root->mAttach < 1 || root->mAttach > 3) {
        mRootOffset = {0, 0, 0, 0};
        return;
    }
    // The difference has w 0, and applyNode takes that as the sign to add it. With the anchor now
    // at x = 12 and the root node still at 10, the joints are shown 2 further along. beginStep
    // sets w to 1 again.
    mRootOffset = chainSub3(vxRow(mBaseMat, 3), root->getPos());
}

void uCnsTinyChain::cChainGroup::beginStep() {
    if (!mAttached || mNodeNum == 0) return;
    uModel* model = mpChain->getModel();
    const VxMatrix& world = *model->getWorldMatrix(-1);
    const bool jointMatrix = (mpChain->mAttr & ATTR_JOINT_MATRIX) != 0;
    // A w of 1 switches off the offset that holdFrame may have left, because the nodes are about
    // to be moved for real.
    mRootOffset.w = 1.0f;
    cChainNode* root = node(0);
    VxMatrix m = world;
    if (root->mAttach == 1) {
        if (uModel::Joint* j = jointOf(root))
            m = jointMatrix ? j->mWorld : vxMul(localFrame(j), uConstraint::parentWorld(j, model));
    } else if (root->mAttach == 3) {
        if (uModel::Joint* r = jointByNo(model, root->mRefJntNo)) m = r->mWorld;
    }
    computeBaseMat();
    root->mRestPos = chainXyz(vxRow(m, 3));
    const bool restSpring = hasForce(FORCE_SPRING) && hasForce(FORCE_REST_POS);
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        n->mHitFlags = 0;
        // m runs down the chain as the animated pose, so it must not skip a node on the way.
        // resetDepend marks an unbroken run from the root to the last attached node, which keeps
        // the product whole; nodes past that run are only needed when the spring pulls towards
        // rest positions.
        if (i > 0 && (restSpring || (n->mFixed & 1u))) {
            if (uModel::Joint* ji = jointOf(n)) m = jointMatrix ? ji->mWorld : vxMul(localFrame(ji), m);
            n->mRestPos = chainXyz(vxRow(m, 3));
        }
        if (n->mAttach == 1) {
            // The position is pinned in either case; the joint's axes are copied only with a rot
            // mode. orientNodes later writes the axes of all but the last node anew, so the mode
            // shows on the last one.
            if (n->mRotMode != 0)
                for (int r = 0; r < 3; ++r) vxSetRow(n->mMat, r, vxRow(m, r));
            n->setPos(vxRow(m, 3));
        } else if (n->mAttach == 3) {
            if (const uModel::Joint* r = jointByNo(model, n->mRefJntNo)) n->setPos(vxRow(r->mWorld, 3));
        }
    }
}

VxVector4 uCnsTinyChain::cChainGroup::sceneWind(const cChainNode* n, f32 scale) const {
    const sScene* scene = sScene::getInstance();
    if (!scene) return {0, 0, 0, 0};
    const VxVector4 pos = chainXyz(n->getPos());
    const VxVector4 r{n->mR, n->mR, n->mR, 0.0f};
    // The query box is the node's position widened by its radius, and at most kSceneWinds winds
    // are taken. The forces are added up, each weighted by the node's own coefficient and by the
    // caller's scale, which already holds the squared time.
    const VxAABB box{chainSub3(pos, r), chainAdd3(pos, r)};
    uGrassWind* winds[kSceneWinds] = {};
    const u32 count = scene->collectWinds(kSceneWinds, box, winds, 0xFFFFFFFFu, 0xFFFFFFFFu);
    VxVector4 sum{0, 0, 0, 0};
    for (u32 i = 0; i < count; ++i)
        if (winds[i]) sum = chainAdd3(sum, mul3(winds[i]->getForceAt(pos), n->mWindCoef * scale));
    return sum;
}

// Moves the free nodes by Verlet integration: velocity is not stored but read from the distance
// between the current and the previous position. Whatever later moves only the position therefore
// adds velocity, and whatever moves both does not.
void uCnsTinyChain::cChainGroup::predict() {
    if (!mAttached || hasForce(FORCE_NO_PREDICT) || mNodeNum == 0) return;
    const uCnsTinyChain* c = mpChain;
    const f32 dt = c->mSubStepTime;
    // The last displacement was made over the previous sub-step's time and has to be stretched to
    // this one's. After 1/30 s, a sub-step of 1/60 s has ratio 0.5 and takes half the
    // displacement.
    const f32 ratio = dt / c->mPrevSubStepTime;
    const VxVector4 g = mul3(mGravity, c->mGravityScaling * dt * dt);
    const f32 kSpring = c->mSpringScaling * mSpringCoef;
    const f32 kWind = c->mWindScaling * mWindCoef;
    // The two dampings multiply: 0.1 for the chain and 0.2 for the group keep 0.9 * 0.8 = 0.72 of
    // the motion.
    const f32 keep = (1.0f - c->mGlobalDamping) * (1.0f - mDamping);
    const bool scaledForm = (c->mAttr & ATTR_STEP_SCALE) != 0;
    // Used only by the scaled form, which splits the damping evenly around the step as (1 - damp)
    // / (1 + damp). With keep 0.8 and a full step, damp is 0.1 and the motion is multiplied by 0.9
    // / 1.1, about 0.82.
    const f32 damp = (1.0f - keep) * (dt / c->mStepTime) * 0.5f;
    const f32 limit = mLimitForce * dt;
    // The trans parent's movement belongs to the whole frame, so it is given to the nodes in the
    // first sub-step only. subStep raises the count before calling predict, so the first one is 1.
    const bool follow = c->mSubStepCount == 1 && (c->mAttr & ATTR_TRANS_PARENT);
    const bool followMatrix = (c->mAttr & ATTR_TRANS_PARENT_MATRIX) != 0;
    const f32 blend = c->mTransParentBlend;
    const VxVector4 followMove = mul3(chainSub3(vxRow(c->mTransParentMat, 3), vxRow(c->mPrevTransParentMat, 3)), blend);
    bool haveInverse = false;
    VxMatrix follower = vxIdentity();
    // The trans parent's motion applied to a point (w as given).
    auto carry = [&](VxVector4 p) {
        if (!followMatrix) return chainAdd3(p, followMove);
        if (!haveInverse) {
            // The parent's motion since the last step is inverse(previous) times current. It is
            // built at the first use and then shared by the remaining nodes of this call.
            const VxMatrix inv =
                c->mScaled ? cnsInverse(c->mPrevTransParentMat) : chainRigidInverse(c->mPrevTransParentMat);
            follower = vxMul(inv, c->mTransParentMat);
            haveInverse = true;
        }
        const VxVector4 moved = mul4(p, follower);
        // The blend decides how much of the parent's motion the point takes: at 0 it stays, at 1
        // it goes along fully, and between them it lies on the straight line joining the two
        // places.
        VxVector4 r = vxAdd(vxScale(moved, blend), vxScale(p, 1.0f - blend));
        r.w = 1.0f;
        return r;
    };
    auto carryPrev = [&](const VxVector4& p) {
        // The point needs w 1 on the way in or the parent's translation would drop out; previous
        // positions are kept with w 0, so it is cleared again afterwards.
        VxVector4 r = carry({p.x, p.y, p.z, 1.0f});
        r.w = 0.0f;
        return r;
    };

    cChainNode* root = node(0);
    VxMatrix frame = mBaseMat;
    VxVector4 rootCarry{0, 0, 0, 0};
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        // Stored for pinned nodes too, before any movement of this sub-step: collideScroll sweeps
        // from here to the node's final place.
        n->mStartPos = chainXyz(n->getPos());
        if (!n->isFree()) continue;
        if (follow) {
            n->setPos(carry(n->getPos()));
            n->mPrevPos = followMatrix ? carryPrev(n->mPrevPos) : chainAdd3(n->mPrevPos, followMove);
        }
        // With a pinned root and a free node 1, the root's own movement is worked out once, here,
        // and then used for the free nodes from this one on. It is measured after the trans
        // parent's motion has been taken out, so that part is not handed on twice.
        if (i == 1 && !root->isFree()) {
            VxVector4 p0 = root->mPrevPos;
            if (follow) p0 = followMatrix ? carryPrev(p0) : chainAdd3(p0, followMove);
            rootCarry = chainSub3(root->getPos(), p0);
            // Bringing the root's previous position up to date means that later sub-steps of the
            // frame see no root movement and carry nothing more.
            root->mPrevPos = chainXyz(root->getPos());
            // The transfer coefficients set how much of the root's movement the chain feels as a
            // pull. If the root moved 10 and the product is 0.25, the nodes are carried 7.5
            // without gaining velocity, and the last 2.5 reaches them through the length pass.
            rootCarry = mul3(rootCarry, 1.0f - c->mGlobalTransForceCoef * mTransForceCoef);
        }
        n->movePos(rootCarry);
        n->mPrevPos = chainAdd3(n->mPrevPos, rootCarry);

        VxVector4 force{0, 0, 0, 0};
        if (hasForce(FORCE_SPRING) && i > 0 && kSpring != 0.0f) {
            if (!hasForce(FORCE_REST_POS)) {
                if (const uModel::Joint* j = jointOf(n)) {
                    // The spring's target is the joint's animated offset placed in the frame
                    // carried down the chain. The pull is a displacement per sub-step and does not
                    // depend on the time: a gap of 5 with a coefficient of 0.1 moves the node 0.5.
                    if (!(n->mAttr & 1u))
                        force = mul3(chainSub3(vxTransformPoint(j->mTrans, frame), n->getPos()), kSpring);
                    // Only the matrix's fourth column is reset, so the previous node's axes and
                    // position can be used as a proper frame. This happens even for a node whose
                    // mAttr exempts it from the spring, because the next node's target hangs on
                    // this frame.
                    VxMatrix prev = node(i - 1)->mMat;
                    for (int r = 0; r < 3; ++r) prev.m[r][3] = 0.0f;
                    prev.m[3][3] = 1.0f;
                    frame = vxMul(localFrame(j), prev);
                }
            } else if (!(n->mAttr & 1u)) {
                force = mul3(chainSub3(n->mRestPos, n->getPos()), kSpring);
            }
        }
        if (kWind != 0.0f) {
            if (c->mAttr & ATTR_SCENE_WIND) force = chainAdd3(force, sceneWind(n, kWind * dt * dt));
            // Acceleration over a time gives a displacement of half its square, hence the 0.5. The
            // scene wind above gets the squared time through its scale argument and no half.
            force = chainAdd3(force, mul3(c->mLocalWind, n->mWindCoef * kWind * dt * dt * 0.5f));
        }

        const VxVector4 moved = chainSub3(n->getPos(), n->mPrevPos);
        VxVector4 v;
        if (!scaledForm)
            v = chainAdd3(mul3(moved, ratio * keep), g);
        else
            v = mul3(chainAdd3(mul3(moved, (1.0f - damp) * ratio), g), 1.0f / (1.0f + damp));
        v = chainAdd3(chainXyz(v), force);
        // The old position is taken before the move, so the displacement made now is what the next
        // sub-step reads as velocity, together with the corrections the solving passes make to the
        // position alone.
        n->mPrevPos = chainXyz(n->getPos());
        if (hasForce(FORCE_LIMIT)) {
            const f32 l2 = vxLengthSq3(v);
            // Displacements are capped at mLimitForce times the sub-step time by shortening them
            // along their own direction. Comparing squares saves the root for nodes under the cap,
            // and a zero displacement is kept out of the division.
            if (l2 != 0.0f && l2 > limit * limit) v = mul3(v, limit / std::sqrt(l2));
        }
        n->movePos(v);
    }
}

// ---- Group: lengths and angles ----

void uCnsTinyChain::cChainGroup::solveLengths() {
    const bool tipFirst = hasForce(FORCE_TIP_FIRST);
    for (u32 k = 1; k < mNodeNum; ++k) {
        // From the root the pairs run 1, 2, 3; tip first with four nodes they run 3, 2, 1. The
        // order matters because each pair starts from positions the pair before has already
        // changed.
        const u32 i = tipFirst ? mNodeNum - k : k;
        cChainNode* a = node(i - 1);
        cChainNode* b = node(i);
        const VxVector4 d = chainSub3(a->getPos(), b->getPos());
        const f32 rest = a->mRestLength;
        const f32 den = vxLengthSq3(d) + rest * rest;
        // This approximates the length error without a square root: c is 0 at the rest length,
        // negative when stretched and positive when squeezed. For rest 1 and a distance of 1.1, c
        // is 1 / 2.21 - 0.5 = -0.0475; both ends move by that share of d, which leaves about
        // 0.9955.
        const f32 c = den > 0.0f ? rest * rest / den - 0.5f : 0.0f;
        // A squeezed bone is left alone in this mode, so the chain can fold up like a string but
        // is still pulled back when stretched.
        if (hasForce(FORCE_STRETCH_ONLY) && !(c < 0.0f)) continue;
        const VxVector4 e = mul3(d, c * a->mElasticCoef);
        const VxVector4 e2 = mul3(e, 2.0f);
        const bool ap = !a->isFree(), bp = !b->isFree();
        if (ap && bp) continue;
        // When one end is pinned the other takes the whole correction, which is twice the half
        // share in e. With both pinned there is nothing to move.
        if (ap) {
            b->movePos(mul3(e2, -1.0f));
        } else if (bp) {
            a->movePos(e2);
        } else if (hasForce(FORCE_CHILD_ONLY)) {
            b->movePos(mul3(e2, -1.0f));
        } else {
            const f32 s = a->mMass + b->mMass;
            // Each end's share grows with the other's mass, so the lighter one moves further. With
            // masses 1 and 3, a gets 1.5 e and b gets 0.5 e, together the full 2 e; two masses of
            // 0 share evenly.
            const VxVector4 ea = s != 0.0f ? mul3(e, 2.0f * b->mMass / s) : e;
            const VxVector4 eb = s != 0.0f ? mul3(e, 2.0f * a->mMass / s) : e;
            if (!hasForce(FORCE_PARENT_KEEPS)) {
                a->movePos(ea);
                b->movePos(mul3(eb, -1.0f));
            } else if (!tipFirst) {
                // Here the position correction goes wholly to the child, yet the velocity is still
                // shared by mass. Moving a's previous position back gives it the velocity of ea,
                // and b, moved by 2 e with its previous position shifted by ea, is left with a
                // change of just eb.
                a->mPrevPos = chainSub3(a->mPrevPos, ea);
                b->movePos(mul3(e2, -1.0f));
                b->mPrevPos = chainSub3(b->mPrevPos, ea);
            }
        }
    }
}

void uCnsTinyChain::cChainGroup::solveAngles() {
    const uCnsTinyChain* c = mpChain;
    const uModel* model = c->getModel();
    VxMatrix f = mBaseMat;
    const bool worldLength = (c->mAttr & ATTR_WORLD_LENGTH) != 0;
    auto normalizeRows = [&]() {
        for (int r = 0; r < 3; ++r) vxSetRow(f, r, normalizeGuarded4(vxRow(f, r)));
    };
    if (!worldLength) {
        // The frame's rows must have unit length, since dot products with the limit axes are read
        // as lengths below. The model's scale is therefore divided out; the epsilon keeps an axis
        // scaled to 0 from dividing by zero.
        if (c->mNonUniformScale && model) {
            const f32 s[3] = {model->mScale.x + kVxEpsilon, model->mScale.y + kVxEpsilon, model->mScale.z + kVxEpsilon};
            for (int r = 0; r < 3; ++r) vxSetRow(f, r, vxScale(vxRow(f, r), 1.0f / s[r]));
        } else if (c->mScaled && c->mModelScale != 0.0f) {
            for (int r = 0; r < 3; ++r) vxSetRow(f, r, vxScale(vxRow(f, r), 1.0f / c->mModelScale));
        }
    } else {
        normalizeRows();
    }
    // This is the share of a correction that is also applied to the previous position, where it
    // adds no velocity. Without reflection it is 1 and bones stop dead at the limit; with a
    // product of 0.3 it is 0.7, and 30% of the correction stays as rebound.
    const f32 k = 1.0f - c->mReflectScaling * mReflectCoef;
    const bool startPinned = hasForce(FORCE_CHILD_ONLY);
    for (u32 i = 1; i < mNodeNum; ++i) {
        cChainNode* a = node(i - 1);
        cChainNode* b = node(i);
        if (worldLength) normalizeRows();
        const u8 mode = a->mAngleMode;
        if (mode != 0) {
            const VxVector4 ax = mul4(vxRow(a->mAngleAxis, 0), f);
            const VxVector4 ay = mul4(vxRow(a->mAngleAxis, 1), f);
            const VxVector4 az = mul4(vxRow(a->mAngleAxis, 2), f);
            const VxVector4 d = chainSub3(b->getPos(), a->getPos());
            // The bone is expressed in the limit's own axes, with x as the middle of the cone.
            // Mode 2 drops the z part, which confines the bone to the plane of x and y.
            VxVector4 l{vxDot3(d, ax), vxDot3(d, ay), vxDot3(d, az), 0.0f};
            if (mode == 2) l.z = 0.0f;
            const f32 len = vxLength3(l);
            if (len <= kVxEpsilon) continue;  // no correction and no frame advance
            bool correct = true;
            VxVector4 target = l;
            if (l.x / len >= a->mAngleLimitCos) {
                // Inside the cone, mode 1 has nothing to do. Mode 2 still corrects, because the
                // target has lost its z part and the bone has to be brought back into the plane.
                correct = mode == 2;
            } else {
                f32 y = l.y / len, z = l.z / len;
                // The sideways part is rescaled to the sine of the half angle and x set to the
                // cosine, which puts the bone on the rim on the side it was leaning to. With a
                // half angle of 30 degrees, a bone leaning 60 towards y goes from (0.5, 0.866) to
                // (0.866, 0.5). The epsilon covers a bone pointing straight backwards.
                const f32 scale = a->mAngleLimitSin / (std::sqrt(y * y + z * z) + kVxEpsilon);
                y *= scale, z *= scale;
                const f32 r = hasForce(FORCE_PARENT_KEEPS) ? a->mRestLength : len;
                target = {a->mAngleLimitCos * r, y * r, z * r, 0.0f};
            }
            if (correct) {
                const VxVector4 want = chainAdd3(chainAdd3(mul3(ax, target.x), mul3(ay, target.y)), mul3(az, target.z));
                const VxVector4 corr = chainSub3(want, d);
                if (a->isFree() && !startPinned) {
                    if (b->isFree()) {
                        const f32 s = a->mMass + b->mMass;
                        // The correction is shared crosswise by mass, as for lengths, and the two
                        // ends move opposite ways, so the bone turns about a point between them.
                        // If only one end may move, it gets the whole correction.
                        const f32 wa = s != 0.0f ? b->mMass / s : 0.5f;
                        const f32 wb = s != 0.0f ? a->mMass / s : 0.5f;
                        a->movePos(mul3(corr, -wa));
                        b->movePos(mul3(corr, wb));
                        a->mPrevPos = chainSub3(a->mPrevPos, mul3(corr, wa * k));
                        b->mPrevPos = chainAdd3(chainXyz(b->mPrevPos), mul3(corr, wb * k));
                    } else {
                        a->movePos(mul3(corr, -1.0f));
                        a->mPrevPos = chainSub3(a->mPrevPos, mul3(corr, k));
                    }
                } else if (b->isFree()) {
                    b->movePos(corr);
                    b->mPrevPos = chainAdd3(chainXyz(b->mPrevPos), mul3(corr, k));
                }
                // Records on the bone's first node that its limit took effect in this frame;
                // beginStep clears the flags.
                a->mHitFlags |= 0x08u;
            }
        }
        if (i + 1 < mNodeNum) {
            // The frame is turned by the arc from the rest direction to where the bone points
            // after the correction, so the next bone's limit is measured from this bone and not
            // from the root. The last bone has no successor and needs no turn.
            const VxVector4 r = chainXyz(rotRows(a->mRestDir, f));
            const VxVector4 d = chainSub3(b->getPos(), a->getPos());
            const f32 l2 = vxLengthSq3(d);
            VxVector4 q{0, 0, 0, 1};
            if (l2 > kVxEpsilon) q = chainShortestArc(r, mul3(d, 1.0f / std::sqrt(l2)));
            const VxMatrix qm = quaternionToMatrix(q);
            for (int row = 0; row < 4; ++row) vxSetRow(f, row, turnRow(vxRow(f, row), qm));
        }
    }
}

// ---- Group: joint output ----

void uCnsTinyChain::cChainGroup::orientNodes() {
    if (!mAttached || mNodeNum == 0) return;
    const uCnsTinyChain* c = mpChain;
    const uModel* model = c->getModel();
    const bool nonUniform = c->mNonUniformScale && (c->mAttr & ATTR_NON_UNIFORM) && model;
    const VxVector4 s = nonUniform
        ? VxVector4{model->mScale.x + kVxEpsilon, model->mScale.y + kVxEpsilon, model->mScale.z + kVxEpsilon, 0.0f}
        : VxVector4{1, 1, 1, 0};
    VxVector4 f[3] = {vxRow(mBaseMat, 0), vxRow(mBaseMat, 1), vxRow(mBaseMat, 2)};
    if (nonUniform)
        for (auto& row : f) row = normalizeGuarded4(row);
    for (u32 i = 1; i < mNodeNum; ++i) {
        cChainNode* a = node(i - 1);
        cChainNode* b = node(i);
        VxVector4 d = chainSub3(b->getPos(), a->getPos());
        // Directions are compared with the model's scale taken out, since an uneven scale would
        // bend the angles. The scale is multiplied back into the finished axes after the loop.
        if (nonUniform) d = {d.x / s.x, d.y / s.y, d.z / s.z, 0.0f};
        const f32 len = vxLength3(d);
        // The current length goes on the bone's end node, while the rest length lives on its start
        // node. applyNode reads it there to stretch that joint's offset.
        b->mCurLength = len;
        if (len <= kVxEpsilon) {
            // A bone of no length has no direction; the identity lets the node take over the axes
            // of the one before it.
            a->mRotQuat = {0, 0, 0, 1};
        } else {
            VxVector4 r =
                vxAdd(vxAdd(vxScale(f[0], a->mRestDir.x), vxScale(f[1], a->mRestDir.y)), vxScale(f[2], a->mRestDir.z));
            // The base rows still carry the model's scale, so the rest direction turned by them is
            // not of unit length, which the arc computation requires.
            if (!nonUniform && c->mScaled) r = normalizeGuarded3(r);
            d = mul3(d, 1.0f / len);
            if (!nonUniform && (c->mAttr & ATTR_WORLD_LENGTH)) {
                d = normalizeGuarded3(d);
                r = normalizeGuarded3(r);
            }
            a->mRotQuat = chainShortestArc(r, d);
        }
        const VxMatrix q = quaternionToMatrix(a->mRotQuat);
        for (int row = 0; row < 3; ++row) {
            // The frame is turned in place and passed on, so each node's twist follows from its
            // predecessor by the shortest turn, and no extra roll comes in along the chain.
            f[row] = turnRow(f[row], q);
            vxSetRow(a->mMat, row, f[row]);
        }
    }
    if (nonUniform)
        for (u32 i = 0; i + 1 < mNodeNum; ++i)
            for (int row = 0; row < 3; ++row) {
                node(i)->mMat.m[row][0] *= s.x;
                node(i)->mMat.m[row][1] *= s.y;
                node(i)->mMat.m[row][2] *= s.z;
            }
    if (mNodeNum > 1) {
        cChainNode* last = node(mNodeNum - 1);
        // No bone starts at the last node, so it borrows the axes of the one before. With a rot
        // mode it keeps the axes it already has.
        if (last->mRotMode == 0) {
            for (int row = 0; row < 3; ++row) vxSetRow(last->mMat, row, vxRow(node(mNodeNum - 2)->mMat, row));
            last->mRotQuat = {0, 0, 0, 1};
        }
    }
}

void uCnsTinyChain::cChainGroup::applyNode(u32 index, uModel::Joint* joint, uModel* model) {
    uCnsTinyChain* c = mpChain;
    if (!c || !joint || index >= mNodeNum || (c->mAttr & ATTR_OFF)) return;
    cChainNode* n = node(index);
    if (!c->mEnable) {
        // While the chain is off, nodes can be kept on their animated joints, so that switching it
        // on again starts from the current pose and at rest.
        if (c->mAttr & ATTR_KEEP_NODES) {
            n->mMat = joint->mWorld;
            n->mPrevPos = chainXyz(vxRow(joint->mWorld, 3));
        }
        return;
    }
    // A chain that updates itself lets the model's ordinary joint updates pass and writes only
    // inside the one that movePassB starts.
    if ((c->mAttr & ATTR_OWN_UPDATE) && !c->mInOwnUpdate) return;
    // The first node to be applied in a frame runs the step for the whole chain, all groups
    // included. step sets mStepDone at once, so the nodes applied after it only read the results.
    if (c->mStepDone == 0 && !(c->mAttr & ATTR_NO_STEP_FROM_APPLY)) c->step(model);
    const f32 w = c->mBlendWeight;
    if (w == 1.0f) {
        // At full weight the node's matrix replaces the joint's outright, and after a frame
        // without a step the anchor's movement is added on top.
        joint->mWorld = n->mMat;
        if (mRootOffset.w == 0.0f) vxSetRow(joint->mWorld, 3, vxAdd(vxRow(joint->mWorld, 3), mRootOffset));
        return;
    }
    if (w == 0.0f) return;
    const VxMatrix& parent = uConstraint::parentWorld(joint, model);
    const VxMatrix inv = c->mScaled ? cnsInverse(parent) : chainRigidInverse(parent);
    // Partial weights are blended in the parent joint's space, which may itself have just been
    // written by the chain. The bend between two bones is thus blended, and the joint stays
    // connected to its parent.
    const VxMatrix local = vxMul(n->mMat, inv);
    VxVector4 qs = normalizeGuarded4(quaternionFromMatrix(local));
    const VxVector4 qa = joint->mQuat;
    // q and -q are the same rotation; flipping the sign when the dot product is negative makes the
    // blend take the shorter way round.
    if (vxDot4(qs, qa) < 0.0f) qs = vxScale(qs, -1.0f);
    const VxVector4 q = normalizeGuarded4(vxAdd(qa, vxScale(vxSub(qs, qa), w)));
    VxMatrix m = quaternionToMatrix(q);
    for (int r = 0; r < 3; ++r) m.m[r][3] = 0.0f;
    VxVector4 t = chainXyz(joint->mTrans);
    if (index > 0 && !(c->mAttr & ATTR_WORLD_LENGTH)) {
        f32 len = vxLength3(joint->mTrans);
        if (!isNonUniformJointMode()) len *= c->mModelScale;
        // The offset is stretched by the weighted part of the length change. For a current length
        // of 1.2, an animated one of 1.0 and weight 0.5, the factor is 0.2 * 0.5 + 1 = 1.1. With
        // uneven scale the current length was already measured with the scale removed, so
        // mModelScale is left out.
        t = mul3(t, (n->mCurLength / (len + kVxEpsilon) - 1.0f) * w + 1.0f);
    }
    // With world lengths the bone keeps its animated length.
    vxSetRow(m, 3, {t.x, t.y, t.z, 1.0f});
    joint->mWorld = vxMul(m, parent);
}

void uCnsTinyChain::cChainGroup::shiftNodes(const VxVector4& shift) {
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        // Both positions move together, so the shift does not count as velocity.
        n->movePos(shift);
        n->mPrevPos = chainAdd3(n->mPrevPos, shift);
    }
}

// ---- Group: collision responses ----

void uCnsTinyChain::cChainGroup::applyReflection(const VxVector4& position, VxVector4* prevPosition,
                                                 const VxVector4& push) const {
    if (mReflectCoef == 0.0f) return;
    // Only a node moving against the push bounces; one already on its way out keeps its velocity.
    // This must run before the push is added to the position, since the new previous position
    // already allows for it.
    if (!(vxDot3(chainSub3(position, *prevPosition), push) < 0.0f)) return;
    const VxVector4 n = vxNormalize3(push);
    const VxVector4 u = chainSub3(*prevPosition, position);
    // u is the velocity reversed, split along and across the contact normal. Once the push has
    // been added, the node keeps its sliding part and leaves with r times its approach speed: a
    // velocity of (3, -4, 0) against a floor with r = 0.5 becomes (3, 2, 0).
    const VxVector4 un = mul3(n, vxDot3(u, n));
    const VxVector4 ut = chainSub3(u, un);
    const f32 r = mpChain->mReflectScaling * mReflectCoef;
    *prevPosition = chainXyz(chainSub3(chainAdd3(chainAdd3(chainXyz(position), push), ut), mul3(un, r)));
}

void uCnsTinyChain::cChainGroup::applyFriction(const VxVector4& position, VxVector4* prevPosition,
                                               const VxVector4& push) const {
    if (mFrictionCoef == 0.0f) return;
    const VxVector4 v = chainSub3(position, *prevPosition);
    const f32 v2 = vxLengthSq3(v), p2 = vxLengthSq3(push);
    // Both values are squares; tiny motions and pushes are left out, since their directions would
    // be mostly rounding noise.
    if (!(v2 > 0.001f && p2 > 0.001f)) return;
    const f32 vl = std::sqrt(v2);
    const VxVector4 vu = mul3(v, 1.0f / vl);
    const VxVector4 n = mul3(push, 1.0f / std::sqrt(p2));
    // s falls to 0 as the motion lines up with the normal, so a head-on hit gets no friction and a
    // grazing one gets it in full.
    const f32 s = 1.0f - std::fabs(vxDot3(n, vu));
    if (!(s > 0.001f)) return;
    // The double cross product points against the sliding direction. Moving the previous position
    // away from it shortens the velocity: sliding at 2 along a floor with a coefficient of 0.25
    // moves it forward 0.5 and leaves 1.5.
    const VxVector4 t = vxNormalize3(vxCross3(vxCross3(vu, n), n));
    *prevPosition = chainSub3(*prevPosition, mul3(t, mFrictionCoef * s * vl));
}

void uCnsTinyChain::cChainGroup::respondNodeHit(cChainNode* n, const VxVector4& push) {
    if (!n->isFree()) return;
    // The order is fixed: the reflection is worked out from the position before the push, the
    // friction from the one after it.
    applyReflection(n->getPos(), &n->mPrevPos, push);
    n->movePos(push);
    applyFriction(n->getPos(), &n->mPrevPos, push);
}

namespace {

// The shares of a push between the two ends of a segment by their distance
// from the contact point; false when neither moves.
bool segmentWeights(const VxVector4& a, const VxVector4& b, f32 radiusSq, const VxVector4* point, f32* wa, f32* wb) {
    *wa = *wb = 1.0f;
    // Without a contact point both weights stay at 1, and each end later receives half of the
    // push.
    if (!point) return true;
    *wa = std::max(vxLengthSq3(chainSub3(*point, a)) - radiusSq, 0.0f);
    *wb = std::max(vxLengthSq3(chainSub3(*point, b)) - radiusSq, 0.0f);
    // Both weights are 0 only when the contact lies within the radius of both ends. Their sum is
    // the divisor in the callers, so the bone is left alone then.
    if (*wa == 0.0f && *wb == 0.0f) return false;
    *wa = std::min(*wa, 1.0f);
    *wb = std::min(*wb, 1.0f);
    return true;
}

}  // namespace

void uCnsTinyChain::cChainGroup::respondSegmentHit(cChainNode* a, cChainNode* b, f32 radiusSq, const VxVector4& push,
                                                   const VxVector4* point) {
    f32 wa, wb;
    if (!segmentWeights(a->getPos(), b->getPos(), radiusSq, point, &wa, &wb)) return;
    const f32 sum = wa + wb;
    if (a->isFree()) {
        // The weights are used crosswise, so the end nearer to the contact gets more of the push.
        // If the point is within the radius of a, wa is 0 and a takes all of it, while b does not
        // move.
        const VxVector4 m = mul3(push, wb / sum);
        applyReflection(a->getPos(), &a->mPrevPos, m);
        a->movePos(m);
        applyFriction(a->getPos(), &a->mPrevPos, m);
    }
    if (b->isFree()) {
        const VxVector4 m = mul3(push, wa / sum);
        applyReflection(b->getPos(), &b->mPrevPos, m);
        b->movePos(m);
        applyFriction(b->getPos(), &b->mPrevPos, m);
    }
}

void uCnsTinyChain::cChainGroup::separateNodes(cChainNode* a, cChainNode* b, f32 radiusSq, const VxVector4& push,
                                               const VxVector4* point) {
    f32 wa, wb;
    if (!segmentWeights(a->getPos(), b->getPos(), radiusSq, point, &wa, &wb)) return;
    const f32 sum = wa + wb;
    // Only positions are changed here, without reflection or friction, so the push turns into
    // velocity at the next prediction.
    if (a->isFree()) a->movePos(mul3(push, wb / sum));
    if (b->isFree()) b->movePos(mul3(push, wa / sum));
}

// ---- Group: model collision ----

void uCnsTinyChain::cChainGroup::collideSphere(u32 index) {
    const rChainCollision* shapes = mpChain->getModelColShapes();
    if (!shapes || index >= mNodeNum) return;
    cChainNode* n = node(index);
    VxSphere sphere{};
    // The sphere is set up once before the loop, so the push from each shape is measured from the
    // position the node had on entry, and the pushes add up.
    sphere.pos = n->getPos();
    sphere.r = n->mR;
    for (u32 k = 0; k < shapes->getInfoNum(); ++k) {
        VxContact ct;
        bool hit = false;
        // 0 is a sphere, 1 a capsule and 3 a box; a shape of another kind is passed over. The
        // builders place the shape from the current joints on each call and return false when the
        // model or the shape list is not there.
        switch (shapes->mInfo[k].mColShape) {
            case 0: {
                VxSphere s{};
                hit = mpChain->buildColSphere(k, &s) && collideSphereSphere(sphere, s, &ct);
                break;
            }
            case 1: {
                VxCapsule cap{};
                hit = mpChain->buildColCapsule(k, &cap) && collideSphereCapsule(sphere, cap, &ct);
                break;
            }
            case 3: {
                VxOBB box{};
                hit = mpChain->buildColBox(k, &box) && collideSphereOBB(sphere, box, &ct);
                break;
            }
            default: break;
        }
        if (!hit) continue;
        n->mHitFlags |= 0x02u;
        respondNodeHit(n, mul3(ct.normal, ct.depth));
    }
}

void uCnsTinyChain::cChainGroup::collideSegment(u32 index) {
    const rChainCollision* shapes = mpChain->getModelColShapes();
    // A capsule needs a node after it, so the last node has none. The radius of the first node
    // holds for the full length of the bone.
    if (!shapes || index + 1 >= mNodeNum) return;
    cChainNode* a = node(index);
    cChainNode* b = node(index + 1);
    VxCapsule cap{chainXyz(a->getPos()), chainXyz(b->getPos()), a->mR};
    const f32 radiusSq = a->mR * a->mR;
    for (u32 k = 0; k < shapes->getInfoNum(); ++k) {
        VxContact ct;
        bool hit = false;
        VxVector4 axis{0, 0, 0, 0};
        switch (shapes->mInfo[k].mColShape) {
            case 0: {
                VxSphere s{};
                hit = mpChain->buildColSphere(k, &s) && collideCapsuleSphere(cap, s, &ct);
                // The nearest point on the bone's axis says where along the bone the hit fell, and
                // from that respondSegmentHit shares the push between the two ends. For a box, the
                // point nearest to its centre is used.
                if (hit) axis = closestOnSegment(cap.p0, cap.p1, s.pos);
                break;
            }
            case 1: {
                VxCapsule other{};
                hit = mpChain->buildColCapsule(k, &other) && collideCapsuleCapsule(cap, other, &ct);
                if (hit) axis = closestToSegment(cap.p0, cap.p1, other.p0, other.p1);
                break;
            }
            case 3: {
                VxOBB box{};
                hit = mpChain->buildColBox(k, &box) && collideCapsuleOBB(cap, box, &ct);
                if (hit) axis = closestOnSegment(cap.p0, cap.p1, vxRow(box.coord, 3));
                break;
            }
            default: break;
        }
        if (!hit) continue;
        a->mHitFlags |= 0x02u;
        // The contact point on the capsule's surface.
        const VxVector4 point = chainAdd3(axis, mul3(ct.normal, cap.r));
        respondSegmentHit(a, b, radiusSq, mul3(ct.normal, ct.depth), &point);
    }
}

void uCnsTinyChain::cChainGroup::collideModel() {
    for (u32 i = 0; i < mNodeNum; ++i) {
        const cChainNode* n = node(i);
        if (n->mR == 0.0f) continue;
        if (n->ShapeObject == 1)
            collideSphere(i);
        else if (n->ShapeObject == 2)
            collideSegment(i);
    }
}

// ---- Group: node against node ----

void uCnsTinyChain::cChainGroup::collideSelf() {
    if (mNodeNum <= 2) return;
    // Testing starts two nodes further on, because neighbours joined by a bone would be found
    // touching all the time. Looking only at later nodes means that each pair comes up once.
    for (u32 i = 0; i + 2 < mNodeNum; ++i) {
        cChainNode* n = node(i);
        if (!(n->mR > 0.0f)) continue;
        if (n->ShapeObject == 1)
            collideNodeSphere(n, this, i + 2, mNodeNum);
        else if (n->ShapeObject == 2 && i != mNodeNum - 3)
            collideNodeCapsule(n, node(i + 1), this, i + 2, mNodeNum);
    }
}

void uCnsTinyChain::cChainGroup::collideGroup(cChainGroup* other) {
    if (!other) return;
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        if (!(n->mR > 0.0f)) continue;
        if (n->ShapeObject == 1)
            collideNodeSphere(n, other, 0, other->mNodeNum);
        else if (n->ShapeObject == 2 && i + 1 < mNodeNum)
            collideNodeCapsule(n, node(i + 1), other, 0, other->mNodeNum);
    }
}

namespace {

// One node-against-node contact: the testing side (a sphere node, or the
// capsule from node to next) and list entry j (a sphere, or the capsule to
// entry j + 1) share the push by their masses.
void answerPair(uCnsTinyChain::cChainNode* n, uCnsTinyChain::cChainNode* next, uCnsTinyChain::cChainNode* e,
                uCnsTinyChain::cChainNode* eNext, f32 eRadius, const VxContact& ct, const VxVector4& point) {
    using G = uCnsTinyChain::cChainGroup;
    n->mHitFlags |= 0x01u;
    e->mHitFlags |= 0x01u;
    const f32 sum = n->mMass + e->mMass;
    // The share is taken from the other side's mass, so the lighter side gives way more: with
    // masses 1 and 3, n moves three quarters of the depth and e the remaining quarter. Two masses
    // of 0 split it evenly.
    const f32 share = sum != 0.0f ? e->mMass / sum : 0.5f;
    const VxVector4 mine = mul3(ct.normal, ct.depth * share);
    if (!next) {
        if (n->isFree()) n->movePos(mine);
    } else {
        // A side that is a bone passes its part on to its two ends according to where the contact
        // lies; a side that is a single node moves as a whole, if it is free.
        G::separateNodes(n, next, n->mR * n->mR, mine, &point);
    }
    const VxVector4 theirs = mul3(ct.normal, -ct.depth * (1.0f - share));
    if (!eNext) {
        if (e->isFree()) e->movePos(theirs);
    } else {
        G::separateNodes(e, eNext, eRadius * eRadius, theirs, &point);
    }
}

}  // namespace

void uCnsTinyChain::cChainGroup::collideNodeSphere(cChainNode* n, cChainGroup* list, u32 first, u32 count) {
    const f32 ms = mpChain->mModelScale;
    VxSphere sphere{};
    sphere.pos = chainXyz(n->getPos());
    sphere.r = n->mR * ms;
    for (u32 j = first; j < count; ++j) {
        cChainNode* e = list->node(j);
        if (!(e->mR > 0.0f)) continue;
        const f32 er = e->mR * ms;
        VxContact ct;
        if (e->ShapeObject == 1) {
            VxSphere s{};
            s.pos = chainXyz(e->getPos());
            s.r = er;
            if (!collideSphereSphere(sphere, s, &ct)) continue;
            answerPair(n, nullptr, e, nullptr, er, ct, chainAdd3(sphere.pos, mul3(ct.normal, sphere.r)));
        } else if (e->ShapeObject == 2 && j + 1 < count) {
            // An entry that is a bone needs its end node inside the tested range, so a capsule on
            // the last node is skipped.
            const VxCapsule cap{chainXyz(e->getPos()), chainXyz(list->node(j + 1)->getPos()), er};
            if (!collideSphereCapsule(sphere, cap, &ct)) continue;
            answerPair(n, nullptr, e, list->node(j + 1), er, ct, chainAdd3(sphere.pos, mul3(ct.normal, sphere.r)));
        }
    }
}

void uCnsTinyChain::cChainGroup::collideNodeCapsule(cChainNode* n, cChainNode* next, cChainGroup* list, u32 first,
                                                    u32 count) {
    const f32 ms = mpChain->mModelScale;
    const VxCapsule mine{chainXyz(n->getPos()), chainXyz(next->getPos()), n->mR};
    for (u32 j = first; j < count; ++j) {
        cChainNode* e = list->node(j);
        if (!(e->mR > 0.0f)) continue;
        const f32 er = e->mR * ms;
        VxContact ct;
        VxVector4 axis;
        // Stays null for a sphere entry, which tells answerPair to move that node alone.
        cChainNode* eNext = nullptr;
        if (e->ShapeObject == 1) {
            VxSphere s{};
            s.pos = chainXyz(e->getPos());
            s.r = er;
            if (!collideCapsuleSphere(mine, s, &ct)) continue;
            axis = closestOnSegment(mine.p0, mine.p1, s.pos);
        } else if (e->ShapeObject == 2 && j + 1 < count) {
            eNext = list->node(j + 1);
            const VxCapsule cap{chainXyz(e->getPos()), chainXyz(eNext->getPos()), er};
            if (!collideCapsuleCapsule(mine, cap, &ct)) continue;
            axis = closestToSegment(mine.p0, mine.p1, cap.p0, cap.p1);
        } else {
            continue;
        }
        answerPair(n, next, e, eNext, er, ct, chainAdd3(axis, mul3(ct.normal, mine.r)));
    }
}

// ---- Group: the collision system ----

void uCnsTinyChain::cChainGroup::refreshColNode() {
    if (mShapeDirty) {
        mShapeDirty = 0;
        // The parts are listed in node order because onCollisionHit takes a part's number as the
        // node's index. A node without a shape therefore adds an empty part to hold its place; the
        // last node can be left out as nothing follows it.
        mColNode.clearGeometry();
        for (u32 j = 0; j < mNodeNum; ++j) {
            cChainNode* n = node(j);
            if (n->ShapeObject == 1)
                mColNode.addGeometry(&n->mSphere, false);
            else if (n->ShapeObject == 2) {
                // The last node has no segment and adds no part.
                if (j + 1 < mNodeNum) mColNode.addGeometry(&n->mCapsule, false);
            } else
                mColNode.addGeometry(nullptr, false);
        }
    }
    mColNode.Group = mColGroup;
    mColNode.Attribute = mColAttribute;
    mColNode.setHitListener(this, nullptr);
    // The listed geometry belongs to the nodes, so the list itself can stay while the shapes are
    // moved to the current positions here. The collected pushes are cleared at the same time, for
    // both ends of a bone.
    for (u32 j = 0; j < mNodeNum; ++j) {
        cChainNode* n = node(j);
        const VxVector4 p = n->getPos();
        if (n->ShapeObject == 1) {
            n->mColPush = {0, 0, 0, 0};
            n->mSphere.mSphere.pos = {p.x, p.y, p.z, n->mR};
        } else if (n->ShapeObject == 2 && j + 1 < mNodeNum) {
            cChainNode* next = node(j + 1);
            n->mColPush = next->mColPush = {0, 0, 0, 0};
            n->mCapsule.mCapsule = {chainXyz(p), chainXyz(next->getPos()), n->mR};
        }
    }
}

void uCnsTinyChain::cChainGroup::applySystemPushes() {
    for (u32 j = 0; j < mNodeNum; ++j) {
        cChainNode* n = node(j);
        // The flag is set by onCollisionHit. Hits are first added up in mColPush and then answered
        // once, so the order in which they were reported makes no difference to the position.
        if (!(n->mHitFlags & 0x20u)) continue;
        applyReflection(n->getPos(), &n->mPrevPos, n->mColPush);
        n->movePos(n->mColPush);
        if (mFrictionCoef != 0.0f) applyFriction(n->getPos(), &n->mPrevPos, n->mColPush);
        n->mColPush = {0, 0, 0, 0};
    }
}

void uCnsTinyChain::cChainGroup::collideSystem() {
    sCollision::System* system = sCollision::getInstance();
    // Only once the collision system has built this frame's lists.
    if (!system || system->mCollider.mStepIndex == 0) return;
    refreshColNode();
    // Hits found by this call go to onCollisionHit, which only collects them. The nodes themselves
    // are moved afterwards, so the shapes under test do not shift during the query.
    system->mCollider.checkNode(&mColNode, mColType, 0, mpChain,
                                static_cast<sCollision::ColliderEventCallback>(&uCnsTinyChain::onCollisionHit), 0, 3);
    applySystemPushes();
}

// ---- Group: scroll ----

void uCnsTinyChain::cChainGroup::collideScroll() {
    // The flat ground replaces the scene query altogether; with it no collision system is needed.
    if (mpChain->mAttr & ATTR_GROUND_PLANE) {
        collideGroundPlane();
        return;
    }
    sCollision::System* system = sCollision::getInstance();
    if (!system) return;
    const sCollision::Param& param = mpChain->mColParam;
    const bool gather = (getAttrCollision() & COL_GATHER) != 0;
    sCollision::SbcInfoList list;
    list.clear();
    if (gather) {
        // One query gathers the faces near every free node's motion.
        bool any = false;
        VxAABB box{};
        for (u32 i = 0; i < mNodeNum; ++i) {
            const cChainNode* n = node(i);
            if (!n->isFree() || n->mR == 0.0f) continue;
            const VxVector4 r{n->mR, n->mR, n->mR, 0.0f};
            const VxVector4 pos = chainXyz(n->getPos());
            // The box covers the node both where the sub-step began and where it is now, so that a
            // face crossed between the two is in the list as well.
            const VxVector4 lo = vxMin3(chainSub3(pos, r), chainSub3(n->mStartPos, r));
            const VxVector4 hi = vxMax3(chainAdd3(pos, r), chainAdd3(n->mStartPos, r));
            box.minpos = any ? chainXyz(vxMin3(box.minpos, lo)) : chainXyz(lo);
            box.maxpos = any ? chainXyz(vxMax3(box.maxpos, hi)) : chainXyz(hi);
            any = true;
        }
        if (any) {
            VxGeomAABB shape;
            shape.mAABB = box;
            system->checkShape(shape, &list, param);
        }
    }
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        if (!gather && n->mR == 0.0f) continue;
        const VxVector4 pos = chainXyz(n->getPos());
        VxVector4 target = pos;
        if (n->ShapeScroll == 1) {
            VxSphere sphere;
            // The shape is given relative to the moving point, hence centred at the origin, with
            // the radius in w. The sweep runs from mStartPos and rewrites target to the place the
            // node can reach.
            sphere.pos = VxVector4{0.0f, 0.0f, 0.0f, n->mR};
            const u32 hit = gather ? system->sweepSphereInList(target, n->mStartPos, sphere, &list, param)
                                   : system->sweepSphere(target, n->mStartPos, sphere, param);
            if (!hit) continue;
            n->mHitFlags |= 0x04u;
            // The push is the way from the wanted position back to the reachable one, and it goes
            // through the same reflection and friction as other hits.
            respondNodeHit(n, chainSub3(target, pos));
        } else if (n->ShapeScroll == 2 && i + 1 < mNodeNum) {
            cChainNode* next = node(i + 1);
            // The bone's far end is stated as an offset from its near end, so the capsule is swept
            // as a rigid piece along the first node's path.
            const VxCapsule capsule{{0, 0, 0, 0}, chainSub3(next->getPos(), pos), n->mR};
            const u32 hit = gather ? system->sweepCapsuleInList(target, n->mStartPos, capsule, &list, param)
                                   : system->sweepCapsule(target, n->mStartPos, capsule, param);
            if (!hit) continue;
            n->mHitFlags |= 0x04u;
            // The sweep gives no contact point along the bone, so null is passed and both ends
            // share the push equally.
            respondSegmentHit(n, next, n->mR * n->mR, chainSub3(target, pos), nullptr);
        }
    }
    if (gather) list.release();
}

void uCnsTinyChain::cChainGroup::collideGroundPlane() {
    const f32 ground = mpChain->mGroundLevel;
    for (u32 i = 0; i < mNodeNum; ++i) {
        cChainNode* n = node(i);
        if (n->mR == 0.0f) continue;
        // A node at height 0.3 with radius 0.5 over ground 0 has its lowest point at -0.2 and is
        // pushed up by 0.2.
        const f32 bottom = n->getPos().y - n->mR;
        if (n->ShapeScroll == 1) {
            if (bottom < ground) {
                n->mHitFlags |= 0x04u;
                respondNodeHit(n, {0.0f, ground - bottom, 0.0f, 0.0f});
            }
        } else if (n->ShapeScroll == 2 && i + 1 < mNodeNum) {
            if (bottom < ground) {
                n->mHitFlags |= 0x04u;
                n->mMat.m[3][1] = ground;
            }
            cChainNode* next = node(i + 1);
            if (next->getPos().y - n->mR < ground) {
                n->mHitFlags |= 0x04u;
                next->mMat.m[3][1] = ground;
            }
        }
    }
}

// ---- The unit ----

uCnsTinyChain::uCnsTinyChain() { mPrevEnable = mEnable ? 1 : 0; }

uCnsTinyChain::~uCnsTinyChain() {
    // Only the two resources carry a reference held by this unit; the models and the trans parent
    // are plain pointers that move drops when they go inactive.
    if (mpChainResource) mpChainResource->release();
    if (mpModelColRes) mpModelColRes->release();
    freeDepend();
}

void uCnsTinyChain::freeDepend() {
    if (mpDependJoints) vxObjectFree(&uCnsTinyChain::DTI, mpDependJoints);
    mpDependJoints = nullptr;
    // The count goes to 0 with the array, so getDependJoint turns down any index while there is no
    // list.
    mDependNum = 0;
}

void uCnsTinyChain::registerProperties(VxPropertyList* list) {
    uCnsGroup::registerProperties(list);
    using C = uCnsTinyChain;
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr);
    list->addMember<VX_TYPE_F32>(this, "mGravityScaling", &mGravityScaling);
    list->addMember<VX_TYPE_F32>(this, "mGlobalDamping", &mGlobalDamping);
    list->addMember<VX_TYPE_F32>(this, "mGlobalTransForceCoef", &mGlobalTransForceCoef);
    list->addMember<VX_TYPE_F32>(this, "mSpringScaling", &mSpringScaling);
    list->addMember<VX_TYPE_F32>(this, "mWindScaling", &mWindScaling);
    list->addMember<VX_TYPE_F32>(this, "mReflectScaling", &mReflectScaling);
    list->addMember<VX_TYPE_F32>(this, "mGroundLevel", &mGroundLevel);
    list->addEvent<&C::restartEvent>(this, "Restart");
    list->addEvent<&C::warpEvent>(this, "Warp");
    list->addEvent<&C::resetParamEvent>(this, "Reset Param");
    list->addMember<VX_TYPE_U32>(this, "mStabilizeNum", &mStabilizeNum);
    list->addMember<VX_TYPE_F32>(this, "mStepTime", &mStepTime);
    list->addMember<VX_TYPE_U8>(this, "mSolveStrNum", &mSolveStrNum);
    list->addMember<VX_TYPE_U8>(this, "mSolveAngNum", &mSolveAngNum);
    list->addMember<VX_TYPE_U8>(this, "mSolveSelColNum", &mSolveSelColNum);
    list->addMember<VX_TYPE_U8>(this, "mSolveChnColNum", &mSolveChnColNum);
    list->addMember<VX_TYPE_U8>(this, "mSolveMdlColNum", &mSolveMdlColNum);
    list->addMember<VX_TYPE_U8>(this, "mSolveScrColNum", &mSolveScrColNum);
    list->addEvent<&C::resetDependEvent>(this, "Reset Depned");
    list->addAccessor<VX_TYPE_CLASSREF, &C::getModelColProperty, &C::setModelCol>(this, "mpModelCol",
                                                                                  VxProperty::ATTR_REFERENCE);
    list->addAccessorCustom<&C::getModelColResProperty, &C::setModelColResProperty>(this, "mpModelColRes", "resource");
    list->addAccessor<VX_TYPE_CLASSREF, &C::getTransParentProperty, &C::setTransParent>(this, "mpTransParent",
                                                                                        VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_MATRIX44>(this, "mTransParentMat", &mTransParentMat);
    list->addMember<VX_TYPE_F32>(this, "mTransParentBlend", &mTransParentBlend);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLocalWind", &mLocalWind);
    list->addMember<VX_TYPE_U32>(this, "mWindNum", &mWindNum);
    list->addIndexedAccessor<VX_TYPE_U32, &C::getWindCycle, &C::setWindCycle, &C::windSlotCount>(this, "mWindCycle");
    list->addIndexedAccessor<VX_TYPE_VECTOR3, &C::getWindAmp, &C::setWindAmp, &C::windSlotCount>(this, "mWindAmp");
}

void uCnsTinyChain::updateCollisionNodes() {
    sCollision::System* system = sCollision::getInstance();
    for (u32 g = 0; g < mGroupNum; ++g) {
        cChainGroup* grp = group(g);
        if (!grp->isAttached() || !(grp->colAttr() & COL_REGISTER)) continue;
        grp->refreshColNode();
        if (system) system->mCollider.addPassiveNode(&grp->mColNode, grp->mColType);
    }
}

void uCnsTinyChain::onCollisionHit(u32 code, nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject*,
                                   VxHitResult* hit, u32, s32, s32 nodeGeometry, s32, s32) {
    // Only the event with code 0 counts, and the node has to belong to a chain group, which
    // refreshColNode arranges by naming the group as listener.
    if (code != 0 || !node || !hit || !node->Owner || !node->Owner->isKindOf(&cChainGroup::DTI)) return;
    auto* grp = static_cast<cChainGroup*>(node->Owner);
    if (nodeGeometry < 0 || static_cast<u32>(nodeGeometry) >= grp->getNodeNum()) return;
    const u32 i = static_cast<u32>(nodeGeometry);
    cChainNode* n = grp->node(i);
    n->mHitFlags |= 0x20u;
    const VxVector4 v = mul3(hit->normal, hit->separation);
    if (n->ShapeObject == 1) {
        n->mColPush = chainSub3(n->mColPush, v);
    } else if (n->ShapeObject == 2) {
        if (i + 1 < grp->getNodeNum()) {
            cChainNode* next = grp->node(i + 1);
            // A hit on a bone pushes both of its ends by the same amount. The flag has to be set
            // on the far end too, or applySystemPushes would pass over it.
            next->mColPush = chainSub3(next->mColPush, v);
            next->mHitFlags |= 0x20u;
        }
        n->mColPush = chainSub3(n->mColPush, v);
    }
}

void uCnsTinyChain::setModelCol(uModel* model) {
    mpModelCol = model;
    // Only the model's y scale is read, and only at this moment; a null model gives 1.
    mModelColScale = model ? model->mScale.y : 1.0f;
}

void uCnsTinyChain::setModelColRes(cResource* resource) {
    if (resource == mpModelColRes) return;
    // The new reference is taken before the old one is given up, so a refusal leaves the present
    // resource in place.
    if (resource && !resource->addRef()) return;
    if (mpModelColRes) mpModelColRes->release();
    mpModelColRes = resource;
}

rChainCollision* uCnsTinyChain::getModelColShapes() const {
    // The resource is held by its base type, and one of another kind is treated as having no
    // shapes.
    return mpModelColRes && mpModelColRes->isKindOf(&rChainCollision::DTI)
        ? static_cast<rChainCollision*>(mpModelColRes)
        : nullptr;
}

void uCnsTinyChain::setTransParent(uCoord* unit) {
    if (unit == mpTransParent) return;
    mpTransParent = unit;
    // Starting from the new unit's present place means that the jump from the old trans parent to
    // this one is not handed to the nodes as movement.
    if (unit) mPrevTransParentMat = *unit->getWorldMatrix(-1);
}

cResource* uCnsTinyChain::getResource() const { return mpChainResource; }

uModel::Joint* uCnsTinyChain::getDependJoint(u32 index) const {
    // The list holds positions in the joint array, not joint numbers, and 255 marks a joint the
    // model did not have.
    if (!mpModel || index >= mDependNum || mpDependJoints[index] == 255) return nullptr;
    return mpModel->getJoint(mpDependJoints[index]);
}

void uCnsTinyChain::setResource(cResource* resource) {
    if (resource && resource->isKindOf(&rCnsTinyChain::DTI)) {
        applyChainResource(static_cast<rCnsTinyChain*>(resource));
        return;
    }
    // Null and resources of another kind both end up here: the old one is released, while the
    // groups and settings it filled in stay.
    if (mpChainResource) mpChainResource->release();
    mpChainResource = nullptr;
}

void uCnsTinyChain::applyChainResource(rCnsTinyChain* resource) {
    // Setting the same resource again does nothing, so values changed by hand since then are not
    // overwritten.
    if (!resource || resource == mpChainResource) return;
    if (!resource->addRef()) return;
    if (mpChainResource) mpChainResource->release();
    mpChainResource = resource;
    uConstraint::setResource(resource);

    const rCnsTinyChain::Header& h = resource->getHeader();
    mAttr = h.mAttr;
    mStepTime = h.mStepTime;
    mGravityScaling = h.mGravityScaling;
    mGlobalDamping = h.mGlobalDamping;
    mGlobalTransForceCoef = h.mGlobalTransForceCoef;
    mSpringScaling = h.mSpringScaling;
    mWindScaling = h.mWindScaling;
    // The stored order is lengths, angles, model, self, scroll, chain, the same as in
    // schedulePasses, and differs from the order of the properties.
    mSolveStrNum = h.mSolveNum[0];
    mSolveAngNum = h.mSolveNum[1];
    mSolveMdlColNum = h.mSolveNum[2];
    mSolveSelColNum = h.mSolveNum[3];
    mSolveScrColNum = h.mSolveNum[4];
    mSolveChnColNum = h.mSolveNum[5];
    if (!setGroupNum(h.mGroupNum)) return;
    // Node records lie in one run across the groups, so the cursor is not reset between them. With
    // groups of 3 and 4 nodes, the second group starts at record 3.
    u32 cursor = 0;
    for (u32 i = 0; i < mGroupNum; ++i) {
        const rCnsTinyChain::GroupRecord* rec = resource->getGroup(i);
        cChainGroup* g = group(i);
        if (!rec || !g->setNodeNum(rec->mNodeNum)) return;
        g->mGroupAttr = rec->mAttr;
        g->mColAttribute = rec->mColAttribute;
        g->mColGroup = rec->mColGroup;
        g->mColType = rec->mColType;
        g->mGravity = chainXyz(rec->mGravity);
        g->mDamping = rec->mDamping;
        g->mTransForceCoef = rec->mTransForceCoef;
        g->mSpringCoef = rec->mSpringCoef;
        g->mWindCoef = rec->mWindCoef;
        g->mLimitForce = rec->mLimitForce;
        g->mFrictionCoef = rec->mFrictionCoef;
        g->mReflectCoef = rec->mReflectCoef;
        // The loop below writes ShapeObject directly, past the setter that would set this mark.
        g->mShapeDirty = 1;
        for (u32 j = 0; j < g->getNodeNum(); ++j) {
            const rCnsTinyChain::NodeRecord* nr = resource->getNode(cursor++);
            if (!nr) return;  // the resource keeps its counts consistent
            cChainNode* n = g->node(j);
            n->mJointNo = nr->mJointNo;
            n->mAttr = nr->mAttr;
            n->mAttach = nr->mAttach;
            n->mRotMode = nr->mRotMode;
            n->mAngleMode = nr->mAngleMode;
            n->mRefJntNo = nr->mRefJntNo;
            n->ShapeObject = nr->mShapeObject;
            n->ShapeScroll = nr->mShapeScroll;
            // The radius is stored already scaled, using the mModelScale of this moment, so
            // checkModel has to have run for a scaled model.
            n->mR = nr->mR * mModelScale;
            n->mAngleAxis = nr->mAngleAxis;
            n->mAngleLimit = nr->mAngleLimit > kVxTwoPi ? kVxTwoPi : nr->mAngleLimit;
            n->refreshAngleCache();
            n->mMass = nr->mMass;
            n->mElasticCoef = nr->mElasticCoef;
            // Bit 2 of the node's attributes turns its angle limit off, whatever mode the record
            // names.
            if (n->mAttr & 0x02u) n->mAngleMode = 0;
        }
    }
}

bool uCnsTinyChain::checkModel() {
    mScaled = mNonUniformScale = 0;
    if (!mpModel) return false;
    VxVector4 s = mpModel->mScale;
    const uCoord* p = mpModel->getParent();
    // Scales multiply up the chain of parents: 2 on the model and 1.5 on its parent give 3. The
    // guard ends the walk after 256 parents.
    for (u32 guard = 0; p && guard < 256; ++guard, p = p->getParent())
        s = {s.x * p->mScale.x, s.y * p->mScale.y, s.z * p->mScale.z, 0.0f};
    if (s.x == s.y && s.y == s.z) {
        mModelScale = s.x;
        mScaled = s.x != 1.0f;
    } else {
        // With uneven scale the largest axis stands in wherever a single factor is needed, such as
        // for collision radii.
        f32 m = s.x;
        if (s.y > m) m = s.y;
        if (s.z > m) m = s.z;
        mModelScale = m;
        mScaled = mNonUniformScale = 1;
    }
    // A scale of 0 is refused because the chain divides by it when removing the scale from its
    // frames.
    if (mModelScale == 0.0f) return false;
    mPrevModelMat = *mpModel->getWorldMatrix(-1);
    return true;
}

void uCnsTinyChain::resetDepend() {
    if (!mpModel) return;
    mpModel->requestJointDependencyUpdate();
    for (u32 g = 0; g < mGroupNum; ++g) {
        cChainGroup* grp = group(g);
        bool fixed = false;
        // Walking from the tip, the first node with attach 1 and those before it are marked. In a
        // group of five with attach 1 on nodes 0 and 2, nodes 0 to 2 are marked, and beginStep
        // then computes rest positions for them.
        for (u32 i = grp->getNodeNum(); i-- > 0;) {
            if (grp->node(i)->mAttach == 1) fixed = true;
            if (fixed) grp->node(i)->mFixed = 1;
        }
    }
    // One flag per joint position removes duplicates and gives a list in rising order. Position
    // 255 also catches joints that were not found, which getDependJoint later answers with null.
    bool flags[256] = {};
    for (u32 g = 0; g < mGroupNum; ++g) {
        cChainGroup* grp = group(g);
        if (grp->getNodeNum() == 0) continue;
        // The chain needs the parent of each root joint posed first, because the base frame is
        // built from it; the same holds for the reference joints and those that carry collision
        // shapes.
        if (const uModel::Joint* j = jointByNo(mpModel, grp->node(0)->mJointNo))
            if (const uModel::Joint* parent = j->getParentJoint()) flags[parent - mpModel->getJoints()] = true;
        for (u32 i = 0; i < grp->getNodeNum(); ++i) {
            const cChainNode* n = grp->node(i);
            if (n->mAttach == 3 && jointByNo(mpModel, n->mJointNo)) flags[jointIndexOf(mpModel, n->mRefJntNo)] = true;
        }
    }
    if (const rChainCollision* shapes = getModelColShapes())
        for (const rChainCollision::ColInfo& info : shapes->mInfo) {
            if (info.mColShape == 1) flags[jointIndexOf(mpModel, info.mColEndJointNo)] = true;
            flags[jointIndexOf(mpModel, info.mColJointNo)] = true;
        }
    u32 count = 0;
    for (bool f : flags) count += f ? 1u : 0u;
    freeDepend();
    if (count == 0) return;
    mpDependJoints = static_cast<u8*>(vxObjectTryAlloc(&uCnsTinyChain::DTI, count, 16));
    // Without memory for the list the chain simply reports no dependencies, since freeDepend has
    // already set the count to 0.
    if (!mpDependJoints) return;
    for (u32 i = 0, k = 0; i < 256; ++i)
        if (flags[i]) mpDependJoints[k++] = static_cast<u8>(i);
    mDependNum = count;
}

void uCnsTinyChain::move() {
    if (mAttr & ATTR_OFF) return;
    uCnsGroup::move();
    if (mpModelCol && !mpModelCol->isActive()) mpModelCol = nullptr;
    if (mpTransParent && !mpTransParent->isActive()) mpTransParent = nullptr;
    // A restart takes two moves: the first switches the chain off, the next one on again.
    // setEnable resets the nodes each time, so the chain starts again from the current pose.
    if (mRestartState == 1) {
        setEnable(false);
        mRestartState = 2;
    } else if (mRestartState == 2) {
        setEnable(true);
        mRestartState = 0;
    }
    mPrevEnable = mEnable ? 1 : 0;
    // Comes last so that the shapes offered to the collision system reflect a restart made in the
    // same move.
    updateCollisionNodes();
}

void uCnsTinyChain::movePassB() {
    if (!mpModel || !(mAttr & ATTR_OWN_UPDATE)) return;
    // The flag is up only during this update and lets applyNode through; at other times it holds
    // such a chain back.
    mInOwnUpdate = 1;
    mpModel->updateJoints(0);
    mInOwnUpdate = 0;
}

void uCnsTinyChain::setEnable(bool enable) {
    mEnable = enable;
    resetParam();
}

void uCnsTinyChain::resetParam() {
    for (u32 g = 0; g < mGroupNum; ++g) group(g)->resetNodes();
    if (mEnable && !mPrevEnable) mPrevEnable = 1;
    if (mpModel) mPrevModelMat = *mpModel->getWorldMatrix(-1);
}

void uCnsTinyChain::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    for (u32 g = 0; g < mGroupNum; ++g) group(g)->shiftNodes(offset);
    mTransParentMat.m[3][0] += offset.x;
    mTransParentMat.m[3][1] += offset.y;
    mTransParentMat.m[3][2] += offset.z;
}

// ---- Model collision shapes ----

bool uCnsTinyChain::buildColSphere(u32 shape, VxSphere* out) const {
    const rChainCollision* shapes = getModelColShapes();
    uModel* model = placingModel();
    if (!shapes || !model || shape >= shapes->getInfoNum()) return false;
    const rChainCollision::ColInfo& info = shapes->mInfo[shape];
    const f32 scale = placingScale();
    const uModel::Joint* j = jointByNo(model, info.mColJointNo);
    // A shape whose joint is not found hangs on the model itself. The point is scaled before the
    // transform, the radius by the same factor.
    const VxMatrix& m = j ? j->mWorld : *model->getWorldMatrix(-1);
    out->pos = chainXyz(vxTransformPoint(mul3(info.mColPoint0, scale), m));
    out->r = info.mColRadius * scale;
    return true;
}

bool uCnsTinyChain::buildColCapsule(u32 shape, VxCapsule* out) const {
    const rChainCollision* shapes = getModelColShapes();
    uModel* model = placingModel();
    if (!shapes || !model || shape >= shapes->getInfoNum()) return false;
    const rChainCollision::ColInfo& info = shapes->mInfo[shape];
    const f32 scale = placingScale();
    const uModel::Joint* ja = jointByNo(model, info.mColJointNo);
    // The two ends may hang on different joints, so the capsule follows the bend between them.
    const uModel::Joint* jb = jointByNo(model, info.mColEndJointNo);
    const VxMatrix& world = *model->getWorldMatrix(-1);
    out->p0 = chainXyz(vxTransformPoint(mul3(info.mColPoint0, scale), ja ? ja->mWorld : world));
    out->p1 = chainXyz(vxTransformPoint(mul3(info.mColPoint1, scale), jb ? jb->mWorld : world));
    out->r = info.mColRadius * scale;
    return true;
}

bool uCnsTinyChain::buildColBox(u32 shape, VxOBB* out) const {
    const rChainCollision* shapes = getModelColShapes();
    uModel* model = placingModel();
    if (!shapes || !model || shape >= shapes->getInfoNum()) return false;
    const rChainCollision::ColInfo& info = shapes->mInfo[shape];
    const f32 scale = placingScale();
    const VxMatrix local = matrixFromEuler(info.mColAngle, mul3(info.mColPoint0, scale));
    const uModel::Joint* j = jointByNo(model, info.mColJointNo);
    out->coord = vxMul(local, j ? j->mWorld : *model->getWorldMatrix(-1));
    out->extent = chainXyz(info.mColPoint1);
    return true;
}

// ---- The step ----

f32 uCnsTinyChain::frameSeconds() {
    const sMain* main = sMain::getInstance();
    if (!main || !(main->mFps > 0.0f)) return 0.0f;
    // mDeltaTime counts frames: at 60 frames per second a value of 1 gives about 0.0167 s, and 2
    // gives 0.033 s. Without a running rate the time is 0 and the chain does not advance.
    return main->mDeltaTime / main->mFps;
}

void uCnsTinyChain::step(uModel* model) {
    // Set before the early returns, so that a frame without a sub-step is not tried again by the
    // next node's apply.
    mStepDone = 1;
    if ((mAttr & ATTR_STEP_SCALE) && mStepScale <= 0.001f) return;
    const f32 frame = frameSeconds();
    // A long frame is cut to kMaxFrameTime, so a stall does not set off a burst of sub-steps.
    mTimeAccum += frame < kMaxFrameTime ? frame : kMaxFrameTime;
    // Time up to this threshold waits for the next frame, so sub-steps normally have full length.
    // With a step time of 0.02 and 0.05 gathered, two sub-steps run and 0.01 is left. With no
    // remainder a third, short one of 0.01 uses it up.
    f32 keep = (mAttr & ATTR_NO_REMAINDER) ? 0.0f : mStepTime;
    if (mStabilizeNum != 0) {
        // Stabilizing ignores the real time: one full step time is offered again and again, and
        // subStep ends the loop when mStabilizeNum has been counted down.
        mTimeAccum = mStepTime;
        keep = 0.0f;
    }
    // A step time that is not positive cannot use up the time: the chain
    // holds its frame instead of stepping.
    const bool stepsOk = mStepTime > 0.0f;
    if (!stepsOk) mTimeAccum = 0.0f;
    if (!stepsOk || keep >= mTimeAccum) {
        if (!(mAttr & ATTR_NO_HOLD))
            for (u32 g = 0; g < mGroupNum; ++g) group(g)->holdFrame();
        return;
    }
    // The warp has to come before beginStep, which pins the root to the model's new place;
    // otherwise the jump would pull on the rest of the chain.
    if (mWarpRequest) {
        if (model) warpNodes(mPrevModelMat, *model->getWorldMatrix(-1));
        mWarpRequest = 0;
    }
    for (u32 g = 0; g < mGroupNum; ++g) group(g)->beginStep();
    if (mpTransParent) mTransParentMat = *mpTransParent->getWorldMatrix(-1);
    mSubStepCount = 0;
    // The threshold stays as the frame set it (0 with no remainder). A step
    // time too small to use the frame up in kMaxSubSteps sub-steps drops the
    // rest of the time rather than stall the frame.
    while (mTimeAccum > keep) {
        if (mSubStepCount >= kMaxSubSteps) {
            mTimeAccum = 0.0f;
            mStabilizeNum = 0;
            break;
        }
        subStep();
    }
    for (u32 g = 0; g < mGroupNum; ++g) group(g)->orientNodes();
    // Updated only after the last sub-step, since the motion between the two matrices is what
    // predict hands to the nodes in the first one.
    if (mAttr & ATTR_TRANS_PARENT) mPrevTransParentMat = mTransParentMat;
    if (mpModel) mPrevModelMat = *mpModel->getWorldMatrix(-1);
}

void uCnsTinyChain::subStep() {
    ++mSubStepCount;
    // The last sub-step may be shorter than the rest; predict evens that out through
    // mPrevSubStepTime.
    mSubStepTime = mTimeAccum > mStepTime ? mStepTime : mTimeAccum;
    if (mAttr & ATTR_STEP_SCALE) mSubStepTime *= mStepScale;
    // With no wind slots in use, mLocalWind is left alone, so a value set through the property
    // blows steadily.
    if (mWindNum != 0) {
        mLocalWind = {0, 0, 0, 0};
        const sMain* main = sMain::getInstance();
        const u32 t = main ? main->mFrameTimer : 0u;
        const u32 n = mWindNum < kWindSlots ? mWindNum : kWindSlots;
        for (u32 i = 0; i < n; ++i) {
            const u32 c = mWindCycle[i];
            // Each slot swings with its own cycle in frame-timer units. For a cycle of 60 at time
            // 15, the index is 15 * 4096 / 60 = 1024, a quarter of the way through 4096 entries. A
            // cycle of 0 means a constant wind and avoids the division.
            const f32 f = c == 0 ? 1.0f : gSinTable.mSin[((t % c) * 4096u / c) & 0xfffu];
            mLocalWind = chainAdd3(mLocalWind, mul3(mWindAmp[i], f));
        }
    }
    for (u32 g = 0; g < mGroupNum; ++g) group(g)->predict();
    if (mAttr & ATTR_INTERLEAVED)
        runInterleaved();
    else
        runSequential();
    mPrevSubStepTime = mSubStepTime;
    if (mStabilizeNum != 0) {
        // The time stays as it is while the count runs, which keeps the loop in step going;
        // clearing it with the last count ends the loop.
        if (--mStabilizeNum == 0) mTimeAccum = 0.0f;
    } else {
        mTimeAccum -= mSubStepTime;
        if (mTimeAccum <= 0.0f) mTimeAccum = 0.0f;
    }
}

void uCnsTinyChain::modelPass(cChainGroup* g) {
    if (mpModelColRes) g->collideModel();
}

void uCnsTinyChain::chainPass() {
    for (u32 i = 0; i < mGroupNum; ++i) {
        cChainGroup* a = group(i);
        if (!a->isAttached() || !(a->colAttr() & COL_CHAIN)) continue;
        // Starting at i + 1 tests each pair of groups once and no group against itself; both have
        // to ask for it through COL_CHAIN.
        for (u32 j = i + 1; j < mGroupNum; ++j) {
            cChainGroup* b = group(j);
            if (b->isAttached() && (b->colAttr() & COL_CHAIN)) a->collideGroup(b);
        }
    }
}

void uCnsTinyChain::runSequential() {
    const bool collide = !(mAttr & ATTR_NO_COLLISION);
    for (u32 i = 0; i < mGroupNum; ++i) {
        cChainGroup* g = group(i);
        if (!g->isAttached()) continue;
        // Each group is finished before the next one starts. Shape comes first and collisions
        // after, so within a sub-step a push out of an obstacle wins over the exact bone length.
        // Collisions between groups follow once all groups have their positions.
        if (!(mAttr & ATTR_NO_LENGTH_PASS))
            for (u32 k = 0; k < mSolveStrNum; ++k) g->solveLengths();
        if (g->hasForce(FORCE_ANGLE))
            for (u32 k = 0; k < mSolveAngNum; ++k) g->solveAngles();
        if (!collide) continue;
        const u32 col = g->colAttr();
        if (col & COL_SELF)
            for (u32 k = 0; k < mSolveSelColNum; ++k) g->collideSelf();
        // The collision system is asked once per sub-step, as there is no repeat count for it.
        if (col & COL_SYSTEM) g->collideSystem();
        if ((col & COL_MODEL) && mpModelColRes)
            for (u32 k = 0; k < mSolveMdlColNum; ++k) modelPass(g);
        if (col & COL_SCROLL)
            for (u32 k = 0; k < mSolveScrColNum; ++k) g->collideScroll();
    }
    if (collide)
        for (u32 k = 0; k < mSolveChnColNum; ++k) chainPass();
}

void uCnsTinyChain::schedulePasses() {
    const u8 counts[6] = {mSolveStrNum,    mSolveAngNum,    mSolveMdlColNum,
                          mSolveSelColNum, mSolveScrColNum, mSolveChnColNum};
    // The largest count sets the number of rounds, and each kind of pass gets the spacing that
    // spreads its own count over them. With 4 length and 2 angle passes there are 4 rounds with
    // intervals 1 and 2. A count of 0 gives interval 0, which means not at all and also avoids a
    // division by zero.
    mPassRounds = 0;
    for (u8 c : counts) mPassRounds = c > mPassRounds ? c : mPassRounds;
    for (int i = 0; i < 6; ++i)
        mPassInterval[i] = counts[i] == 0 ? 0.0f : 1.0f / (static_cast<f32>(counts[i]) / static_cast<f32>(mPassRounds));
}

void uCnsTinyChain::runInterleaved() {
    enum { LEN, ANG, MDL, SEL, SCR, CHN };
    schedulePasses();
    f32 acc[6] = {};
    auto fires = [&](int k) {
        if (mPassInterval[k] == 0.0f) return false;
        // Each call counts one round for that kind of pass, so it must be asked at most once per
        // round. With interval 2 it answers true in rounds 2 and 4; the excess is carried over, so
        // fractional intervals even out.
        acc[k] += 1.0f;
        if (acc[k] < mPassInterval[k]) return false;
        acc[k] -= mPassInterval[k];
        return true;
    };
    for (u32 round = 0; round < mPassRounds; ++round) {
        if (fires(LEN))
            for (u32 i = 0; i < mGroupNum; ++i)
                if (group(i)->isAttached()) group(i)->solveLengths();
        if (fires(ANG))
            for (u32 i = 0; i < mGroupNum; ++i)
                if (group(i)->isAttached() && group(i)->hasForce(FORCE_ANGLE)) group(i)->solveAngles();
        if (mAttr & ATTR_NO_COLLISION) continue;
        if (fires(SEL))
            for (u32 i = 0; i < mGroupNum; ++i)
                if (group(i)->isAttached() && (group(i)->colAttr() & COL_SELF)) group(i)->collideSelf();
        // The collision system has no interval and is asked in each round, unlike the other
        // passes.
        for (u32 i = 0; i < mGroupNum; ++i)
            if (group(i)->isAttached() && (group(i)->colAttr() & COL_SYSTEM)) group(i)->collideSystem();
        if (mpModelColRes && fires(MDL))
            for (u32 i = 0; i < mGroupNum; ++i)
                if (group(i)->isAttached() && (group(i)->colAttr() & COL_MODEL)) modelPass(group(i));
        if (fires(SCR))
            for (u32 i = 0; i < mGroupNum; ++i)
                if (group(i)->isAttached() && (group(i)->colAttr() & COL_SCROLL)) group(i)->collideScroll();
        if (fires(CHN))
            for (u32 k = 0; k < mSolveChnColNum; ++k) chainPass();
    }
}

void uCnsTinyChain::warpNodes(const VxMatrix& from, const VxMatrix& to) {
    const VxVector4 oldT = chainXyz(vxRow(from, 3));
    auto carry = [&](const VxVector4& p) {
        const VxVector4 d = chainSub3(p, oldT);
        // The position is read in the old model frame by dot products with its axes and then
        // placed in the new one.
        const VxVector4 local{vxDot3(d, vxRow(from, 0)), vxDot3(d, vxRow(from, 1)), vxDot3(d, vxRow(from, 2)), 0.0f};
        return vxTransformPoint(local, to);
    };
    for (u32 g = 0; g < mGroupNum; ++g) {
        cChainGroup* grp = group(g);
        for (u32 i = 0; i < grp->getNodeNum(); ++i) {
            cChainNode* n = grp->node(i);
            VxVector4 p = carry(n->getPos());
            p.w = 1.0f;
            n->setPos(p);
            // The previous position goes through the same change, so the velocity turns with the
            // model and the jump adds none. If the model jumps 100 along x, a node at 3 with
            // previous 2.9 ends at 103 with previous 102.9.
            n->mPrevPos = chainXyz(carry(n->mPrevPos));
        }
    }
}
