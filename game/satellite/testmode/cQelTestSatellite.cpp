/*
 * Steps one station through its test mode and owns the background, the four buttons and a stack of
 * pages. update() turns the current page's open or close request into pushPage() or popPage(), and
 * an empty stack leads to leave(). Units run on the unit system's lines while the pointers stay
 * here, and each pointer is cleared once its unit is dropped. Hardware, sound and shared data are
 * reached through services() alone, and setStation() has to come first because update() does
 * nothing for a negative station.
 */
#include "game/satellite/testmode/cQelTestSatellite.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/sQelTestSatellite.h"
#include "game/satellite/testmode/uQelTestGui.h"
#include "game/satellite/testmode/uQelTestTopMenu.h"

VX_DTI_DEFINE(cQelTestSatellite, VxObject, 0);

namespace {

// The on-screen buttons: switch and position on the station's screen.
struct ButtonPlace {
    s32 mSw, mX, mY;
};
// A two by two grid with columns 164 apart and rows 160 apart. Entry i becomes mpButton[i] and its
// switch equals i, so getButton(n) gives the button of switch n.
constexpr ButtonPlace kButtons[4] = {{0, 990, 342}, {1, 1154, 342}, {2, 990, 502}, {3, 1154, 502}};

// Returns false without a unit system. The callers here ignore that, since dropUnit() later
// decides by the unit's own state.
bool addToLine(u32 line, cUnit* unit) {
    sUnit* units = sUnit::getInstance();
    return units && units->addUnit(line, unit, 0);
}

// A unit the controller let go of: killed when it is on a line (the unit
// system deletes it), else deleted here.
void dropUnit(cUnit* unit) {
    // Null is normal: the destructor passes empty slots when the station is not in test mode.
    if (!unit) return;
    if (unit->isOnLine())
        unit->kill();
    else
        delete unit;
}

}  // namespace

cQelTestSatellite::cQelTestSatellite() = default;

cQelTestSatellite::~cQelTestSatellite() {
    dropUnit(mpGuiBase);
    mpGuiBase = nullptr;
    for (uQelTestGuiButton*& b : mpButton) {
        dropUnit(b);
        b = nullptr;
    }
    for (uQelTestMenuBase*& p : mpPage) {
        dropUnit(p);
        p = nullptr;
    }
}

void cQelTestSatellite::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_S32>(this, "サテライト", &mStation);
    list->addMember<VX_TYPE_BOOL>(this, "テストモード中", &mInTest);
    list->addMember<VX_TYPE_U32>(this, "ツリー位置", &mDepth);
}

cQelTestServices& cQelTestSatellite::services() const {
    // A set object wins, then the one of the test system, then a static default, so the returned
    // reference stays valid after the call.
    if (mpServices) return *mpServices;
    static cQelTestServices sDefault;
    sQelTestSatellite* s = sQelTestSatellite::getInstance();
    return s ? s->getServices() : sDefault;
}

void cQelTestSatellite::setStation(s32 station, u32 layer) {
    mStation = station;
    mLayer = layer;
}

bool cQelTestSatellite::pushPage(uQelTestMenuBase* page) {
    // With kMaxPages at 8, a push at depth 6 gives 7 and a push at depth 7 is refused, so
    // mpPage[7] stays null.
    if (!page || mDepth + 1 >= kMaxPages) return false;
    uQelTestMenuBase* parent = getCurrentPage();
    if (parent) {
        // The parent keeps its state but is neither moved nor drawn.
        if (sUnit* units = sUnit::getInstance()) units->unlinkUnit(parent);
    }
    mpPage[mDepth] = page;
    addToLine(kPageLine, page);
    page->setPlacement(mLayer, mStation, 0, 0, kPagePriority);
    page->initPage();
    // A request left standing would make update() open the page again as soon as the parent became
    // current.
    if (parent) parent->clearOpenRequest();
    ++mDepth;
    return true;
}

