#pragma once
// What the test mode reads and drives outside itself: the station's panel
// buttons and touch areas, the seat's mechanics, the seat data, the credit
// log, the test-mode rights, the status-line sources and the settings
// records. The default forwards to the satellite's systems (and does
// nothing while one of them is missing); a test hands the test-mode system
// its own. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelDataSatellite;
class cQelNetworkSharedMemory;
class cQelSharedMemoryConfigExchange;
class cQelSharedMemoryConfigGame;
class cQelSharedMemoryConfigPayout;
class cQelSharedMemoryConfigSound;
class cQelSharedMemoryConfigSystem;
class cQelSharedMemoryErrorLog;
class cQelSharedMemoryGameLog;
class cQelSharedMemoryInspection;
class cQelSharedMemoryPlayLog;

class cQelTestServices {
public:
    // The four test inputs (the index of the on-screen buttons too).
    enum eSw : u32 { SW_ENTER = 0, SW_CANCEL = 1, SW_DOWN = 2, SW_UP = 3, SW_COUNT = 4 };
    // The test-mode rights.
    enum eRight : u32 {
        RIGHT_CONFIG,
        RIGHT_CLOCK,
        RIGHT_CENTER,
        RIGHT_PROJECTOR,
        RIGHT_SPEAKER,
        RIGHT_CENTER_POCKET_CLEAR,
        RIGHT_COUNT
    };
    // The touch areas of the test buttons and of the whole screen.
    static constexpr u32 kAreaScreen = 57;
    static constexpr u32 kAreaEnter = 58;
    static constexpr u32 kAreaUp = 59;
    static constexpr u32 kAreaDown = 60;
    static constexpr u32 kAreaCancel = 61;

    virtual ~cQelTestServices() = default;

    // ---- Panel and touch ----
    // TEST/ENTER pressed this frame while the seat's attendant flag is clear.
    virtual bool isTestEntryPressed(s32 station);
    // A panel button pressed this frame / held now.
    virtual bool isPressed(s32 station, u32 sw);
    // The seat's payout button pressed this frame.
    virtual bool isPayoutPressed(s32 station);
    virtual bool isHeld(s32 station, u32 sw);
    // A touch area of the station tapped this frame / being touched now.
    virtual bool isTapped(s32 station, u32 area);
    virtual bool isTouching(s32 station, u32 area);
    // Touch mode of the station's screen: 0 no areas, 2 the test buttons.
    virtual void setTouchMode(s32 station, u32 mode);

    // ---- Mechanics of the seat ----
    virtual void setTestMode(s32 station, bool on);
    virtual void setCoinBlockerTestControl(s32 station, bool on);
    virtual void setCoinBlocker(s32 station, bool closed);
    virtual void setMedalBlockerTestControl(s32 station, bool on);
    virtual void setMedalBlocker(s32 station, bool closed);
    virtual void setPayoutLamp(s32 station, s32 value);
    // The money devices of the seat under test.
    enum eDevice : u32 { DEVICE_COIN, DEVICE_MEDAL, DEVICE_HOPPER };
    // Coins or medals counted since the last call (and reset).
    virtual u32 takeTestCount(s32 station, u32 device);
    virtual u32 getHopperCount(s32 station);
    virtual void clearHopperCount(s32 station);
    virtual void setHopperRun(s32 station, bool on);
    virtual bool isHopperRunning(s32 station);
    // The coin switch or the hopper's count sensor.
    virtual bool isDeviceSensorOn(s32 station, u32 device);
    // The row of the device's current error (0 none).
    virtual u32 getDeviceError(s32 station, u32 device);
    // The panel inputs the input test shows besides the four test buttons.
    enum eInput : u32 { INPUT_SATELLITE_SWITCH, INPUT_PAYOUT, INPUT_DOOR };
    virtual bool isInputOn(s32 station, u32 input);
    // The seat's lamp-test byte and the lamp board's pattern for the seat
    // (66 the lamp test, 0 off).
    virtual void setLampTest(s32 station, bool on);
    virtual void setLampBoardPattern(s32 station, s32 pattern);
    // Whether the mechanics board has answered.
    virtual bool isBoardReady();
    // The station's sound effect stopped.
    virtual void stopTestSe(s32 station, s32 number);
    // The speaker right's switches: 0 center noise, 1 center tone.
    virtual void setSpeakerSwitch(u32 sw, bool on);
    // The touch markers of the station's panel.
    virtual void setTouchMarkers(s32 station, bool on);
    // The touch-panel swap flag of the station's PC, read and written.
    virtual bool getTouchPanelSwap(s32 station);
    virtual void setTouchPanelSwap(s32 station, bool swapped);

