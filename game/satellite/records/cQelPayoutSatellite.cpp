/*
 * Runs the payout controls of two seats and answers payout requests from the seat data. Bit 0 of a
 * station number picks the seat. Built without arguments, the system creates its own link to the
 * game flow, installs itself as the seat services and opens a log; built with a link, it does none
 * of that. Nothing is stepped until a reload request arrives, and the bonus draw uses a fixed
 * count until the common table is loaded.
 */
#include "game/satellite/records/cQelPayoutSatellite.h"

#include <time.h>

#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "game/common/cQelSeatServices.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/records/cQelPayoutLog.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"

VX_DTI_DEFINE(cQelPayoutSatellite, cSystem, 0);

cQelPayoutSatellite* cQelPayoutSatellite::sInstance = nullptr;

namespace {

// The seats through the game flow: the seat data and the station's payout
// records. Without a flow (or before it has made the seats) nothing is read
// and nothing committed.
class FlowLink : public cQelPayoutSeatLink {
public:
    u32 getRatePercent(u32 seat) override {
        const cQelDataSatellite* s = data(seat);
        return s ? s->getMinigamePayoutValue() : 0;
    }
    // The correction period needs both the seat data and the payout records; if either is absent,
    // or the group is of another type, 5000 stands in.
    u32 getPeriod(u32 seat) override {
        const cQelDataSatellite* s = data(seat);
        cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
        cQelSharedMemoryAccess* access = flow ? flow->getSharedMemoryAccess() : nullptr;
        auto* payout =
            access ? dynamic_cast<cQelSharedMemoryConfigPayout*>(access->getSharedMemoryConfigPayout()) : nullptr;
        return s && payout ? payout->getCorrectionPeriod(s->getStation()) : 5000;
    }
    // Without seat data the outputs are left untouched, so the caller has to set them beforehand.
    // Both minigame arrays need room for six entries.
    void getTotals(u32 seat, u32* bet, u32* win, u32* minigameBet, u32* minigameWin) override {
        const cQelDataSatellite* s = data(seat);
        if (!s) return;
        *bet = s->getPayoutTotalBet();
        *win = s->getPayoutTotalWin();
        for (u32 i = 0; i < 6; ++i) {
            minigameBet[i] = s->getPayoutMinigameBet(i);
            minigameWin[i] = s->getPayoutMinigameWin(i);
        }
    }
    // A difference that arrives while the seat has no data is dropped, not kept for later.
    void addDifference(u32 seat, s32 bet, s32 win) override {
        if (cQelDataSatellite* s = data(seat)) s->addPayoutDifference(bet, win);
    }
    void addMinigameDifference(u32 seat, u32 kind, s32 bet, s32 win) override {
        if (cQelDataSatellite* s = data(seat)) s->addPayoutMinigameDifference(kind, bet, win);
    }

private:
    // Looked up afresh on each call, so seats that the flow makes after this link was built are
    // found.
    static cQelDataSatellite* data(u32 seat) {
        cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
        return flow ? flow->getDataSatellite(seat) : nullptr;
    }
};

// The seat data's services that the payout system answers; the record
// services go to the groups of the game flow's node.
class PayoutServices : public cQelSeatServices {
public:
    // Keeps a plain pointer back to the payout system, which creates and deletes this object and
    // so outlives it.
    explicit PayoutServices(cQelPayoutSatellite* payout) : mpPayout(payout) {}
    s32 drawBonusCount(u32 station) override { return mpPayout->drawBonusCount(station); }
    void requestReloadAll() override { mpPayout->requestReloadAll(); }
    void requestReload(u32 station) override { mpPayout->requestReload(station); }
    // Null both when the game flow gives no access and when the group is not a payout control, so
    // callers must check.
    cQelSharedMemoryPayoutControl* getPayoutControl() override {
        cQelSharedMemoryAccess* access = accessOf();
        return access ? dynamic_cast<cQelSharedMemoryPayoutControl*>(access->getSharedMemoryPayoutControl()) : nullptr;
    }
    void addLastGameLog(u32 station, const u8* message20) override {
        cQelSharedMemoryAccess* access = accessOf();
        auto* log = access ? dynamic_cast<cQelSharedMemoryGameLog*>(access->getSharedMemoryGameLog()) : nullptr;
        // The time is taken here, when the entry is added, and widened to 64 bits for the log.
        if (log) log->addLastGameLog(station, message20, static_cast<s64>(::time(nullptr)));
    }
    void countPlayProfile(u32 station, ePlayProfile kind, u32 index) override {
        cQelSharedMemoryAccess* access = accessOf();
        auto* in = access ? dynamic_cast<cQelSharedMemoryInspection*>(access->getSharedMemoryInspection()) : nullptr;
        if (!in) return;
        // The index matters only for minigame bets and extras; the other kinds ignore it. A kind
        // without a case counts nothing.
        switch (kind) {
            case PROFILE_BOSS_BATTLE: in->countBossBattle(station); break;
            case PROFILE_JP_LOTTERY: in->countJpLottery(station); break;
            case PROFILE_BOSS_BET: in->countBossBet(station); break;
            case PROFILE_LUCKY_BET: in->countLuckyBet(station); break;
            case PROFILE_MINIGAME_BET: in->countMinigameBet(station, index); break;
            case PROFILE_EXTRA: in->countExtra(station, index); break;
            case PROFILE_PREMIUM: in->countPremiumGame(station); break;
            case PROFILE_DICE: in->countDice(station); break;
        }
    }

private:
    static cQelSharedMemoryAccess* accessOf() {
        cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
        return flow ? flow->getSharedMemoryAccess() : nullptr;
    }
    cQelPayoutSatellite* mpPayout;
};

}  // namespace

