/*
 * Renders chosen parts of up to a handful of target models, seen through an orthographic camera
 * shaped by a box, into a colour and a depth texture. The box in mIsc belongs to a joint of the
 * camera target: draw derives a matrix from that model, carries the box through it and the joint
 * into the world, and builds the camera from the result. drawTargets then records each live
 * target, once or twice depending on mUseBack. The settings are mirrored with the rISC resource,
 * read from it when it is set and written back in move. startup has to create the textures first,
 * or draw returns without recording anything.
 */
#include "engine/world/uISC.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE(uISC, cUnit, 0);
VX_DTI_DEFINE_UNLISTED(uISC::ISC, VxObject, 0);

namespace {

constexpr u32 kIscEventAttr = 0xA0000;
constexpr u32 kColourFormat = 2, kIscDepthFormat = 15;

// The first pair is bound to OBJ_WEIGHTS and the second to OBJ_WEIGHTS2; a primitive needs both
// from the same row.
struct Weights {
    u32 entry, key, entry2, key2;
};
// The skinning variant by weights per vertex: 1, 2, 3-4, 5 and more.
constexpr Weights kWeights[4] = {{1247, 0xF68AC4DFu, 1255, 0xC2EFC4E7u},
                                 {1248, 0x772314E0u, 1256, 0x434614E8u},
                                 {1250, 0x21D7B4E2u, 1258, 0x217704EAu},
                                 {1252, 0x8A4804E4u, 1260, 0x8AE8B4ECu}};

bool alive(const cUnit* u) { return u && u->isActive(); }

void resetBinding(cDraw* d, u32 n) {
    // An object without a default binding keeps what it has.
    if (const cDraw::Binding* b = d->getDefaultBinding(n)) d->setBinding(n, b->mValue, n);
}

// Row 3 of the box matrix is the centre and rows 0 to 2 are the axes. The extents are half sizes,
// so signs of -1 and 1 reach opposite faces.
VxVector4 corner(const rISC::Box& b, f32 sx, f32 sy, f32 sz) {
    VxVector4 p = vxRow(b.mMatrix, 3);
    p = vxAdd(p, vxScale(vxRow(b.mMatrix, 0), sx * b.mExtent[0]));
    p = vxAdd(p, vxScale(vxRow(b.mMatrix, 1), sy * b.mExtent[1]));
    p = vxAdd(p, vxScale(vxRow(b.mMatrix, 2), sz * b.mExtent[2]));
    p.w = 1.0f;
    return p;
}

VxVector4 normalisedOrAsIs(const VxVector4& v) {
    const f32 l = vxLength3(v);
    // A vector too short to normalise is returned unchanged, which avoids dividing by zero for a
    // flat box.
    return l < kVxEpsilon ? v : vxScale(v, 1.0f / l);
}

}  // namespace

// ---- Settings ----

uISC::ISC::ISC() { allOn(0); }

void uISC::ISC::setCluster(bool on, u32 n) {
    // The bound guards the bit array. Bits are packed 32 to a word, so cluster 37 is bit 5 of word
    // 1.
    if (n >= kClusters) return;
    const u32 bit = 1u << (n % 32);
    mClustersDisp[n / 32] = on ? (mClustersDisp[n / 32] | bit) : (mClustersDisp[n / 32] & ~bit);
}

void uISC::ISC::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "IscID", &mIscID);
    list->addMember<VX_TYPE_BOOL>(this, "Use Back (IscID+1)", &mUseBack);
    list->addMember<VX_TYPE_U32>(this, "joint", &mJoint);
    list->addMember<VX_TYPE_OBB>(this, "cam", &mCam);
    list->addEvent32<&ISC::allOn>(this, "AllOn", 0, kIscEventAttr);
    list->addEvent32<&ISC::allOff>(this, "AllOff", 0, kIscEventAttr);
    list->addIndexedAccessor<VX_TYPE_BOOL, &ISC::getCluster, &ISC::setCluster, &ISC::getExposedClusterCount>(
        this, "ClustersDisp");
}

// ---- Box camera ----

