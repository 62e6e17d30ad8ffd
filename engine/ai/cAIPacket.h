#pragma once
// AI packets: named carriers of one property value that chain into queues
// and lists. Data holders used on the thread that owns them.

#include "engine/ai/cAIObject.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxString.h"

class cAIPacket : public cAIObject {
    VX_DTI_DECLARE(cAIPacket)

public:
    cAIPacket();
    // mName, the payload record (when it carries a value), mpNextPacket and
    // mpPrevPacket (views).
    void registerProperties(VxPropertyList* list) override;

    cAIPacket* mpNextPacket = nullptr;
    cAIPacket* mpPrevPacket = nullptr;
    VxString mName;
    VxProperty mPayload;
};

class cAIPacketList : public cAIObject {
    VX_DTI_DECLARE(cAIPacketList)

public:
    static constexpr u32 kCapacity = 32;
    // mNumberOfPacket, mpList (32 references).
    void registerProperties(VxPropertyList* list) override;

    u32 mNumberOfPacket = 0;
    cAIPacket* mpList[kCapacity] = {};
};

class cAIPacketQueue : public cAIObject {
    VX_DTI_DECLARE(cAIPacketQueue)

public:
    cAIPacketQueue() = default;
    ~cAIPacketQueue() override { clear(); }
    cAIPacketQueue(const cAIPacketQueue&) = delete;
    cAIPacketQueue& operator=(const cAIPacketQueue&) = delete;

    // Deletes the packets when the queue owns them, else unchains them; the
    // queue is then empty.
    void clear();

    cAIPacket* mpFirst = nullptr;
    u32 mSecond = 0;
    u8 mOwnsPackets = 0;
};
