#pragma once
// The record groups with their keys, their record kinds, and the getters
// and setters the test modes, the seat data and the payout system use.
// Getters read the local copy; setters store into it and raise the record's
// update flag, which the per-frame step turns into a write. Stations are
// 0-5 here (1-6 in the keys); an index out of range reads 0 and is ignored
// by setters.

#include <functional>

#include "game/common/cQelRecordGroup.h"
#include "game/common/cQelSharedMemoryPayoutControl.h"

class cQelRecordAttendant;
class cQelRecordCenterMechanicsCenterPocket;
class cQelRecordCenterMechanicsLifter;
class cQelRecordCenterMechanicsPocket;
class cQelRecordCenterMechanicsRoulette;
class cQelRecordCenterMechanicsStatus;
class cQelRecordCenterVolume;
class cQelRecordConfigExchange;
class cQelRecordConfigGame;
class cQelRecordConfigSystem;
class cQelRecordCredit;
class cQelRecordError;
class cQelRecordIncome;
class cQelRecordInspectionCenterPocket;
class cQelRecordInspectionEventLog;
class cQelRecordInspectionGamesBall;
class cQelRecordInspectionJackpot;
class cQelRecordInspectionLotPocketCount;
class cQelRecordInspectionPlayProfile;
class cQelRecordJackpot;
class cQelRecordPayout;
class cQelRecordRental;
class cQelRecordRight;
class cQelRecordSatelliteLastGame;
class cQelRecordSatelliteVolume;
class cQelRecordTestModeCenterPocketClear;
class cQelRecordTestModeClock;
class cQelRecordTestModeProjector;
class cQelRecordTestModeSpeaker;

class cQelSharedMemoryPlayLog : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryPlayLog)

public:
    cQelSharedMemoryPlayLog() = default;
    ~cQelSharedMemoryPlayLog() override = default;

    cQelRecordIncome* getIncomeTotal(u32 station) const;
    cQelRecordIncome* getIncomePayout(u32 station) const;
    cQelRecordIncome* getIncomeDay(u32 station, u32 day) const;
    cQelRecordAttendant* getAttendant() const;

    u32 getIncomeTotalBet(u32 station) const;
    u32 getIncomeTotalWin(u32 station) const;
    u32 getIncomeTotalGames(u32 station) const;
    u32 getIncomeTotalRentalMoney(u32 station) const;
    u32 getIncomeTotalExtraMoney(u32 station) const;
    s64 getIncomeTotalTime() const;
    u32 getIncomePayoutBet(u32 station) const;
    u32 getIncomePayoutWin(u32 station) const;
    u32 getIncomePayoutGames(u32 station) const;
    u32 getIncomePayoutRentalMoney(u32 station) const;
    u32 getIncomePayoutExtraMoney(u32 station) const;
    s32 getIncomePayoutServiceJp(u32 station) const;
    u32 getIncomePayoutServiceJpc(u32 station) const;
    u32 getIncomePayoutServiceDice(u32 station) const;
    s64 getIncomePayoutTime(u32 station) const;
    u32 getIncomeDayBet(u32 station, u32 day) const;
    u32 getIncomeDayWin(u32 station, u32 day) const;
    u32 getIncomeDayRentalMoney(u32 station, u32 day) const;
    u32 getIncomeDayExtraMoney(u32 station, u32 day) const;
    s64 getIncomeDayTime(u32 day) const;
    u32 getIncomeTodayBet(u32 station) const { return getIncomeDayBet(station, 0); }
    u32 getIncomeTodayWin(u32 station) const { return getIncomeDayWin(station, 0); }
    u32 getIncomeTodayGames(u32 station) const;
    u32 getIncomeTodayRentalMoney(u32 station) const { return getIncomeDayRentalMoney(station, 0); }
    u32 getIncomeTodayExtraMoney(u32 station) const { return getIncomeDayExtraMoney(station, 0); }
    // At most 999999.
    u32 getSavedMedals(u32 station) const;
    u32 getCoinCount(u32 station) const;

protected:
    void buildKeys() override;
};

class cQelSharedMemoryGameLog : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryGameLog)

