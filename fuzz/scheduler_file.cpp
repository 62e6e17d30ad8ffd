// The timeline loader over arbitrary bytes. A file it accepts must play in a
// scheduler unit: a few steps forward and back, the marker operations and
// the lookups; then everything is given back.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sUnit* units = [] {
        auto* u = new sUnit(8, 8);
        u->initNames();
        return u;
    }();
    if (size > 0xFFFFFFFFu) return 0;
    auto* timeline = new rScheduler;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (timeline->load(&in)) {
        uScheduler unit;
        unit.setScheduler(timeline);
        unit.setPause(false);
        for (int frame = 0; frame < 6; ++frame) unit.move();
        unit.mSpeed = -2.5f;
        for (int frame = 0; frame < 4; ++frame) unit.move();
        unit.setMarkerNo(1);
        unit.setMarkerFrame(3.0f);
        unit.getMarkerFrame();
        unit.findTrackByName(nullptr, "a");
        unit.setScheduler(nullptr);
        units->deleteAllUnits();
    } else if (timeline->getTrackNum() != 0) {
        abort();  // a refused file keeps nothing
    }
    timeline->release();
    return 0;
}
