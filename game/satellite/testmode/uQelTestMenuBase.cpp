/*
 * Runs one page of a test menu frame by frame: move reads input and queues the page's texts, then
 * draw records the box, adds the status lines and hands everything to the base string drawer.
 * Every panel or touch query goes through the services of sQelTestSatellite, or through a default
 * object when that singleton is absent. A page does not open or close other pages itself; it
 * raises request flags that stay set until they are served. The error lock is raised during draw,
 * so it affects the next move.
 */
#include "game/satellite/testmode/uQelTestMenuBase.h"

#include <cstdio>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/testmode/cQelTestSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/sQelTestSatellite.h"
#include "game/satellite/testmode/uQelTestGui.h"

VX_DTI_DEFINE(uQelTestMenuBase, uQelTestDrawString, 0);

// Text longer than 60 characters is cut to fit mText, and null becomes an empty string. Clearing
// mIsEnd matters because a default row is an end row.
void cQelTestItem::set(s32 col, s32 row, const char* text) {
    mCol = col;
    mRow = row;
    mColor = 0xFFFFFFFFu;
    std::snprintf(mText, sizeof mText, "%s", text ? text : "");
    mIsEnd = 0;
    mVisible = 1;
    mDisabled = 0;
}

uQelTestMenuBase::uQelTestMenuBase() = default;
uQelTestMenuBase::~uQelTestMenuBase() = default;

cQelTestSatellite* uQelTestMenuBase::getController() const {
    sQelTestSatellite* s = sQelTestSatellite::getInstance();
    return s && mStation >= 0 ? s->getTestSatellite(mStation) : nullptr;
}

// The fallback is one static object shared by all pages, so callers can use the reference without
// a check.
cQelTestServices& uQelTestMenuBase::services() const {
    static cQelTestServices sDefault;
    sQelTestSatellite* s = sQelTestSatellite::getInstance();
    return s ? s->getServices() : sDefault;
}

void uQelTestMenuBase::setBackground(s32 pattern) {
    if (cQelTestSatellite* c = getController()) c->setBackground(pattern);
}

void uQelTestMenuBase::restoreBackground(s32 pattern) {
    if (cQelTestSatellite* c = getController()) c->restoreBackground(pattern);
}

uQelTestMenuBase* uQelTestMenuBase::createPage(const char* className) {
    VxDTI* dti = VxDTI::findByName(className);
    // The kind check must come before the cast below, since a class name may belong to a type that
    // is not a page.
    if (!dti || !dti->isKindOf(&uQelTestMenuBase::DTI)) return nullptr;
    return static_cast<uQelTestMenuBase*>(dti->newInstance());
}

bool uQelTestMenuBase::openNamedPage(const char* className, s32 argument) {
    uQelTestMenuBase* child = createPage(className);
    if (!child) return false;
    if (openPage(child, argument)) return true;
    // A refused request leaves the new page with no owner, so it is freed here. After a successful
    // request the pointer lives on in mpRequestedPage.
    delete child;
    return false;
}

void uQelTestMenuBase::initPage() {}

// The branches are exclusive, so DOWN wins over UP, and both win over closing. Row 0 closes the
// page without a selectable check, which is why a returned row is always 1 or higher.
s32 uQelTestMenuBase::listInput(const cQelTestItem* items, s32 closeBackground) {
    if (isDown(true)) {
        mCursor = nextItem(items, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(items, mCursor, mItemCount);
    } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
        requestClose();
        restoreBackground(closeBackground);
    } else if (mCursor > 0 && mCursor < mItemCount && items[mCursor].isSelectable() && isEnter(true)) {
        return mCursor;
    }
    return -1;
}

// The limit is tested before the step, so the result can pass it: with step 10 and upBelow 100, 95
// becomes 105. Choose the bounds with the step in mind.
bool uQelTestMenuBase::stepInput(s32* value, s32 step, s32 upBelow, s32 downAbove) {
    if (isUp(true)) {
        if (*value < upBelow) *value += step;
        return true;
    }
    if (isDown(true)) {
        if (*value > downAbove) *value -= step;
        return true;
    }
    return false;
}

// After restart the timer is 0, so the first step with a positive time switches the blink on for
// 0.6 s. Time overshot at a switch is dropped, not carried over.
void uQelTestMenuBase::Blink::step(f32 seconds) {
    mTimer -= seconds;
    if (mTimer >= 0.0f) return;
    mOn = mOn ? 0 : 1;
    mTimer = mOn ? 0.6f : 0.2f;
}

