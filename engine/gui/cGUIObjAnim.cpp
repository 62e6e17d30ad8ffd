// Animation of GUI object trees: frames, sequences, priority order, the
// draw list, and the nested trees of child animation roots.

#include <cmath>
#include <cstring>

#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/rGUI.h"

namespace {

using DrawEntry = cGUIObjRoot::DrawEntry;

// The pointer is null until bindLayout has run, so callers test the result before reading the
// record.
const rGUI::Object* recordOf(const cGUIObject* o) { return static_cast<const rGUI::Object*>(o->mpLayoutInfo); }

// The next object of a pre-order walk below top (top excluded); descend
// false skips o's subtree.
cGUIObject* walkNext(cGUIObject* o, const cGUIObject* top, bool descend) {
    if (descend && o->mpChild) return o->mpChild;
    while (o && o != top) {
        if (o->mpNext) return o->mpNext;
        o = o->mpParent;
    }
    return nullptr;
}

// A NaN on either side counts as a difference.
bool differs(f32 a, f32 b) { return !(a == b); }

}  // namespace

// ---- cGUIObject ----

void cGUIObject::resetAnimation() {
    // The frame -1 means "not started": the next stepObject turns any negative frame into frame 0,
    // whatever step it is given.
    markMatrixDirty();
    mFrame = -1.0f;
}

void cGUIObject::applyInitialValues() {
    if (const rGUI::Object* rec = recordOf(this))
        for (u32 i = 0; i < rec->mParamCount; ++i) nGUI::applyParameter(this, rec->mpParams[i]);
    // The parameters just applied may have changed the priority by which the parent orders its
    // children.
    markParentUnsorted();
}

// Takes the object's own slice of the root's binding block, mTrackSlots entries long. The slots
// start without a track, which setFrame skips; setSequence fills them later. With a null record or
// null states the pointers are stored and nothing else happens.
void cGUIObject::bindLayout(const void* record, nGUI::TrackBinding* states) {
    mpLayoutInfo = record;
    mpTrackState = states;
    const rGUI::Object* rec = recordOf(this);
    if (!states || !rec) return;
    for (u32 i = 0; i < rec->mTrackSlots; ++i) states[i] = nGUI::TrackBinding{nullptr, 0, this, nullptr};
}

// Jumps straight to a frame, where stepObject advances by a step. force overrides a fixed frame,
// but a frame equal to the current one still returns early, without evaluating tracks or holding
// the next step.
void cGUIObject::setFrame(f32 frame, bool force) {
    if (!force && (mFlags & FLAG_FIX_FRAME)) return;
    const f32 period = static_cast<f32>(mEndFrame) + 1.0f;
    // With an end frame of 9 and a loop start of 2 the period is 10, so frame 23 becomes 3 + 2 =
    // 5.
    if ((mFlags & FLAG_LOOP) && frame > period) frame = std::fmod(frame, period) + static_cast<f32>(mLoopStartFrame);
    if (frame == mFrame) return;
    mFrame = frame;
    auto* states = static_cast<nGUI::TrackBinding*>(mpTrackState);
    for (u32 i = 0; states && i < mTrackNum; ++i) {
        nGUI::TrackBinding& b = states[i];
        const nGUI::Track* tr = b.mpTrack;
        if (!tr) continue;
        if (tr->mType == 12 || tr->mType == 15) {
            // Events fire only from keys on this very frame.
            const f32 whole = std::trunc(frame);
            // The fraction is dropped before comparing, so frame 4.7 fires a key on frame 4. An
            // event track with no key there is not evaluated at all.
            for (u32 k = 0; k < tr->mKeyCount; ++k)
                if (static_cast<f32>(tr->mpKeys[k].mFrame) == whole) nGUI::evaluateTrack(frame, -1.0f, &b, true);
        } else {
            nGUI::evaluateTrack(frame, -1.0f, &b, true);
        }
    }
    // Tells the next stepObject to leave this frame in place once; otherwise that update would
    // move past it before it was shown.
    mFlags |= FLAG_FRAME_SET;
}

void cGUIObject::setFrameRecursive(cGUIObject* top, f32 frame) {
    // top itself is set too, and the forced call also moves objects whose frame is fixed.
    for (cGUIObject* o = top; o; o = walkNext(o, top, true)) o->setFrame(frame, true);
}

