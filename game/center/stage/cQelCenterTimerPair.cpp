/*
 * Runs a countdown on two timer units, of which only B is told to count. create() builds both and
 * makes A the child of B; after that counting, remaining time and time-out go through B, while
 * opening, closing and killing go to both. When the pair cannot be made, mMissing lets the waiting
 * queries answer true, so a caller stepping through active, open, timed out and closed passes each
 * wait. kill() returns the object to its state before create().
 */
#include "game/center/stage/cQelCenterTimerPair.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/QelCenterTimers.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/common/uQelCommonTimer.h"

namespace {

constexpr u32 kRedLimit = 5;

uQelCommonTimerBase* timerOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<uQelCommonTimerBase>() : nullptr;
}

uQelCommonGameTimer* newTimer(bool autoCount, u32 seconds, bool visible, u32 views, u64 groups) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    auto* t = new uQelCommonGameTimer();
    t->setup(autoCount, seconds, true, kRedLimit);
    t->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    t->setDrawView(views);
    t->setDisplaySwitch(visible);
    if (!units->addUnit(qelCenterUnits::kLineDisplay, t, groups)) {
        delete t;
        return nullptr;
    }
    return t;
}

}  // namespace

void cQelCenterTimerPair::create(u32 seconds, bool visible, u32 views, u64 groups) {
    kill();
    // Set before the layout check, so that exists() is true for a pair that only stands in.
    mCreated = true;
    const char* path = qelCenterTimerSettings().mLayout[uQelCommonTimerBase::LAYOUT_GAME];
    rGUI* layout = qelCenterUnits::findLayout(path);
    if (!layout) {
        mMissing = true;
        return;
    }
    // The layout was fetched only to learn whether it exists; the pointer is not handed to the
    // timers.
    layout->release();
    uQelCommonGameTimer* b = newTimer(true, seconds, visible, views, groups);
    uQelCommonGameTimer* a = newTimer(false, seconds, visible, views, groups);
    mTimerB = b;
    mTimerA = a;
    if (!b || !a) {
        // Without a unit system there is nothing to count on.
        kill();
        // kill() has just cleared both flags, so they are set again after it; it also removed the
        // one timer that may have been created.
        mCreated = true;
        mMissing = true;
        return;
    }
    b->setChildTimer(a);
}

bool cQelCenterTimerPair::isActive() const {
    if (mMissing) return true;
    const uQelCommonTimerBase* b = getTimerB();
    const uQelCommonTimerBase* a = getTimerA();
    return b && a && b->getState() == cUnit::STATE_ACTIVE && a->getState() == cUnit::STATE_ACTIVE;
}

void cQelCenterTimerPair::open(bool turn) {
    uQelCommonTimerBase* timers[2] = {getTimerB(), getTimerA()};
    const f32 angle[2] = {90.0f, 270.0f};
    for (u32 i = 0; i < 2; ++i) {
        if (!timers[i]) continue;
        if (turn) qelCenterUnits::turnObject(timers[i], "Null_rot", angle[i]);
        timers[i]->open();
    }
}

bool cQelCenterTimerPair::isOpen() const {
    if (mMissing) return true;
    const uQelCommonTimerBase* b = getTimerB();
    const uQelCommonTimerBase* a = getTimerA();
    return b && a && b->isOpen() && a->isOpen();
}

void cQelCenterTimerPair::close() {
    for (uQelCommonTimerBase* t : {getTimerB(), getTimerA()})
        if (t) t->close();
}

// An absent timer counts as closed, so this is true before create() and after kill() too; isOpen()
// is false in both cases.
bool cQelCenterTimerPair::isClosed() const {
    for (const uQelCommonTimerBase* t : {getTimerB(), getTimerA()})
        if (t && !t->isClosed()) return false;
    return true;
}

void cQelCenterTimerPair::kill() {
    for (UnitLink* l : {&mTimerB, &mTimerA}) {
        if (cUnit* u = l->get()) u->kill();
        *l = nullptr;
    }
    mCreated = false;
    mMissing = false;
}

// Timer A is left alone because it was set up without a count of its own.
void cQelCenterTimerPair::setCount(bool on) {
    if (uQelCommonTimerBase* b = getTimerB()) b->setCount(on);
}

u32 cQelCenterTimerPair::getCurrentTime() const {
    const uQelCommonTimerBase* b = getTimerB();
    return b ? b->getCurrentTime() : 0;
}

// Without timer B the time counts as up, even when nothing was created, so the answer means a
// finished count only after create().
bool cQelCenterTimerPair::isTimeOut() const {
    if (mMissing) return true;
    const uQelCommonTimerBase* b = getTimerB();
    return !b || b->isTimeOut();
}

uQelCommonTimerBase* cQelCenterTimerPair::getTimerB() const { return timerOf(mTimerB); }
uQelCommonTimerBase* cQelCenterTimerPair::getTimerA() const { return timerOf(mTimerA); }
