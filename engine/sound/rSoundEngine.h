#pragma once
// Sound engines: how one control value (a motor's revolutions, say) drives
// a set of looping sound effects. Each curve names a sound request and
// gives its volume (decibels) and pitch as piecewise-linear functions of
// the control value; a value resource first reshapes the raw value.
// Stored as object files: "engr" (binary), "engr.xml" (its XML form, which
// also writes the binary one), "egvr" (the value curve).
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include <vector>

#include "engine/core/cResource.h"

class rSoundEngineValue : public cResource {
    VX_DTI_DECLARE(rSoundEngineValue)

public:
    class cValueData : public VxObject {
        VX_DTI_DECLARE(cValueData)

    public:
        void registerProperties(VxPropertyList* list) override;
        f32 mValueX = 0.0f;
        f32 mValueY = 0.0f;
    };

    rSoundEngineValue() { mAttr = 18; }
    ~rSoundEngineValue() override { resizeValues(0); }
    const char* getExtension() const override { return "egvr"; }
    void registerProperties(VxPropertyList* list) override;
    // A file that cannot be read keeps the points.
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return true; }

    bool resizeValues(u32 count);
    u32 getValueNum() const { return static_cast<u32>(mValues.size()); }
    cValueData* getValue(u32 i) const { return i < mValues.size() ? mValues[i] : nullptr; }
    // The raw value through the points: linear between the two around it,
    // the nearer end's Y outside them; the value itself without points.
    f32 map(f32 value) const;

private:
    void setValueProperty(cValueData* v, u32 i);
    std::vector<cValueData*> mValues;
};

class rSoundEngine : public cResource {
    VX_DTI_DECLARE(rSoundEngine)

public:
    class EnginePointData : public VxObject {
        VX_DTI_DECLARE(EnginePointData)

    public:
        void registerProperties(VxPropertyList* list) override;
        f32 mPitchX = 0.0f;
        s32 mPitchY = 0;
        f32 mVolumeX = 0.0f;
        f32 mVolumeY = -96.0f;  // exactly -96 is silence
    };

    class EngineCurveData : public VxObject {
        VX_DTI_DECLARE(EngineCurveData)

    public:
        ~EngineCurveData() override;
        void registerProperties(VxPropertyList* list) override;
        // Zero points are refused (the old ones stay).
        bool resizePoints(u32 count);
        u32 getPointNum() const { return static_cast<u32>(mPoints.size()); }
        EnginePointData* getPoint(u32 i) const { return i < mPoints.size() ? mPoints[i] : nullptr; }
        cResource* getRequest() const { return mpReqSe; }
        void setRequest(cResource* const* request);
        void copyFrom(const EngineCurveData& source);

        u32 mReqNo = 0;
        cResource* mpReqSe = nullptr;  // counted

    private:
        void setPointProperty(EnginePointData* p, u32 i);
        u32 getPointNumProperty() const { return getPointNum(); }
        std::vector<EnginePointData*> mPoints;
    };

    rSoundEngine() { mAttr = 22; }
    ~rSoundEngine() override;
    const char* getExtension() const override { return "engr"; }
    void registerProperties(VxPropertyList* list) override;
    // A file that cannot be read keeps the curves.
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return true; }

    // Zero curves are refused (the old ones stay).
    bool resizeCurves(u32 count);
    u32 getCurveNum() const { return static_cast<u32>(mCurves.size()); }
    EngineCurveData* getCurve(u32 i) const { return i < mCurves.size() ? mCurves[i] : nullptr; }
    rSoundEngineValue* getValueResource() const { return mpSoundEngineValue; }
    void setValueResource(cResource* const* value);

protected:
    // Takes the curves and value of another engine (its own are dropped).
    void takeFrom(rSoundEngine& other);
    // Each referenced resource with a native counterpart is exchanged for it.
    void useNativeForms();

    std::vector<EngineCurveData*> mCurves;
    rSoundEngineValue* mpSoundEngineValue = nullptr;  // counted

private:
    void setCurveProperty(EngineCurveData* c, u32 i);
    u32 getCurveNumProperty() const { return getCurveNum(); }
    cResource* getValueProperty() const { return mpSoundEngineValue; }
};

class rSoundEngineXml : public rSoundEngine {
    VX_DTI_DECLARE(rSoundEngineXml)

public:
    rSoundEngineXml() { mAttr = 15; }
    const char* getExtension() const override { return "engr.xml"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    // Writes the engine as the binary "engr" file.
    using cResource::saveNative;
    bool saveNative(VxStream* stream) override;
};