void cGUIObject::notifyHidden() {
    // Reaches the descendants at every depth, but not this object itself.
    for (cGUIObject* o = mpChild; o; o = walkNext(o, this, true)) o->onHide();
}

// Bubble sort of the sibling list, lowest priority first. Only a strictly smaller priority moves
// forward, so equal ones keep their order. Priorities 3, 1, 2 become 1, 2, 3 in the first pass,
// and the second finds nothing to swap and stops.
void cGUIObject::sortChildren() {
    mFlags &= ~FLAG_SORT;
    u32 n = 0;
    for (cGUIObject* c = mpChild; c; c = c->mpNext) ++n;
    for (u32 pass = 0; pass < n; ++pass) {
        bool swapped = false;
        // Points at the pointer that leads to the current pair, so swapping the first two children
        // updates mpChild without a special case.
        cGUIObject** link = &mpChild;
        while (*link && (*link)->mpNext) {
            cGUIObject* a = *link;
            cGUIObject* b = a->mpNext;
            if (b->mPriority < a->mPriority) {
                a->mpNext = b->mpNext;
                b->mpNext = a;
                *link = b;
                swapped = true;
            }
            // After a swap this leads to a again, now behind b, so a large priority travels to the
            // end within one pass.
            link = &(*link)->mpNext;
        }
        if (!swapped) break;
    }
}

// ---- cGUIObjRoot ----

cGUIObjRoot* cGUIObjRoot::createAnimation(uGUI* gui, rGUI* layout, u32 id, cGUIObject*** outObjects, u32 depth) {
    *outObjects = nullptr;
    // A nested animation comes back here through setResourceParam with depth + 1, so this limit is
    // what ends the recursion when an animation contains itself.
    if (!layout || depth > kMaxNesting) return nullptr;
    const rGUI::Animation* anim = layout->findAnimation(id);
    if (!anim || anim->mObjectCount == 0 || !anim->mpRoot) return nullptr;
    const u32 n = anim->mObjectCount;
    // The table is needed before the real root exists, so a temporary root lends its allocWork and
    // freeWork.
    cGUIObjRoot probe;
    auto** objects = static_cast<cGUIObject**>(probe.allocWork(static_cast<u32>(sizeof(cGUIObject*)) * n));
    if (!objects) return nullptr;
    // Entries not yet created must be null, because the failure path below deletes all n of them.
    std::memset(objects, 0, sizeof(cGUIObject*) * n);
    const rGUI::Object* recs = anim->mpRoot;
    bool ok = true;
    for (u32 i = 0; i < n && ok; ++i) {
        // Record 0 becomes the root whatever its class says. A record without a class becomes a
        // cGUIObjNull, while a class that is no GUI object, or is itself a root, leaves made null
        // and fails the whole build.
        const VxDTI* cls = recs[i].mpClass;
        VxObject* made = nullptr;
        if (i == 0)
            made = new cGUIObjRoot();
        else if (cls && cls->isKindOf(&cGUIObject::DTI) && !cls->isKindOf(&cGUIObjRoot::DTI))
            made = cls->newInstance();
        else if (!cls)
            made = cGUIObjNull::DTI.newInstance();
        objects[i] = static_cast<cGUIObject*>(made);
        ok = made != nullptr;
    }
    auto* root = static_cast<cGUIObjRoot*>(objects[0]);
    if (ok) {
        // Must be set before the resource words are handed out, since a nested animation derives
        // its own depth from this one.
        root->mDepth = depth;
        ok = root->setObjectTable(anim, objects);
    }
    if (!ok) {
        for (u32 i = 0; i < n; ++i) delete objects[i];
        probe.freeWork(objects);
        return nullptr;
    }
    // The bindings lie in one block, handed out in record order. With slot counts 2, 0 and 3 the
    // objects start at slots 0, 2 and 2; the middle one has no slots, so sharing an address with
    // its neighbour does no harm.
    nGUI::TrackBinding* t = root->getTrackStates();
    const bool yUp = layout->is3D();
    for (u32 i = 0; i < n; ++i) {
        cGUIObject* o = objects[i];
        o->mpGUI = gui;
        o->mpLayout = layout;
        o->mFlags = yUp ? (o->mFlags | FLAG_Y_UP) : (o->mFlags & ~FLAG_Y_UP);
        o->bindLayout(&recs[i], t);
        o->mId = recs[i].mId;
        if (t) t += recs[i].mTrackSlots;
    }
    // Links only within the animation's own records.
    auto indexOf = [&](const rGUI::Object* r) -> s64 {
        if (!r || r < recs || r >= recs + n) return -1;
        return r - recs;
    };
    for (u32 i = 0; i < n; ++i) {
        const s64 c = indexOf(recs[i].mpChild), s = indexOf(recs[i].mpNext);
        // Index 0 is refused so the root can't become a child, and the first link to reach an
        // object wins. A sibling link counts only if object i already has a parent, so a record
        // must come after the one that links to it.
        if (c > 0 && !objects[c]->mpParent) objects[i]->setFirstChild(objects[c]);
        if (s > 0 && s != static_cast<s64>(i) && objects[i]->mpParent && !objects[s]->mpParent)
            objects[i]->setNextSibling(objects[s]);
    }
    for (u32 i = 0; i < n; ++i) {
        cGUIObject* o = objects[i];
        // Objects the links never reached stay out of the tree: they are
        // deleted with the root as its extra children at the end.
        if (i > 0 && !o->mpParent) {
            cGUIObject* last = root->mpChild;
            if (!last) {
                root->setFirstChild(o);
            } else {
                while (last->mpNext) last = last->mpNext;
                last->setNextSibling(o);
            }
            o->setVisible(false);
        }
    }
    for (u32 i = 0; i < n; ++i) {
        // The word names a nested animation, or the offset of the object's
        // extension data (which may be 0).
        const u32 word = recs[i].mResourceParam;
        // This waits until the layout pointers and links are in place: a child animation root
        // returns at once without mpLayout, and looks up its root to find the depth.
        if (word != rGUI::kNone && (word != 0 || recs[i].mpExtension)) objects[i]->setResourceParam(word);
    }
    *outObjects = objects;
    return root;
}

