#pragma once
// What the mechanics ask of a player station: to hold it while its hopper
// pays or its attendant call runs and to release it again, and to write
// what its log has not yet told before medals are counted into its credit.
// The station's game control answers it. Frame thread only.

class cQelMechaSeat {
public:
    virtual void holdForAttendant() = 0;
    virtual void holdForPayout() = 0;
    virtual void releaseAttendant() = 0;
    virtual void releasePayout() = 0;
    virtual void logEvents() = 0;

protected:
    virtual ~cQelMechaSeat() = default;
};
