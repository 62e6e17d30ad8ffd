#pragma once
// The game's main system, one per program: creates every system of the
// program, steps them each frame, fans reset, the debug menu and the origin
// shift out to them and deletes them, every order taken from the system
// table (QelSystemTable.h). It has no game logic of its own.
//
// Made through its class record by the shell's frame thread; the build
// record (QelBuild) that the program's own library registers supplies what
// the satellite and the center do differently. Tests make one over a table
// of their own.

#include "engine/app/sMain.h"
#include "game/common/QelSystemTable.h"

struct QelBuild;
struct VxVector4;

class sQelMain : public sMain {
    VX_DTI_DECLARE(sQelMain)

public:
    static constexpr u32 kMaxRows = 64;
    static constexpr u32 kFrameSteps = 14;
    static constexpr u32 kRenderMemory = 0x600000;
    static constexpr u32 kResourceWork = 0x100000;

    // The build's table and the registered build record.
    sQelMain();
    // A table and build of the caller's own (tests). Both must outlive the
    // main system.
    sQelMain(const QelSystemRow* rows, u32 count, const QelBuild* build);
    ~sQelMain() override;

    // The main system while one exists.
    static sQelMain* getQelInstance();

    void registerProperties(VxPropertyList* list) override;
    void reset() override;
    void update() override;
    void buildDebugMenu(VxPropertyList* menu) override;
    void shiftOrigin(const VxVector4& offset, u32 extra) override;

    // The system of a row by its class name; null when the program has none.
    cSystem* getSystem(const char* name) const;
    const QelBuild* getBuild() const { return mpBuild; }
    const QelSystemRow* getRows() const { return mpRows; }
    u32 getRowCount() const { return mRowCount; }
    bool isDebuggerAttached() const { return mDebugger; }

    // The operation on the system of the named row; false when the program
    // has no such system or the row no such operation.
    bool operateByName(const char* name, QelOp op);
    // The construction step that reads the command line: "/nodevlog"
    // (which only switches the development log off once more) and, where
    // the build looks for it, "/correct", in every argument after the first.
    void scanSwitches();
    bool isCorrectSwitch() const { return mCorrect; }

    // One frame step (1-14) alone.
    void runFrameStep(u32 step);

private:
    void construct();
    void callFrameStep(u32 step);
    bool operate(u32 row, QelOp op);
    bool belongs(const QelSystemRow& row) const;
    // Row indices ordered by a position field (0 positions left out).
    u32 ordered(u8 QelSystemRow::*field, u32* out) const;

    const QelSystemRow* mpRows = nullptr;
    u32 mRowCount = 0;
    const QelBuild* mpBuild = nullptr;
    bool mDebugger = false;
    bool mCorrect = false;
    cSystem* mpSystems[kMaxRows] = {};
};
