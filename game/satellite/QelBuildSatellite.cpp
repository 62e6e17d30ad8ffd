// The satellite program's build record: its settings folder, the display
// switches, 30 frames a second and its display defaults.

#include "game/common/QelBuild.h"

namespace {

const QelBuild kBuild{};

struct Registrar {
    Registrar() { QelBuild::set(&kBuild); }
} sRegistrar;

}  // namespace
