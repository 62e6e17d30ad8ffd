/*
 * Builds the error table once, on first use, and answers lookups by row index. The rows come from
 * three pieces joined in index order: a fixed head, the generated main pocket rows and a fixed
 * tail. The public getters go through one bounds-checked lookup, so an index past the end reads as
 * an empty row. Callers elsewhere hold row numbers, so a row's position is part of its meaning and
 * inserting one moves those after it.
 */
#include "game/common/cQelSatelliteErrorData.h"

#include <array>
#include <cstdio>

VX_DTI_DEFINE(cQelSatelliteErrorData, VxObject, 0);

namespace {

// One table row; the initializers below are positional, so the order of these members matters. The
// text is an array and not a pointer because the pocket rows write theirs at run time.
struct SatelliteErrorDataRow {
    u32 mCode;
    char mText[64];
    s32 mKind;
    s32 mMessage;
    s32 mTextNumber;
    // Holds one of the kLevel classes. The none row and the two game reset rows have 0, which is
    // none of those classes although it is the smallest value.
    s32 mLevel;
    // Nonzero only in rows for moving parts: 8 for the stirring device, 5 for the lifters and the
    // lucky pocket cover.
    s32 mCountSeconds;
    s32 mPhoto;
};

constexpr s32 kMecha = cQelSatelliteErrorData::kLevelMechanics;
constexpr s32 kSatelliteErrorDataSystem = cQelSatelliteErrorData::kLevelSystem;

// The rows of the eighteen main pockets (17-34) are made from their number.
std::array<SatelliteErrorDataRow, cQelSatelliteErrorData::kRows> makeTable() {
    // Seventeen rows are listed here, indexes 0-16. The remaining elements start zeroed and are
    // filled by the two steps below.
    std::array<SatelliteErrorDataRow, cQelSatelliteErrorData::kRows> rows = {{
        {0, "NONE ERROR", 0, 0, 0, 0, 0, 0},
        {1000, "MEDAL SELECTOR ERROR", 1, 1, 1, kMecha, 0, 1},
        {1100, "HOPPER SENSOR ERROR", 1, 1, 2, kMecha, 0, 2},
        {1101, "HOPPER RUNAWAY ERROR", 1, 1, 2, kMecha, 0, 2},
        {1102, "HOPPER OVERPAID ERROR", 1, 1, 2, kMecha, 0, 2},
        {1103, "HOPPER EMPTY OR JAM ERROR", 1, 1, 3, kMecha, 0, 2},
        {1200, "100YEN SELECTOR ERROR", 1, 1, 4, kMecha, 0, 3},
        {2000, "TURN TABLE MOVE ERROR", 1, 1, 0, kMecha, 0, 4},
        {2001, "TURN TABLE POSITION A ERROR", 1, 1, 0, kMecha, 0, 4},
        {2002, "TURN TABLE POSITION B ERROR", 1, 1, 0, kMecha, 0, 4},
        {2003, "TURN TABLE POSITION C ERROR", 1, 1, 0, kMecha, 0, 4},
        {2011, "BALL LIFTER MOVE ERROR", 1, 1, 0, kMecha, 5, 5},
        {2012, "BALL LIFTER EXIT SENSOR ERROR", 1, 1, 0, kMecha, 0, 5},
        {2013, "BALL LIFTER WAIT SENSOR ERROR", 1, 1, 0, kMecha, 5, 5},
        {2014, "BALL LIFTER OVERPAID ERROR", 1, 1, 0, kMecha, 0, 5},
        {2015, "BALL LIFTER BALL LOST ERROR", 1, 1, 0, kMecha, 0, 5},
        {2020, "STIRRING DEVICE MOVE ERROR", 1, 1, 0, kMecha, 8, 4},
    }};
    for (u32 pocket = 1; pocket <= 18; ++pocket) {
        // Pocket 1 lands in row 17 with code 2101, pocket 18 in row 34 with code 2118.
        SatelliteErrorDataRow& row = rows[16 + pocket];
        row = {2100 + pocket, {}, 1, 1, 0, kMecha, 0, 6};
        // Has to come after the assignment, which clears the text along with the rest of the row.
        // The longest result, for a two-digit pocket, is 20 characters and fits with room to
        // spare.
        std::snprintf(row.mText, sizeof row.mText, "MAIN POCKET %u ERROR", pocket);
    }
    // These 34 rows take indexes 35-68. The two backup rows stand last, out of code order, because
    // kRowBackupStore and kRowBackupData name them by position: entry 32 here is row 67 and entry
    // 33 is row 68.
    const SatelliteErrorDataRow rest[] = {
        {2210, "LUCKY 1 SENSOR ERROR", 1, 1, 0, kMecha, 0, 7},
        {2211, "LUCKY 1 LIFTER MOVE ERROR(A)", 1, 1, 0, kMecha, 5, 7},
        {2212, "LUCKY 1 LIFTER MOVE ERROR(B)", 1, 1, 0, kMecha, 5, 7},
        {2213, "LUCKY 1 LIFTER SENSOR ERROR", 1, 1, 0, kMecha, 0, 7},
        {2220, "LUCKY 2 SENSOR ERROR", 1, 1, 0, kMecha, 0, 7},
        {2221, "LUCKY 2 LIFTER MOVE ERROR(A)", 1, 1, 0, kMecha, 5, 7},
        {2222, "LUCKY 2 LIFTER MOVE ERROR(B)", 1, 1, 0, kMecha, 5, 7},
        {2223, "LUCKY 2 LIFTER SENSOR ERROR", 1, 1, 0, kMecha, 0, 7},
        {2230, "LUCKY 3 SENSOR ERROR", 1, 1, 0, kMecha, 0, 7},
        {2231, "LUCKY 3 LIFTER MOVE ERROR(A)", 1, 1, 0, kMecha, 5, 7},
        {2232, "LUCKY 3 LIFTER MOVE ERROR(B)", 1, 1, 0, kMecha, 5, 7},
        {2233, "LUCKY 3 LIFTER SENSOR ERROR", 1, 1, 0, kMecha, 0, 7},
        {2300, "LUCKY POCKET COVER MOVE ERROR(A)", 1, 1, 0, kMecha, 5, 8},
        {2301, "LUCKY POCKET COVER MOVE ERROR(B)", 1, 1, 0, kMecha, 5, 8},
        {2302, "LUCKY POCKET COVER SENSOR ERROR", 1, 1, 0, kMecha, 0, 8},
        {2400, "ROULETTE BALL STACK ERROR", 1, 1, 5, kMecha, 0, 10},
        {4000, "NETWORK CONNECT ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {4001, "ILLEGAL VERSION", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {4002, "SATELLITE ID OVERLAP", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {4010, "NETWORK TIMEOUT", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {4020, "NETWORK DISCONNECT", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {4021, "ST1-2 NETWORK DISCONNECT", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {4022, "ST3-4 NETOWRK DISCONNECT", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {4023, "ST5-6 NETWORK DISCONNECT", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {5000, "I/O PCB DIP SW ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {5100, "SATELLITE SERIAL I/O PORT (COM1) ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {5101, "SATELLITE SERIAL I/O PORT (COM2) ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {5102, "CENTER SERIAL I/O PORT (COM1) ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {5103, "CENTER SERIAL I/O PORT (COM2) ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {5600, "CLOCK BATTERY RUN DOWN", 1, 1, 0, cQelSatelliteErrorData::kLevelBattery, 0, 0},
        {9000, "GAME RESET FOR CLOCK ADJUSTING", 0, 0, 0, 0, 0, 0},
        {9001, "GAME RESET FOR MACHINE MAINTENANCE", 0, 0, 0, 0, 0, 0},
        // The center's backup store: one that cannot keep the records, and
        // records it refused or lost (a credit past belief, every bank damaged).
        {5200, "BACKUP MEMORY ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
        {5201, "BACKUP MEMORY DATA ERROR", 1, 1, 0, kSatelliteErrorDataSystem, 0, 9},
    };
    // 35 is the 17 rows of the head plus the 18 pockets. Adding a row without raising kRows stops
    // the build here. The check sees only the total, so a change to the head also needs the pocket
    // offset and this start index moved.
    static_assert(35 + std::size(rest) == cQelSatelliteErrorData::kRows);
    for (u32 i = 0; i < std::size(rest); ++i) rows[35 + i] = rest[i];
    return rows;
}

const std::array<SatelliteErrorDataRow, cQelSatelliteErrorData::kRows>& table() {
    // A local static is built on the first call and then kept, and the language makes that first
    // call happen once even with several threads.
    static const std::array<SatelliteErrorDataRow, cQelSatelliteErrorData::kRows> rows = makeTable();
    return rows;
}

// The only bounds check, since the array's own indexing has none. The index is unsigned, so a -1
// passed in becomes a huge value and gets the empty row too. The empty row's code is 0 like row
// 0's, but its text is "" where row 0 has "NONE ERROR".
const SatelliteErrorDataRow& row(u32 index) {
    static const SatelliteErrorDataRow kNone = {};
    return index < cQelSatelliteErrorData::kRows ? table()[index] : kNone;
}

}  // namespace

u32 cQelSatelliteErrorData::getErrorNumber(u32 index) const { return row(index).mCode; }
// Points into static storage, so the text stays valid after the accessor object is deleted.
const char* cQelSatelliteErrorData::getErrorText(u32 index) const { return row(index).mText; }
s32 cQelSatelliteErrorData::getKind(u32 index) const { return row(index).mKind; }
s32 cQelSatelliteErrorData::getMessage(u32 index) const { return row(index).mMessage; }
s32 cQelSatelliteErrorData::getTextNumber(u32 index) const { return row(index).mTextNumber; }
s32 cQelSatelliteErrorData::getLevel(u32 index) const { return row(index).mLevel; }
s32 cQelSatelliteErrorData::getCountSeconds(u32 index) const { return row(index).mCountSeconds; }
s32 cQelSatelliteErrorData::getPhoto(u32 index) const { return row(index).mPhoto; }
