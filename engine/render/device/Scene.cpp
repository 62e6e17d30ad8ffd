/*
 * Builds the render targets of one scene from its size, modes and flags, and groups them into
 * numbered sets that a pass looks up by index. The constructor settles the modes, then
 * createTargets fills the texture fields and buildSets copies those pointers into the set tables,
 * so the order of the two matters. The fields own one reference each, which the destructor gives
 * back, while the tables only borrow. Modes the device can't do are lowered while the targets are
 * made, and the lowered value is written back to the member.
 */
#include "engine/render/device/Scene.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"

VX_DTI_DEFINE_NAMED(nDraw::Scene, "nDraw::Scene", nDraw::Resource, 0);

namespace nDraw {

namespace {

constexpr s32 kTarget = Buffer::USAGE_RENDER_TARGET;
constexpr s32 kDepth = Buffer::USAGE_DEPTH_STENCIL;
constexpr s32 kStatic = Buffer::USAGE_STATIC;
constexpr u32 kDepthFormat = 15;
constexpr u32 kRGBA8 = 7;
constexpr u32 kRGBA16F = 2;
constexpr u32 kRGB10A2 = 6;
constexpr u32 kRG11B10F = 38;

// The caller takes over the reference a new texture starts with and gives it back through
// dropTarget.
Texture* makeTarget(u32 width, u32 height, u32 format, s32 usage, u32 misc, Texture* source = nullptr) {
    return new Texture(width, height, 1, 1, format, usage, misc, source, nullptr);
}

// Pooled textures are held in the same fields as the others and given back the same way, by
// release.
Texture* makePooled(const char* group, const char* name, u32 width, u32 height, u32 format, s32 usage, u32 misc) {
    return Texture::createPooled(Texture::PoolDesc{group, name, width, height, 1, 1, format, usage, misc});
}

// A halved or quartered size; never 0, which no device makes.
u32 part(u32 size, u32 shift) {
    // With shift 2, 1080 becomes 270, while a width of 3 would become 0 and is raised to 1.
    const u32 s = size >> shift;
    return s ? s : 1;
}

// The sample count a texture's targets are made with.
u32 samplesOf(const Texture* t) {
    // 0 for a missing texture, so that it does not compare equal to a single-sampled one, which
    // counts 1.
    if (!t) return 0;
    u32 count = 1, quality = 0;
    // The mode sits in the bits from 8 upwards, where checkMSAAMode puts it.
    Texture::msaaSamples(t->getMSAAMode() >> 8, &count, &quality);
    return count;
}

// Null is skipped, so the destructor can pass every field whether or not its flag had it made.
void dropTarget(Texture*& t) {
    if (t) t->release();
    t = nullptr;
}

}  // namespace

Scene::Scene() = default;

Scene::Scene(u32 width, u32 height, s32 hdrMode, s32 antiAliasMode, u32 flags, f32 hdrEmphasis, u32 clearColor,
             s32 lightAccumulationCount, s32 lightAccumulationMode, s32 translucentSizeMode)
    : mFlags(flags), mHDREmphasis(hdrEmphasis), mClearColor(clearColor), mHDRMode(hdrMode),
      mAntiAliasMode(antiAliasMode), mLightAccumulationCount(lightAccumulationCount),
      mLightAccumulationMode(lightAccumulationMode), mTranslucentSizeMode(translucentSizeMode) {
    // Deferred lighting runs without multisampling.
    if (flags & FLAG_DEFERRED) mAntiAliasMode = 0;
    mReduction = (flags & FLAG_REDUCTION) ? 1 : 0;
    // An empty size makes neither targets nor sets; the fields stay as initialised and the modes
    // above are still stored.
    if (width == 0 || height == 0) return;
    createTargets(width, height);
    buildSets();
}

// The fields the destructor releases. A new owning field must be added here or its reference is
// never given back. Two fields may hold the same texture, as long as each has a reference of its
// own.
const Scene::TargetField Scene::kTargetFields[] = {&Scene::mpDepthStencil,
                                                   &Scene::mpDepthStencilRO,
                                                   &Scene::mpRTDepthStencil,
                                                   &Scene::mpStencilRO,
                                                   &Scene::mpDepthTexture,
                                                   &Scene::mpZPrepass,
                                                   &Scene::mpReductionDepth,
                                                   &Scene::mpRTMainTarget,
                                                   &Scene::mpRTPostTarget,
                                                   &Scene::mpMainTarget,
                                                   &Scene::mpMainTargetReduction,
                                                   &Scene::mpPostTarget,
                                                   &Scene::mpLightMask,
                                                   &Scene::mpAmbientMask,
                                                   &Scene::mpHDRTarget,
                                                   &Scene::mpHDRTargetQuarter,
                                                   &Scene::mpBlendTarget,
                                                   &Scene::mpGBuffer,
                                                   &Scene::mpLightAccumulation0,
                                                   &Scene::mpLightAccumulation1,
                                                   &Scene::mpLightAccumulationResolve,
                                                   &Scene::mpGBufferTrans,
                                                   &Scene::mpDSFBufferTrans,
                                                   &Scene::mpLightAccumulationTrans0,
                                                   &Scene::mpLightAccumulationTrans1,
                                                   &Scene::mpLightAccumulationTransResolve,
                                                   &Scene::mpDepthStencilTrans,
                                                   &Scene::mpBackFaceDepthStencil,
                                                   &Scene::mpTempDistortionTex,
                                                   &Scene::mpTanBuffer};
const u32 Scene::kTargetFieldCount = sizeof kTargetFields / sizeof kTargetFields[0];

Scene::~Scene() {
    for (const TargetField field : kTargetFields) dropTarget(this->*field);
}

void Scene::registerProperties(VxPropertyList* list) {
    Resource::registerProperties(list);
    struct Ref {
        const char* name;
        Texture** field;
    };
    // The address of each field is registered, not the texture it holds now, so the list follows a
    // field that changes.
    const Ref refs[] = {{"mpRTPostTarget", &mpRTPostTarget},
                        {"mpRTMainTarget", &mpRTMainTarget},
                        {"mpPostTarget", &mpPostTarget},
                        {"mpMainTarget", &mpMainTarget},
                        {"mpHDRTarget", &mpHDRTarget},
                        {"mpLightMask", &mpLightMask},
                        {"mpAmbientMask", &mpAmbientMask},
                        {"mpDepthStencilRO", &mpDepthStencilRO},
                        {"mpBlendTarget", &mpBlendTarget},
                        {"mpMainTargetReduction", &mpMainTargetReduction},
                        {"mpGBuffer", &mpGBuffer},
                        {"mpLightAccumulation0", &mpLightAccumulation0},
                        {"mpLightAccumulation1", &mpLightAccumulation1},
                        {"mpGBufferTrans", &mpGBufferTrans},
                        {"mpDSFBufferTrans", &mpDSFBufferTrans},
                        {"mpLightAccumulationTrans0", &mpLightAccumulationTrans0},
                        {"mpLightAccumulationTrans1", &mpLightAccumulationTrans1},
                        {"mpTempDistortionTex", &mpTempDistortionTex},
                        {"mpBackFaceDepthStencil", &mpBackFaceDepthStencil},
                        {"mpTanBuffer", &mpTanBuffer}};
    for (const Ref& r : refs) list->addMember<VX_TYPE_CLASSREF>(this, r.name, r.field, VxProperty::ATTR_READONLY);
    // Unlike the targets above, these two are registered without the read-only attribute.
    list->addMember<VX_TYPE_COLOR>(this, "mClearColor", &mClearColor);
    list->addMember<VX_TYPE_F32>(this, "mHDREmphasis", &mHDREmphasis);
}

// ---- Modes ----

u32 Scene::checkMSAAMode(s32 mode, u32 format) {
    // Stays -1 for a format without a case below, which then ends without multisampling.
    s32 caps = -1;
    switch (format) {
        case kRGBA16F: caps = sRender::Caps::FORMAT_RGBA16F; break;
        case kRGB10A2: caps = sRender::Caps::FORMAT_RGB10A2; break;
        case kRGBA8:
        // Format 9, which createTargets picks for sRGB output, is looked up under the same
        // capability entry as kRGBA8.
        case 9: caps = sRender::Caps::FORMAT_RGBA8; break;
        case kRG11B10F: caps = sRender::Caps::FORMAT_RG11B10F; break;
        default: break;
    }
    const sRender* render = sRender::getInstance();
    if (caps >= 0 && render && mode >= 0 && mode <= 8) {
        const sRender::Caps& c = render->getCaps();
        // Modes 0 to 3 are bits 0 to 3 of the multisample mask, modes 4 to 8 are bits 0 to 4 of
        // the coverage mask. Mode 6 tests coverage bit 2 and, when it is set, returns 0x600.
        const u32 mask = mode <= 3 ? c.mMultiSample[caps] : c.mCoverageSample[caps];
        const u32 bit = static_cast<u32>(mode <= 3 ? mode : mode - 4);
        if (mask & (1u << bit)) return static_cast<u32>(mode) << 8;
    }
    // The member is cleared along with the answer, so the scene does not go on claiming a mode its
    // targets were not made with.
    mAntiAliasMode = 0;
    return 0;
}

// Picks the format of the light accumulation targets from what the device can do. When modes 1 and
// 2 find no format they may use, *mode is changed to 3 and kRGBA8 is returned, so the caller's
// mode can differ after the call.
u32 Scene::chooseAccumulationFormat(s32 hdrMode, s32 count, s32* mode, u32 caps, u32* misc) {
    if (misc) *misc = 0;
    // The 10-bit format is considered only in HDR mode 2, even if the device has it.
    const bool rgb10a2 = hdrMode == 2 && (caps & CAPS_RGB10A2);
    const bool rgba16f = (caps & CAPS_RGBA16F) != 0;
    const bool rg11b10f = (caps & CAPS_RG11B10F) != 0;
    const s32 m = *mode;
    if (m == 0 || m == 3) return count == 2 && rgb10a2 ? kRGB10A2 : kRGBA8;
    if (m != 1 && m != 2) return kRGBA8;
    // Any count other than two accepts kRGBA16F alone; without it the choice falls through to the
    // fallback at the end.
    if (count != 2) {
        if (rgba16f) return kRGBA16F;
    } else if (m == 1) {
        // Modes 1 and 2 try the same three formats and differ only in which of the first two comes
        // first. With both kRGBA16F and kRG11B10F available, mode 1 takes kRG11B10F and mode 2
        // takes kRGBA16F.
        if (rg11b10f) return kRG11B10F;
        if (rgba16f) return kRGBA16F;
        if (rgb10a2) return kRGB10A2;
    } else {
        if (rgba16f) return kRGBA16F;
        if (rg11b10f) return kRG11B10F;
        if (rgb10a2) return kRGB10A2;
    }
    *mode = 3;
    return kRGBA8;
}

// ---- Targets ----

void Scene::createTargets(u32 w, u32 h) {
    const sRender* render = sRender::getInstance();
    const u32 flags = mFlags;
    // The plain colour format: 9 when the render system has sRGB enabled and the scene does not
    // ask for linear targets, else kRGBA8. Without a render system it is kRGBA8.
    const u32 C = render && render->mSRGBEnable && !(flags & FLAG_LINEAR_TARGETS) ? 9 : kRGBA8;
    const u32 F = (flags & FLAG_SCREEN_RELATIVE) ? Texture::MISC_SCREEN_RELATIVE : 0;
    // L and G are the format and extra misc bits of the main targets, P and X those of the post
    // targets. HDR mode 1 changes only G and keeps the plain format.
    u32 L = C, P = C, G = 0, X = 0;
    if (mHDRMode == 1) {
        G = 0x10D000;
    } else if (mHDRMode == 2) {
        L = kRG11B10F;
        P = kRGB10A2;
        G = 0x10D000;
    }
    // Must follow the HDR choice, which it overrides: in mode 2 the main format goes from
    // kRG11B10F to kRGBA16F and the post format back to the plain one. Without HDR the main format
    // stays plain too.
    if (flags & FLAG_FLOAT_TARGET) {
        G = X = 0x80000000u;
        L = mHDRMode != 0 ? kRGBA16F : C;
        P = C;
    }
    // Asked only once L is final, because support depends on the format. 0 here means
    // single-sampled, whether that was requested or the device lacks the mode.
    const u32 A = checkMSAAMode(mAntiAliasMode, L);
    const bool readable = (flags & FLAG_READABLE_DEPTH) != 0;

    // The z-prepass follows the screen like the depth targets it is paired
    // with, or a reset would leave it at the old size.
    mpZPrepass = makePooled("ZPrepass", "ZPrepass Dummy", w, h, L, kTarget, A | 0xD00000 | F);
    // With multisampling only the z-prepass, mpRTMainTarget and mpRTDepthStencil carry A. The main
    // and post targets, the masks and mpDepthStencil are single-sampled, so a separate depth
    // buffer is needed for them.
    if (A != 0) {
        mpRTMainTarget = makeTarget(w, h, L, kTarget, A | F | G);
        mpRTDepthStencil = makeTarget(w, h, kDepthFormat, kDepth, A | F);
        if (flags & FLAG_LIGHT_MASK) mpLightMask = makePooled("nDraw::Scene", "LightMask", w, h, kRGBA8, kTarget, F);
        if (flags & FLAG_AMBIENT_MASK)
            mpAmbientMask = makePooled("nDraw::Scene", "AmbientMask", w, h, kRGBA8, kTarget, F);
        mpMainTarget = makeTarget(w, h, L, kTarget, F | G);
        // Takes mpLightMask as its source, so the mask has to be made first; the source is null
        // without the flag.
        mpRTPostTarget = makeTarget(w, h, P, kTarget, F | X, mpLightMask);
        mpPostTarget = makeTarget(w, h, P, kTarget, F | X, mpMainTarget);
        mpDepthStencil = makeTarget(w, h, kDepthFormat, kDepth, readable ? (F | Texture::MISC_DEPTH_READABLE) : F);
        if (readable) {
            mpDepthStencilRO = makeTarget(w, h, kDepthFormat, kStatic, F);
            mpStencilRO = makeTarget(w, h, kDepthFormat, kStatic, F | 0x10000, mpDepthStencilRO);
        }
    } else {
        mpRTMainTarget = makeTarget(w, h, L, kTarget, F | G);
        mpRTPostTarget = makeTarget(w, h, P, kTarget, F | X, mpRTMainTarget);
        mpMainTarget = makeTarget(w, h, L, kTarget, F | G);
        mpPostTarget = makeTarget(w, h, P, kTarget, F | X, mpMainTarget);
        if (readable) {
            mpDepthStencilRO = makeTarget(w, h, kDepthFormat, kStatic, F);
            mpStencilRO = makeTarget(w, h, kDepthFormat, kStatic, F | 0x10000, mpDepthStencilRO);
        }
        mpDepthStencil = makeTarget(w, h, kDepthFormat, kDepth, F);
        mpRTDepthStencil = mpDepthStencil;
        // One depth buffer serves both fields when nothing is multisampled. The second reference
        // is required because the destructor releases each field.
        mpRTDepthStencil->addRef();
        if (flags & FLAG_LIGHT_MASK) mpLightMask = makePooled("nDraw::Scene", "LightMask", w, h, kRGBA8, kTarget, F);
        if (flags & FLAG_AMBIENT_MASK)
            mpAmbientMask = makePooled("nDraw::Scene", "AmbientMask", w, h, kRGBA8, kTarget, F);
    }

    const bool deferred = (flags & FLAG_DEFERRED) != 0;
    // A count outside 0 to 2 makes no accumulation target; the second one is made only for a count
    // of exactly 2.
    const bool accumulation = mLightAccumulationCount >= 0 && mLightAccumulationCount <= 2;
    // No render system means no format capabilities, so modes 1 and 2 end in the kRGBA8 fallback.
    const u32 caps = render ? render->getCaps().mFormat : 0;
    if (deferred) {
        mpGBuffer = makePooled("nDraw::Scene", "GBuffer", w, h, kRGBA8, kTarget, F);
        u32 extra = 0;
        const u32 format =
            chooseAccumulationFormat(mHDRMode, mLightAccumulationCount, &mLightAccumulationMode, caps, &extra);
        if (accumulation)
            mpLightAccumulation0 = makePooled("nDraw::Scene", "LightAccumulation0", w, h, format, kTarget, F | extra);
        if (mLightAccumulationCount == 2)
            mpLightAccumulation1 = makePooled("nDraw::Scene", "LightAccumulation1", w, h, format, kTarget, F | extra);
    }
    if (flags & FLAG_TANGENT)
        mpTanBuffer = makePooled("nDraw::Scene", "TanBuffer", w, h, kRGBA8, kTarget, Texture::MISC_SCREEN_RELATIVE);
    // The translucent targets exist only together with deferred lighting. Size mode 2 gives them
    // the full size and a depth buffer of their own; every other mode halves them, 1920 by 1080
    // becoming 960 by 540, and uses the reduction depth.
    if (deferred && (flags & FLAG_TRANSLUCENT)) {
        u32 tw = w, th = h;
        if (mTranslucentSizeMode == 2) {
            mpDepthStencilTrans = makeTarget(w, h, kDepthFormat, kDepth, F);
            mpGBufferTrans = makeTarget(w, h, kRGBA8, kTarget, F);
            mpDSFBufferTrans = makeTarget(w, h, kRGBA8, kTarget, F);
        } else {
            tw = part(w, 1);
            th = part(h, 1);
            mpReductionDepth = makePooled("Reduction", "Depth", tw, th, kDepthFormat, kDepth, F);
            mpGBufferTrans = makePooled("nDraw::Scene", "GBuffer", tw, th, kRGBA8, kTarget, F);
            mpDSFBufferTrans = makePooled("nDraw::Scene", "DSFBuffer", tw, th, kRGBA8, kTarget, F);
        }
        // The mode may already have been lowered to 3 by the opaque choice above. Asking again
        // still gives the same format, since that fallback is reached with two targets only when
        // the 10-bit format is ruled out too.
        u32 extra = 0;
        const u32 format =
            chooseAccumulationFormat(mHDRMode, mLightAccumulationCount, &mLightAccumulationMode, caps, &extra);
        if (accumulation)
            mpLightAccumulationTrans0 =
                makePooled("nDraw::Scene", "LightAccumulationTrans0", tw, th, format, kTarget, F | extra);
        if (mLightAccumulationCount == 2)
            mpLightAccumulationTrans1 =
                makePooled("nDraw::Scene", "LightAccumulationTrans1", tw, th, format, kTarget, F | extra);
    }
    if (mReduction) {
        mpMainTargetReduction = makeTarget(part(w, 1), part(h, 1), C, kTarget, 0x8010D000u);
        // The half-size translucent path may have made this depth already, at the same size.
        // Making another would overwrite the pointer and lose its reference.
        if (!mpReductionDepth)
            mpReductionDepth = makePooled("Reduction", "Depth", part(w, 1), part(h, 1), kDepthFormat, kDepth, F);
    }
    if (flags & FLAG_DISTORTION) mpTempDistortionTex = makeTarget(w, h, P, kTarget, F);
    if (flags & FLAG_BLOOM) {
        const u32 format = mHDRMode == 2 ? kRG11B10F : C;
        // Range-reduced colour (encode 2, decode 17). On sRGB targets the
        // stored colour is sRGB-encoded too, which every pass that reads
        // it must undo, whatever it writes: those take decode 18.
        const u32 misc = mHDRMode == 2 ? F : (F | (format == 9 ? 0x212000 : 0x211000));
        // For 1920 by 1080 these are 960 by 540 and 480 by 270, both with the same format and
        // encoding bits.
        mpHDRTarget = makeTarget(part(w, 1), part(h, 1), format, kTarget, misc);
        mpHDRTargetQuarter = makeTarget(part(w, 2), part(h, 2), format, kTarget, misc);
    }
    if (readable && mpDepthStencilRO) {
        mpDepthTexture = mpDepthStencilRO;
        // The depth texture is the read-only copy under a second field, so it needs its own
        // reference for the destructor to drop.
        mpDepthTexture->addRef();
    }
    if (flags & FLAG_BACK_FACE_DEPTH)
        mpBackFaceDepthStencil = makeTarget(w, h, kDepthFormat, kDepth, F | Texture::MISC_DEPTH_READABLE);
}

// ---- Sets ----

void Scene::setSet(u32 set, Texture* slot0, Texture* slot1, Texture* depth, Texture* resolve) {
    // The targets of a set lie side by side in one flat table. No reference is taken: the entries
    // are good only while the fields that own the textures keep them.
    mSetTargets[set * kSlotCount] = slot0;
    mSetTargets[set * kSlotCount + 1] = slot1;
    mSetDepth[set] = depth;
    mSetResolve[set] = resolve;
}

// Fills the sets from the fields as they are now, so it has to run after createTargets and again
// if a field is replaced. A set whose flag is off is not written.
void Scene::buildSets() {
    const u32 flags = mFlags;
    // A multisampled colour target never goes with a single-sampled depth
    // target: such a set binds its depth alone.
    auto agreeing = [](Texture* colour, Texture* depth) {
        // A 4-sample prepass colour with a 1-sample depth yields null. Without any depth the
        // colour is kept, as there is nothing to disagree with.
        return depth && samplesOf(colour) != samplesOf(depth) ? nullptr : colour;
    };
    // With readable depth the prepass goes to the single-sampled buffer. Under multisampling the
    // prepass colour has more samples than that, so agreeing drops it and sets 3 and 18 bind depth
    // only.
    Texture* prepassDepth = (flags & FLAG_READABLE_DEPTH) ? mpDepthStencil : mpRTDepthStencil;
    setSet(2, agreeing(mpZPrepass, mpBackFaceDepthStencil), nullptr, mpBackFaceDepthStencil, nullptr);
    setSet(3, agreeing(mpZPrepass, prepassDepth), nullptr, prepassDepth, nullptr);
    setSet(18, agreeing(mpZPrepass, prepassDepth), nullptr, prepassDepth, nullptr);
    if (flags & FLAG_DEFERRED) {
        setSet(4, mpGBuffer, nullptr, mpDepthStencil, mpGBuffer);
        setSet(5, mpGBuffer, nullptr, mpDepthStencil, mpGBuffer);
        // The resolve texture falls back to the first accumulation target when there is no
        // separate one; set 9 does the same for translucency.
        setSet(7, mpLightAccumulation0, mpLightAccumulation1, mpDepthStencil,
               mpLightAccumulationResolve ? mpLightAccumulationResolve : mpLightAccumulation0);
        if (flags & FLAG_TRANSLUCENT) {
            // Full-size translucency has its own depth buffer; the half-size kind finds null there
            // and takes the reduction depth, which matches its size.
            Texture* depth = mpDepthStencilTrans ? mpDepthStencilTrans : mpReductionDepth;
            setSet(8, mpGBufferTrans, mpDSFBufferTrans, depth, mpGBufferTrans);
            setSet(9, mpLightAccumulationTrans0, mpLightAccumulationTrans1, depth,
                   mpLightAccumulationTransResolve ? mpLightAccumulationTransResolve : mpLightAccumulationTrans0);
        }
    }
    // The masks are made without multisampling, so they go with mpDepthStencil and not with
    // mpRTDepthStencil.
    if (flags & FLAG_LIGHT_MASK) setSet(6, mpLightMask, nullptr, mpDepthStencil, mpLightMask);
    if (flags & FLAG_AMBIENT_MASK) setSet(10, mpAmbientMask, nullptr, mpDepthStencil, mpAmbientMask);
    if (flags & FLAG_TANGENT) {
        // The tangent buffer is single-sampled: with multisampling it takes
        // the single-sampled depth buffer of the same size.
        Texture* depth = samplesOf(mpRTDepthStencil) != samplesOf(mpTanBuffer) ? mpDepthStencil : mpRTDepthStencil;
        setSet(11, mpTanBuffer, nullptr, depth, mpMainTarget);
    }
    // Sets 12 to 17 are the same: drawn into the main target and its matching depth, with
    // mpMainTarget as the resolve.
    for (u32 set = 12; set <= 17; ++set) setSet(set, mpRTMainTarget, nullptr, mpRTDepthStencil, mpMainTarget);
    // Colour and depth switch together, because the reduced colour is half size and would not fit
    // the full-size depth.
    if (mReduction)
        setSet(19, mpMainTargetReduction, nullptr, mpReductionDepth, mpMainTargetReduction);
    else
        setSet(19, mpRTMainTarget, nullptr, mpRTDepthStencil, mpMainTarget);
    // The main colour target without depth, for use when no depth buffer may be bound.
    setSet(20, mpRTMainTarget, nullptr, nullptr, mpMainTarget);
    // The post targets are single-sampled in either case, so they take mpDepthStencil, which is
    // too.
    for (u32 set = 21; set <= 24; ++set) setSet(set, mpRTPostTarget, nullptr, mpDepthStencil, mpPostTarget);
}

Texture* Scene::getSetTexture(u32 set, u32 slot) const {
    // An index out of range answers null, as an empty slot does, so callers have one case to
    // handle.
    return set < kSetCount && slot < kSlotCount ? mSetTargets[set * kSlotCount + slot] : nullptr;
}

Texture* Scene::getSetDepth(u32 set) const { return set < kSetCount ? mSetDepth[set] : nullptr; }

Texture* Scene::getSetResolve(u32 set) const { return set < kSetCount ? mSetResolve[set] : nullptr; }

RenderTargetView* Scene::getTargetTexture(u32 set, u32 slot) const {
    const Texture* t = getSetTexture(set, slot);
    // A set without this target gives a null view; otherwise it is view 0 of the texture.
    return t ? t->getRenderTargetView(0) : nullptr;
}

DepthStencilView* Scene::getDepthTarget(u32 set) const {
    const Texture* t = getSetDepth(set);
    // Null for a set that binds no depth, such as set 20.
    return t ? t->getDepthStencilView(0) : nullptr;
}

}  // namespace nDraw