f32 uQelTestMenuBase::frameSeconds() const {
    const sMain* main = sMain::getInstance();
    // Falls back to 30 frames a second when there is no sMain or its rate is not positive, which
    // also avoids a division by zero.
    return mDeltaTime / (main && main->mFps > 0.0f ? main->mFps : 30.0f);
}

void uQelTestMenuBase::drawHeader(const char* title) {
    drawTextColor(2, 1, kWhite, "- SATELLITE %d -", mStation + 1);
    drawTextColor(2, 3, kWhite, "%s", title);
}

void uQelTestMenuBase::addDialog(uQelTestMenuBase* dialog) {
    if (sUnit* units = sUnit::getInstance()) units->addUnit(6, dialog, 0);
}

// Deleting is kept for a unit that is on no line, for instance a dialog that addDialog could not
// add because sUnit had no instance.
void uQelTestMenuBase::dropUnit(cUnit* unit) {
    if (!unit) return;
    if (unit->isOnLine())
        unit->kill();
    else
        delete unit;
}

// A locked page still draws; only updatePage is skipped.
void uQelTestMenuBase::move() {
    if (isInputEnabled()) updatePage();
    if (isPageVisible()) drawPage();
}

void uQelTestMenuBase::draw(cDraw* context) {
    // The box ignores the grid origin; a box of all zeros fills the screen.
    if (mBoxEnabled) {
        // Position is given in cells and converted to pixels here, while width and height are
        // already pixels.
        if (mBoxCol == 0 && mBoxRow == 0 && mBoxWidth == 0 && mBoxHeight == 0)
            recordBox(context, 0, 0, kScreenWidth, kScreenHeight, mBoxColor);
        else
            recordBox(context, mBoxCol * kCellWidth, mBoxRow * kCellHeight, mBoxWidth, mBoxHeight, mBoxColor);
    }
    // Must run before the base draw, which lays out the texts queued so far.
    addStatusLines();
    uQelTestDrawString::draw(context);
}

// The rate is a percentage cut, not rounded, to one decimal: 1 in 16 is 6.25 and gives 6.2. It is
// capped at 999.9, and a zero count gives 0.
f32 uQelTestMenuBase::centerPocketRate(u32 in, u32 tries) {
    if (in == 0 || tries == 0) return 0.0f;
    f32 rate = static_cast<f32>(in) * 100.0f / static_cast<f32>(tries);
    if (rate >= 1000.0f) rate = 999.9f;
    return static_cast<f32>(static_cast<s32>(rate * 10.0f)) * 0.1f;
}

// Below 1000 tries no caution is given. From there on, 101 in 2000 is 5.05, cut to 5.0, so 50
// tenths raises the caution; no hits at all raises it too.
bool uQelTestMenuBase::isCenterPocketCaution(u32 in, u32 tries) {
    if (tries < 1000) return false;
    // Judged in tenths, as shown, so 5.0 and 30.0 are met exactly.
    const s32 tenths = static_cast<s32>(centerPocketRate(in, tries) * 10.0f + 0.5f);
    return tenths <= 50 || tenths >= 300;
}

void uQelTestMenuBase::addStatusLines() {
    // Hiding the status lines also skips the error lock below.
    if (mHideStatus) return;
    cQelTestServices& s = services();
    if (mShowVersion) drawTextColor(125, 1, kWhite, "VERSION. %s", s.getVersionText());
    const char* text = "";
    if (const u32 number = s.getCurrentError(mStation, &text)) {
        char line[160];
        std::snprintf(line, sizeof line, "%4u:%s", number, text ? text : "");
        // Right-aligns the line so that it ends just before column 138: an 8-character line starts
        // at column 130.
        drawTextColor(138 - static_cast<s32>(std::strlen(line)), 3, kRed, "%s", line);
    }
    const u32 board = s.getBoardErrorNumber(mStation);
    if (board >= 4000 && board <= 5599) {
        drawTextColor(102, 13, kRed, "<<< CAN NOT OPERATED AT ERROR >>>");
        // Takes effect through isInputEnabled, so a page that overrides that method decides for
        // itself whether the lock applies.
        mInputEnabled = false;
    }
    u32 in = 0;
    u32 tries = 0;
    if (s.getCenterPocketCounts(&in, &tries) && isCenterPocketCaution(in, tries))
        drawTextColor(100, 14, kRed, "<< CAUTION IN RATE OF CENTER POCKET >>");
}

// ---- Inputs ----

