// The main system's orders, read off the system table by recording systems
// in place of every row (those the program does not have yet included).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxVector.h"
#include "engine/world/sOccluder.h"
#include "game/common/QelBuild.h"
#include "game/common/QelSystemTable.h"
#include "game/common/sQelMain.h"

namespace {

std::vector<std::string> gLog;
// The answer recordOp gives to QelOp::ListOnCaller. With true the render system's endFrame follows
// the GUI's endFrame and the particles' applyBuffers; with false it comes before both.
bool gListOnCaller = true;
// Name of the one system row that makeRecorder fails to create, or null when every row succeeds.
// Step rows go through recordStep and do not look at it.
const char* gFailing = nullptr;

// Gives the text that follows the dot in a log entry. An operation without a case comes out as
// "?", which matches no expected list and so shows up as a failure. ListOnCaller and AfterCreate
// need no case, because recordOp returns before it asks for their names.
const char* opName(QelOp op) {
    switch (op) {
        case QelOp::Early: return "early";
        case QelOp::Late: return "late";
        case QelOp::BeginFrame: return "beginFrame";
        case QelOp::EndFrame: return "endFrame";
        case QelOp::PassC: return "passC";
        case QelOp::PassB: return "passB";
        case QelOp::CheckFullScreen: return "checkFullScreen";
        case QelOp::ApplyBuffers: return "applyBuffers";
        case QelOp::PopLayout: return "popLayout";
        case QelOp::PostRecord: return "postRecord";
        case QelOp::PreSave: return "preSave";
        case QelOp::Save: return "save";
        case QelOp::KickWatchdog: return "kickWatchdog";
        case QelOp::StopThreads: return "stopThreads";
        default: return "?";
    }
}

// Stands in for whichever system a row would create. It declares no DTI of its own, so a search by
// class does not take it for the class its row is named after; the property label test depends on
// that.
class RecordingSystem : public cSystem {
public:
    explicit RecordingSystem(std::string name) : mName(std::move(name)) {}
    // Deletion is logged as "delete name" and the calls as "name.call", so one log can show both
    // the calls made during shutdown and the order in which the systems go.
    ~RecordingSystem() override { gLog.push_back("delete " + mName); }
    void update() override { gLog.push_back(mName + ".update"); }
    void reset() override { gLog.push_back(mName + ".reset"); }
    void buildDebugMenu(VxPropertyList*) override { gLog.push_back(mName + ".menu"); }
    // Only the extra argument is logged, not the vector: a shift with 7 that reaches sOccluder as
    // 7 reads "sOccluder.shift7", and a system that is handed 0 instead reads "shift0".
    void shiftOrigin(const VxVector4&, u32 extra) override { gLog.push_back(mName + ".shift" + std::to_string(extra)); }

private:
    std::string mName;
};

// Takes the place of mpCreate in system rows. The entry is written before the failure check, so a
// row that fails still leaves its "new" entry in the log.
cSystem* makeRecorder(sQelMain&, const QelSystemRow& row) {
    gLog.push_back(std::string("new ") + row.mName);
    if (gFailing && std::string(row.mName) == gFailing) return nullptr;
    return new RecordingSystem(row.mName);
}

// Takes the place of mpCreate in step rows. Null is the normal result here, since a step makes no
// system, and construction goes on after it.
cSystem* recordStep(sQelMain&, const QelSystemRow& row) {
    gLog.push_back(std::string("step ") + row.mName);
    return nullptr;
}

// Takes the place of mpOperate in system rows. The result tells the caller whether the row has the
// operation, except for ListOnCaller, where it is the answer to a question.
bool recordOp(cSystem*, QelOp op, sQelMain&, const QelSystemRow& row) {
    // Answered without a log entry, so that the question does not appear among the frame's calls.
    if (op == QelOp::ListOnCaller) return gListOnCaller;
    // Also left out of the log: the construction test expects one entry per row, the "new" or
    // "step" one.
    if (op == QelOp::AfterCreate) return false;
    gLog.push_back(std::string(row.mName) + "." + opName(op));
    return true;
}

// The real table with every row recording.
std::vector<QelSystemRow> recordingTable() {
    u32 count = 0;
    // The program's table is constant and shared, so the rows are copied before their functions
    // are replaced. Names, kinds and places in the orders stay as the table has them, and those
    // are what the tests check.
    const QelSystemRow* table = getQelSystemTable(&count);
    std::vector<QelSystemRow> rows(table, table + count);
    for (QelSystemRow& row : rows) {
        if (row.mKind == QelSystemRow::SYSTEM) {
            // Set whatever the row held before, so a row whose creator is null in the table is
            // also made and takes its place in the orders.
            row.mpCreate = &makeRecorder;
            row.mpOperate = &recordOp;
        } else if (row.mKind == QelSystemRow::STEP) {
            row.mpCreate = &recordStep;
        }
    }
    return rows;
}

// The build for the center runs. The satellite runs use a default-constructed QelBuild, which
// needs no helper.
QelBuild mainTableCenterBuild() {
    QelBuild b;
    b.mMask = QelBuild::CENTER;
    b.mFps = 60.0f;
    return b;
}

// The entries of the log that start with the prefix, in order.
std::vector<std::string> only(const std::string& prefix) {
    std::vector<std::string> out;
    // Entries are taken by prefix and returned without it: only("new ") would turn "new sArea"
    // into "sArea". An empty prefix matches every entry and cuts nothing, so only("") is the whole
    // log.
    for (const std::string& s : gLog)
        if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s.substr(prefix.size()));
    return out;
}

