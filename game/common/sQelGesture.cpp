/*
 * Turns the touches of the gesture devices into pressed, held and released states of screen areas,
 * which are kept in rows for each seat. Callers fill and empty the rows; update() then refreshes
 * the touch list, tests it against the rows and hands out marker places, in that order, as the
 * later steps read the list the first one built. A touch belongs to the first area, in row order,
 * that holds its starting point, and keeps that area's id until it ends. The settings of the view
 * slots are also stored in the seat, so the rows of two slots can be emptied while their views
 * swap and be rebuilt afterwards.
 */
#include "game/common/sQelGesture.h"

#include <atomic>
#include <iterator>

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(sQelGesture, sGesture, 0);
VX_DTI_DEFINE_NAMED(sQelGesture::TouchData, "sQelGesture::TouchData", VxObject, VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE_NAMED(sQelGesture::TouchInfo, "sQelGesture::TouchInfo", VxObject, VxDTI::ATTR_HIDDEN);

namespace {

std::atomic<sQelGesture*> gGesture{nullptr};

constexpr s32 kScreenWidth = 1280;
constexpr s32 kScreenHeight = 720;
// Equals no slot index, so a seat without a special slot matches none of the slots it is compared
// with.
constexpr u32 kNoSlot = 0xFFFFFFFFu;

}  // namespace

// ---- Areas ----

bool sQelGesture::TouchInfo::contains(f32 px, f32 py) const {
    if (!mEnabled) return false;
    if (mShape == SHAPE_CIRCLE) {
        // For a circle mX and mY are the centre and mWidth is the radius. The distances are cut to
        // whole pixels and squared in 64 bits, so that large values don't overflow. With centre
        // (100, 100) and radius 50, the point (130.9, 140) gives dx -30 and dy -40, and 2500 >=
        // 900 + 1600 is inside.
        const s64 dx = static_cast<s64>(static_cast<f32>(mX) - px);
        const s64 dy = static_cast<s64>(static_cast<f32>(mY) - py);
        const s64 r = mWidth;
        return r * r >= dx * dx + dy * dy;
    }
    // Both edges belong to the rectangle: one at x 0 with width 256 still holds x 256. Where two
    // areas touch or overlap, hitTest gives the touch to the one it reaches first.
    return static_cast<f32>(mX) <= px && px <= static_cast<f32>(mX) + static_cast<f32>(mWidth) &&
        static_cast<f32>(mY) <= py && py <= static_cast<f32>(mY) + static_cast<f32>(mHeight);
}

// ---- The system ----

sQelGesture::sQelGesture() {
    // The rows and the touch list own their entries: shrinking or erasing deletes them, so
    // pointers from getArea or getTouch must not be kept across a refill or an update.
    for (VxArray& row : mRows) row.mAutoDelete = true;
    mTouches.mAutoDelete = true;
    for (u32 seat = 0; seat < kSides; ++seat) resetSeat(seat);
    gGesture.store(this, std::memory_order_release);
}

sQelGesture::~sQelGesture() {
    sQelGesture* self = this;
    // Leaves the pointer alone when a newer object has already replaced this one.
    gGesture.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    for (VxArray& row : mRows) row.resize(0);
    mTouches.resize(0);
}

sQelGesture* sQelGesture::getInstance() { return gGesture.load(std::memory_order_acquire); }

void sQelGesture::registerProperties(VxPropertyList* list) { sGesture::registerProperties(list); }

u32 sQelGesture::nextId() {
    VxSystemLock::Guard hold(getLock());
    const u32 id = mIdCounter++;
    // 0 in a touch's mAreaId means that no area has taken it yet, so a counter that wraps to 0
    // moves on to 1 and 0 is not handed out after a wrap.
    if (mIdCounter == 0) mIdCounter = 1;
    return id;
}

// Deletes the row's areas; a row out of range is ignored. A touch bound to a deleted area keeps
// the old id, which the areas of a refilled row don't have, so the finger must lift and touch
// again to press one of them.
void sQelGesture::clearRow(u32 row) {
    if (row < kRows) mRows[row].resize(0);
}

// The row must be below kRows, as it is used as an index without a check. Each call takes a new
// id, even for the same kind and place.
sQelGesture::TouchInfo* sQelGesture::addArea(u32 row, u32 kind, s32 x, s32 y, s32 width, s32 height) {
    auto* area = new TouchInfo;
    area->mX = x;
    area->mY = y;
    area->mWidth = width;
    area->mHeight = height;
    area->mKind = kind;
    area->mId = nextId();
    mRows[row].push(area);
    return area;
}

template <size_t N>
void sQelGesture::fillRow(u32 station, u32 row, bool on, const Area (&areas)[N]) {
    // The row is emptied first in both cases, so switching it off is just this step, and filling
    // it twice doesn't double its areas. Tables give left, top, right and bottom: {58, 936, 288,
    // 1044, 396} becomes a 108 by 108 area at (936, 288).
    const u32 r = seatRow(station, row);
    clearRow(r);
    if (!on) return;
    for (const Area& a : areas) addArea(r, a.mKind, a.mLeft, a.mTop, a.mRight - a.mLeft, a.mBottom - a.mTop);
}

// ---- Area rows ----

// A whole seat screen.
#define FULL 0, 0, kScreenWidth, kScreenHeight

void sQelGesture::setAreaRow1(u32 station, u32 type) {
    static constexpr Area kType1[] = {{57, FULL}};
    // The full-screen area must stay last: hitTest binds a touch to the first area that holds it,
    // so listed earlier it would take the touches meant for the four boxes. Here it gets just
    // those that miss them.
    static constexpr Area kType2[] = {{58, 936, 288, 1044, 396},
                                      {59, 1100, 448, 1208, 556},
                                      {60, 936, 448, 1044, 556},
                                      {61, 1100, 288, 1208, 396},
                                      {57, FULL}};
    // A type other than 1 or 2 reaches the second call with its switch off, which empties the row.
    if (type == 2)
        fillRow(station, 1, true, kType2);
    else
        fillRow(station, 1, type == 1, kType1);
}

void sQelGesture::setAreaRow2(u32 station, bool on) {
    static constexpr Area kAreas[] = {{62, FULL}};
    fillRow(station, 2, on, kAreas);
}

void sQelGesture::setAreaRow4(u32 station, bool on) {
    static constexpr Area kAreas[] = {{62, FULL}};
    fillRow(station, 4, on, kAreas);
}

void sQelGesture::setAreaRow5(u32 station, bool on) {
    static constexpr Area kAreas[] = {{85, FULL}};
    fillRow(station, 5, on, kAreas);
}

void sQelGesture::setAreaRow6(u32 station, bool on) {
    static constexpr Area kAreas[] = {{68, FULL}};
    fillRow(station, 6, on, kAreas);
}

void sQelGesture::setAreaRow7(u32 station, bool on) {
    static constexpr Area kAreas[] = {{81, 270, 300, 630, 500}, {82, 655, 300, 1015, 500}, {62, FULL}};
    fillRow(station, 7, on, kAreas);
}

// Type 1 has both areas, type 2 only the lower one, and other types empty the row.
void sQelGesture::setAreaRow8(u32 station, u32 type) {
    static constexpr Area kType1[] = {{53, 0, 440, 256, 504}, {52, 0, 200, 256, 296}};
    static constexpr Area kType2[] = {{53, 0, 440, 256, 504}};
    if (type == 2)
        fillRow(station, 8, true, kType2);
    else
        fillRow(station, 8, type == 1, kType1);
}

void sQelGesture::setAreaRow9(u32 station, bool on) {
    static constexpr Area kAreas[] = {{72, 510, 588, 770, 668}, {73, 1066, 610, 1152, 696}, {62, FULL}};
    fillRow(station, 9, on, kAreas);
}

void sQelGesture::setAreaRow10(u32 station, bool on) {
    static constexpr Area kAreas[] = {{86, 440, 460, 840, 660}, {62, FULL}};
    fillRow(station, 10, on, kAreas);
}

void sQelGesture::setAreaRow11(u32 station, bool on) {
    // Kinds 20 to 25 form a grid of three by two with small gaps, such as x 576 to 585; a touch in
    // a gap falls through to the full-screen 62. The same kinds appear in slot type 6, so a kind
    // identifies an area only together with its row.
    static constexpr Area kAreas[] = {{20, 401, 372, 576, 517},  {21, 585, 372, 760, 517},   {22, 769, 372, 944, 517},
                                      {23, 401, 524, 576, 669},  {24, 585, 524, 760, 669},   {25, 769, 524, 944, 669},
                                      {26, 961, 405, 1136, 550}, {27, 1068, 616, 1148, 696}, {62, FULL}};
    fillRow(station, 11, on, kAreas);
}

void sQelGesture::setAreaRow12(u32 station, bool on) {
    static constexpr Area kAreas[] = {{78, FULL}};
    fillRow(station, 12, on, kAreas);
}

void sQelGesture::setAreaRow13(u32 station, bool on) {
    static constexpr Area kAreas[] = {{74, 372, 313, 500, 441},
                                      {75, 508, 313, 636, 441},
                                      {76, 644, 313, 772, 441},
                                      {77, 780, 313, 908, 441},
                                      {62, FULL}};
    fillRow(station, 13, on, kAreas);
}

void sQelGesture::setAreaRow14(u32 station, bool on) {
    static constexpr Area kAreas[] = {{62, FULL}};
    fillRow(station, 14, on, kAreas);
}

void sQelGesture::setAreaRow15(u32 station, bool on) {
    static constexpr Area kAreas[] = {{79, FULL}};
    fillRow(station, 15, on, kAreas);
}

void sQelGesture::setAreaRow16(u32 station, u32 type) {
    // The bet guide also blocks the cockpit's bet buttons and the large
    // view's buttons right of its first bet (the bet it teaches).
    static constexpr Area kType1[] = {{83, 1030, 210, 1280, 615},
                                      {84, 1050, 620, 1265, 705},
                                      {62, 1030, 210, 1280, 720},
                                      {62, 0, 510, 255, 610},
                                      {62, 575, 570, 1025, 720}};
    // The last area covers the same box as the slot button of layout 0: 870 + 154 is 1024 and 570
    // + 150 is 720.
    static constexpr Area kType2[] = {
        {83, 1030, 210, 1280, 615}, {84, 1050, 620, 1265, 705}, {62, 1030, 210, 1280, 720}, {62, 870, 570, 1024, 720}};
    if (type == 2)
        fillRow(station, 16, true, kType2);
    else
        fillRow(station, 16, type == 1, kType1);
}

void sQelGesture::setAreaRow17(u32 station, bool on) {
    static constexpr Area kAreas[] = {{80, 0, 210, 248, 506}};
    fillRow(station, 17, on, kAreas);
}

void sQelGesture::setAreaRow18(u32 station, bool on) {
    static constexpr Area kAreas[] = {{14, 0, 516, 120, 604}};
    fillRow(station, 18, on, kAreas);
}

void sQelGesture::setAreaRow19(u32 station, bool on) {
    static constexpr Area kAreas[] = {{70, 128, 516, 248, 604}};
    fillRow(station, 19, on, kAreas);
}

void sQelGesture::setAreaRow21(u32 station, bool on) {
    static constexpr Area kAreas[] = {{44, 550, 425, 730, 553}};
    fillRow(station, 21, on, kAreas);
}

void sQelGesture::setAreaRow22(u32 station, bool on) {
    static constexpr Area kAreas[] = {{71, 400, 464, 880, 720}};
    fillRow(station, 22, on, kAreas);
}

void sQelGesture::setAreaRow32(u32 station, u32 type) {
    static constexpr Area kAreas[] = {
        {64, 296, 600, 456, 696}, {65, 472, 600, 632, 696}, {66, 648, 600, 808, 696}, {67, 824, 600, 984, 696}};
    // Only type 1 fills this row; other values empty it.
    fillRow(station, 32, type == 1, kAreas);
}

void sQelGesture::setAreaRow42(u32 station, bool on) {
    static constexpr Area kAreas[] = {{69, 1140, 265, 1268, 361}};
    fillRow(station, 42, on, kAreas);
}

void sQelGesture::setAreaRow44(u32 station, bool on) {
    static constexpr Area kAreas[] = {{18, 1032, 552, 1272, 712}};
    fillRow(station, 44, on, kAreas);
}

void sQelGesture::setAreaRow45(u32 station, bool on) {
    static constexpr Area kAreas[] = {{19, 1032, 384, 1272, 544}};
    fillRow(station, 45, on, kAreas);
}

#undef FULL

// ---- View slots ----

namespace {

using SlotArea = sQelGesture::SlotArea;

// Layout 0 is the large view; 1 and 2 are the places of the smaller ones.
constexpr u32 kLayouts = 3;

// The areas of a slot type, per layout; kinds of 0 end a set.
struct SlotType {
    // Unlike the row tables, these give width and height: {1, 437, 565, 135, 120} ends at x 572.
    // Entries left out of a set are zeroed and so have kind 0.
    SlotArea mAreas[kLayouts][6];
};

// Indexed by type - 1, so the order of the entries is their numbering. In types 1 and 2 the area
// 63 surrounds the three buttons and is listed last, so that it takes only the touches that miss
// them.
constexpr SlotType kSlotTypes[] = {
    // type 1
    {{{{1, 437, 565, 135, 120}, {3, 573, 565, 135, 120}, {4, 709, 565, 135, 120}, {63, 417, 550, 450, 150}},
      {{1, 1090, 495, 42, 40}, {3, 1133, 495, 42, 40}, {4, 1176, 495, 42, 40}, {63, 1070, 485, 202, 59}},
      {{1, 1090, 663, 42, 40}, {3, 1133, 663, 42, 40}, {4, 1176, 663, 42, 40}, {63, 1070, 653, 202, 59}}}},
    // type 2
    {{{{1, 437, 565, 135, 120}, {2, 573, 565, 135, 120}, {4, 709, 565, 135, 120}, {63, 417, 550, 450, 150}},
      {{1, 1090, 495, 42, 40}, {2, 1133, 495, 42, 40}, {4, 1176, 495, 42, 40}, {63, 1070, 485, 202, 59}},
      {{1, 1090, 663, 42, 40}, {2, 1133, 663, 42, 40}, {4, 1176, 663, 42, 40}, {63, 1070, 653, 202, 59}}}},
    // type 3
    {{{{8, 870, 570, 154, 150}}, {{8, 1224, 497, 48, 47}}, {{8, 1224, 665, 48, 47}}}},
    // type 4
    {{{{9, 870, 570, 154, 150}}, {{9, 1224, 497, 48, 47}}, {{9, 1224, 665, 48, 47}}}},
    // type 5
    {{{{10, 478, 520, 100, 128}, {11, 596, 520, 100, 128}, {12, 714, 520, 100, 128}, {13, 832, 520, 100, 128}},
      {{10, 1101, 482, 32, 40}, {11, 1138, 482, 32, 40}, {12, 1175, 482, 32, 40}, {13, 1212, 482, 32, 40}},
      {{10, 1101, 650, 32, 40}, {11, 1138, 650, 32, 40}, {12, 1175, 650, 32, 40}, {13, 1212, 650, 32, 40}}}},
    // type 6
    {{{{20, 306, 300, 212, 188},
       {21, 534, 300, 212, 188},
       {22, 762, 300, 212, 188},
       {23, 306, 500, 212, 188},
       {24, 534, 500, 212, 188},
       {25, 762, 500, 212, 188}},
      {{20, 1046, 415, 68, 56},
       {21, 1118, 415, 68, 56},
       {22, 1190, 415, 68, 56},
       {23, 1046, 477, 68, 56},
       {24, 1118, 477, 68, 56},
       {25, 1190, 477, 68, 56}},
      {{20, 1046, 583, 68, 56},
       {21, 1118, 583, 68, 56},
       {22, 1190, 583, 68, 56},
       {23, 1046, 645, 68, 56},
       {24, 1118, 645, 68, 56},
       {25, 1190, 645, 68, 56}}}},
};

constexpr SlotArea kSlotButton[kLayouts] = {{6, 870, 570, 154, 150}, {6, 1224, 497, 48, 47}, {6, 1224, 665, 48, 47}};
constexpr SlotArea kSlotSelector[kLayouts] = {{28, 560, 594, 160, 72}, {28, 1080, 441, 80, 36}, {28, 120, 441, 80, 36}};

}  // namespace

void sQelGesture::addSlotArea(u32 row, const SlotArea& area) {
    addArea(row, area.mKind, area.mX, area.mY, area.mWidth, area.mHeight);
}

// Sets a slot's areas for its present layout. During a view swap only the type is stored, and
// endViewSwap builds the rows of the two swapped slots from it. A type of 0 or beyond the table
// leaves the row empty.
void sQelGesture::registerTouchArea(u32 station, u32 slot, u32 type) {
    if (slot >= kSlots) return;
    Seat& seat = mSeat[station & 1];
    if (!seat.mSwapping) {
        const u32 row = seatRow(station, ROW_SLOT_AREA + slot);
        clearRow(row);
        // A layout outside the tables falls back to the large one, which keeps the index in range.
        const u32 layout = seat.mLayout[slot] < kLayouts ? seat.mLayout[slot] : 0;
        // Type 3 in layout 1 reads kSlotTypes[2].mAreas[1] and adds one area, kind 8 at (1224,
        // 497), 48 by 47; the other five entries have kind 0 and are skipped.
        if (type >= 1 && type <= std::size(kSlotTypes))
            for (const SlotArea& area : kSlotTypes[type - 1].mAreas[layout])
                if (area.mKind != 0) addSlotArea(row, area);
    }
    seat.mType[slot] = type;
}

void sQelGesture::setSlotButton(u32 station, u32 slot, bool on) {
    if (slot >= kSlots) return;
    Seat& seat = mSeat[station & 1];
    // Stored before the swap check, because registerSlot reads it back when the swap ends.
    seat.mButton[slot] = on ? 1 : 0;
    if (seat.mSwapping) return;
    const u32 row = seatRow(station, ROW_SLOT_BUTTON + slot);
    clearRow(row);
    if (on) addSlotArea(row, kSlotButton[seat.mLayout[slot] < kLayouts ? seat.mLayout[slot] : 0]);
}

void sQelGesture::setSlotMark(u32 station, u32 slot, bool on) {
    if (slot >= kSlots) return;
    Seat& seat = mSeat[station & 1];
    seat.mMark[slot] = on ? 1 : 0;
    if (!seat.mSwapping) clearRow(seatRow(station, ROW_SLOT_MARK + slot));
}

// The selector's place follows the slot's view like the other slot areas.
void sQelGesture::setSlotSelector(u32 station, u32 slot, bool on) {
    if (slot >= kSlots) return;
    Seat& seat = mSeat[station & 1];
    seat.mSelector[slot] = on ? 1 : 0;
    if (seat.mSwapping) return;
    const u32 row = seatRow(station, ROW_SLOT_SELECTOR + slot);
    clearRow(row);
    if (on) addSlotArea(row, kSlotSelector[seat.mLayout[slot] < kLayouts ? seat.mLayout[slot] : 0]);
}

void sQelGesture::setSpecialSlot(u32 station, u32 slot, u32 value) {
    Seat& seat = mSeat[station & 1];
    // A seat has one special slot, so naming another replaces the former.
    seat.mSpecialSlot = slot;
    seat.mSpecialValue = value;
    if (!seat.mSwapping) clearRow(seatRow(station, ROW_SPECIAL));
}

// The slot in the large view and the slot in the target layout; slot 0
// when none holds it.
void sQelGesture::swapSlots(u32 seatIndex, u32* large, u32* target) const {
    const Seat& seat = mSeat[seatIndex];
    // Looks from slot 2 down to slot 0. With layouts {1, 0, 2} and target layout 2, the large slot
    // is 1 and the target slot is 2.
    auto holding = [&](u32 layout) -> u32 {
        return seat.mLayout[2] == layout ? 2u : seat.mLayout[1] == layout ? 1u : 0u;
    };
    *large = holding(0);
    *target = holding(seat.mSwapTarget);
}

void sQelGesture::clearSlotRows(u32 station, u32 slot) {
    for (u32 base : {ROW_SLOT_AREA, ROW_SLOT_BUTTON, ROW_SLOT_MARK, ROW_SLOT_SELECTOR})
        clearRow(seatRow(station, base + slot));
    // The special row is one for the whole seat, so it is emptied only when this slot is the
    // special one.
    if (mSeat[station & 1].mSpecialSlot == slot) clearRow(seatRow(station, ROW_SPECIAL));
}

// Starts a swap of the large view with the view in the given layout. Both slots lose their areas,
// so they take no touches until endViewSwap; their layouts and settings stay as they are. A call
// during a swap is ignored, which keeps the running swap's target.
void sQelGesture::beginViewSwap(u32 station, u32 targetLayout) {
    Seat& seat = mSeat[station & 1];
    if (seat.mSwapping) return;
    // Must be stored first: swapSlots reads it to find the target slot.
    seat.mSwapTarget = targetLayout;
    u32 large = 0, target = 0;
    swapSlots(station & 1, &large, &target);
    clearSlotRows(station, large);
    clearSlotRows(station, target);
    seat.mSwapping = 1;
}

// Replays the slot's stored settings through the setters, which rebuild the rows for its present
// layout. The seat must not be swapping, or the setters would only store the values again.
void sQelGesture::registerSlot(u32 station, u32 slot) {
    if (slot >= kSlots) return;
    const Seat& seat = mSeat[station & 1];
    registerTouchArea(station, slot, seat.mType[slot]);
    setSlotButton(station, slot, seat.mButton[slot] != 0);
    setSlotMark(station, slot, seat.mMark[slot] != 0);
    setSlotSelector(station, slot, seat.mSelector[slot] != 0);
    if (seat.mSpecialSlot == slot) setSpecialSlot(station, slot, seat.mSpecialValue);
}

void sQelGesture::endViewSwap(u32 station) {
    Seat& seat = mSeat[station & 1];
    if (!seat.mSwapping) return;
    // Finds the same two slots as beginViewSwap did, since the layouts haven't been exchanged yet.
    u32 large = 0, target = 0;
    swapSlots(station & 1, &large, &target);
    // From layouts {0, 1, 2} with target 2, slot 0 gets layout 2 and slot 2 gets layout 0, giving
    // {2, 1, 0}. If both are the same slot, it just stays in the large view.
    seat.mLayout[large] = seat.mLayout[target];
    seat.mLayout[target] = 0;
    // Cleared before registerSlot, whose setters touch no rows while it is set.
    seat.mSwapping = 0;
    registerSlot(station, large);
    if (target != large) registerSlot(station, target);
}

u32 sQelGesture::getSlotLayout(u32 station, u32 slot) const {
    return slot < kSlots ? mSeat[station & 1].mLayout[slot] : 0;
}

// ---- Queries ----

const sQelGesture::TouchInfo* sQelGesture::findKind(u32 row, u32 kind) const {
    if (row >= kRows) return nullptr;
    const VxArray& areas = mRows[row];
    // A kind may occur more than once in a row, as 62 does in row 16; the first one is the one
    // returned.
    for (u32 i = 0; i < areas.getLength(); ++i) {
        const auto* area = static_cast<const TouchInfo*>(areas.get(i));
        if (area->mKind == kind) return area;
    }
    return nullptr;
}

bool sQelGesture::isPressed(u32 row, u32 kind) const {
    // True only in the frame in which the press fires, while isHeld stays true for as long as the
    // device reports the touch.
    const TouchInfo* area = findKind(row, kind);
    return area && area->mPressed;
}

bool sQelGesture::isHeld(u32 row, u32 kind) const {
    const TouchInfo* area = findKind(row, kind);
    return area && area->mHeld;
}

bool sQelGesture::isPressedSlotButton(u32 station, u32 slot, u32 kind) const {
    return slot < kSlots && pressedIn(station, ROW_SLOT_BUTTON + slot, kind);
}

bool sQelGesture::isTouchInArea(u32 station, u32 slot, u32 kind) const {
    return slot < kSlots && pressedIn(station, ROW_SLOT_AREA + slot, kind);
}

const sQelGesture::TouchData* sQelGesture::getTouch(u32 index) const {
    return static_cast<const TouchData*>(mTouches.get(index));
}

u32 sQelGesture::getAreaCount(u32 row) const { return row < kRows ? mRows[row].getLength() : 0; }

const sQelGesture::TouchInfo* sQelGesture::getArea(u32 row, u32 index) const {
    return row < kRows ? static_cast<const TouchInfo*>(mRows[row].get(index)) : nullptr;
}

u32 sQelGesture::getMarkerTouch(u32 side, u32 marker) const {
    return side < kSides && marker < kMarkers ? mSeat[side].mMarkerTouch[marker] : kNoTouch;
}

// ---- Seats ----

void sQelGesture::resetSeat(u32 seatIndex) {
    Seat& seat = mSeat[seatIndex];
    // The marker switch and marker places outlive the reset, so they are set aside while the rest
    // returns to its defaults.
    const u8 markerOn = seat.mMarkerOn;
    u32 markers[kMarkers];
    for (u32 m = 0; m < kMarkers; ++m) markers[m] = seat.mMarkerTouch[m];
    seat = Seat{};
    // Each slot starts in the layout of its own number, which puts slot 0 in the large view.
    for (u32 slot = 0; slot < kSlots; ++slot) seat.mLayout[slot] = slot;
    seat.mSpecialSlot = kNoSlot;
    seat.mMarkerOn = markerOn;
    for (u32 m = 0; m < kMarkers; ++m) seat.mMarkerTouch[m] = markers[m];
}

// Resets the seats and frees the marker places, which resetSeat alone would keep. The area rows
// are left as they are; releaseSeats is the one that empties them.
void sQelGesture::setupSeats(u8 touchSetting) {
    for (u32 seat = 0; seat < kSides; ++seat) resetSeat(seat);
    for (Seat& seat : mSeat)
        for (u32& touch : seat.mMarkerTouch) touch = kNoTouch;
    // A setting of 0 crosses the devices, so side 0 reads device 1 and side 1 reads device 0;
    // other values read them straight.
    mDeviceMapping = touchSetting == 0 ? 1u : 0u;
}

void sQelGesture::releaseSeats() {
    for (u32 seat = 0; seat < kSides; ++seat) resetSeat(seat);
    for (VxArray& row : mRows) row.resize(0);
    for (Seat& seat : mSeat)
        for (u32& touch : seat.mMarkerTouch) touch = kNoTouch;
    mDeviceMapping = 0;
}

void sQelGesture::setMarkers(u32 station, bool on) { mSeat[station & 1].mMarkerOn = on ? 1 : 0; }

// ---- The frame ----

sQelGesture::TouchData* sQelGesture::findTouch(u32 side, u32 touchId) const {
    for (u32 i = 0; i < mTouches.getLength(); ++i) {
        auto* touch = static_cast<TouchData*>(mTouches.get(i));
        // Touch ids are compared per side, as both devices may use the same number.
        if (touch->mSide == side && touch->mTouchId == touchId) return touch;
    }
    return nullptr;
}

void sQelGesture::trackTouches() {
    for (u32 i = 0; i < mTouches.getLength(); ++i) {
        auto* touch = static_cast<TouchData*>(mTouches.get(i));
        // A released touch stays listed for the rest of its frame so that hitTest can see the
        // release. It is marked finished here in the next update and erased below.
        if (touch->mReleased && !touch->mFinished) touch->mFinished = 1;
        touch->mMoved = 0;
    }
    // A touch released in the frame before is done before this frame's
    // touches are taken: a touch that begins now with its id (the mouse's
    // touches all have one) is a new touch, not a move of the old one.
    for (u32 i = 0; i < mTouches.getLength();) {
        const auto* touch = static_cast<const TouchData*>(mTouches.get(i));
        // Erasing moves the next touch to index i, so i advances only when nothing was erased.
        if (touch->mReleased && touch->mFinished)
            mTouches.erase(i);  // owned: deleted
        else
            ++i;
    }
    for (u32 side = 0; side < kSides; ++side) {
        const u32 device = mDeviceMapping != 0 ? 1u - side : side;
        const Result& result = getResult(device);
        // The counts are capped so that the loops stay within kMaxTouches entries.
        const u32 active = result.mCount < kMaxTouches ? result.mCount : kMaxTouches;
        const u32 began = result.mBeganCount < kMaxTouches ? result.mBeganCount : kMaxTouches;
        const u32 released = result.mReleasedCount < kMaxTouches ? result.mReleasedCount : kMaxTouches;
        for (u32 b = 0; b < began; ++b) {
            // Points into the active touches, so an index past their count has no id or position
            // to read and is skipped.
            const u32 index = result.mBeganIndex[b];
            if (index >= active) continue;
            if (findTouch(side, result.mGestureId[index])) continue;
            auto* touch = new TouchData;
            touch->mSide = side;
            touch->mTouchId = result.mGestureId[index];
            // mStart keeps the point of first contact for hitTest, while mPos follows the finger.
            touch->mStart[0] = touch->mPos[0] = result.mPos[index][0];
            touch->mStart[1] = touch->mPos[1] = result.mPos[index][1];
            touch->mActive = 1;
            mTouches.push(touch);
        }
        for (u32 a = 0; a < active; ++a) {
            if (TouchData* touch = findTouch(side, result.mGestureId[a])) {
                // Set for a reported touch even when it stands still or has just begun, so it
                // really means that the device still lists it.
                touch->mMoved = 1;
                touch->mPos[0] = result.mPos[a][0];
                touch->mPos[1] = result.mPos[a][1];
            }
        }
        // Releases come after the new touches, so one that begins and ends in the same frame is
        // created first and gives both a press and a release.
        for (u32 r = 0; r < released; ++r) {
            if (TouchData* touch = findTouch(side, result.mReleasedId[r])) {
                touch->mReleased = 1;
                touch->mFinished = 0;
            }
        }
    }
}

void sQelGesture::hitTest() {
    for (u32 row = 0; row < kRows; ++row) {
        const u32 side = row / kSideRows;
        VxArray& areas = mRows[row];
        for (u32 a = 0; a < areas.getLength(); ++a) {
            auto* area = static_cast<TouchInfo*>(areas.get(a));
            // These three hold for one frame. The latches are not cleared here, as they carry over
            // from frame to frame.
            area->mPressed = area->mTouching = area->mReleased = 0;
            bool stays = false;  // a touch of the area goes on into the next frame
            for (u32 t = 0; t < mTouches.getLength(); ++t) {
                auto* touch = static_cast<TouchData*>(mTouches.get(t));
                // The starting point decides, not the present one: a finger that slides onto a
                // button doesn't press it, and one that slides off keeps holding it. A disabled
                // area contains nothing, so it lets go of its touch too.
                const bool inside = area->contains(touch->mStart[0], touch->mStart[1]);
                // A touch not yet taken can go to an area of its own side; a taken one counts only
                // for the area whose id it carries.
                const bool counts = inside &&
                    ((touch->mAreaId == 0 && touch->mSide == side) ||
                     (touch->mAreaId != 0 && touch->mAreaId == area->mId));
                if (!counts) continue;
                // Binding at once keeps areas later in the order from taking the same touch.
                if (touch->mAreaId == 0) touch->mAreaId = area->mId;
                // The latch lets a press fire once. A second finger on the area while the first is
                // still down doesn't fire it again.
                if (!area->mPressedLatch) area->mPressed = area->mPressedLatch = 1;
                if (touch->mMoved) area->mTouching = 1;
                // With two fingers on the area, the first to lift fires the release; the latch
                // stays set while the other remains, so its lifting doesn't fire another.
                if (touch->mReleased && !area->mReleasedLatch) area->mReleased = area->mReleasedLatch = 1;
                if (!touch->mReleased) stays = true;
            }
            area->mHeld = area->mTouching;
            // Once no touch stays on the area, the next one fires again,
            // also when it begins in the very next frame.
            if (!stays) area->mPressedLatch = area->mReleasedLatch = 0;
        }
    }
    // A touch that began outside every area never belongs to one.
    for (u32 t = 0; t < mTouches.getLength(); ++t) {
        auto* touch = static_cast<TouchData*>(mTouches.get(t));
        // A fresh id that no area has marks the touch as taken. Without it, an area added later
        // under a resting finger would be pressed by it.
        if (touch->mAreaId == 0) touch->mAreaId = nextId();
    }
}

// Each side's ten marker places follow the side's touches. The markers
// themselves are drawn by the touch test's units.
void sQelGesture::updateMarkers() {
    for (u32 side = 0; side < kSides; ++side) {
        u32* places = mSeat[side].mMarkerTouch;
        // Frees the places of touches that are gone. One released in this frame is still listed
        // and keeps its marker until the next update.
        for (u32 m = 0; m < kMarkers; ++m)
            if (places[m] != kNoTouch && !findTouch(side, places[m])) places[m] = kNoTouch;
        for (u32 t = 0; t < mTouches.getLength(); ++t) {
            const auto* touch = static_cast<const TouchData*>(mTouches.get(t));
            if (touch->mSide != side) continue;
            u32 place = kMarkers;
            // A touch keeps the place it already has; only a touch without one takes the first
            // free place.
            for (u32 m = 0; m < kMarkers && place == kMarkers; ++m)
                if (places[m] == touch->mTouchId) place = m;
            for (u32 m = 0; m < kMarkers && place == kMarkers; ++m)
                if (places[m] == kNoTouch) place = m;
            // With all places taken, a further touch takes over place 0.
            if (place == kMarkers) place = 0;
            places[place] = touch->mTouchId;
        }
    }
}

void sQelGesture::update() {
    sGesture::update();
    trackTouches();
    hitTest();
    updateMarkers();
}
