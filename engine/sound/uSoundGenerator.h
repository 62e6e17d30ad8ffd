#pragma once
// The sound generator: a sound zone for ambient sounds. Its layout's
// elements carry a sound effect, a stream or a sound sequence; each frame
// every group but the last sounds one element - the one the listener is
// in, else the nearest, at the nearest point of its shape - and the last
// group sounds all of its elements. Beyond an element's stop distance its
// sounds stop. Sounds it starts carry a position callback through which
// the occlusion units of a chosen move line attenuate them.
//
// Frame thread (the unit passes and the sound system's position
// callbacks).

#include <vector>

#include "engine/sound/sSound.h"
#include "engine/sound/uSoundZoneBase.h"

class cResource;
class rSoundSequenceSe;
class uSoundSequenceSe;

namespace nSoundGenerator {

enum Category : s32 { CATEGORY_BASE = 0, CATEGORY_SE = 1, CATEGORY_STREAM = 2, CATEGORY_SEQ_SE = 3 };

class cCategory : public nSoundZoneBase::cSoundZoneContents {
    VX_DTI_DECLARE(cCategory)

public:
    cCategory() { setCategoryName("SoundGenerator"); }
};

class cBaseContents : public cCategory {
    VX_DTI_DECLARE(cBaseContents)

public:
    cBaseContents();
    void registerProperties(VxPropertyList* list) override;
    f32 mStopDist = 0.0f;  // 0: never stops
};

class cSeContents : public cCategory {
    VX_DTI_DECLARE(cSeContents)

public:
    cSeContents() { mName = "Se"; }
    ~cSeContents() override;
    cSeContents(const cSeContents&) = delete;
    cSeContents& operator=(const cSeContents&) = delete;
    void registerProperties(VxPropertyList* list) override;
    void setRequest(cResource* request);

    u32 mSeRequestNo = 0;
    cResource* mpSeRequest = nullptr;  // counted

private:
    cResource* getRequestProperty() const { return mpSeRequest; }
    void setRequestProperty(cResource* const* r) { setRequest(r ? *r : nullptr); }
};

class cStreamContents : public cCategory {
    VX_DTI_DECLARE(cStreamContents)

public:
    cStreamContents() { mName = "Stream"; }
    ~cStreamContents() override;
    cStreamContents(const cStreamContents&) = delete;
    cStreamContents& operator=(const cStreamContents&) = delete;
    void registerProperties(VxPropertyList* list) override;
    void setRequest(cResource* request);

    u32 mStreamRequestNo = 0;
    cResource* mpStreamRequest = nullptr;  // counted

private:
    cResource* getRequestProperty() const { return mpStreamRequest; }
    void setRequestProperty(cResource* const* r) { setRequest(r ? *r : nullptr); }
};

class cSeqSeContents : public cCategory {
    VX_DTI_DECLARE(cSeqSeContents)

public:
    cSeqSeContents() { mName = "SequenceSe"; }
    ~cSeqSeContents() override;
    cSeqSeContents(const cSeqSeContents&) = delete;
    cSeqSeContents& operator=(const cSeqSeContents&) = delete;
    void registerProperties(VxPropertyList* list) override;
    void setSequence(rSoundSequenceSe* sequence);

    rSoundSequenceSe* mpSequenceSe = nullptr;  // counted

private:
    cResource* getSequenceProperty() const;
    void setSequenceProperty(cResource* const* r);
};

class cFreeWorkContents : public cCategory {
    VX_DTI_DECLARE(cFreeWorkContents)

public:
    cFreeWorkContents() { mName = "FreeWork"; }
    void registerProperties(VxPropertyList* list) override;
    s32 mFreeWork[4] = {};
};

}  // namespace nSoundGenerator

// The layout info of a generator element: its contents index per category.
class cSoundGeneratorLayoutInfo : public cSoundLayoutInfo {
    VX_DTI_DECLARE(cSoundGeneratorLayoutInfo)

public:
    cSoundGeneratorLayoutInfo() = default;
    void registerProperties(VxPropertyList* list) override;
    void setupContents(nZone::cLayoutElement* element) override;
    s32 getContentsIndex(s32 category) const override;

