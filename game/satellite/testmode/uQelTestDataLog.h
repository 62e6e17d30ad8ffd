#pragma once
// The data log pages: the station's last credit operations, coin records
// and games (with a detail page per game), the center's jackpot chances,
// and the center-pocket statistics with the reset of the center-pocket
// counts. They read the shared logs every frame and write nothing but the
// reset request.

#include "game/satellite/testmode/cQelTestCenterChannel.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

class cQelRecordSatelliteLastGame;

class uQelTestDataMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestDataMenu)

public:
    void drawPage() override;
    void updatePage() override;
};

// The pages with "RETURN" only.
class uQelTestDataReturnPage : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestDataReturnPage)

public:
    void updatePage() override;

protected:
    // The common frame: header, title and the RETURN row.
    void drawFrame(const char* title);
};

class uQelTestDataSatelliteMedal : public uQelTestDataReturnPage {
    VX_DTI_DECLARE(uQelTestDataSatelliteMedal)

public:
    void drawPage() override;
};

class uQelTestDataSatelliteCoin : public uQelTestDataReturnPage {
    VX_DTI_DECLARE(uQelTestDataSatelliteCoin)

public:
    void drawPage() override;
};

class uQelTestDataCenterJp : public uQelTestDataReturnPage {
    VX_DTI_DECLARE(uQelTestDataCenterJp)

public:
    void drawPage() override;
};

// The detail of one game: the opener's argument is the record's ring index.
class uQelTestDataSatelliteLastGameLog : public uQelTestDataReturnPage {
    VX_DTI_DECLARE(uQelTestDataSatelliteLastGameLog)

public:
    void drawPage() override;
    s32 mListRow = 0;
};

class uQelTestDataSatelliteLastGame : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestDataSatelliteLastGame)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // A game's bet and win as the list shows them.
    static void betAndWin(const cQelRecordSatelliteLastGame& r, u32 jpWaitBet, u32* bet, u32* win);
    // A NORMAL-M game that had its final attack.
    static bool hasFinalAttack(const cQelRecordSatelliteLastGame& r);

    s32 getRecordCount() const { return mRecordCount; }
    const cQelTestItem* getItems() const { return mItems; }

private:
    void countRecords();
    void fillIndices();

    s32 mRecordCount = 0;
    s32 mRecordIndex[10] = {};
    cQelTestItem mItems[12];
};

class uQelTestDataCenterNormalGame : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestDataCenterNormalGame)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The average ball count of a day's games (g[0] for 3 balls ... g[17]
    // for 20); 0 without games, at most 99.9.
    static f32 averageBalls(const u32 (&games)[18]);

    // The pocket counts' reset: the right asked, a wait, the clear request
    // until the center has cleared, the right given back. getResetState
    // reports the number.
    enum class eResetState : s32 { Menu = 0, Right = 1, Wait = 2, Clearing = 3, Release = 4 };
    s32 getResetState() const { return static_cast<s32>(mResetState); }

private:
    eResetState mResetState = eResetState::Menu;
    f32 mResetTime = 0.0f;
    s64 mResetSince = 0;
    cQelTestRightRequest mRight;
    cQelTestItem mItems[3];
};
