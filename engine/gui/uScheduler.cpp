/*
 * Plays a timeline in stages: setScheduler() rewinds and builds one state per track, move() hands
 * each step to applyTracks(), which creates units and resolves parents, evaluateTrack() picks the
 * key, and writeValue() mixes the value and writes it. Tracks name their parents by index, so the
 * state list keeps the timeline's order and is built or cleared as a whole. A track whose class or
 * property cannot be resolved loses its mpTrack and stays off until the next rebuild. Comparing
 * mFrame with mPrevFrame decides whether a step writes values and which one-shot keys fire.
 */
#include "engine/gui/uScheduler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxPropertyType.h"
#include "engine/gui/GUIBytes.h"
#include "engine/math/VxVector.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uScheduler, cUnit, 0);
VX_DTI_DEFINE(uSchedulerEdit, uScheduler, 2);

namespace {

constexpr u32 kStatusBit14 = 0x4000;

f64 readF64(const u8* p) {
    // The low word comes first. The bits are moved with memcpy because reading them through a cast
    // pointer would break the aliasing rules.
    const u64 w = static_cast<u64>(nGUI::rd32(p)) | (static_cast<u64>(nGUI::rd32(p + 4)) << 32);
    f64 d;
    std::memcpy(&d, &w, 8);
    return d;
}

// Cubic from p0 at t = 0 to p1 at t = 1, with each end's slope being half the distance between its
// two neighbours. With pm = 0, p0 = 0, p1 = 10, pn = 10 both slopes are 5, and t = 0.25 gives
// about 2.03 where a straight line gives 2.5.
template <class T>
T hermite(T p0, T p1, T pm, T pn, T t) {
    const T m0 = (p1 - pm) / 2;
    const T m1 = (pn - p0) / 2;
    return (2 * p0 - 2 * p1 + m0 + m1) * t * t * t + (3 * p1 - 3 * p0 - 2 * m0 - m1) * t * t + m0 * t + p0;
}

}  // namespace

uScheduler::uScheduler() = default;

uScheduler::~uScheduler() {
    // The track states go first because they hold pointers into the timeline's track records.
    clearTracks();
    if (mpScheduler) mpScheduler->release();
    mpScheduler = nullptr;
}

void uScheduler::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessorCustom<&uScheduler::getSchedulerProperty, &uScheduler::setSchedulerProperty>(this, "mpScheduler",
                                                                                                  "resource");
    list->addAccessor<VX_TYPE_U32, &uScheduler::getFrameProperty, &uScheduler::setFrameProperty>(this, "Frame");
    list->addMember<VX_TYPE_F32>(this, "FrameF", &mFrame);
    list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
    list->addMember<VX_TYPE_BOOL>(this, "mPause", &mPause);
    list->addMember<VX_TYPE_BOOL>(this, "mLoop", &mLoop);
    list->addMember<VX_TYPE_BOOL>(this, "mFloorFrame", &mFloorFrame, VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_U32, &uScheduler::getMarkerNo, &uScheduler::setMarkerNo>(this, "mMarkerNo");
    list->addAccessor<VX_TYPE_F32, &uScheduler::getMarkerFrame, &uScheduler::setMarkerFrame>(this, "mMarkerFrame");
    list->addMember<VX_TYPE_BOOL>(this, "mMarkerAdjust", &mMarkerAdjust);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uScheduler::getTrackObject, &uScheduler::setUnitListProperty,
                             &uScheduler::getUnitTrackNum>(this, "mpUnitList", VxProperty::ATTR_READONLY);
}

void uScheduler::setUnitListProperty(cUnit* unit, u32 i) {
    if (i < mUnitTracks.size()) mUnitTracks[i]->mUnit.set(unit);
}