// Attaches the object table and drops what was built for an earlier one. A single block holds the
// track bindings, then the draw list. False means that block could not be allocated; an animation
// that needs no block succeeds without one.
bool cGUIObjRoot::setObjectTable(const void* animation, cGUIObject** objects) {
    const auto* anim = static_cast<const rGUI::Animation*>(animation);
    mpObjectHeader = anim;
    mpObjects = objects;
    mObjectCount = anim ? anim->mObjectCount : 0;
    mpSequence = anim ? anim->mpSequences : nullptr;
    mSequenceNum = anim ? anim->mSequenceCount : 0;
    // New objects start dirty and unsorted.
    freeWork(mpActive);
    mpActive = nullptr;
    mActiveNum = 0;
    // Leaving out SCAN_LIST_VALID makes the next update rebuild the active list, and the raised
    // change count stops an update already running from trusting the old one.
    mScanFlags = SCAN_MAY_DIRTY | SCAN_MAY_SORT;
    ++mChangeNotes;
    for (u32 i = 0; objects && i < mObjectCount; ++i)
        if (objects[i]) objects[i]->mpTableRoot = this;
    freeWork(mpWork);
    mpWork = nullptr;
    mpDrawList = nullptr;
    mDrawListSize = 0;
    u32 slots = 0;
    for (u32 i = 0; anim && i < mObjectCount; ++i) slots += anim->mpRoot[i].mTrackSlots;
    // Objects may turn drawable while running (a message gets its text):
    // the list has room for an open and a close entry per object.
    const u32 entries = mObjectCount > 1 ? 2 * (mObjectCount - 1) + 1 : 0;
    const u32 stateBytes = slots * static_cast<u32>(sizeof(nGUI::TrackBinding));
    // Rounds up to a multiple of 16 so the draw entries start aligned: 40 bytes of bindings put
    // the list at offset 48.
    const u32 listOffset = (stateBytes + 15u) & ~15u;
    const u32 size = listOffset + entries * static_cast<u32>(sizeof(DrawEntry));
    if (size == 0) return true;
    mpWork = allocWork(size);
    if (!mpWork) return false;
    std::memset(mpWork, 0, size);
    if (entries) {
        mpDrawList = static_cast<u8*>(mpWork) + listOffset;
        mDrawListSize = entries;
        static_cast<DrawEntry*>(mpDrawList)[0] = DrawEntry{DRAW_END, nullptr};
    }
    mRootFlags |= ROOT_DRAW_LIST_DIRTY;
    return true;
}