using List = std::vector<std::string>;

struct Orders {
    QelBuild build;
    List construction;
    List frame;
    List reset;
    List menu;
    List destruction;
};

// Creating rows and step rows stand together in table order, because the test cuts off the "new "
// and "step " that tell them apart. The center's list is derived from this one in the test.
const List kSatelliteConstruction = {"TestUnitHeap",
                                     "sResource",
                                     "DisplayDefaults",
                                     "sQelUnit",
                                     "sQelRender",
                                     "sNetwork",
                                     "sCamera",
                                     "sShader2",
                                     "sQelTool",
                                     "sPad",
                                     "sMouse",
                                     "sKeyboard",
                                     "sQelGesture",
                                     "sScene",
                                     "sExtGUI",
                                     "sEffect",
                                     "sCollision",
                                     "sCapture",
                                     "sArea",
                                     "sGpuParticle",
                                     "sSound",
                                     "sPrimitive",
                                     "sOccluder",
                                     "sGrass",
                                     "sSyncPoint",
                                     "sShadow",
                                     "sQelErrorSystem",
                                     "DevLog",
                                     "sQelSystem",
                                     "sQelSerial",
                                     "GameLink",
                                     "OpenBoards",
                                     "sExtArchiveManager",
                                     "cQelPayoutSatellite",
                                     "sQelTestSatellite",
                                     "sQelClosingSystem",
                                     "sQelSound",
                                     "FrameRate",
                                     "Shell"};