    // ---- Seat data and logs ----
    virtual cQelDataSatellite* getSeatData(s32 station);
    // A credit operation of the station in the game log.
    virtual void addCreditLog(s32 station, s32 kind, u32 before, u32 after);

    // ---- Test-mode rights ----
    virtual bool requestRight(u32 right, s32 station);
    virtual bool releaseRight(u32 right, s32 station);
    // The holder, -1 when free (and for an unknown right).
    virtual s32 getHolder(u32 right);
    virtual bool isHolder(u32 right, s32 station);

    // ---- Status lines ----
    virtual const char* getVersionText();
    // The error the error system shows for the station: its number (0 none)
    // and its text.
    virtual u32 getCurrentError(s32 station, const char** text);
    // The number of the station's most urgent held board or network error
    // (0 none).
    virtual u32 getBoardErrorNumber(s32 station);
    // The center pocket's ball count and tries; false without the records.
    virtual bool getCenterPocketCounts(u32* in, u32* tries);

    // ---- Settings ----
    // The settings record groups (null without them).
    virtual cQelSharedMemoryConfigPayout* getConfigPayout();
    virtual cQelSharedMemoryConfigSound* getConfigSound();
    virtual cQelSharedMemoryConfigSystem* getConfigSystem();
    virtual cQelSharedMemoryConfigGame* getConfigGame();
    virtual cQelSharedMemoryConfigExchange* getConfigExchange();
    // The clock the cabinet is to be set to, through the clock right's
    // record (seconds since 1970).
    virtual void setClockChangeTime(s64 time);
    // The wall clock, seconds since 1970.
    virtual s64 getCurrentTime();
    // A sound effect of the station's bank at a gain of 0 to 1.
    virtual void playTestSe(s32 station, s32 number, f32 gain);

    // The PC's common counter setting (twice the credit limit).
    virtual u32 getCommonCounter();
    // The station's JP medal count limit.
    virtual u32 getJpCountLimit(s32 station);
    // Version texts: this PC's program, its mechanics board, the center's
    // program and its two boards.
    enum Version : u32 {
        VERSION_MEMBER = 0,
        VERSION_BOARD = 1,
        VERSION_CENTER = 2,
        VERSION_CENTER_BOARD_1 = 3,
        VERSION_CENTER_BOARD_2 = 4,
    };
    virtual const char* getMemberVersion(u32 which);

    // ---- Center tests ----
    // The station's current center error (0 none).
    virtual u32 getCenterError(s32 station);
    // The projector right's switches: 0 colour bar, 1 white, 2 position
    // adjustment (written while the right is held).
    virtual void setProjectorSwitch(u32 sw, bool on);

    // The center's mechanics as the center publishes them: the 36 sensor
    // counters in the order of the counter block, the sensors' states in the
    // same order, and the motors (pocket cover, lucky lifters 1 to 3, ball
    // lifter, turn table, stirring device).
    struct CenterMechanics {
        u32 mCount[36] = {};
        bool mSensor[36] = {};
        bool mMotor[7] = {};
    };
    virtual bool readCenterMechanics(CenterMechanics* out);
    // The center's ball counter (0 while the center does not publish one).
    virtual u32 getCenterBallCount();
    // Seconds before the station's error may be cleared, and its clearing.
    virtual s32 getErrorWaitSeconds(s32 station, u32 row);
    virtual void clearError(s32 station, u32 row);
    // Link state: the station's network error, whether a PC (1 to 3) is in
    // the session, this PC's number, the board errors (64 clock battery, 62
    // and 63 the center's COM1 and COM2).
    virtual bool hasNetworkError(s32 station);
    virtual bool isMemberConnected(u32 pc);
    virtual s32 getPcNumber();
    virtual bool holdsError(s32 station, u32 row);
    // The error table's number and text of a row.
    static u32 errorNumber(u32 row);
    static const char* errorText(u32 row);

    // ---- Logs ----
    virtual cQelSharedMemoryGameLog* getGameLog();
    virtual cQelSharedMemoryErrorLog* getErrorLog();
    virtual cQelSharedMemoryInspection* getInspection();
    virtual cQelSharedMemoryPlayLog* getPlayLog();
    // The request that makes the center reset the center-pocket counts
    // (written while the center-pocket-clear right is held).
    virtual void setCenterPocketClearRequest(bool on);

    // The record groups of the link (null without them).
    virtual cQelNetworkSharedMemory* getMemory();
};
