/*
 * Moves bytes between the serial ports and a fixed table of slots shared by all objects of the
 * class. queueWrite gathers output, flushPorts hands it to the port and frees the buffer at a
 * later flush; pollPorts carries input through the staging buffer into the ring, and readRing
 * takes it out. A poll or flush made through one object therefore serves the other ports too.
 */
#include "game/center/mechanics/cQelCenterRs232cBase.h"

#include <stdio.h>
#include <string.h>

#include "platform/serial/SerialPort.h"

VX_DTI_DEFINE(cQelCenterRs232cBase, VxObject, 0);

namespace {

struct PortSlot {
    platform::SerialPort port;
    // Set by a flush for every write it tries, even one done or refused at once, so the output
    // buffer stays locked until the next flush.
    bool writeInFlight = false;
    u8 output[cQelCenterRs232cBase::kOutputSize];
    u32 queued = 0;
    u32 written = 0;
    u8 ring[cQelCenterRs232cBase::kRingSize];
    // Equal indices mean an empty ring, so one place stays unused and the ring holds at most 1023
    // bytes.
    u32 ringWrite = 0;
    u32 ringRead = 0;
    u32 overrun = 0;
    u8 staging[cQelCenterRs232cBase::kStagingSize];

    // The buffers keep their old bytes; with the counters at zero nothing reads them.
    void reset() {
        writeInFlight = false;
        queued = 0;
        written = 0;
        ringWrite = 0;
        ringRead = 0;
        overrun = 0;
    }
};

PortSlot sSlots[cQelCenterRs232cBase::kPortCount];

PortSlot* slotOf(s32 port) {
    if (port < 1 || port >= cQelCenterRs232cBase::kPortCount) return nullptr;
    return &sSlots[port];
}

PortSlot* openSlot(s32 port) {
    PortSlot* s = slotOf(port);
    return s && s->port.isOpen() ? s : nullptr;
}

}  // namespace

void cQelCenterRs232cBase::pollAll() { pollPorts(); }

void cQelCenterRs232cBase::flushAll() { flushPorts(); }

bool cQelCenterRs232cBase::open(s32 port, u32 baudRate, u8 byteSize, u8 parity, u8 stopBits, u32 receiveQueueSize) {
    (void)receiveQueueSize;
    PortSlot* s = slotOf(port);
    if (!s) return false;
    s->port.close();
    // Done before the port opens, so neither old input nor unsent output carries over, also when
    // the open fails.
    s->reset();

    platform::SerialSettings settings;
    settings.baudRate = baudRate;
    settings.byteSize = byteSize;
    settings.parity = platform::Parity(parity);
    settings.stopBits = platform::StopBits(stopBits);
    settings.writeTimeoutMs = kWriteTimeoutMs;
    char name[8];
    snprintf(name, sizeof name, "COM%d", port);
    return s->port.open(name, settings);
}

bool cQelCenterRs232cBase::close(s32 port) {
    PortSlot* s = openSlot(port);
    if (!s) return false;
    s->port.close();
    s->reset();
    return true;
}

bool cQelCenterRs232cBase::isOpen(s32 port) { return openSlot(port) != nullptr; }

bool cQelCenterRs232cBase::isWritable(s32 port) {
    const PortSlot* s = openSlot(port);
    return s && !s->writeInFlight;
}

bool cQelCenterRs232cBase::queueWrite(s32 port, const void* bytes, u32 length) {
    PortSlot* s = openSlot(port);
    if (!s || s->writeInFlight || !bytes) return false;
    // Testing length on its own first keeps the sum from wrapping for a huge length. With 1000
    // bytes queued, 23 more are taken and 24 are refused.
    if (length >= kOutputSize || s->queued + length >= kOutputSize) return false;
    memcpy(s->output + s->queued, bytes, length);
    s->queued += length;
    s->written = 0;
    return true;
}

void cQelCenterRs232cBase::flushPorts() {
    for (PortSlot& s : sSlots) {
        if (!s.port.isOpen()) continue;
        if (s.writeInFlight) {
            // A pending write skips just this slot; its output must stay unchanged until the port
            // is done with it.
            if (s.port.pollWrite() == platform::WriteState::Pending) continue;
            // Finished, timed out or refused: the buffer is free again.
            s.written = s.port.bytesWritten();
            s.queued = 0;
            s.writeInFlight = false;
        }
        if (s.queued > 0) {
            // A write that completes at once has its count taken here, one still pending at the
            // flush that finds it finished.
            if (s.port.startWrite(s.output, s.queued) && !s.port.isWritePending()) s.written = s.port.bytesWritten();
            // Released at the next flush in every case.
            s.writeInFlight = true;
        }
    }
}

void cQelCenterRs232cBase::pollPorts() {
    for (PortSlot& s : sSlots) {
        if (!s.port.isOpen()) continue;
        u32 n = s.port.bytesQueued();
        if (n == 0) continue;
        if (n > kStagingSize) n = kStagingSize;
        const int32_t got = s.port.read(s.staging, n);
        if (got <= 0) continue;
        for (int32_t i = 0; i < got; ++i) {
            const u8 b = s.staging[i];
            if (b == 0) continue;
            const u32 next = (s.ringWrite + 1) % kRingSize;
            if (next == s.ringRead) {
                // Full: what is queued stays intact, the new byte is lost.
                ++s.overrun;
                continue;
            }
            s.ring[s.ringWrite] = b;
            s.ringWrite = next;
        }
    }
}

u32 cQelCenterRs232cBase::available(s32 port) {
    const PortSlot* s = slotOf(port);
    if (!s) return 0;
    // Adding kRingSize keeps the unsigned difference from wrapping once the write index has gone
    // round: write 5 and read 1020 give 9.
    return (s->ringWrite + kRingSize - s->ringRead) % kRingSize;
}

u32 cQelCenterRs232cBase::readRing(s32 port, void* dst, u32 capacity) {
    PortSlot* s = slotOf(port);
    if (!s || !dst) return 0;
    u8* out = static_cast<u8*>(dst);
    u32 count = 0;
    u32 r = s->ringRead;
    while (r != s->ringWrite && count < capacity) {
        out[count++] = s->ring[r];
        r = (r + 1) % kRingSize;
    }
    s->ringRead = r;
    return count;
}

u32 cQelCenterRs232cBase::getOverrunCount(s32 port) {
    const PortSlot* s = slotOf(port);
    return s ? s->overrun : 0;
}

u32 cQelCenterRs232cBase::getQueuedCount(s32 port) {
    const PortSlot* s = slotOf(port);
    return s ? s->queued : 0;
}

u32 cQelCenterRs232cBase::getWrittenCount(s32 port) {
    const PortSlot* s = slotOf(port);
    return s ? s->written : 0;
}