u32 cGUIObjRoot::getSequenceId() const {
    return mpCurSequence ? static_cast<const rGUI::Sequence*>(mpCurSequence)->mNumber : rGUI::kNone;
}

// Switches every object of the table to the sequence and runs it to frame 0. Asking for the
// current sequence does not restart it. An unknown id only clears the current sequence; the
// objects keep the tracks and frames they had.
void cGUIObjRoot::setSequence(u32 id) {
    if (mpCurSequence && getSequenceId() == id) return;
    const auto* seqs = static_cast<const rGUI::Sequence*>(mpSequence);
    u32 k = 0;
    while (k < mSequenceNum && seqs[k].mNumber != id) ++k;
    if (k == mSequenceNum) {
        mpCurSequence = nullptr;
        return;
    }
    // Which objects animate follows the sequence.
    noteWorkChanged();
    for (u32 i = 0; i < mObjectCount; ++i) {
        cGUIObject* o = mpObjects[i];
        // The order matters: the record's initial values undo what the previous sequence left, and
        // the sequence's own parameters, applied further down, then override them.
        o->resetAnimation();
        o->applyInitialValues();
        const rGUI::Object* rec = recordOf(o);
        if (!rec || !rec->mpSequences) {
            o->mTrackNum = 0;
            o->mFlags &= ~FLAG_ANIMATED;
            continue;
        }
        // k was found in the root's sequence list but indexes the object's list too, so both must
        // keep the same order.
        const rGUI::ObjectSequence& os = rec->mpSequences[k];
        o->mFlags &= ~(FLAG_ANIMATED | FLAG_LOOP | FLAG_FIX_FRAME);
        if (os.mTrackCount) o->mFlags |= FLAG_ANIMATED;
        if (os.mFlags & 1) o->mFlags |= FLAG_LOOP;
        if (os.mFlags & 2) o->mFlags |= FLAG_FIX_FRAME;
        o->mEndFrame = os.mLastFrame;
        o->mLoopStartFrame = os.mLoopStart;
        for (u32 p = 0; p < os.mParamCount; ++p) nGUI::applyParameter(o, os.mpParams[p]);
        // Never more tracks than the object has states for.
        const u32 tracks = os.mTrackCount < rec->mTrackSlots ? os.mTrackCount : rec->mTrackSlots;
        o->mTrackNum = static_cast<u8>(o->mpTrackState ? tracks : 0);
        auto* states = static_cast<nGUI::TrackBinding*>(o->mpTrackState);
        for (u32 t = 0; t < o->mTrackNum; ++t) {
            states[t] = nGUI::TrackBinding{&os.mpTracks[t], 0, o, os.mpTracks[t].mpDesc};
            // Gives the object its frame 0 values now, before any step has run.
            nGUI::evaluateTrack(0.0f, 0.0f, &states[t], true);
        }
    }
    // The objects stand at frame -1, so a step of zero still brings them to frame 0. mpCurSequence
    // changes only afterwards: during this update getSequenceId still reports the previous
    // sequence.
    update(0.0f);
    mpCurSequence = &seqs[k];
}

// Advances one object and runs its own update if it has one. Returns whether its children need
// sorting, which the caller does after all objects have been stepped.
bool cGUIObjRoot::stepObject(cGUIObject* o, f32 frames) {
    if ((o->mFlags & FLAG_ANIMATED) && !(o->mFlags & FLAG_FIX_FRAME)) {
        if (o->mFlags & FLAG_FRAME_SET) {
            o->mFlags &= ~FLAG_FRAME_SET;
        } else {
            f32 prev = o->mFrame;
            f32 frame = prev;
            // A first step lands on frame 0 whatever its size, with -1 as the previous frame so
            // that it counts as a move.
            if (prev < 0.0f) {
                frame = 0.0f;
                prev = -1.0f;
            } else if (prev < 65535.0f) {
                frame = prev + frames;
            }
            const f32 period = static_cast<f32>(o->mEndFrame) + 1.0f;
            if ((o->mFlags & FLAG_LOOP) && frame >= period) {
                const f32 start = static_cast<f32>(o->mLoopStartFrame);
                // With end frame 9 and loop start 2, a step from 9 to 12 gives frame 2 + 2 = 4 and
                // leaves prev at 9, above the new frame. A step from 11 to 12 wraps both, to 3 and
                // 4, keeping the distance between them.
                frame = std::fmod(frame, period) + start;
                if (prev >= period) prev = std::fmod(prev, period) + start;
            }
            o->mFrame = frame;
            // A frame that did not move evaluates nothing, so a zero step does not repeat the
            // tracks.
            if (differs(frame, prev)) {
                auto* states = static_cast<nGUI::TrackBinding*>(o->mpTrackState);
                for (u32 t = 0; states && t < o->mTrackNum; ++t) nGUI::evaluateTrack(frame, prev, &states[t], false);
            }
        }
    }
    if (o->mFlags & FLAG_NEEDS_UPDATE) o->update(frames);
    // Tested after the object's update, because that update may itself mark the matrix dirty, as a
    // child animation root does.
    if (o->mFlags & FLAG_MATRIX_DIRTY) mRootFlags |= ROOT_MATRICES_PENDING;
    return (o->mFlags & FLAG_SORT) != 0;
}

