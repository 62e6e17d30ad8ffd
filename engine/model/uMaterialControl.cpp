/*
 * Once per move, applies a set of controllers to the materials of one target model and gives
 * property access to the same materials. A controller reaches the model through its owner, walks
 * the material list and acts on those that matches() accepts. Getters answer with the first
 * material that qualifies, while setters write to all that do, so a value read back stands for the
 * group. move() first checks the target, then clears the animation slots, and lets the controllers
 * play last. Without a target, setters do nothing and getters return fixed defaults.
 */
#include "engine/model/uMaterialControl.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/material/Animation.h"
#include "engine/render/material/Material.h"

VX_DTI_DEFINE(uMaterialControl, cUnit, 0);
VX_DTI_DEFINE_NAMED(uMaterialControl::Controller, "uMaterialControl::Controller", VxObject, 0);

// ---- Controller ----

void uMaterialControl::Controller::registerProperties(VxPropertyList* list) {
    using C = Controller;
    list->addMember<VX_TYPE_S32>(this, "mControlID", &mControlID);
    list->addAccessor<VX_TYPE_VECTOR4, &C::getBaseMapFactor, &C::setBaseMapFactor>(this, "BaseMapFactor");
    list->addAccessor<VX_TYPE_FLOAT2, &C::getBaseUVOffset, &C::setBaseUVOffset>(this, "BaseUVOffset");
    list->addAccessor<VX_TYPE_FLOAT2, &C::getBaseUVScale, &C::setBaseUVScale>(this, "BaseUVScale");
    list->addMember<VX_TYPE_STRING>(this, "mAnimation", &mAnimation);
    list->addAccessor<VX_TYPE_U32, &C::getSlot, &C::setSlot>(this, "mSlot");
    list->addAccessor<VX_TYPE_F32, &C::getFrame, &C::setFrame>(this, "mFrame");
    // UVOffset0 reads the same value as BaseUVOffset under a second name. Hiding it from saving
    // keeps the value from being stored twice.
    constexpr u32 kHidden = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_FLOAT2, &C::getBaseUVOffset, &C::setBaseUVOffset>(this, "UVOffset0", kHidden);
    list->addAccessor<VX_TYPE_FLOAT2, &C::getUVOffset1, &C::setUVOffset1>(this, "UVOffset1", kHidden);
    list->addAccessor<VX_TYPE_FLOAT2, &C::getUVOffset2, &C::setUVOffset2>(this, "UVOffset2", kHidden);
}

// Looked up on each call and not cached, so a target changed or dropped by the owner takes effect
// at once for all its controllers.
uBaseModel* uMaterialControl::Controller::target() const { return mpOwner ? mpOwner->mpTarget : nullptr; }

bool uMaterialControl::Controller::matches(const nDraw::Material* material) const {
    // A negative mControlID accepts any material. With ID 3 only materials numbered 3 pass, and 0
    // is an ordinary ID, not a wildcard. Null is refused here, so the loops can hand over
    // getMaterial's result untested.
    return material && (mControlID < 0 || material->getID() == static_cast<u32>(mControlID));
}

void uMaterialControl::Controller::update() {
    uBaseModel* model = target();
    // An empty name means the controller is idle: it leaves its slot as it found it, which lets
    // another controller use the same slot.
    if (!model || mAnimation.isEmpty()) return;
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
        nDraw::Material* m = model->getMaterial(i);
        if (!matches(m) || !m->getAnimation()) continue;
        const nDraw::Animation* animation = m->getAnimation();
        const s32 index = animation->findSet(mAnimation.getText());
        // Called even when the name was not found: the negative index then replaces whatever set
        // the slot played before. The slot's time is set only after the checks below, which keep
        // getSet from a negative index and setSlotTime from a slot out of range.
        m->play(mSlot, index);
        if (index < 0 || mSlot >= nDraw::Material::kSlotNum) continue;
        // The set's length is the wrap period: with 60 frames, mFrame 130 gives 10 and mFrame 60
        // gives 0, so callers may let mFrame run on without wrapping it themselves.
        const f32 frames = static_cast<f32>(animation->getSet(static_cast<u32>(index)).mLength);
        // An animation without frames stays at its start instead of taking
        // the remainder of a division by zero.
        const f64 frame = frames > 0.0f ? std::fmod(static_cast<f64>(mFrame), static_cast<f64>(frames)) : 0.0;
        m->setSlotTime(mSlot, static_cast<f32>(frame));
    }
}

VxVector4 uMaterialControl::Controller::getBaseMapFactor() const {
    // White, the neutral factor, is the answer when there is no target or no material matches.
    VxVector4 out{1.0f, 1.0f, 1.0f, 1.0f};
    if (uBaseModel* model = target()) {
        for (u32 i = 0; i < model->getMaterialNum(); ++i) {
            const nDraw::Material* m = model->getMaterial(i);
            if (!matches(m)) continue;
            f32 c[4];
            m->getBaseColor(c);
            return {c[0], c[1], c[2], c[3]};
        }
    }
    return out;
}

void uMaterialControl::Controller::setBaseMapFactor(const VxVector4& v) {
    uBaseModel* model = target();
    if (!model) return;
    const f32 c[4] = {v.x, v.y, v.z, v.w};
    // No early exit here, unlike the getter: materials sharing an ID all take the factor.
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
        nDraw::Material* m = model->getMaterial(i);
        if (matches(m)) m->setBaseColor(c);
    }
}

uMaterialControl::UV uMaterialControl::Controller::getBaseUVOffset() const {
    if (uBaseModel* model = target()) {
        for (u32 i = 0; i < model->getMaterialNum(); ++i) {
            const nDraw::Material* m = model->getMaterial(i);
            if (!matches(m)) continue;
            f32 uv[2];
            m->getUVOffset(uv);
            return {uv[0], uv[1]};
        }
    }
    return {0.0f, 0.0f};
}

