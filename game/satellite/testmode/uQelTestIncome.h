#pragma once
// The income pages: menus, one station's figures (permanent, since the
// payout rate was set, today, ten days, 100-yen coins), the current credit
// of all stations, and the cabinet totals. Read-only; every figure is read
// again each frame.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class cQelRecordIncome;

// A menu or data page of the income branch: a static item table, children
// opened by class name, and the closing background.
class uQelTestIncomePage : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestIncomePage)

public:
    void drawPage() override;
    void updatePage() override;

    // The payout percentage WIN x 100 / BET: 0 for BET 0, at most 999.9.
    static f32 payoutPercent(u32 bet, u32 win);
    // The 100-yen coins of a record: extra-chance plus medal-rent coins.
    static u32 coinsOf(const cQelRecordIncome* r);

protected:
    virtual const char* title() const { return ""; }
    virtual const cQelTestItem* items() const;
    // The page of a row (null: none).
    virtual const char* childOf(s32 row) const {
        (void)row;
        return nullptr;
    }
    virtual bool isMenu() const { return false; }
    virtual void drawData() {}

public:
    // Date and time of a stamp (valid until the next call).
    const char* timeText(s64 t, const char* pattern = "%Y/%m/%d %H:%M");

private:
    char mTime[64] = {};
};

#define QEL_INCOME_PAGE(Name)                                                                                          \
    class Name : public uQelTestIncomePage {                                                                           \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    protected:                                                                                                         \
        const char* title() const override;                                                                            \
        const cQelTestItem* items() const override;                                                                    \
        const char* childOf(s32 row) const override;                                                                   \
        bool isMenu() const override;                                                                                  \
        void drawData() override;                                                                                      \
    };

QEL_INCOME_PAGE(uQelTestIncomeMenu)
QEL_INCOME_PAGE(uQelTestIncomeSatMenu)
QEL_INCOME_PAGE(uQelTestIncomeDays10Menu)
QEL_INCOME_PAGE(uQelTestIncomeCenMenu)
QEL_INCOME_PAGE(uQelTestIncomeSat)
QEL_INCOME_PAGE(uQelTestIncomeSatCoin)
QEL_INCOME_PAGE(uQelTestIncomeNowCredit)
QEL_INCOME_PAGE(uQelTestIncomeDays10Sat)
QEL_INCOME_PAGE(uQelTestIncomeCen)
QEL_INCOME_PAGE(uQelTestIncomeCenCoinPermanent)
QEL_INCOME_PAGE(uQelTestIncomeCenCoinPeriodic)
QEL_INCOME_PAGE(uQelTestIncomeCenCoinDaily)
QEL_INCOME_PAGE(uQelTestIncomeDays10Cen)

#undef QEL_INCOME_PAGE
