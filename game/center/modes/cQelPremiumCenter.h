#pragma once
// The center's side of the premium game: a title, a three-second count-down
// with a start notice, then the timed game in which each station's shot
// (announced through the station's handshake) makes its character throw; at
// the character's hit frame the station's prize is drawn from the payout
// system's premium lottery and carried to the station in its word (coin
// tiers in byte 2, chests in byte 3). The end notice and the last actions
// close the game.
//
// The characters, pockets, prizes and notices are reached through a scene
// object. A mode given none makes its own when it starts and a unit manager
// exists: cQelPremiumCenterScene, with the game's units. The scene base's
// defaults play every action out at once (an action reaches its hit frame
// in the frame after it starts and is done in the next), so without units
// the game runs and nothing draws. Frame thread only.

#include "engine/math/VxConstants.h"
#include "game/common/cQelGameBase.h"

class cQelDataCenter;
class cQelPremiumCenterListener;
class cQelRoulette;
class cQelSoundCenter;
class uQelSchedulerSound;

class cQelPremiumCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelPremiumCenter)

public:
    // The states the premium control posts.
    static constexpr s32 kTitle = 109, kCountDown = 110, kPlay = 111, kClose = 112;
    // No state posted (the base's idle state).
    static constexpr s32 kNone = 0;

    static constexpr u32 kStations = 6;
    static constexpr u32 kPockets = 18;
    static constexpr f32 kWindow = 0.17453292f;
    static constexpr f32 kTurn = kVxTwoPi;
    // Each station's angle around the wheel, in degrees.
    static constexpr s32 kStationAngle[kStations] = {216, 270, 324, 36, 90, 144};

    enum SubState : s32 {
        SUB_IDLE = 0,
        SUB_COUNTING = 1,
        SUB_COUNTED = 2,
        SUB_PLAYING = 3,
        SUB_END_NOTICE = 4,
        SUB_WAIT_CHARACTERS = 5,
        SUB_OVER = 6,
    };

    class Scene {
    public:
        virtual ~Scene() = default;
        // Runs once at the end of every frame of the mode.
        virtual void update();
        virtual void showTitle() { mTitle = false; }
        virtual bool isTitleAlive() const { return mTitle; }
        virtual void showStart() {}
        virtual void showEnd() { mEnd = false; }
        virtual bool isEndAlive() const { return mEnd; }
        virtual void killEnd() { mEnd = false; }
        // The count notice: shown with a number, renumbered, killed.
        virtual void showCount(s32 n) {
            mCount = true;
            mCountNumber = n;
        }
        virtual bool isCountAlive() const { return mCount; }
        virtual s32 getCountNumber() const { return mCountNumber; }
        virtual void setCountNumber(s32 n) { mCountNumber = n; }
        virtual void killCount() { mCount = false; }
        virtual void openButtons() {}
        virtual void closeButtons() {}
        virtual bool hasCharacter(u32) const { return true; }
        virtual void startAction(u32 s) { mAction[s] = 1; }
        virtual bool isActive(u32 s) const { return mAction[s] != 0; }
        virtual bool isActionDone(u32 s) const { return mAction[s] == 3; }
        virtual bool isHitFrame(u32 s) const { return mAction[s] == 2; }
        virtual void resetAction(u32 s) { mAction[s] = 0; }
        virtual void playPocketHit(s32) {}
        virtual void setWheelAngle(f32) {}
        virtual void showCoin(u32, s32) {}
        virtual void showChest(u32) {}
        // The sound track of the game's timeline, whose cues the mode
        // plays; null without one.
        virtual uQelSchedulerSound* getSoundCue() const { return nullptr; }

    protected:
        bool mTitle = false;
        bool mEnd = false;
        bool mCount = false;
        s32 mCountNumber = 0;
        u8 mAction[kStations] = {};
    };

    // The wheel and the prize lottery; by default the center's serial
    // interface and payout system.
    class Devices {
    public:
        virtual ~Devices() = default;
        virtual f32 getWheelAngle() const;
        // The prize of the station's shot: 0-8 a coin of tier r + 1, 9 a
        // chest, anything else nothing.
        virtual s32 drawPrize(u32 station);
    };

    explicit cQelPremiumCenter(cQelRoulette* roulette = nullptr, cQelDataCenter* data = nullptr)
        : mpRoulette(roulette), mpData(data) {}
    ~cQelPremiumCenter() override;

    void setScene(Scene* scene) { mpScene = scene ? scene : &mNeutralScene; }
    void setDevices(Devices* devices) { mpDevices = devices ? devices : &mDefaultDevices; }
    void setSound(cQelSoundCenter* sound) { mpSound = sound; }

    bool init() override;
    void update() override;
    // Removes the units of the game (those of a scene the mode made).
    void end() override;
    // The game's time is over: the end notice goes up and the rule buttons
    // close; shots still pending are played out.
    void finishGame();
    // The control's word that the time is over: closes the game once, while
    // it is being played.
    void endTime() {
        if (mSub == SUB_PLAYING) finishGame();
    }

    // A prize for the station: a coin of the tier (1-9) or a chest, shown
    // flying to the station and added to its outgoing word.
    void awardCoin(s32 tier, u32 station);
    void awardChest(u32 station);
    // Whether the stations' blocks reach the mode through its listeners on
    // the center's link (else it steps the handshakes itself each frame).
    bool hasListeners() const { return mListening; }

    // The pocket in front of the station at the wheel angle, -1 when none.
    static s32 facingPocket(f32 wheelAngle, u32 station);
    // The pocket the station's throw hits: the facing pocket's lower
    // neighbour, -1 when none faces the station.
    static s32 hitPocket(f32 wheelAngle, u32 station);

    cQelRoulette* mpRoulette;
    cQelDataCenter* mpData;
    s32 mLastState = kNone;
    s32 mSub = SUB_IDLE;
    f32 mWheelAngle = 0.0f;
    u32 mCountFrames = 0;

private:
    cQelSoundCenter* sound() const;
    void countNotice(s32 seconds);
    void countDown();
    void stepStations();
    // The timeline's cue, once a change: a common effect played or
    // stopped.
    void playCue();

    Scene mNeutralScene;
    // The scene of units the mode makes for itself when none is given and
    // a unit system runs.
    Scene* mpOwnScene = nullptr;
    Devices mDefaultDevices;
    Scene* mpScene = &mNeutralScene;
    Devices* mpDevices = &mDefaultDevices;
    cQelSoundCenter* mpSound = nullptr;
    cQelPremiumCenterListener* mpListener[kStations] = {};
    bool mListening = false;
    void addListeners();
    void removeListeners();
};
