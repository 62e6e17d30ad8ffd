// The cash entry list's own classes, made by name as the program registers
// them: the display that keeps a close asked for while it opens, and the
// highlight looks of the scrolling lines.

#include <gtest/gtest.h>

#include <memory>

#include "game/satellite/station/cQelCashEntry.h"
#include "game/satellite/station/cQelCashEntryOddsLine.h"
#include "game/satellite/station/uQelCashEntryGUIDisp.h"
#include "game/satellite/station/uQelGUICashScroll.h"
#include "game/satellite/station/uQelGUICashScrollCounter.h"
#include "testing/WidgetLayout.h"

namespace cash_entry_widgets_test {

using namespace widget_test;

// Builds the cash entry widgets through the class registry, binds them to a small layout and
// checks the phase or the sequence number their parts play. Each widget is made by name, bound,
// given its parts and only then opened or highlighted. Frames run only where a test waits for a
// phase; the looks are read straight after the call.
class CashEntryWidgets : public WidgetTest {};

// Answers null both for an unregistered name and for an object of another class, so a caller's
// null check covers both. The caller owns the result.
template <class T>
std::unique_ptr<T> made(const char* name) {
    const VxDTI* dti = VxDTI::findByName(name);
    if (!dti) return nullptr;
    VxObject* o = dti->newInstance();
    T* t = o ? o->as<T>() : nullptr;
    // An object that is not a T would have no owner from here on, so it is deleted before null is
    // returned.
    if (!t) delete o;
    return std::unique_ptr<T>(t);
}

// The tests pass these names to setParts and setNumberParts, so a name changed here must change
// there too.
LayoutDesc lineSpec() {
    LayoutDesc s;
    s.mParts = {"insanm", "insnum_1", "insnum_2"};
    s.mItems = {"setnum"};
    return s;
}

TEST_F(CashEntryWidgets, ACloseAskedForWhileOpeningFollowsOnceShown) {
    std::unique_ptr<uQelCashEntryGUIDisp> d = made<uQelCashEntryGUIDisp>("uQelCashEntryGUIDisp");
    ASSERT_NE(d, nullptr);
    bind(*d, lineSpec());
    d->setParts("insanm");
    d->open();
    ASSERT_TRUE(d->isOpening());
    // The request leaves the opening phase running and only sets the pending flag; the flag is
    // cleared by the time closing begins.
    d->requestClose();
    EXPECT_TRUE(d->isClosePending());
    EXPECT_TRUE(d->isOpening());
    until(*d, [&] { return d->getPhase() == uExtGUIInstantDisp::PHASE_CLOSING; });
    EXPECT_EQ(d->getPhase(), uExtGUIInstantDisp::PHASE_CLOSING);
    EXPECT_FALSE(d->isClosePending());
    until(*d, [&] { return d->isClosed(); });
    EXPECT_TRUE(d->isClosed());

    // Shown, it closes at once.
    std::unique_ptr<uQelCashEntryGUIDisp> shown = made<uQelCashEntryGUIDisp>("uQelCashEntryGUIDisp");
    bind(*shown, lineSpec());
    shown->setParts("insanm");
    shown->open();
    until(*shown, [&] { return shown->isOpen(); });
    ASSERT_TRUE(shown->isOpen());
    shown->requestClose();
    // No frame runs between request and check: a display already open changes phase within the
    // call.
    EXPECT_EQ(shown->getPhase(), uExtGUIInstantDisp::PHASE_CLOSING);
    EXPECT_FALSE(shown->isClosePending());
}

TEST_F(CashEntryWidgets, TheLinesPlayTheirHighlightLooks) {
    std::unique_ptr<uQelGUICashScroll> line = made<uQelGUICashScroll>("uQelGUICashScroll");
    ASSERT_NE(line, nullptr);
    bind(*line, lineSpec());
    line->setParts("insanm");
    line->playHighlight();
    EXPECT_EQ(seq(line->getPart(0)), 10020);

    std::unique_ptr<uQelGUICashScrollCounter> counter = made<uQelGUICashScrollCounter>("uQelGUICashScrollCounter");
    ASSERT_NE(counter, nullptr);
    bind(*counter, lineSpec());
    counter->setParts("insanm");
    counter->setNumberParts("setnum", "insnum_1", "insnum_2");
    counter->playHighlight();
    EXPECT_EQ(seq(counter->getPart(0)), 10024);
    // The digits must play the same look as the panel, 10024 for the normal highlight and 10025
    // for the strong one.
    EXPECT_EQ(seq(counter->findAnimationPart("insnum_1")), 10024);
    counter->playHighlightStrong();
    EXPECT_EQ(seq(counter->getPart(0)), 10025);
    EXPECT_EQ(seq(counter->findAnimationPart("insnum_2")), 10025);

    // The list and its lines are made by name too and hold nothing at first.
    std::unique_ptr<cQelCashEntry> entry = made<cQelCashEntry>("cQelCashEntry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getLayout(0), nullptr);
    // The index kLayouts itself is also answered with null.
    EXPECT_EQ(entry->getLayout(cQelCashEntry::kLayouts), nullptr);
    EXPECT_NE(made<cQelCashEntryOddsLine>("cQelCashEntryOddsLine"), nullptr);
}

}  // namespace cash_entry_widgets_test
