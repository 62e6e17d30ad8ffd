/*
 * Plays a GUI layout as a unit. setResource turns the layout's records into a tree of instances,
 * an array of variables and bindings from tracks to instances, and clear undoes all of it. Once a
 * frame movePassB hands the elapsed layout frames to stepFlow, which runs flow steps through the
 * do methods; these move on through jumpTo, and the instances are updated afterwards. draw then
 * refreshes the screen or world placement and the matrices, sets the sort key and draws the tree.
 * Steps, records and names point into the layout, so they are valid only while it is bound.
 */
#include "engine/gui/uGUI.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/sGUI.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uGUI, uCoord, 0);

uGUI::uGUI() {
    // A screen takes part in the viewports' scene draw (draw mode bit 0),
    // where the camera of its view shows it.
    setDrawMode(1);
    mVariables.mAutoDelete = true;
    // Until the first updateScreenRect the scale pairs are neutral.
    for (Pair& s : mScales) s = {1.0f, 1.0f};
}

// Gives back the layout reference and the alpha mask along with the instances. The call names uGUI
// outright, since the derived part is already gone here.
uGUI::~uGUI() {
    uGUI::clear();
    mVariables.deleteAll(true);
}

// The order of the entries matters to a reader that applies them from top to bottom: the resource
// comes before Play, which does nothing without an instance tree, and Manual3DPriority comes
// before Priority, whose limit depends on it.
void uGUI::registerProperties(VxPropertyList* list) {
    uCoord::registerProperties(list);
    list->addAccessorCustom<&uGUI::getResourceProperty, &uGUI::setResourceProperty>(this, "mpResource", "resource");
    list->addAccessor<VX_TYPE_BOOL, &uGUI::getFlagProperty<FLAG_VIRTUAL_SCREEN>,
                      &uGUI::setFlagProperty<FLAG_VIRTUAL_SCREEN>>(this, "VirtualScreen");
    list->addAccessor<VX_TYPE_BOOL, &uGUI::getFlagProperty<FLAG_USE_VIEW_INSTANCE>,
                      &uGUI::setFlagProperty<FLAG_USE_VIEW_INSTANCE>>(this, "UseViewInstance");
    list->addAccessor<VX_TYPE_BOOL, &uGUI::getFlagProperty<FLAG_MANUAL_3D_PRIORITY>,
                      &uGUI::setFlagProperty<FLAG_MANUAL_3D_PRIORITY>>(this, "Manual3DPriority");
    list->addAccessor<VX_TYPE_BOOL, &uGUI::getPlayProperty, &uGUI::setPlayProperty>(this, "Play");
    list->addAccessor<VX_TYPE_BOOL, &uGUI::getFlagProperty<FLAG_WAIT>, &uGUI::setFlagProperty<FLAG_WAIT>>(this, "Wait");
    list->addMember<VX_TYPE_CLASS>(this, "Variable", &mVariables);
    list->addAccessor<VX_TYPE_U32, &uGUI::getPriorityProperty, &uGUI::setPriorityProperty>(this, "Priority");
    list->addAccessor<VX_TYPE_U32, &uGUI::getScreenLayerProperty, &uGUI::setScreenLayerProperty>(this, "ScreenLayer");
    list->addAccessor<VX_TYPE_BOOL, &uGUI::getFlagProperty<FLAG_DRAW_STENCIL>,
                      &uGUI::setFlagProperty<FLAG_DRAW_STENCIL>>(this, "DrawStencil");
    list->addMember<VX_TYPE_U8>(this, "StencilRef", &mStencilRef);
}

cResource* uGUI::getResourceProperty() const { return mpResource; }
// A resource of another class is treated like null, so it unbinds the current layout instead of
// leaving it in place.
void uGUI::setResourceProperty(cResource* const* value) {
    cResource* r = *value;
    setResource(r && r->isKindOf(&rGUI::DTI) ? static_cast<rGUI*>(r) : nullptr);
}

// The 2D sort key puts the priority in the 20 bits below the screen layer, so a larger number
// would carry into the layer. With the manual flag the value is taken as it is. The limit applies
// at the write: changing the flag later does not touch a stored value.
void uGUI::setPriority(u32 value) {
    mPriority = (mFlags & FLAG_MANUAL_3D_PRIORITY) || value <= kMaxPriority ? value : kMaxPriority;
}