void cGUIObjRoot::buildActiveList() {
    // The list counts as valid even when a path below falls back to SCAN_EVERY, so a failed build
    // is not tried again on each update.
    mScanFlags = (mScanFlags | SCAN_LIST_VALID) & ~SCAN_EVERY;
    mActiveNum = 0;
    if (mObjectCount == 0) return;
    if (!mpActive) mpActive = static_cast<u32*>(allocWork(static_cast<u32>(sizeof(u32)) * mObjectCount));
    if (!mpActive || !mpObjects) {
        mScanFlags |= SCAN_EVERY;
        return;
    }
    // Objects report to this root, and a matrix pass over the tree reaches
    // each of them, only when the table is the tree (as createAnimation
    // builds it); otherwise every update visits the whole table.
    u32 reached = 1;
    for (cGUIObject* o = mpChild; o; o = walkNext(o, this, true))
        if (o->mpTableRoot == this) ++reached;
    if (reached != mObjectCount) {
        mScanFlags |= SCAN_EVERY;
        return;
    }
    for (u32 i = 0; i < mObjectCount; ++i) {
        const cGUIObject* o = mpObjects[i];
        if (!o || o->mpTableRoot != this) {
            mScanFlags |= SCAN_EVERY;
            mActiveNum = 0;
            return;
        }
        bool active = (o->mFlags & FLAG_ANIMATED) != 0;
        if (!active && (o->mFlags & FLAG_NEEDS_UPDATE)) {
            // A child animation root without a nested tree updates nothing.
            const bool idleNest = o->getDTI() == &cGUIObjChildAnimationRoot::DTI &&
                !static_cast<const cGUIObjChildAnimationRoot*>(o)->mpChildRoot;
            active = !idleNest;
        }
        // Indices are stored in rising order; update relies on this to know which objects it has
        // already passed.
        if (active) mpActive[mActiveNum++] = i;
    }
}

// True when update may visit just the active list. The list is rebuilt here, on demand, if it is
// no longer valid.
bool cGUIObjRoot::canSkipIdle() {
    if (!(mScanFlags & SCAN_LIST_VALID)) buildActiveList();
    if (mScanFlags & (SCAN_EVERY | SCAN_MAY_SORT)) return false;
    // The root's own bits are read as they stand.
    if (mFlags & FLAG_SORT) return false;
    // A dirty matrix matters to the step only because it sets this bit. Once the bit is set,
    // missing another dirty object changes nothing.
    if (mRootFlags & ROOT_MATRICES_PENDING) return true;
    return !(mScanFlags & SCAN_MAY_DIRTY) && !(mFlags & FLAG_MATRIX_DIRTY);
}