bool uQelTestMenuBase::input(u32 sw, u32 area, bool withTouch) {
    cQelTestServices& s = services();
    const bool panel = s.isPressed(mStation, sw);
    const bool tap = s.isTapped(mStation, area);
    if (tap) {
        if (cQelTestSatellite* c = getController())
            if (uQelTestGuiButton* b = c->getButton(sw)) b->setType(2);
    }
    return withTouch ? panel || tap : panel;
}

bool uQelTestMenuBase::isEnter(bool withTouch) {
    return input(cQelTestServices::SW_ENTER, cQelTestServices::kAreaEnter, withTouch);
}
bool uQelTestMenuBase::isDown(bool withTouch) {
    return input(cQelTestServices::SW_DOWN, cQelTestServices::kAreaDown, withTouch);
}
bool uQelTestMenuBase::isUp(bool withTouch) {
    return input(cQelTestServices::SW_UP, cQelTestServices::kAreaUp, withTouch);
}
bool uQelTestMenuBase::isCancel(bool withTouch) {
    return input(cQelTestServices::SW_CANCEL, cQelTestServices::kAreaCancel, withTouch);
}

// Both buttons must come from the same source: ENTER held on the panel with CANCEL touched on
// screen does not count.
bool uQelTestMenuBase::isReturnCombo(bool withTouch) {
    cQelTestServices& s = services();
    if (s.isHeld(mStation, cQelTestServices::SW_ENTER) && s.isHeld(mStation, cQelTestServices::SW_CANCEL)) return true;
    return withTouch && s.isTouching(mStation, cQelTestServices::kAreaEnter) &&
        s.isTouching(mStation, cQelTestServices::kAreaCancel);
}

bool uQelTestMenuBase::isNoInput(bool withTouch) {
    cQelTestServices& s = services();
    for (u32 sw = 0; sw < cQelTestServices::SW_COUNT; ++sw)
        if (s.isHeld(mStation, sw)) return false;
    if (!withTouch) return true;
    // Walks the area numbers in order, so it relies on kAreaEnter being the lowest and kAreaCancel
    // the highest of the button areas.
    for (u32 area = cQelTestServices::kAreaEnter; area <= cQelTestServices::kAreaCancel; ++area)
        if (s.isTapped(mStation, area)) return false;
    return true;
}

bool uQelTestMenuBase::isTouchCancel() {
    cQelTestServices& s = services();
    const bool tap = s.isTapped(mStation, cQelTestServices::kAreaCancel);
    if (tap) {
        if (cQelTestSatellite* c = getController())
            if (uQelTestGuiButton* b = c->getButton(cQelTestServices::SW_CANCEL)) b->setType(2);
    }
    return tap;
}

// ---- Items ----

void uQelTestMenuBase::buildItems(cQelTestItem* out, const cQelTestItemDef* defs, u32 n) {
    for (u32 i = 0; i < n; ++i) out[i].set(defs[i].mCol, defs[i].mRow, defs[i].mpText);
    out[n] = cQelTestItem{};
}

s32 uQelTestMenuBase::drawItems(const cQelTestItem* items, s32 cursor, s32 rowOffset, s32 cursorStyle,
                                bool showHidden) {
    if (!items) return 0;
    s32 count = 0;
    for (const cQelTestItem* it = items; !it->mIsEnd; ++it, ++count) {
        // The loop still counts a skipped row, so count stays equal to the table index that the
        // cursor uses.
        if (!it->mVisible && !showHidden) continue;
        const s32 row = it->mRow + rowOffset;
        if (!it->mDisabled) drawText(it->mCol - 4, row, "[ ]");
        if (count == cursor)
            drawTextHighlight(it->mCol, row, kBlack, it->mColor, "%s", it->mText);
        else
            drawTextColor(it->mCol, row, kWhite, "%s", it->mText);
    }
    if (cursor >= 0 && cursor < count) {
        const cQelTestItem& c = items[cursor];
        // One column right of the opening bracket drawn at mCol - 4, so the mark lands inside "[
        // ]".
        const s32 col = c.mCol - 3;
        const s32 row = c.mRow + rowOffset;
        switch (cursorStyle) {
            case CURSOR_ARROW: drawTextColor(col, row, kDarkRed, ">"); break;
            case CURSOR_STAR: drawTextColor(col, row, kMagenta, "*"); break;
            case CURSOR_BLINK: {
                const sMain* main = sMain::getInstance();
                // The mark changes each time 15 units of frame time have built up, and the three
                // marks repeat in turn.
                mCursorAnimTime += main ? main->mDeltaTime : 1.0f;
                if (mCursorAnimTime >= 15.0f) {
                    mCursorAnimStep = (mCursorAnimStep + 1) % 3;
                    mCursorAnimTime = 0.0f;
                }
                static const char* const kMarks[] = {"<", "|", ">"};
                drawTextColor(col, row, kMagenta, "%s", kMarks[mCursorAnimStep]);
                break;
            }
            default: break;
        }
    }
    return count;
}