// One frame with the list on the caller. TEST.update, PAYOUT.update, CLOSING and POSTRECORD are
// not log entries but markers for the places where the two builds differ; frameFor replaces or
// drops them.
const List kFrameBase = {"sResource.early",
                         "sQelTool.early",
                         "sEffect.beginFrame",
                         "sCollision.beginFrame",
                         "sPrimitive.beginFrame",
                         "sGpuParticle.beginFrame",
                         "sExtGUI.beginFrame",
                         "sQelRender.beginFrame",
                         "sQelSerial.early",
                         "sQelRender.checkFullScreen",
                         "sNetwork.update",
                         "sQelSerial.update",
                         "sQelSerial.late",
                         "sQelErrorSystem.update",
                         "TEST.update",
                         "sQelSystem.update",
                         "PAYOUT.update",
                         "CLOSING",
                         "sArea.update",
                         "sExtArchiveManager.update",
                         "sMouse.update",
                         "sKeyboard.update",
                         "sQelGesture.update",
                         "sShader2.update",
                         "sQelUnit.update",
                         "sCollision.update",
                         "sExtGUI.update",
                         "sQelUnit.passC",
                         "sQelUnit.passB",
                         "sEffect.update",
                         "sGpuParticle.update",
                         "sCamera.update",
                         "sQelSound.update",
                         "sSound.update",
                         "sScene.update",
                         "sShadow.update",
                         "sQelTool.update",
                         "sPrimitive.update",
                         "sCollision.endFrame",
                         "sQelRender.update",
                         "POSTRECORD",
                         "sExtGUI.endFrame",
                         "sGpuParticle.applyBuffers",
                         "sQelRender.endFrame",
                         "sExtGUI.popLayout",
                         "sPrimitive.endFrame",
                         "sCapture.update"};

// Turns kFrameBase into the log expected of one build. Of its 47 entries the satellite keeps 46,
// since POSTRECORD drops out. The center gets 49: CLOSING drops out and POSTRECORD becomes four
// entries.
List frameFor(bool center) {
    List out;
    for (const std::string& s : kFrameBase) {
        if (s == "TEST.update")
            out.push_back(center ? "sQelTestCenter.update" : "sQelTestSatellite.update");
        else if (s == "PAYOUT.update")
            out.push_back(center ? "sQelPayoutCenter.update" : "cQelPayoutSatellite.update");
        else if (s == "CLOSING") {
            // The center has no closing system, so there the marker leaves nothing behind.
            if (!center) out.push_back("sQelClosingSystem.update");
        } else if (s == "POSTRECORD") {
            // The satellite has no entry at this point; for the center the system's postRecord
            // must come before the three backup operations.
            if (center)
                for (const char* c :
                     {"sQelSystem.postRecord", "sQelBackup.preSave", "sQelBackup.save", "sQelBackup.kickWatchdog"})
                    out.push_back(c);
        } else {
            out.push_back(s);
        }
    }
    return out;
}

// The parameter chooses the build: true is the center, false the satellite.
class QelMainOrders : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        gLog.clear();
        // The test below leaves this false, so it has to be set again before the second build
        // runs.
        gListOnCaller = true;
        gFailing = nullptr;
        // Rows and build are members because sQelMain is given pointers to them; they outlive the
        // main system the test creates and deletes.
        mRows = recordingTable();
        mBuild = GetParam() ? mainTableCenterBuild() : QelBuild{};
    }
    void TearDown() override { gLog.clear(); }

    std::vector<QelSystemRow> mRows;
    QelBuild mBuild;
};

