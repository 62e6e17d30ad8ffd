#include "engine/sound/rSoundEngine.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/sResource.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(rSoundEngineValue, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundEngineValue::cValueData, "rSoundEngineValue::cValueData", VxObject, 0);
VX_DTI_DEFINE(rSoundEngine, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundEngine::EnginePointData, "rSoundEngine::EnginePointData", VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundEngine::EngineCurveData, "rSoundEngine::EngineCurveData", VxObject, 0);
VX_DTI_DEFINE(rSoundEngineXml, rSoundEngine, 0);

namespace {

constexpr u32 kObjectCapacity = 0x10000;
// Counts from outside: far more entries than any engine has are refused.
constexpr u32 kMaxEntries = 0x10000;

template <class T>
bool remake(std::vector<T*>& items, u32 count) {
    if (count > kMaxEntries) return false;
    for (T* item : items) delete item;
    items.clear();
    items.reserve(count);
    for (u32 i = 0; i < count; ++i) items.push_back(new T());
    return true;
}

}  // namespace

// ---- Value curve ----

void rSoundEngineValue::cValueData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mValueX", &mValueX);
    list->addMember<VX_TYPE_F32>(this, "mValueY", &mValueY);
}

void rSoundEngineValue::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addIndexedAccessor<VX_TYPE_CLASS, &rSoundEngineValue::getValue, &rSoundEngineValue::setValueProperty,
                             &rSoundEngineValue::getValueNum, &rSoundEngineValue::resizeValues>(this, "mpValueData");
    list->addAccessor<VX_TYPE_U32, &rSoundEngineValue::getValueNum>(this, "mValueDataNum");
}

void rSoundEngineValue::setValueProperty(cValueData* v, u32 i) {
    if (cValueData* to = getValue(i); to && v && to != v) {
        to->mValueX = v->mValueX;
        to->mValueY = v->mValueY;
    }
}

bool rSoundEngineValue::resizeValues(u32 count) { return remake(mValues, count); }

bool rSoundEngineValue::load(VxStream* stream) {
    rSoundEngineValue scratch;
    VxSerializer s;
    s.setObjectCapacity(kObjectCapacity);
    if (!stream || !s.loadBinary(stream, 1, &scratch, VxSerializer::MODE_ALL)) return false;
    mValues.swap(scratch.mValues);
    return true;
}

f32 rSoundEngineValue::map(f32 v) const {
    const u32 n = getValueNum();
    if (n == 0) return v;
    for (u32 i = 0; i + 1 < n; ++i) {
        const cValueData& a = *mValues[i];
        const cValueData& b = *mValues[i + 1];
        if (a.mValueX <= v && v <= b.mValueX) {
            const f32 width = b.mValueX - a.mValueX;
            return width > 0.0f ? a.mValueY + (b.mValueY - a.mValueY) / width * (v - a.mValueX) : b.mValueY;
        }
    }
    return v < mValues[0]->mValueX ? mValues[0]->mValueY : mValues[n - 1]->mValueY;
}

// ---- Curves ----

void rSoundEngine::EnginePointData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mPitchX", &mPitchX);
    list->addMember<VX_TYPE_S32>(this, "mPitchY", &mPitchY);
    list->addMember<VX_TYPE_F32>(this, "mVolumeX", &mVolumeX);
    list->addMember<VX_TYPE_F32>(this, "mVolumeY", &mVolumeY);
}

rSoundEngine::EngineCurveData::~EngineCurveData() {
    remake(mPoints, 0);
    nSoundUnit::hold(&mpReqSe, nullptr);
}

void rSoundEngine::EngineCurveData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &EngineCurveData::getPointNumProperty>(this, "mPointNum");
    list->addIndexedAccessor<VX_TYPE_CLASS, &EngineCurveData::getPoint, &EngineCurveData::setPointProperty,
                             &EngineCurveData::getPointNum, &EngineCurveData::resizePoints>(this, "mpPointData");
    list->addAccessorCustom<&EngineCurveData::getRequest, &EngineCurveData::setRequest>(this, "mpReqSe", "resource");
    list->addMember<VX_TYPE_U32>(this, "mReqNo", &mReqNo);
}

bool rSoundEngine::EngineCurveData::resizePoints(u32 count) { return count != 0 && remake(mPoints, count); }

void rSoundEngine::EngineCurveData::setPointProperty(EnginePointData* p, u32 i) {
    if (EnginePointData* to = getPoint(i); to && p && to != p) *to = *p;
}

void rSoundEngine::EngineCurveData::setRequest(cResource* const* request) {
    nSoundUnit::hold(&mpReqSe, request ? *request : nullptr);
}

