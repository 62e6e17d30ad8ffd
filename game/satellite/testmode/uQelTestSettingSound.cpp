/*
 * Edits sound levels for the center and for the stations, reached from one menu. The center page
 * keeps one value per item; the station pages keep one per record level, and one item can set
 * several levels at once. Steps change mSet, and Enter writes at once to mNow and shared memory,
 * with no question asked; Cancel copies mNow back. The station pages also play a sound at the new
 * level on Enter. The page for all stations shares updatePage and drawLevels with the single
 * station page, and isAll decides which stations are written.
 */
#include "game/satellite/testmode/uQelTestSettingSound.h"

#include <cstdio>

#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestSettingSoundMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingSoundCen, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingSoundSat, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingSoundSatAll, uQelTestSettingSoundSat, 0);

namespace {

using Sound = cQelSharedMemoryConfigSound;

struct TestSettingSoundMenuTable {
    cQelTestItem mRows[10];
    TestSettingSoundMenuTable() {
        mRows[0].set(7, 6, "RETURN");
        mRows[1].set(7, 10, "CENTER SOUND SETTING");
        mRows[2].set(7, 12, "ALL SATELLITE SOUND SETTING");
        // Station n takes row 2 + n, after RETURN and the two entries above, so station 1 is row
        // 3. updatePage subtracts 3 to get the station index back.
        for (s32 n = 1; n <= 6; ++n) {
            char text[40];
            std::snprintf(text, sizeof text, "SATELLITE %d SOUND SETTING", n);
            mRows[2 + n].set(7, 13 + n, text);
        }
        mRows[9] = cQelTestItem{};
    }
};
const TestSettingSoundMenuTable kTestSettingSoundMenu;

// The center page: items in screen order, with their record level and
// factory value.
struct CenterItem {
    // The screen line, not the index into the table.
    s32 mRow;
    const char* mpText;
    Sound::CenterLevel mLevel;
    s32 mDefault;
};
// mNow and mSet of the center page are indexed by position in this table, and mLevel finds the
// record level, so the order on screen need not follow the enum. The factory values are also
// written by resetAllSettings in the setting menu, and both places have to agree.
constexpr CenterItem kCenter[uQelTestSettingSoundCen::kItems] = {
    {10, "NORMAL GAME  SE", Sound::CT_SE, 5},          {11, "NORMAL GAME  BGM", Sound::CT_BGM, 5},
    {12, "NORMAL GAME  VOICE", Sound::CT_VOICE, 5},    {14, "JP CHANCE    SE", Sound::CT_JP_SE, 6},
    {15, "JP CHANCE    BGM", Sound::CT_JP_BGM, 6},     {16, "JP CHANCE    VOICE", Sound::CT_JP_VOICE, 6},
    {18, "ADVERTISE    SE", Sound::CT_AD_SE, 5},       {19, "ADVERTISE    BGM", Sound::CT_AD_BGM, 5},
    {20, "ADVERTISE    VOICE", Sound::CT_AD_VOICE, 5},
};
struct CenterTable {
    // Holds RETURN, the items and a closing empty item. Item i is on row i + 1, hence the mCursor
    // - 1 throughout the center page.
    cQelTestItem mRows[uQelTestSettingSoundCen::kItems + 2];
    CenterTable() {
        mRows[0].set(7, 6, "RETURN");
        for (u32 i = 0; i < uQelTestSettingSoundCen::kItems; ++i)
            mRows[i + 1].set(7, kCenter[i].mRow, kCenter[i].mpText);
        mRows[uQelTestSettingSoundCen::kItems + 1] = cQelTestItem{};
    }
};
const CenterTable kCenterTable;

// The station pages: one item sets one or more levels to the same value.
struct StationItem {
    s32 mRow;
    const char* mpText;
    // Just the first mCount entries count; the others are there to fill the array. The first one
    // also stands for the item on screen, where its value is shown for the whole group.
    Sound::StationLevel mLevels[4];
    u32 mCount;
    // The sound passed to playTestSe when the item is confirmed.
    s32 mSe;
};
constexpr StationItem kStation[uQelTestSettingSoundSat::kItems] = {
    {10, "GAME SE/VOICE", {Sound::SE, Sound::VOICE, Sound::JP_SE, Sound::JP_VOICE}, 4, 91},
    {12, "ADVERTISE SE/VOICE", {Sound::AD_SE, Sound::AD_VOICE, Sound::SE, Sound::SE}, 2, 91},
    {14, "SYSTEM SE", {Sound::SYSTEM_SE, Sound::SE, Sound::SE, Sound::SE}, 1, 5},
    {16, "ERROR SE", {Sound::ERROR_SE, Sound::SE, Sound::SE, Sound::SE}, 1, 16},
};
// Must keep the order and screen lines of kStation: the cursor picks the item there with mCursor -
// 1, and drawLevels prints the values on the lines given there.
constexpr cQelTestItemDef kStationDefs[] = {{7, 6, "RETURN"},
                                            {7, 10, "GAME SE/VOICE"},
                                            {7, 12, "ADVERTISE SE/VOICE"},
                                            {7, 14, "SYSTEM SE"},
                                            {7, 16, "ERROR SE"}};
struct StationTable {
    cQelTestItem mRows[6];
    StationTable() { uQelTestMenuBase::buildItems(mRows, kStationDefs, 5); }
};
const StationTable kStationTable;

// The underline of a level 0 to 10 drawn as "%2d" from the column.
void levelUnderline(uQelTestMenuBase& page, s32 col, s32 row, s32 level);

}  // namespace