// Takes one main system through its whole life. The log is cleared between the stages, so each
// comparison sees the calls of one stage alone and an extra call fails it just as a missing one
// does.
TEST_P(QelMainOrders, ConstructionFrameFanOutsAndDestructionFollowTheTable) {
    const bool center = GetParam();
    // Created with new so that the test can delete it at a chosen point and still read the log
    // afterwards.
    auto* main = new sQelMain(mRows.data(), static_cast<u32>(mRows.size()), &mBuild);

    List construction;
    // Keeps what follows the first space, so "new sPad" gives "sPad" and "step GameLink" gives
    // "GameLink". An entry without a space comes through whole, as npos + 1 is 0, and then fails
    // the comparison.
    for (const std::string& s : gLog) construction.push_back(s.substr(s.find(' ') + 1));
    List expected = kSatelliteConstruction;
    if (center) {
        // The center has its backup system after the boards are opened and
        // its own payout and test systems, and no closing system.
        expected = {};
        for (const std::string& s : kSatelliteConstruction) {
            if (s == "cQelPayoutSatellite") {
                expected.push_back("sQelPayoutCenter");
            } else if (s == "sQelTestSatellite") {
                expected.push_back("sQelTestCenter");
            } else if (s == "sQelClosingSystem") {
                continue;
            } else if (s == "sExtArchiveManager") {
                // Inserted before the archive manager, which puts it directly after OpenBoards.
                expected.push_back("sQelBackup");
                expected.push_back(s);
            } else {
                expected.push_back(s);
            }
        }
    }
    EXPECT_EQ(construction, expected);

    gLog.clear();
    main->update();
    EXPECT_EQ(gLog, frameFor(center));

    // A frame whose list went to the rendering thread ends the render frame
    // before the GUI and particle steps.
    gListOnCaller = false;
    gLog.clear();
    // Runs a single step of the frame, so the log holds just the three operations whose order
    // depends on gListOnCaller. In the full frame above, with the flag true, sQelRender.endFrame
    // was the last of the three.
    main->runFrameStep(12);
    EXPECT_EQ(gLog, (List{"sQelRender.endFrame", "sExtGUI.endFrame", "sGpuParticle.applyBuffers"}));

    gLog.clear();
    main->reset();
    // The test system is the last one to be reset and to add to the menu in both builds, and only
    // its name differs.
    const std::string test = center ? "sQelTestCenter" : "sQelTestSatellite";
    // The reset order is its own and not the construction order: sGpuParticle goes first although
    // it is created in the middle. Systems absent from the list, such as sPad and sPrimitive, must
    // not be reset at all.
    EXPECT_EQ(only(""), (List{"sGpuParticle.reset", "sArea.reset",       "sCapture.reset",   "sQelRender.reset",
                              "sNetwork.reset",     "sQelTool.reset",    "sCamera.reset",    "sMouse.reset",
                              "sKeyboard.reset",    "sQelGesture.reset", "sEffect.reset",    "sCollision.reset",
                              "sResource.reset",    "sShader2.reset",    "sScene.reset",     "sSound.reset",
                              "sExtGUI.reset",      "sOccluder.reset",   "sQelUnit.reset",   "sShadow.reset",
                              "sQelSystem.reset",   "sQelSound.reset",   "sQelSerial.reset", test + ".reset"}));

    gLog.clear();
    VxPropertyList menu;
    main->buildDebugMenu(&menu);
    EXPECT_EQ(only(""), (List{"sGpuParticle.menu", "sQelTool.menu",    "sArea.menu",      "sResource.menu",
                              "sQelRender.menu",   "sQelUnit.menu",    "sCamera.menu",    "sMouse.menu",
                              "sKeyboard.menu",    "sQelGesture.menu", "sEffect.menu",    "sCollision.menu",
                              "sShader2.menu",     "sSound.menu",      "sCapture.menu",   "sNetwork.menu",
                              "sPrimitive.menu",   "sOccluder.menu",   "sSyncPoint.menu", "sShadow.menu",
                              "sQelSystem.menu",   "sQelSound.menu",   "sQelSerial.menu", "sExtArchiveManager.menu",
                              test + ".menu"}));
    // The recording systems add nothing to the list they are given, so whatever it holds was put
    // there by the main system itself.
    EXPECT_GT(menu.getCount(), 0u) << "the main system's own entries between the render system and the units";

    gLog.clear();
    // The extra value 7 must arrive at sOccluder and sQelUnit only; the other systems in the list
    // are shifted with 0.
    main->shiftOrigin(VxVector4{1, 2, 3, 0}, 7);
    EXPECT_EQ(only(""),
              (List{"sGpuParticle.shift0", "sArea.shift0", "sCapture.shift0", "sQelRender.shift0", "sQelTool.shift0",
                    "sCamera.shift0", "sMouse.shift0", "sKeyboard.shift0", "sQelGesture.shift0", "sEffect.shift0",
                    "sCollision.shift0", "sResource.shift0", "sShader2.shift0", "sScene.shift0", "sSound.shift0",
                    "sExtGUI.shift0", "sOccluder.shift7", "sQelUnit.shift7"}));

    gLog.clear();
    delete main;
    // Before anything is deleted, the render system is reset, the resource threads are stopped and
    // the network is reset. Deletion then follows an order of its own, with sResource last.
    List destruction = {"sQelRender.reset", "sResource.stopThreads", "sNetwork.reset", "delete sSyncPoint",
                        "delete sPrimitive"};
    if (!center) destruction.push_back("delete sQelClosingSystem");
    for (const char* s : {"delete sQelErrorSystem", "delete sQelSystem", "delete sQelSound", "delete sQelSerial"})
        destruction.push_back(s);
    if (center) destruction.push_back("delete sQelBackup");
    destruction.push_back(center ? "delete sQelPayoutCenter" : "delete cQelPayoutSatellite");
    destruction.push_back("delete " + test);
    for (const char* s :
         {"delete sArea",     "delete sCapture",           "delete sCollision", "delete sPad",    "delete sMouse",
          "delete sKeyboard", "delete sQelGesture",        "delete sQelTool",   "delete sCamera", "delete sQelUnit",
          "delete sGrass",    "delete sOccluder",          "delete sExtGUI",    "delete sShadow", "delete sEffect",
          "delete sSound",    "delete sGpuParticle",       "delete sShader2",   "delete sScene",  "delete sQelRender",
          "delete sNetwork",  "delete sExtArchiveManager", "delete sResource"})
        destruction.push_back(s);
    EXPECT_EQ(gLog, destruction);
}

