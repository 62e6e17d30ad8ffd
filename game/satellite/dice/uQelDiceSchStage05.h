#pragma once
// The goal scene of the dice board: after the goal wipe the driver creates
// this timeline instead of a fifth stage. It plays "area05_goal", shows the
// goal speech in the middle of it (the scene holds frames 112 to 242 while
// the speech is up), hands its camera to the driver and reports finished
// once the scene has reached its final loop (from 316 to its end). Frame
// thread only.

#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"

class cQelSoundDicegame;

class uQelDiceSchStage05 : public uScheduler {
    VX_DTI_DECLARE(uQelDiceSchStage05)

public:
    static constexpr const char* kPath = "st\\sugo\\event\\area05\\sch\\area05_goal";
    static constexpr s32 kSceneSound = 12316;
    static constexpr s32 kSpeechSound = 12327;
    static constexpr u32 kMoveLine = 5;

    struct Setup {
        u32 mView;
        s32 mStation;
        cQelSoundDicegame* mpSound;
    };

    ~uQelDiceSchStage05() override;
    void setup(const Setup& s);
    void startup() override;
    void move() override;
    // Stops the scene's sound and kills the speech.
    void release();

    cUnit* getCamera() const { return mCamera.get(); }
    // The scene's tracks are taken (the first move): a camera not found by
    // then is not in the timeline.
    bool hasClaimedTracks() const { return mStep != STEP_START; }
    bool isFinished() const { return mFinished != 0; }
    // The scene: its camera, the speech at frame 112 (the scene loops until
    // the speech is read), the end at frame 315.
    enum eStep : s32 {
        STEP_START = 0,
        STEP_WAIT_SPEECH = 1,
        STEP_SPEECH = 2,
        STEP_WAIT_SPEECH_READ = 3,
        STEP_WAIT_OUTRO = 4,
        STEP_WAIT_END = 5,
        STEP_FINISHED = 6,
    };
    s32 getStep() const { return mStep; }
    cUnit* getSpeech() const { return mSpeech.get(); }

protected:
    virtual void playSound(s32 id);
    virtual void stopSound(s32 id);
    virtual cUnit* createSpeech();
    virtual bool isSpeechFinished(cUnit* speech);

private:
    u32 mView = 0;
    s32 mStation = 0;
    u8 mFinished = 0;
    s32 mStep = STEP_START;
    // The scene's sounds: the scene's own at the first frame, the speech later.
    enum class SoundStep : u8 { PlayScene, WaitSpeech, Done };
    SoundStep mSoundStep = SoundStep::PlayScene;
    UnitLink mCamera;
    UnitLink mSpeech;
    cQelSoundDicegame* mpSound = nullptr;
};

// Gives the scheduler's unit tracks the seat's view and unit groups; the
// last camera among them, or null.
cUnit* claimDiceTracks(uScheduler* scheduler, u32 view, s32 station);