u32 uScheduler::getFrameProperty() const {
    // The upper bound is the largest float below 2^32. Negative, too large and NaN frames read as
    // 0 instead of reaching an undefined conversion; 12.7 reads as 12.
    return mFrame > 0.0f && mFrame < 4294967040.0f ? static_cast<u32>(mFrame) : 0;
}
void uScheduler::setFrameProperty(u32 v) {
    if (mpScheduler) mFrame = static_cast<f32>(v);
}
cResource* uScheduler::getSchedulerProperty() const { return mpScheduler; }
void uScheduler::setSchedulerProperty(cResource* const* value) {
    cResource* r = *value;
    // A resource of another class counts as null and unbinds the current timeline.
    setScheduler(r && r->isKindOf(&rScheduler::DTI) ? static_cast<rScheduler*>(r) : nullptr);
}

void uScheduler::setScheduler(rScheduler* timeline) {
    if (timeline != mpScheduler) {
        if (timeline) timeline->addRef();
        if (mpScheduler) mpScheduler->release();
        mpScheduler = timeline;
    }
    mFrame = 0.0f;
    // Reached for the same timeline too, so setting it again rewinds and kills the units its
    // tracks made. A previous frame of -1 differs from frame 0, which makes the next move() write
    // values.
    mPrevFrame = -1.0f;
    buildTracks();
}

void uScheduler::setPause(bool paused) {
    // Puts the previous frame one behind, so the step after a pause change writes values even
    // though the frame stood still. At frame 30 it becomes 29, and a one-shot key at 30 fires.
    if (paused != mPause) mPrevFrame = mFrame - 1.0f;
    mPause = paused;
}

void uScheduler::buildTracks() {
    clearTracks();
    mUnknown.clear();
    if (!mpScheduler) return;
    const u32 n = mpScheduler->getTrackNum();
    // Sized once, since mUnitTracks keeps pointers to the elements; growing the vector later would
    // leave them dangling.
    mTracks = std::vector<TrackObject>(n);
    for (u32 i = 0; i < n; ++i) {
        const rScheduler::Track* t = mpScheduler->getTrack(i);
        // An invalid track is switched off but keeps its slot, because other tracks address their
        // parents by position.
        mTracks[i].mpTrack = t->mValid ? t : nullptr;
        mTracks[i].mKind = t->mKind;
    }
    for (u32 i = 0; i < n; ++i)
        if (mTracks[i].mKind == rScheduler::KIND_UNIT) mUnitTracks.push_back(&mTracks[i]);
}

void uScheduler::clearTracks() {
    for (TrackObject& to : mTracks)
        if (cUnit* u = to.mUnit.get()) u->kill();
    // Emptied before mTracks, whose elements it points to.
    mUnitTracks.clear();
    mTracks.clear();
}

void uScheduler::kill() {
    // A fixed unit ignores the call and keeps its tracks. Otherwise the created units die with
    // this one, while the reference on the timeline stays until the destructor or setScheduler()
    // drops it.
    if (getFix()) return;
    cUnit::kill();
    clearTracks();
}

cUnit* uScheduler::getTrackObject(u32 i) const {
    return i < mUnitTracks.size() ? mUnitTracks[i]->mUnit.get() : nullptr;
}

// Returns a position among the unit tracks, as getTrackObject() takes it, not the timeline's track
// index. If tracks 1 and 3 are the unit tracks, a match on track 3 returns 1. A null class matches
// every class.
s32 uScheduler::findTrackByName(const VxDTI* cls, const char* name) const {
    if (!name) return -1;
    for (u32 i = 0; i < mUnitTracks.size(); ++i) {
        // The distance from the first state is the track's index in the timeline.
        const rScheduler::Track* t =
            mpScheduler ? mpScheduler->getTrack(static_cast<u32>(mUnitTracks[i] - mTracks.data())) : nullptr;
        if (!t || !t->mpClass || !t->mpName) continue;
        if (cls && !t->mpClass->isKindOf(cls)) continue;
        if (std::strcmp(t->mpName, name) == 0) return static_cast<s32>(i);
    }
    return -1;
}

