// The center program's build record: its settings folder, one display,
// 60 frames a second, its display defaults and the operations of its own
// systems in the shared system table.

#include <string.h>

#include "game/center/flow/sQelSystem.h"
#include "game/center/mechanics/sQelSerial.h"
#include "game/center/records/sQelBackup.h"
#include "game/common/QelBuild.h"
#include "game/common/QelSystemTable.h"
#include "game/common/sQelSound.h"

namespace {

bool operateCenter(const char* name, cSystem* system, QelOp op, sQelMain*) {
    if (strcmp(name, "sQelSerial") == 0) {
        auto* serial = static_cast<sQelSerial*>(system);
        switch (op) {
            case QelOp::Early: serial->readPhase(); return true;
            case QelOp::Late: serial->writePhase(); return true;
            case QelOp::Start: serial->open(); return true;
            default: return false;
        }
    }
    if (strcmp(name, "sQelBackup") == 0) {
        auto* backup = static_cast<sQelBackup*>(system);
        switch (op) {
            case QelOp::PreSave: backup->preSave(); return true;
            case QelOp::Save: backup->update(); return true;
            case QelOp::KickWatchdog: backup->kickWatchdog(); return true;
            default: return false;
        }
    }
    if (strcmp(name, "sQelSound") == 0 && op == QelOp::AfterCreate) {
        // The center's sound object, right after the game sound system, which owns it.
        static_cast<sQelSound*>(system)->createSoundCenter();
        return true;
    }
    if (strcmp(name, "sQelSystem") == 0) {
        auto* flow = static_cast<sQelSystem*>(system);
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
    return build;
}

const QelBuild kBuild = makeBuild();

struct Registrar {
    Registrar() { QelBuild::set(&kBuild); }
} sRegistrar;

}  // namespace
