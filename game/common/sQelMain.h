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
#include "game/common/QelFrameLog.h"
#include "game/common/QelSystemTable.h"

struct QelBuild;
struct VxVector4;

class sQelMain : public sMain {
    VX_DTI_DECLARE(sQelMain)

public:
    static constexpr u32 kMaxRows = 64;
    static constexpr u32 kFrameSteps = kQelFrameStepCount;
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

    // The program's system of a class: the first of the program's rows
    // whose system's class record is the class's or one derived from it;
    // null when the program has none.
    cSystem* findSystem(const VxDTI* dti) const;
    template <class T>
    T* findSystem() const {
        return static_cast<T*>(findSystem(&T::DTI));
    }
    // The system of the row of that name (the table's rows are named after
    // their classes); null when the program has none. For tests and tools
    // that stand systems of their own in for the rows'.
    cSystem* getSystem(const char* rowName) const;
    // The system made for row `index` of the table; null when there is none.
    cSystem* getRowSystem(u32 index) const { return index < mRowCount ? mpSystems[index] : nullptr; }
    const QelBuild* getBuild() const { return mpBuild; }
    const QelSystemRow* getRows() const { return mpRows; }
    u32 getRowCount() const { return mRowCount; }
    bool isDebuggerAttached() const { return mDebugger; }

    // The operation on the program's system of the class (as findSystem
    // finds it); false when the program has no such system or its row no
    // such operation.
    bool operateSystem(const VxDTI* dti, QelOp op);
    template <class T>
    bool operateSystem(QelOp op) {
        return operateSystem(&T::DTI, op);
    }
    // The construction step that reads the command line: "/nodevlog"
    // (which only switches the development log off once more) and, where
    // the build looks for it, "/correct", in every argument after the first.
    void scanSwitches();
    bool isCorrectSwitch() const { return mCorrect; }

    // One frame step alone; by its number in frame order (1-14), where
    // other numbers do nothing.
    void runFrameStep(QelFrameStep step);
    void runFrameStep(u32 number);

private:
    void construct();
    void callFrameStep(QelFrameStep step);
    // The first of the program's rows with a system of the class; -1 for none.
    s32 rowOfClass(const VxDTI* dti) const;
    bool operate(u32 row, QelOp op);
    bool belongs(const QelSystemRow& row) const;
    // Row indices ordered by a position field (0 positions left out).
    u32 ordered(u8 QelSystemRow::*field, u32* out) const;

    const QelSystemRow* mpRows = nullptr;
    u32 mRowCount = 0;
    const QelBuild* mpBuild = nullptr;
    bool mDebugger = false;
    bool mCorrect = false;
    // The frame count on the standard output when QEL_FRAME_LOG asks.
    QelFrameLog mFrameLog{0};
    cSystem* mpSystems[kMaxRows] = {};
};
