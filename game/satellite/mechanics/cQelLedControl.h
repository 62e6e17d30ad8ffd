#pragma once
// The satellite's lamp board on COM2. For now it holds only the board's
// error state, which the mechanics interface turns into its error number;
// the port, the worker and the lamp patterns come with the lamp board's own
// work. Frame thread only.

#include "engine/core/VxObject.h"

class cQelLedControl : public VxObject {
    VX_DTI_DECLARE(cQelLedControl)

public:
    bool isError() const { return mError; }
    void setError(bool on) { mError = on; }

private:
    bool mError = false;
};