public:
    static constexpr u32 kRing = 10;
    cQelSharedMemoryGameLog() = default;
    ~cQelSharedMemoryGameLog() override = default;

    // Entries into a station's ring (the record that took it); a station of
    // another PC ends the program.
    cQelRecordCredit* addCreditLog(u32 station, s32 kind, u32 before, u32 after, s64 now);
    cQelRecordRental* addRentalLog(u32 station, s32 reason, u32 credits, u32 money, s64 now);
    cQelRecordSatelliteLastGame* addLastGameLog(u32 station, const u8* message20, s64 now);
    // The jackpot ring (the center's).
    cQelRecordJackpot* addJackpotLog(s32 station, s32 rank, bool result, u32 win, s64 now);

    cQelRecordJackpot* getJackpot(u32 index) const;
    cQelRecordRental* getRental(u32 station, u32 index) const;
    cQelRecordCredit* getCredit(u32 station, u32 index) const;
    cQelRecordSatelliteLastGame* getLastGame(u32 station, u32 index) const;

    // Ring index of the newest record, 0 for an empty ring.
    u32 getNewestJackpotSlot() const { return newestOf(0); }
    u32 getNewestRentalSlot(u32 station) const { return newestOf(kRentals + (station % 6) * kRing); }
    u32 getNewestCreditSlot(u32 station) const { return newestOf(kCredits + (station % 6) * kRing); }
    u32 getNewestLastGameSlot(u32 station) const { return newestOf(kLastGames + (station % 6) * kRing); }

    // The jackpot wait's stake: 25 when the station joined it, else 0.
    u32 getLastGameJpWaitBet(u32 station, u32 index) const;
    bool isLastGameBossBattleWinZero(u32 station, u32 index) const;

protected:
    void buildKeys() override;

private:
    static constexpr u32 kRentals = kRing;
    static constexpr u32 kCredits = kRentals + 6 * kRing;
    static constexpr u32 kLastGames = kCredits + 6 * kRing;
    u32 newestOf(u32 first) const;
};

class cQelSharedMemoryErrorLog : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryErrorLog)

public:
    static constexpr u32 kRing = 40;
    cQelSharedMemoryErrorLog() = default;
    ~cQelSharedMemoryErrorLog() override = default;

    // A station of another PC ends the program.
    cQelRecordError* addErrorLog(u32 station, u16 error, s64 now);
    cQelRecordError* addCenterErrorLog(u16 error, s64 now);

    cQelRecordError* getError(u32 station, u32 index) const;
    cQelRecordError* getCenterError(u32 index) const;
    s64 getErrorDate(u32 station, u32 index) const;
    u16 getErrorNumber(u32 station, u32 index) const;
    u32 getNewestErrorIndex(u32 station) const;
    s64 getCenterErrorDate(u32 index) const;
    u16 getCenterErrorNumber(u32 index) const;
    u32 getNewestCenterErrorIndex() const;

protected:
    void buildKeys() override;
};

// Applies a station's volume levels to the game's sound system: category 0
// normal, 1 jackpot, 2 advertise, 3 system, 4 error; channel 0 SE, 1 BGM,
// 2 voice.
using QelVolumeSink = void (*)(u32 station, u32 category, u32 channel, f32 volume);

class cQelSharedMemoryConfigSound : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryConfigSound)

public:
    enum StationLevel : u32 { SE, VOICE, JP_SE, JP_VOICE, AD_SE, AD_VOICE, SYSTEM_SE, ERROR_SE };
    enum CenterLevel : u32 {
        CT_SE,
        CT_BGM,
        CT_VOICE,
        CT_AD_SE,
        CT_AD_BGM,
        CT_AD_VOICE,
        CT_JP_SE,
        CT_JP_BGM,
        CT_JP_VOICE
    };

    cQelSharedMemoryConfigSound();
    ~cQelSharedMemoryConfigSound() override = default;

    u8 getStationLevel(u32 station, StationLevel level) const;
    void setStationLevel(u32 station, StationLevel level, u8 value);
    u8 getCenterLevel(CenterLevel level) const;
    void setCenterLevel(CenterLevel level, u8 value);
    cQelRecordSatelliteVolume* getStationVolume(u32 station) const;
    cQelRecordCenterVolume* getCenterVolume() const;

    // Where this PC's station levels go when they change (none: not applied).
    void setVolumeSink(QelVolumeSink sink) { mSink = sink; }
    void updateRecords(cQelNetworkSharedMemory* node) override;