void rSoundEngine::EngineCurveData::copyFrom(const EngineCurveData& source) {
    if (source.getPointNum() != 0) {
        resizePoints(source.getPointNum());
        for (u32 i = 0; i < source.getPointNum(); ++i) *mPoints[i] = *source.mPoints[i];
    }
    nSoundUnit::hold(&mpReqSe, source.mpReqSe);
    mReqNo = source.mReqNo;
}

// ---- Engine ----

rSoundEngine::~rSoundEngine() {
    remake(mCurves, 0);
    nSoundUnit::hold(&mpSoundEngineValue, nullptr);
}

void rSoundEngine::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addIndexedAccessor<VX_TYPE_CLASS, &rSoundEngine::getCurve, &rSoundEngine::setCurveProperty,
                             &rSoundEngine::getCurveNum, &rSoundEngine::resizeCurves>(this, "mpEngineCurveData");
    list->addAccessor<VX_TYPE_U32, &rSoundEngine::getCurveNumProperty>(this, "mEngineCurveDataNum");
    list->addAccessorCustom<&rSoundEngine::getValueProperty, &rSoundEngine::setValueResource>(
        this, "mpSoundEngineValue", "resource");
}

bool rSoundEngine::resizeCurves(u32 count) { return count != 0 && remake(mCurves, count); }

void rSoundEngine::setCurveProperty(EngineCurveData* c, u32 i) {
    // The object readers fill the element in place and then hand it back.
    if (EngineCurveData* to = getCurve(i); to && c && to != c) to->copyFrom(*c);
}

void rSoundEngine::setValueResource(cResource* const* value) {
    cResource* next = value ? *value : nullptr;
    nSoundUnit::hold(&mpSoundEngineValue,
                     next && next->isKindOf(&rSoundEngineValue::DTI) ? static_cast<rSoundEngineValue*>(next) : nullptr);
}

void rSoundEngine::takeFrom(rSoundEngine& other) {
    remake(mCurves, 0);
    mCurves.swap(other.mCurves);
    cResource* value = other.mpSoundEngineValue;
    setValueResource(&value);
}

bool rSoundEngine::load(VxStream* stream) {
    rSoundEngine scratch;
    VxSerializer s;
    s.setObjectCapacity(kObjectCapacity);
    if (!stream || !s.loadBinary(stream, 1, &scratch, VxSerializer::MODE_ALL)) return false;
    takeFrom(scratch);
    return true;
}

void rSoundEngine::useNativeForms() {
    sResource* resources = sResource::getInstance();
    auto exchange = [&](cResource** field) {
        cResource* r = *field;
        if (!r || !(r->getAttr() & cResource::ATTR_HAS_NATIVE)) return;
        cResource* native = resources ? resources->getNativeResource(r, 0) : nullptr;
        nSoundUnit::hold(field, native);
        if (native) native->release();  // hold took its own reference
    };
    cResource* value = mpSoundEngineValue;
    exchange(&value);
    mpSoundEngineValue =
        value && value->isKindOf(&rSoundEngineValue::DTI) ? static_cast<rSoundEngineValue*>(value) : nullptr;
    if (value && !mpSoundEngineValue) value->release();
    for (EngineCurveData* c : mCurves) exchange(&c->mpReqSe);
}

// ---- XML form ----

bool rSoundEngineXml::load(VxStream* stream) {
    rSoundEngineXml scratch;
    VxSerializer s;
    s.setObjectCapacity(kObjectCapacity);
    if (!stream || !s.loadXml(stream, VxSerializer::kSceneHeader, &scratch, VxSerializer::MODE_ALL)) return false;
    takeFrom(scratch);
    return true;
}

namespace {

// A plain engine sharing the curves' values and references of another, to
// write under the class name "rSoundEngine".
class EngineCopy : public rSoundEngine {
public:
    explicit EngineCopy(const rSoundEngine& source) {
        if (source.getCurveNum() != 0) resizeCurves(source.getCurveNum());
        for (u32 i = 0; i < source.getCurveNum(); ++i) getCurve(i)->copyFrom(*source.getCurve(i));
        cResource* value = source.getValueResource();
        setValueResource(&value);
    }
};

}  // namespace

bool rSoundEngineXml::save(VxStream* stream) {
    useNativeForms();
    EngineCopy copy(*this);
    VxSerializer s;
    s.setObjectCapacity(kObjectCapacity);
    return stream && s.saveXml(stream, VxSerializer::kSceneHeader, &copy, VxSerializer::MODE_ALL);
}

bool rSoundEngineXml::saveNative(VxStream* stream) {
    EngineCopy copy(*this);
    VxSerializer s;
    s.setObjectCapacity(kObjectCapacity);
    if (stream) s.saveBinary(stream, 1, &copy, VxSerializer::MODE_ALL, &rSoundEngine::DTI);
    return true;
}
