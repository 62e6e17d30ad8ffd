#pragma once
// The recovery notice over a revived roulette pocket
// ("ct\cmn\ntc\gui\center_re"), in its big or plain look. It removes itself
// once closed or once its "insanm" part has played out.
//
// Created by its pocket. Frame thread only.

#include "game/center/roulette/uQelRoulettePocketNotice.h"

class uQelRoulettePocketRecovery : public uQelRoulettePocketNotice {
    VX_DTI_DECLARE(uQelRoulettePocketRecovery)

public:
    static constexpr const char* kLayout = "ct\\cmn\\ntc\\gui\\center_re";
    static constexpr u32 kPriority = 7000;

    explicit uQelRoulettePocketRecovery(bool big = false) : mBig(big) {}

    bool setup() override;
    void move() override;

    bool mBig = false;
};