INSTANTIATE_TEST_SUITE_P(Builds, QelMainOrders, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Center" : "Satellite"; });

// Leaves sQelUnit as the only system and checks that the frame, the fan-outs and the destruction
// pass over the empty rows.
TEST(QelMainNullEntries, EveryWalkSkipsASystemTheProgramDoesNotHave) {
    gLog.clear();
    std::vector<QelSystemRow> rows = recordingTable();
    // Only the creators are removed. The empty rows keep recordOp, so a walk that operated a row
    // without a system would leave an entry and fail the comparison.
    for (QelSystemRow& row : rows)
        if (row.mKind == QelSystemRow::SYSTEM && std::string(row.mName) != "sQelUnit") row.mpCreate = nullptr;
    QelBuild build;
    {
        sQelMain main(rows.data(), static_cast<u32>(rows.size()), &build);
        EXPECT_EQ(main.getSystem("sArea"), nullptr);
        ASSERT_NE(main.getSystem("sQelUnit"), nullptr);
        // Construction has logged the step rows and sQelUnit by now; those entries are not part of
        // the frame.
        gLog.clear();
        main.update();
        EXPECT_EQ(gLog, (List{"sQelUnit.update", "sQelUnit.passC", "sQelUnit.passB"}));
        gLog.clear();
        main.reset();
        VxPropertyList menu;
        main.buildDebugMenu(&menu);
        // sQelUnit is one of the two systems that receive the extra value, so the 1 shows up as
        // "shift1".
        main.shiftOrigin(VxVector4{}, 1);
        EXPECT_EQ(gLog, (List{"sQelUnit.reset", "sQelUnit.menu", "sQelUnit.shift1"}));
        gLog.clear();
    }
    // Read after the block has destroyed the main system. The resets and the stopping of threads
    // that open a full shutdown are absent, because their systems do not exist.
    EXPECT_EQ(gLog, (List{"delete sQelUnit"}));
    gLog.clear();
}

TEST(QelMainNullEntries, ASystemThatCannotBeCreatedEndsTheProgramNamingIt) {
    std::vector<QelSystemRow> rows = recordingTable();
    QelBuild build;
    auto construct = [&] {
        // Set inside the lambda, which EXPECT_EXIT runs in a child process, so the change does not
        // reach this process.
        gFailing = "sCamera";
        sQelMain main(rows.data(), static_cast<u32>(rows.size()), &build);
    };
    // Besides exit code 1, the child's error output must contain the name of the row that failed.
    EXPECT_EXIT(construct(), testing::ExitedWithCode(1), "sCamera");
    // The sync points may stay empty: their pool is not to be had.
    gLog.clear();
    gFailing = "sSyncPoint";
    {
        sQelMain main(rows.data(), static_cast<u32>(rows.size()), &build);
        EXPECT_EQ(main.getSystem("sSyncPoint"), nullptr);
        // sShadow is created after sSyncPoint, so finding it shows that construction went on past
        // the empty row.
        EXPECT_NE(main.getSystem("sShadow"), nullptr);
    }
    // The flag is shared by the whole program and would make this row fail in later tests too.
    gFailing = nullptr;
    gLog.clear();
}

}  // namespace

