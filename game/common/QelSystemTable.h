#pragma once
// The one table of the main system's systems. Each row is one system in
// creation order, and carries its place in every other order: the 14 frame
// steps, reset, the debug menu, the origin shift, the shut-down steps and
// deletion. The main system walks the table for each of them, so no order
// is written twice.
//
// A row whose create function is null is a system this program does not
// have yet: every walk skips it. Giving a system to the program is
// replacing the row's null with its create function (and, for operations
// beyond cSystem's update, reset, buildDebugMenu and shiftOrigin, its
// operate function): one line in QelSystemTable.cpp.
//
// Rows of kind STEP are construction steps of the main system itself
// (settings, frame rate, development log ...), which stand between the
// systems in the creation order; the SELF row stands for the main system's
// own entries in the frame and the debug menu.

#include "engine/base/VxTypes.h"

class cSystem;
class sQelMain;

// What a frame step, a shut-down step or a start-up step asks of a system
// beyond the cSystem operations.
enum class QelOp : u8 {
    None,
    Update,  // cSystem::update
    Early,  // the early frame hook (frame start)
    Late,  // the late frame hook
    BeginFrame,
    EndFrame,
    PassC,  // the units' middle pass
    PassB,  // the units' last pass
    CheckFullScreen,
    ApplyBuffers,
    PopLayout,
    PostRecord,  // the game flow's step right after the command list is recorded
    PreSave,
    Save,
    KickWatchdog,
    Reset,  // cSystem::reset as a shut-down step
    StopThreads,
    WaitFrame,
    ListOnCaller,  // answers whether this frame's list runs on the calling thread
    AfterCreate,  // the step a system takes right after it is created
    Start,  // a start-up step of the main system (STEP rows)
};

struct QelFrameCall {
    u8 mStep = 0;  // 1-14; 0 ends the list
    u8 mOrder = 0;  // place within the step
    QelOp mOp = QelOp::None;
};

struct QelSystemRow {
    enum Kind : u8 { SYSTEM, STEP, SELF };
    static constexpr u32 kMaxFrameCalls = 4;
    // Frame step 12's pivot: the render system's end of frame. The other
    // calls of step 12 run before it when the frame's list ran on the
    // calling thread, else after it.
    static constexpr u8 kPivotOrder = 0xFF;

    const char* mName;  // the system's class name, or the step's name
    u32 mBuilds;  // QelBuild::SATELLITE | QelBuild::CENTER
    Kind mKind;
    // Creates the system (null: the program does not have it yet). For a
    // STEP row: runs the step (returns null).
    cSystem* (*mpCreate)(sQelMain& main, const QelSystemRow& row);
    // The operations beyond cSystem's; false when the row has none of op.
    bool (*mpOperate)(cSystem* system, QelOp op, sQelMain& main, const QelSystemRow& row);
    u8 mReset;  // place in reset (0: not called)
    u8 mDebugMenu;  // place in buildDebugMenu
    u8 mShift;  // place in shiftOrigin
    bool mShiftExtra;  // passes the caller's second argument (else 0)
    u8 mShutdown;  // place among the shut-down steps before deletion
    QelOp mShutdownOp;
    u8 mDelete;  // place in deletion
    QelFrameCall mFrame[kMaxFrameCalls];
    // Creation may leave the member empty without ending the program.
    bool mMayBeEmpty = false;
};

// The table and its length.
const QelSystemRow* getQelSystemTable(u32* count);
