#pragma once
// The center's error system: one list of held game errors (rows of the
// error table) for the whole center, from the center mechanics and from
// raiseError; the error it shows written into every station word and the
// boot error into the common block while the link is ready; the stations'
// cancel requests answered; the log filter (an index logged once within a
// minute); and the error dialog while the display is limited to board and
// network errors. Frame thread only; counts 60 frames a second.
//
// What it reads or drives outside itself goes through cPorts: the default
// ports reach the center mechanics and the center's link data; the dialog
// and the record log are joined there by their owners.

#include <vector>

#include "engine/core/cSystem.h"
#include "game/center/records/cQelRecordErrors.h"
#include "game/center/state/QelCenterNames.h"
#include "game/common/cQelErrorList.h"

class cQelNetworkSharedMemory;

namespace nQelCenter {

class sQelErrorSystem : public cSystem, public cQelRecordErrors {
    VX_DTI_DECLARE(sQelErrorSystem)

public:
    static constexpr u32 kStations = 6;
    static constexpr u32 kFps = 60;
    static constexpr s32 kLogFrames = 3600;

    class cPorts {
    public:
        virtual ~cPorts() = default;
        // The center mechanics' current error row (0: none).
        virtual s32 getMechanicsError();
        // Asks the mechanics board to clear the row; true when it accepts.
        virtual bool clearMechanicsError(s32 index);
        // The link data: whether it exists, the stations' cancel fields, the
        // words' and the common block's error fields.
        virtual bool hasLinkData();
        virtual u16 getCancelRequest(u32 station);
        virtual void setWordError(u32 station, u16 index);
        virtual void setCommonError(u16 index);
        // The station holding the center-mechanics right, or -1.
        virtual s32 getCenterMechanicsRightHolder();
        // The link's record groups (null before the link has them).
        virtual cQelNetworkSharedMemory* getLinkMemory();
        // One entry into the center's error records.
        virtual void addErrorLog(s32 index);
        // The error dialog ("ERROR %d" with the code).
        virtual void showDialog(u32 code);
        virtual void killDialog();
        virtual bool hasDialog();
        // The center mechanics are in their stopped state.
        virtual bool isMechanicsStopped();
        // The common block's flag word; raising its stop bit (bit 6).
        virtual u16 getCommonFlags();
        virtual void raiseStopFlag();
        // Raises hold n (0-2) of the center's game control; false when no
        // game control exists. The stop over, the hold is cleared and the
        // stop bit lowered.
        virtual bool holdGame(u32 n);
        virtual void releaseGame(u32 n);
        virtual void lowerStopFlag();
        // Every effect, every voice and the music of the center stopped at once.
        virtual void silence();
        // The station's block says it is in its test mode.
        virtual bool isStationInTestMode(u32 station);
        // A maintenance is over: the mechanics send their commands to the
        // boards again.
        virtual void endMaintenance();
    };

    sQelErrorSystem();
    ~sQelErrorSystem() override;

    // The live error system, or null while none exists.
    static sQelErrorSystem* getInstance() { return sInstance; }

    // The outside it works on; null restores the default ports. Not owned.
    void setPorts(cPorts* ports);

    void reset() override {}
    void update() override;

    // Raises the error table row: a network row once per distinct row in a
    // row of raises, a center-side row as the mechanics' own. Row 0 and rows
    // past the table do nothing.
    void raiseError(u32 row) override;
    // The cause of a network row has gone (a lost PC is back in the
    // session): the row is no longer held, and a later raise of it is a new
    // one. Other rows are left alone.
    void clearNetworkError(u32 row);
    // The cause of a plain row (one raised here that is neither a network
    // row nor the center mechanics') has gone: the row is no longer held.
    // The backup store that takes writes again lowers its row this way.
    void clearPlainError(u32 row) override;
    // Logs every pending row (center-side ones too) and every later one.
    void startLog();
    // The game flow's steps: the boot error line may show; the game runs
    // (the line goes, errors reach the stations only); the log starts.
    void enableDialog() { mDialogEnabled = 1; }
    void startRunning() {
        mDialogEnabled = 1;
        mRunning = 1;
    }
    void enableLog() { startLog(); }
    // The mechanics report one of the board port errors (rows 62, 63).
    bool isCenterPortError() const;
    bool isLogStarted() const { return mLogEnabled != 0; }

    // A system error holds the boot: a network row (51-58), a board port
    // row (62, 63) or a backup store row (67, 68) held. The clock-battery
    // row (64) is none.
    bool hasSystemError() const;
    // The mechanics report an error now (other than the board ports).
    bool hasMechaError() const;
    bool holdsError(u32 row) const { return mErrors.holds(static_cast<s32>(row)); }
    u32 getLastNetworkError() const { return static_cast<u32>(mLastNetworkError); }
    // Every network row raised, in order (the first kRaisedKept of them), so
    // that a row replaced at once by the next is not lost to a reader.
    const std::vector<u32>& getRaisedNetworkRows() const { return mRaisedNetwork; }
    static constexpr size_t kRaisedKept = 256;
    // The row shown (written into the station words), 0 for none.
    u32 getShownError() const;
    // The row cancelled last that is still held, 0 for none.
    u32 getCancelledError() const { return static_cast<u32>(mCancelled); }
    u32 getErrorSeconds(u32 row) const;
    const cQelErrorList& getErrors() const { return mErrors; }

    // The stop: set once the playfield is faulty, the mechanics have
    // stopped or the common block asks for it; it holds the game control
    // and silences the center, and the stations show the game reset for
    // the maintenance. Only the end of the maintenance lifts it: the game
    // control leaves its forced stop for a new game, and the program runs
    // on (nothing would start it again, and the stations would lose their
    // center).
    bool isStopped() const { return mStopped != 0; }
    u8 mStopped = 0;
    u8 mStoppedByMecha = 0;
    u8 mStoppedBySerial = 0;
    u8 mStoppedByCommon = 0;
    // The maintenance watch: once the game runs without board or network
    // errors, a stop by the mechanics or a station holding the
    // center-mechanics right starts it; seven quiet frames in a row (no
    // mechanics error, the holder out of its test mode) end the maintenance,
    // and lift the stop. It runs once, and again after each new stop.
    static constexpr u32 kWatchQuietFrames = 6;
    u8 mWatching = 0;
    u8 mWatchDone = 0;
    u32 mWatchCount = 0;
    s32 mWatchHolder = -1;

    // Set by the game flow: the system runs, the link data exist, the error
    // dialog may show (board and network errors), the game runs (every error).
    u8 mActive = 0;
    u8 mLinked = 0;
    u8 mDialogEnabled = 0;
    u8 mRunning = 0;

private:
    static sQelErrorSystem* sInstance;

    void add(s32 index, s32 sourceKind);
    void log(s32 index);
    cQelErrorList::cError* shown();
    void answerCancels(cQelErrorList::cError* shown);
    void stop(u8* cause, u32 hold);
    void lift();
    void stepStop();
    void stepWatch();

    cPorts* mpPorts = nullptr;
    cQelErrorList mErrors{kFps};
    s32 mLastNetworkError = 0;
    std::vector<u32> mRaisedNetwork;
    s32 mMechanicsError = 0;
    s32 mCancelled = 0;
    u8 mLogEnabled = 0;
    u8 mDialogShown = 0;
    s32 mDialogCode = 0;
    cQelErrorLogFilter mLog{kLogFrames};
};

}  // namespace nQelCenter
