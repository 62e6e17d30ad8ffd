#pragma once
// The game select control of a station: the selection screen on which the
// player chooses the minigame of a game-unit slot marked for a choice (kind
// 1), and the premiere entry screen on which entries to the premiere game
// are bought with the seat's cash entries. Screens: 0 idle, 1 selection
// open, 2 selection closing, 3 premiere entry, 4 premiere entry closing, 5
// premiere start notice. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"

class cQelGameSelectControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelGameSelectControl)

public:
    static constexpr u32 kButtons = 7;

    cQelGameSelectControl() : cQelGameSelectControl(0) {}
    explicit cQelGameSelectControl(s32 station) : mStation(station) { takeSeatSources(station); }
    ~cQelGameSelectControl() override;

    void init() override;
    void update() override;
    void end() override;
    void suspend() override { mSuspended = true; }
    void resume() override { mSuspended = false; }

    void setEnabled(bool on) { mEnabled = on; }
    bool isEnabled() const { return mEnabled; }
    void setAnnouncementBlock(bool on) { mAnnouncementBlock = on; }
    bool isAnnouncementBlock() const { return mAnnouncementBlock; }
    void setMainGameBlock(bool on) { mMainGameBlock = on; }
    bool isMainGameBlock() const { return mMainGameBlock; }
    void abortPremiereStart(s32 how);
    void restoreSlotKind();
    bool isBackAllowed() const;

    s32 getScreen() const { return static_cast<s32>(mScreen); }
    s32 getSlot() const { return mSlot; }
    s32 getChoice() const { return mChoice; }
    s32 getEntriesBought() const { return mEntries; }
    bool isPremiereChosen() const { return mPremiereChosen; }
    bool isPremiereButtonEnabled() const;

    // The kind and touch area of game button 0-6.
    static u32 buttonKind(u32 button);

protected:
    virtual bool isTouched(u32 row, u32 area) const;
    virtual void setSelectionAreas(bool on);
    virtual void setEntryAreas(bool on);
    virtual void playSe(s32 number);
    virtual void logRental(u32 medals, u32 entries);
    // The flying dice and the start notice of the premiere game.
    virtual void startPremiereNotice(u32 entries);
    virtual bool isPremiereNoticeFinished() const;
    virtual bool areButtonsDone() const;

private:
    // The screens: idle, the game selection and its press, the premiere
    // entry and its press, the premiere notice.
    enum class eScreen : s32 {
        Idle = 0,
        Selection = 1,
        SelectionPressed = 2,
        Entry = 3,
        EntryPressed = 4,
        PremiereNotice = 5,
    };
    void openSelection(bool behindEntry);
    void closeSelection();
    void openEntry();
    void closeEntry();
    void showDim(bool behindEntry);
    void closeAll();
    void updateEntry(u32 count, bool pending);
    void toIdle();
    u32 maxEntries() const;

    s32 mStation;
    eScreen mScreen = eScreen::Idle;
    s32 mEntries = 0;
    s32 mSlot = 3;
    s32 mChoice = 0;
    bool mEnabled = false;
    bool mAnnouncementBlock = false;
    bool mBackChosen = false;
    bool mPremiereChosen = false;
    bool mMainGameBlock = false;
    UnitLink mDim;
    UnitLink mBase;
    UnitLink mGameButton[kButtons];
    UnitLink mWidget[7];  // close button, entry base, rule, start, back, add marker, cursor
    UnitLink mPrice[5];
    UnitLink mNotice;
};
