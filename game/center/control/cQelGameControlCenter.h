#pragma once
// The director of the shared games on the center. It decides which game
// runs next, loads that game's archives, creates the roulette and the
// game's sub-control, covers each change of game with a wipe, tells the
// stations through the link data which game starts and with which
// stations, waits until every station has answered, and lets the
// sub-control run the game. The center's error handling can hold it: the
// game is aborted and, once every hold is released, the center restarts
// with the title and a normal game. It also runs the title's idle voices.
//
// The game flow creates one after boot and updates it once per frame.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/center/sound/cQelCenterVoiceQueue.h"
#include "game/center/state/QelCenterNames.h"
#include "game/common/cQelGameControlBase.h"

class cQelArchive;
class cQelCenterGameServices;
class cQelDataCenter;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelGameControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelGameControlCenter)

public:
    enum GameType : s32 {
        TYPE_NONE = 0,
        TYPE_NORMAL = 1,
        TYPE_EMERGENCY = 2,
        TYPE_LUCKY = 3,
        TYPE_BOSS = 4,
        TYPE_JACKPOT = 5,
        TYPE_PREMIUM = 7,
        TYPE_TITLE = 9
    };
    enum Archive : u32 { AR_ROULETTE, AR_NORMAL, AR_BOSS, AR_JACKPOT, AR_PREMIUM, AR_EMERGENCY, AR_LUCKY, AR_COUNT };
    // The flow: the start, a change of game, the title, one state per
    // running game, and the forced stop after an abort.
    enum class State : u32 {
        Start = 0,
        Change = 1,
        Title = 2,
        Normal = 3,
        Emergency = 4,
        Lucky = 5,
        Boss = 6,
        Jackpot = 7,
        Premium = 8,
        ForcedStop = 10,
    };
    // The steps of the states, numbered on across them.
    enum class Step : u32 {
        Enter = 0,
        // the title
        WaitNextGame = 1,
        WaitStationsReady = 2,
        // a change of game
        WaitCovered = 4,
        WaitArchives = 5,
        InitRoulette = 6,
        CreateSubControl = 7,
        WaitSubControl = 8,
        WaitUncovered = 9,
        // a running game
        WaitEnding = 10,
        WaitEnded = 11,
        WaitNextGameReady = 12,
        // the forced stop
        WaitSuspended = 13,
        WaitResumed = 14,
        StopWipe = 15,
        WaitStopCovered = 16,
        WaitStopArchives = 17,
        InitStopRoulette = 18,
        WaitStopControl = 19,
        WaitStopUncovered = 20,
        // the start
        Starting = 21,
        RequestTitle = 22,
    };
    static constexpr u32 kStations = 6;
    static constexpr u32 kTitleFrames = 10800;
    static constexpr const char* kCoverLayout = "ct\\cmn\\cpt\\gui\\cover";
    static constexpr const char* kTitleLogoLayout = "ct\\adv\\ntc\\gui\\titlelogo";

    // The link data of the game flow when data is null.
    explicit cQelGameControlCenter(cQelViewControl* owner = nullptr, cQelDataCenter* data = nullptr);
    ~cQelGameControlCenter() override;

    void init() override;
    void update() override;
    // Kills the units, deletes the sub-control, the manager, the roulette
    // and the archives.
    void end() override;
    // The suspend and resume requests (nothing in State::Start).
    void suspend() override;
    void resume() override;
    void raiseHold(u32 n);
    void clearHold(u32 n);
    void raiseHold1() { raiseHold(0); }
    void raiseHold2() { raiseHold(1); }
    void raiseHold3() { raiseHold(2); }
    void clearHold1() { clearHold(0); }
    void clearHold2() { clearHold(1); }
    void clearHold3() { clearHold(2); }

    // Makes the roulette of a game (a plain cQelRoulette unless set).
    using RouletteFactory = cQelRoulette* (*)(cQelDataCenter* data);
    static void setRouletteFactory(RouletteFactory factory);

    void allowStart() { mStarted = 1; }
    bool isFirstGameReady() const { return mFirstChange == 0; }

    // The wipe kind of a change from one type to another (0-9 each; 13
    // outside).
    static s32 wipeKindOf(s32 from, s32 to);
    // Whether a game type uses an archive.
    static bool usesArchive(s32 type, u32 archive);

    cQelGameControlBase* getControl() const { return mpControl; }
    cQelRoulette* getRoulette() const { return mpRoulette; }
    cQelSatelliteGameManager* getManager() const { return mpManager; }
    cQelArchive* getArchive(u32 i) const { return i < AR_COUNT ? mpArchive[i] : nullptr; }

    cQelViewControl* mpOwner;
    State mState = State::Start;
    // The state the log last named.
    State mLoggedState = State::Start;
    Step mStep = Step::Enter;
    s32 mGameType = 0;
    UnitLink mWipe;
    UnitLink mCover;
    UnitLink mTitleLogo;
    cQelGameControlBase* mpControl = nullptr;
    cQelSatelliteGameManager* mpManager = nullptr;
    cQelRoulette* mpRoulette = nullptr;
    cQelArchive* mpArchive[AR_COUNT] = {};
    u8 mStarted = 0;
    u8 mWipeBusy = 0;
    u8 mLuckyFollows = 0;
    u8 mWipeVariant = 0;
    u8 mRouletteReady = 0;
    u8 mEntrants[kStations] = {};
    s32 mBossParam = 24;
    u32 mTitleFrames = 0;
    u32 mTitleCycles = 0;
    cQelCenterVoiceQueue mVoice;
    u8 mHold[3] = {};
    u8 mFirstChange = 1;
    // A wipe covers the screen; set when no wipe unit could be shown.
    bool mWipeCovered = false;
    bool mWipeUncovered = false;

private:
    cQelCenterGameServices* devices() const;
    bool allIn(u8 code) const;
    void createWipe(s32 kind);
    bool isWipeCovered() const;
    bool isWipeUncovered() const;
    void openWipe();
    void killWipe();
    void createSubControl(s32 type);
    void deleteSubControl();
    void deleteRoulette();
    cQelRoulette* newRoulette();
    void dropArchives(s32 type);
    void loadArchives(s32 type);
    bool areArchivesLoaded() const;
    void decideNextGame();
    void announceNextGame();
    void startNextGame();
    void emptyVoice() { mVoice.clear(); }
    void createDisplay(UnitLink& link, const char* layout, u32 screenLayer, u32 priority);
    void killUnit(UnitLink& link);

    void stateStart();
    void stateChange();
    void stateTitle();
    void stateGame();
    void stateForcedStop();

    cQelDataCenter* mpData;
    s32 mNextType = 0;
};
