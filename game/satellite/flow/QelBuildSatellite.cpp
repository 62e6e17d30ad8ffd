// The satellite program's build record: its settings folder, the display
// switches, 30 frames a second, its display defaults and the operations of
// its own systems in the shared system table.

#include "game/common/QelBuild.h"
#include "game/common/QelSystemTable.h"
#include "game/common/sQelSound.h"
#include "game/satellite/flow/sQelSystem.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

namespace {

// The program's own systems by their class records.
bool operateSatellite(cSystem* system, QelOp op, sQelMain*) {
    if (system->as<sQelSerial>()) {
        switch (op) {
            case QelOp::Early:
            case QelOp::Late:
                return true;  // the board's worker reads and writes
            // The game flow opens the boards after the system archives and
            // starts the mechanics after the boot logo.
            case QelOp::Start: return true;
            default: return false;
        }
    }
    if (auto* sound = system->as<sQelSound>(); sound && op == QelOp::AfterCreate) {
        // The seat sound the game code asks, owned by the game sound system.
        auto* seat = new cQelSoundSatellite();
        seat->reset();
        sound->adoptSeatSound(seat);
        return true;
    }
    if (auto* flow = system->as<sQelSystem>(); flow && op == QelOp::Start) {
        // Right after the serial system: the view control and the link.
        flow->createViewAndLink();
        return true;
    }
    return false;
}

QelBuild makeBuild() {
    QelBuild build;
    build.mpOperate = &operateSatellite;
    build.mpGameFlowClass = &sQelSystem::DTI;
    build.mpBoardsClass = &sQelSerial::DTI;
    return build;
}

const QelBuild kBuild = makeBuild();

struct Registrar {
    Registrar() { QelBuild::set(&kBuild); }
} sRegistrar;

}  // namespace
