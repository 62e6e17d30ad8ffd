/*
 * Holds what all lights share: packed attributes, scene registration, the blocks and techniques to
 * bind, and the draw object; the ambient, back and hemisphere lights follow. In movePassB the
 * kind's updateKind fills the blocks and chooses techniques, then update adds the range rows,
 * refreshes the draw object and builds the draw key. Later writeLightRecord copies the chosen
 * block into a draw. An exact technique of 0 means that nothing is bound. Lights that work through
 * spherical harmonics write their coefficients on request in getSphericalHarmonics.
 */
#include "engine/scene/uLight.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxLightSH.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uLight, cUnit, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uAmbientLight, uLight, 0);
VX_DTI_DEFINE(uBackLight, uLight, 0);
VX_DTI_DEFINE(uHemiSphereLight, uLight, 0);

namespace {

constexpr f32 kLightGuard = kVxEpsilon;
// Float offset of the three range rows, that is rows 5 to 7 of a block.
constexpr u32 kRangeRows = 20;

// Nine coefficients per channel into the three slots of a block; the
// three spare floats of each slot are 0.
template <class Project>
void writeSH(f32* out, Project project) {
    std::memset(out, 0, sizeof(f32) * uLight::kSHFloats);
    project(out, out + uLight::kSHSlot, out + 2 * uLight::kSHSlot);
}

}  // namespace

// ---- uLight ----

uLight::uLight(u32 kindCode, u32 attr, bool local) {
    // The kind code must be in place before setAttr runs, because setAttr checks it.
    mLightWord = (127u << PRIORITY_SHIFT) | (kindCode << KIND_SHIFT & KIND_MASK) | (local ? LOCAL_BIT : 0u);
    setAttr(attr);
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

// The scene may already be gone, so only the unregistering depends on it; the texture reference
// and the draw object are given up either way.
uLight::~uLight() {
    if (sScene* scene = sScene::getInstance()) {
        scene->removeBounds(&mTreeRecord);
        scene->removeEntry(this);
    }
    setProjectionTexture(nullptr);
    if (mpLightDraw) drawObjectHooks().destroy(mpLightDraw);
}

// One table shared by all lights, created on first use. Code that sets create must also set
// update, draw and destroy, since those are called without a check once a draw object exists.
uLight::DrawObjectHooks& uLight::drawObjectHooks() {
    static DrawObjectHooks hooks;
    return hooks;
}

void uLight::setProjectionTexture(rTexture* texture) {
    // Without this test, setting the same texture again would release it before the new reference
    // is taken.
    if (texture == mpProjectionTexture) return;
    if (mpProjectionTexture) mpProjectionTexture->release();
    // If addRef fails the light ends up with no texture, not with the previous one.
    mpProjectionTexture = texture && texture->addRef() ? texture : nullptr;
}

void uLight::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mGroup", &mGroup);
    // Attributes and priority are packed into mLightWord, so they are listed through accessors
    // rather than as plain members.
    list->addAccessor<VX_TYPE_U32, &uLight::getAttr, &uLight::setAttr>(this, "mAttr");
    list->addAccessor<VX_TYPE_U32, &uLight::getPriority, &uLight::setPriority>(this, "mPriority");
    list->addMember<VX_TYPE_VECTOR3>(this, "mColor", &mColor);
    list->addAccessor<VX_TYPE_BOOL, &uLight::getApproximateDisable, &uLight::setApproximateDisable>(
        this, "mApproximateDisable");
    list->addMember<VX_TYPE_S32>(this, "mMode", &mMode);
    list->addMember<VX_TYPE_F32>(this, "mBalance", &mBalance);
}

void uLight::setAttr(u32 attr) {
    // Keeps the low eight bits only, so a larger value cannot spill into the kind, flag or
    // priority bits of the word. Kind code 0, used by the back and hemisphere lights, can never
    // hold bit 0x8.
    u32 a = attr & 0xFFu;
    if (getKindCode() == 0) a &= ~0x8u;
    mLightWord = (mLightWord & ~0xFFu) | a;
}

