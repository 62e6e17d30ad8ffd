#pragma once
// The seventeen record groups with their keys. The record kinds' own fields
// come with each group's getters and setters; until then every record is a
// cQelRecordFields.

#include "game/common/cQelRecordGroup.h"
#include "game/common/cQelSharedMemoryPayoutControl.h"

#define QEL_RECORD_GROUP(Name, Base)                                                                                   \
    class Name : public Base {                                                                                         \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    public:                                                                                                            \
        Name() = default;                                                                                              \
        ~Name() override = default;                                                                                    \
                                                                                                                       \
    protected:                                                                                                         \
        void buildKeys() override;                                                                                     \
    };

QEL_RECORD_GROUP(cQelSharedMemoryPlayLog, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryErrorLog, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryConfigSound, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryConfigPayout, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryConfigSystem, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryConfigGame, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryConfigExchange, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryInspection, cQelRecordGroup)
QEL_RECORD_GROUP(cQelSharedMemoryCenterMechanics, cQelRecordGroup)

class cQelSharedMemoryGameLog : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryGameLog)

public:
    static constexpr u32 kRing = 10;
    cQelSharedMemoryGameLog() = default;
    ~cQelSharedMemoryGameLog() override = default;

    // Puts a packed last-game message (20 bytes) into the station's ring
    // (station 0-5); the record that took it, or null. A station of another
    // PC ends the program.
    cQelRecordFields* addLastGameLog(u32 station, const u8* message20, s64 now);

protected:
    void buildKeys() override;
};

// The test-mode rights: one record each, built by the common base.
class cQelSharedMemoryTestModeRight : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryTestModeRight)

public:
    ~cQelSharedMemoryTestModeRight() override = default;

protected:
    explicit cQelSharedMemoryTestModeRight(const char* key) : mpKey(key) {}
    void buildKeys() override;

private:
    const char* mpKey;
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
QEL_RIGHT_GROUP(cQelSharedMemoryTestModeSpeakerRight)
QEL_RIGHT_GROUP(cQelSharedMemoryTestModeProjectorRight)
QEL_RIGHT_GROUP(cQelSharedMemoryTestModeClockRight)
QEL_RIGHT_GROUP(cQelSharedMemoryTestModeCenterPocketClearRight)

#undef QEL_RECORD_GROUP
#undef QEL_RIGHT_GROUP
