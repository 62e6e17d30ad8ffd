#pragma once
// The boxed dialogs a test page puts over itself while it waits for the
// operator: a NO/YES question, a CANCEL/OK question, a message closed with
// CLOSE, and a message without any answer (the page decides when it goes).
// They live on move line 6 and are never pushed on the page stack.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestMenuSub : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMenuSub)

public:
    uQelTestMenuSub();
    ~uQelTestMenuSub() override = default;

    // The message (cut to 59 characters), the grid origin and priority, and
    // a dark grey box of the size in cells.
    void setup(u32 layer, s32 station, s32 originCol, s32 originRow, s32 priority, const char* message, s32 widthCols,
               s32 heightRows);
    bool isAnswered() const { return mAnswered; }
    bool isAccepted() const { return mAccepted; }
    const char* getMessage() const { return mMessage; }

    void drawPage() override;
    void updatePage() override;

protected:
    // The dialog's rows (null: none).
    virtual const cQelTestItem* items() const;

    s32 mInputDelay = 1;
    bool mAnswered = false;
    bool mAccepted = false;
    char mMessage[60] = {};
};

class uQelTestMenuSubCancel : public uQelTestMenuSub {
    VX_DTI_DECLARE(uQelTestMenuSubCancel)

protected:
    const cQelTestItem* items() const override;
};

class uQelTestMenuSubConfirm : public uQelTestMenuSub {
    VX_DTI_DECLARE(uQelTestMenuSubConfirm)

public:
    void updatePage() override;

protected:
    const cQelTestItem* items() const override;
};

class uQelTestMenuSubNoRes : public uQelTestMenuSub {
    VX_DTI_DECLARE(uQelTestMenuSubNoRes)

public:
    void updatePage() override {}

protected:
    const cQelTestItem* items() const override { return nullptr; }
};
