#pragma once
// The development and exhibition pages: the debug menu, the page that sets
// every volume of the cabinet at once, an emergency page, the trade-show
// menu and the page that moves the station's piece to the goal of the dice
// board. No page opens the two menus; they can be created by class name.

#include "game/satellite/testmode/uQelTestMenuBase.h"

// The common frame: DOWN, UP, CANCEL or RETURN; ENTER on another visible
// row calls choose.
class uQelTestDebugPage : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestDebugPage)

public:
    void drawPage() override;
    void updatePage() override;

protected:
    virtual const char* title() const { return ""; }
    virtual cQelTestItem* items() const { return nullptr; }
    virtual void choose(s32 row) { (void)row; }
    // Rewrites the visible flags of the rows before they are drawn.
    virtual void updateRows() {}
};

class uQelTestDebugMenu : public uQelTestDebugPage {
    VX_DTI_DECLARE(uQelTestDebugMenu)

protected:
    const char* title() const override { return "[DEBUG MENU]"; }
    cQelTestItem* items() const override;
    void choose(s32 row) override;
};

class uQelTestExpoMenu : public uQelTestDebugPage {
    VX_DTI_DECLARE(uQelTestExpoMenu)

protected:
    const char* title() const override { return "[EXPO MENU]"; }
    cQelTestItem* items() const override;
    void choose(s32 row) override;
};

class uQelTestDebugSoundSetAll : public uQelTestDebugPage {
    VX_DTI_DECLARE(uQelTestDebugSoundSetAll)

public:
    // Every center and station volume to the level.
    static void setAll(cQelTestServices& services, u8 level);

protected:
    const char* title() const override { return "[SOUND SET ALL]"; }
    cQelTestItem* items() const override;
    void choose(s32 row) override;
};

class uQelTestDebugEmergencyEnable : public uQelTestDebugPage {
    VX_DTI_DECLARE(uQelTestDebugEmergencyEnable)

public:
    bool isEnabled() const { return mEnabled; }

protected:
    const char* title() const override { return "[EMERGENCY]"; }
    cQelTestItem* items() const override { return const_cast<cQelTestItem*>(mRows); }
    void choose(s32 row) override;
    void updateRows() override;

private:
    bool mEnabled = false;
    cQelTestItem mRows[3] = {};
    bool mBuilt = false;
};

class uQelTestDebugTobinGoalMove : public uQelTestDebugPage {
    VX_DTI_DECLARE(uQelTestDebugTobinGoalMove)

protected:
    const char* title() const override { return "[TOBIN GOAL MOVE]"; }
    cQelTestItem* items() const override { return const_cast<cQelTestItem*>(mRows); }
    void choose(s32 row) override;
    void updateRows() override;

private:
    cQelTestItem mRows[3] = {};
    bool mBuilt = false;
};