// ---- Markers ----

u32 uScheduler::getMarkerNo() const {
    const rScheduler::Track* m = mpScheduler ? mpScheduler->getMarkerTrack() : nullptr;
    // 0 without a marker track, but 0xFFFFFFFF for a marker track without keys.
    if (!m) return 0;
    if (m->mKeyCount == 0) return 0xFFFFFFFFu;
    const f32 t = std::trunc(mFrame);
    u32 last = 0;
    // Relies on ascending key frames. With markers at 0, 30 and 60, frame 45.8 gives 1; a frame
    // before the first marker also gives 0.
    for (u32 i = 0; i < m->mKeyCount; ++i) {
        if (static_cast<f32>(m->keyFrame(i)) > t) break;
        last = i;
    }
    return last;
}

void uScheduler::setMarkerNo(u32 n) {
    const rScheduler::Track* m = mpScheduler ? mpScheduler->getMarkerTrack() : nullptr;
    if (!m || m->mKeyCount == 0) return;
    // A number past the end selects the last marker.
    const u32 i = n < m->mKeyCount ? n : m->mKeyCount - 1u;
    mFrame = static_cast<f32>(m->keyFrame(i));
}

f32 uScheduler::getMarkerFrame() const {
    if (!mpScheduler) return 0.0f;
    const rScheduler::Track* m = mpScheduler->getMarkerTrack();
    if (!m || m->mKeyCount == 0) return mFrame;
    // The key count was checked above, so getMarkerNo() returns a valid index here. The result is
    // negative before the first marker.
    return mFrame - static_cast<f32>(m->keyFrame(getMarkerNo()));
}

void uScheduler::setMarkerFrame(f32 x) {
    const rScheduler::Track* m = mpScheduler ? mpScheduler->getMarkerTrack() : nullptr;
    if (!m || m->mKeyCount == 0) return;
    const u32 i = getMarkerNo();
    const f32 start = static_cast<f32>(m->keyFrame(i));
    // The section of the last marker ends at the timeline's end.
    const f32 next =
        i + 1u < m->mKeyCount ? static_cast<f32>(m->keyFrame(i + 1)) : static_cast<f32>(mpScheduler->getEndFrame());
    f32 v = start + x;
    // Keeps the frame inside the current marker's section: with markers at 30 and 60, an offset of
    // 50 would give 80 and is cut to 59. The check against start comes second, so a section
    // shorter than one frame yields its start.
    if (v > next - 1.0f) v = next - 1.0f;
    if (v < start) v = start;
    mFrame = v;
}

f32 uScheduler::adjustToMarker(f32 x) const {
    const rScheduler::Track* m = mpScheduler ? mpScheduler->getMarkerTrack() : nullptr;
    if (!m || m->mKeyCount == 0) return x;
    const f32 i = std::floor(x);
    for (u32 k = 0; k < m->mKeyCount; ++k) {
        const f32 kf = static_cast<f32>(m->keyFrame(k));
        // Within the last frame before a marker the fraction is dropped, so values do not blend on
        // into the marker's key. With a marker at 30, 29.4 becomes 29, while 28.4 stays as it is.
        if (kf == i + 1.0f) return i;
        if (kf > i + 1.0f) break;
    }
    return x;
}

// ---- The step ----

void uScheduler::move() {
    if (!mpScheduler) return;
    mFloorFrame = mpScheduler->isFloorFrame();
    if (mPrevFrame == mFrame) {
        // With the frame unchanged, units and bindings are still maintained but values are not
        // written, so other code can change those properties during a pause.
        applyTracks(false);
    } else {
        applyTracks(true);
        // Taken before the advance, so the next step sees the span from the frame just applied to
        // the new one.
        mPrevFrame = mFrame;
    }
    if (!mPause) mFrame += mSpeed * mDeltaTime;
    const f32 end = static_cast<f32>(mpScheduler->getEndFrame());
    // Running backwards past 0 continues at the end or holds at 0.
    if (mSpeed < 0.0f && mFrame < 0.0f) {
        mFrame = mLoop ? end : 0.0f;
    } else if (mFrame >= end) {
        if (mLoop) {
            // The overshoot is dropped: with an end of 100, 100.5 goes to 0 and not to 0.5. The
            // previous frame returns to -1 so that one-shot keys near the start are crossed again.
            mFrame = 0.0f;
            mPrevFrame = -1.0f;
        } else {
            mFrame = end;
        }
    }
}

