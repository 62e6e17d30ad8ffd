#pragma once
// The error rows the center's records raise and clear (the backup memory's
// faults). The error system answers it while it lives; without one the rows
// go unreported. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelRecordErrors {
public:
    // The live error system, or null while none exists.
    static cQelRecordErrors* getInstance() { return spInstance; }

    virtual void raiseError(u32 row) = 0;
    virtual void clearPlainError(u32 row) = 0;

    cQelRecordErrors(const cQelRecordErrors&) = delete;
    cQelRecordErrors& operator=(const cQelRecordErrors&) = delete;

protected:
    cQelRecordErrors();
    virtual ~cQelRecordErrors();

private:
    static cQelRecordErrors* spInstance;
};