rISC::Box uISC::transformBox(const rISC::Box& box, const VxMatrix& m) {
    VxMatrix n = m;
    f32 len[3];
    for (int i = 0; i < 3; ++i) {
        const VxVector4 r = vxRow(m, i);
        len[i] = std::sqrt(vxDot4(r, r));
        // Scale is taken out of the rows here and put into the extents below, so boxes can pass
        // through several matrices without their axes growing. A zero row is left as it is and
        // gives a zero extent.
        if (len[i] > 0.0f) vxSetRow(n, i, vxScale(r, 1.0f / len[i]));
    }
    rISC::Box out = box;
    out.mMatrix = vxMul(box.mMatrix, n);
    // Extent i takes the length of row i: an extent of 3 under a row of length 2 becomes 6.
    for (int i = 0; i < 3; ++i) out.mExtent[i] = box.mExtent[i] * len[i];
    return out;
}

uISC::BoxCamera uISC::boxCamera(const rISC::Box& box) {
    const VxVector4 k0 = corner(box, -1, -1, -1), k1 = corner(box, 1, -1, -1), k2 = corner(box, 1, 1, -1),
                    k3 = corner(box, -1, 1, -1), k4 = corner(box, -1, -1, 1), k5 = corner(box, 1, -1, 1),
                    k6 = corner(box, 1, 1, 1), k7 = corner(box, -1, 1, 1);
    // The eye is the centre of the face at negative z and the target the centre of the opposite
    // face, so the camera looks along the box's third axis.
    VxVector4 eye = vxScale(vxAdd(vxAdd(k0, k1), vxAdd(k2, k3)), 0.25f);
    VxVector4 target = vxScale(vxAdd(vxAdd(k4, k5), vxAdd(k6, k7)), 0.25f);
    eye.w = target.w = 1.0f;
    const VxVector4 up = normalisedOrAsIs(vxSub(k3, k0));
    BoxCamera c{};
    // The sizes are measured between corners, so they are full edges: an extent of 5 along a unit
    // axis gives 10.
    c.width = vxLength3(vxSub(k1, k0));
    c.height = vxLength3(vxSub(k3, k0));
    c.depth = vxLength3(vxSub(k4, k0));
    const VxMatrix view = matrixLookAt(eye, target, up);
    // The last two arguments lie exactly one box depth apart; a depth of 10 gives 1 and 11.
    c.viewProj = vxMul(view, matrixOrthographic(c.width, c.height, 1.0f, c.depth + 1.0f));
    // This points from the target back to the eye, against the view direction, and its length is
    // the box depth. With w at zero it is a direction, not a point.
    c.depthVector = vxScale(normalisedOrAsIs(vxSub(eye, target)), c.depth);
    c.depthVector.w = 0.0f;
    return c;
}

// ---- Unit ----

uISC::uISC() { mDrawMode = 1; }

uISC::~uISC() {
    nScreenPass::releaseTexture(mpTexDepthNorm);
    nScreenPass::releaseTexture(mpTexDepthStencil);
    if (mpResISC) mpResISC->release();
    mpResISC = nullptr;
}

VxObject* uISC::getTexProperty() const { return mpTexDepthNorm; }
cResource* uISC::getResProperty() const { return mpResISC; }
void uISC::setResProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A null pointer, a null resource and a resource of another type all end as null, which drops
    // the current resource.
    setResISC(r ? r->as<rISC>() : nullptr);
}