bool cQelTestSatellite::popPage() {
    if (mDepth == 0) return false;
    uQelTestMenuBase* page = mpPage[mDepth - 1];
    mpPage[mDepth - 1] = nullptr;
    dropUnit(page);
    --mDepth;
    // The resumed parent goes back on its line without initPage(), so it continues with the state
    // it had. After the last page there is none to resume.
    if (uQelTestMenuBase* resumed = getCurrentPage()) addToLine(kPageLine, resumed);
    return true;
}

void cQelTestSatellite::setBackground(s32 pattern) {
    if (!mpGuiBase) return;
    // One pattern is remembered, so each call replaces the value that restoreBackground(-1)
    // returns to.
    mSavedPattern = mpGuiBase->getPattern();
    mpGuiBase->setPattern(pattern);
}

void cQelTestSatellite::restoreBackground(s32 pattern) {
    if (!mpGuiBase) return;
    mpGuiBase->setPattern(pattern == -1 ? mSavedPattern : pattern);
}

void cQelTestSatellite::update() {
    if (mStation < 0) return;
    switch (mState) {
        case eState::Idle:
            if (!services().isTestEntryPressed(mStation)) return;
            mpGuiBase = new uQelTestGuiBase();
            mpGuiBase->setup(mLayer, mStation, 0);
            addToLine(kGuiLine, mpGuiBase);
            for (u32 i = 0; i < 4; ++i) {
                auto* b = new uQelTestGuiButton();
                b->setup(mLayer, mStation, 0, kButtons[i].mSw, kButtons[i].mX, kButtons[i].mY);
                addToLine(kGuiLine, b);
                mpButton[i] = b;
            }
            mState = eState::Starting;
            return;
        case eState::Starting:
            if (!mpGuiBase || !mpGuiBase->isActive()) return;
            enter();
            return;
        case eState::Running:
            if (uQelTestMenuBase* page = getCurrentPage()) {
                // One request is handled per update, and opening goes before closing.
                if (page->isOpenRequested())
                    pushPage(page->getRequestedPage());
                else if (page->isCloseRequested())
                    popPage();
            }
            // Checked after the pop, so closing the last page ends test mode within the same
            // update.
            if (mDepth == 0) leave();
            return;
    }
}

void cQelTestSatellite::enter() {
    auto* top = new uQelTestTopMenu();
    top->setPlacement(mLayer, mStation, 0, 0, kPagePriority);
    top->initPage();
    mpPage[0] = top;
    mDepth = 1;
    addToLine(kPageLine, top);
    mInTest = true;

    cQelTestServices& s = services();
    s.setTouchMode(mStation, 2);
    s.setTestMode(mStation, true);
    s.setCoinBlockerTestControl(mStation, true);
    s.setCoinBlocker(mStation, true);
    s.setMedalBlockerTestControl(mStation, true);
    s.setMedalBlocker(mStation, true);
    s.setPayoutLamp(mStation, 0);
    // A station without a data block still enters test mode; just the link flag is skipped.
    if (cQelDataSatellite* data = s.getSeatData(mStation)) data->setLinkFlag(kTestLinkFlag, true);
    mState = eState::Running;
}

// Runs with the page stack already empty, so it drops the background and buttons but no pages.
// Back in Idle, the next press builds new ones.
void cQelTestSatellite::leave() {
    mInTest = false;
    dropUnit(mpGuiBase);
    mpGuiBase = nullptr;
    for (uQelTestGuiButton*& b : mpButton) {
        dropUnit(b);
        b = nullptr;
    }
    cQelTestServices& s = services();
    s.setTouchMode(mStation, 0);
    s.setTestMode(mStation, false);
    s.setCoinBlockerTestControl(mStation, false);
    s.setMedalBlockerTestControl(mStation, false);
    if (cQelDataSatellite* data = s.getSeatData(mStation)) data->setLinkFlag(kTestLinkFlag, false);
    mState = eState::Idle;
}
