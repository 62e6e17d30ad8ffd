/*
 * Builds and removes the displays of a minigame's messages, each held through a link that may be
 * empty. Paths go into a shared static table first, startup turns them into layouts, and only then
 * can the main and number displays be built. The game-end notice needs none of these layouts. The
 * closed queries count an empty link as closed, so a caller waiting on a part that was not built
 * can go on.
 */
#include "game/satellite/minigames/uQelMinigameNotice2.h"

#include <string>

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

VX_DTI_DEFINE(uQelMinigameNotice2, cUnit, 0);

namespace {

std::string sLayoutPath[uQelMinigameNotice2::kLayouts];

bool minigameNotice2ClosedOrGone(const UnitLink& link) {
    auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
    return !d || d->getPhase() == uExtGUIInstantDisp::PHASE_CLOSED;
}

// Acts only on a display that has its resource and is open; a close requested before that is
// dropped, not remembered.
void closeShown(const UnitLink& link) {
    auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
    if (d && d->getResource() && d->isOpen()) d->close();
}

}  // namespace

void uQelMinigameNotice2::setLayoutPath(u32 index, const char* path) {
    if (index < kLayouts) sLayoutPath[index] = path ? path : "";
}

uQelMinigameNotice2::~uQelMinigameNotice2() {
    // The displays are killed before the layouts they were built from are released.
    cQelMinigameObject::killLink(mMain);
    cQelMinigameObject::killLink(mSecond);
    cQelMinigameObject::killLink(mGameEnd);
    cQelMinigameObject::killLink(mNumber);
    for (rGUI*& l : mpLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMinigameNotice2::startup() {
    cUnit::startup();
    // Each notice takes the paths set for it and leaves the table empty, so
    // that no later notice of another game loads them.
    for (u32 i = 0; i < kLayouts; ++i) {
        // A slot that already holds a layout keeps it, but its path is cleared all the same.
        if (!sLayoutPath[i].empty() && !mpLayout[i]) mpLayout[i] = uExtGUI::loadGuiResource(sLayoutPath[i].c_str());
        sLayoutPath[i].clear();
    }
}

uExtGUIInstantDisp* uQelMinigameNotice2::getMain() const {
    return cQelMinigameObject::linked<uExtGUIInstantDisp>(mMain);
}
uExtGUICounterPlus* uQelMinigameNotice2::getNumber() const {
    return cQelMinigameObject::linked<uExtGUICounterPlus>(mNumber);
}

void uQelMinigameNotice2::openMain(s32 kind) {
    cQelMinigameObject::killLink(mMain);
    if (!mpLayout[0]) return;
    // Kind 3 gives priority 2003 and item 10023; kind 9 is out of range and falls back to 2000 and
    // 10020.
    const s32 look = kind >= 1 && kind <= 8 ? kind : 0;
    auto* d = new uExtGUIInstantDisp();
    if (!cQelMinigameObject::addDisplay(mMain, d, mpLayout[0], 2000 + static_cast<u32>(look), 20, getDrawView(),
                                        kMoveLine, getUnitGroup()))
        return;
    d->setParts("insmlt");
    d->findItemInParts("setmlt", 10020 + look);
    d->open();
}

void uQelMinigameNotice2::closeMain() { closeShown(mMain); }
void uQelMinigameNotice2::closeNumber() { closeShown(mNumber); }
void uQelMinigameNotice2::killMain() { cQelMinigameObject::killLink(mMain); }
void uQelMinigameNotice2::killNumber() { cQelMinigameObject::killLink(mNumber); }
bool uQelMinigameNotice2::isMainClosed() const { return minigameNotice2ClosedOrGone(mMain); }
bool uQelMinigameNotice2::isNumberClosed() const { return minigameNotice2ClosedOrGone(mNumber); }
bool uQelMinigameNotice2::isGameEndClosed() const { return minigameNotice2ClosedOrGone(mGameEnd); }
bool uQelMinigameNotice2::isSecondClosed() const { return minigameNotice2ClosedOrGone(mSecond); }

bool uQelMinigameNotice2::isNumberOpen() const {
    auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(mNumber);
    return d && d->isOpen();
}

void uQelMinigameNotice2::showNumber(u32 value, const char* partA, const char* partB, bool hideForOne) {
    // A display that has closed is replaced by a new one, while one not yet closed is reused and
    // only takes the new value. The link is tested first because an empty one also counts as
    // closed.
    if (mNumber.get() && isNumberClosed()) cQelMinigameObject::killLink(mNumber);
    auto* counter = getNumber();
    if (!counter && mpLayout[1]) {
        counter = new uExtGUICounterPlus();
        if (cQelMinigameObject::addDisplay(mNumber, counter, mpLayout[1], 1000, 30, getDrawView(), kMoveLine,
                                           getUnitGroup())) {
            counter->setParts(partA, partB);
            counter->setNumberParts("setnum", "insnum_1", "insnum_2");
            counter->open();
        } else {
            counter = nullptr;
        }
    }
    if (!counter) return;
    counter->setDigitStyle(cQelMinigameObject::digitsOf(value));
    counter->setValue(value);
    // The switch is set for other values too, so going from 1 to 2 on the same display shows it
    // again.
    if (hideForOne) counter->setDisplaySwitch(value != 1);
}

void uQelMinigameNotice2::showGameEnd() {
    cQelMinigameObject::killLink(mGameEnd);
    auto* notice = new uQelNoticeGameEnd();
    notice->setDrawView(getDrawView());
    notice->setSize(1);
    sUnit* units = sUnit::getInstance();
    // Until the unit list accepts the notice it belongs to this method, which therefore deletes it
    // on failure and links it only on success.
    if (!units || !units->addUnit(kMoveLine, notice, getUnitGroup())) {
        delete notice;
        return;
    }
    mGameEnd = notice;
}