void uLight::setPriority(u32 priority) {
    // The mask keeps everything below the priority field.
    mLightWord = (mLightWord & ((1u << PRIORITY_SHIFT) - 1u)) | priority << PRIORITY_SHIFT;
}

void uLight::setApproximateDisable(bool on) {
    mLightWord = on ? mLightWord | APPROXIMATE_DISABLE_BIT : mLightWord & ~APPROXIMATE_DISABLE_BIT;
}

void uLight::move() { mLightWord ^= PARITY_BIT; }

void uLight::draw(cDraw* draw) {
    if (mpLightDraw && (getFlags() & FLAG_DISPLAY)) drawObjectHooks().draw(mpLightDraw, draw, this);
}

// The order matters: update reads the techniques that updateKind has just chosen.
void uLight::movePassB() {
    updateKind();
    update();
}

bool uLight::getBoundingSphere(VxVector4* sphere) {
    // Global lights reach everywhere and report no sphere; the output is left untouched.
    if (!isLocal()) return false;
    *sphere = mSphere;
    return true;
}

void uLight::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = isLocal() ? 0u : 1u;
    *sortValue = 255u - (getPriority() & 0xFFu);
}

bool uLight::getSphericalHarmonics(cDraw*, const VxVector4&, f32*) { return false; }

// Copies the chosen block into the draw and selects its technique for the slot. A null draw, a
// slot of 8 or more, or a light without an exact technique changes nothing.
void uLight::writeLightRecord(cDraw* draw, u32 slot, bool approximate) {
    u32 technique = 0;
    const f32* record = nullptr;
    if (!draw || slot >= 8 || !chooseBinding(approximate, &technique, &record)) return;
    if (f32* block = draw->writeConstantBlock(sScene::OBJ_LIGHT_RECORDS))
        std::memcpy(block, record, sizeof(f32) * kBlockFloats);
    draw->setFunction(sScene::OBJ_LIGHT_SLOT_SWITCH + slot, technique);
}

bool uLight::getRangeOBB(VxMatrix*, VxVector4*) { return false; }
void uLight::setRangeOBB(const VxMatrix&, const VxVector4&) {}

// An approximate request falls back to the exact pair when there is no approximate technique or it
// is disabled. The returned pointer refers to the light's own storage, so it is not the caller's
// to free.
bool uLight::chooseBinding(bool approximate, u32* technique, const f32** block) const {
    if (mExactTechnique == 0) return false;
    const u32 h = getHalf();
    if (approximate && mApproximateTechnique != 0 && !getApproximateDisable()) {
        *technique = mApproximateTechnique;
        *block = mApproximateBlock[h];
    } else {
        *technique = mExactTechnique;
        *block = mExactBlock[h];
    }
    return true;
}

