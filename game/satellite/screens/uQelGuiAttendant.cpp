/*
 * Builds the call panel and, as a separate unit, the credit counter drawn one priority above it.
 * setup() stores the record and startup() reads it once to build both units. The counter is held
 * through a link and killed along with the panel, from kill() or from the destructor.
 */
#include "game/satellite/screens/uQelGuiAttendant.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUICounter.h"

VX_DTI_DEFINE(uQelGuiAttendant, uExtGUI, 0);

uQelGuiAttendant::~uQelGuiAttendant() {
    if (cUnit* c = mCounter.get()) c->kill();
}

// Divides by ten until one digit is left, so 0 still gives 1. 1234 takes three passes and gives 4.
u32 uQelGuiAttendant::shownDigits(u32 credit) {
    u32 shown = credit > kShownMax ? kShownMax : credit;
    u32 digits = 1;
    while (shown >= 10) {
        shown /= 10;
        ++digits;
    }
    return digits;
}

void uQelGuiAttendant::setup(const Params& p) {
    mDrawViewMask = p.mDrawView;
    mStation = p.mStation;
    mCredit = p.mCredit;
    mPosition = p.mPosition;
    mOffset = p.mOffset;
    mKind = p.mKind;
}

void uQelGuiAttendant::startup() {
    uExtGUI::startup();
    rGUI* base = loadGuiResource(kBaseLayout);  // resident with the common archives; a miss ends the program
    setResource(base);
    base->release();
    setDrawView(mDrawViewMask);
    setScreenLayer(kScreenLayer);
    setPriority(kPriority);
    static constexpr s32 kLook[3] = {10020, 10021, 10022};
    // Kinds 0 to 2 pick 10020 to 10022; the default -1 would index outside the table, so no look
    // is played.
    if (mKind >= 0 && mKind <= 2) playPart(findAnimationPart("insanm"), kLook[mKind], true);
    const VxVector4 at = vxAdd(mPosition, mOffset);
    setPosition(at.x, at.y, at.z);

    rGUI* number = loadGuiResource(kNumberLayout);
    auto* counter = new uExtGUICounter();
    counter->setResource(number);
    number->release();
    counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
    counter->setDigitStyle(static_cast<s32>(shownDigits(mCredit)));
    counter->setValue(mCredit > kShownMax ? kShownMax : mCredit);
    counter->setDrawView(mDrawViewMask);
    counter->setScreenLayer(kScreenLayer);
    counter->setPriority(kPriority + 1);
    sUnit* units = sUnit::getInstance();
    const u64 group = u64{1} << ((mStation & 1) ? 19 : 18);
    // A counter that was not added has no other owner and is deleted below.
    if (units && units->addUnit(kMoveLine, counter, group)) {
        mCounter = counter;
        counter->open();
    } else {
        delete counter;
    }
}

void uQelGuiAttendant::move() {
    uExtGUI::move();
    mOpened = true;
    if (mCloseRequest) mClosed = true;
}

void uQelGuiAttendant::kill() {
    if (cUnit* c = mCounter.get()) c->kill();
    mCounter = nullptr;
    uExtGUI::kill();
}