void uMaterialControl::Controller::setBaseUVOffset(const UV& v) {
    uBaseModel* model = target();
    if (!model) return;
    const f32 uv[2] = {v.u, v.v};
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
        nDraw::Material* m = model->getMaterial(i);
        if (matches(m)) m->setUVOffset(uv);
    }
}

uMaterialControl::UV uMaterialControl::Controller::getBaseUVScale() const {
    uBaseModel* model = target();
    // The fallback depends on the cause: (0, 0) without a target, (1, 1) when the target has no
    // matching material.
    if (!model) return {0.0f, 0.0f};
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
        const nDraw::Material* m = model->getMaterial(i);
        if (!matches(m)) continue;
        f32 uv[2];
        m->getUVScale(uv);
        return {uv[0], uv[1]};
    }
    return {1.0f, 1.0f};
}

void uMaterialControl::Controller::setBaseUVScale(const UV& v) {
    uBaseModel* model = target();
    if (!model) return;
    const f32 uv[2] = {v.u, v.v};
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
        nDraw::Material* m = model->getMaterial(i);
        if (matches(m)) m->setUVScale(uv);
    }
}

namespace {
// The block's bytes when it reaches past `end`; a shorter block is passed
// over like a missing one.
u8* uvBlock(const nDraw::Material* m, u32 end) {
    u32 size = 0;
    u8* data = m->getConstantData(uMaterialControl::kUVBlockId, &size);
    return data && size >= end ? data : nullptr;
}
}  // namespace

uMaterialControl::UV uMaterialControl::Controller::getBlockOffset(u32 uByte, u32 vByte) const {
    UV out{0.0f, 0.0f};
    uBaseModel* model = target();
    if (!model) return out;
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
        const nDraw::Material* m = model->getMaterial(i);
        if (!matches(m)) continue;
        // In both offset pairs v lies behind u (76 and 92, 108 and 124), so a block that holds v's
        // four bytes holds u's too. The block must have at least 96 bytes for the second transform
        // and 128 for the third.
        const u8* block = uvBlock(m, vByte + 4);
        if (!block) continue;
        // Copied bytewise because the block is raw u8 data, which must not be read through a float
        // pointer.
        std::memcpy(&out.u, block + uByte, 4);
        std::memcpy(&out.v, block + vByte, 4);
        return out;
    }
    return out;
}

void uMaterialControl::Controller::setBlockOffset(u32 uByte, u32 vByte, const UV& v) {
    uBaseModel* model = target();
    if (!model) return;
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
        const nDraw::Material* m = model->getMaterial(i);
        if (!matches(m)) continue;
        // The pointer leads into the material's own constant data, so the copies below change the
        // material directly. A matching material whose block is missing or too short is skipped
        // and the rest are still written.
        u8* block = uvBlock(m, vByte + 4);
        if (!block) continue;
        std::memcpy(block + uByte, &v.u, 4);
        std::memcpy(block + vByte, &v.v, 4);
    }
}

// ---- Unit ----

uMaterialControl::uMaterialControl() {
    // Without this back pointer target() yields null and the controller has no effect. The
    // controllers are members of the unit, so the pointer stays valid for their whole life.
    for (Controller& c : mController) c.mpOwner = this;
}

void uMaterialControl::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uMaterialControl::getTargetProperty, &uMaterialControl::setTargetProperty>(
        this, "mpTarget", VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_BOOL, &uMaterialControl::getControlAllSlot, &uMaterialControl::setControlAllSlot>(
        this, "mControlAllSlot");
    // The null setter keeps the array fixed: tools edit the controllers in place but cannot
    // replace one.
    list->addIndexedAccessor<VX_TYPE_CLASS, &uMaterialControl::getControllerProperty, nullptr,
                             &uMaterialControl::getControllerCount>(this, "mController");
}

VxObject* uMaterialControl::getTargetProperty() const { return mpTarget; }

void uMaterialControl::setTargetProperty(VxObject* target) {
    // An object of another class leaves the present target in place, while null passes and clears
    // it. The check must come before the static_cast, which tests nothing.
    if (target && !target->isKindOf(&uBaseModel::DTI)) return;
    mpTarget = static_cast<uBaseModel*>(target);
}

void uMaterialControl::setControlAllSlot(bool on) {
    // Acts on a change only, so setting false again does not restart the materials' playback.
    // Turning it on does nothing at once; the next move() clears the slots.
    if (on == mControlAllSlot) return;
    mControlAllSlot = on;
    if (on || !mpTarget) return;
    for (u32 i = 0; i < mpTarget->getMaterialNum(); ++i)
        if (nDraw::Material* m = mpTarget->getMaterial(i)) m->resetPlayback();
}

void uMaterialControl::move() {
    // Must come first, as the loops below and the controllers' update() all go through this
    // pointer.
    if (mpTarget && !mpTarget->isActive()) mpTarget = nullptr;
    if (mpTarget && mControlAllSlot) {
        for (u32 i = 0; i < mpTarget->getMaterialNum(); ++i) {
            nDraw::Material* m = mpTarget->getMaterial(i);
            if (!m || !m->getAnimation()) continue;
            // Clearing has to precede the controllers' updates, or it would wipe what they just
            // played. Slots no controller claims thus stay without an animation while the switch
            // is on.
            for (u32 s = 0; s < nDraw::Material::kSlotNum; ++s) m->play(s, -1);
        }
    }
    // Array order decides conflicts: when two controllers address the same slot of the same
    // material, the later one wins.
    for (Controller& c : mController) c.update();
}