protected:
    void buildKeys() override;

private:
    QelVolumeSink mSink = nullptr;
    u8 mApplied[8][2];
};

class cQelSharedMemoryConfigPayout : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryConfigPayout)

public:
    cQelSharedMemoryConfigPayout() = default;
    ~cQelSharedMemoryConfigPayout() override = default;

    cQelRecordPayout* getPayout(u32 station) const;
    u32 getPayoutRate(u32 station) const;
    u32 getCorrectionPeriod(u32 station) const;
    u32 getTendency(u32 station) const;
    bool getBalance(u32 station) const;
    // Also counts the change, whatever the value.
    void setPayoutRate(u32 station, u8 value);
    void setCorrectionPeriod(u32 station, u16 value);
    void setTendency(u32 station, u8 value);

protected:
    void buildKeys() override;
};

class cQelSharedMemoryConfigSystem : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryConfigSystem)

public:
    cQelSharedMemoryConfigSystem() = default;
    ~cQelSharedMemoryConfigSystem() override = default;

    // The record, null before createRecords; getters and setters go through it.
    cQelRecordConfigSystem* getSystem() const;
    // A change of the system settings (op on the record), kept and made
    // again as the record base describes until a write carries it.
    void change(const std::function<void(cQelRecordConfigSystem&)>& op) const;

protected:
    void buildKeys() override;
};

class cQelSharedMemoryConfigGame : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryConfigGame)

public:
    cQelSharedMemoryConfigGame() = default;
    ~cQelSharedMemoryConfigGame() override = default;

    cQelRecordConfigGame* getGame() const;
    u32 getMaxBet() const;
    u32 getJackpotMax() const;
    u32 getMinBet(u32 station) const;
    u32 getPlayMode(u32 station) const;
    u32 getWinMinBet(u32 station) const;
    bool getBeginner(u32 station) const;
    bool getSmallBet(u32 station) const;
    u32 getBetTime(u32 day) const;
    void setBetTime(u32 day, u8 value);
    void setBeginner(u32 station, bool value);
    void setSmallBet(u32 station, bool value);
    void setMaxBet(u16 value);
    // Stored for all six stations.
    void setJackpotMax(u32 value);
    void setMinBet(u32 station, u16 value);
    void setPlayMode(u32 station, u8 value);
    // Stored for the station's PC (station / 2).
    void setTouchSwap(u32 station, bool value);
    void setWinMinBet(u32 station, u16 value);

protected:
    void buildKeys() override;
};

class cQelSharedMemoryConfigExchange : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryConfigExchange)

public:
    cQelSharedMemoryConfigExchange() = default;
    ~cQelSharedMemoryConfigExchange() override = default;

    cQelRecordConfigExchange* getExchange() const;
    u32 getNormalCredits() const;
    u32 getPremiumUnits() const;
    u32 getPremiumCredits() const;
    bool isPremiumEnabled() const;
    void setNormalCredits(u8 value);
    // The premium price (100-yen coins a block) and its medals; also switches
    // the premium on. Switching it off keeps both.
    void setPremium(u8 units, u16 credits);
    void disablePremium();

protected:
    void buildKeys() override;
};

class cQelSharedMemoryInspection : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryInspection)

