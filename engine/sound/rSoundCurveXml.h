#pragma once
// The editable forms of the sound curves, kept as XML object files: a
// distance curve ("scvr.xml", root "SoundCurve") and a set of four
// direction curves ("sdcr.xml", root "SoundDirectionalCurve"). Tools turn
// them into the binary curve and directional sets the player reads; here
// they load and save through their properties only.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"

class rSoundCurveXml : public cResource {
    VX_DTI_DECLARE(rSoundCurveXml)

public:
    // One point: a fraction (0..1) of the curve's maximum distance and the
    // value there.
    class Element : public VxObject {
        VX_DTI_DECLARE(Element)

    public:
        void registerProperties(VxPropertyList* list) override;
        f32 mDistance = 0.0f;
        f32 mValue = 0.0f;
    };

    class Curve : public VxObject {
        VX_DTI_DECLARE(Curve)

    public:
        Curve() { mPoints.mAutoDelete = true; }
        ~Curve() override { mPoints.deleteAll(true); }
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
        void registerProperties(VxPropertyList* list) override;
        Element* addPoint(f32 distance, f32 value);
        u32 getPointNum() const { return mPoints.getLength(); }
        Element* getPoint(u32 i) const { return static_cast<Element*>(mPoints.get(i)); }

        f32 mMaxDistance = 1000.0f;
        f32 mMaxDistValue = -96.0f;
        f32 mZeroDistValue = 0.0f;
        VxArray mPoints;  // of Element, owned
    };

    // The most points one saved curve holds.
    static constexpr u32 kMaxPoints = 32;

    rSoundCurveXml() { mAttr = 6; }
    const char* getExtension() const override { return "scvr.xml"; }
    void registerProperties(VxPropertyList* list) override;
    // A document that cannot be read keeps the curve.
    bool load(VxStream* stream) override;
    // Points beyond the maximum distance are written at it (and keep their
    // own distance here). A curve of more than 32 points is refused and
    // nothing is written.
    bool save(VxStream* stream) override;

    bool mEnable = false;
    Curve mCurve;
};

class rSoundDirectionalCurveXml : public cResource {
    VX_DTI_DECLARE(rSoundDirectionalCurveXml)

public:
    class Element : public VxObject {
        VX_DTI_DECLARE(Element)

    public:
        void registerProperties(VxPropertyList* list) override;
        f32 mAngle = 0.0f;
        f32 mValue = 0.0f;
    };

    class Curve : public VxObject {
        VX_DTI_DECLARE(Curve)

    public:
        Curve() { mElements.mAutoDelete = true; }
        ~Curve() override { mElements.deleteAll(true); }
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
        void registerProperties(VxPropertyList* list) override;
        Element* addPoint(f32 angle, f32 value);
        u32 getPointNum() const { return mElements.getLength(); }
        Element* getPoint(u32 i) const { return static_cast<Element*>(mElements.get(i)); }

        bool mEnable = false;
        f32 mZeroRadianValue = 0.0f;  // straight ahead
        f32 mPiRadianValue = 0.0f;  // straight behind
        VxArray mElements;  // of Element, owned
    };

    static constexpr u32 kCurves = 4;

    rSoundDirectionalCurveXml();
    ~rSoundDirectionalCurveXml() override { mCurves.deleteAll(true); }
    rSoundDirectionalCurveXml(const rSoundDirectionalCurveXml&) = delete;
    rSoundDirectionalCurveXml& operator=(const rSoundDirectionalCurveXml&) = delete;
    const char* getExtension() const override { return "sdcr.xml"; }
    void registerProperties(VxPropertyList* list) override;
    // A document that cannot be read keeps the curves.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    u32 getCurveNum() const { return mCurves.getLength(); }
    Curve* getCurve(u32 i) const { return static_cast<Curve*>(mCurves.get(i)); }

    VxArray mCurves;  // of Curve, owned
};
