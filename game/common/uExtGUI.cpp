/*
 * Resolves names in a bound layout to parts, items and variables, and gives the widgets shared
 * steps for switching sequences, testing playback and swapping layouts. Lookups answer a miss with
 * null and the setters accept null, so calls chain without checks; only loadGuiResource treats a
 * miss as fatal.
 */
#include "game/common/uExtGUI.h"

#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"

VX_DTI_DEFINE(uExtGUI, uGUI, VxDTI::ATTR_ABSTRACT);

uExtGUI::uExtGUI() { setDrawMode(1); }

namespace {
bool empty(const char* name) { return !name || !*name; }
}  // namespace

cGUIInstAnimation* uExtGUI::findAnimationPart(const char* name) const {
    if (empty(name)) return nullptr;
    cGUIInstance* in = findNamedInstance(name);
    // A name that belongs to an instance of another class is a miss too, like the cGUIInstNull
    // part "plain" in the tests.
    return in ? in->as<cGUIInstAnimation>() : nullptr;
}

cGUIObjChildAnimationRoot* uExtGUI::findItem(cGUIInstAnimation* part, const char* name) {
    if (!part || empty(name) || !part->getTree()) return nullptr;
    cGUIObject* object = part->getTree()->findObjectByName(name);
    return object ? object->as<cGUIObjChildAnimationRoot>() : nullptr;
}

void uExtGUI::setItemSequence(cGUIInstAnimation* part, const char* name, s32 sequence) {
    setItem(findItem(part, name), sequence);
}

void uExtGUI::setPartSequenceByName(const char* name, s32 sequence) {
    if (cGUIInstAnimation* part = findAnimationPart(name)) part->setSequence(sequence);
}

bool uExtGUI::isPartAnimationEnd(const char* name) const {
    if (empty(name)) return true;
    cGUIInstAnimation* part = findAnimationPart(name);
    return !part || isPartEnded(part);
}

cGUIVariable* uExtGUI::findVariableByClass(const VxDTI* dti) const {
    const VxArray& vars = const_cast<uExtGUI*>(this)->getVariables();
    // A null dti ends the loop before its first pass, and null entries in the array are skipped.
    for (u32 i = 0; dti && i < vars.getLength(); ++i) {
        auto* v = static_cast<cGUIVariable*>(vars.get(i));
        if (v && v->isKindOf(dti)) return v;
    }
    return nullptr;
}

rGUI* uExtGUI::loadGuiResource(const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources && path ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    // A resource of another class counts as a miss; its reference is released before the pointer
    // is cleared, or it would be lost.
    if (r && !r->isKindOf(&rGUI::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path ? path : "");
    return static_cast<rGUI*>(r);
}

bool uExtGUI::isPartRunning(const cGUIInstance* part) {
    constexpr u32 kRunning = cGUIInstance::FLAG_EXECUTE | cGUIInstance::FLAG_PLAY;
    // Both flags must be set; a plain non-zero test would also accept a part with just one of
    // them.
    return part && (part->mFlags & kRunning) == kRunning;
}

bool uExtGUI::isPartEnded(cGUIInstance* part) const { return isAllAnimationEnd(part); }

void uExtGUI::playPart(cGUIInstAnimation* part, s32 sequence, bool restart) {
    if (!part) return;
    part->setVisible(true);
    part->setSequence(sequence);
    // The rewind follows the switch, so it acts on the new sequence.
    if (restart) part->resetFrame();
}

void uExtGUI::setItem(cGUIObjChildAnimationRoot* item, s32 sequence) {
    if (item) item->setChildSequenceId(static_cast<u32>(sequence));
}

void uExtGUI::setPosition(f32 x, f32 y, f32 z) { mPos = VxVector4{x, y, z, 0.0f}; }

void uExtGUI::bindLayout(rGUI* layout) {
    // The qualified call matters: plain setPlay would reach the empty override and stop nothing.
    uGUI::setPlay(0);
    uGUI::setResource(layout);
}

void extSplitDigits(u32 value, u32 (&digits)[6]) {
    u32 power = 1;
    for (u32 i = 0; i < 6; ++i) {
        // Units land in index 0: 105 gives 5, 0, 1, 0, 0, 0, and 1234567 gives 7, 6, 5, 4, 3, 2.
        digits[i] = value >= power || i == 0 ? (value / power) % 10 : 0;
        power *= 10;
    }
}
