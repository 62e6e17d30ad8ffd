/*
 * Plays a notice as four steps driven by move: a dim display opens, two copies of one layout open
 * after it, they close, and the unit waits to be dismissed. startup makes the displays but opens
 * only the dim. The timed steps share mFrames, which is zero at the start of each. A display that
 * could not be made does not hold a step up.
 */
#include "game/center/roulette/uQelRouletteDraskGeneration.h"

#include "engine/gui/rGUI.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(uQelRouletteDraskGeneration, cUnit, 0);

namespace roulette_drask {
constexpr u32 kLine = 13;
constexpr f32 kTurn[2] = {90.0f, 270.0f};

uExtGUIInstantDisp* makeDisplay(cUnit* parent, rGUI* layout, u32 priority) {
    auto* d = new uExtGUIInstantDisp();
    d->setResource(layout);
    d->setPriority(priority);
    d->setScreenLayer(30);
    d->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    d->setParts("insanm");
    return qelCenterUnits::addChild(parent, d, kLine) ? d : nullptr;
}
}  // namespace roulette_drask

using namespace roulette_drask;

uQelRouletteDraskGeneration::~uQelRouletteDraskGeneration() = default;

void uQelRouletteDraskGeneration::kill() {
    qelCenterUnits::killAll(mNotice, 2);
    if (cUnit* u = mDim.get()) u->kill();
    cUnit::kill();
}

void uQelRouletteDraskGeneration::startup() {
    if (rGUI* layout = qelCenterUnits::findLayout(kLayout)) {
        for (u32 i = 0; i < 2; ++i)
            if (uExtGUIInstantDisp* d = makeDisplay(this, layout, kNoticePriority)) {
                qelCenterUnits::turnObject(d, "Null_rot", kTurn[i]);
                mNotice[i] = d;
            }
        // Given back only after both copies have been set up from it.
        layout->release();
    }
    if (rGUI* dim = qelCenterUnits::findLayout(kDimLayout)) {
        if (uExtGUIInstantDisp* d = makeDisplay(this, dim, kDimPriority)) {
            d->open();
            mDim = d;
        }
        dim->release();
    }
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(16);
}

void uQelRouletteDraskGeneration::move() {
    using qelCenterUnits::displayOf;
    uExtGUIInstantDisp* first = displayOf(mNotice[0]);
    switch (mStep) {
        case Step::Dim: {
            const uExtGUIInstantDisp* dim = displayOf(mDim);
            if (dim && !dim->isOpen()) return;
            // Counting starts once the dim is open, or at once without it. With no layouts at all
            // the unit reaches Gone on move 111: 20 moves here, 90 shown and 1 to close.
            if (++mFrames < kOpenDelay) return;
            for (UnitLink& n : mNotice)
                if (uExtGUIInstantDisp* d = displayOf(n)) d->open();
            mFrames = 0;
            mStep = Step::Shown;
            return;
        }
        case Step::Shown:
            // Only the first copy is tested, here and in Closing; both get their open and close
            // calls in the same frame.
            if (first && !first->isOpen()) return;
            if (++mFrames < kShownFrames) return;
            for (UnitLink& n : mNotice)
                if (uExtGUIInstantDisp* d = displayOf(n)) d->close();
            mStep = Step::Closing;
            return;
        case Step::Closing:
            if (first && !first->isClosed()) return;
            qelCenterUnits::killAll(mNotice, 2);
            mNotice[0] = nullptr;
            mNotice[1] = nullptr;
            mFrames = 0;
            mStep = Step::Gone;
            return;
        case Step::Gone:
            // mDismiss is never cleared, so a dismissal that comes during an earlier step is kept
            // and acted on here.
            if (!mDismiss) return;
            if (++mFrames >= kDismissFrames) kill();
            return;
    }
}
