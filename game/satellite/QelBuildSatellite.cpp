// The satellite program's build record: its settings folder, the display
// switches, 30 frames a second, its display defaults and the operations of
// its own systems in the shared system table.

#include <string.h>

#include "game/common/QelBuild.h"
#include "game/common/QelSystemTable.h"
#include "game/satellite/sQelSerial.h"

namespace {

bool operateSatellite(const char* name, cSystem* system, QelOp op, sQelMain*) {
    if (strcmp(name, "sQelSerial") == 0) {
        auto* serial = static_cast<sQelSerial*>(system);
        switch (op) {
            case QelOp::Early:
            case QelOp::Late: return true;  // the board's worker reads and writes
            case QelOp::Start:
                // Until the game flow opens the boards after the boot archives,
                // they are opened and started with the program.
                serial->openBoards();
                serial->startMechanics();
                return true;
            default: return false;
        }
    }
    return false;
}

QelBuild makeBuild() {
    QelBuild build;
    build.mpOperate = &operateSatellite;
    return build;
}

const QelBuild kBuild = makeBuild();

struct Registrar {
    Registrar() { QelBuild::set(&kBuild); }
} sRegistrar;

}  // namespace