// Tries each row at most once, wrapping from the last to row 0. With 4 rows, cursor 3 and row 0
// disabled, it goes 0, then 1.
s32 uQelTestMenuBase::nextItem(const cQelTestItem* items, s32 cursor, s32 count) {
    if (!items || count <= 0) return 0;
    for (s32 tries = 0; tries < count; ++tries) {
        cursor = cursor + 1 >= count ? 0 : cursor + 1;
        if (items[cursor].isSelectable()) return cursor;
    }
    return cursor;  // no selectable row: the cursor stays where it went round to
}

s32 uQelTestMenuBase::prevItem(const cQelTestItem* items, s32 cursor, s32 count) {
    if (!items || count <= 0) return 0;
    for (s32 tries = 0; tries < count; ++tries) {
        cursor = cursor <= 0 ? count - 1 : cursor - 1;
        if (items[cursor].isSelectable()) return cursor;
    }
    return cursor;
}

// ---- Requests ----

bool uQelTestMenuBase::openPage(uQelTestMenuBase* child, s32 argument) {
    if (child) child->mArgument = argument;
    if (mOpenRequest) return false;
    mpRequestedPage = child;
    mOpenRequest = true;
    mArgument = -1;
    return true;
}

bool uQelTestMenuBase::requestClose() {
    if (mCloseRequest) return false;
    mCloseRequest = true;
    return true;
}

// Only forgets the pointer and does not delete the page, so whoever serves the request must fetch
// it with getRequestedPage first.
void uQelTestMenuBase::clearOpenRequest() {
    if (!mOpenRequest) return;
    mOpenRequest = false;
    mpRequestedPage = nullptr;
}

void uQelTestMenuBase::setBackgroundBox(s32 col, s32 row, s32 widthPx, s32 heightPx, u32 colour) {
    mBoxCol = col;
    mBoxRow = row;
    mBoxWidth = widthPx;
    mBoxHeight = heightPx;
    mBoxColor = colour;
    mBoxEnabled = true;
}

// ---- Numbers ----

namespace {
constexpr u64 kPow10[] = {1ull,      10ull,      100ull,      1000ull,      10000ull,
                          100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull};
// Any n above 9 is treated as 9, which keeps the index inside the table.
u64 pow10(u32 n) { return kPow10[n < 10 ? n : 9]; }
}  // namespace

u64 uQelTestMenuBase::lowDigits64(u64 value, u32 n) { return value % pow10(n); }
// The remainder keeps the sign of the value: -1234 with n = 2 gives -34.
s32 uQelTestMenuBase::lowDigitsSigned(s32 value, u32 n) {
    return static_cast<s32>(static_cast<s64>(value) % static_cast<s64>(pow10(n)));
}
u32 uQelTestMenuBase::lowDigits(u32 value, u32 n) { return static_cast<u32>(value % pow10(n)); }

// Sets the starting point for updateCenterCounterDeltas, so earlier counts do not show up as
// changes. The current array must hold kCount values.
void uQelTestMenuBase::snapshotCenterCounters(cQelTestCenterCounters* block, const u32* current) {
    if (!block || !current) return;
    for (u32 i = 0; i < cQelTestCenterCounters::kCount; ++i) {
        block->mLast[i] = static_cast<u16>(current[i]);
        block->mChanges[i] = 0;
    }
}

void uQelTestMenuBase::updateCenterCounterDeltas(cQelTestCenterCounters* block, const u32* current) {
    if (!block || !current) return;
    for (u32 i = 0; i < cQelTestCenterCounters::kCount; ++i) {
        // The change since the last look in the counter's low 16 bits, so a
        // counter past 65535 does not count its high bits as changes.
        const u32 delta = static_cast<u16>(static_cast<u16>(current[i]) - block->mLast[i]);
        // The total wraps at 1000. A counter going from 65530 to 65541 has low bits 5, so delta is
        // 11, and a total of 995 becomes 6.
        block->mChanges[i] = (delta + block->mChanges[i]) % 1000u;
        block->mLast[i] = static_cast<u16>(current[i]);
    }
}
