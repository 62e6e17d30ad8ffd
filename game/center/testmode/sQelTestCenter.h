#pragma once
// The center's side of the operators' tests: the projector test pattern
// (colour bar, all white or position adjustment) that a station's test mode
// asks for through the projector test record, and the speaker test (the
// game sound muted, the center noise and tone switched) while a station
// holds the speaker right. Idle until the game flow has set it up. Frame
// thread only.
//
// What it reads and drives outside goes through protected virtual
// operations, so a test can steer it.

#include "engine/core/cSystem.h"

class uQelTestCenterGuiBase;

class sQelTestCenter : public cSystem {
    VX_DTI_DECLARE(sQelTestCenter)

public:
    static constexpr u32 kPatternLayer = 63;
    static constexpr u32 kPatternLine = 13;
    static constexpr u64 kPatternGroups = 0x10000ull;
    static constexpr s32 kNoiseSe = 28;
    static constexpr s32 kToneSe = 29;

    // The test kinds (the pattern shown: sequence 10020 + kind).
    static constexpr s32 KIND_POSITION = 0;
    static constexpr s32 KIND_COLOR_BAR = 2;
    static constexpr s32 KIND_ALL_WHITE = 3;

    sQelTestCenter();
    ~sQelTestCenter() override;
    static sQelTestCenter* getInstance() { return sInstance; }

    void registerProperties(VxPropertyList* list) override;
    void reset() override {}
    void update() override;

    void setSetup(bool on) { mSetup = on; }
    bool isSetup() const { return mSetup; }
    bool isTestActive() const { return mTestActive; }
    bool isMuted() const { return mMute; }
    s32 getTestKind() const { return mTestKind; }
    uQelTestCenterGuiBase* getGui() const { return mpGui; }

protected:
    // The projector test record's three flags; false without the record.
    virtual bool readProjector(bool* colorBar, bool* allWhite, bool* position);
    // The speaker right's holder (-1 free) and the speaker record's flags.
    virtual s32 getSpeakerHolder();
    virtual void readSpeaker(bool* noise, bool* tone);
    // The center sound's test mode (game sound muted) and its test effects.
    virtual void setSoundTestMode(bool on);
    virtual void playSe(s32 number);
    virtual void stopSe(s32 number);
    // Puts the pattern unit on its line (false: no unit system).
    virtual bool addPatternUnit(uQelTestCenterGuiBase* unit);

private:
    static sQelTestCenter* sInstance;

    bool mSetup = false;
    bool mTestActive = false;
    bool mMute = false;
    bool mNoise = false;
    bool mTone = false;
    s32 mTestKind = -1;
    uQelTestCenterGuiBase* mpGui = nullptr;
};
