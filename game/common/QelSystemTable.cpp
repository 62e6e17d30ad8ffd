// The system table of both programs. Rows in creation order; the numbers
// are each row's places in reset, the debug menu, the origin shift, the
// shut-down steps and deletion, then its frame calls {step, place, op}
// (the steps are listed above the table).
//
// A system this program does not have yet has nullptr as its create
// function; the row stays, so its places are kept for the day it comes.

#include "game/common/QelSystemTable.h"

#include <cstring>

#include "engine/app/sApp.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMouse.h"
#include "engine/app/sPad.h"
#include "engine/app/sSyncPoint.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxRegistry.h"
#include "engine/core/sResource.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/gui/sGUI.h"
#include "engine/network/sNetwork.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/scene/sArea.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sCapture.h"
#include "engine/shadow/sShadow.h"
#include "engine/sound/sSound.h"
#include "engine/world/sGrass.h"
#include "engine/world/sOccluder.h"
#include "game/common/QelBuild.h"
#include "game/common/QelMemory.h"
#include "game/common/cExtLogFile.h"
#include "game/common/sExtArchiveManager.h"
#include "game/common/sExtGUI.h"
#include "game/common/sQelGesture.h"
#include "game/common/sQelMain.h"
#include "game/common/sQelRender.h"
#include "game/common/sQelSound.h"
#include "game/common/sQelTool.h"
#include "game/common/sQelUnit.h"

