// The center program's build record: its settings folder, one display,
// 60 frames a second, its display defaults and the operations of its own
// systems in the shared system table.

#include "game/center/flow/sQelSystem.h"
#include "game/center/mechanics/sQelSerial.h"
#include "game/center/records/sQelBackup.h"
#include "game/common/QelBuild.h"
#include "game/common/QelSystemTable.h"
#include "game/common/sQelSound.h"

namespace {

// The program's own systems by their class records.
bool operateCenter(cSystem* system, QelOp op, sQelMain*) {
    if (auto* serial = system->as<sQelSerial>()) {
        switch (op) {
            case QelOp::Early: serial->readPhase(); return true;
            case QelOp::Late: serial->writePhase(); return true;
            case QelOp::Start: serial->open(); return true;
            default: return false;
        }
    }
    if (auto* backup = system->as<sQelBackup>()) {
        switch (op) {
            case QelOp::PreSave: backup->preSave(); return true;
            case QelOp::Save: backup->update(); return true;
            case QelOp::KickWatchdog: backup->kickWatchdog(); return true;
            default: return false;
        }
    }
    if (auto* sound = system->as<sQelSound>(); sound && op == QelOp::AfterCreate) {
        // The center's sound object, right after the game sound system, which owns it.
        sound->createSoundCenter();
        return true;
    }
    if (auto* flow = system->as<sQelSystem>()) {
        switch (op) {
            case QelOp::Start: flow->createLink(); return true;
            case QelOp::PostRecord: flow->saveCenterData(); return true;
            default: return false;
        }
    }
    return false;
}

QelBuild makeBuild() {
    QelBuild build;
    build.mMask = QelBuild::CENTER;
    build.mConfigFolder = "config/ct";
    build.mReadDisplaySwitches = false;
    build.mFps = 60.0f;
    build.mResolution = "1024x768";
    build.mFullScreen = "ON";
    build.mWriteSubPosition = false;
    build.mCorrectSwitch = true;
    build.mFullScreenAtStart = true;
    build.mRootArea = "aQelCenter";
    build.mpOperate = &operateCenter;
    build.mpGameFlowClass = &sQelSystem::DTI;
    build.mpBoardsClass = &sQelSerial::DTI;
    return build;
}

const QelBuild kBuild = makeBuild();

struct Registrar {
    Registrar() { QelBuild::set(&kBuild); }
} sRegistrar;

}  // namespace
