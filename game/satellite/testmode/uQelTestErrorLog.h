#pragma once
// The error log pages: the last forty errors of the station or of the
// center, newest first, ten to a page.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestErrorMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestErrorMenu)

public:
    void drawPage() override;
    void updatePage() override;
};

class uQelTestErrorSat : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestErrorSat)

public:
    static constexpr s32 kPages = 4;

    void drawPage() override;
    void updatePage() override;
    s32 getLogPage() const { return mLogPage; }

protected:
    virtual bool isCenter() const { return false; }

    s32 mLogPage = 0;
};

class uQelTestErrorCen : public uQelTestErrorSat {
    VX_DTI_DECLARE(uQelTestErrorCen)

protected:
    bool isCenter() const override { return true; }
};
