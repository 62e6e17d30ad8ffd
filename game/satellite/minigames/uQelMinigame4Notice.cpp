/*
 * Keeps the pitfall's screen displays: a counter and a pit marker per tile, four switch markers,
 * and the balloon, cleared and jackpot notices. startup() loads the layouts, the show and set
 * methods build displays from them into unit links, and move() closes and kills the short-lived
 * ones over later frames. Counter values, styles and shown flags are kept apart from the displays,
 * so the bookkeeping goes on when a layout is not loaded. World positions pass through project()
 * once, when a display is made.
 */
#include "game/satellite/minigames/uQelMinigame4Notice.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uMinigame4CounterPlus.h"

VX_DTI_DEFINE(uQelMinigame4Notice, uQelMinigameNotice2, 0);

namespace {

// startup() indexes this with the same number as mpOwnLayout, so the order has to follow the L_
// constants.
constexpr const char* kMinigame4NoticePath[uQelMinigame4Notice::L_COUNT] = {
    "st\\mini\\mini4\\gui\\ntc_bln", "st\\mini\\mini4\\gui\\ntc_miss", "st\\mini\\mini4\\gui\\cnt",
    "st\\mini\\mini4\\gui\\cha_ntc", "st\\mini\\mini4\\gui\\cnt_ex"};

// Screen points of the switch markers: set 0 the row switches, set 1 the
// column switches.
constexpr f32 kMarkerPoint[2][4][2] = {{{184, 108}, {160, 148}, {136, 188}, {112, 228}},
                                       {{236, 384}, {364, 384}, {492, 384}, {620, 384}}};

uExtGUIInstantDisp* minigame4NoticeDisp(const UnitLink& link) {
    return cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
}

// A shown display is closed; a closed one is killed.
void closeThenKill(UnitLink& link) {
    uExtGUIInstantDisp* d = minigame4NoticeDisp(link);
    if (!d) return;
    if (d->isOpen())
        d->close();
    else if (d->isClosed())
        cQelMinigameObject::killLink(link);
}

}  // namespace

// The displays are killed before the layouts they were built from are released.
uQelMinigame4Notice::~uQelMinigame4Notice() {
    for (UnitLink* l : {&mBalloon, &mCleared, &mJackpot}) cQelMinigameObject::killLink(*l);
    for (UnitLink& l : mMarkers) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mCounters) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mPits) cQelMinigameObject::killLink(l);
    for (rGUI*& l : mpOwnLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMinigame4Notice::startup() {
    // Slots already filled are skipped, so a repeated start-up does not load a layout twice.
    for (u32 i = 0; i < L_COUNT; ++i)
        if (!mpOwnLayout[i]) mpOwnLayout[i] = uExtGUI::loadGuiResource(kMinigame4NoticePath[i]);
    uQelMinigameNotice2::startup();
}

// Multiplies the point as a row vector by the screen matrix and divides by w; for example, a raw x
// of 640 with w 2 gives 320. A w of 0 yields the point (0, 0) instead of a division by zero.
VxVector4 uQelMinigame4Notice::project(const VxVector4& p) const {
    const auto& m = mScreenMatrix.m;
    const f32 w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    const f32 k = w == 0.0f ? 0.0f : 1.0f / w;
    return {(m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0]) * k,
            (m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1]) * k, 0.0f, 0.0f};
}

// The 999 test comes first and ignores the bet. Below it, the whole-number division means "at
// least the bet": with a bet of 50, 49 is normal and 50 is STYLE_SP. A bet of 0 never gives
// STYLE_SP and is tested before the division.
uQelMinigame4Notice::Style uQelMinigame4Notice::styleOf(u32 value, u32 bet) {
    if (value >= 999) return STYLE_EX;
    if (bet != 0 && value / bet >= 1) return STYLE_SP;
    return STYLE_NORMAL;
}

uExtGUICounterPlus* uQelMinigame4Notice::counter(s32 tile) const {
    return tile >= 0 && tile < kTiles ? cQelMinigameObject::linked<uExtGUICounterPlus>(mCounters[tile]) : nullptr;
}

