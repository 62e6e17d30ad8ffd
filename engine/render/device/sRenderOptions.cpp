// The render system's properties, its shell options and their value lists.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/device/sRenderLists.h"
#include "platform/gpu/Device.h"

namespace {

// Publishes the render system's settings twice, once as property records on a VxPropertyList and
// once as shell options handed to the sApp instance, and holds setters that apply them. Enum
// options pair a value with a table ended by a null name; the anti-aliasing table is rebuilt from
// the device caps whenever the HDR mode changes. Many setters follow one pattern: leave early if
// nothing changes, store the value, then call requestReset with the kind of reset that value
// needs. Option records keep pointers to this object and mpLists must already exist, so
// registerOptions has to run after the lists are allocated.
constexpr u32 kReadOnly = VxProperty::ATTR_READONLY;
constexpr u32 kNoSave = VxProperty::ATTR_NOSAVE;
// In this file only ScaleMode carries this flag.
constexpr u32 kConfig = VxProperty::ATTR_CONFIG;

// The numbers are the values stored in mHDR, and updateAntiAliasList switches on the same 0, 1 and
// 2, so a renumbering here has to be matched there.
const sApp::EnumValue kHDRValues[] = {{"NONE", 0}, {"DEFAULT", 1}, {"FLOAT", 2}, {nullptr, 0}};
// These values go straight into mAltAntiAlias, as its option is bound to the field and not to a
// setter.
const sApp::EnumValue kAltAntiAliasValues[] = {{"NONE", 0}, {"FXAA", 1}, {"FXAA3", 2}, {"FXAA3HQ", 3}, {nullptr, 0}};
const sApp::EnumValue kAspectValues[] = {{"DEFAULT", 0}, {"4:3", 1}, {"16:9", 2}, {"16:10", 3}, {nullptr, 0}};
const sApp::EnumValue kLightValues[] = {
    {"MONOCHROME_SPECULAR", 0}, {"APPROXIMATE_SPECULAR", 1}, {"SEPARATE_SPECULAR", 2}, {nullptr, 0}};
const sApp::EnumValue kLightingHDRValues[] = {
    {"INTEGER", 0}, {"FLOAT", 1}, {"FLOAT_PRECISION", 2}, {"INTEGER_LOG", 3}, {nullptr, 0}};

// The cast is unchecked: it holds because the options using this predicate are registered with an
// sRender as their owner.
bool displayOptionsEnabled(VxObject* owner) { return static_cast<sRender*>(owner)->isDisplayOptionsEnabled(); }

// Whether a value stands in a list ended by a null name.
bool inList(const sApp::EnumValue* list, u32 value) {
    // The walk stops at the null name and not at a length, so a list without that last entry would
    // be read past its end. A zero-filled list counts as empty, and even value 0 is not found in
    // it.
    for (const sApp::EnumValue* v = list; v->mpName; ++v)
        if (v->mValue == value) return true;
    return false;
}

}  // namespace

