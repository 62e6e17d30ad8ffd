#pragma once
// The playfield round the roulette's pockets as the player sees it: the
// turntable's hub and the ball's track turning with the wheel, the three
// lucky pockets on the hub and the cover over them, the ball stack beside
// the wheel with its lifter and stirring device, and the balls: waiting in
// the stack, lifted and rolled along the rail onto the track, running round
// the track, and lying in the pockets they fell in; and the cabinet's coin
// meter in the screen's top right corner, which counts a pulse for every
// coin put in at a station: the count the meter has made since the center
// started, six digits as its wheels show them.
//
// What it shows comes from the devices each frame (the wheel's angle, the
// launched count, the balls in pockets and their pockets, the cover, the
// stirring, the pulses the board reports the meter drove); with
// mReadDevices cleared it shows mDevices as set by its owner. It never
// decides anything: the ball's pocket is the mechanics', and so is the
// meter's count.
//
// The roulette creates it with its pockets and kills it with them. Models
// and layouts the resource set lacks are left out (reported once). Frame
// thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class rModel;
class uExtGUICounter;
class uModel;

class uQelRouletteField : public cUnit {
    VX_DTI_DECLARE(uQelRouletteField)

public:
    static constexpr u32 kMainPockets = 18, kLuckyPockets = 3;
    static constexpr u32 kBalls = 21;  // a game's balls, as the pocket history holds them
    static constexpr u32 kStackShown = 8;  // balls drawn in the stack at most
    static constexpr u32 kStackReserve = 3;  // balls the stack always holds beyond those wanted
    // Where things stand on the stage (the wheel's centre at the origin).
    static constexpr f32 kPocketRadius = 55.0f, kLuckyRadius = 20.0f, kTrackRadius = 66.0f;
    static constexpr f32 kStackX = 96.0f, kStackFoot = -60.0f, kRailY = 2.5f;
    static constexpr f32 kBallRadius = 3.0f, kBallZ = -1470.0f;
    // The ball's way: frames to rise to the rail, to roll along it, then
    // its roll round the track (degrees a frame at the start and at least).
    static constexpr u32 kLiftFrames = 40, kRailFrames = 30, kSettleFrames = 20;
    static constexpr f32 kRollStart = 7.0f, kRollLeast = 1.5f;
    // The coin meter's layout and its wheels (the count wraps past them).
    static constexpr const char* kMeterLayout = "ct\\cmn\\gui\\meter";
    static constexpr u32 kMeterWheels = 6, kMeterWrap = 1000000;

    // What the devices tell, read once a frame.
    struct Devices {
        f32 mWheelAngle = 0.0f;  // radians, as the pockets turn
        u32 mLaunched = 0;  // balls launched in this game
        u32 mInPockets = 0;  // of them, those that lie in a pocket
        s32 mPocket[kBalls];  // pocket of ball i (0-17 main, 18-20 lucky), -1 unknown
        s32 mLaunchTarget = 0;  // balls wanted in all
        bool mCoverRaised = false;
        bool mStirring = false;
        u32 mMeterCounted = 0;  // pulses the meter has counted
        Devices() {
            for (s32& p : mPocket) p = -1;
        }
    };

    // The ball's stage on its way.
    enum class Way : s32 { Stack = 0, Lift = 1, Rail = 2, Track = 3, Settle = 4, InPocket = 5 };
    struct Ball {
        Way mWay = Way::Stack;
        u32 mFrames = 0;
        f32 mTrackAngle = 0.0f;  // degrees on the track, the wheel's frame not counted
        f32 mX = 0.0f, mY = 0.0f;
        f32 mFromX = 0.0f, mFromY = 0.0f;
        s32 mPocket = -1;
    };

    uQelRouletteField() = default;
    ~uQelRouletteField() override;

    void startup() override;
    void move() override;
    void kill() override;

    // Where a pocket (0-17 main, 18-20 lucky) stands at a wheel angle.
    static void pocketPlace(s32 pocket, f32 wheelAngle, f32* x, f32* y);

    bool mReadDevices = true;
    Devices mDevices;
    Ball mBall[kBalls];
    u32 mShownStack = 0;
    f32 mStirAngle = 0.0f;
    UnitLink mHub, mCover, mStack, mLifter, mStirrer, mMeter;
    UnitLink mLucky[kLuckyPockets];
    UnitLink mBallModel[kBalls];
    UnitLink mStackBall[kStackShown];

private:
    void readDevices();
    void stepBall(u32 i);
    uModel* makeModel(UnitLink& link, const char* path);
    void makeMeter();
    void showMeter();
    uExtGUICounter* meter() const;
    void place(const UnitLink& link, f32 x, f32 y, f32 z, f32 angle, bool shown);
};
