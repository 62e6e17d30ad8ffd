#pragma once
// What tells the two programs apart where they share code: the satellite's
// and the center's library each register one build record at start-up
// (only one of them is ever linked into a program).

#include "engine/base/VxTypes.h"

class VxDTI;
class cSystem;
class sQelMain;
enum class QelOp : u8;

struct QelBuild {
    static constexpr u32 SATELLITE = 1;
    static constexpr u32 CENTER = 2;

    u32 mMask = SATELLITE;  // which rows of the system table belong to the program
    const char* mConfigFolder = "config/st";
    // Whether the program entry reads the display switches; without, the
    // program runs on one display.
    bool mReadDisplaySwitches = true;
    f32 mFps = 30.0f;
    // Display defaults written into the settings file at every start.
    const char* mResolution = "1280x720";
    const char* mFullScreen = "OFF";
    bool mWriteSubPosition = true;  // SubX and SubY
    // Looks for "/correct" among the arguments.
    bool mCorrectSwitch = false;
    // Switches the render system to full screen at its current size during
    // construction (without a debugger).
    bool mFullScreenAtStart = false;
    // The class of the root area the main system asks for at its end.
    const char* mRootArea = "aQelSatellite";
    // The per-frame and start-up operations of the program's own systems,
    // told apart by the system's class record. False when the class or the
    // operation is not the program's.
    bool (*mpOperate)(cSystem* system, QelOp op, sQelMain* main) = nullptr;
    // The classes of the program's game flow and of its boards' system,
    // which the construction steps GameLink and OpenBoards start
    // (QelOp::Start), in that order, once both are made. Null: no start.
    const VxDTI* mpGameFlowClass = nullptr;
    const VxDTI* mpBoardsClass = nullptr;

    // Writes the display defaults into the settings file; under a debugger
    // the full-screen switch and the window places stay as they are. The
    // program entry writes them before the shell makes its windows, which
    // take their size and place from the file.
    void writeDisplayDefaults(bool debuggerAttached) const;

    // The registered build; null in a program or test that links neither.
    static const QelBuild* get();
    static void set(const QelBuild* build);
};