public:
    cQelSharedMemoryInspection() = default;
    ~cQelSharedMemoryInspection() override = default;

    cQelRecordInspectionLotPocketCount* getLotPocketCount() const;
    cQelRecordInspectionPlayProfile* getPlayProfile(u32 station) const;
    cQelRecordInspectionEventLog* getEventLog(u32 slot) const;
    cQelRecordInspectionJackpot* getJackpotWin() const;
    cQelRecordInspectionCenterPocket* getCenterPocket() const;
    cQelRecordInspectionGamesBall* getAllGamesBall() const;
    cQelRecordInspectionGamesBall* getBetGamesBall(u32 day) const;

    // One more of a play-profile counter (cQelRecordInspectionPlayProfile's
    // numbering, the index added), update flag raised.
    void count(u32 station, u32 counter);
    void countBossBattle(u32 station);
    void countJpLottery(u32 station);
    void countPremiumGame(u32 station);
    void countLuckyBet(u32 station);
    void countBossBet(u32 station);
    void countDice(u32 station);
    void countMinigameBet(u32 station, u32 minigame);
    void countExtra(u32 station, u32 coinsLess1);
    void countSimultaneousBet(u32 station, u32 kind);

    u32 getCenterPocketTries() const;
    u32 getCenterPocketEntries() const;
    s64 getCenterPocketTime() const;
    // The low 8 bits of the day's count for ball 3-20.
    u8 getDayBallCount(u32 day, u32 ball) const;

protected:
    void buildKeys() override;
};

// The right steps: a right taken under the record's lock, the holder
// written, values written while held, the holder cleared and the lock given
// back. At most one event per frame.
class cQelRightSteps {
public:
    bool request(cQelRecordRight* record, s32 station);
    bool release(cQelRecordRight* record, s32 station);
    bool isHeldBy(const cQelRecordRight* record, s32 station) const;
    bool isHeld() const { return mHeld; }
    // values: a values write is wanted (cleared here once handled); apply
    // copies the values into the record when it is written.
    void step(cQelRecordGroup* group, cQelNetworkSharedMemory* node, cQelRecordRight* record, bool* values,
              void (*apply)(cQelRecordGroup*), cQelSharedMemoryEvent** event);

private:
    bool mRequest = false;
    s32 mStation = -1;
    bool mLockPending = false;
    bool mHeld = false;
    bool mHolderWrite = false;
    bool mHolderWritePending = false;
    bool mRelease = false;
    bool mReleasePending = false;
    bool mUnlock = false;
    bool mUnlockPending = false;
    bool mValuesPending = false;
};

class cQelSharedMemoryCenterMechanics : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryCenterMechanics)

public:
    cQelSharedMemoryCenterMechanics() = default;
    ~cQelSharedMemoryCenterMechanics() override;

    bool requestRight(u32 station);
    bool isHeldBy(u32 station) const;
    bool releaseRight(u32 station);
    s32 getHolder() const;

    cQelRecordRight* getRight() const;
    cQelRecordCenterMechanicsStatus* getStatus() const;
    cQelRecordCenterMechanicsCenterPocket* getCenterPocket() const;
    cQelRecordCenterMechanicsPocket* getPocket() const;
    cQelRecordCenterMechanicsLifter* getLifter() const;
    cQelRecordCenterMechanicsRoulette* getRoulette() const;

    // The ball lifter as the center last wrote it: the counter of its exit
    // sensor (the balls it has let out), its motor and its three sensors
    // with their change counts. Nothing (0, off) before the record arrives.
    u32 getBallCount() const;
    bool isBallLifterMotorOn() const;
    bool isBallLifterMoveSensorOn() const;
    bool isBallLifterWaitSensorOn() const;
    bool isBallLifterExitSensorOn() const;
    u32 getBallLifterMoveSensorCount() const;
    u32 getBallLifterWaitSensorCount() const;

    // The right steps; the machinery records take the update-flag path
    // (the center raises their flags when its machinery state differs).
    void updateRecords(cQelNetworkSharedMemory* node) override;

protected:
    void buildKeys() override;

private:
    cQelRightSteps mSteps;
    cQelSharedMemoryEvent* mpRightEvent = nullptr;
};

// A test-mode right: one record, the right steps and (four of them) values
// that the holder writes.
class cQelSharedMemoryTestModeRight : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryTestModeRight)

public:
    ~cQelSharedMemoryTestModeRight() override;

    bool requestRight(u32 station);
    bool isHeldBy(u32 station) const;
    bool releaseRight(u32 station);
    s32 getHolder() const;
    cQelRecordRight* getRight() const;

    void updateRecords(cQelNetworkSharedMemory* node) override;

