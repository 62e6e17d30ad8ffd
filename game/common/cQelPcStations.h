#pragma once
// The two stations a PC serves, which the record groups check a station's
// entries against. The satellite's common data gives them; the center has
// none. Read on the frame thread.

#include "engine/base/VxTypes.h"

class cQelPcStations {
public:
    virtual ~cQelPcStations() = default;

    virtual u32 getStationA() const = 0;
    virtual u32 getStationB() const = 0;
};
