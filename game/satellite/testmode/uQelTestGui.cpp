/*
 * Binds a layout to each unit, finds its animation parts by name and plays a sequence picked by a
 * pattern number or a button type. setup only stores its values and startup reads them, so setup
 * has to come first. After that setPattern switches a background, while a button reacts in move to
 * a type that was set from outside.
 */
#include "game/satellite/testmode/uQelTestGui.h"

#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"

VX_DTI_DEFINE(uQelTestGuiBase, uExtGUI, 0);
VX_DTI_DEFINE(uQelTestGuiToutch, uQelTestGuiBase, 0);
VX_DTI_DEFINE(uQelTestGuiButton, uQelTestGuiBase, 0);

namespace {
constexpr u32 kScreenLayer = 50;
}

void uQelTestGuiBase::setup(u32 layer, s32 station, s32 pattern) {
    mLayer = layer;
    mStation = station;
    mPattern = pattern;
}

void uQelTestGuiBase::startLayout(const char* path, u32 priority) {
    // A layout the content set lacks leaves the unit without a screen; the
    // test pages work on without it.
    sResource* resources = sResource::getInstance();
    cResource* found = resources ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    if (!found || !found->isKindOf(&rGUI::DTI)) {
        if (found) found->release();
        std::fprintf(stderr, "test mode: its layout [%s] is not loaded; shown without it\n", path);
        return;
    }
    rGUI* layout = static_cast<rGUI*>(found);
    bindLayout(layout);
    // Whatever the lookup found is released once, on the wrong-type path above or here after
    // binding.
    layout->release();
    setDrawView(mLayer);
    setScreenLayer(kScreenLayer);
    setPriority(priority);
}

void uQelTestGuiBase::startup() {
    startLayout(kLayout, kPriority);
    mpAnimPart = findAnimationPart("insanm");
    if (mpAnimPart) playPart(mpAnimPart, kSeqLook + mPattern, false);
    startPlayback(true);
}

void uQelTestGuiBase::setPattern(s32 pattern) {
    // Without the part the request is dropped and mPattern keeps its earlier value.
    if (!mpAnimPart) return;
    playPart(mpAnimPart, kSeqLook + pattern, false);
    mPattern = pattern;
}

// kLayout names this class's own constant here; static members are not virtual, so the inherited
// startup would load the background layout instead.
void uQelTestGuiToutch::startup() {
    startLayout(kLayout, 8501);
    mpAnimPart = findAnimationPart("insanm");
    if (mpAnimPart) playPart(mpAnimPart, kSeqLook + mPattern, false);
    startPlayback(true);
}

// ---- Buttons ----

void uQelTestGuiButton::setup(u32 layer, s32 station, s32 type, s32 sw, s32 x, s32 y) {
    uQelTestGuiBase::setup(layer, station, 0);
    eType = type;
    eSw = sw;
    mPosX = x;
    mPosY = y;
}

s32 uQelTestGuiButton::sequenceOf(s32 type) {
    switch (type) {
        case LOOK_DISABLED: return kSeqDisabled;
        case LOOK_PRESSED: return kSeqPressed;
        default: return kSeqShown;
    }
}

void uQelTestGuiButton::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_S32>(this, "eType", &eType);
    list->addMember<VX_TYPE_S32>(this, "eSw", &eSw);
    uExtGUI::registerProperties(list);
}

void uQelTestGuiButton::show(bool restart) {
    if (!mpInsmlt) return;
    playPart(mpInsmlt, sequenceOf(eType), restart);
    setItem(mpSetmlt, kSeqLook + eSw);
}

void uQelTestGuiButton::startup() {
    startLayout(kLayout, kPriority);
    mpInsmlt = findAnimationPart("insmlt");
    mpSetmlt = findItem(mpInsmlt, "setmlt");
    show(false);
    setPosition(static_cast<f32>(mPosX), static_cast<f32>(mPosY), 0.0f);
    startPlayback(true);
}

void uQelTestGuiButton::move() {
    // A type 2 set while steady goes straight to show(true), which starts the pressed look, and
    // eType drops back to 0. Later frames return early until the part ends, then show(false)
    // brings back the normal look. A new type set meanwhile skips the return and starts its own
    // look at once.
    if (mAnimState == eAnim::Playing) {
        if (!mpInsmlt || isPartEnded(mpInsmlt)) {
            show(false);
            mAnimState = eAnim::Steady;
        } else if (eType == mShownType) {
            return;
        }
    }
    if (eType != mShownType) {
        // The pressed look plays once from its start; the button then
        // returns to its normal look.
        show(true);
        eType = 0;
        mShownType = 0;
        mAnimState = eAnim::Playing;
    }
}