protected:
    explicit cQelSharedMemoryTestModeRight(const char* key) : mpKey(key) {}
    void buildKeys() override;
    // The record of the right's kind.
    virtual cQelRecordRight* makeRecord(const char* key);
    // Copies the group's values into the record.
    virtual void applyValues() {}
    // A value setter's end: values changed when the value differs.
    template <typename T>
    void setValue(T* held, T value) {
        if (*held == value) return;
        *held = value;
        mValuesChanged = true;
    }

private:
    const char* mpKey;
    cQelRightSteps mSteps;
    bool mValuesChanged = false;
    cQelSharedMemoryEvent* mpEvent = nullptr;
};

#define QEL_RIGHT_GROUP(Name)                                                                                          \
    class Name : public cQelSharedMemoryTestModeRight {                                                                \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    public:                                                                                                            \
        Name();                                                                                                        \
        ~Name() override = default;                                                                                    \
    };

QEL_RIGHT_GROUP(cQelSharedMemoryTestModeConfigRight)
QEL_RIGHT_GROUP(cQelSharedMemoryTestModeCenterRight)

#undef QEL_RIGHT_GROUP

class cQelSharedMemoryTestModeSpeakerRight : public cQelSharedMemoryTestModeRight {
    VX_DTI_DECLARE(cQelSharedMemoryTestModeSpeakerRight)

public:
    cQelSharedMemoryTestModeSpeakerRight();
    ~cQelSharedMemoryTestModeSpeakerRight() override = default;
    void setNoise(bool on) { setValue(&mNoise, on); }
    void setTone(bool on) { setValue(&mTone, on); }
    // The group's test record as it stands now (false without one).
    bool isCenterNoise() const;
    bool isCenterTone() const;

protected:
    cQelRecordRight* makeRecord(const char* key) override;
    void applyValues() override;

private:
    bool mNoise = false;
    bool mTone = false;
};

class cQelSharedMemoryTestModeProjectorRight : public cQelSharedMemoryTestModeRight {
    VX_DTI_DECLARE(cQelSharedMemoryTestModeProjectorRight)

public:
    cQelSharedMemoryTestModeProjectorRight();
    ~cQelSharedMemoryTestModeProjectorRight() override = default;
    void setColorBar(bool on) { setValue(&mColorBar, on); }
    void setAllWhite(bool on) { setValue(&mAllWhite, on); }
    void setPositionAdjust(bool on) { setValue(&mPosition, on); }
    // The group's test record as it stands now (false without one).
    bool isColorBar() const;
    bool isAllWhite() const;
    bool isPositionAdjust() const;

protected:
    cQelRecordRight* makeRecord(const char* key) override;
    void applyValues() override;

private:
    bool mColorBar = false;
    bool mAllWhite = false;
    bool mPosition = false;
};

class cQelSharedMemoryTestModeClockRight : public cQelSharedMemoryTestModeRight {
    VX_DTI_DECLARE(cQelSharedMemoryTestModeClockRight)

public:
    cQelSharedMemoryTestModeClockRight();
    ~cQelSharedMemoryTestModeClockRight() override = default;
    void setTime(s64 time) { setValue(&mTime, time); }
    // The change time of the group's clock record as it stands now (0 without one).
    s64 getChangeTime() const;

protected:
    cQelRecordRight* makeRecord(const char* key) override;
    void applyValues() override;

private:
    s64 mTime = 0;
};

class cQelSharedMemoryTestModeCenterPocketClearRight : public cQelSharedMemoryTestModeRight {
    VX_DTI_DECLARE(cQelSharedMemoryTestModeCenterPocketClearRight)

public:
    cQelSharedMemoryTestModeCenterPocketClearRight();
    ~cQelSharedMemoryTestModeCenterPocketClearRight() override = default;
    void setClearRequest(bool on) { setValue(&mClear, on); }

protected:
    cQelRecordRight* makeRecord(const char* key) override;
    void applyValues() override;

private:
    bool mClear = false;
};