// ---- Menu ----

void uQelTestSettingSoundMenu::initPage() { setBackground(1); }

void uQelTestSettingSoundMenu::drawPage() {
    drawHeader("[SOUND SETTING]");
    mItemCount = drawItems(kTestSettingSoundMenu.mRows, mCursor, 0, 1, false);
}

void uQelTestSettingSoundMenu::updatePage() {
    // Rows 3 to 8 are the stations, so row 5 opens the station page with argument 2. The other two
    // pages get -1, as they belong to no single station.
    const s32 row = listInput(kTestSettingSoundMenu.mRows, 1);
    if (row == 1)
        openNamedPage("uQelTestSettingSoundCen", -1);
    else if (row == 2)
        openNamedPage("uQelTestSettingSoundSatAll", -1);
    else if (row > 2)
        openNamedPage("uQelTestSettingSoundSat", row - 3);
}

// ---- Center ----

void uQelTestSettingSoundCen::initPage() {
    Sound* sound = services().getConfigSound();
    // Without the configuration group all levels read as 0.
    for (u32 i = 0; i < kItems; ++i) mNow[i] = mSet[i] = sound ? sound->getCenterLevel(kCenter[i].mLevel) : 0;
    setBackground(1);
}

void uQelTestSettingSoundCen::drawPage() {
    drawHeader("[CENTER SOUND SETTING]");
    mItemCount = drawItems(kCenterTable.mRows, mCursor, 0, 1, false);
    drawText(29, 8, "NOW     SET    (DEFAULT)");
    for (u32 i = 0; i < kItems; ++i)
        drawTextColor(30, kCenter[i].mRow, kWhite, "%2d            (   %d   )", mNow[i], kCenter[i].mDefault);
    // The cursor is checked before it is used as an index, as row 0 is RETURN and has no level.
    if (mState == eState::Edit && mCursor >= 1 && mCursor <= static_cast<s32>(kItems)) {
        const u32 i = static_cast<u32>(mCursor - 1);
        drawTextColor(34, kCenter[i].mRow, kWhite, "->  %2d", mSet[i]);
        // The number is printed two wide from column 38, so 10 needs both places and a single
        // digit stands in column 39.
        if (mSet[i] >= 10)
            underline(38, kCenter[i].mRow + 1, 2);
        else
            underline(39, kCenter[i].mRow + 1, 1);
    }
}

void uQelTestSettingSoundCen::updatePage() {
    if (mState == eState::List) {
        // A positive result means a row below RETURN was chosen, so mCursor - 1 is a valid item
        // here and stays so during the edit, which does not move the cursor.
        if (listInput(kCenterTable.mRows, -1) > 0) {
            const u32 i = static_cast<u32>(mCursor - 1);
            mSet[i] = mNow[i];
            mState = eState::Edit;
        }
        return;
    }
    const u32 i = static_cast<u32>(mCursor - 1);
    // A step ends the frame, so Enter and Cancel are looked at only when the level did not change.
    if (stepInput(&mSet[i], 1, 10, 0)) {
    } else if (isEnter(true)) {
        // The page takes the new value even when the group is missing; just the write to shared
        // memory is left out.
        mNow[i] = mSet[i];
        if (Sound* sound = services().getConfigSound())
            sound->setCenterLevel(kCenter[i].mLevel, static_cast<u8>(mSet[i]));
        mState = eState::List;
    } else if (isCancel(true)) {
        mSet[i] = mNow[i];
        mState = eState::List;
    }
}

// ---- Stations ----

void uQelTestSettingSoundSat::initPage() {
    Sound* sound = services().getConfigSound();
    // An argument outside the six stations loads the default levels and is not used as a station
    // index.
    const bool target = mArgument >= 0 && mArgument < 6;
    // Indexed by record level, not by item, because one item can stand for several levels.
    for (u32 l = 0; l < kLevels; ++l)
        mNow[l] = mSet[l] = sound && target
            ? sound->getStationLevel(static_cast<u32>(mArgument), static_cast<Sound::StationLevel>(l))
            : kDefault;
    setBackground(1);
}

void uQelTestSettingSoundSatAll::initPage() {
    // The stations may differ, so the page starts from the default and not from any one of them.
    for (u32 l = 0; l < kLevels; ++l) mNow[l] = mSet[l] = kDefault;
    setBackground(1);
}

