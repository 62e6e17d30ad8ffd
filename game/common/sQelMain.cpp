/*
 * Creates the program's systems from the rows of a table and drives them by that table until the
 * main system is destroyed. mpSystems runs parallel to the table, so one index names both a row
 * and its system, and a null entry means that the row has no system here. The constructor fills
 * the entries in table order. Frame steps, reset, shutdown and the other fan-outs then pick their
 * rows by a position stored in the row and sort by it. Single operations go through operate(),
 * which also serves the row that stands for the main system itself.
 */
#include "game/common/sQelMain.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "engine/app/sApp.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxTextSearch.h"
#include "engine/math/VxVector.h"
#include "game/common/QelBuild.h"
#include "game/common/cExtLogFile.h"
#include "platform/sys/Debugger.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(sQelMain, sMain, 0);

namespace {

// One call gathered for a frame step: its sort position, the table row it goes to and the
// operation to run there.
struct Call {
    u8 mOrder;
    u32 mRow;
    QelOp mOp;
};

// The property labels of the systems by class, in the order they are
// listed; the first fifteen carry the extra attribute bits.
struct Label {
    const char* mClass;
    const char* mLabel;
    bool mExtra;
};

const Label kLabels[] = {
    {"sQelRender", "レンダー", true},
    {"sShader2", "シェーダー", true},
    {"sQelUnit", "ユニット", true},
    {"sQelTool", "ツール", true},
    {"sArea", "エリア", true},
    {"sResource", "リソース", true},
    {"sCamera", "カメラ", true},
    {"sMouse", "マウス", true},
    {"sKeyboard", "キーボード", true},
    {"sQelGesture", "タッチ", true},
    {"sEffect", "エフェクト", true},
    {"sCollision", "衝突", true},
    {"sGpuParticle", "GPUパーティクル", false},
    {"sSound", "サウンド", true},
    {"sCapture", "キャプチャー", true},
    {"sScene", "シーン", false},
    {"sNetwork", "ネットワーク", false},
    {"sPrimitive", "プリミティブ", false},
    {"sOccluder", "遮蔽", false},
    {"sExtGUI", "GUI", true},
    {"sSyncPoint", "同期", false},
    {"sShadow", "シャドウ", false},
    {"sQelSystem", "QEL システム", false},
    {"sExtArchiveManager", "QEL アーカイブ管理", false},
    {"sQelSound", "QEL サウンド", false},
    {"sQelSerial", "QEL シリアル通信", false},
    {"cQelPayoutSatellite", "QEL ペイアウト", false},
    {"sQelPayoutCenter", "QEL ペイアウト", false},
    {"sQelTestSatellite", "QEL テストモード", false},
    {"sQelTestCenter", "QEL テストモード", false},
    {"sQelErrorSystem", "QEL エラー管理", false},
    {"sQelClosingSystem", "QEL 閉店アナウンス", false},
};

constexpr u32 kExtraPropertyBits = 0x5000000;

}  // namespace

sQelMain::sQelMain() : sQelMain(nullptr, 0, QelBuild::get()) {}

sQelMain::sQelMain(const QelSystemRow* rows, u32 count, const QelBuild* build) : mpBuild(build) {
    if (rows) {
        mpRows = rows;
        mRowCount = count;
    } else {
        mpRows = getQelSystemTable(&mRowCount);
    }
    // mpSystems, the index lists and the call list are sized by kMaxRows and filled without
    // further checks, so the count is tested before construct(): 64 rows pass, 65 are fatal.
    if (mRowCount > kMaxRows) VxErrorHandler::fatal("The system table has more than %u rows.", kMaxRows);
    markCoreAllocators();
    mDebugger = platform::isDebuggerAttached();
    construct();
}

sQelMain* sQelMain::getQelInstance() {
    sMain* main = sMain::getInstance();
    return main ? main->as<sQelMain>() : nullptr;
}

bool sQelMain::belongs(const QelSystemRow& row) const {
    // Without a build record the satellite's rows are used. One common bit is enough, so a row
    // that names several builds belongs to each of them.
    const u32 mask = mpBuild ? mpBuild->mMask : QelBuild::SATELLITE;
    return (row.mBuilds & mask) != 0;
}

void sQelMain::construct() {
    for (u32 i = 0; i < mRowCount; ++i) {
        const QelSystemRow& row = mpRows[i];
        if (!belongs(row) || !row.mpCreate) continue;
        // A step runs at its place between the creations and leaves its entry null. It can use the
        // systems of the rows above it, but those below do not exist yet.
        if (row.mKind == QelSystemRow::STEP) {
            row.mpCreate(*this, row);
            continue;
        }
        if (row.mKind != QelSystemRow::SYSTEM) continue;
        mpSystems[i] = row.mpCreate(*this, row);
        if (!mpSystems[i]) {
            // The entry stays null, which ordered(), operate() and the frame steps pass over for a
            // system row.
            if (row.mMayBeEmpty) continue;
            VxErrorHandler::fatal("The system %s cannot be created.", row.mName);
        }
        // The entry is stored before this runs, so the operation can find its system through the
        // main system, and it is done before the next row is created.
        operate(i, QelOp::AfterCreate);
    }
    mFrameLog = QelFrameLog(QelFrameLog::periodOf(getenv("QEL_FRAME_LOG")));
    // The line a supervisor waits for.
    printf("sQelMain: running at %.0f frames a second\n", static_cast<double>(mFps));
    // Output to a pipe is usually buffered in blocks, so without the flush the line could sit in
    // the buffer while the program runs on.
    fflush(stdout);
}

