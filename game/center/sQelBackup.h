#pragma once
// The center's backup system: the battery-backed memory with the current
// record layout "170116".

#include "game/center/sBackup.h"

class sQelBackup : public sBackup {
    VX_DTI_DECLARE(sQelBackup)

public:
    static constexpr const char* kLayout = "170116";

    sQelBackup();
    ~sQelBackup() override = default;

    bool isKnownVersion(u32 version) const override;
};