// Steps the objects, by the active list if possible and otherwise by the whole table, then sorts
// the children of every object that asked for it.
void cGUIObjRoot::update(f32 frames) {
    // Taken before any object runs, so that changes reported during this update show up as a
    // difference.
    const u32 changeNotes = mChangeNotes;
    const u32 dirtyNotes = mDirtyNotes;
    bool sort = false;
    u32 next = 0;  // the first object not yet visited
    if (canSkipIdle()) {
        // The objects left out of the active list neither animate nor
        // update, and no dirty matrix (that would still matter) or sort is
        // among them. That holds until an object tells the root otherwise;
        // from then on every object is visited in table order.
        auto quiet = [&] {
            return mChangeNotes == changeNotes &&
                (mDirtyNotes == dirtyNotes || (mRootFlags & ROOT_MATRICES_PENDING) != 0);
        };
        u32 k = 0;
        while (k < mActiveNum && quiet()) {
            const u32 i = mpActive[k++];
            if (stepObject(mpObjects[i], frames)) sort = true;
            // If objects 3 and 7 are active and a change is reported while 3 is stepped, next is
            // 4: the loop below visits everything from 4 on, and no object is stepped twice.
            next = i + 1;
        }
        if (k == mActiveNum && quiet()) next = mObjectCount;
    }
    const bool every = next == 0;
    for (u32 i = next; i < mObjectCount; ++i)
        if (stepObject(mpObjects[i], frames)) sort = true;
    if (!sort) {
        // Every object was seen without a sort, and none was asked since.
        if (every && mChangeNotes == changeNotes) mScanFlags &= ~SCAN_MAY_SORT;
        return;
    }
    // Sorting waits for all steps, so a parent whose children changed priority several times is
    // sorted once. Draw order follows child order, hence the rebuild of the list.
    for (u32 i = 0; i < mObjectCount; ++i)
        if (mpObjects[i]->mFlags & FLAG_SORT) mpObjects[i]->sortChildren();
    mScanFlags &= ~SCAN_MAY_SORT;
    mRootFlags |= ROOT_DRAW_LIST_DIRTY;
}

// Flattens the visible tree into nested open and close entries. A with child B, followed by
// sibling C, gives open A, open B, close B, close A, open C, close C and the end mark. An
// invisible object is left out with its whole subtree.
void cGUIObjRoot::buildDrawList() {
    mRootFlags &= ~ROOT_DRAW_LIST_DIRTY;
    if (!mpDrawList) return;
    auto* list = static_cast<DrawEntry*>(mpDrawList);
    // The last entry is kept for the end entry whatever the tree holds.
    const u32 room = mDrawListSize - 1;
    u32 n = 0;
    auto emit = [&](u32 kind, cGUIObject* o) {
        // Entries beyond the room are dropped, so the list can be cut short but never overrun.
        if (n < room) list[n++] = DrawEntry{kind, o};
    };
    cGUIObject* o = mpChild;
    while (o) {
        if (o->isVisible()) {
            if (o->isDrawable()) emit(DRAW_OPEN, o);
            if (o->mpChild) {
                o = o->mpChild;
                continue;
            }
            if (o->isDrawable()) emit(DRAW_CLOSE, o);
        }
        // Climbs out of finished branches and closes each drawable parent on the way, which puts a
        // parent's close after all its children. The root gets no entry.
        while (o && o != this && !o->mpNext) {
            o = o->mpParent;
            if (o && o != this && o->isDrawable()) emit(DRAW_CLOSE, o);
        }
        o = (o && o != this) ? o->mpNext : nullptr;
    }
    list[n] = DrawEntry{DRAW_END, nullptr};
}

void cGUIObjRoot::draw(nGUI::Draw* context) {
    if (!mpDrawList) return;
    if (mRootFlags & ROOT_DRAW_LIST_DIRTY) buildDrawList();
    for (const DrawEntry* e = static_cast<const DrawEntry*>(mpDrawList); e->mKind != DRAW_END; ++e) {
        if (e->mKind == DRAW_OPEN) {
            e->mpObject->beginDraw(context);
            e->mpObject->draw(context);
        } else {
            e->mpObject->endDraw(context);
            // Cleared only on close, so the flag still stands while the children between open and
            // close are drawn.
            e->mpObject->mFlags &= ~FLAG_MATRIX_CHANGED;
        }
    }
}

void cGUIObjRoot::resetAnimation() {
    cGUIObject::resetAnimation();
    // Empties the list at once, so its old entries can't be drawn before the rebuild.
    if (mpDrawList) static_cast<DrawEntry*>(mpDrawList)[0] = DrawEntry{DRAW_END, nullptr};
    mRootFlags |= ROOT_DRAW_LIST_DIRTY;
}

void cGUIObjRoot::resetAll() {
    for (u32 i = 0; i < mObjectCount; ++i) mpObjects[i]->resetAnimation();
}