void uLight::update() {
    f32* exact = exactBlock();
    f32* approx = approximateBlock();
    const bool limited = (getAttr() & ATTR_LIMIT_RANGE) != 0;
    VxMatrix coord;
    VxVector4 extent;
    if (mExactTechnique != 0 && limited && getRangeOBB(&coord, &extent)) {
        const f32 e[3] = {extent.x, extent.y, extent.z};
        // A flat box has no inside to clip to: the rows stay as they are.
        if (e[0] >= kLightGuard && e[1] >= kLightGuard && e[2] >= kLightGuard) {
            // Row 3 of the box matrix is its centre and rows 0 to 2 are its axes.
            const VxVector4 c = vxRow(coord, 3);
            for (int i = 0; i < 3; ++i) {
                const VxVector4 a = vxRow(coord, i);
                f32* row = exact + kRangeRows + 4 * i;
                // Each row maps a world point to -1..1 along one axis. With centre x 100, axis (1,
                // 0, 0) and extent 50 the row is (0.02, 0, 0, -2): x 150 gives 1 and x 50 gives
                // -1.
                row[0] = a.x / e[i];
                row[1] = a.y / e[i];
                row[2] = a.z / e[i];
                row[3] = -vxDot3(c, a) / e[i];
            }
        }
    }
    if (mApproximateTechnique != 0 && limited) {
        // Must follow the block above, which fills the exact rows copied here.
        std::memcpy(approx + kRangeRows, exact + kRangeRows, 12 * sizeof(f32));
    } else {
        // The approximate technique has no separate unlimited variant, so an unlimited light gets
        // a box with extents of 1e9: a point at x 10000 maps to 0.00001, well inside.
        static constexpr f32 kUnlimited[12] = {1.0e-9f, 0, 0, 0, 0, 1.0e-9f, 0, 0, 0, 0, 1.0e-9f, 0};
        std::memcpy(approx + kRangeRows, kUnlimited, sizeof(kUnlimited));
    }
    // The draw object follows the light (its volume and pass bits); one is
    // made once the light has a lighting program. Without a projection
    // texture bytes 0-1 and 4-5 of the draw key stay 0.
    const DrawObjectHooks& hooks = drawObjectHooks();
    // Without a create hook the light simply has no draw object. A later technique of 0 does not
    // destroy an existing one here.
    if (mExactTechnique != 0 && !mpLightDraw && hooks.create) mpLightDraw = hooks.create(this);
    if (mpLightDraw) hooks.update(mpLightDraw, this);
    std::memset(mDrawKey, 0, sizeof(mDrawKey));
    // Only the low 12 bits of each technique enter the key, low byte first: 0x517 gives 0x17 in
    // byte 2 and 0x05 in byte 3.
    const u32 exactLow = mExactTechnique & 0xFFFu, approxLow = mApproximateTechnique & 0xFFFu;
    mDrawKey[2] = static_cast<u8>(exactLow);
    mDrawKey[3] = static_cast<u8>(exactLow >> 8);
    mDrawKey[6] = static_cast<u8>(approxLow);
    mDrawKey[7] = static_cast<u8>(approxLow >> 8);
}

void uLight::setRow(f32* block, u32 row, f32 x, f32 y, f32 z, f32 w) {
    f32* r = block + 4 * row;
    r[0] = x, r[1] = y, r[2] = z, r[3] = w;
}

// The guard keeps the result finite when end is equal to or below start; the falloff then becomes
// a very steep step. Start 100 and end 3000 give 1 / 2900.
f32 uLight::inverseSpan(f32 start, f32 end) { return 1.0f / std::fmax(end - start, kLightGuard); }

// Returns null for a null unit or one that is not a uCoord, so callers must check the result.
const VxMatrix* uLight::worldMatrixOf(cUnit* unit, s32 number) {
    uCoord* coord = unit ? unit->as<uCoord>() : nullptr;
    return coord ? coord->getWorldMatrix(number) : nullptr;
}

// Takes clip space to texture space for row vectors: with w 1, x -1..1 becomes 0..1, while y is
// flipped, so y 1 becomes 0 and y -1 becomes 1.
VxMatrix uLight::textureScaleBias(f32 w) {
    return VxMatrix{{{0.5f * w, 0, 0, 0}, {0, -0.5f * w, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}}};
}

// Fades the light by scaling its colour by a, and always returns true so that callers can return
// the result directly.
bool uLight::writeDirectionalSH(const VxVector4& d, f32 a, f32* out) const {
    const VxVector4 colour = {mColor.x * a, mColor.y * a, mColor.z * a, 0.0f};
    writeSH(out, [&](f32* r, f32* g, f32* b) { projectDirectionalLightSH(d, colour, r, g, b); });
    return true;
}

// A negative light gets its colour with the sign turned, so adding its contribution darkens.
VxVector4 uLight::blockColor() const {
    return (getAttr() & ATTR_NEGATIVE) ? VxVector4{-mColor.x, -mColor.y, -mColor.z, 0.0f}
                                       : VxVector4{mColor.x, mColor.y, mColor.z, 0.0f};
}

