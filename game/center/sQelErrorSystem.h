#pragma once
// The center's error system, so far only what the link needs: the errors
// raised through raiseError, a network error once per distinct index in a
// row. Frame thread.

#include <vector>

#include "engine/core/cSystem.h"

class sQelErrorSystem : public cSystem {
    VX_DTI_DECLARE(sQelErrorSystem)

public:
    sQelErrorSystem();
    ~sQelErrorSystem() override;

    // The live error system, or null while none exists.
    static sQelErrorSystem* getInstance() { return sInstance; }

    // Raises the error table row. Row 0 does nothing; a network row
    // equal to the last network row raised does nothing.
    void raiseError(u32 row);
    // A row of the error table whose code is a network error's.
    static bool isNetworkRow(u32 row);

    // The rows raised, oldest first.
    const std::vector<u32>& getRaised() const { return mRaised; }
    u32 getLastNetworkError() const { return mLastNetworkError; }

    // A system error holds the boot: a network row (51-58) or a board port
    // row (62, 63). The clock-battery row (64) is none.
    bool hasSystemError() const;
    // The mechanics report an error now.
    bool hasMechaError() const;

    // Set by the game flow: the system runs, the link data exist, the error
    // dialog may show, the game runs.
    u8 mActive = 0;
    u8 mLinked = 0;
    u8 mDialogEnabled = 0;
    u8 mRunning = 0;

private:
    static sQelErrorSystem* sInstance;
    std::vector<u32> mRaised;
    u32 mLastNetworkError = 0;
};
