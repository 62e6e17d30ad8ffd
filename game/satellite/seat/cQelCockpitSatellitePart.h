#pragma once
// Common ground of the cockpit's six parts: the seat, the phase (0 no
// units, 10 shown, anything else on the way) and the cockpit that gives
// the part its services. Each part steps itself once per frame and can be
// put back to phase 0 at once, its units killed. The parts register as
// classes of the cockpit itself; this base has no class record of its own
// and is never made alone.
//
// Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelCockpitSatellite;

class cQelCockpitSatellitePart : public VxObject {
public:
    static constexpr u32 kShown = 10;

    ~cQelCockpitSatellitePart() override;

    // Called by the cockpit right after construction.
    void setCockpit(cQelCockpitSatellite* cockpit, u32 seat) { mpCockpit = cockpit, m_uiSeat = seat; }
    virtual void update() {}
    // Kills the part's units and goes back to phase 0.
    virtual void reset() { m_uiPhase = 0; }

    u32 getPhase() const { return m_uiPhase; }
    void setPhase(u32 phase) { m_uiPhase = phase; }
    u32 getSeat() const { return m_uiSeat; }

protected:
    cQelCockpitSatellitePart() = default;
    static void killLink(UnitLink& link);
    // The number of a part's own named phase.
    template <class E>
    static constexpr u32 phaseOf(E e) {
        return static_cast<u32>(e);
    }

    cQelCockpitSatellite* mpCockpit = nullptr;
    u32 m_uiSeat = 0;
    u32 m_uiPhase = 0;
};