namespace {

constexpr u32 SAT = QelBuild::SATELLITE;
constexpr u32 CEN = QelBuild::CENTER;
constexpr u32 BOTH = SAT | CEN;
constexpr auto SYS = QelSystemRow::SYSTEM;
constexpr auto STEP = QelSystemRow::STEP;
constexpr auto SELF = QelSystemRow::SELF;
constexpr u8 PIVOT = QelSystemRow::kPivotOrder;
using Op = QelOp;
using Frame = QelFrameStep;

// ---- Creation ----

template <class T>
cSystem* make(sQelMain&, const QelSystemRow&) {
    return new T();
}

cSystem* makeResource(sQelMain&, const QelSystemRow&) { return new sResource(sQelMain::kResourceWork); }

cSystem* makeUnit(sQelMain&, const QelSystemRow&) {
    auto* units = new sQelUnit(24, 32);
    units->initNames();
    return units;
}

cSystem* makeRender(sQelMain&, const QelSystemRow&) {
    return new sQelRender(3, sQelMain::kRenderMemory, 0x200000, 0x200000, 0x80000, 1, 0, 574);
}

// The game's GUI system with its start-up values, initialised at once.
// Its text records: the station's screens write every label and every
// digit of their numbers as texts (some four records a text and one a
// character), and one satellite holds both seats' screens, with three
// minigame slots each whose odds tables alone hold some 2000 records: the
// 4096 records such a system starts with ran out under them, and a text
// made then stays empty. Four times as many leave room for both seats'
// screens and the special modes' over them.
cSystem* makeGUI(sQelMain&, const QelSystemRow&) {
    sGUI::Values values;
    values.mTagCount = 16384;
    values.mVBSize = 0xC0000;
    values.mIBSize = 0x10000;
    values.mWrapPoints = 1;
    auto* gui = new sExtGUI(values);
    gui->initialize();
    return gui;
}

// The network system with its start-up record: the main window and the
// application key "QEL".
cSystem* makeNetwork(sQelMain&, const QelSystemRow&) {
    VxNetStartInfo info{};
    const sApp* app = sApp::getInstance();
    info.mWindow = app ? static_cast<u64>(app->getMainWindow()) : 0;
    std::memcpy(info.mApplicationKey, "QEL", 3);
    return new sNetwork(&info);
}

// The shader system over the engine's package ("nativeDX11\system\shader"),
// root combinations loaded.
// The root package holds no tessellated programs (the grass fields' patch
// programs): those come from the cache files beside it, which dynamic
// loading reads on demand. Combinations the packages hold are found first.
cSystem* makeShader(sQelMain&, const QelSystemRow&) {
    auto* shader = new sShader2(nullptr, true);
    shader->setDynamicShaderLoading(true);
    return shader;
}

cSystem* makeTool(sQelMain&, const QelSystemRow&) { return new sQelTool(0x10000); }

cSystem* makeSound(sQelMain&, const QelSystemRow&) { return new sSound(nullptr, nullptr, nullptr); }

// The existing instance, or a new one with its pool; empty when the pool
// cannot be had.
// The collision system as both programs build it: 512 objects, 8 collider
// layers.
cSystem* makeCollision(sQelMain&, const QelSystemRow&) {
    sCollision::cSystemInitializeParam param;
    param.mObjectCapacity = 512;
    param.setLayerCount(8);
    return new sCollision::System(&param);
}

bool operateCollision(cSystem* system, QelOp op, sQelMain&, const QelSystemRow&) {
    auto* collision = static_cast<sCollision::System*>(system);
    switch (op) {
        case Op::BeginFrame: collision->preStep(); return true;
        case Op::EndFrame: collision->postStep(); return true;
        default: return false;
    }
}

cSystem* makeSyncPoint(sQelMain&, const QelSystemRow&) { return sSyncPoint::createInstance(0x6000); }

// A system of the program's own library, made through its class record.
cSystem* makeBuildSystem(sQelMain&, const QelSystemRow& row) {
    const VxDTI* dti = VxDTI::findByName(row.mName);
    VxObject* object = dti ? dti->newInstance() : nullptr;
    cSystem* system = object ? object->as<cSystem>() : nullptr;
    if (object && !system) delete object;
    return system;
}

// ---- Operations beyond cSystem's ----

bool operateResource(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    switch (op) {
        case Op::Early: return true;  // nothing to do at the frame's start
        case Op::StopThreads: static_cast<sResource*>(system)->stopThreads(); return true;
        default: return false;
    }
}

bool operateNetwork(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    if (op != Op::Start) return false;
    static_cast<sNetwork*>(system)->setLogLevel(0);
    return true;
}

bool operateTool(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    if (op != Op::Early) return false;
    static_cast<sQelTool*>(system)->beginFrame();
    return true;
}

bool operateUnit(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    switch (op) {
        case Op::PassC: static_cast<sUnit*>(system)->updatePassC(); return true;
        case Op::PassB: static_cast<sUnit*>(system)->updatePassB(); return true;
        default: return false;
    }
}

bool operateRender(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    auto* render = static_cast<sQelRender*>(system);
    switch (op) {
        case Op::BeginFrame: render->beginFrame(); return true;
        case Op::CheckFullScreen: render->checkFullScreen(); return true;
        case Op::EndFrame: render->endFrame(); return true;
        // Decided when the frame began: the rendering thread executes this
        // frame's list, or the frame's end does on the calling thread.
        case Op::ListOnCaller: return !render->mRenderingThisFrame;
        default: return false;
    }
}

// The GPU particles' buffer set: 3 MB of vertices and 1 MB of indices.
cSystem* makeGpuParticle(sQelMain&, const QelSystemRow&) {
    auto* system = new sGpuParticle(0x300000, 0x100000);
    sGpuParticle::setInstance(system);
    return system;
}

// The frame's buffers are mapped when it begins and handed back (unmapped,
// the next set current) once its list is recorded; the update does nothing.
bool operateGpuParticle(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    auto* particles = static_cast<sGpuParticle*>(system);
    switch (op) {
        case Op::BeginFrame: particles->beginFrame(); return true;
        case Op::Update: return true;
        case Op::ApplyBuffers: particles->endFrame(); return true;
        default: return false;
    }
}

cSystem* makePrimitive(sQelMain&, const QelSystemRow&) {
    return new sPrimitive(sPrimitive::kArenaBytes, sPrimitive::kTagBytes);
}

// The frame's pools are rewound and the tag storage re-split at its start;
// the update and the frame's end have nothing to do.
bool operatePrimitive(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    if (op == Op::BeginFrame) static_cast<sPrimitive*>(system)->beginFrame();
    return op == Op::BeginFrame || op == Op::Update || op == Op::EndFrame;
}

bool operateGUI(cSystem* system, Op op, sQelMain&, const QelSystemRow&) {
    auto* gui = static_cast<sGUI*>(system);
    switch (op) {
        case Op::BeginFrame: gui->beginFrame(); return true;
        case Op::EndFrame: gui->endFrame(); return true;
        default: return false;  // no finished layouts to pop in the engine's GUI system
    }
}

// Start asks for the build's root area; a build whose root area class is
// not there yet starts with an empty stack.
bool operateArea(cSystem* system, Op op, sQelMain& main, const QelSystemRow&) {
    if (op != Op::Start) return false;
    const QelBuild* build = main.getBuild();
    const VxDTI* root = build && build->mRootArea ? VxDTI::findByName(build->mRootArea) : nullptr;
    if (root) static_cast<sArea*>(system)->requestArea(root);
    return true;
}

// The program's own systems: the build record tells them by their class.
bool operateBuild(cSystem* system, Op op, sQelMain& main, const QelSystemRow&) {
    const QelBuild* build = main.getBuild();
    return build && build->mpOperate && build->mpOperate(system, op, &main);
}

// ---- Construction steps ----

cSystem* stepTestUnitHeap(sQelMain&, const QelSystemRow&) {
    setCategoryAllocator(kQelCategoryTestUnit, getCategoryAllocator(12));
    return nullptr;
}

cSystem* stepDisplayDefaults(sQelMain& main, const QelSystemRow&) {
    if (const QelBuild* build = main.getBuild()) build->writeDisplayDefaults(main.isDebuggerAttached());
    return nullptr;
}

cSystem* stepDevLog(sQelMain& main, const QelSystemRow&) {
    setDevLogFolder("E:\\QEL\\DevLog\\");
    disableDevLog();
    main.scanSwitches();
    return nullptr;
}

// The start of the build's game flow, then of its boards' system (their
// classes are the build's own).
cSystem* stepGameLink(sQelMain& main, const QelSystemRow&) {
    const QelBuild* build = main.getBuild();
    main.operateSystem(build ? build->mpGameFlowClass : nullptr, Op::Start);
    return nullptr;
}

cSystem* stepOpenBoards(sQelMain& main, const QelSystemRow&) {
    const QelBuild* build = main.getBuild();
    main.operateSystem(build ? build->mpBoardsClass : nullptr, Op::Start);
    return nullptr;
}

cSystem* stepFrameRate(sQelMain& main, const QelSystemRow&) {
    const QelBuild* build = main.getBuild();
    main.mFps = build ? build->mFps : 30.0f;
    main.setFrameWait(true);
    return nullptr;
}

cSystem* stepShell(sQelMain& main, const QelSystemRow&) {
    main.operateSystem<sNetwork>(Op::Start);  // its log level 0
    sApp* app = sApp::getInstance();
    if (app) app->setBackgroundMove(true);
    const QelBuild* build = main.getBuild();
    if (build && build->mFullScreenAtStart && !main.isDebuggerAttached()) {
        if (auto* render = main.findSystem<sQelRender>())
            render->setScreenSize(true, render->mScreenSize.w, render->mScreenSize.h, false);
    }
    if (app) app->setCursorVisible(false);
    main.operateSystem<sArea>(Op::Start);  // the root area
    return nullptr;
}

// The frame, step by step in the order sQelMain::update takes them, and the
// calls each step makes in their order (S: the satellite's only, C: the
// center's only):
//   Pacing           sQelMain waits for the frame's start
//   SystemsBegin     sResource early, sQelTool early (its frame), sEffect, sCollision (pre-step),
//                    sPrimitive, sGpuParticle (maps the buffers) and sExtGUI begin their frames
//   RenderBegin      sQelRender begins its frame (starts the rendering thread on the last list),
//                    sQelSerial early (C: the boards' read phase)
//   FullScreenWatch  sQelRender checkFullScreen
//   Network          sNetwork, sQelSerial update, sQelSerial late (C: the boards' write phase)
//   GameFlow         sQelErrorSystem, sQelTestSatellite (S) / sQelTestCenter (C), sQelSystem,
//                    cQelPayoutSatellite (S) / sQelPayoutCenter (C), sQelClosingSystem (S)
//   AreasAndInput    sArea, sExtArchiveManager, sMouse, sKeyboard, sQelGesture, sShader2
//   Units            sQelUnit, sCollision, sExtGUI, sQelUnit pass C, sQelUnit pass B
//   SceneSystems     sEffect, sGpuParticle, sCamera, sQelSound, sSound, sScene, sShadow, sQelTool,
//                    sPrimitive
//   CollisionEnd     sCollision post-step
//   Record           sQelRender update (records the frame's command list); C: sQelSystem saves the
//                    center data, sQelBackup pre-save, save, watchdog kick
//   RenderEnd        sExtGUI ends its frame, sGpuParticle hands its buffers back, and sQelRender ends
//                    its frame (executes or waits for the list, presents): after the two when this
//                    frame's list ran on the calling thread, else before them
//   FrameEnd         sExtGUI pops its finished layouts, sPrimitive ends its frame
//   Capture          sCapture
// clang-format off
const QelSystemRow kTable[] = {
    // name                      builds kind  create               operate           reset dbg shift extra  shutdown        delete frame calls
    {"sQelMain",                 BOTH, SELF, nullptr,             nullptr,            0,  6,  0, false, 0, Op::None,         0, {{Frame::Pacing, 1, Op::WaitFrame}}},
    {"TestUnitHeap",             BOTH, STEP, stepTestUnitHeap,    nullptr,            0,  0,  0, false, 0, Op::None,         0, {}},
    {"sResource",                BOTH, SYS,  makeResource,        operateResource,   13,  4, 12, false, 2, Op::StopThreads, 50, {{Frame::SystemsBegin, 1, Op::Early}}},
    {"DisplayDefaults",          BOTH, STEP, stepDisplayDefaults, nullptr,            0,  0,  0, false, 0, Op::None,         0, {}},
    {"sQelUnit",                 BOTH, SYS,  makeUnit,            operateUnit,       19,  7, 18, true,  0, Op::None,        30, {{Frame::Units, 1, Op::Update}, {Frame::Units, 4, Op::PassC}, {Frame::Units, 5, Op::PassB}}},
    {"sQelRender",               BOTH, SYS,  makeRender,          operateRender,      4,  5,  4, false, 1, Op::Reset,       47, {{Frame::RenderBegin, 1, Op::BeginFrame}, {Frame::FullScreenWatch, 1, Op::CheckFullScreen}, {Frame::Record, 1, Op::Update}, {Frame::RenderEnd, PIVOT, Op::EndFrame}}},
    {"sNetwork",                 BOTH, SYS,  makeNetwork,         operateNetwork,     5, 17,  0, false, 3, Op::Reset,       48, {{Frame::Network, 1, Op::Update}}},
    {"sCamera",                  BOTH, SYS,  make<sCamera>,       nullptr,            7,  8,  6, false, 0, Op::None,        29, {{Frame::SceneSystems, 3, Op::Update}}},
    {"sShader2",                 BOTH, SYS,  makeShader,          nullptr,           14, 14, 13, false, 0, Op::None,        45, {{Frame::AreasAndInput, 6, Op::Update}}},
    {"sQelTool",                 BOTH, SYS,  makeTool,            operateTool,        6,  2,  5, false, 0, Op::None,        28, {{Frame::SystemsBegin, 2, Op::Early}, {Frame::SceneSystems, 8, Op::Update}}},
    {"sPad",                     BOTH, SYS,  make<sPad>,          nullptr,            0,  0,  0, false, 0, Op::None,        24, {}},
    {"sMouse",                   BOTH, SYS,  make<sMouse>,        nullptr,            8,  9,  7, false, 0, Op::None,        25, {{Frame::AreasAndInput, 3, Op::Update}}},
    {"sKeyboard",                BOTH, SYS,  make<sKeyboard>,     nullptr,            9, 10,  8, false, 0, Op::None,        26, {{Frame::AreasAndInput, 4, Op::Update}}},
    {"sQelGesture",              BOTH, SYS,  make<sQelGesture>,   nullptr,           10, 11,  9, false, 0, Op::None,        27, {{Frame::AreasAndInput, 5, Op::Update}}},
    {"sScene",                   BOTH, SYS,  make<sScene>,        nullptr,           15,  0, 14, false, 0, Op::None,        46, {{Frame::SceneSystems, 6, Op::Update}}},
    {"sExtGUI",                  BOTH, SYS,  makeGUI,             operateGUI,         17,  0, 16, false, 0, Op::None,        40, {{Frame::SystemsBegin, 7, Op::BeginFrame}, {Frame::Units, 3, Op::Update}, {Frame::RenderEnd, 1, Op::EndFrame}, {Frame::FrameEnd, 1, Op::PopLayout}}},
    {"sEffect",                  BOTH, SYS,  make<sEffect>,       nullptr,           11, 12, 10, false, 0, Op::None,        42, {{Frame::SystemsBegin, 3, Op::BeginFrame}, {Frame::SceneSystems, 1, Op::Update}}},
    {"sCollision",               BOTH, SYS,  makeCollision,       operateCollision,  12, 13, 11, false, 0, Op::None,        23, {{Frame::SystemsBegin, 4, Op::BeginFrame}, {Frame::Units, 2, Op::Update}, {Frame::CollisionEnd, 1, Op::EndFrame}}},
    {"sCapture",                 BOTH, SYS,  make<sCapture>,       nullptr,            3, 16,  3, false, 0, Op::None,        22, {{Frame::Capture, 1, Op::Update}}},
    {"sArea",                    BOTH, SYS,  make<sArea>,         operateArea,        2,  3,  2, false, 0, Op::None,        21, {{Frame::AreasAndInput, 1, Op::Update}}},
    {"sGpuParticle",             BOTH, SYS,  makeGpuParticle,     operateGpuParticle, 1,  1,  1, false, 0, Op::None,        44, {{Frame::SystemsBegin, 6, Op::BeginFrame}, {Frame::SceneSystems, 2, Op::Update}, {Frame::RenderEnd, 2, Op::ApplyBuffers}}},
    {"sSound",                   BOTH, SYS,  makeSound,           nullptr,           16, 15, 15, false, 0, Op::None,        43, {{Frame::SceneSystems, 5, Op::Update}}},
    {"sPrimitive",               BOTH, SYS,  makePrimitive,       operatePrimitive,   0, 18,  0, false, 0, Op::None,         2, {{Frame::SystemsBegin, 5, Op::BeginFrame}, {Frame::SceneSystems, 9, Op::Update}, {Frame::FrameEnd, 2, Op::EndFrame}}},
    {"sOccluder",                BOTH, SYS,  make<sOccluder>,     nullptr,           18, 19, 17, true,  0, Op::None,        39, {}},
    {"sGrass",                   BOTH, SYS,  make<sGrass>,        nullptr,            0,  0,  0, false, 0, Op::None,        31, {}},
    {"sSyncPoint",               BOTH, SYS,  makeSyncPoint,       nullptr,            0, 20,  0, false, 0, Op::None,         1, {}, true},
    {"sShadow",                  BOTH, SYS,  make<sShadow>,       nullptr,           20, 21,  0, false, 0, Op::None,        41, {{Frame::SceneSystems, 7, Op::Update}}},
    {"sQelErrorSystem",          SAT,  SYS,  makeBuildSystem,     nullptr,            0,  0,  0, false, 0, Op::None,         4, {{Frame::GameFlow, 1, Op::Update}}},
    {"sQelErrorSystem",          CEN,  SYS,  makeBuildSystem,     nullptr,            0,  0,  0, false, 0, Op::None,         4, {{Frame::GameFlow, 1, Op::Update}}},
    {"DevLog",                   BOTH, STEP, stepDevLog,          nullptr,            0,  0,  0, false, 0, Op::None,         0, {}},
    {"sQelSystem",               SAT,  SYS,  makeBuildSystem,     operateBuild,       21, 22,  0, false, 0, Op::None,         5, {{Frame::GameFlow, 3, Op::Update}}},
    {"sQelSystem",               CEN,  SYS,  makeBuildSystem,     operateBuild,      21, 22,  0, false, 0, Op::None,         5, {{Frame::GameFlow, 3, Op::Update}, {Frame::Record, 2, Op::PostRecord}}},
    {"sQelSerial",               SAT,  SYS,  makeBuildSystem,     operateBuild,      23, 24,  0, false, 0, Op::None,         7, {{Frame::RenderBegin, 2, Op::Early}, {Frame::Network, 2, Op::Update}, {Frame::Network, 3, Op::Late}}},
    {"sQelSerial",               CEN,  SYS,  makeBuildSystem,     operateBuild,      23, 24,  0, false, 0, Op::None,         7, {{Frame::RenderBegin, 2, Op::Early}, {Frame::Network, 2, Op::Update}, {Frame::Network, 3, Op::Late}}},
    {"GameLink",                 BOTH, STEP, stepGameLink,        nullptr,            0,  0,  0, false, 0, Op::None,         0, {}},
    {"OpenBoards",               BOTH, STEP, stepOpenBoards,      nullptr,            0,  0,  0, false, 0, Op::None,         0, {}},
    {"sQelBackup",               CEN,  SYS,  makeBuildSystem,     operateBuild,       0,  0,  0, false, 0, Op::None,         8, {{Frame::Record, 3, Op::PreSave}, {Frame::Record, 4, Op::Save}, {Frame::Record, 5, Op::KickWatchdog}}},
    {"sExtArchiveManager",       BOTH, SYS,  make<sExtArchiveManager>, nullptr,  0, 25,  0, false, 0, Op::None,        49, {{Frame::AreasAndInput, 2, Op::Update}}},
    {"cQelPayoutSatellite",      SAT,  SYS,  makeBuildSystem,     nullptr,            0,  0,  0, false, 0, Op::None,         9, {{Frame::GameFlow, 4, Op::Update}}},
    {"sQelPayoutCenter",         CEN,  SYS,  makeBuildSystem,     nullptr,            0,  0,  0, false, 0, Op::None,         9, {{Frame::GameFlow, 4, Op::Update}}},
    {"sQelTestSatellite",        SAT,  SYS,  makeBuildSystem,     nullptr,           24, 26,  0, false, 0, Op::None,        10, {{Frame::GameFlow, 2, Op::Update}}},
    {"sQelTestCenter",           CEN,  SYS,  makeBuildSystem,     nullptr,           24, 26,  0, false, 0, Op::None,        10, {{Frame::GameFlow, 2, Op::Update}}},
    {"sQelClosingSystem",        SAT,  SYS,  makeBuildSystem,     nullptr,            0,  0,  0, false, 0, Op::None,         3, {{Frame::GameFlow, 5, Op::Update}}},
    {"sQelSound",                BOTH, SYS,  make<sQelSound>,     operateBuild,      22, 23,  0, false, 0, Op::None,         6, {{Frame::SceneSystems, 4, Op::Update}}},
    {"FrameRate",                BOTH, STEP, stepFrameRate,       nullptr,            0,  0,  0, false, 0, Op::None,         0, {}},
    {"Shell",                    BOTH, STEP, stepShell,           nullptr,            0,  0,  0, false, 0, Op::None,         0, {}},
};
// clang-format on

}  // namespace

const QelSystemRow* getQelSystemTable(u32* count) {
    if (count) *count = static_cast<u32>(sizeof kTable / sizeof kTable[0]);
    return kTable;
}