// Fields that can be written directly are added as members; values whose change must be checked or
// must trigger a reset go through accessors. Writing mFrameSkip, for instance, just changes the
// field, while writing SceneAttribute runs setSceneAttribute and requests a scene reset.
void sRender::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addAccessor<VX_TYPE_F32, &sRender::getRenderFps, &sRender::setRenderFps>(this, "RenderFps",
                                                                                   kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_U32, &sRender::getPresentInterval, &sRender::setPresentInterval>(this, "PresentInterval",
                                                                                               kNoSave);
    list->addAccessor<VX_TYPE_U32, &sRender::getPresentThreshold, &sRender::setPresentThreshold>(
        this, "PresentThreshold", kNoSave);
    list->addAccessor<VX_TYPE_U32, &sRender::getPresentWidth, &sRender::setPresentWidth>(this, "PresentWidth", kNoSave);
    list->addAccessor<VX_TYPE_U32, &sRender::getPresentHeight, &sRender::setPresentHeight>(this, "PresentHeight",
                                                                                           kNoSave);
    list->addMember<VX_TYPE_RECT>(this, "mPresentRect", &mPresentRect, kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_U32, &sRender::getScaleMode, &sRender::setScaleMode>(this, "ScaleMode", kConfig);
    list->addAccessor<VX_TYPE_F32, &sRender::getGamma, &sRender::setGamma>(this, "Gamma", kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "mSRGBEnable", &mSRGBEnable, kReadOnly);
    list->addMember<VX_TYPE_SIZE>(this, "mDisplaySize", &mDisplaySize, kReadOnly | kNoSave);
    list->addMember<VX_TYPE_SIZE>(this, "mBackBufferSize", &mBackBufferSize, kReadOnly | kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "mFrameSkip", &mFrameSkip);
    list->addMember<VX_TYPE_SIZE>(this, "mScreenSize", &mScreenSize, kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_F32, &sRender::getHDREmphasis, &sRender::setHDREmphasis>(this, "HDREmphasis", kNoSave);
    list->addAccessor<VX_TYPE_F32, &sRender::getHalfLambertBlendCoeff, &sRender::setHalfLambertBlendCoeff>(
        this, "HalfLambertBlendCoeff", kNoSave);
    list->addAccessor<VX_TYPE_U32, &sRender::getSceneAttribute, &sRender::setSceneAttribute>(this, "SceneAttribute",
                                                                                             kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "mDeferredLightingHybridLighting", &mDeferredLightingHybridLighting);
    list->addMember<VX_TYPE_BOOL>(this, "mDeferredLightingForcedForwardRendering",
                                  &mDeferredLightingForcedForwardRendering);
    list->addAccessor<VX_TYPE_U32, &sRender::getDeferredLightingNormalType, &sRender::setDeferredLightingNormalType>(
        this, "DeferredLightingNormalType");
    list->addAccessor<VX_TYPE_U32, &sRender::getDeferredLightingTransparentType,
                      &sRender::setDeferredLightingTransparentType>(this, "DeferredLightingTransparentType");
    list->addMember<VX_TYPE_F32>(this, "mDeferredLightingDiffuseLuminanceThreshold",
                                 &mDeferredLightingDiffuseLuminanceThreshold);
    list->addMember<VX_TYPE_BOOL>(this, "mDeferredLightingFadeOutLighting", &mDeferredLightingFadeOutLighting);
    list->addAccessor<VX_TYPE_F32, &sRender::getDeferredLightingFadeOutLightinDistance,
                      &sRender::setDeferredLightingFadeOutLightinDistance>(this,
                                                                           "DeferredLightingFadeOutLightinDistance");
    list->addMember<VX_TYPE_F32>(this, "mDeferredLightingLodThreshold", &mDeferredLightingLodThreshold);
    list->addMember<VX_TYPE_BOOL>(this, "mTangentRendering", &mTangentRendering);
    // mDraw is an object held inside this one, so its own address is given as a class;
    // mpFrameCacheBuffer below is a pointer, so the address of the pointer is given as a class
    // reference.
    list->addMember<VX_TYPE_CLASS>(this, "mDraw", &mDraw, kNoSave);
    // The buffer addresses are exposed through a getter alone, with no setter to call.
    list->addAccessor<VX_TYPE_S32, &sRender::getDrawBufferPt>(this, "mDrawBufferPt", kReadOnly | kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mDrawBufferSize", &mDrawBufferSize, kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_S32, &sRender::getTempVertexBufPt>(this, "mTempVertexBufPt", kReadOnly | kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mTempVertexBufSize", &mTempVertexBufSize, kReadOnly | kNoSave);
    list->addAccessor<VX_TYPE_S32, &sRender::getTempIndexBufPt>(this, "mTempIndexBufPt", kReadOnly | kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mTempIndexBufSize", &mTempIndexBufSize, kReadOnly | kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "mDynamicTrans", &mDynamicTrans);
    list->addMember<VX_TYPE_BOOL>(this, "mParallelTrans", &mParallelTrans);
    list->addMember<VX_TYPE_BOOL>(this, "mParallelRendering", &mParallelRendering);
    list->addMember<VX_TYPE_BOOL>(this, "mDisableRendering", &mDisableRendering);
    list->addMember<VX_TYPE_BOOL>(this, "mConnectDrawCall", &mConnectDrawCall);
    list->addMember<VX_TYPE_F32>(this, "mPersRate", &mPersRate);
    list->addMember<VX_TYPE_U32>(this, "mSkinningBorder", &mSkinningBorder);
    list->addMember<VX_TYPE_S32>(this, "mFeatureLevel", &mFeatureLevel, kReadOnly | kNoSave);
    list->addMember<VX_TYPE_F32>(this, "mMipLODBias", &mMipLODBias);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpFrameCacheBuffer", &mpFrameCacheBuffer, kReadOnly | kNoSave);
    list->addEvent<&sRender::beginCache>(this, "Begin Cache", kNoSave | VxProperty::ATTR_NOBIND);
    list->addEvent<&sRender::endCache>(this, "End Cache", kNoSave | VxProperty::ATTR_NOBIND);
}

// Builds one property record for each option and passes it to the app with its group, value table
// and optional enabling predicate. Nothing is registered when there is no app instance.
void sRender::registerOptions() {
    sApp* app = sApp::getInstance();
    if (!app) return;
    // Binds an option straight to a field, so a change from the shell runs no setter of this class
    // and requests no reset by itself. The field's type must match the type tag given.
    auto record = [this](u32 type, const char* name, void* field) {
        VxProperty p{};
        p.initMember(this, type, name, field, 0, 0);
        return p;
    };
    // Binds an option to a getter and setter pair, so a change from the shell gets the same checks
    // and reset requests as a call from code.
    auto accessor = [this](u32 type, const char* name, VxProperty::GetFn get, VxProperty::SetFn set) {
        VxProperty p{};
        p.initAccessor(this, type, name, get, set, 0, nullptr, nullptr);
        return p;
    };
    // Accessor thunks over the setters, in the shape the property records take.
#define RENDER_U32_OPTION(Getter, Setter)                                                                              \
    [](VxObject* o, void* scratch, u32) -> const void* {                                                               \
        *static_cast<u32*>(scratch) = static_cast<sRender*>(o)->Getter();                                              \
        return scratch;                                                                                                \
    },                                                                                                                 \
        [](VxObject* o, const void* value, u32) { static_cast<sRender*>(o)->Setter(*static_cast<const u32*>(value)); }
// Each macro expands to two lambdas with a comma between them, filling both the get and the set
// argument of accessor. They capture nothing and reach the object through o. The getter writes
// into the caller's scratch space and returns it, so the macro's type must agree with the VX_TYPE
// tag beside it: s32 here, for the two index options.
#define RENDER_S32_OPTION(Getter, Setter)                                                                              \
    [](VxObject* o, void* scratch, u32) -> const void* {                                                               \
        *static_cast<s32*>(scratch) = static_cast<sRender*>(o)->Getter();                                              \
        return scratch;                                                                                                \
    },                                                                                                                 \
        [](VxObject* o, const void* value, u32) { static_cast<sRender*>(o)->Setter(*static_cast<const s32*>(value)); }
#define RENDER_BOOL_OPTION(Getter, Setter)                                                                             \
    [](VxObject* o, void* scratch, u32) -> const void* {                                                               \
        *static_cast<bool*>(scratch) = static_cast<sRender*>(o)->Getter();                                             \
        return scratch;                                                                                                \
    },                                                                                                                 \
        [](VxObject* o, const void* value, u32) {                                                                      \
            static_cast<sRender*>(o)->Setter(*static_cast<const bool*>(value));                                        \
        }

    // The shell's RenderingThread option and the mParallelRendering property change the same
    // field.
    app->addBoolOption(sApp::GROUP_CPU, record(VX_TYPE_BOOL, "RenderingThread", &mParallelRendering), nullptr, 0);
    app->addEnumOption(sApp::GROUP_GRAPHICS, accessor(VX_TYPE_U32, "HDR", RENDER_U32_OPTION(getHDR, setHDR)),
                       kHDRValues, nullptr, nullptr, 1);
    // The table passed is the array inside mpLists, which updateAntiAliasList later rewrites in
    // place, so its address stays valid for the option when the HDR mode changes.
    app->addEnumOption(sApp::GROUP_GRAPHICS,
                       accessor(VX_TYPE_U32, "AntiAlias", RENDER_U32_OPTION(getAntiAlias, setAntiAlias)),
                       mpLists->mAntiAlias, nullptr, nullptr, 1);
    app->addEnumOption(sApp::GROUP_GRAPHICS, record(VX_TYPE_U32, "AltAntiAlias", &mAltAntiAlias), kAltAntiAliasValues,
                       nullptr, nullptr, 1);
    // The option's value is a signed index, unlike AntiAlias, whose value is a mode number that
    // need not match its position in the list.
    app->addEnumOption(sApp::GROUP_DISPLAY,
                       accessor(VX_TYPE_S32, "Resolution", RENDER_S32_OPTION(getResolutionIndex, setResolutionIndex)),
                       mpLists->mResolution, nullptr, nullptr, 1);
    app->addEnumOption(sApp::GROUP_DISPLAY, accessor(VX_TYPE_U32, "Aspect", RENDER_U32_OPTION(getAspect, setAspect)),
                       kAspectValues, nullptr, nullptr, 1);
    app->addEnumOption(sApp::GROUP_GRAPHICS,
                       accessor(VX_TYPE_U32, "DeferredLightingLight",
                                RENDER_U32_OPTION(getDeferredLightingLight, setDeferredLightingLight)),
                       kLightValues, nullptr, nullptr, 1);
    app->addEnumOption(
        sApp::GROUP_GRAPHICS,
        accessor(VX_TYPE_U32, "DeferredLightingHDR", RENDER_U32_OPTION(getDeferredLightingHDR, setDeferredLightingHDR)),
        kLightingHDRValues, nullptr, nullptr, 1);
    // RefreshRate and FullScreen are the two options tied to displayOptionsEnabled; the other
    // display options pass no predicate.
    app->addEnumOption(
        sApp::GROUP_DISPLAY,
        accessor(VX_TYPE_S32, "RefreshRate", RENDER_S32_OPTION(getRefreshRateIndex, setRefreshRateIndex)),
        mpLists->mRefreshRate, nullptr, &displayOptionsEnabled, 1);
    app->addBoolOption(sApp::GROUP_GRAPHICS, accessor(VX_TYPE_BOOL, "SLI", RENDER_BOOL_OPTION(getSLI, setSLI)), nullptr,
                       1);
    app->addBoolOption(sApp::GROUP_GRAPHICS, accessor(VX_TYPE_BOOL, "Stereo", RENDER_BOOL_OPTION(getStereo, setStereo)),
                       nullptr, 1);
    app->addBoolOption(sApp::GROUP_DISPLAY,
                       accessor(VX_TYPE_BOOL, "FullScreen", RENDER_BOOL_OPTION(getFullScreen, setFullScreen)),
                       &displayOptionsEnabled, 1);
    app->addBoolOption(sApp::GROUP_DISPLAY, accessor(VX_TYPE_BOOL, "VSYNC", RENDER_BOOL_OPTION(getVSync, setVSync)),
                       nullptr, 0);
#undef RENDER_U32_OPTION
#undef RENDER_S32_OPTION
#undef RENDER_BOOL_OPTION
}

// ---- Value lists ----

void sRender::updateAntiAliasList() {
    // Rebuilds the list for the render target format that the current mHDR implies, so mHDR must
    // be set before the call. NONE is put in first and does not depend on the caps.
    sApp::EnumValue* list = mpLists->mAntiAlias;
    u32 n = 0;
    list[n++] = {"NONE", 0};
    // Stays -1 for an mHDR outside 0 to 2, which skips the caps lookup and leaves NONE as the only
    // choice.
    s32 format = -1;
    switch (mHDR) {
        case 0: format = Caps::FORMAT_RGBA8; break;
        // HDR mode 1 uses the 10-bit format only if the caps report it, and otherwise falls back
        // to the format of mode 0, with that format's sample masks.
        case 1: format = (mCaps.mFormat & 0x4) ? Caps::FORMAT_RGB10A2 : Caps::FORMAT_RGBA8; break;
        case 2: format = Caps::FORMAT_RG11B10F; break;
        default: break;
    }
    if (format >= 0) {
        const u32 coverage = mCaps.mCoverageSample[format];
        const u32 multi = mCaps.mMultiSample[format];
        // Any coverage mode at all selects this branch, in which MSAA8X is not offered even if bit
        // 0x8 of multi is set.
        if (coverage != 0) {
            // Entry i belongs to bit i of the coverage mask and has value i + 4. With coverage 0x5
            // and multi 0x4 the list becomes NONE (0), MSAA4X (2), CSAA8X (4), CSAA16X (6).
            static const sApp::EnumValue kCoverage[] = {
                {"CSAA8X", 4}, {"CSAA8XQ", 5}, {"CSAA16X", 6}, {"CSAA16XQ", 7}, {"CSAA32X", 8}};
            if (multi & 0x2) list[n++] = {"MSAA2X", 1};
            if (multi & 0x4) list[n++] = {"MSAA4X", 2};
            for (u32 i = 0; i < 5; ++i)
                if (coverage & (1u << i)) list[n++] = kCoverage[i];
        } else {
            // In multi the bit's own value is the sample count: 0x2, 0x4 and 0x8 stand for 2, 4
            // and 8 samples. A mask of 0x6 gives NONE, MSAA2X and MSAA4X.
            if (multi & 0x2) list[n++] = {"MSAA2X", 1};
            if (multi & 0x4) list[n++] = {"MSAA4X", 2};
            if (multi & 0x8) list[n++] = {"MSAA8X", 3};
        }
    }
    // Ends the list where this build stopped; entries left by a longer earlier build lie behind it
    // and are not reached. The fullest case is NONE, two MSAA and five CSAA modes, so with this
    // end entry the array needs room for nine.
    list[n] = {nullptr, 0};
}

// Counts up to the null name on each call, so the result follows the latest rebuild and is 0
// before the first one.
u32 sRender::getAntiAliasListCount() const {
    u32 n = 0;
    while (mpLists->mAntiAlias[n].mpName) ++n;
    return n;
}

const char* sRender::getAntiAliasListName(u32 index) const {
    return index < getAntiAliasListCount() ? mpLists->mAntiAlias[index].mpName : nullptr;
}

// Turns a list position into a mode number: in the list NONE, MSAA4X, CSAA8X, index 2 gives 4. An
// index past the end gives 0, which is also the value of NONE, so a caller that must tell them
// apart has to compare with the count.
u32 sRender::getAntiAliasListValue(u32 index) const {
    return index < getAntiAliasListCount() ? mpLists->mAntiAlias[index].mValue : 0;
}

// The array has one element more than kResolutionListSize and starts zeroed, so a list filled to
// that size still ends in a null name.
u32 sRender::getResolutionListCount() const {
    u32 n = 0;
    while (mpLists->mResolution[n].mpName) ++n;
    return n;
}

// An index at or past the count gives a null pointer, not an empty string.
const char* sRender::getResolutionListName(u32 index) const {
    return index < getResolutionListCount() ? mpLists->mResolution[index].mpName : nullptr;
}

// Relies on the same spare zeroed element as the resolution list.
u32 sRender::getRefreshRateListCount() const {
    u32 n = 0;
    while (mpLists->mRefreshRate[n].mpName) ++n;
    return n;
}

// ---- Setters ----

void sRender::setPresentInterval(u32 interval) { mPresentInterval = interval <= 3 ? interval : 0; }

void sRender::setGamma(f32 gamma) {
    // The ramp takes 1 / Gamma: a Gamma not above 0, not finite or with an
    // inverse that is not finite is refused.
    if (!(gamma > 0.0f) || !std::isfinite(gamma) || !std::isfinite(1.0f / gamma) || gamma == mGamma) return;
    mGamma = gamma;
    mGammaDirty = true;
}

void sRender::setHDR(u32 hdr) {
    if (hdr == mHDR) return;
    mHDR = hdr;
    requestReset(RESET_SCENE);
    // Must follow the assignment to mHDR, since the rebuild picks its format from that field.
    // Going from mode 0 to 2, for example, replaces the RGBA8 sample modes with those of RG11B10F.
    updateAntiAliasList();
}

void sRender::setAntiAlias(u32 value) {
    // The value is checked against the list built for the present HDR mode and silently ignored if
    // absent, so 4 (CSAA8X) is refused on a format without that coverage bit. Until
    // updateAntiAliasList has run the list is empty and every value is refused.
    if (!inList(mpLists->mAntiAlias, value) || value == mAntiAlias) return;
    mAntiAlias = value;
    requestReset(RESET_ANTIALIAS);
}

void sRender::setDeferredLightingLight(u32 value) {
    // The early return keeps a repeated write of the same value, as when settings are applied
    // again, from requesting a reset.
    if (value == mDeferredLightingLight) return;
    mDeferredLightingLight = value;
    requestReset(RESET_SCENE);
}

void sRender::setDeferredLightingHDR(u32 value) {
    if (value == mDeferredLightingHDR) return;
    mDeferredLightingHDR = value;
    requestReset(RESET_SCENE);
}

void sRender::setSLI(bool on) {
    if (on == mSLI) return;
    mSLI = on;
    // SLI and stereo request a reset of the display mode, where the lighting and scene setters
    // request one of the scene.
    requestReset(RESET_DISPLAY_MODE);
}

void sRender::setStereo(bool on) {
    if (on == mStereo) return;
    mStereo = on;
    requestReset(RESET_DISPLAY_MODE);
}

void sRender::setSceneAttribute(u32 value) {
    if (value == mSceneAttribute) return;
    mSceneAttribute = value;
    requestReset(RESET_SCENE);
}

void sRender::setDeferredLightingTransparentType(u32 value) {
    if (value == mDeferredLightingTransparentType) return;
    mDeferredLightingTransparentType = value;
    requestReset(RESET_SCENE);
}

void sRender::setDeferredLightingFadeOutLightinDistance(f32 value) {
    // Zero, negative and NaN distances fail the comparison and leave the old one in place. No
    // reset is requested.
    if (value > 0.0f) mDeferredLightingFadeOutLightinDistance = value;
}

// Derives the rate from the GPU time of a frame, not from the interval between frames. At a
// frequency of 10,000,000 ticks a second, a frame of 200,000 ticks gives 50.
f32 sRender::getRenderFps() const {
    // Covers the time before a measurement exists and avoids a division by zero; the result is
    // small but above 0, so a caller may divide by it.
    if (mGpuFrameTicks == 0 || mTimestampFrequency == 0) return 0.01f;
    // The division is done in f64 because large tick counts would lose digits in f32; only the
    // quotient is narrowed.
    return static_cast<f32>(static_cast<f64>(mTimestampFrequency) / static_cast<f64>(mGpuFrameTicks));
}
