#pragma once
// The one table of the main system's systems. Each row is one system in
// creation order, and carries its place in every other order: the frame's
// steps (QelFrameStep), reset, the debug menu, the origin shift, the
// shut-down steps and deletion. The main system walks the table for each of
// them, so no order is written twice.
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

// The steps of a frame, in the order sQelMain::update takes them (each
// value is the step's number in that order). Which systems a step calls,
// and in what order, the rows of the table say; QelSystemTable.cpp lists
// them above the table.
enum class QelFrameStep : u8 {
    None = 0,  // ends a row's list of frame calls
    Pacing = 1,  // the main system waits for the frame's start
    SystemsBegin,  // the systems' early and begin-frame work
    RenderBegin,  // the render system opens its frame; the boards' read phase
    FullScreenWatch,  // the render system keeps the display in full screen
    Network,  // the network and the boards
    GameFlow,  // errors, test mode, the game flow, payout, closing
    AreasAndInput,  // areas, archives, mouse, keyboard, touch, shaders
    Units,  // the units' passes, collision, GUI
    SceneSystems,  // effects, particles, camera, sound, scene, shadow, tool, primitives
    CollisionEnd,  // the collision system's end of step
    Record,  // the render system records the command list; the center saves
    RenderEnd,  // the render system's end of frame, with the GUI's and particles'
    FrameEnd,  // the GUI's layouts popped, the primitives' frame ended
    Capture,  // the capture system
};
constexpr u32 kQelFrameStepCount = 14;
// The step of a number in frame order (1-14).
constexpr QelFrameStep qelFrameStep(u32 number) { return static_cast<QelFrameStep>(number); }

struct QelFrameCall {
    QelFrameStep mStep = QelFrameStep::None;
    u8 mOrder = 0;  // place within the step
    QelOp mOp = QelOp::None;
};

struct QelSystemRow {
    enum Kind : u8 { SYSTEM, STEP, SELF };
    static constexpr u32 kMaxFrameCalls = 4;
    // The pivot of QelFrameStep::RenderEnd: the render system's end of
    // frame. The other calls of the step run before it when the frame's
    // list ran on the calling thread, else after it.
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