// Writes row 2 afresh from mColor, so the scaling that chooseExactTechnique did in mode 3 is not
// applied twice after the block is copied. In mode 3 a balance of 0.5 gives scale 0.75 and fourth
// float 1.5.
void uLight::applyModeColor(f32* block) const {
    f32 scale = 1.0f, fourth = 1.0f;
    switch (mMode) {
        case 1: scale = 0.5f, fourth = 2.0f; break;
        case 2: scale = 0.5f, fourth = 0.0f; break;
        case 3: scale = 1.0f - std::fabs(mBalance) / 2.0f, fourth = mBalance + 1.0f; break;
        default: break;
    }
    block[8] = mColor.x * scale;
    block[9] = mColor.y * scale;
    block[10] = mColor.z * scale;
    block[11] = fourth;
}

// The table holds modes 1, 2 and 3 in that order, then the technique for any other mode. Row 2 of
// the block must already be written, since mode 3 scales its colour in place.
void uLight::chooseExactTechnique(const u32 (&byMode)[4], f32* exact) {
    switch (mMode) {
        case 1: mExactTechnique = byMode[0]; break;
        case 2: mExactTechnique = byMode[1]; break;
        case 3:
            mExactTechnique = byMode[2];
            for (int i = 8; i < 11; ++i) exact[i] *= 1.0f - std::fabs(mBalance) / 2.0f;
            break;
        default: mExactTechnique = byMode[3]; break;
    }
}

// ---- Ambient ----

uAmbientLight::uAmbientLight() : uLight(4, 0, false) { mColor = {0.0f, 0.0f, 0.0f, 0.0f}; }

uAmbientLight::~uAmbientLight() { setEnvCubeTexture(nullptr); }

void uAmbientLight::setEnvCubeTexture(rTexture* texture) {
    if (texture == mpEnvCubeTexture) return;
    if (mpEnvCubeTexture) mpEnvCubeTexture->release();
    // Takes its own reference, which the destructor gives back by setting null.
    mpEnvCubeTexture = texture && texture->addRef() ? texture : nullptr;
}

void uAmbientLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mLightMapAtten", &mLightMapAtten);
    list->addMember<VX_TYPE_F32>(this, "mEnvMapAtten", &mEnvMapAtten);
}

// Keeps the base class's priority order but moves ambient lights behind the local (0) and global
// (1) classes.
void uAmbientLight::getSortKey(u32* sortClass, u32* sortValue) {
    uLight::getSortKey(sortClass, sortValue);
    *sortClass = 3;
}

// ---- Back ----

uBackLight::uBackLight() : uLight(0, ATTR_SH, false) {}

bool uBackLight::getSphericalHarmonics(cDraw* draw, const VxVector4&, f32* out) {
    VxMatrix view = vxIdentity();
    const sCamera* cameras = sCamera::getInstance();
    // Without a draw, a camera system or a valid view index the identity stays, which gives the
    // direction (0, 0, -1).
    if (draw && cameras && draw->mView < sCamera::kViewports) view = cameras->getViewport(draw->mView).getViewMatrix();
    // The third column of the view rotation is the camera's z axis in world space, so the
    // direction turns with the camera and differs between views.
    const VxVector4 d = {-view.m[0][2], -view.m[1][2], -view.m[2][2], 0.0f};
    writeSH(out, [&](f32* r, f32* g, f32* b) { projectDirectionalLightSH(d, mColor, r, g, b); });
    return true;
}

// ---- Hemisphere ----

uHemiSphereLight::uHemiSphereLight() : uLight(0, ATTR_SH, false) {}

void uHemiSphereLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRevColor", &mRevColor);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDir", &mDir);
}

// Needs neither the draw nor the sphere, so every model receives the same coefficients.
bool uHemiSphereLight::getSphericalHarmonics(cDraw*, const VxVector4&, f32* out) {
    writeSH(out, [&](f32* r, f32* g, f32* b) { projectHemisphereLightSH(mDir, mColor, mRevColor, r, g, b); });
    return true;
}
