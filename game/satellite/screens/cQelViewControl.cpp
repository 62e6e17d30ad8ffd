/*
 * Runs the sub-screen views of two seats, where a camera viewport renders a scene into a texture
 * and a view unit draws that texture. prepare() loads the textures, creates and places the views,
 * then sets up the viewports. Mode requests are only stored; update() compares them with the
 * current mode, steps slides and swaps, and finally decides which scene viewports render and which
 * part. reset() kills the views and releases the textures. Units are held through links, so a view
 * lookup can give null.
 */
#include "game/satellite/screens/cQelViewControl.h"

#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Texture.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/common/sQelGesture.h"
#include "game/common/uQelViewSubScene.h"

VX_DTI_DEFINE(cQelViewControl, VxObject, 0);

const char* const cQelViewControl::kTexturePaths[kTextures] = {
    "view\\white_AM",     "view\\dice_st0_BM",  "view\\dice_st1_BM",  "view\\miniA_st0_BM",
    "view\\miniB_st0_BM", "view\\miniC_st0_BM", "view\\miniA_st1_BM", "view\\miniB_st1_BM",
    "view\\miniC_st1_BM", "view\\lucky_st0_BM", "view\\lucky_st1_BM"};

namespace {

// Indices into kTexturePaths, with the dice, minigame and lucky ones chosen by seat. The
// kViewports rows repeat these numbers as literals, so reordering the paths means changing both.
constexpr u32 kTexWhite = 0;
constexpr u32 kTexDice[2] = {1, 2};
constexpr u32 kTexMini[2][3] = {{3, 4, 5}, {6, 7, 8}};
constexpr u32 kTexLucky[2] = {9, 10};

// The seat's viewports: dice, lucky, minigames A, B, C, then the display.
constexpr u32 kVpDice[2] = {0, 6};
constexpr u32 kVpLucky[2] = {1, 7};
constexpr u32 kVpMini[2][3] = {{2, 3, 4}, {8, 9, 10}};
constexpr u32 kVpDisplay[2] = {5, 11};

constexpr u32 kDrawView[2] = {0x20, 0x800};
constexpr u64 kViewGroups[2] = {0x50000, 0x90000};
constexpr u32 kViewLine = 1;
constexpr u32 kCameraLine = 10;

constexpr s32 kDiceDepth = 31486;
constexpr s32 kLargeDepth = 32511;
constexpr s32 kSmallDepth = 32510;
constexpr u32 kDiceMaster = 552;
constexpr u32 kDiceHeight = 184;
// The slide counts in units of 23: the small strip is 8 of them (184), the enlarged one 24 (552),
// and the 16 between are the kSlideFrames steps. These numbers must change together, or the slide
// ends at the wrong height.
constexpr s32 kSlideStep = 23;

struct Slot {
    s32 x, y, w, h;
};
// Indexed by role. stepSwap() has the distances between slot 0 and the small slots written in as
// 97, 66 and 44 a step (776 in x, 528 in width, 352 in height over eight steps), so moving or
// resizing a slot means changing those too.
constexpr Slot kRoleSlot[3] = {{256, 208, 768, 512}, {1032, 384, 240, 160}, {1032, 552, 240, 160}};

// One viewport of the table: priority, display, texture (-1: the display
// itself), region.
struct ViewportRow {
    u8 priority, display;
    s32 texture;
    s32 w, h;
};
// Rows 0 to 5 belong to seat 0 on display 1, rows 6 to 11 to seat 1 on display 0, and the kVp
// constants index this table. The display row has the largest priority number of its seat: 13
// against 9 to 12, and 6 against 2 to 5.
constexpr ViewportRow kViewports[sCamera::kViewports] = {
    {9, 1, 1, 1280, 552}, {10, 1, 9, 1280, 512},  {11, 1, 3, 768, 512}, {12, 1, 4, 768, 512},
    {11, 1, 5, 768, 512}, {13, 1, -1, 1280, 720}, {2, 0, 2, 1280, 552}, {3, 0, 10, 1280, 512},
    {4, 0, 6, 768, 512},  {5, 0, 7, 768, 512},    {4, 0, 8, 768, 512},  {6, 0, -1, 1280, 720},
};

// Puts a new unit on its line; without a unit system it is deleted again
// and the view is null.
template <class T>
T* place(T* unit, u32 line, u64 groups) {
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(line, unit, groups)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

void kill(UnitLink& link) {
    if (cUnit* unit = link.get()) unit->kill();
    link = nullptr;
}

}  // namespace

cQelViewControl::cQelViewControl() = default;

// Views and bars are killed by reset(), not here.
cQelViewControl::~cQelViewControl() { releaseTextures(); }

// The base class makes no bar, so the code that shows, moves or kills one accepts a null link.
// prepare() makes the call, not the constructor, so a derived class's override takes effect.
cUnit* cQelViewControl::createBar(u32 seat) {
    (void)seat;
    return nullptr;
}

// The cast is unchecked: it relies on prepare() being the one place that fills these links, with
// units of exactly these types.
uQelViewDiceScene* cQelViewControl::getDiceView(u32 seat) const {
    return static_cast<uQelViewDiceScene*>(mDice[seat & 1].get());
}
uQelViewSubScene* cQelViewControl::getLuckyView(u32 seat) const {
    return static_cast<uQelViewSubScene*>(mLucky[seat & 1].get());
}
uQelViewSubScene* cQelViewControl::getMiniView(u32 seat, u32 view) const {
    return view < kMiniViews ? static_cast<uQelViewSubScene*>(mMini[seat & 1][view].get()) : nullptr;
}

void cQelViewControl::releaseTextures() {
    for (rRenderTargetTexture*& t : mpTexture) {
        // Clearing each slot keeps a second call, such as the destructor's after reset(), from
        // releasing a texture twice.
        if (t) t->release();
        t = nullptr;
    }
}

void cQelViewControl::fillWhiteMask() {
    // Four bytes a texel.
    constexpr u32 kMaskFormat = 7;
    rTexture* mask = mpTexture[kTexWhite];
    const nDraw::Texture* old = mask ? mask->getTexture() : nullptr;
    // The new mask takes its size from the loaded one, so without a texture or with a zero side
    // the mask stays as it is.
    if (!old || old->getWidth() == 0 || old->getHeight() == 0) return;
    const u32 w = old->getWidth(), h = old->getHeight();
    // Widening before the multiplication keeps the byte count from wrapping at 32 bits.
    std::vector<u8> texels(static_cast<size_t>(w) * h * 4, 0xFF);
    mask->setTexture(new nDraw::Texture(w, h, 1, 1, kMaskFormat, 0, 0, nullptr, texels.data()));
}

// ---- Preparing ----

void cQelViewControl::prepare() {
    releaseTextures();
    if (sResource* resources = sResource::getInstance()) {
        for (u32 i = 0; i < kTextures; ++i) {
            cResource* r = resources->getResource(&rRenderTargetTexture::DTI, kTexturePaths[i], sResource::REQ_LOOKUP);
            // A resource that is found but not loaded counts as missing, and its lookup reference
            // is given back first.
            if (r && !r->isLoaded()) {
                r->release();
                r = nullptr;
            }
            if (!r) {
                VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", kTexturePaths[i]);
                return;
            }
            mpTexture[i] = static_cast<rRenderTargetTexture*>(r);
        }
    }
    fillWhiteMask();
    rTexture* white = mpTexture[kTexWhite];
    for (u32 seat = 0; seat < kSeats; ++seat) {
        auto setup = [&](uQelViewSubScene* view, u32 texture) {
            view->setTextures(white, mpTexture[texture]);
            // Every view shows a scene's composite (alpha 1) through the
            // white mask.
            view->setOpaque(true);
            view->setDrawView(kDrawView[seat]);
            // Views start hidden; applyMode() later switches each one together with its viewport.
            view->setDraw(false);
        };
        auto* dice = new uQelViewDiceScene();
        setup(dice, kTexDice[seat]);
        dice->setPosition(0, 0);
        dice->setSize(1280, static_cast<s32>(kDiceHeight));
        dice->setDepth(kDiceDepth);
        dice->setMasterHeight(kDiceMaster);
        dice->setHeight(kDiceHeight);
        // place() deletes a unit it cannot add, so dice must not be used after this line. The link
        // is read back instead, and may give null.
        mDice[seat] = place(dice, kViewLine, kViewGroups[seat]);
        // The dice strip is drawn last of the seat's views (the least
        // depth), over the minigame views and the lucky view.
        uQelViewSubScene* over = getDiceView(seat);

        auto* lucky = new uQelViewSubScene();
        setup(lucky, kTexLucky[seat]);
        lucky->setPosition(0, 208);
        lucky->setSize(1280, 512);
        lucky->setDepth(kLargeDepth);
        mLucky[seat] = place(lucky, kViewLine, kViewGroups[seat]);
        if (uQelViewSubScene* placed = getLuckyView(seat)) placed->setOver(over);

        for (u32 v = 0; v < kMiniViews; ++v) {
            auto* mini = new uQelViewSubScene();
            setup(mini, kTexMini[seat][v]);
            mini->setDepth(v == 0 ? kLargeDepth : kSmallDepth);
            mMini[seat][v] = place(mini, kViewLine, kViewGroups[seat]);
            if (uQelViewSubScene* placed = getMiniView(seat, v)) placed->setOver(over);
            // Roles start equal to the view index: view 0 large, 1 upper, 2 lower. layoutMini()
            // reads both the role and the link, so it has to follow them.
            mRole[seat][v] = static_cast<s32>(v);
            layoutMini(seat, v);
        }
        // Clears what a swap cut short by reset() may have left, since a running flag would hold
        // back the seat's mode changes.
        mSwapRequest[seat][0] = mSwapRequest[seat][1] = 0;
        mSwapRunning[seat] = 0;
        mSwapStep[seat] = 0;
        mBar[seat] = createBar(seat);
        if (cUnit* bar = mBar[seat].get()) bar->setDraw(false);
    }
    setupViewports();
}

void cQelViewControl::setupViewports() {
    sCamera* camera = sCamera::getInstance();
    if (!camera) return;
    camera->reset();
    camera->mBGColor = 0xFF000000u;
    for (u32 i = 0; i < sCamera::kViewports; ++i) {
        const ViewportRow& row = kViewports[i];
        sCamera::Viewport& vp = camera->getViewport(i);
        vp.mPriority = row.priority;
        vp.mDisplay = row.display;
        vp.mRegion = {0, 0, row.w, row.h};
        // Scene viewports stay off until a mode shows them. They take their targets from
        // mpTexture, which is why prepare() loads the textures before calling this. The two rows
        // with -1 are visible at once and get their seat's orthographic camera below.
        if (row.texture >= 0) {
            vp.mMode = 1;
            vp.mVisible = false;
            vp.setSceneTexture(mpTexture[row.texture], static_cast<u32>(row.w), static_cast<u32>(row.h));
        } else {
            vp.mVisible = true;
        }
    }
    for (u32 seat = 0; seat < kSeats; ++seat) {
        mCamera[seat] = place(new uOrthoCamera(), kCameraLine, kViewGroups[seat]);
        camera->setViewportCamera(kVpDisplay[seat], static_cast<uCamera*>(mCamera[seat].get()));
    }
}

void cQelViewControl::reset() {
    for (u32 seat = 0; seat < kSeats; ++seat) {
        kill(mDice[seat]);
        for (UnitLink& mini : mMini[seat]) kill(mini);
        kill(mLucky[seat]);
        kill(mBar[seat]);
    }
    releaseTextures();
}

// ---- Modes ----

void cQelViewControl::showView(cUnit* view, u32 viewport, bool on) {
    // Viewport and view are switched together, so a hidden view does not keep its scene rendering.
    if (sCamera* camera = sCamera::getInstance()) camera->getViewport(viewport).mVisible = on;
    if (view) view->setDraw(on);
}

void cQelViewControl::showScenes(u32 seat) {
    sCamera* camera = sCamera::getInstance();
    if (!camera) return;
    // Decided after the frame's moves, from what each view will draw: a
    // hidden view's scene texture keeps its last picture, unread, and its
    // scene is drawn again whole (its targets cleared) in the frame it
    // shows again, before the screen samples it. The scene's units go on
    // updating meanwhile; only their draws are left out.
    // The scene of a view shown in part (the dice strip's band, a view the
    // strip hides the top of) is drawn only where the view reads it.
    auto follow = [camera](const uQelViewSubScene* view, u32 viewport, bool hides) {
        sCamera::Viewport& vp = camera->getViewport(viewport);
        // Emptied first, so that a view which is not drawn, or for which getReadRect() returns
        // false, keeps no rectangle from an earlier frame.
        vp.mReadRect = {0, 0, 0, 0};
        if (!view || !view->getDraw()) return;
        const VxRect& region = vp.mRegion;
        // Switches the viewport and not the unit: getDraw() goes on telling what the mode chose,
        // so the scene comes back as soon as the strip uncovers part of the view. The strip itself
        // is passed with hides false and keeps the setting from showView().
        if (hides) vp.mVisible = !view->isHiddenWhole();
        VxRect read;
        if (view->getReadRect(static_cast<u32>(region.right - region.left),
                              static_cast<u32>(region.bottom - region.top), &read))
            vp.mReadRect = read;
    };
    follow(getDiceView(seat), kVpDice[seat], false);
    follow(getLuckyView(seat), kVpLucky[seat], true);
    for (u32 v = 0; v < kMiniViews; ++v) follow(getMiniView(seat, v), kVpMini[seat][v], true);
}

void cQelViewControl::showBar(u32 seat, bool on) {
    if (cUnit* bar = mBar[seat].get()) bar->setDraw(on);
}

void cQelViewControl::placeBar(u32 seat, f32 y) {
    // The cast gives null for a missing bar and for one without a position; w keeps its value.
    if (auto* bar = dynamic_cast<uCoord*>(mBar[seat].get())) bar->mPos = {0.0f, y, 0.0f, bar->mPos.w};
}

void cQelViewControl::applyMode(u32 seat) {
    bool dice = false, lucky = false, mini = false, bar = false;
    switch (mMode[seat]) {
        case MODE_NONE: break;
        case MODE_MINIGAME: dice = mini = bar = true; break;
        case MODE_LUCKY: dice = lucky = bar = true; break;
        case MODE_DICE_ONLY: dice = true; break;
        case MODE_ENLARGE: dice = mini = bar = true; break;
        default: return;  // 3, 6, 7, 8: no change
    }
    showView(mDice[seat].get(), kVpDice[seat], dice);
    showView(mLucky[seat].get(), kVpLucky[seat], lucky);
    for (u32 v = 0; v < kMiniViews; ++v) showView(mMini[seat][v].get(), kVpMini[seat][v], mini);
    showBar(seat, bar);
    // MODE_ENLARGE lasts for one call: it shows the same views as MODE_MINIGAME and then becomes
    // MODE_ENLARGING, which the switch above leaves alone. update() calls here in every frame of
    // the slide, because the request still differs from the mode, yet the counter is reset only
    // once.
    if (mMode[seat] == MODE_ENLARGE) {
        mMode[seat] = MODE_ENLARGING;
        mSlide[seat] = 0;
    }
    if (sCamera* camera = sCamera::getInstance())
        camera->setViewportCamera(kVpDisplay[seat], static_cast<uCamera*>(mCamera[seat].get()));
}

void cQelViewControl::layoutMini(u32 seat, u32 view) {
    seat &= 1;
    if (view >= kMiniViews) return;
    uQelViewSubScene* v = getMiniView(seat, view);
    const s32 role = mRole[seat][view];
    // The role indexes kRoleSlot, so a value outside 0 to 2 must not get past here.
    if (!v || role < 0 || role > 2) return;
    const Slot& s = kRoleSlot[role];
    v->setPosition(s.x, s.y);
    v->setSize(s.w, s.h);
}

void cQelViewControl::darkenMini(u32 seat, bool on) {
    for (u32 v = 0; v < kMiniViews; ++v)
        if (uQelViewSubScene* view = getMiniView(seat, v)) view->setBlack(on);
}

void cQelViewControl::setDiceDark(u32 seat, bool on) {
    if (uQelViewDiceScene* dice = getDiceView(seat)) dice->setBlack(on);
}

u32 cQelViewControl::findMiniViewOfRole(u32 seat, s32 role) const {
    for (u32 v = 0; v < kMiniViews; ++v)
        if (mRole[seat & 1][v] == role) return v;
    return 0;
}

void cQelViewControl::update() {
    if (const sMain* main = sMain::getInstance(); main && main->isFramePaused()) return;
    sQelGesture* gesture = sQelGesture::getInstance();
    for (u32 seat = 0; seat < kSeats; ++seat) {
        // A running swap holds back this seat's mode change: the request stays stored and is
        // compared again in the first update after the swap. The other seat goes on, and
        // showScenes() still runs for both.
        if (mSwapRunning[seat]) {
            stepSwap(seat);
            continue;
        }
        s32& mode = mMode[seat];
        if (mRequested[seat] != mode) {
            // Only changes between the minigame views and the enlarged dice view slide. Other
            // requests are taken at once from a settled mode (below 5), while one made during a
            // slide waits until the slide has ended.
            if (mode == MODE_DICE && mRequested[seat] == MODE_MINIGAME) {
                mode = MODE_SHRINK;
            } else if (mode == MODE_MINIGAME && mRequested[seat] == MODE_DICE) {
                mode = MODE_ENLARGE;
                // Row 14 of the touch areas and the black minigame views are both set when
                // enlarging starts and cleared when shrinking ends, so they also hold through
                // MODE_DICE.
                if (gesture) gesture->setAreaRow14(seat, true);
                darkenMini(seat, true);
            } else if (mode < MODE_ENLARGE) {
                mode = mRequested[seat];
            }
            applyMode(seat);
        }
        uQelViewDiceScene* dice = getDiceView(seat);
        if (mode == MODE_ENLARGING) {
            if (mSlide[seat] < kSlideFrames) {
                ++mSlide[seat];
                // mSlide is 1 to 16 here, so the height grows from 9 * 23 = 207 to 24 * 23 = 552
                // and the bar moves from y 23 to 368. The first step falls in the update that
                // accepted the request; the seventeenth update just sets MODE_DICE.
                const s32 h = static_cast<s32>(mSlide[seat] + 8) * kSlideStep;
                if (dice) {
                    dice->setSize(1280, h);
                    dice->setHeight(static_cast<u32>(h));
                }
                placeBar(seat, static_cast<f32>(mSlide[seat] * kSlideStep));
            } else {
                mode = MODE_DICE;
            }
        }
        if (mode == MODE_SHRINK) {
            mode = MODE_SHRINKING;
            mSlide[seat] = 0;
        }
        if (mode == MODE_SHRINKING) {
            if (mSlide[seat] < kSlideFrames) {
                ++mSlide[seat];
                // The same path backwards: the height goes from 23 * 23 = 529 to 8 * 23 = 184, and
                // the bar from y 345 to 0.
                const s32 h = static_cast<s32>(24 - mSlide[seat]) * kSlideStep;
                if (dice) {
                    dice->setSize(1280, h);
                    dice->setHeight(static_cast<u32>(h));
                }
                placeBar(seat, static_cast<f32>((kSlideFrames - mSlide[seat]) * kSlideStep));
            } else {
                mode = MODE_MINIGAME;
                // Called directly because mode and request are normally equal again now, so the
                // comparison above would not apply the mode in the next frame.
                applyMode(seat);
                if (gesture) gesture->setAreaRow14(seat, false);
                darkenMini(seat, false);
            }
        }
    }
    // A separate pass after all moves, since what a view reads and whether the strip hides it
    // depend on this frame's final positions and sizes.
    for (u32 seat = 0; seat < kSeats; ++seat) showScenes(seat);
}

// ---- Swapping minigame views ----

void cQelViewControl::startSwap(u32 seat, s32 role) {
    seat &= 1;
    if (mSwapRunning[seat]) return;
    // Finishing a swap exchanges roles but not depths, so a view may still have the depth of its
    // former role. Both are set again here, which puts the small view one nearer (32510 against
    // 32511) and draws it over the large one as they cross.
    if (uQelViewSubScene* large = getMiniView(seat, findMiniViewOfRole(seat, 0))) large->setDepth(kLargeDepth);
    if (uQelViewSubScene* small = getMiniView(seat, findMiniViewOfRole(seat, role))) small->setDepth(kSmallDepth);
    // role must be 1 or 2: it is used less one as an index into two entries, and later to choose a
    // slot.
    mSwapRequest[seat][role - 1] = 1;
    mSwapStep[seat] = 0;
    mSwapRunning[seat] = 1;
    mSwapRole[seat] = role;
    if (sQelGesture* gesture = sQelGesture::getInstance()) gesture->beginViewSwap(seat, static_cast<u32>(role));
}

void cQelViewControl::stepSwap(u32 seat) {
    const s32 role = mSwapRole[seat];
    const u32 largeIndex = findMiniViewOfRole(seat, 0);
    const u32 smallIndex = findMiniViewOfRole(seat, role);
    uQelViewSubScene* large = getMiniView(seat, largeIndex);
    uQelViewSubScene* small = getMiniView(seat, smallIndex);
    const Slot& big = kRoleSlot[0];
    const Slot& slot = kRoleSlot[role];
    auto put = [](uQelViewSubScene* v, s32 x, s32 y, s32 w, s32 h) {
        if (!v) return;
        v->setPosition(x, y);
        v->setSize(w, h);
    };
    u32& step = mSwapStep[seat];
    // Steps 0 to 6 pulse the small view about its centre: a positive d insets each side, a
    // negative one grows it. With d = 2 the upper slot 1032, 384, 240, 160 becomes 1034, 386, 236,
    // 156. Step 6 has d = 0, which restores the slot, and then jumps to 10.
    if (step <= 6) {
        static constexpr s32 kPulse[7] = {1, 2, 1, -1, -2, -1, 0};
        const s32 d = kPulse[step];
        put(small, slot.x + d, slot.y + d, slot.w - 2 * d, slot.h - 2 * d);
        step = step == 6 ? 10 : step + 1;
        return;
    }
    if (step <= 24) {
        // Steps 10 to 24 go by twos, eight frames with t from 0.5 to 7.5, the middle of each
        // eighth of the way. In the first, the large view's x is 256 + 48.5, cut to 304, and its
        // width 735, while the small one grows to 273. dy is 22 a step for the upper slot and 43
        // for the lower.
        const f64 t = static_cast<f64>((step - 10) / 2 + 1) - 0.5;
        const f64 dy = static_cast<f64>(slot.y - big.y) / 8.0 * t;
        put(large, static_cast<s32>(big.x + 97.0 * t), static_cast<s32>(big.y + dy), static_cast<s32>(768.0 - 66.0 * t),
            static_cast<s32>(512.0 - 44.0 * t));
        put(small, static_cast<s32>(slot.x - 97.0 * t), static_cast<s32>(slot.y - dy),
            static_cast<s32>(240.0 + 66.0 * t), static_cast<s32>(160.0 + 44.0 * t));
        step = step == 24 ? 25 : step + 2;
        return;
    }
    if (step == 25) {
        // t stops at 7.5, half a step short, so a frame of its own puts both views exactly on
        // their exchanged slots.
        put(small, big.x, big.y, big.w, big.h);
        put(large, slot.x, slot.y, slot.w, slot.h);
        step = 26;
        return;
    }
    // Step 26 is the swap's seventeenth and last frame. The roles change only now, because each
    // earlier step finds its two views by role and would otherwise take them the wrong way round.
    // With the running flag cleared, new swaps and waiting mode requests are accepted again.
    mSwapRequest[seat][role - 1] = 0;
    mSwapRunning[seat] = 0;
    mRole[seat][largeIndex] = role;
    mRole[seat][smallIndex] = 0;
    layoutMini(seat, largeIndex);
    layoutMini(seat, smallIndex);
    if (sQelGesture* gesture = sQelGesture::getInstance()) gesture->endViewSwap(seat);
}
