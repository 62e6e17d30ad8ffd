#include "engine/sound/rSoundCurveXml.h"

#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

VX_DTI_DEFINE(rSoundCurveXml, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundCurveXml::Curve, "rSoundCurveXml::Curve", VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundCurveXml::Element, "rSoundCurveXml::Element", VxObject, 0);
VX_DTI_DEFINE(rSoundDirectionalCurveXml, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundDirectionalCurveXml::Curve, "rSoundDirectionalCurveXml::Curve", VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundDirectionalCurveXml::Element, "rSoundDirectionalCurveXml::Element", VxObject, 0);

namespace {

constexpr u32 kReaderCapacity = 0x10000;

// Moves the elements of `from` that are of class T into `to` (emptied
// first); anything else a document put there is deleted.
template <class T>
void takeElements(VxArray* to, VxArray* from) {
    to->deleteAll(true);
    const bool owned = from->mAutoDelete;
    from->mAutoDelete = false;
    for (u32 i = 0; i < from->getLength(); ++i) {
        VxObject* o = from->get(i);
        if (o && !o->isKindOf(&T::DTI)) {
            delete o;
            o = nullptr;
        }
        to->push(o);
    }
    from->resize(0);
    from->mAutoDelete = owned;
}

bool readXml(VxStream* stream, const char* root, VxObject* into) {
    VxSerializer s;
    s.setObjectCapacity(kReaderCapacity);
    return stream && s.loadXml(stream, root, into, VxSerializer::MODE_ALL) != nullptr;
}

bool writeXml(VxStream* stream, const char* root, VxObject* from) {
    VxSerializer s;
    s.setObjectCapacity(kReaderCapacity);
    return stream && s.saveXml(stream, root, from, VxSerializer::MODE_ALL);
}

}  // namespace

// ---- Distance curve ----

void rSoundCurveXml::Element::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mDistance", &mDistance);
    list->addMember<VX_TYPE_F32>(this, "mValue", &mValue);
}

void rSoundCurveXml::Curve::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mMaxDistance", &mMaxDistance);
    list->addMember<VX_TYPE_F32>(this, "mElements[0].maxDistValue", &mMaxDistValue);
    list->addMember<VX_TYPE_F32>(this, "mElements[0].zeroDistValue", &mZeroDistValue);
    list->addMember<VX_TYPE_CLASS>(this, "mElements[0].points", &mPoints);
}

rSoundCurveXml::Element* rSoundCurveXml::Curve::addPoint(f32 distance, f32 value) {
    auto* e = new Element();
    e->mDistance = distance;
    e->mValue = value;
    mPoints.push(e);
    return e;
}

void rSoundCurveXml::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mEnable", &mEnable);
    list->addMember<VX_TYPE_CLASS>(this, "mCurve", &mCurve);
}

bool rSoundCurveXml::load(VxStream* stream) {
    rSoundCurveXml scratch;
    if (!readXml(stream, "SoundCurve", &scratch)) return false;
    mEnable = scratch.mEnable;
    mCurve.mMaxDistance = scratch.mCurve.mMaxDistance;
    mCurve.mMaxDistValue = scratch.mCurve.mMaxDistValue;
    mCurve.mZeroDistValue = scratch.mCurve.mZeroDistValue;
    takeElements<Element>(&mCurve.mPoints, &scratch.mCurve.mPoints);
    return true;
}

bool rSoundCurveXml::save(VxStream* stream) {
    const u32 n = mCurve.getPointNum();
    if (n > kMaxPoints) return false;
    // Write distances past the end at the end, then give every point its
    // own distance back.
    std::vector<f32> kept(n, 0.0f);
    for (u32 i = 0; i < n; ++i) {
        Element* e = mCurve.getPoint(i);
        if (!e) continue;
        kept[i] = e->mDistance;
        if (e->mDistance > 1.0f) e->mDistance = 1.0f;
    }
    const bool ok = writeXml(stream, "SoundCurve", this);
    for (u32 i = 0; i < n; ++i)
        if (Element* e = mCurve.getPoint(i)) e->mDistance = kept[i];
    return ok;
}

// ---- Direction curves ----

void rSoundDirectionalCurveXml::Element::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mAngle", &mAngle);
    list->addMember<VX_TYPE_F32>(this, "mValue", &mValue);
}

void rSoundDirectionalCurveXml::Curve::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mEnable", &mEnable);
    list->addMember<VX_TYPE_F32>(this, "mZeroRadianValue", &mZeroRadianValue);
    list->addMember<VX_TYPE_F32>(this, "mPiRadianValue", &mPiRadianValue);
    list->addMember<VX_TYPE_CLASS>(this, "mElements", &mElements);
}

rSoundDirectionalCurveXml::Element* rSoundDirectionalCurveXml::Curve::addPoint(f32 angle, f32 value) {
    auto* e = new Element();
    e->mAngle = angle;
    e->mValue = value;
    mElements.push(e);
    return e;
}

rSoundDirectionalCurveXml::rSoundDirectionalCurveXml() {
    mAttr = 6;
    mCurves.mAutoDelete = true;
    for (u32 i = 0; i < kCurves; ++i) mCurves.push(new Curve());
}

void rSoundDirectionalCurveXml::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mCurves", &mCurves);
}

bool rSoundDirectionalCurveXml::load(VxStream* stream) {
    rSoundDirectionalCurveXml scratch;
    // The document reads into an empty array: one that first tells the
    // array to stop owning its elements and then drops them would otherwise
    // lose the curves it started with. A document without curves still
    // gives the default ones.
    scratch.mCurves.deleteAll(false);
    if (!readXml(stream, "SoundDirectionalCurve", &scratch)) return false;
    if (scratch.mCurves.getLength() == 0)
        for (u32 i = 0; i < kCurves; ++i) scratch.mCurves.push(new Curve());
    takeElements<Curve>(&mCurves, &scratch.mCurves);
    return true;
}

bool rSoundDirectionalCurveXml::save(VxStream* stream) { return writeXml(stream, "SoundDirectionalCurve", this); }
