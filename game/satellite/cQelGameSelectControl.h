#pragma once
// The game select control of a station: the minigame selection and the
// premiere entry screens. So far the bytes the station game control sets
// and the suspension, which takes effect at once. Frame thread only.

#include "game/common/cQelGameControlBase.h"
#include "game/satellite/QelSeatSources.h"

class cQelGameSelectControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelGameSelectControl)

public:
    cQelGameSelectControl() : cQelGameSelectControl(0) {}
    explicit cQelGameSelectControl(s32 station) : mStation(station) { takeSeatSources(station); }

    void suspend() override { mSuspended = true; }
    void resume() override { mSuspended = false; }

    void setEnabled(bool on) { mEnabled = on; }
    bool isEnabled() const { return mEnabled; }
    // Raised while the insert-medal announcement shows.
    void setAnnouncementBlock(bool on) { mAnnouncementBlock = on; }
    bool isAnnouncementBlock() const { return mAnnouncementBlock; }
    // Raised by the main game while a round is played.
    void setMainGameBlock(bool on) { mMainGameBlock = on; }
    bool isMainGameBlock() const { return mMainGameBlock; }
    // Ends a running premiere start notice.
    void abortPremiereStart(s32 how) { mAbortedPremiereStart = how; }
    s32 getAbortedPremiereStart() const { return mAbortedPremiereStart; }

private:
    s32 mStation;
    bool mEnabled = false;
    bool mAnnouncementBlock = false;
    bool mMainGameBlock = false;
    s32 mAbortedPremiereStart = 0;
};
