/*
 * Looks an icon's class up in a table that says when its end flag rises and what its arrival does.
 * A static initialiser installs the step in the shared icon class, so no other code has to call
 * for it. The step returns false, with the icon untouched, for a class without a row.
 */
#include "game/center/screens/QelCenterFlyingIcons.h"

#include "game/common/uQelEffectGUI.h"

namespace center_flying_icons {

// When the end flag goes up: at arrival, at the flight's end, or at the
// flight's end only while not yet arrived.
enum class EndAt : u8 { ARRIVAL, FLIGHT_END, FLIGHT_END_IN_FLIGHT };
// What arrival does.
enum class OnArrival : u8 { HIDE, KILL, HIDE_THEN_KILL };

struct Row {
    const VxDTI* mClass;
    EndAt mEnd;
    OnArrival mArrival;
};

const Row kRows[] = {
    {&uQelEffectGUIGetDice::DTI, EndAt::ARRIVAL, OnArrival::HIDE},
    {&uQelEffectGUIGetDiceExtra::DTI, EndAt::ARRIVAL, OnArrival::HIDE},
    {&uQelEffectGUIGetDicePremium::DTI, EndAt::ARRIVAL, OnArrival::HIDE},
    {&uQelEffectGUIGetDiceWinners::DTI, EndAt::ARRIVAL, OnArrival::HIDE},
    {&uQelEffectGUIGetDiceMiniGame::DTI, EndAt::FLIGHT_END, OnArrival::HIDE},
    {&uQelEffectGUIGetJpFromBoss::DTI, EndAt::FLIGHT_END_IN_FLIGHT, OnArrival::KILL},
    {&uQelEffectGUIGetLittleStar::DTI, EndAt::FLIGHT_END, OnArrival::HIDE_THEN_KILL},
};

// Classes are compared by the address of their type record, so a class derived from a listed one
// needs a row of its own.
const Row* rowOf(const VxDTI* cls) {
    for (const Row& row : kRows)
        if (row.mClass == cls) return &row;
    return nullptr;
}

}  // namespace center_flying_icons

bool qelCenterIconStep(uQelEffectShootBase& icon) {
    using namespace center_flying_icons;
    const Row* row = rowOf(icon.getDTI());
    if (!row) return false;
    const bool arrived = icon.isArrived();
    // With FLIGHT_END_IN_FLIGHT, an icon whose arrival and flight end are first seen in the same
    // step gets no end flag from here.
    const bool end = row->mEnd == EndAt::ARRIVAL ? arrived
        : row->mEnd == EndAt::FLIGHT_END         ? icon.isFlightEnd()
                                                 : !arrived && icon.isFlightEnd();
    if (end && !icon.isDone()) icon.markDone();
    if (!arrived) return true;
    // The two tests work by exclusion, so HIDE_THEN_KILL passes both: drawing goes off first, then
    // the unit is killed.
    if (row->mArrival != OnArrival::KILL) icon.setDraw(false);
    if (row->mArrival != OnArrival::HIDE) icon.kill();
    return true;
}

namespace center_flying_icons {
const bool kCenterIconStepSet = [] {
    uQelEffectShootBase::sProgram.mStep = &qelCenterIconStep;
    return true;
}();
}  // namespace center_flying_icons
