#pragma once
// The sound trigger: a sound zone that switches sound settings as the
// listener moves. Entering an element's shape applies its A settings,
// leaving it its B settings: play a sound effect or a stream, run a sound
// sequence, stop the sequences of groups, switch the curve set, the
// directional set, the reverb or the equaliser preset. An element's
// settings are its contents, one object per category (the sub-mixer and
// free-work contents are kept for other code and do nothing here).
//
// Frame thread (the unit move pass).

#include "engine/scene/UnitLink.h"
#include "engine/sound/uSoundZoneBase.h"

class cResource;
class uSoundSequenceSe;

namespace nSoundTrigger {

enum Category : u32 {
    CATEGORY_BASE = 0,
    CATEGORY_SE = 1,
    CATEGORY_STREAM = 2,
    CATEGORY_PLAY_SEQ_SE = 3,
    CATEGORY_STOP_SEQ_SE = 4,
    CATEGORY_CURVE_SET = 5,
    CATEGORY_DIRECTIONAL_SET = 6,
    CATEGORY_REVERB = 7,
    CATEGORY_EQ = 8,
    CATEGORY_SUB_MIXER = 9,
    CATEGORY_FREE_WORK = 10,
    CATEGORY_COUNT = 11,
};
enum Side : u32 { SIDE_A = 0, SIDE_B = 1 };

// The base of the trigger's contents: each side holds at most one
// counted resource reference and a few numbers; each class names them.
class cCategory : public nSoundZoneBase::cSoundZoneContents {
    VX_DTI_DECLARE(cCategory)

public:
    cCategory();
    ~cCategory() override;
    cCategory(const cCategory&) = delete;
    cCategory& operator=(const cCategory&) = delete;

    void setResource(u32 side, cResource* resource);
    cResource* getResource(u32 side) const { return side < 2 ? mpResource[side] : nullptr; }
    // Whether the side holds a setting.
    virtual bool hasSetting(u32 side) const { return getResource(side) != nullptr; }
    // The settings of one side copied to the other (references counted).
    void copySide(u32 from);
    void copyAtoB() { copySide(SIDE_A); }
    void copyBtoA() { copySide(SIDE_B); }

    cResource* mpResource[2] = {};
    u32 mNumber[2] = {};  // request number, reverb or EQ preset
    u32 mEffectNo[2] = {};  // reverb submix
    u32 mFadeTime[2] = {};

protected:
    template <u32 Side>
    cResource* getSideResource() const {
        return mpResource[Side];
    }
    template <u32 Side>
    void setSideResource(cResource* const* resource) {
        setResource(Side, *resource);
    }
    void registerSide(VxPropertyList* list, u32 side, const char* resourceName, const char* numberName);
};

class cBaseContents : public cCategory {
    VX_DTI_DECLARE(cBaseContents)

public:
    static constexpr u32 kOneShot = 1u << 0;
    cBaseContents();
    void registerProperties(VxPropertyList* list) override;
    bool hasSetting(u32) const override { return false; }
    u32 mOption = 0;
};

class cSeContents : public cCategory {
    VX_DTI_DECLARE(cSeContents)

public:
    cSeContents();
    void registerProperties(VxPropertyList* list) override;
};

class cStreamContents : public cCategory {
    VX_DTI_DECLARE(cStreamContents)

public:
    cStreamContents();
    void registerProperties(VxPropertyList* list) override;
};

// A sound sequence (rSoundSequenceSe) per side, run by the element's own
// sequence unit of that side.
class cPlaySeqSeContents : public cCategory {
    VX_DTI_DECLARE(cPlaySeqSeContents)

public:
    cPlaySeqSeContents();
    void registerProperties(VxPropertyList* list) override;
};

// Per side four group numbers whose elements' sequences stop: -1 none, -2
// every element of the layout.
class cStopSeqSeContents : public cCategory {
    VX_DTI_DECLARE(cStopSeqSeContents)

public:
    static constexpr s16 kNone = -1, kAll = -2;
    cStopSeqSeContents();
    void registerProperties(VxPropertyList* list) override;
    bool hasSetting(u32 side) const override;
    void copyStopAtoB();
    void copyStopBtoA();
    s16 mStopGroupID[2][4] = {{kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}};
};

// A sub-mixer preset resource and its preset number per side.
class cSubMixerContents : public cCategory {
    VX_DTI_DECLARE(cSubMixerContents)

public:
    cSubMixerContents();
    void registerProperties(VxPropertyList* list) override;
    void copyMixerAtoB();
    void copyMixerBtoA();
    u16 mSubMixerID[2] = {};
};

class cCurveSetContents : public cCategory {
    VX_DTI_DECLARE(cCurveSetContents)

public:
    cCurveSetContents();
    void registerProperties(VxPropertyList* list) override;
};

class cDirectionalSetContents : public cCategory {
    VX_DTI_DECLARE(cDirectionalSetContents)

public:
    cDirectionalSetContents();
    void registerProperties(VxPropertyList* list) override;
};

class cReverbContents : public cCategory {
    VX_DTI_DECLARE(cReverbContents)

public:
    cReverbContents();
    void registerProperties(VxPropertyList* list) override;
};

class cEQContents : public cCategory {
    VX_DTI_DECLARE(cEQContents)

public:
    cEQContents();
    void registerProperties(VxPropertyList* list) override;
};

class cFreeWorkContents : public cCategory {
    VX_DTI_DECLARE(cFreeWorkContents)

public:
    static constexpr s32 kNoValue = -65535;
    cFreeWorkContents();
    void registerProperties(VxPropertyList* list) override;
    bool hasSetting(u32 side) const override;
    void copyFreeWorkAtoB();
    void copyFreeWorkBtoA();
    s32 mFreeWork[2][4] = {{kNoValue, kNoValue, kNoValue, kNoValue}, {kNoValue, kNoValue, kNoValue, kNoValue}};
};

}  // namespace nSoundTrigger

