#pragma once
// The game's error table: 69 rows, the same in both programs. A row index
// names an error; its four-digit code is what the screens, the logs and the
// test pages show. The accessor has no state: make one, ask, delete it.

#include "engine/core/VxObject.h"

class cQelSatelliteErrorData : public VxObject {
    VX_DTI_DECLARE(cQelSatelliteErrorData)

public:
    static constexpr u32 kRows = 69;
    // The center's backup store rows.
    static constexpr u32 kRowBackupStore = 67;
    static constexpr u32 kRowBackupData = 68;

    // Display priority classes: the smaller value wins.
    static constexpr s32 kLevelBattery = 32;
    static constexpr s32 kLevelSystem = 64;
    static constexpr s32 kLevelMechanics = 128;

    cQelSatelliteErrorData() = default;
    ~cQelSatelliteErrorData() override = default;

    // Each takes a row index 0-68; a row past the table reads as 0 and "".
    u32 getErrorNumber(u32 row) const;
    const char* getErrorText(u32 row) const;
    s32 getKind(u32 row) const;
    s32 getMessage(u32 row) const;
    s32 getTextNumber(u32 row) const;
    s32 getLevel(u32 row) const;
    s32 getCountSeconds(u32 row) const;
    s32 getPhoto(u32 row) const;

    // The classes of codes the error rules go by.
    static bool isCenterCode(u32 code) { return (code >= 2000 && code <= 3999) || code == 5102 || code == 5103; }
    static bool isNetworkCode(u32 code) { return code >= 4000 && code <= 4999; }
    static bool isBoardOrNetworkCode(u32 code) { return code >= 4000 && code <= 5599; }
};