// Looks through this table only, not nested animations, and skips the root at index 0. The first
// object in table order wins if names repeat; null means no match.
cGUIObject* cGUIObjRoot::findObjectByName(const char* name) const {
    if (!name) return nullptr;
    for (u32 i = 1; i < mObjectCount; ++i) {
        const rGUI::Object* rec = recordOf(mpObjects[i]);
        if (rec && rec->mpName && std::strcmp(rec->mpName, name) == 0) return mpObjects[i];
    }
    return nullptr;
}

void cGUIObjRoot::setOwnerId(u32 id) {
    // Nested roots are reached through their owners, level by level; the
    // nesting depth is bounded when they are built.
    mOwnerId = id;
    for (u32 i = 0; i < mObjectCount; ++i)
        if (mpObjects[i]->isKindOf(&cGUIObjChildAnimationRoot::DTI))
            if (cGUIObjRoot* nested = static_cast<cGUIObjChildAnimationRoot*>(mpObjects[i])->mpChildRoot)
                nested->setOwnerId(id);
}

// ---- cGUIObjChildAnimationRoot ----

void cGUIObjChildAnimationRoot::update(f32 frames) {
    if (!mpChildRoot) return;
    // The nested tree runs only while the play flag is set, but the matrix test below is made
    // either way, since its objects can also be changed from outside.
    if (mChildAnimFlags & CHILD_PLAY) {
        mChildAnimFrame += frames;
        mpChildRoot->update(frames);
    }
    // Passes the pending state one level up: stepObject reads this object's dirty flag right after
    // the update and marks the outer root in turn.
    if (mpChildRoot->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING) markMatrixDirty();
}

void cGUIObjChildAnimationRoot::draw(nGUI::Draw* context) {
    if (mpChildRoot) mpChildRoot->draw(context);
}

void cGUIObjChildAnimationRoot::resetAnimation() {
    mChildAnimFrame = 0.0f;
    if (mpChildRoot) mpChildRoot->resetAll();
    cGUIObjNull::resetAnimation();
}

void cGUIObjChildAnimationRoot::applyInitialValues() {
    // Only the nested root's own record is applied here; the objects below it get their initial
    // values when setSequence runs.
    if (mpChildRoot) mpChildRoot->applyInitialValues();
    cGUIObjNull::applyInitialValues();
}

void cGUIObjChildAnimationRoot::setChildAnimFrame(u32 frame) {
    mChildAnimFrame = static_cast<f32>(frame);
    if (!mpChildRoot) return;
    // The nested root and then each subtree below it are forced to the frame. Every object whose
    // frame changed holds it through its next step instead of advancing.
    mpChildRoot->setFrame(mChildAnimFrame, true);
    for (cGUIObject* c = mpChildRoot->mpChild; c; c = c->mpNext) setFrameRecursive(c, mChildAnimFrame);
}

u32 cGUIObjChildAnimationRoot::getChildSequenceId() const {
    // Without a nested tree the last requested id is reported.
    return mpChildRoot ? mpChildRoot->getSequenceId() : mChildSequenceId;
}

void cGUIObjChildAnimationRoot::setChildSequenceId(u32 id) {
    mChildSequenceId = id;
    // A repeated id leaves the playing animation and its frame count alone.
    if (!mpChildRoot || mpChildRoot->getSequenceId() == id) return;
    mChildAnimFrame = 0.0f;
    mpChildRoot->setSequence(id);
}

void cGUIObjChildAnimationRoot::setResourceParam(u32 id) {
    if (!mpLayout) return;
    // Whether this object has an update to run changes with the tree.
    if (mpTableRoot) mpTableRoot->noteWorkChanged();
    // The nested root goes before the table, because it still holds a pointer to it.
    delete mpChildRoot;
    mpChildRoot = nullptr;
    freeWork(mpChildObjects);
    mpChildObjects = nullptr;
    const cGUIObjRoot* own = findRoot();
    // One level deeper than the tree this object belongs to, or 1 if it belongs to none;
    // createAnimation refuses depths beyond its limit.
    const u32 depth = own ? own->mDepth + 1 : 1;
    mpChildRoot = cGUIObjRoot::createAnimation(mpGUI, mpLayout, id, &mpChildObjects, depth);
    // The result is null for an unknown id or a failed build. This object then simply has no
    // nested tree, a case its other methods test for.
    if (mpChildRoot) mpChildRoot->setInheritedResolutionAdjust(mResolutionAdjust);
}