// Resolves a parent index to its live object. The result is null for an index out of range, for a
// unit that is gone and for a track not bound yet; a parent later in the list is therefore found
// one step late.
VxObject* uScheduler::boundObject(u32 track) const {
    if (track >= mTracks.size()) return nullptr;
    const TrackObject& to = mTracks[track];
    return to.mKind == rScheduler::KIND_UNIT ? static_cast<VxObject*>(to.mUnit.get()) : to.mpObject;
}

// Finds the track's property on the parent (by type and name, else by name)
// and keeps a copy bound to the parent; false when there is none, which is
// told once per class and name.
bool uScheduler::bindProperty(TrackObject& to, VxObject* parent) {
    const rScheduler::Track* t = to.mpTrack;
    if (!t->mpName) return false;
    VxPropertyList list;
    parent->registerProperties(&list);
    VxProperty* p = list.find(t->mType, t->mpName);
    if (!p) p = list.findByName(t->mpName);
    if (p) {
        // The list's records go away with release(), so the record is copied and its links into
        // the list are cut.
        to.mProperty = *p;
        to.mProperty.mpOwner = parent;
        to.mProperty.mpPrev = to.mProperty.mpNext = nullptr;
        if (to.mProperty.isIndexed()) to.mProperty.setIndex(t->mElement);
        to.mHasProperty = true;
    }
    list.release();
    // emplace() reports true only for a new pair, which limits the message to the first miss. From
    // here p merely tells whether a record was found and must not be read through.
    if (!p && mUnknown.emplace(parent->getDTI(), t->mpName).second)
        std::fprintf(stderr, "uScheduler %s: %s has no property \"%s\"; its track is skipped\n",
                     mpScheduler && *mpScheduler->getPath() ? mpScheduler->getPath() : "(memory)",
                     parent->getDTI()->getName(), t->mpName);
    return p != nullptr;
}