    s32 mContentsIndex[4] = {-1, -1, -1, -1};
};

class cSoundGeneratorListener : public cSoundZoneListener {
    VX_DTI_DECLARE(cSoundGeneratorListener)

public:
    cSoundGeneratorListener() = default;
    void onHit(nZone::cLayoutElement* element) override;
};

class uSoundGenerator : public uSoundZoneBase {
    VX_DTI_DECLARE(uSoundGenerator)

public:
    class cGeneratorGroupManager : public uSoundZoneBase::cGroupManager {
        VX_DTI_DECLARE(cGeneratorGroupManager)

    public:
        // The playing state of one element slot.
        class cSoundPlayInfomation : public VxObject {
            VX_DTI_DECLARE(cSoundPlayInfomation)

        public:
            void registerProperties(VxPropertyList* list) override;

            VxVector4 mRequestPos{0.0f, 0.0f, 0.0f, 0.0f};
            s32 mLayoutUniqueId = -1;  // the element sounding in this slot; -1 none
            uSoundSequenceSe* mpUSequenceSe = nullptr;
        };

        cGeneratorGroupManager() = default;
        ~cGeneratorGroupManager() override;
        cGeneratorGroupManager(const cGeneratorGroupManager&) = delete;
        cGeneratorGroupManager& operator=(const cGeneratorGroupManager&) = delete;
        void registerProperties(VxPropertyList* list) override;
        // One slot per element for the group of elements without a group
        // of their own (number -1), one for the whole of a numbered group.
        void onSetup() override;

        bool isUngrouped() const;
        u32 getPlayInfoCount() const { return static_cast<u32>(mPlayInfo.size()); }
        cSoundPlayInfomation* getPlayInfo(u32 i) const { return i < mPlayInfo.size() ? mPlayInfo[i] : nullptr; }

    private:
        u32 getPlayInfoCountProperty() const { return getPlayInfoCount(); }
        std::vector<cSoundPlayInfomation*> mPlayInfo;
    };
    using cSoundPlayInfomation = cGeneratorGroupManager::cSoundPlayInfomation;

    uSoundGenerator();
    ~uSoundGenerator() override;
    void registerProperties(VxPropertyList* list) override;
    const VxDTI* getGroupManagerDTI() const override { return &cGeneratorGroupManager::DTI; }
    cSoundZoneListener* getZoneListener() override { return &mZoneListener; }
    void move() override;
    void movePassC() override;

    // Stops every slot's sounds and its sequence unit.
    void stopAll();

    cSoundGeneratorListener mZoneListener;
    s32 mOcclusionMoveLine = -1;  // outside the line range: every line

protected:
    cSoundLayoutInfo* createLayoutInfo() override { return new cSoundGeneratorLayoutInfo(); }
    // The sound-system side; each does nothing without a sound system.
    virtual void startSe(cResource* request, s32 number, intptr_t owner, const VxVector4& pos);
    virtual void moveSe(cResource* request, s32 number, intptr_t owner, const VxVector4& pos);
    virtual void stopSe(cResource* request, s32 number, intptr_t owner);
    virtual void startStream(cResource* request, s32 number, intptr_t owner, const VxVector4& pos);
    virtual void moveStream(cResource* request, s32 number, intptr_t owner, const VxVector4& pos);
    virtual void stopStream(cResource* request, s32 number, intptr_t owner);

private:
    void processGroups();
    void processElement(cGeneratorGroupManager* group, nZone::cLayoutElement* e, const VxVector4& P);
    void startSequence(cSoundPlayInfomation* slot, const nSoundGenerator::cSeqSeContents* contents, const VxVector4& P);
    nZone::cLayoutElement* findElement(s32 uniqueId) const;
    cSoundPlayInfomation* slotOf(cGeneratorGroupManager* group, const nZone::cLayoutElement* e) const;
    static intptr_t requesterOf(cGeneratorGroupManager* group, const nZone::cLayoutElement* e);
    static void positionCallback(sSound::VoiceHandle* handle, void* data);
    void applyOcclusion(sSound::VoiceHandle* handle);
};