// Gives the part of the layout's path after the last backslash, or the class name when nothing is
// bound. The text belongs to the layout and is not a copy.
const char* uGUI::getName() {
    if (!mpResource) return getDTI()->getName();
    const char* path = mpResource->getPath();
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// May give null, so the bind functions test the result and report failure, which makes setResource
// clear the unit again.
void* uGUI::allocate(size_t size) { return vxObjectTryAlloc(&uGUI::DTI, size, 16); }
void uGUI::free(void* p) {
    if (p) vxObjectFree(&uGUI::DTI, p);
}

// ---- Binding ----

void uGUI::setResource(rGUI* layout) {
    // The old binding goes first, so passing null is the way to unbind.
    clear();
    if (!layout) return;
    if (!layout->addRef()) return;
    // Set before anything is built, because clear returns the mask, the bindings and the reference
    // only while a resource is set. The failure paths below depend on that.
    mpResource = layout;
    // One acquire per bound unit, matched by the release in clear.
    if (layout->useAlphaMask() && sGUI::getInstance()) sGUI::getInstance()->acquireAlphaMask();
    if (layout->is3D())
        mFlags |= FLAG_3D | FLAG_3D_WORLD;
    else
        mFlags &= ~FLAG_3D;
    mFrameRate = nGUI::getFrameRate(layout->getFrameRateMode());
    for (u32 i = 0; i < 3; ++i) mHeaderWords[i] = layout->getHeaderWord(i);

    mpRoot = static_cast<cGUIInstRoot*>(cGUIInstRoot::DTI.newInstance());
    if (!mpRoot) {
        clear();
        return;
    }
    mpRoot->mId = 1;
    mpRoot->setExecute(true);
    mpRoot->mpGUI = this;
    if (mFlags & FLAG_3D) mpRoot->mFlags |= cGUIInstance::FLAG_3D;
    // The instances come first: the sequence and execute tracks look up their targets by id
    // through the finished tree.
    if (!bindInstances()) {
        clear();
        return;
    }
    bindVariables();
    if (!bindSequences() || !bindExecuteTracks()) {
        clear();
        return;
    }
    // Leaves the reset flag set, so the first setPlay(1) does not reset the instances again and
    // keeps what was set on them after binding.
    resetInstances();
}

bool uGUI::setResourceChecked(rGUI* layout, u64 expected, bool force) {
    // The layout is taken when its check value matches, when the caller forces it, or when
    // acceptsResource agrees; the last is asked only if the first two fail. A refused layout also
    // unbinds the one in use.
    if (layout && (layout->getCheckValue() == expected || force || acceptsResource(layout))) {
        setResource(layout);
        return true;
    }
    setResource(nullptr);
    return false;
}

bool uGUI::bindInstances() {
    const u32 n = mpResource->getInstanceCount();
    // A layout without instances is valid: the root then stands alone without a child.
    if (n == 0) return true;
    mpInstances = static_cast<cGUIInstance**>(allocate(sizeof(cGUIInstance*) * n));
    if (!mpInstances) return false;
    const rGUI::Instance* records = mpResource->getInstances();
    bool ok = true;
    // All instances are created before any is linked, because a record names its child and sibling
    // by index and may point to a record further on.
    for (u32 i = 0; i < n; ++i) {
        mpInstances[i] = static_cast<cGUIInstance*>(records[i].mpClass->newInstance());
        if (mpInstances[i])
            mpInstances[i]->mId = records[i].mId;
        else
            ok = false;
    }
    if (ok) {
        // The root is not part of the layout's records. Its child is the top record, from which
        // the child and sibling links reach the tree.
        mpRoot->mpChild = mpInstances[mpResource->getTopInstance()];
        for (u32 i = 0; i < n; ++i) {
            const rGUI::Instance& r = records[i];
            cGUIInstance* in = mpInstances[i];
            if (r.mChild != rGUI::kNone) in->mpChild = mpInstances[r.mChild];
            if (r.mNext != rGUI::kNone) in->mpNext = mpInstances[r.mNext];
            in->mpGUI = this;
            if (mFlags & FLAG_3D) in->mFlags |= cGUIInstance::FLAG_3D;
            in->mpLayout = mpResource;
            in->mParamNum = static_cast<u16>(r.mParamCount);
            in->mpParam = r.mpParams;
            if (r.mpExtension) in->setLayoutParam(r.mpExtension, r.mExtensionSize);
        }
        // The records hold no parent, so the parent pointers are set in one pass once the links
        // down and across are complete. isInstanceVisible climbs them.
        mpRoot->linkParents();
        return true;
    }
    // Creation failed part way: the tree is not linked yet, so delete the
    // instances one by one.
    for (u32 i = 0; i < n; ++i) delete mpInstances[i];
    free(mpInstances);
    // The pointer must not outlive the array, as the clear that follows in setResource frees it
    // again.
    mpInstances = nullptr;
    return false;
}

void uGUI::bindVariables() {
    const rGUI::Variable* records = mpResource->getVariables();
    for (u32 i = 0; i < mpResource->getVariableCount(); ++i) {
        const rGUI::Variable& r = records[i];
        // An unknown class id gives a record without a class. An object that is no cGUIVariable is
        // deleted, and both cases end as an empty slot.
        VxObject* object = r.mpClass ? r.mpClass->newInstance() : nullptr;
        auto* v = object ? object->as<cGUIVariable>() : nullptr;
        if (object && !v) {
            delete object;
            object = nullptr;
        }
        // A slot that could not be filled stays empty: the positions that
        // assignments name are kept, and the lookups pass over it.
        mVariables.push(v);
        if (!v) continue;
        v->mId = r.mId;
        v->mpName = r.mpName;
        if (auto* vi = v->as<cGUIVarInt>()) {
            vi->mMinValue = static_cast<s32>(r.mMin);
            vi->mMaxValue = static_cast<s32>(r.mMax);
            vi->mInitValue = static_cast<s32>(r.mInit);
            // The limits are in place before this call, so an initial value outside them is
            // brought into the range by the usual rule. A value that differs from the fresh
            // variable's also sets the changed bit.
            vi->wrapValue(vi->mInitValue, false);
        } else if (auto* vf = v->as<cGUIVarFloat>()) {
            // The record keeps the three numbers as plain 32-bit words. For a float variable these
            // are the bits of a float, so they are copied and not converted: 0x41200000 is 10.0.
            std::memcpy(&vf->mMinValue, &r.mMin, 4);
            std::memcpy(&vf->mMaxValue, &r.mMax, 4);
            std::memcpy(&vf->mInitValue, &r.mInit, 4);
            vf->wrapValue(vf->mInitValue, false);
        }
    }
}

bool uGUI::bindSequences() {
    const u32 n = mpResource->getFlowSequenceCount();
    if (n == 0) return true;
    mpSequenceBindings = static_cast<SequenceEntry*>(allocate(sizeof(SequenceEntry) * n));
    if (!mpSequenceBindings) return false;
    const rGUI::FlowSequence* seqs = mpResource->getFlowSequences();
    // Summed in 64 bits, since adding many 32-bit counts could overflow and give an array that is
    // too small.
    u64 total = 0;
    for (u32 i = 0; i < n; ++i) total += seqs[i].mTrackCount;
    // One array serves all sequences. If it cannot be had, the entries stay without bindings and
    // the flow still runs, without moving any property.
    mpTrackBindings = total
        ? static_cast<nGUI::TrackBinding*>(allocate(sizeof(nGUI::TrackBinding) * static_cast<size_t>(total)))
        : nullptr;
    sGUI* gui = sGUI::getInstance();
    const nGUI::ParamClass* table = gui ? gui->getInstanceParams() : nullptr;
    const nGUI::Track* tracks = mpResource->getTracks();
    std::set<std::pair<const VxDTI*, std::string>> unknown;
    u32 used = 0;
    for (u32 i = 0; i < n; ++i) {
        SequenceEntry& e = mpSequenceBindings[i];
        e.mCount = 0;
        // Each sequence starts where the last one stopped filling. Tracks without an instance take
        // no place, so with two tracks, one of them for an unknown id, the entry gets a count of 1
        // and the next one starts one place later.
        e.mpBindings = mpTrackBindings ? mpTrackBindings + used : nullptr;
        e.mpSequence = &seqs[i];
        if (!mpTrackBindings) continue;
        for (u32 k = 0; k < seqs[i].mTrackCount; ++k) {
            const nGUI::Track& t = tracks[seqs[i].mFirstTrack + k];
            cGUIInstance* in = findInstanceById(t.mInstanceId);
            if (!in) continue;
            // The property is looked up once here, by class and name, so that playing a frame
            // needs no search by name.
            const nGUI::ParamClass* entry = sGUI::findParamTable(table, in->getDTI()->getId());
            const nGUI::ParamDesc* desc = sGUI::findParam(entry, t.mpName);
            // A name the instance's class lacks: told once, its keys skipped.
            if (!desc && table && unknown.emplace(in->getDTI(), t.mpName ? t.mpName : "").second)
                std::fprintf(stderr, "uGUI %s: %s has no property \"%s\"; its track is skipped\n",
                             *mpResource->getPath() ? mpResource->getPath() : "(memory)", in->getDTI()->getName(),
                             t.mpName ? t.mpName : "(no name)");
            // A track with an unknown property is still bound, with a null description; one whose
            // instance is missing never gets here.
            e.mpBindings[e.mCount++] = nGUI::TrackBinding{&t, 0, in, desc};
            ++used;
        }
    }
    return true;
}

// Unlike the sequence tracks, each execute track keeps its place even if its instance is not
// found; the binding then holds a null target.
bool uGUI::bindExecuteTracks() {
    mExecuteCount = mpResource->getExecuteTrackCount();
    if (mExecuteCount == 0) return true;
    mpExecuteBindings = static_cast<nGUI::TrackBinding*>(allocate(sizeof(nGUI::TrackBinding) * mExecuteCount));
    if (!mpExecuteBindings) {
        // doPlay loops over this count without looking at the array, so the two must go to zero
        // together.
        mExecuteCount = 0;
        return false;
    }
    const nGUI::Track* tracks = mpResource->getExecuteTracks();
    for (u32 i = 0; i < mExecuteCount; ++i)
        mpExecuteBindings[i] =
            nGUI::TrackBinding{&tracks[i], 0, findInstanceById(tracks[i].mInstanceId), cGUIInstance::getExecuteDesc()};
    return true;
}

void uGUI::clear() {
    // Stops first, because the current step points into the layout released below. The call names
    // uGUI so that an override of setPlay cannot keep the flow running. On a unit that is already
    // empty the whole function changes nothing that matters, so it can be called repeatedly.
    uGUI::setPlay(0);
    // Deleting the root takes the linked tree along. mpInstances holds just the pointers to the
    // same instances, so its memory is freed without deleting through it.
    delete mpRoot;
    mpRoot = nullptr;
    free(mpInstances);
    mpInstances = nullptr;
    mVariables.deleteAll(true);
    if (mpResource) {
        if (mpResource->useAlphaMask() && sGUI::getInstance()) sGUI::getInstance()->releaseAlphaMask();
        free(mpSequenceBindings);
        free(mpTrackBindings);
        free(mpExecuteBindings);
        mpSequenceBindings = nullptr;
        mpTrackBindings = nullptr;
        mpExecuteBindings = nullptr;
        mExecuteCount = 0;
        // Comes last, after the mask question has been asked and the bindings into the layout's
        // records are gone.
        mpResource->release();
        mpResource = nullptr;
    }
}

// Switches off and resets the instances below the root; the root itself is left out, so it stays
// on. Those marked to keep their execute state are reset but not switched off. The flag set at the
// end tells setPlay that the tree is already in its starting state.
void uGUI::resetInstances() {
    if (mpRoot) {
        for (cGUIInstance* in = mpRoot->mpChild; in; in = cGUIInstance::walkNext(in, mpRoot, true)) {
            if (!(in->mFlags & cGUIInstance::FLAG_KEEP_EXECUTE)) in->setExecute(false);
            in->reset();
        }
    }
    mFlags |= FLAG_RESET;
}

// ---- Playing ----

void uGUI::setPlay(u32 value) {
    // Without a tree there is nothing to play, so the play flag cannot be set on an unbound unit.
    if (!mpRoot) {
        mFlags &= ~FLAG_PLAY;
        return;
    }
    // The value picks one of three actions: 1 starts from the beginning unless the unit is
    // playing, 0 stops and forgets the step, and other values set the play flag and leave step,
    // frame and time as they are.
    if (value == 1) {
        if (mFlags & FLAG_PLAY) return;
        mPlayTime = mPrevPlayTime = mFrame = 0.0f;
        // The previous frame lies before 0 so that keys at frame 0 count as passed on the first
        // run.
        mPrevFrame = -1.0f;
        mCallDepth = 0;
        if (mpResource) {
            mpCurrentStep = mpResource->getStartStep();
            if (!(mFlags & FLAG_RESET)) resetInstances();
        }
        mFlags |= FLAG_PLAY;
    } else if (value == 0) {
        // The reset flag goes too, so the next start puts the instances back to their starting
        // state.
        mFlags &= ~(FLAG_PLAY | FLAG_RESET);
        mpCurrentStep = nullptr;
    } else {
        mFlags |= FLAG_PLAY;
    }
}

void uGUI::movePassB() {
    sMain* main = sMain::getInstance();
    // Without a main object or a measured rate, 60 frames per second is assumed, which also keeps
    // a zero rate out of frameStep.
    const f32 fps = main && main->mFps > 0.0f ? main->mFps : 60.0f;
    stepFlow(frameStep(fps));
}

void uGUI::stepFlow(f32 dt) {
    if (!(mFlags & FLAG_PLAY)) return;
    // The play time stands still while the flow is on its start step, though mFrame below still
    // advances. The instances then get a time step of 0.
    if (!(mpResource && mpCurrentStep == mpResource->getStartStep())) {
        mPrevPlayTime = mPlayTime;
        mPlayTime += dt;
        // Keeps the clock small enough for a float to hold fractions of a frame. Both times move
        // together: with dt 2, a time 1 past the limit gives previous 1 and current 3, so the
        // difference stays 2.
        if (mPlayTime >= kPlayTimeWrap) {
            mPrevPlayTime = mPlayTime - kPlayTimeWrap;
            mPlayTime = mPrevPlayTime + dt;
        }
    }
    mPrevFrame = mFrame;
    mFrame += dt;
    bool hasMarker = false;
    u32 marker = 0;
    // Jump cycles would spin forever: at most one step more than the
    // layout has runs in a frame.
    u32 budget = (mpResource ? mpResource->getFlowStepCount() : 0) + 1;
    while (budget-- > 0) {
        // jumpTo only asks for the restart. It happens here, before the new step runs, so the
        // step's first run is at frame 0 even if dt was already added above for a new program
        // frame.
        if (mFlags & FLAG_RESTART) {
            mFlags &= ~FLAG_RESTART;
            mFrame = 0.0f;
            mPrevFrame = -1.0f;
        }
        // Kept aside because the do functions replace mpCurrentStep, and the checks below need the
        // step that has just run.
        const FlowStep* step = mpCurrentStep;
        if (!step) break;
        bool done;
        switch (step->mKind) {
            case 0: done = doJump(step); break;
            case 1: done = doReturn(step); break;
            case 2: done = doPlay(step); break;
            case 3: done = doChoice(step); break;
            case 4: done = doBranch(step); break;
            case 5: done = doCall(step); break;
            default:
                // The layout's own stop, not its play switch: a widget whose
                // switch does nothing still stops where its flow does.
                uGUI::setPlay(0);
                done = true;
                break;
        }
        if (!done) break;
        // A jump takes no time, so whatever it leads to runs in the same frame.
        if (step->mKind == 0) continue;
        const FlowStep* next = mpCurrentStep;
        if (!next) break;
        if (step->mKind == 4) {
            hasMarker = true;
            marker = step->mId;
        }
        // After any other step the loop goes on only into a call or a branch, and not into the
        // branch that ran last, so a branch leading to itself runs once a frame. A play step
        // reached here waits, with its entry work, for the next frame.
        const bool go = next->mKind == 5 || (next->mKind == 4 && (!hasMarker || next->mId != marker));
        if (!go) break;
    }
    if (mpRoot) {
        // The instances move after the flow, so they see the values its tracks have just written.
        mpRoot->updateTree(mPlayTime - mPrevPlayTime);
        for (u32 i = 0; i < mVariables.getLength(); ++i) {
            auto* v = static_cast<cGUIVariable*>(mVariables.get(i));
            // Cleared after the flow and the instances have run. A change made between two frames
            // is thus visible for one whole stepFlow and then forgotten.
            if (v) v->clearChanged();
        }
    }
}

bool uGUI::jumpTo(const FlowStep* step, bool notify) {
    // Wait refuses to leave any step except a jump. The callers must treat false as nothing having
    // happened, and they try again on the next frame.
    if ((mFlags & FLAG_WAIT) && mpCurrentStep && mpCurrentStep->mKind != 0) return false;
    // The hook runs while mpCurrentStep is still the old step. The new step may be null, in which
    // case the flow has nowhere to go and the loop in stepFlow ends.
    if (notify) onStepChange(step, mpCurrentStep);
    mpCurrentStep = step;
    mFlags &= ~FLAG_ENTERED;
    mFlags |= FLAG_RESTART;
    mFrame = mPrevFrame = 0.0f;
    return true;
}

bool uGUI::doJump(const FlowStep* step) { return jumpTo(step->mpJump, true); }

bool uGUI::doReturn(const FlowStep*) {
    // The stack holds the calling steps, so the place to go back to is read from the caller's call
    // record.
    if (mCallDepth != 0) {
        const FlowStep* caller = mCallStack[mCallDepth - 1];
        const FlowStep* back = caller && caller->mpCall ? caller->mpCall->mpReturn : nullptr;
        if (!jumpTo(back, true)) return false;
        // The depth drops only after the jump went through. If Wait refused it, the same return is
        // tried again with the same caller.
        --mCallDepth;
        return true;
    }
    // A return without a caller ends the flow. The unit is stopped before the hook runs, so the
    // hook can start it again.
    uGUI::setPlay(0);
    onFlowEnd();
    return true;
}

bool uGUI::doCall(const FlowStep* step) {
    const rGUI::Call* call = step->mpCall;
    // With a full stack the call is skipped: the flow goes straight to the step after it, and the
    // depth stays the same, so the returns still match.
    if (mCallDepth >= kMaxCallDepth) return jumpTo(call ? call->mpReturn : nullptr, true);
    if (!jumpTo(call ? call->mpCalled : nullptr, true)) return false;
    // Pushed only after the jump succeeded, or a call held back by Wait would be pushed again on
    // every frame.
    mCallStack[mCallDepth++] = step;
    return true;
}

bool uGUI::doBranch(const FlowStep* step) {
    const rGUI::Branch* branch = step->mpBranch;
    if (!branch) return false;
    // The first set that has a target and holds decides, so the order of the sets is their
    // priority. If none holds, the flow stays on the branch and asks again next frame.
    for (u32 i = 0; i < branch->mSetCount; ++i) {
        const rGUI::ConditionSet& set = branch->mpSets[i];
        if (set.mpTarget && checkConditions(set)) return jumpTo(set.mpTarget, true);
    }
    return false;
}

// Answers false, so the flow rests on a choice step until jumpTo is called from elsewhere.
bool uGUI::doChoice(const FlowStep*) { return false; }

bool uGUI::doPlay(const FlowStep* step) {
    // A step whose link names no sequence stays current and does nothing.
    if (!mpSequenceBindings || step->mLink >= mpResource->getFlowSequenceCount()) return false;
    SequenceEntry& entry = mpSequenceBindings[step->mLink];
    const rGUI::FlowSequence& seq = *entry.mpSequence;
    mFlags &= ~FLAG_ENTERING;
    if (mFlags & FLAG_ENTERED) {
        applySequenceTracks(entry, false);
    } else {
        mFlags |= FLAG_ENTERING;
        // The entry work has a fixed order: the assignments come first, so the execute tracks, the
        // watched value and the first frame of the tracks start from their result.
        for (u32 i = 0; i < seq.mAssignCount; ++i) applyAssignment(seq.mpAssignments[i]);
        // Execute tracks are keyed by step id, not by frame: entering the step with id 7 reads
        // them at position 7, and with -1 as the previous position. They decide which instances
        // are on during that step.
        for (u32 i = 0; i < mExecuteCount; ++i)
            nGUI::evaluateTrack(static_cast<f32>(step->mId), -1.0f, &mpExecuteBindings[i], true);
        if (seq.mEndKind == 3) {
            cGUIVariable* v = findVariableById(seq.mEndOperand);
            // Taken after the assignments, so a value the step sets on its own watched variable is
            // not mistaken for a change.
            if (v) mWatchValue = v->getIntValue();
        }
        applySequenceTracks(entry, true);
        mFlags |= FLAG_ENTERED;
    }
    // Asked on the entering run too, so a sequence with end frame 0 applies its entry work and
    // tracks once and leaves in the same run.
    if (isSequenceEnd(seq)) return jumpTo(seq.mpNext, true);
    return false;
}

void uGUI::applySequenceTracks(SequenceEntry& entry, bool first) {
    for (u32 i = 0; i < entry.mCount; ++i) nGUI::evaluateTrack(mFrame, mPrevFrame, &entry.mpBindings[i], first);
}

bool uGUI::isSequenceEnd(const rGUI::FlowSequence& seq) {
    switch (seq.mEndKind) {
        case 0: return mFrame >= static_cast<f32>(seq.mEndArg);
        case 1: {
            const f32 t = mFrame < 2147483647.0f ? mFrame : 2147483647.0f;
            // Compares whole frames: 2.5 counts as 2 and does not reach an end at 3, while 3.5
            // does.
            return static_cast<s32>(t) >= static_cast<s32>(seq.mEndOperand);
        }
        case 3: {
            cGUIVariable* v = findVariableById(seq.mEndOperand);
            if (!v) return false;
            // The changed bit catches a variable that was written and came back to the same value,
            // and the comparison catches a difference whose bit has been cleared. On the entering
            // run the bit is ignored, as it may come from the step's own assignments.
            return (!(mFlags & FLAG_ENTERING) && v->isChanged()) || v->getIntValue() != mWatchValue;
        }
        case 4: {
            // Without an id, the end waits for the whole tree instead of a single instance.
            if (seq.mEndOperand == rGUI::kNone) return isAllAnimationEnd(mpRoot);
            cGUIInstance* in = findInstanceById(seq.mEndOperand);
            return in && in->isAnimationEnd();
        }
        // Sequences of other kinds have no end of their own and hold until the flow is moved from
        // outside.
        default: return false;
    }
}

void uGUI::applyAssignment(const rGUI::Assignment& a) {
    switch (a.mKind) {
        case 0: {
            cGUIInstance* in = findInstanceById(a.mId);
            // The argument is a position in the variable array, which is why bindVariables keeps
            // empty slots. An empty slot or a position past the end leaves the instance as it is.
            auto* v = a.mArg < mVariables.getLength() ? static_cast<cGUIVariable*>(mVariables.get(a.mArg)) : nullptr;
            if (!in || !v || !a.mpName) return;
            VxPropertyList list;
            in->registerAssignParams(&list);
            VxProperty* p = list.findByName(a.mpName);
            if (p) {
                // A float variable is passed on as a float to keep its fraction; others go through
                // their integer view.
                if (auto* vf = v->as<cGUIVarFloat>())
                    p->setF32(vf->mValue);
                else
                    p->setInteger(v->getIntValue());
            }
            list.release();
            return;
        }
        case 1:
        case 2: {
            VxPropertyList list;
            if (a.mKind == 1) {
                cGUIInstance* in = findInstanceById(a.mId);
                if (!in) return;
                in->registerEventProperties(&list);
            } else {
                cGUIVariable* v = findVariableById(a.mId);
                if (!v) return;
                v->registerEvents(&list);
            }
            // Events are found by name in a list built for this one call, from the instance for
            // kind 1 and from the variable for kind 2. An unknown name does nothing.
            VxProperty* p = a.mpName ? list.findByName(a.mpName) : nullptr;
            if (p) p->invoke();
            list.release();
            return;
        }
        case 3: {
            cGUIVariable* v = findVariableById(a.mId);
            // The argument is read as a signed number, so 0xFFFFFFFF sets -1, and it passes
            // through wrapValue, which applies the range and notes the change.
            if (auto* vi = v ? v->as<cGUIVarInt>() : nullptr)
                vi->wrapValue(static_cast<s32>(a.mArg), false);
            else if (auto* vf = v ? v->as<cGUIVarFloat>() : nullptr)
                vf->wrapValue(static_cast<f32>(static_cast<s32>(a.mArg)), false);
            return;
        }
        default: return;
    }
}

// The items are joined by and: the first that fails decides, and a set without items holds. An
// item that names a missing variable or instance, or an unknown kind or comparison, does not stand
// in the way.
bool uGUI::checkConditions(const rGUI::ConditionSet& set) {
    for (u32 i = 0; i < set.mItemCount; ++i) {
        const rGUI::ConditionItem& item = set.mpItems[i];
        switch (set.mKind) {
            case 0:
                if (!set.mpTarget) return false;
                break;
            case 1: {
                cGUIVariable* v = findVariableById(item.mId);
                if (!v) break;
                const s32 x = v->getIntValue();
                bool ok = true;
                switch (item.mCompare) {
                    case 0: ok = x == item.mValue; break;
                    case 1: ok = x != item.mValue; break;
                    case 2: ok = x <= item.mValue; break;
                    case 3: ok = x < item.mValue; break;
                    case 4: ok = x >= item.mValue; break;
                    case 5: ok = x > item.mValue; break;
                    default: break;
                }
                if (!ok) return false;
                break;
            }
            case 2: {
                sGUI* gui = sGUI::getInstance();
                const u32 slot = mpResource ? mpResource->getLanguageSettingNo() : 0;
                const s32 lang = gui ? static_cast<s32>(gui->getLanguage(slot)) : 0;
                // For the language, and for the sequence below, only equal (0) and not equal (1)
                // are tested; other comparisons pass.
                if (item.mCompare == 0 && lang != item.mValue) return false;
                if (item.mCompare == 1 && lang == item.mValue) return false;
                break;
            }
            case 3: {
                cGUIInstance* in = findInstanceById(item.mId);
                if (!in) break;
                const s32 seq = in->getSequence();
                if (item.mCompare == 0 && seq != item.mValue) return false;
                if (item.mCompare == 1 && seq == item.mValue) return false;
                break;
            }
            default: break;
        }
    }
    return true;
}

// ---- Hooks ----

void uGUI::onEvent(u32, u32) {}
void uGUI::onStepChange(const FlowStep*, const FlowStep*) {}
void uGUI::onFlowEnd() {}

// ---- Lookups ----

cGUIInstance* uGUI::findInstanceById(u32 id) const { return mpRoot ? mpRoot->findById(id) : nullptr; }

// The names are kept in the layout's records, not in the instances, so the record is found first
// and its id leads to the instance. With equal names the first record decides.
cGUIInstance* uGUI::findNamedInstance(const char* name) const {
    if (!mpResource || !mpRoot || !name) return nullptr;
    const rGUI::Instance* records = mpResource->getInstances();
    for (u32 i = 0; i < mpResource->getInstanceCount(); ++i)
        if (records[i].mpName && std::strcmp(records[i].mpName, name) == 0) return mpRoot->findById(records[i].mId);
    return nullptr;
}

// Looks into the object trees of the animation instances in record order and gives the first
// match, so an object name used in two of them resolves to the earlier instance.
cGUIObject* uGUI::findObjectByName(const char* name) const {
    if (!mpResource || !mpRoot || !name) return nullptr;
    const rGUI::Instance* records = mpResource->getInstances();
    for (u32 i = 0; i < mpResource->getInstanceCount(); ++i) {
        cGUIInstance* in = mpRoot->findById(records[i].mId);
        auto* anim = in ? in->as<cGUIInstAnimation>() : nullptr;
        cGUIObject* o = anim && anim->getTree() ? anim->getTree()->findObjectByName(name) : nullptr;
        if (o) return o;
    }
    return nullptr;
}

cGUIVariable* uGUI::findVariableByName(const char* name) const {
    for (u32 i = 0; name && i < mVariables.getLength(); ++i) {
        auto* v = static_cast<cGUIVariable*>(mVariables.get(i));
        if (v && v->mpName && std::strcmp(v->mpName, name) == 0) return v;
    }
    return nullptr;
}

cGUIVariable* uGUI::findVariableById(u32 id) const {
    for (u32 i = 0; i < mVariables.getLength(); ++i) {
        auto* v = static_cast<cGUIVariable*>(mVariables.get(i));
        if (v && v->mId == id) return v;
    }
    return nullptr;
}

// Instances that are not executing are passed over together with their children. Unlike
// isAllAnimationEnd, this one looks at the class and not at the instance's play flag.
bool uGUI::isSubtreeAnimationEnd(cGUIInstance* top) const {
    if (!top) return true;
    // Animation instances come with their own class; without it nothing here animates.
    const VxDTI* animation = VxDTI::findByName("cGUIInstAnimation");
    for (cGUIInstance* in = top; in;) {
        const bool executing = (in->mFlags & cGUIInstance::FLAG_EXECUTE) != 0;
        if (executing && animation && in->getDTI()->isKindOf(animation) && !in->isAnimationEnd()) return false;
        in = cGUIInstance::walkNext(in, top, executing);
    }
    return true;
}

bool uGUI::isInstanceVisible(const cGUIInstance* instance) {
    if (!instance) return false;
    // One hidden ancestor is enough to hide the instance, so the climb goes up to the root.
    for (const cGUIInstance* in = instance; in; in = in->mpParent)
        if ((in->mFlags & cGUIInstance::FLAG_VISIBLE) == 0) return false;
    return true;
}

bool uGUI::isAllAnimationEnd(cGUIInstance* top) const {
    if (!top) return true;
    for (cGUIInstance* in = top; in;) {
        // An instance counts only if it is both executing and playing. Otherwise the walk does not
        // go down into its children, so an animation below a stopped parent does not hold back the
        // end.
        const bool checked =
            (in->mFlags & cGUIInstance::FLAG_EXECUTE) != 0 && (in->mFlags & cGUIInstance::FLAG_PLAY) != 0;
        if (checked && !in->isAnimationEnd()) return false;
        in = cGUIInstance::walkNext(in, top, checked);
    }
    return true;
}

// ---- Screen ----

bool uGUI::updateScreenRect(const s32 (&rect)[4]) {
    // draw calls this every frame; the early return keeps the instance matrices from being rebuilt
    // when the screen has not changed.
    if (std::memcmp(rect, mScreenRect, sizeof(mScreenRect)) == 0) return false;
    const f32 l = static_cast<f32>(rect[0]);
    const f32 t = static_cast<f32>(rect[1]);
    const f32 r = static_cast<f32>(rect[2]);
    const f32 b = static_cast<f32>(rect[3]);
    const f32 cx = (r - l) * 0.5f + l;
    const f32 cy = (b - t) * 0.5f + t;
    // Entry 0 is the origin. Entries 1 to 9 go row by row from upper left to lower right, so 5 is
    // the centre: 960, 540 for a 1920 x 1080 rectangle.
    const Pair anchors[10] = {{0, 0}, {l, t}, {cx, t}, {r, t}, {l, cy}, {cx, cy}, {r, cy}, {l, b}, {cx, b}, {r, b}};
    std::memcpy(mAnchors, anchors, sizeof(mAnchors));
    const f32 sw = r - l;
    const f32 sh = b - t;
    const f32 lw = mpResource ? static_cast<f32>(mpResource->getScreenWidth()) : sw;
    const f32 lh = mpResource ? static_cast<f32>(mpResource->getScreenHeight()) : sh;
    // A layout without a size on one axis gets the neutral scale there instead of a division by
    // zero.
    const f32 sx = lw != 0.0f ? sw / lw : 1.0f;
    const f32 sy = lh != 0.0f ? sh / lh : 1.0f;
    // The smaller factor fits the whole layout in the screen and the larger one fills it. A 1280 x
    // 720 layout on 1920 x 720 has factors 1.5 and 1, so m is 1 and M is 1.5.
    const f32 m = sx < sy ? sx : sy;
    const f32 M = sx < sy ? sy : sx;
    auto mx = [](f32 a) { return a > 1.0f ? a : 1.0f; };
    auto mn = [](f32 a) { return a < 1.0f ? a : 1.0f; };
    // From entry 2 on there are three groups of three: separate axes, the smaller factor and the
    // larger factor. Each group holds the plain value, then the value kept at 1 or above, then the
    // one kept at 1 or below.
    const Pair scales[11] = {{1, 1},         {1, 1},         {sx, sy}, {mx(sx), mx(sy)}, {mn(sx), mn(sy)}, {m, m},
                             {mx(m), mx(m)}, {mn(m), mn(m)}, {M, M},   {mx(M), mx(M)},   {mn(M), mn(M)}};
    std::memcpy(mScales, scales, sizeof(mScales));
    if (mpRoot)
        for (cGUIInstance* in = mpRoot; in; in = cGUIInstance::walkNext(in, mpRoot, true))
            in->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
    std::memcpy(mScreenRect, rect, sizeof(mScreenRect));
    return true;
}

// ---- Drawing ----

void uGUI::draw(cDraw* draw) {
    const s32* vp = draw->getState().renderState.viewport[0];
    const s32 vw = vp[2] - vp[0];
    const s32 vh = vp[3] - vp[1];
    if (!(mFlags & FLAG_3D)) {
        s32 rect[4] = {0, 0, vw, vh};
        // With a virtual screen the instances are laid out in the layout's own size, which makes
        // the scale pairs 1. draw2D stretches the result to the viewport.
        if ((mFlags & FLAG_VIRTUAL_SCREEN) && mpResource) {
            rect[2] = static_cast<s32>(mpResource->getScreenWidth());
            rect[3] = static_cast<s32>(mpResource->getScreenHeight());
        }
        updateScreenRect(rect);
    } else if (mFlags & FLAG_3D_WORLD) {
        updateWorldMatrix();
    }

    nGUI::Draw context;
    sGUI* gui = sGUI::getInstance();
    context.begin(draw, (mFlags & FLAG_3D) != 0, gui ? gui->getAlphaMask() : nullptr);
    if (mFlags & FLAG_DRAW_STENCIL) {
        context.setFixedStencil(true);
        context.setStencilRef(mStencilRef);
    }
    // Comes after the new screen rectangle, which marks the matrices that must be rebuilt, and
    // before the tree is drawn with them.
    if (mpRoot) mpRoot->updateMatrices(vxIdentity());
    if (mFlags & FLAG_3D)
        draw3D(draw, &context);
    else
        draw2D(draw, &context);
}

void uGUI::draw2D(cDraw* draw, nGUI::Draw* context) {
    const s32* vp = draw->getState().renderState.viewport[0];
    const f32 w = static_cast<f32>(vp[2] - vp[0]);
    const f32 h = static_cast<f32>(vp[3] - vp[1]);
    f32 sx = mScale.x;
    f32 sy = mScale.y;
    u32 baseZ = 2;
    f32 refW = w;
    f32 refH = h;
    if (mpResource) {
        baseZ = mpResource->getBaseZ();
        refW = static_cast<f32>(mpResource->getScreenWidth());
        refH = static_cast<f32>(mpResource->getScreenHeight());
    }
    if (mFlags & FLAG_VIRTUAL_SCREEN) {
        if (refW > 0.0f) sx *= w / refW;
        if (refH > 0.0f) sy *= h / refH;
    }
    // Maps pixels to clip space: x runs from -1 at the left to 1 at the right, and y is turned
    // over because the layout counts downwards. In a 640 wide viewport with scale 1, x 320 gives 2
    // / 640 * 320 - 1 = 0.
    const f32 screen[4] = {w > 0.0f ? 2.0f / w * sx : 0.0f, h > 0.0f ? -2.0f / h * sy : 0.0f,
                           w > 0.0f ? 2.0f / w * mPos.x - 1.0f : -1.0f, h > 0.0f ? -2.0f / h * mPos.y + 1.0f : 1.0f};
    if (f32* block = draw->writeConstantBlock(nGUI::Draw::BLOCK_SCREEN)) std::memcpy(block, screen, sizeof(screen));
    std::memcpy(context->mScreenBlock, screen, sizeof(screen));
    context->mPlacement[0] = mPos.x;
    context->mPlacement[1] = mPos.y;
    context->mPlacement[2] = sx;
    context->mPlacement[3] = sy;

    switch (baseZ) {
        case 1: context->mDepthOffset = draw->getViewParam(); break;
        // Reads the low five bits of the sort word, which the key set further down leaves in
        // place.
        case 2: context->mDepthOffset = draw->getNearClip() + ((draw->mSortWord & 0x1F) >= 12 ? 0.25f : 0.0f); break;
        default: context->mDepthOffset = 0.0f; break;
    }

    // The screen block and the context are filled even for a stopped unit; just the sort key and
    // the drawing are left out.
    if (!(mFlags & FLAG_PLAY) || !mpRoot) return;
    // From the top: 7 bits for the screen layer (up to 127), 20 for the priority and the 5 low
    // bits kept from the sort word, 32 in all. The layer thus outranks the priority.
    const u32 key = ((mScreenLayer << 20) + mPriority) << 5;
    draw->mSortWord = (draw->mSortWord & 0x1F) | key;
    mpRoot->drawTree(context);
}

void uGUI::draw3D(cDraw* draw, nGUI::Draw* context) {
    if (!(mFlags & FLAG_PLAY) || !mpRoot) return;
    u32 key;
    if (mFlags & FLAG_MANUAL_3D_PRIORITY) {
        key = mPriority << 5;
    } else {
        const VxMatrix& v = *draw->getViewMatrix();
        const VxMatrix& wm = mWorldMatrix;
        const f32 x = wm.m[3][0], y = wm.m[3][1], z = wm.m[3][2];
        // The view-space z of the unit's world position. Points before the camera have a negative
        // z, so the sign is turned to get the depth.
        const f32 viewZ = x * v.m[0][2] + y * v.m[1][2] + z * v.m[2][2] + v.m[3][2];
        const f32 depth = -viewZ;
        s32 d = depth >= 32767.0f ? 32767 : (depth > 0.0f ? static_cast<s32>(depth) : 0);
        // The depth is cut to whole units from 0 to 32767 and turned round, so nearer units get
        // larger keys: depth 100 gives 32667, and depth 0 or behind the camera gives 32767.
        // Fifteen bits moved up by 17 fill the top of the word.
        key = static_cast<u32>(32767 - d) << 17;
    }
    draw->mSortWord = (draw->mSortWord & 0x1F) | key;
    // Kind 0 stands for the unit's own world matrix in the block, so it is written again only if
    // something else was there.
    if (context->mMatrixKind != 0) {
        context->mMatrixKind = 0;
        if (f32* block = draw->writeConstantBlock(nGUI::Draw::BLOCK_WORLD)) std::memcpy(block, &mWorldMatrix, 64);
    }
    mpRoot->drawTree(context);
}