void uScheduler::applyTracks(bool evaluate) {
    f32 c = mFrame;
    f32 p = mPrevFrame;
    if (mFloorFrame) {
        c = std::floor(c);
        p = std::floor(p);
    }
    // Only the current frame is adjusted, not the previous one.
    if (mMarkerAdjust) c = adjustToMarker(c);
    const f32 tc = std::trunc(c);
    // Limits the frame before the conversion, which would be undefined for a value outside the
    // integer's range.
    const s64 f = tc > 16777215.0f ? 16777215 : (tc < -16777216.0f ? -16777216 : static_cast<s64>(tc));
    sUnit* units = sUnit::getInstance();

    for (TrackObject& to : mTracks) {
        const rScheduler::Track* t = to.mpTrack;
        if (!t) continue;
        switch (t->mKind) {
            case rScheduler::KIND_UNIT: {
                if (!t->mpClass || !units) break;
                cUnit* u = to.mUnit.get();
                // A unit that died or was never made is created here, so killing a track's unit
                // from outside brings a new one on the next step.
                if (!u || !u->isActive()) {
                    VxObject* made = t->mpClass->isKindOf(&cUnit::DTI) ? t->mpClass->newInstance() : nullptr;
                    if (!made) {
                        to.mpTrack = nullptr;
                        break;
                    }
                    u = static_cast<cUnit*>(made);
                    // A unit that could not be added has no other owner, so it is deleted here and
                    // the track is switched off to avoid trying again every step.
                    if (!units->addUnit(t->mArg, u, 0)) {
                        delete u;
                        to.mUnit.set(nullptr);
                        to.mpTrack = nullptr;
                        break;
                    }
                    if (t->mGroups) units->setUnitGroups(u, t->mGroups);
                    to.mUnit.set(u);
                }
                // Passed on each step, so the created units follow this unit's own flag.
                u->setDisplaySwitch((getFlags() & kStatusBit14) != 0);
                // A unit found on another line is moved back to the one its track names.
                if (u->getMoveLine() != t->mArg) {
                    units->unlinkUnit(u);
                    units->addUnit(t->mArg, u, t->mGroups);
                }
                if (t->mGroups) units->setUnitGroups(u, t->mGroups);
                break;
            }
            case rScheduler::KIND_OBJECT: {
                // Bound once and then kept. The object is the first one among the class references
                // of sMain's properties whose class fits; if none does, the track is switched off.
                if (!t->mpClass || to.mpObject) break;
                sMain* main = sMain::getInstance();
                if (!main) break;
                VxPropertyList list;
                main->registerProperties(&list);
                for (u32 i = 0, n = list.getCount(); i < n; ++i) {
                    VxProperty* prop = list.getAt(i);
                    if (prop->getType() != VX_TYPE_CLASSREF) continue;
                    VxObject* o = prop->getObject();
                    if (o && o->getDTI()->isKindOf(t->mpClass)) {
                        to.mpObject = o;
                        break;
                    }
                }
                list.release();
                if (!to.mpObject) to.mpTrack = nullptr;
                break;
            }
            case rScheduler::KIND_MEMBER: {
                VxObject* parent = boundObject(t->mArg);
                // Bound again when the parent is another object, as after its unit was created
                // anew.
                if (parent && (!to.mHasProperty || to.mProperty.getOwner() != parent)) {
                    if (!bindProperty(to, parent)) {
                        to.mpTrack = nullptr;
                        to.mpObject = nullptr;
                        break;
                    }
                }
                // Read again each step because the member may point to another object by now.
                to.mpObject = to.mHasProperty && parent ? to.mProperty.getObject() : nullptr;
                break;
            }
            default: {
                if (!rScheduler::Track::isValueKind(t->mKind)) break;
                VxObject* parent = boundObject(t->mArg);
                if (!parent) break;
                // For a value track mpObject remembers the parent the property was bound to, so a
                // replaced parent forces a new binding before anything is written.
                if (parent != to.mpObject) {
                    if (!bindProperty(to, parent)) {
                        to.mpTrack = nullptr;
                        break;
                    }
                    to.mpObject = parent;
                }
                if (evaluate) evaluateTrack(to, f, c, p);
                break;
            }
        }
    }
}

// Finds the last key at or before frame f and decides whether it is written. The search resumes
// from the key of the last call and starts over when the frame has moved back: with keys at 0, 10
// and 20, frame 15 gives key 1, and a following frame 5 restarts at key 0.
void uScheduler::evaluateTrack(TrackObject& to, s64 f, f32 c, f32 p) {
    const rScheduler::Track* t = to.mpTrack;
    const u32 n = t->mKeyCount;
    if (n == 0 || !t->mpKeys || !t->mpValues) return;
    u32 l = to.mKey < n ? to.mKey : 0;
    if (f < static_cast<s64>(t->keyFrame(l))) l = 0;
    while (l + 1u < n && static_cast<s64>(t->keyFrame(l + 1)) <= f) ++l;
    to.mKey = l;
    const f32 kf = static_cast<f32>(t->keyFrame(l));
    // A key of type 2 is written only on the step that reaches it. For a key at 10, the step from
    // 9.5 to 10.5 writes and the one from 10.5 to 11.5 does not.
    if (t->keyType(l) == 2 && !(c >= kf && (p < kf || c == kf))) return;
    // Before the first key nothing is written and the property keeps its value.
    if (kf > mFrame) return;
    writeValue(to, l, f, c);
}