void uISC::registerProperties(VxPropertyList* list) {
    const u32 ref = VxProperty::ATTR_REFERENCE;
    list->addAccessor<VX_TYPE_CLASSREF, &uISC::getCamTargetUnit, &uISC::setCamTargetUnit>(this, "mpCamTargetUnit", ref);
    list->addAccessor<VX_TYPE_CLASSREF, &uISC::getDrawTarget0, &uISC::setDrawTarget0>(this, "mpDrawTargetUnit[0]", ref);
    list->addAccessor<VX_TYPE_CLASSREF, &uISC::getDrawTarget1, &uISC::setDrawTarget1>(this, "mpDrawTargetUnit[1]", ref);
    list->addAccessor<VX_TYPE_CLASSREF, &uISC::getDrawTarget2, &uISC::setDrawTarget2>(this, "mpDrawTargetUnit[2]", ref);
    list->addAccessor<VX_TYPE_CLASSREF, &uISC::getDrawTarget3, &uISC::setDrawTarget3>(this, "mpDrawTargetUnit[3]", ref);
    list->addAccessor<VX_TYPE_CLASSREF, &uISC::getDrawTarget4, &uISC::setDrawTarget4>(this, "mpDrawTargetUnit[4]", ref);
    list->addAccessorCustom<&uISC::getResProperty, &uISC::setResProperty>(this, "mpResISC", "resource");
    list->addEvent32<&uISC::saveEvent>(this, "Save ISC Resource", 0, kIscEventAttr);
    list->addMember<VX_TYPE_CLASS>(this, "mIsc", &mIsc);
    // There is a getter only, and the value isn't saved, because the texture is created at run
    // time by startup.
    list->addAccessor<VX_TYPE_CLASSREF, &uISC::getTexProperty>(this, "mpTexDepthNorm",
                                                               VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    cUnit::registerProperties(list);
}

void uISC::startup() {
    // Each texture is created only when missing, so a repeated call keeps the existing ones and
    // leaks nothing.
    if (!mpTexDepthNorm)
        mpTexDepthNorm = new nDraw::Texture(kTargetSize, kTargetSize, 1, 1, kColourFormat,
                                            nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    if (!mpTexDepthStencil)
        mpTexDepthStencil = new nDraw::Texture(kTargetSize, kTargetSize, 1, 1, kIscDepthFormat,
                                               nDraw::Buffer::USAGE_DEPTH_STENCIL, 0, nullptr, nullptr);
}

void uISC::setResISC(rISC* resource) {
    // The new reference is taken before the old one is released, so setting the same resource
    // again can't free it in between.
    if (resource) resource->addRef();
    if (mpResISC) mpResISC->release();
    mpResISC = resource;
    // Clearing the resource leaves mIsc as it was, so the unit goes on drawing with its last
    // settings.
    if (!resource) return;
    mIsc.mCam = resource->mCam;
    mIsc.mCam.mPad = 0.0f;
    mIsc.mUseBack = resource->mUseBack;
    mIsc.mIscID = resource->mIscID;
    mIsc.mJoint = resource->mJoint;
    mIsc.mIscMatrix = resource->mIscMatrix;
    std::memcpy(mIsc.mClustersDisp, resource->mClustersDisp, sizeof mIsc.mClustersDisp);
}

void uISC::move() {
    if (!mpResISC) return;
    // From here on mIsc is the master copy: edits to it reach the resource at the next move, while
    // edits made directly to the resource are overwritten. The matrix that draw computes is
    // carried over too.
    mpResISC->mCam = mIsc.mCam;
    mpResISC->mCam.mPad = 0.0f;
    mpResISC->mUseBack = mIsc.mUseBack;
    mpResISC->mIscID = mIsc.mIscID;
    mpResISC->mJoint = mIsc.mJoint;
    mpResISC->mIscMatrix = mIsc.mIscMatrix;
    std::memcpy(mpResISC->mClustersDisp, mIsc.mClustersDisp, sizeof mpResISC->mClustersDisp);
}

// ---- Targets ----

rModel* uISC::camModel() const {
    // A null or inactive unit, or one that isn't a uBaseModel, gives null, and the callers below
    // rely on this one test.
    auto* m = alive(mpCamTargetUnit) ? mpCamTargetUnit->as<uBaseModel>() : nullptr;
    return m ? m->getModel() : nullptr;
}

rModel* uISC::drawModel(u32 i) const {
    cUnit* u = getDrawTargetUnit(i);
    auto* m = alive(u) ? u->as<uBaseModel>() : nullptr;
    return m ? m->getModel() : nullptr;
}

bool uISC::isCamTargetEnable() { return camModel() != nullptr; }

bool uISC::isDrawTargetEnable(u32 i) { return drawModel(i) != nullptr; }

const VxMatrix* uISC::getCamTargetJointMatrix(s32 joint) {
    auto* base = mpCamTargetUnit ? mpCamTargetUnit->as<uBaseModel>() : nullptr;
    if (!base) return nullptr;
    // A negative joint, a unit that isn't a uModel and a joint the model lacks all fall back to
    // the unit's own world matrix. Null comes back only when there is no base model at all.
    if (joint >= 0)
        if (auto* model = base->as<uModel>())
            if (const uModel::Joint* j = model->getJoint(static_cast<u32>(joint))) return &j->getWorldMatrix();
    return &base->getWorldMatrixRef();
}

f32 uISC::getCamTargetModelSize() {
    const rModel* m = camModel();
    if (!m || m->getJointNum() == 0) return 1.0f;
    const VxVector4 &lo = m->getBoxMin(), &hi = m->getBoxMax();
    // This spans the largest upper and the smallest lower coordinate across all axes, so it can
    // exceed the longest edge: lo (0, -1, 0) and hi (2, 3, 1) give 3 - (-1) = 4.
    return std::fmax(std::fmax(hi.x, hi.y), hi.z) - std::fmin(std::fmin(lo.x, lo.y), lo.z);
}

VxVector4 uISC::getCamTargetModelOrigin() {
    const rModel* m = camModel();
    return m ? m->getBoxMin() : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

const VxMatrix* uISC::getDrawTargetWorldMatrix(u32 i) {
    auto* m = alive(getDrawTargetUnit(i)) ? getDrawTargetUnit(i)->as<uBaseModel>() : nullptr;
    return m ? &m->getWorldMatrixRef() : nullptr;
}

u32 uISC::getDrawTargetJointNum(u32 i) {
    const rModel* m = drawModel(i);
    return m ? m->getJointNum() : 0;
}

bool uISC::computeIscMatrix() {
    const rModel* model = camModel();
    if (!model) return false;
    // A joint the model does not have carries the box unmoved.
    const VxMatrix* further = model->getFurtherMatrices();
    VxMatrix m = further && mIsc.mJoint < model->getJointNum() ? further[mIsc.mJoint] : vxIdentity();
    const VxVector4 o = getCamTargetModelOrigin();
    VxMatrix t = vxIdentity();
    t.m[3][0] = -o.x, t.m[3][1] = -o.y, t.m[3][2] = -o.z;
    // With row vectors the joint's matrix applies first and the shift by the box minimum second.
    m = vxMul(m, t);
    const f32 size = getCamTargetModelSize();
    // A size of 4 gives a factor of 0.25; a size of zero keeps 1 to avoid the division.
    const f32 s = size != 0.0f ? 1.0f / size : 1.0f;
    // Scaling only the upper three rows acts on a point before the matrix does, so the translation
    // in row 3 keeps its full length.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= s;
    mIsc.mIscMatrix = m;
    return true;
}

// ---- Draw ----

void uISC::setupTarget(cDraw* draw, u32 i) {
    const u32 n = getDrawTargetJointNum(i);
    const sRender* render = sRender::getInstance();
    // Without a renderer the limit is 0, so every skinned target takes the branch that resets both
    // palette switches.
    const u32 limit = render ? render->mSkinningBorder : 0;
    if (n == 0) {
        nScreenPass::bindVariant(draw, OBJ_WEIGHTS, 1246, 0xD3D374DEu);
        // The rigid placement reads the unbound palette switches.
        resetBinding(draw, OBJ_PALETTE);
        resetBinding(draw, OBJ_PALETTE_SMALL);
        if (f32* b = draw->writeConstantBlock(OBJ_WORLD, 12)) {
            // The pointer is dereferenced unchecked: drawTargets has already skipped targets
            // without a live model, and any other caller must do the same.
            const VxMatrix& w = *getDrawTargetWorldMatrix(i);
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 4; ++r) b[c * 4 + r] = w.m[r][c];
        }
        resetBinding(draw, OBJ_RASTER_SWITCH);
        return;
    }
    if (n > limit) {
        resetBinding(draw, OBJ_PALETTE);
        resetBinding(draw, OBJ_PALETTE_SMALL);
    } else if (n <= kSmallPalette) {
        // A small palette needs both switches. The larger one below binds only the first and has
        // to reset the second, which an earlier target may have left bound.
        nScreenPass::bindVariant(draw, OBJ_PALETTE, 1242, 0x20CE04DAu);
        nScreenPass::bindVariant(draw, OBJ_PALETTE_SMALL, 1243, 0xC87D84DBu);
    } else {
        nScreenPass::bindVariant(draw, OBJ_PALETTE, 1244, 0xF139F4DCu);
        resetBinding(draw, OBJ_PALETTE_SMALL);
    }
    const auto* model = getDrawTargetUnit(i)->as<uModel>();
    if (sScene* scene = sScene::getInstance(); scene && model) scene->bindPalette(draw, model->getPaletteHandle());
}

void uISC::drawTargets(cDraw* draw) {
    for (u32 i = 0; i < getDrawTargetNum(); ++i) {
        if (!isDrawTargetEnable(i)) continue;
        const rModel* model = drawModel(i);
        // Target state is set once here, before the primitives, which then change only their
        // format, topology, weights and buffers.
        setupTarget(draw, i);
        nDraw::IndexBuffer* indices = model->getIndexBuffer();
        uBaseModel::bindUnitIndices(draw, indices);
        nDraw::VertexBuffer* vertices = model->getVertexBuffer();
        const u32 joints = model->getJointNum();
        const rModel::Primitive* prims = model->getPrimitives();
        for (u32 k = 0; k < model->getPrimitiveNum(); ++k) {
            const rModel::Primitive& p = prims[k];
            // Both conditions must hold: the part's cluster is switched on in the settings and the
            // primitive has bit 0 in its pass mask.
            if (!mIsc.getCluster(p.getPart()) || !(p.mPassMask & 1u)) continue;
            draw->setVertexFormat(0, p.mVertexFormat);
            draw->setPrimitive(p.mTopology & 0x3Fu);
            // The weight count sits in five bits above the lowest three: flags of 0x1B give 3,
            // which selects the third row of kWeights.
            const u32 weights = (p.mFlags >> 3) & 0x1Fu;
            if (joints > 0 && weights > 0) {
                const Weights& w = kWeights[weights == 1 ? 0 : weights == 2 ? 1 : weights <= 4 ? 2 : 3];
                nScreenPass::bindVariant(draw, OBJ_WEIGHTS, w.entry, w.key);
                nScreenPass::bindVariant(draw, OBJ_WEIGHTS2, w.entry2, w.key2);
            }
            uBaseModel::bindUnitVertices(draw, vertices, p.mStride, p.mVertexOffset);
            uBaseModel::recordIndexedDraw(draw, p.mIndexNum, p.mIndexStart, p.mBaseVertex);
        }
    }
}

void uISC::draw(cDraw* draw) {
    if (!draw || !isCamTargetEnable() || !mpTexDepthNorm || !mpTexDepthStencil) return;
    // The result can be ignored because the check above has already found a camera target model,
    // the one thing this needs. It must run before transformBox below, which reads the matrix it
    // stores.
    computeIscMatrix();
    // This camera sees the box in its own space, before either matrix; it is kept beside the world
    // one and isn't written to the constants here.
    const BoxCamera local = boxCamera(mIsc.mCam);
    mLocalViewProj = local.viewProj;
    mLocalDepthVector = local.depthVector;
    rISC::Box world = transformBox(mIsc.mCam, mIsc.mIscMatrix);
    // The box goes through the model-level matrix first and the joint's world matrix second;
    // swapping the two would place it elsewhere.
    if (const VxMatrix* joint = getCamTargetJointMatrix(static_cast<s32>(mIsc.mJoint)))
        world = transformBox(world, *joint);
    const BoxCamera wc = boxCamera(world);
    mWorldViewProj = wc.viewProj;
    mWorldDepthVector = wc.depthVector;

    draw->setRenderTargetSet(0, false);
    draw->mSortWord &= 0x1Fu;
    draw->beginSection(1, "ISC");
    nScreenPass::setScreenRaster(draw);
    draw->setRenderTargetSet(1, false);
    draw->mSortWord &= 0x1Fu;
    draw->setTechnique(kTechnique, 0);
    // The viewport follows the texture's real size, so it stays right if kTargetSize changes.
    const s32 rect[4] = {0, 0, static_cast<s32>(mpTexDepthNorm->getWidth()),
                         static_cast<s32>(mpTexDepthNorm->getHeight())};
    draw->setViewport(rect);
    draw->setRenderTarget(mpTexDepthNorm->getRenderTargetView(0), mpTexDepthStencil->getDepthStencilView(0), 0);
    static constexpr f32 kClear[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    draw->clear(0x3F, kClear, 1.0f, 0);
    if (f32* b = draw->writeConstantBlockSized(OBJ_CAMERA, 132)) {
        // The matrix fills floats 0 to 15 and the depth vector floats 128 to 130 of the 132.
        std::memcpy(b, &mWorldViewProj, sizeof mWorldViewProj);
        b[128] = mWorldDepthVector.x, b[129] = mWorldDepthVector.y, b[130] = mWorldDepthVector.z;
    }
    drawTargets(draw);
    if (mIsc.mUseBack) {
        draw->setRenderTargetSet(1, false);
        // The second pass draws the same targets with technique 1 and bit 5 of the sort word set,
        // which keeps its key apart from the first pass. There is no clear in between, so it adds
        // to what the first pass left in the textures.
        draw->mSortWord = (draw->mSortWord & 0x1Fu) | 1u << 5;
        draw->setTechnique(kTechnique, 1);
        drawTargets(draw);
    }
    draw->endSection();
}