void uQelTestSettingSoundSat::drawLevels() {
    Sound* sound = services().getConfigSound();
    for (u32 i = 0; i < kItems; ++i) {
        s32 st[6] = {};
        // Read again on each draw, so the station columns follow a confirmed change at once. Just
        // the first level of each item is shown, even where the others differ from it.
        for (u32 s = 0; s < 6; ++s) st[s] = sound ? sound->getStationLevel(s, kStation[i].mLevels[0]) : 0;
        // The page for all stations has no current value of its own to show, so this format leaves
        // those columns blank, and the level being set is drawn there.
        if (isAll())
            drawTextColor(30, kStation[i].mRow, kWhite, "      (   %d   )            %2d   %2d   %2d   %2d   %2d   %2d",
                          kDefault, st[0], st[1], st[2], st[3], st[4], st[5]);
        else
            drawTextColor(30, kStation[i].mRow, kWhite,
                          "%2d            (   %d   )       %2d   %2d   %2d   %2d   %2d   %2d",
                          mNow[kStation[i].mLevels[0]], kDefault, st[0], st[1], st[2], st[3], st[4], st[5]);
    }
    if (mState == eState::Edit && mCursor >= 1 && mCursor <= static_cast<s32>(kItems)) {
        const StationItem& it = kStation[mCursor - 1];
        const s32 value = mSet[it.mLevels[0]];
        if (isAll()) {
            drawTextColor(30, it.mRow, kWhite, "%2d", value);
            levelUnderline(*this, 30, it.mRow + 1, value);
        } else {
            drawTextColor(34, it.mRow, kWhite, "->  %2d", value);
            levelUnderline(*this, 38, it.mRow + 1, value);
        }
    }
}

void uQelTestSettingSoundSat::drawPage() {
    // The first number is the station this screen runs on, the title's number the one being set.
    drawTextColor(2, 1, kWhite, "- SATELLITE %d -", mStation + 1);
    drawTextColor(2, 3, kWhite, "[SATELLITE %d SOUND SETTING]", mArgument + 1);
    mItemCount = drawItems(kStationTable.mRows, mCursor, 0, 1, false);
    drawText(29, 8, "NOW     SET    (DEFAULT)      ST1  ST2  ST3  ST4  ST5  ST6");
    drawLevels();
}

void uQelTestSettingSoundSatAll::drawPage() {
    drawHeader("[ALL SATELLITE SOUND SETTING]");
    mItemCount = drawItems(kStationTable.mRows, mCursor, 0, 1, false);
    drawText(29, 8, "SET    (DEFAULT)           ST1  ST2  ST3  ST4  ST5  ST6");
    drawLevels();
}

void uQelTestSettingSoundSat::updatePage() {
    if (mState == eState::List) {
        if (listInput(kStationTable.mRows, -1) > 0) mState = eState::Edit;
        return;
    }
    // Edit is entered from a row below RETURN, so the index is valid.
    const StationItem& it = kStation[mCursor - 1];
    s32& first = mSet[it.mLevels[0]];
    // stepInput changes the level through the reference, so the old value has to be kept to notice
    // a step at the end.
    const s32 before = first;
    if (stepInput(&first, 1, 10, 0)) {
    } else if (isEnter(true)) {
        Sound* sound = services().getConfigSound();
        // Writes each level of the item with its own mSet value, to the one station or to all six.
        for (u32 f = 0; f < it.mCount; ++f) {
            const Sound::StationLevel l = it.mLevels[f];
            mNow[l] = mSet[l];
            // mNow has already been updated, so the page stays consistent when there is nothing to
            // write to.
            if (!sound) continue;
            for (u32 s = 0; s < 6; ++s)
                if (isAll() || static_cast<s32>(s) == mArgument) sound->setStationLevel(s, l, static_cast<u8>(mSet[l]));
        }
        // Scales the level by a tenth, so 7 plays at 0.7 and 10 at 1.0. It plays on the station
        // running the page, which need not be the one being set.
        services().playTestSe(mStation, it.mSe, static_cast<f32>(first) * 0.1f);
        mState = eState::List;
        return;
    } else if (isCancel(true)) {
        // A step has changed every level of the item, so every one of them is put back.
        for (u32 f = 0; f < it.mCount; ++f) mSet[it.mLevels[f]] = mNow[it.mLevels[f]];
        mState = eState::List;
        return;
    }
    // The other levels follow the first only when it really moved. With SE at 4 and VOICE at 7,
    // Enter without a step keeps 4 and 7, while one step up sets all four game levels to 5.
    if (first != before)
        for (u32 f = 1; f < it.mCount; ++f) mSet[it.mLevels[f]] = first;
}

namespace {
void levelUnderline(uQelTestMenuBase& page, s32 col, s32 row, s32 level) {
    // 10 fills both places of the number; a lower level has a blank in the first, so its line
    // starts one column later.
    if (level >= 10)
        page.drawLine(col, row, 2, uQelTestDrawString::kWhite, true);
    else
        page.drawLine(col + 1, row, 1, uQelTestDrawString::kWhite, true);
}
}  // namespace