// The link comes first because init() hands it to the seats. The services are installed only after
// that, when the seats they forward requests to exist.
cQelPayoutSatellite::cQelPayoutSatellite() {
    mpOwnLink = new FlowLink();
    init(mpOwnLink);
    auto* services = new PayoutServices(this);
    mpServices = services;
    cQelSeatServices::install(services);
    mpLog = cQelPayoutLog::createFromSettings();
}

void cQelPayoutSatellite::setLog(cQelPayoutLog* log) {
    // Setting the current log again must not delete it, since the pointer would then dangle. Any
    // other value, null included, replaces and frees the old one.
    if (log == mpLog) return;
    delete mpLog;
    mpLog = log;
}

// mpOwnLink, mpServices and mpLog stay null here, so the destructor leaves the caller's link
// alone.
cQelPayoutSatellite::cQelPayoutSatellite(cQelPayoutSeatLink* link) { init(link); }

// Shared by both constructors. The newest system becomes the live instance, and seeding restarts
// the generator used by all payout code, not just this object's draws.
void cQelPayoutSatellite::init(cQelPayoutSeatLink* link) {
    sInstance = this;
    cQelPayoutBase::sRandom.seed(static_cast<u32>(::time(nullptr)));
    for (u32 seat = 0; seat < 2; ++seat) mpSeat[seat] = new cQelPayoutManagedData(seat, link);
}

cQelPayoutSatellite::~cQelPayoutSatellite() {
    if (mpServices) {
        // Uninstalls the services before they are freed, but only if they are still the installed
        // ones; a set installed later by someone else stays in place.
        if (&cQelSeatServices::get() == mpServices) cQelSeatServices::install(nullptr);
        // mpServices is a void pointer, so it has to be cast back to the type it was created as
        // for the right destructor to run.
        delete static_cast<PayoutServices*>(mpServices);
    }
    // The seats go before the link they were given.
    for (cQelPayoutManagedData* seat : mpSeat) delete seat;
    delete static_cast<FlowLink*>(mpOwnLink);
    delete mpLog;
    // A newer system may have taken over as the live instance; it must not be cleared by the end
    // of an older one.
    if (sInstance == this) sInstance = nullptr;
}

// Nothing here resets mCommits, so after the first reload request both seats are stepped every
// frame, even if only one of them asked.
void cQelPayoutSatellite::update() {
    if (!mCommits) return;
    mpSeat[0]->step();
    mpSeat[1]->step();
}

void cQelPayoutSatellite::requestReload(u32 station) {
    // Stations 0, 2, 4 reach seat 0 and stations 1, 3, 5 seat 1.
    mpSeat[station & 1]->requestReload();
    mCommits = true;
}

void cQelPayoutSatellite::requestReloadAll() {
    mCommits = true;
    mpSeat[0]->requestReload();
    mpSeat[1]->requestReload();
}

// The block must reach past the range that starts at byte 20. Setting the flag last switches
// drawBonusCount() from its fixed count to the range.
void cQelPayoutSatellite::loadCommonFrom(const u8* block) {
    mBonusRange = cQelPayoutRange::read(block + kBonusRangeOffset);
    mBonusRange.normalise();
    mCommonLoaded = true;
}

void cQelPayoutSatellite::loadCommon() {
    sResource* resources = sResource::getInstance();
    auto* common = resources ? static_cast<rQelPayoutMinigameCommon*>(resources->getResource(
                                   &rQelPayoutMinigameCommon::DTI, kCommonPath, sResource::REQ_LOAD_NOW))
                             : nullptr;
    // Reached with no resource manager as well as with a failed load. The next line dereferences
    // the table, so this relies on fatal() not returning.
    if (!common) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", kCommonPath);
    loadCommonFrom(common->getBlock());
    // The range has been read into mBonusRange by now, so the table need not be held any longer.
    common->release();
}

// Scales the 32-bit value in double precision before narrowing it: 1073741824, a quarter of the
// span, gives 0.25. Every call advances the shared generator.
f32 cQelPayoutSatellite::drawUniform() {
    return static_cast<f32>(static_cast<f64>(cQelPayoutBase::sRandom.next()) * (1.0 / 4294967296.0));
}

s32 cQelPayoutSatellite::drawBonusCount(u32 station) {
    (void)station;
    // The cast cuts the fraction off, so a draw of 3.9 counts as 3. Both seats share the one
    // range, hence the unused station.
    return mCommonLoaded ? static_cast<s32>(mBonusRange.draw(cQelPayoutBase::sRandom)) : 5;
}

void* cQelPayoutSatellite::getPreset(u32 station, s32* fallback) const {
    (void)station;
    // The caller may pass null if it does not want the default.
    if (fallback) *fallback = 500;
    return nullptr;
}