// The layout info of a trigger element: the contents index per category.
class cSoundTriggerLayoutInfo : public cSoundLayoutInfo {
    VX_DTI_DECLARE(cSoundTriggerLayoutInfo)

public:
    cSoundTriggerLayoutInfo();
    // Kills both sequence units.
    ~cSoundTriggerLayoutInfo() override;
    cSoundTriggerLayoutInfo(const cSoundTriggerLayoutInfo&) = delete;
    cSoundTriggerLayoutInfo& operator=(const cSoundTriggerLayoutInfo&) = delete;
    void registerProperties(VxPropertyList* list) override;
    void setupContents(nZone::cLayoutElement* element) override;
    s32 getContentsIndex(s32 category) const override;

    enum PanelType : u32 { PANEL_HAS_A = 1u << 0, PANEL_HAS_B = 1u << 1 };

    s32 mContentsIndex[nSoundTrigger::CATEGORY_COUNT];
    // The sequence units (uSoundSequenceSe) of the A and B sides, made on
    // first use; a link lets go of a unit that is deleted.
    UnitLink mpUSequenceSe;
    UnitLink mpBSequenceSe;
    uSoundSequenceSe* getSequenceUnit(u32 side) const;
    // The A side's sequence unit as its property shows it; only a sequence
    // unit (or null) is taken.
    VxObject* getASequenceObject() const;
    void setASequenceObject(VxObject* object);
    // Unit normals of the panel's two triangles.
    VxVector4 mPanelNormal[2] = {};
    // Which sides some contents of the element sets (PanelType bits).
    u32 mPanelType = 0;
};

class cSoundTriggerListener : public cSoundZoneHitListener {
    VX_DTI_DECLARE(cSoundTriggerListener)

public:
    cSoundTriggerListener() = default;
};

class uSoundTrigger : public uSoundZoneBase {
    VX_DTI_DECLARE(uSoundTrigger)

public:
    class cTriggerGroupManager : public uSoundZoneBase::cGroupManager {
        VX_DTI_DECLARE(cTriggerGroupManager)

    public:
        cTriggerGroupManager() = default;
        void registerProperties(VxPropertyList* list) override;
        // The group's elements that hold the listener, when they share one
        // contents set.
        u16 mHitCount = 0;
    };

    uSoundTrigger() = default;
    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    // The zone base's step, then sequence units that have ended are
    // forgotten.
    void movePassC() override;
    // The base's layout, then the panels' normals and setting sides.
    void setZoneResource(rZone* zone) override;
    const VxDTI* getGroupManagerDTI() const override { return &cTriggerGroupManager::DTI; }
    cSoundZoneListener* getZoneListener() override { return &mZoneListener; }

    // The element's A or B settings take effect.
    void applyA(nZone::cLayoutElement* element) { apply(element, nSoundTrigger::SIDE_A); }
    void applyB(nZone::cLayoutElement* element) { apply(element, nSoundTrigger::SIDE_B); }
    // Before a one-shot group is disabled.
    virtual void onGroupDisabled(cZoneLayout::cInGameGroupManager*) {}

    cSoundTriggerListener mZoneListener;
    VxVector4 mPrevListenerPos{0.0f, 0.0f, 0.0f, 0.0f};

protected:
    cSoundLayoutInfo* createLayoutInfo() override { return new cSoundTriggerLayoutInfo(); }

private:
    void apply(nZone::cLayoutElement* element, u32 side);
    void startSequence(nZone::cLayoutElement* element, u32 side, cResource* sequence);
    void stopSequences(const s16 (&groups)[4]);
    void updateZones();
    // Both triangle normals of every panel element with a layout info.
    void computePanelNormals();
    // Which sides (A, B) the contents of every such panel set.
    void computePanelType();
    void markCrossings(const VxVector4& from, const VxVector4& to);
    void applyCrossings();
    static bool isOneShot(const nZone::cLayoutElement* element);
    template <class T>
    T* contentsOf(nZone::cLayoutElement* element, u32 category) const;
};
