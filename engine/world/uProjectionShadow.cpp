/*
 * Overrides the base projector's move and its three draw hooks. On the frame thread, move writes
 * the light's placement into the inherited camera fields, which the base draw reads later. While
 * drawing, setupDraw calls the hooks to choose target, blend and channel. The blend states are
 * made once in the constructor and held until the destructor.
 */
#include "engine/world/uProjectionShadow.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"

// The class table lists the shadow projector under the unit base.
VX_DTI_DEFINE(uProjectionShadow, cUnit, 0);

namespace {

struct Channel {
    u32 entry, key;
};
constexpr Channel kChannels[4] = {{2349, 0x67D1D92Du}, {2350, 0xB99F692Eu}, {2351, 0x16D7992Fu}, {2352, 0x83CC3930u}};

// Blending on target 0 with one, one and maximum for colour and alpha.
constexpr u32 kBlendMode = 0x08020202u, kBlendAlpha = 0x00040101u;

}  // namespace

uProjectionShadow::uProjectionShadow() {
    for (u32 g = 0; g < kGroups; ++g) {
        // The group's mask limits target 0; the other seven targets keep the full mask 15.
        nDraw::BlendState::Desc d{kBlendMode, kBlendAlpha, {kGroupMasks[g], 15, 15, 15, 15, 15, 15, 15}};
        mpBlendStates[g] = new nDraw::BlendState(d);
    }
}

uProjectionShadow::~uProjectionShadow() {
    for (nDraw::BlendState*& s : mpBlendStates) {
        if (s) s->release();
        s = nullptr;
    }
}

void uProjectionShadow::registerProperties(VxPropertyList* list) {
    uProjectionTexture::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mShadowGroup", &mShadowGroup);
    list->addMember<VX_TYPE_U32>(this, "mChannel", &mChannel);
    list->addMember<VX_TYPE_F32>(this, "mIntensity", &mIntensity);
    list->addAccessor<VX_TYPE_CLASSREF, &uProjectionShadow::getLight, &uProjectionShadow::setLight>(
        this, "mpLight", VxProperty::ATTR_REFERENCE);
}

void uProjectionShadow::move() {
    // Runs first, so a light overrides what a followed camera has set.
    uProjectionTexture::move();
    cUnit* light = mpLight.get();
    if (light && !light->isActive()) {
        // An inactive light is unlinked, and the projector stays at its last placement.
        mpLight = nullptr;
        return;
    }
    if (!light) return;
    if (auto* infinite = light->as<uInfiniteLight>()) {
        // The light's vector is reversed: mDir (0, 1, 0) makes the projector look along (0, -1,
        // 0). The position is left alone, as a directional light has none.
        setCameraDir(vxScale(infinite->mDir, -1.0f));
        mProjectionMode = 0;
        return;
    }
    if (auto* spot = light->as<uSpotLight>()) {
        setCameraPos(spot->getWorldPos());
        setCameraDir(spot->getWorldDir());
        mFar = spot->mEnd;
        mFov = spot->mCone;
        mAspectRatio = 1.0f;
        mProjectionMode = 1;
    }
}

void uProjectionShadow::setDrawTarget(cDraw* draw) {
    draw->setRenderTargetSet(kDrawSet, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 32768u << 5;
}

void uProjectionShadow::setBlendState(cDraw* draw) {
    draw->setBlendState(getGroupBlendState(mShadowGroup));
    draw->setBlendFactor(0xFFFFFFFFu);
}

void uProjectionShadow::setShaderOption(cDraw* draw) {
    if (mChannel >= 4) return;
    const Channel& c = kChannels[mChannel];
    const cDraw::Binding& bound = draw->getBinding(OBJ_CHANNEL);
    const cDraw::Binding* wanted = draw->getDefaultBinding(c.entry);
    // Binds again just when the value or the key differs from what is bound.
    if (wanted && (bound.mValue != wanted->mValue || bound.mKey != c.key))
        nScreenPass::bindVariant(draw, OBJ_CHANNEL, c.entry, c.key);
}
