#pragma once
// The constants of the lamp board's byte protocol on COM2, shared by the
// driver and the board simulator. The host sends, for each changed lamp
// channel in ascending order, the channel's odd address (2 x channel + 1)
// and its red, green and blue bytes with the lowest bit cleared, then one
// end byte; the board acknowledges each such write with one byte. So the
// end byte can only close a record list, odd bytes below it are addresses
// and even bytes are colour values. Any thread.

#include <stdint.h>

namespace qelLamp {

constexpr uint32_t kChannels = 18;  // nine per seat: 0-8 seat 0, 9-17 seat 1
constexpr uint32_t kSeatChannels = 9;
constexpr uint8_t kEnd = 0xFF;  // closes a record list
constexpr uint8_t kAck = 0x06;  // the board's answer to a record list
constexpr uint8_t kColourMask = 0xFE;  // colour bytes are always even
constexpr uint32_t kRecordSize = 4;  // address, red, green, blue
// The longest record list: every channel and the end byte.
constexpr uint32_t kFrameMax = kChannels * kRecordSize + 1;

constexpr uint8_t address(uint32_t channel) { return static_cast<uint8_t>(2u * channel + 1u); }

}  // namespace qelLamp