sQelMain::~sQelMain() {
    if (sApp* app = sApp::getInstance()) app->setCursorVisible(true);
    stopJobThreads();

    u32 order[kMaxRows];
    // Every shutdown operation finishes before the first delete, so a system that is shutting down
    // can still reach the others.
    u32 n = ordered(&QelSystemRow::mShutdown, order);
    for (u32 k = 0; k < n; ++k) {
        const u32 i = order[k];
        if (mpRows[i].mShutdownOp == QelOp::Reset)
            mpSystems[i]->reset();
        else
            operate(i, mpRows[i].mShutdownOp);
    }

    n = ordered(&QelSystemRow::mDelete, order);
    for (u32 k = 0; k < n; ++k) {
        delete mpSystems[order[k]];
        mpSystems[order[k]] = nullptr;
    }
    // A system without a place of its own goes last, newest first.
    for (u32 i = mRowCount; i-- > 0;) {
        // Systems already deleted by position are null by now, and deleting null does nothing.
        delete mpSystems[i];
        mpSystems[i] = nullptr;
    }
}

// Position 0 means that the row takes no part. A SELF row is let through although it has no entry
// in mpSystems: buildDebugMenu() has a case for it, but reset() and shiftOrigin() call through the
// entry directly, so the table must keep those two positions at 0 for such a row. The output array
// needs room for kMaxRows indices.
u32 sQelMain::ordered(u8 QelSystemRow::*field, u32* out) const {
    u32 n = 0;
    for (u32 i = 0; i < mRowCount; ++i) {
        const QelSystemRow& row = mpRows[i];
        if (row.*field == 0 || !belongs(row)) continue;
        if (row.mKind == QelSystemRow::SYSTEM && !mpSystems[i]) continue;
        if (row.mKind == QelSystemRow::STEP) continue;
        out[n++] = i;
    }
    // Stable, so equal positions keep table order: rows 2, 5 and 9 with positions 3, 1 and 3 come
    // out as 5, 2, 9.
    std::stable_sort(out, out + n, [&](u32 a, u32 b) { return mpRows[a].*field < mpRows[b].*field; });
    return n;
}

bool sQelMain::operate(u32 index, QelOp op) {
    const QelSystemRow& row = mpRows[index];
    if (row.mKind == QelSystemRow::SELF) {
        // The main system's own row knows only the frame wait; other operations report false.
        if (op != QelOp::WaitFrame) return false;
        waitFrame();
        if (mFrameLog.isOn()) {
            // Ticks divided by ticks per second give seconds: 25,000,000 ticks at 10,000,000 a
            // second are 2.5. The time is read after waitFrame(), so the wait counts towards the
            // frame.
            const f64 now =
                static_cast<f64>(platform::performanceCounter()) / static_cast<f64>(platform::performanceFrequency());
            char line[160];
            if (mFrameLog.frame(now, platform::processCpuSeconds(), line, sizeof line)) {
                printf("sQelMain: %s\n", line);
                fflush(stdout);
            }
        }
        return true;
    }
    cSystem* system = mpSystems[index];
    if (!system) return false;
    // Update goes straight to the virtual method and needs no mpOperate in the row. For other
    // operations a row without mpOperate gives false.
    if (op == QelOp::Update) {
        system->update();
        return true;
    }
    return row.mpOperate && row.mpOperate(system, op, *this, row);
}

s32 sQelMain::rowOfClass(const VxDTI* dti) const {
    if (!dti) return -1;
    // Table order decides between several matches: asked for a base class, this gives the first
    // row whose system derives from it.
    for (u32 i = 0; i < mRowCount; ++i)
        if (mpSystems[i] && belongs(mpRows[i]) && mpSystems[i]->getDTI()->isKindOf(dti)) return static_cast<s32>(i);
    return -1;
}

cSystem* sQelMain::findSystem(const VxDTI* dti) const {
    const s32 row = rowOfClass(dti);
    return row < 0 ? nullptr : mpSystems[row];
}

bool sQelMain::operateSystem(const VxDTI* dti, QelOp op) {
    const s32 row = rowOfClass(dti);
    return row >= 0 && operate(static_cast<u32>(row), op);
}

cSystem* sQelMain::getSystem(const char* rowName) const {
    if (!rowName) return nullptr;
    for (u32 i = 0; i < mRowCount; ++i)
        if (mpSystems[i] && strcmp(mpRows[i].mName, rowName) == 0) return mpSystems[i];
    return nullptr;
}