// Indexes the arrays unchecked, so callers pass a valid tile. The style is stored even without a
// display. The digit style is the digit count plus 0, 10 or 20 by style: a count of 3 gives 3, 13
// or 23. Needed after a change of value or bet, since both decide the style.
void uQelMinigame4Notice::restyle(s32 tile) {
    const u32 v = mCounterValue[tile];
    mCounterStyle[tile] = styleOf(v, mBet);
    uExtGUICounterPlus* c = counter(tile);
    if (!c) return;
    const s32 d = cQelMinigameObject::digitsOf(v);
    switch (mCounterStyle[tile]) {
        case STYLE_EX:
            c->setNumberParts("setnum_ex", "insnum_ex_1", "insnum_ex_2", "insnum_ex_3");
            c->setDigitStyle(d + 20);
            break;
        case STYLE_SP:
            c->setNumberParts("setnum_sp", "insnum_sp_1", "insnum_sp_2", "insnum_sp_3");
            c->setDigitStyle(d + 10);
            break;
        default:
            c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
            c->setDigitStyle(d);
            break;
    }
    c->setValue(v);
}

// Replaces the tile's counter outright. The tile counts as shown even if no display could be made,
// so later additions still sum up. restyle() comes last because it gives the new display its
// number parts and value.
void uQelMinigame4Notice::setTileCounter(u32 value, s32 tile, const VxVector4& worldPos) {
    if (tile < 0 || tile >= kTiles) return;
    cQelMinigameObject::killLink(mCounters[tile]);
    mCounterValue[tile] = value;
    mCounterShown[tile] = true;
    if (mpOwnLayout[L_COUNTER]) {
        auto* c = new uMinigame4CounterPlus();
        if (cQelMinigameObject::addDisplay(mCounters[tile], c, mpOwnLayout[L_COUNTER], 2010, 10, getDrawView(),
                                           kMoveLine, getUnitGroup())) {
            const VxVector4 at = project(worldPos);
            c->setPosition(at.x, at.y, 0.0f);
            const f32 s = rowScale(tile);
            c->mScale = {s, s, s, 0.0f};
            c->setDraw(mCountersVisible);
            c->open();
        }
    }
    restyle(tile);
}

// worldPos matters only for a tile without a counter; an existing one stays where it is. With a
// bet of 50, adding 20 to a shown 30 makes 50 and moves the counter to STYLE_SP.
void uQelMinigame4Notice::addTileCounter(u32 value, s32 tile, const VxVector4& worldPos) {
    if (tile < 0 || tile >= kTiles) return;
    if (!mCounterShown[tile]) {
        setTileCounter(value, tile, worldPos);
        return;
    }
    mCounterValue[tile] += value;
    restyle(tile);
}

void uQelMinigame4Notice::removeTileCounter(s32 tile) {
    if (tile < 0 || tile >= kTiles) return;
    cQelMinigameObject::killLink(mCounters[tile]);
    mCounterShown[tile] = false;
    mCounterValue[tile] = 0;
}

// Shown counters are restyled because their style depends on the bet: a value of 50 is STYLE_SP at
// bet 50 but normal at bet 100.
void uQelMinigame4Notice::setBet(u32 bet) {
    mBet = bet;
    for (s32 t = 0; t < kTiles; ++t)
        if (mCounterShown[t]) restyle(t);
}

// Rebuilds the four markers, so those not asked for disappear at once. A set other than 0 counts
// as the columns: set 1, marker 2 stands at (492, 384) in full size, while row markers are scaled
// to 0.7.
void uQelMinigame4Notice::showMarkers(s32 set, bool m0, bool m1, bool m2, bool m3) {
    const bool marks[4] = {m0, m1, m2, m3};
    const s32 s = set != 0 ? 1 : 0;
    for (s32 i = 0; i < 4; ++i) {
        cQelMinigameObject::killLink(mMarkers[i]);
        mMarkerShown[i] = marks[i];
        if (!marks[i] || !mpOwnLayout[L_MARKER]) continue;
        auto* d = new uExtGUIInstantDisp();
        if (!cQelMinigameObject::addDisplay(mMarkers[i], d, mpOwnLayout[L_MARKER], 2300 + static_cast<u32>(i), 10,
                                            getDrawView(), kMoveLine, getUnitGroup()))
            continue;
        d->setParts("insanm");
        d->setPosition(kMarkerPoint[s][i][0], kMarkerPoint[s][i][1], 0.0f);
        const f32 scale = s == 1 ? 1.0f : 0.7f;
        d->mScale = {scale, scale, scale, 0.0f};
        d->setDraw(mCountersVisible);
        d->open();
    }
}

