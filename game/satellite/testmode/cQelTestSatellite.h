#pragma once
// One station's test mode: waits for the station's TEST/ENTER button, puts
// the station into test mode (background, on-screen buttons, top menu,
// blockers closed under test control, the link's test flag), runs the
// stack of test pages until the last one closes and then gives the station
// back to the game. Frame thread only.

#include "engine/core/VxObject.h"

class cQelTestServices;
class uQelTestGuiBase;
class uQelTestGuiButton;
class uQelTestMenuBase;

class cQelTestSatellite : public VxObject {
    VX_DTI_DECLARE(cQelTestSatellite)

public:
    static constexpr u32 kMaxPages = 8;
    static constexpr u32 kMaxOpen = 7;
    static constexpr u32 kPageLine = 5;
    static constexpr u32 kGuiLine = 4;
    static constexpr u32 kDialogLine = 6;
    static constexpr s32 kPagePriority = 16;
    // The link flag of a station in test mode.
    static constexpr u32 kTestLinkFlag = 4;

    // Idle until the test switch; Starting while the background opens;
    // Running while pages are open.
    enum class eState : s32 { Idle, Starting, Running };

    cQelTestSatellite();
    ~cQelTestSatellite() override;

    void registerProperties(VxPropertyList* list) override;

    void setStation(s32 station, u32 layer);
    // The outside the controller works on (not owned; null: the default).
    void setServices(cQelTestServices* services) { mpServices = services; }

    void update();
    bool pushPage(uQelTestMenuBase* page);
    bool popPage();
    void setBackground(s32 pattern);
    void restoreBackground(s32 pattern);
    uQelTestGuiButton* getButton(u32 n) const { return n < 4 ? mpButton[n] : nullptr; }

    s32 getStation() const { return mStation; }
    u32 getLayer() const { return mLayer; }
    eState getState() const { return mState; }
    bool isInTest() const { return mInTest; }
    u32 getDepth() const { return mDepth; }
    uQelTestMenuBase* getPage(u32 i) const { return i < kMaxPages ? mpPage[i] : nullptr; }
    uQelTestMenuBase* getCurrentPage() const { return mDepth ? mpPage[mDepth - 1] : nullptr; }
    uQelTestGuiBase* getGuiBase() const { return mpGuiBase; }
    s32 getSavedPattern() const { return mSavedPattern; }

private:
    cQelTestServices& services() const;
    void enter();
    void leave();

    s32 mStation = -1;
    u32 mLayer = 0;
    eState mState = eState::Idle;
    bool mInTest = false;
    s32 mSavedPattern = 0;
    uQelTestGuiBase* mpGuiBase = nullptr;
    uQelTestGuiButton* mpButton[4] = {};
    uQelTestMenuBase* mpPage[kMaxPages] = {};
    u32 mDepth = 0;
    cQelTestServices* mpServices = nullptr;
};