// Until this step has run, isCorrectSwitch() is false, also for systems created in rows above it.
// The switch is only ever turned on here, so its place among the arguments does not matter.
void sQelMain::scanSwitches() {
    const s32 count = sApp::getArgCount();
    for (s32 i = 1; i < count; ++i) {
        const char* arg = sApp::getArg(i);
        if (!arg) continue;
        if (findTextNoCase(arg, "/nodevlog")) disableDevLog();
        if (mpBuild && mpBuild->mCorrectSwitch && findTextNoCase(arg, "/correct")) mCorrect = true;
    }
}

void sQelMain::callFrameStep(QelFrameStep step) {
    // Large enough for every row using all of its frame calls, so the loop below fills it without
    // a check.
    Call calls[kMaxRows * QelSystemRow::kMaxFrameCalls];
    u32 n = 0;
    s32 pivot = -1;
    for (u32 i = 0; i < mRowCount; ++i) {
        const QelSystemRow& row = mpRows[i];
        if (!belongs(row) || row.mKind == QelSystemRow::STEP) continue;
        if (row.mKind == QelSystemRow::SYSTEM && !mpSystems[i]) continue;
        for (const QelFrameCall& call : row.mFrame) {
            if (call.mStep != step) continue;
            // The pivot stays out of the sorted list and its mOp is not read, since EndFrame is
            // placed by hand below.
            if (call.mOrder == QelSystemRow::kPivotOrder)
                pivot = static_cast<s32>(i);
            else
                calls[n++] = Call{call.mOrder, i, call.mOp};
        }
    }
    std::stable_sort(calls, calls + n, [](const Call& a, const Call& b) { return a.mOrder < b.mOrder; });

    if (pivot < 0) {
        for (u32 k = 0; k < n; ++k) operate(calls[k].mRow, calls[k].mOp);
        return;
    }
    // The render system's end of frame (QelFrameStep::RenderEnd): the other
    // calls of the step come before it when this frame's list ran on the
    // calling thread.
    const u32 pivotRow = static_cast<u32>(pivot);
    // With other calls A and B in that order, a list that ran on the caller gives A, B, EndFrame;
    // otherwise the order is EndFrame, A, B. The question is asked once, before either, so that
    // EndFrame runs exactly once.
    const bool onCaller = operate(pivotRow, QelOp::ListOnCaller);
    if (!onCaller) operate(pivotRow, QelOp::EndFrame);
    for (u32 k = 0; k < n; ++k) operate(calls[k].mRow, calls[k].mOp);
    if (onCaller) operate(pivotRow, QelOp::EndFrame);
}

void sQelMain::runFrameStep(QelFrameStep step) {
    if (step != QelFrameStep::None) callFrameStep(step);
}

void sQelMain::runFrameStep(u32 number) {
    if (number >= 1 && number <= kFrameSteps) callFrameStep(qelFrameStep(number));
}

void sQelMain::update() {
    for (u32 number = 1; number <= kFrameSteps; ++number) callFrameStep(qelFrameStep(number));
}

void sQelMain::reset() {
    u32 order[kMaxRows];
    const u32 n = ordered(&QelSystemRow::mReset, order);
    for (u32 k = 0; k < n; ++k) mpSystems[order[k]]->reset();
}

void sQelMain::buildDebugMenu(VxPropertyList* menu) {
    u32 order[kMaxRows];
    const u32 n = ordered(&QelSystemRow::mDebugMenu, order);
    for (u32 k = 0; k < n; ++k) {
        if (mpRows[order[k]].mKind == QelSystemRow::SELF)
            sMain::buildDebugMenu(menu);
        else
            mpSystems[order[k]]->buildDebugMenu(menu);
    }
}

void sQelMain::shiftOrigin(const VxVector4& offset, u32 extra) {
    u32 order[kMaxRows];
    const u32 n = ordered(&QelSystemRow::mShift, order);
    // Rows without mShiftExtra get 0 in place of the caller's extra value.
    for (u32 k = 0; k < n; ++k) mpSystems[order[k]]->shiftOrigin(offset, mpRows[order[k]].mShiftExtra ? extra : 0);
}

void sQelMain::registerProperties(VxPropertyList* list) {
    sMain::registerProperties(list);
    for (const Label& label : kLabels) {
        // The label's class as the registry knows it (the program's own
        // classes are known only in their program).
        const VxDTI* labelClass = VxDTI::findByName(label.mClass);
        if (!labelClass) continue;
        for (u32 i = 0; i < mRowCount; ++i) {
            if (!belongs(mpRows[i]) || mpRows[i].mKind != QelSystemRow::SYSTEM) continue;
            // The class of the row's system; for a row left empty, the class
            // the row is named after.
            const VxDTI* rowClass = mpSystems[i] ? mpSystems[i]->getDTI() : VxDTI::findByName(mpRows[i].mName);
            // The class must be the same record, not a derived one, so a derived system does not
            // take its base's label. An unknown row name gives null, which cannot match because
            // labelClass is not null here.
            if (rowClass != labelClass) continue;
            // The property is given the address of the array entry, not the system, so a row left
            // empty can be listed too.
            list->addMember<VX_TYPE_CLASSREF>(this, label.mLabel, &mpSystems[i], label.mExtra ? kExtraPropertyBits : 0);
            break;
        }
    }
}