// ---- Systems by their class ----

// Systems of classes of this test's own.
class TableClassFlow : public cSystem {
    VX_DTI_DECLARE(TableClassFlow)
};
class TableClassBoards : public cSystem {
    // The build names this class as its boards class, while the row creates the derived one below,
    // so the match has to go through the parent.
    VX_DTI_DECLARE(TableClassBoards)
};
class TableClassBoardsKind : public TableClassBoards {
    VX_DTI_DECLARE(TableClassBoardsKind)
};
class TableClassUnmade : public cSystem {
    // No row creates this class; it serves for the lookups that must find nothing.
    VX_DTI_DECLARE(TableClassUnmade)
};
VX_DTI_DEFINE(TableClassFlow, cSystem, 0);
VX_DTI_DEFINE(TableClassBoards, cSystem, 0);
// The parent given here is what lets a search for TableClassBoards find a TableClassBoardsKind.
VX_DTI_DEFINE(TableClassBoardsKind, TableClassBoards, 0);
VX_DTI_DEFINE(TableClassUnmade, cSystem, 0);

namespace {

// One creator per class with the signature of mpCreate, so that an instance of it can stand
// directly in a row. The main system deletes what it returns.
template <class T>
cSystem* makeOfClass(sQelMain&, const QelSystemRow&) {
    return new T();
}

// Fits only rows with mMayBeEmpty set, since a null system ends the program for other rows.
cSystem* makeNothing(sQelMain&, const QelSystemRow&) { return nullptr; }

// Knows the Start operation alone. False for the others says that the row does not have them, and
// operateSystem hands that answer on to its caller.
bool logStart(cSystem*, QelOp op, sQelMain&, const QelSystemRow& row) {
    if (op != QelOp::Start) return false;
    gLog.push_back(std::string(row.mName) + ".start");
    return true;
}

// A row of the program's table, by name.
const QelSystemRow* tableRow(const char* name) {
    // Returns a pointer into the program's own table, or null when no row has the name. If a name
    // stood twice, the first row would be taken.
    u32 count = 0;
    const QelSystemRow* table = getQelSystemTable(&count);
    for (u32 i = 0; i < count; ++i)
        if (std::string(table[i].mName) == name) return &table[i];
    return nullptr;
}

// A system row of no place in any order but creation.
QelSystemRow systemRow(const char* name, cSystem* (*create)(sQelMain&, const QelSystemRow&),
                       bool (*operate)(cSystem*, QelOp, sQelMain&, const QelSystemRow&)) {
    // Starts from a copy of the GameLink row, so fields not set below keep the values of a row
    // without places in the other orders. The table must contain that row.
    QelSystemRow row = *tableRow("GameLink");
    row.mName = name;
    row.mKind = QelSystemRow::SYSTEM;
    row.mpCreate = create;
    row.mpOperate = operate;
    return row;
}

TEST(QelMainClasses, TheBuildsGameFlowAndBoardsStartByTheirClassesWhateverTheirRowsAreCalled) {
    gLog.clear();
    ASSERT_NE(tableRow("GameLink"), nullptr);
    ASSERT_NE(tableRow("OpenBoards"), nullptr);
    // The boards row stands before the game flow row on purpose: the expected order, flow then
    // boards, can then only come from the GameLink and OpenBoards rows and not from the order of
    // creation.
    const QelSystemRow rows[] = {
        systemRow("first", &makeOfClass<TableClassBoardsKind>, &logStart),
        systemRow("second", &makeOfClass<TableClassFlow>, &logStart),
        *tableRow("GameLink"),
        *tableRow("OpenBoards"),
    };
    QelBuild build;
    build.mpGameFlowClass = &TableClassFlow::DTI;
    build.mpBoardsClass = &TableClassBoards::DTI;
    {
        sQelMain main(rows, 4, &build);
        EXPECT_EQ(gLog, (List{"second.start", "first.start"})) << "the game flow, then the boards";
        EXPECT_EQ(main.findSystem<TableClassBoards>(), main.getRowSystem(0)) << "a derived class answers for its base";
        EXPECT_EQ(main.findSystem<TableClassBoardsKind>(), main.getRowSystem(0));
        EXPECT_EQ(main.findSystem<TableClassFlow>(), main.getRowSystem(1));
        EXPECT_EQ(main.findSystem<TableClassUnmade>(), nullptr);
        EXPECT_EQ(main.findSystem(nullptr), nullptr);

        gLog.clear();
        EXPECT_TRUE(main.operateSystem<TableClassFlow>(QelOp::Start));
        // The system is found, but logStart answers false for Save. The two checks after this one
        // return false because no system is found.
        EXPECT_FALSE(main.operateSystem<TableClassFlow>(QelOp::Save)) << "an operation the row does not have";
        EXPECT_FALSE(main.operateSystem<TableClassUnmade>(QelOp::Start));
        EXPECT_FALSE(main.operateSystem(nullptr, QelOp::Start));
        EXPECT_EQ(gLog, (List{"second.start"}));
    }
    // A build that names neither class starts nothing.
    gLog.clear();
    // A default build leaves both class pointers unset, so the GameLink and OpenBoards rows run
    // but have nothing to start.
    const QelBuild plain;
    { sQelMain main(rows, 4, &plain); }
    EXPECT_TRUE(gLog.empty());
}

TEST(QelMainClasses, PropertyLabelsGoToTheSystemsOfTheirClass) {
    gLog.clear();
    QelSystemRow sync = systemRow("sSyncPoint", &makeNothing, nullptr);
    // Without this the null from makeNothing would end the program during construction.
    sync.mMayBeEmpty = true;
    const QelSystemRow rows[] = {
        systemRow("occluders", &makeOfClass<sOccluder>, nullptr),
        systemRow("sShadow", &makeRecorder, &recordOp),
        sync,
    };
    QelBuild build;
    {
        sQelMain main(rows, 3, &build);
        VxPropertyList list;
        main.registerProperties(&list);
        const VxProperty* occluders = list.findByName("遮蔽");
        ASSERT_NE(occluders, nullptr) << "found by its class, whatever its row is called";
        EXPECT_EQ(occluders->getObject(), main.getRowSystem(0));
        // The row is called sShadow but holds a RecordingSystem, so the label is left out rather
        // than attached to an object of the wrong class.
        EXPECT_EQ(list.findByName("シャドウ"), nullptr) << "a stand-in of another class under the row's name";
        const VxProperty* syncPoints = list.findByName("同期");
        ASSERT_NE(syncPoints, nullptr) << "a row left empty keeps the label of the class it is named after";
        EXPECT_EQ(syncPoints->getObject(), nullptr);
    }
    gLog.clear();
}

}  // namespace