// A position outside 0-3 closes all four. The links are kept; showMarkers() or the destructor
// kills them.
void uQelMinigame4Notice::closeMarkersExcept(s32 position) {
    for (s32 i = 0; i < 4; ++i) {
        if (i == position) continue;
        mMarkerShown[i] = false;
        if (uExtGUIInstantDisp* d = minigame4NoticeDisp(mMarkers[i])) d->close();
    }
}

// The marker needs no closing by the caller, as move() closes it once it is open and then kills
// it. setCountersVisible() does not affect it.
void uQelMinigame4Notice::showPitMarker(s32 tile, const VxVector4& worldPos) {
    if (tile < 0 || tile >= kTiles) return;
    cQelMinigameObject::killLink(mPits[tile]);
    if (!mpOwnLayout[L_MISS]) return;
    auto* d = new uExtGUIInstantDisp();
    if (!cQelMinigameObject::addDisplay(mPits[tile], d, mpOwnLayout[L_MISS], 2001, 10, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return;
    d->setParts("insanm");
    const VxVector4 at = project(worldPos);
    d->setPosition(at.x, at.y, 0.0f);
    const f32 s = rowScale(tile);
    d->mScale = {s, s, s, 0.0f};
    d->open();
}

void uQelMinigame4Notice::showDraskJrBalloon() {
    cQelMinigameObject::killLink(mBalloon);
    // Counted down by mDeltaTime in move(), so 60 steps at a delta of 1; a repeated call starts
    // the time afresh.
    mBalloonTime = 60.0f;
    if (!mpOwnLayout[L_BALLOON]) return;
    auto* d = new uExtGUIInstantDisp();
    if (!cQelMinigameObject::addDisplay(mBalloon, d, mpOwnLayout[L_BALLOON], 2400, 10, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return;
    d->setParts("insanm");
    d->open();
}

void uQelMinigame4Notice::showBoardCleared() {
    cQelMinigameObject::killLink(mCleared);
    if (!mpOwnLayout[L_CLEARED]) return;
    auto* d = new uExtGUIInstantDisp();
    if (!cQelMinigameObject::addDisplay(mCleared, d, mpOwnLayout[L_CLEARED], 2100, 30, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return;
    d->setParts("insanm");
    d->open();
}

// Without keep, move() asks the notice to close on each step; with it, the notice is left open by
// this class. Unlike the other displays it needs none of the layouts loaded here. The link is set
// only after the scene takes the unit, which is otherwise deleted.
void uQelMinigame4Notice::showJackpot(u32 amount, bool keep) {
    (void)amount;
    mJackpotKeep = keep ? 1 : 0;
    cQelMinigameObject::killLink(mJackpot);
    auto* d = new uQelNoticeJackpotRight();
    d->setDrawView(getDrawView());
    d->setSeat(mStation);
    cUnit* unit = d;
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(kMoveLine, unit, getUnitGroup())) {
        delete d;
        return;
    }
    mJackpot = d;
    d->open();
}

bool uQelMinigame4Notice::isJackpotOpen() const {
    uExtGUIInstantDisp* d = minigame4NoticeDisp(mJackpot);
    return d && d->isOpen();
}

// The flag is remembered as well as applied, because setTileCounter() and showMarkers() give it to
// displays made later.
void uQelMinigame4Notice::setCountersVisible(bool on) {
    mCountersVisible = on;
    for (UnitLink& l : mCounters)
        if (cUnit* u = l.get()) u->setDraw(on);
    for (UnitLink& l : mMarkers)
        if (cUnit* u = l.get()) u->setDraw(on);
}

void uQelMinigame4Notice::move() {
    if (auto* jackpot = cQelMinigameObject::linked<uQelNoticeJackpotRight>(mJackpot))
        if (!mJackpotKeep) jackpot->requestClose();
    closeThenKill(mCleared);
    mBalloonTime -= mDeltaTime;
    if (uExtGUIInstantDisp* d = minigame4NoticeDisp(mBalloon)) {
        // The balloon closes only when its time is up and its opening animation has ended,
        // whichever comes later.
        if (d->isOpen() && d->isShownAnimationEnd() && mBalloonTime <= 0.0f)
            d->close();
        else if (d->isClosed())
            cQelMinigameObject::killLink(mBalloon);
    }
    for (UnitLink& l : mPits) closeThenKill(l);
}
