#pragma once
// The satellite's sub-screen views. So far only what the game flow calls:
// the frame step, preparing the views, the reset and the view lookup (no
// views yet). Frame thread only.

#include "engine/base/VxTypes.h"

class cQelViewControl {
public:
    virtual ~cQelViewControl() = default;
    virtual void update() { ++mUpdates; }
    virtual void prepareViews() { mPrepared = true; }
    virtual void reset() { mPrepared = false; }
    virtual void* getView(s32 screen, s32 slot) const {
        (void)screen, (void)slot;
        return nullptr;
    }
    bool isPrepared() const { return mPrepared; }
    u32 getUpdates() const { return mUpdates; }

private:
    bool mPrepared = false;
    u32 mUpdates = 0;
};
