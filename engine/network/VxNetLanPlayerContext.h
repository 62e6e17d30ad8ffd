#pragma once
// The player context of the local network: no server to sign in to. It
// reports the machine's network interface, makes the user's unique id from
// the selected address and the process identifier, keeps a mode that the
// layer above switches with start and stop, and fails when the link drops
// while started.

#include "engine/network/VxNetPlayerContext.h"

class VxNetLanPlayerContext : public VxNetPlayerContextBase {
public:
    explicit VxNetLanPlayerContext(s32 userIndex);
    // Waits for queued requests, stops a started context, leaves the slots.
    ~VxNetLanPlayerContext() override;

    // After the VxNetObject properties: "mIsStartSucceed", "mUniqueId".
    void registerProperties(VxPropertyList* list) override;

    // 1. the net system's failure (or absence) becomes the context's;
    // 2. the queue steps; 3. a started context whose link is down fails
    // with 0x80000082.
    void update() override;

    void makeLocalId(VxNetUniqueId* out) override;
    s32 getMode() override { return mMode; }
    bool isAvailable() override { return true; }
    bool hasAddress() override;
    bool isLinkUp() override;
    u32 getAddressNum() override;
    void getAddress(u32 index, u32* out) override;
    u32 getEntryNum() override;
    void getHardwareAddress(u32 index, u64* out) override;
    void selectEntry(u32 index) override;
    u32 getSelected() override;
    u32 getZero() override { return mZero; }
    VxNetUniqueIdList* getIdList() override { return &mIdList; }
    bool getNetworkTime(s64* out) override;

    // Request owner.
    bool canStart(VxNetRequest* request) override;
    s32 begin(VxNetRequest* request) override;
    s32 run(VxNetRequest* request) override;
    void onFinished(VxNetRequest* request) override;
    void onFailed(VxNetRequest* request) override;

    VxNetUniqueIdList mIdList;
    u8 mIsStartSucceed = 0;
    VxNetUniqueId mUniqueId;
    u32 mZero = 0;
    s32 mMode = 1;

protected:
    // The context does not tell its listener about its own failure: the
    // network context polls it and the children take it over.
    void reportServiceFailed(const VxNetFatal& record) override { (void)record; }
    void reportServiceClosed() override {}

private:
    s32 runStart(VxNetRequest* request);
    s32 runStop(VxNetRequest* request);
};
