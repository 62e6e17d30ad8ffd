/*
 * Gives each record kind its fields and packed length, with macros for the parts that repeat.
 * Machinery kinds derive straight from the record base, while the test-mode kinds go through the
 * plain right record and share its holder and update flag. A kind's length must equal what its
 * pack appends: the base reads exactly that many bytes and asserts the match before a write.
 */
#pragma once
// The center machinery records, which the center writes from its machinery
// state (no update flag), and the right records: who holds a right (-1:
// nobody) and, for four test-mode rights, the values the holder sends.

#include "game/common/cQelRecordBase.h"

// Adds an update flag to the common record parts and fixes the last argument at 1,
// difference-coded. The macro leaves public access in force, so the fields declared after it are
// public.
#define QEL_MECHA_RECORD(Name, Size)                                                                                   \
    QEL_RECORD_KIND(Name, Size, 1)                                                                                     \
    /* raised by the center when its machinery state differs; not packed */                                            \
    u8* getUpdateFlag() override { return &mUpdate; }                                                                  \
    u8 mUpdate = 0;

// The three lucky pockets and (index 3) the pocket cover.
class cQelRecordCenterMechanicsCenterPocket : public cQelRecordBase {
    // 34 bytes: a 2-byte state word, then two 4-byte counts for each of four entries (2 + 4 * 8).
    QEL_MECHA_RECORD(cQelRecordCenterMechanicsCenterPocket, 34)
    struct Pocket {
        u8 mMotor = 0;  // 0-3
        u8 mUpper = 0;
        u8 mLower = 0;
        u32 mUpperCount = 0;
        u32 mLowerCount = 0;
    };
    Pocket mPocket[4];
};

class cQelRecordCenterMechanicsPocket : public cQelRecordBase {
    // 88 bytes: a 4-byte sensor word and 21 counts of 4 bytes. Changing the number of sensors
    // changes this length and the loops in pack and unpack.
    QEL_MECHA_RECORD(cQelRecordCenterMechanicsPocket, 88)
    u8 mSensor[21] = {};
    u32 mHits[21] = {};
};

class cQelRecordCenterMechanicsLifter : public cQelRecordBase {
    // 13 bytes: one state byte and three 4-byte counts.
    QEL_MECHA_RECORD(cQelRecordCenterMechanicsLifter, 13)
    u8 mMotor = 0;
    u8 mRotation = 0;
    u8 mStandby = 0;
    u8 mDischarge = 0;
    u32 mRotationCount = 0;
    u32 mStandbyCount = 0;
    u32 mDischargeCount = 0;
};

class cQelRecordCenterMechanicsRoulette : public cQelRecordBase {
    // 17 bytes: one state byte, three sensor counts and the stir count.
    QEL_MECHA_RECORD(cQelRecordCenterMechanicsRoulette, 17)
    u8 mMotor = 0;
    u8 mSensor[3] = {};  // A, B, C
    u8 mStirMotor = 0;  // 0-3
    u32 mSensorCount[3] = {};
    u8 mStirSensor = 0;
    u32 mStirCount = 0;
};

class cQelRecordCenterMechanicsStatus : public cQelRecordBase {
    // Two bytes, state bits alone; this kind has no counts.
    QEL_MECHA_RECORD(cQelRecordCenterMechanicsStatus, 2)
    u8 mStationRight[6] = {};
    u8 mCenterRight = 0;
    u8 mCom1 = 0;
    u8 mCom2 = 0;
};

#undef QEL_MECHA_RECORD

// A right: its holder travels in four bits, 15 meaning nobody. Kinds with
// values write them after the holder's byte.
class cQelRecordRight : public cQelRecordBase {
    VX_DTI_DECLARE(cQelRecordRight)

public:
    cQelRecordRight() = default;
    explicit cQelRecordRight(const char* key) : cQelRecordBase(key, 1, 1) {}
    ~cQelRecordRight() override = default;
    void pack(std::vector<u8>& out) const override;
    void unpack(const u8* data) override;
    // The holder's byte alone. Derived kinds override this with their full length, that byte
    // included.
    u32 getPackedSize() const override { return 1; }
    u8* getUpdateFlag() override { return &mUpdate; }
    void addRecordProperties(VxPropertyList* list) override;

    // Going through unsigned turns -1 into all ones, so the mask gives 15. Holders 0 to 14 come
    // back unchanged; 15 would read back as nobody and 16 as holder 0.
    static u8 holderBits(s32 holder) { return static_cast<u8>(static_cast<u32>(holder) & 15u); }
    static s32 holderOf(u32 bits) { return (bits & 15u) == 15u ? -1 : static_cast<s32>(bits & 15u); }

    // Starts as nobody, so a new record does not claim the right for station 0.
    s32 mHolder = -1;
    u8 mUpdate = 0;
};

// Like the record macro but built on the right record: the key goes to its constructor, and the
// holder, update flag and flag accessor are inherited, not declared again. Size counts the
// holder's byte as well.
#define QEL_RIGHT_RECORD(Name, Size)                                                                                   \
    VX_DTI_DECLARE(Name)                                                                                               \
                                                                                                                       \
public:                                                                                                                \
    Name() = default;                                                                                                  \
    explicit Name(const char* key) : cQelRecordRight(key) {}                                                           \
    ~Name() override = default;                                                                                        \
    void pack(std::vector<u8>& out) const override;                                                                    \
    void unpack(const u8* data) override;                                                                              \
    u32 getPackedSize() const override { return Size; }                                                                \
    void addRecordProperties(VxPropertyList* list) override;

class cQelRecordTestModeCenterPocketClear : public cQelRecordRight {
    QEL_RIGHT_RECORD(cQelRecordTestModeCenterPocketClear, 2)
    u8 mClear = 0;
};

class cQelRecordTestModeClock : public cQelRecordRight {
    // The holder's byte and a 4-byte packed date.
    QEL_RIGHT_RECORD(cQelRecordTestModeClock, 5)
    s64 mTime = 0;
};

class cQelRecordTestModeProjector : public cQelRecordRight {
    // Two bytes though the flags need three bits: the second byte repeats the holder below them.
    QEL_RIGHT_RECORD(cQelRecordTestModeProjector, 2)
    u8 mColorBar = 0;
    u8 mAllWhite = 0;
    u8 mPosition = 0;
};

class cQelRecordTestModeSpeaker : public cQelRecordRight {
    QEL_RIGHT_RECORD(cQelRecordTestModeSpeaker, 2)
    u8 mNoise = 0;
    u8 mTone = 0;
};

#undef QEL_RIGHT_RECORD
