#pragma once
// What the center's game controls ask of the playfield and the lotteries,
// in one place: the wheel (moves, arrival, the pocket a move ended in,
// hold, home, free run, calibration), the lucky device, the lamps, the
// board's jackpot-challenge mode, and the center payout system's draws.
// The default forwards to the center mechanics facade and the payout
// system (neutral answers without them); the game flow keeps one installed
// instance, and tests install their own.
//
// Frame thread only.

#include "engine/base/VxTypes.h"

class cQelCenterGameServices {
public:
    static constexpr u32 kPockets = 18;

    virtual ~cQelCenterGameServices();

    // The installed services (a default forwarding one when none is).
    static cQelCenterGameServices* get();
    // Installs services (null: back to the default); returns the previous.
    static cQelCenterGameServices* install(cQelCenterGameServices* services);

    // ---- Wheel ----
    virtual bool isWheelReady();
    virtual bool isWheelArrived();
    virtual bool isWheelIdle();
    virtual void moveWheelTo(u32 move);
    virtual u32 getWheelMoveCount();
    // The pocket (0-17 main, 18-20 lucky) of a finished move.
    virtual s32 pocketOfMove(u32 move);
    virtual void setWheelHold(bool on);
    virtual void moveWheelHome();
    virtual void startWheelFreeRun();
    virtual void armWheelRequest();
    virtual void calibrateWheel();
    // Radians in [0, 2 pi).
    virtual f32 getWheelAngle();
    // What the wheel's readiness waits on, in words (for a wait's log line).
    virtual void describeWheel(char* out, u32 size);
    // ---- Lucky device, lamps, board ----
    virtual void startLucky();
    virtual void stopLucky();
    virtual bool isLuckyDone();
    virtual bool isLuckyBusy();
    // The lucky device holds something: a lifter or its cover raised, or a
    // ball on a lucky lifter.
    virtual bool luckyHasValue();
    // A game about to begin, waiting for the wheel: a lucky result that the
    // last stop sequence reports done is one that no game will take (the
    // device gave back a ball that lay on a lifter unknown to the round that
    // ended), and the sequence holds the wheel until the device is started
    // again. It is started here, as the game that stopped it would have.
    virtual void releaseLeftLucky();
    virtual void setLedPattern(s32 pattern);
    virtual void setBoardModeFlag(bool on);
    // ---- Lotteries ----
    // Each writes 18 kinds; false (out untouched) without a payout system.
    virtual bool getNormalPocketKinds(s32 out[kPockets]);
    virtual bool getLucky2PocketKinds(s32 out[kPockets]);
    virtual bool getProductionPocketKinds(s32 out[kPockets]);
    virtual bool getChasePocketKinds(const s32 current[kPockets], s32 out[kPockets]);
    virtual s32 drawStage();
    virtual s32 drawLivenUpEvent();
    virtual s32 drawChaseBall();
    virtual s32 drawProduction();
    virtual s32 getProductionCount();
    virtual void getBossCounts(s32 out[4]);
    virtual bool drawEmergency(const bool entries[6]);
    virtual bool drawLuckyDevice(u32 level);
    virtual s32 drawLuckyKind();
    virtual s32 getConsolationAmount(s32 kind, s32 amount, s32 progress);
};
