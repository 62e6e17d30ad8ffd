#include "game/satellite/testmode/uQelTestErrorLog.h"

#include "engine/core/VxDateTime.h"
#include "engine/core/VxString.h"
#include "game/common/cQelSatelliteErrorData.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestErrorMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestErrorSat, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestErrorCen, uQelTestErrorSat, 0);

namespace {

struct TestErrorLogMenuTable {
    cQelTestItem mRows[4];
    TestErrorLogMenuTable() {
        const cQelTestItemDef defs[] = {{7, 6, "RETURN"}, {7, 10, "SATELLITE ERROR LOG"}, {7, 12, "CENTER ERROR LOG"}};
        uQelTestMenuBase::buildItems(mRows, defs, 3);
    }
};
const TestErrorLogMenuTable kTestErrorLogMenu;

struct ListTable {
    cQelTestItem mRows[3];
    ListTable() {
        const cQelTestItemDef defs[] = {{7, 6, "RETURN"}, {7, 10, "PAGE"}};
        uQelTestMenuBase::buildItems(mRows, defs, 2);
    }
};
const ListTable kList;

}  // namespace

void uQelTestErrorMenu::drawPage() {
    drawHeader("[ERROR LOG MENU]");
    mItemCount = drawItems(kTestErrorLogMenu.mRows, mCursor, 0, 1, false);
}

void uQelTestErrorMenu::updatePage() {
    const s32 row = listInput(kTestErrorLogMenu.mRows, 1);
    if (row == 1) openNamedPage("uQelTestErrorSat");
    if (row == 2) openNamedPage("uQelTestErrorCen");
}

void uQelTestErrorSat::drawPage() {
    drawHeader(isCenter() ? "[CENTER ERROR LOG]" : "[SATELLITE ERROR LOG]");
    mItemCount = drawItems(kList.mRows, mCursor, 0, 1, false);
    drawTextColor(12, 10, kWhite, "%02d/%02d", mLogPage + 1, kPages);
    drawText(9, 12, "No  CODE  DATE              ERROR");
    cQelSharedMemoryErrorLog* log = services().getErrorLog();
    if (!log || (!isCenter() && mStation < 0)) return;
    const cQelSatelliteErrorData table;
    const u32 station = static_cast<u32>(mStation);
    const u32 ring = cQelSharedMemoryErrorLog::kRing;
    const u32 newest = isCenter() ? log->getNewestCenterErrorIndex() : log->getNewestErrorIndex(station);
    VxString time;
    for (u32 k = 0; k < 10; ++k) {
        const u32 n = static_cast<u32>(mLogPage) * 10 + k;
        const u32 index = (newest + ring - n % ring) % ring;
        const s64 date = isCenter() ? log->getCenterErrorDate(index) : log->getErrorDate(station, index);
        if (date == 0) continue;
        const u32 row = isCenter() ? log->getCenterErrorNumber(index) : log->getErrorNumber(station, index);
        drawTextColor(9, 14 + 2 * static_cast<s32>(k), kWhite, "%02u  %04u  %s  %s", n, table.getErrorNumber(row),
                      formatLocalTime(date, time, "%Y/%m/%d %H:%M").getText(), table.getErrorText(row));
    }
}

void uQelTestErrorSat::updatePage() {
    if (listInput(kList.mRows, -1) == 1) mLogPage = (mLogPage + 1) % kPages;
}