// Mixes key l with its neighbours and writes the result. Types 1 and 4 add the frames elapsed
// since the key, type 3 blends linearly, type 5 follows a curve where the kind supports it, and
// other types hold the value. A blend needs a following key, so the last key holds.
void uScheduler::writeValue(TrackObject& to, u32 l, s64 f, f32 c) {
    const rScheduler::Track* t = to.mpTrack;
    VxProperty& prop = to.mProperty;
    const u32 n = t->mKeyCount;
    const u32 type = t->keyType(l);
    const u32 kfi = t->keyFrame(l);
    const f32 kf = static_cast<f32>(kfi);
    const f32 d = c - kf;
    const bool next = l + 1u < n;
    // Position between the two keys: with keys at 10 and 20, frame 12.5 gives 0.25. A divisor of
    // at least 1 covers two keys on the same frame.
    const f32 s = next ? d / static_cast<f32>(t->keyFrame(l + 1) - kfi ? t->keyFrame(l + 1) - kfi : 1u) : 0.0f;
    const bool ramp = type == 1 || type == 4;
    const bool blend = next && (type == 3 || type == 5);
    const bool curve = next && type == 5;
    const u32 size = rScheduler::elementSize(t->mKind);
    const u8* v = t->mpValues + static_cast<size_t>(size) * l;
    const u8* vn = next ? v + size : v;
    // At either end of the track the end key stands in for the missing neighbour of the curve.
    const u8* vp = t->mpValues + static_cast<size_t>(size) * (l > 0 ? l - 1 : 0);
    const u8* vnn = t->mpValues + static_cast<size_t>(size) * (l + 2 < n ? l + 2 : n - 1);

    switch (t->mKind) {
        case rScheduler::KIND_S32:
        case rScheduler::KIND_S64: {
            // Integers are not written at all for a type above 5, whereas the vector and
            // floating-point kinds hold the key's value.
            if (type > 5) return;
            const bool wide = t->mKind == rScheduler::KIND_S64;
            auto rd = [&](const u8* at) -> s64 {
                return wide
                    ? static_cast<s64>(static_cast<u64>(nGUI::rd32(at)) | (static_cast<u64>(nGUI::rd32(at + 4)) << 32))
                    : static_cast<s32>(nGUI::rd32(at));
            };
            s64 out = rd(v);
            // Added as unsigned, where overflow wraps instead of being undefined. A value of 100
            // at key frame 10 gives 103 at frame 13.
            if (ramp) out = static_cast<s64>(static_cast<u64>(out) + static_cast<u64>(f - static_cast<s64>(kfi)));
            if (blend) {
                // Integers blend linearly even for type 5 and are cut towards zero: from 10 to 20
                // at 0.25 gives 12. Going through f32 rounds values beyond 2^24, and a result
                // outside the range becomes 0.
                const f32 x = (1.0f - s) * static_cast<f32>(out) + s * static_cast<f32>(rd(vn));
                out = (x > -9.2e18f && x < 9.2e18f) ? static_cast<s64>(x) : 0;
            }
            if (wide)
                prop.setU64(static_cast<u64>(out));
            else
                prop.setInteger(static_cast<s32>(out));
            break;
        }
        case rScheduler::KIND_VECTOR: {
            VxVector4 out;
            f32* o = &out.x;
            for (u32 i = 0; i < 4; ++i) {
                const f32 a = nGUI::rdF32(v + 4 * i);
                if (type > 5)
                    o[i] = a;
                else if (ramp)
                    o[i] = a + d;
                else if (curve)
                    o[i] = hermite(a, nGUI::rdF32(vn + 4 * i), nGUI::rdF32(vp + 4 * i), nGUI::rdF32(vnn + 4 * i), s);
                else if (blend)
                    o[i] = (1.0f - s) * a + s * nGUI::rdF32(vn + 4 * i);
                else
                    o[i] = a;
            }
            prop.setFromFloat4(out);
            break;
        }
        case rScheduler::KIND_REAL: {
            const f32 a = nGUI::rdF32(v);
            f32 out = a;
            if (type <= 5) {
                if (ramp)
                    out = a + d;
                else if (curve)
                    out = hermite(a, nGUI::rdF32(vn), nGUI::rdF32(vp), nGUI::rdF32(vnn), s);
                else if (blend)
                    out = (1.0f - s) * a + s * nGUI::rdF32(vn);
            }
            // Tries the property as a float first and as a double when that is refused.
            if (!prop.setF32(out)) prop.setF64(out);
            break;
        }
        case rScheduler::KIND_DOUBLE: {
            const f64 a = readF64(v);
            const f64 ds = static_cast<f64>(s);
            f64 out = a;
            if (type <= 5) {
                if (ramp)
                    out = a + static_cast<f64>(d);
                else if (curve)
                    out = hermite(a, readF64(vn), readF64(vp), readF64(vnn), ds);
                else if (blend)
                    out = (1.0 - ds) * a + ds * readF64(vn);
            }
            prop.setF64(out);
            break;
        }
        // Only the lowest bit counts, so a stored 2 writes 0.
        case rScheduler::KIND_BOOL: prop.setU8(v[0] & 1u); break;
        case rScheduler::KIND_OBJECT_REF: {
            const u32 track = nGUI::rd32(v);
            // 0 stands for no object, so the timeline's first track cannot be referenced.
            prop.setObject(track ? boundObject(track) : nullptr);
            break;
        }
        case rScheduler::KIND_RESOURCE: {
            cResource* res = mpScheduler->getResourceValue(*t, l);
            if (prop.isAccessor() && prop.isCustom()) {
                // A "resource" accessor: its getter answers the address of
                // the held resource and its setter takes the address of
                // the new one, keeping its own reference.
                alignas(16) u8 scratch[kVxMaxPropertyStride] = {};
                const void* got = prop.mpGetter ? prop.mpGetter(prop.getOwner(), scratch, prop.getIndex()) : nullptr;
                cResource* current = got ? *static_cast<cResource* const*>(got) : nullptr;
                // Skipped when nothing changes. The setter receives the address of a local
                // variable, so that address is valid only during the call.
                if (current != res && prop.mpSetter) prop.mpSetter(prop.getOwner(), &res, prop.getIndex());
                break;
            }
            VxObject* held = prop.getObject();
            if (held == res) break;
            if (prop.isAccessor()) {
                prop.setObject(res);
            } else {
                // A plain member has no setter to count references, so it is done here: the new
                // one is taken before the write, the old one released only after success, and the
                // new one given back if the write is refused.
                if (res) res->addRef();
                if (prop.setObject(res)) {
                    if (held && held->isKindOf(&cResource::DTI)) static_cast<cResource*>(held)->release();
                } else if (res) {
                    res->release();
                }
            }
            break;
        }
        case rScheduler::KIND_STRING: prop.setCString(mpScheduler->getStringValue(*t, l)); break;
        case rScheduler::KIND_EVENT:
            // The argument has to be in place before the call. Only type 2 limits an event to the
            // step that reaches its key; with other types it is invoked on every step that writes
            // values.
            prop.mArgument = nGUI::rd32(v);
            prop.invoke();
            break;
        case rScheduler::KIND_MATRIX: {
            VxMatrix m;
            for (u32 i = 0; i < 16; ++i) {
                // Only type 3 blends here, element by element; type 5 holds the key's matrix.
                const f32 a = nGUI::rdF32(v + 4 * i);
                (&m.m[0][0])[i] = (type == 3 && next) ? (1.0f - s) * a + s * nGUI::rdF32(vn + 4 * i) : a;
            }
            prop.setMatrix(m);
            break;
        }
        default: break;
    }
}
