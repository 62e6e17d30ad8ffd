#pragma once
// How a test page uses what the cabinet shares: taking a test-mode right
// (ask once, wait at most 30 frames for the holder to become this station,
// else give up) and the center test channel (a command byte in the
// station's block, answered in the common block with the code while it
// runs and the code plus 100 when it has finished). Frame thread only.

#include "engine/base/VxTypes.h"

class cQelDataSatellite;
class cQelTestServices;

class cQelTestRightRequest {
public:
    static constexpr f32 kWaitFrames = 30.0f;

    enum eResult : s32 { RESULT_IDLE, RESULT_WAITING, RESULT_GRANTED, RESULT_TIMED_OUT };

    // Asks for the right for the station (the answer does not matter) and
    // starts the wait.
    void start(cQelTestServices& services, u32 right, s32 station);
    // One frame of the wait: granted as soon as the station holds the right,
    // timed out once the time reaches 30 frames; both end the wait.
    eResult step(cQelTestServices& services, f32 deltaTime);
    void cancel() { mWaiting = false; }
    bool isWaiting() const { return mWaiting; }
    f32 getTime() const { return mTime; }

    // Whether an item needing the right is disabled for the station: another
    // station holds it.
    static bool isHeldByOther(cQelTestServices& services, u32 right, s32 station);

private:
    u32 mRight = 0;
    s32 mStation = -1;
    f32 mTime = 0.0f;
    bool mWaiting = false;
};

class cQelTestCenterCommand {
public:
    static constexpr u8 kDoneOffset = 100;

    // Writes the command into the station's block and starts waiting.
    void send(cQelDataSatellite* data, u8 code);
    // Whether the command has finished: the answer reads its code plus 100.
    bool isDone(const cQelDataSatellite* data) const;
    // Whether the answer shows the command running.
    bool isRunning(const cQelDataSatellite* data) const;
    u8 getCode() const { return mCode; }
    bool isSent() const { return mSent; }
    void clear() { mSent = false; }

private:
    u8 mCode = 0;
    bool mSent = false;
};
