#pragma once
// The byte level of the center's two board links: one process-wide table of
// serial port slots, addressed by port index (1 to 7 open "COM1" to "COM7";
// 0 is never opened). Each slot polls what its port received into a receive
// ring and writes what was queued for it in one write per flush; the write
// is looked at again at the next flush and its buffer released once it has
// finished (or timed out in the port). Everything runs on the frame thread.

#include "engine/core/VxObject.h"

class cQelCenterRs232cBase : public VxObject {
    VX_DTI_DECLARE(cQelCenterRs232cBase)

public:
    static constexpr s32 kPortCount = 8;
    static constexpr u32 kOutputSize = 1024;
    static constexpr u32 kRingSize = 1024;
    static constexpr u32 kStagingSize = 1091;
    static constexpr u32 kWriteTimeoutMs = 500;

    cQelCenterRs232cBase() = default;
    ~cQelCenterRs232cBase() override = default;

    // Read every open port; write every open port.
    virtual void pollAll();
    virtual void flushAll();

    // Opens the slot's port with the line settings (parity 0 none, 1 odd,
    // 2 even, 3 mark, 4 space; stop bits 0 one, 2 two). A port already open
    // in the slot is closed first. The terminal's receive queue has a fixed
    // size, so a receive queue size asked for is taken as a wish the driver
    // declined. False for an index outside 1 to 7 (the slot is not touched)
    // or when the port cannot be opened or set up (the slot stays closed).
    static bool open(s32 port, u32 baudRate, u8 byteSize, u8 parity, u8 stopBits, u32 receiveQueueSize);
    // Closes this slot only; false when nothing was open.
    static bool close(s32 port);
    static bool isOpen(s32 port);
    // Open and no write in flight.
    static bool isWritable(s32 port);
    // Appends to the slot's output buffer. Refused whole (false) without a
    // port, while a write is in flight, or when the buffer would reach
    // kOutputSize bytes.
    static bool queueWrite(s32 port, const void* bytes, u32 length);
    // Releases finished writes and starts the queued ones, for every slot.
    static void flushPorts();
    // Moves what every open port received into its ring, at most the staging
    // buffer's size per port and call; NUL bytes are dropped, and bytes that
    // find the ring full are dropped and counted.
    static void pollPorts();
    // Unread bytes in the slot's ring.
    static u32 available(s32 port);
    static u32 readRing(s32 port, void* dst, u32 capacity);

    // Figures of a slot: bytes dropped because the ring was full, bytes
    // queued for the next write, bytes the last finished write sent.
    static u32 getOverrunCount(s32 port);
    static u32 getQueuedCount(s32 port);
    static u32 getWrittenCount(s32 port);
};
