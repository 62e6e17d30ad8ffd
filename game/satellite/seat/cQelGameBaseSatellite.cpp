#include "game/satellite/seat/cQelGameBaseSatellite.h"

VX_DTI_DEFINE(cQelGameBaseSatellite, cQelGameBase, 0);

namespace {
// Filled in static initialisers: a function-local table is there before the
// first of them runs, whatever the order of the object files.
cQelGameBaseSatellite::Creator* creators() {
    static cQelGameBaseSatellite::Creator table[cQelGameBaseSatellite::MODE_KIND_COUNT] = {};
    return table;
}
}  // namespace

cQelGameBaseSatellite::Creator cQelGameBaseSatellite::setCreator(eModeKind kind, Creator creator) {
    if (kind >= MODE_KIND_COUNT) return nullptr;
    Creator old = creators()[kind];
    creators()[kind] = creator;
    return old;
}

cQelGameBaseSatellite::Creator cQelGameBaseSatellite::getCreator(eModeKind kind) {
    return kind < MODE_KIND_COUNT ? creators()[kind] : nullptr;
}

cQelGameBaseSatellite* cQelGameBaseSatellite::create(eModeKind kind, const cCreateArgs& args) {
    Creator creator = getCreator(kind);
    return creator ? creator(args) : nullptr;
}

void cQelGameBaseSatellite::destroy(cQelGameBaseSatellite*& mode) {
    if (!mode) return;
    mode->end();
    delete mode;
    mode = nullptr;
}
