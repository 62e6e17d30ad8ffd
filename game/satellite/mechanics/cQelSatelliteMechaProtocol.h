#pragma once
// The constants of the mechanics board's text protocol on COM1, shared by the
// driver and the board simulator: the frame bytes, the hopper codes and the
// sizes both sides keep to. Any thread.

#include <stdint.h>

namespace qelMecha {

constexpr char kEtx = 0x03;  // closes every frame, after its "/E" line
constexpr uint32_t kTextSize = 4096;  // received text and raw read buffer
constexpr uint32_t kUnits = 2;  // board units 1 and 2 are seats 0 and 1
constexpr uint32_t kVersionTokenMax = 31;  // characters of a version record's token

// Host to board: hopper commands.
constexpr int32_t kHopperIdle = 0;  // idle or stop
constexpr int32_t kHopperPay = 1;  // pay out the given number of medals
constexpr int32_t kHopperAck = 2;  // acknowledge the end of a payout

// Board to host: hopper report states (any other value: paying).
constexpr int32_t kReportIdle = 0;
constexpr int32_t kReportEnded = 2;
constexpr int32_t kReportPaying = 1;

// Board to host: hopper error codes.
constexpr int32_t kHopperOk = 0;
constexpr int32_t kHopperJam = 1;  // empty or jam
constexpr int32_t kHopperRunaway = 2;
constexpr int32_t kHopperOverpaid = 3;
constexpr int32_t kHopperSensor = 4;

// Status record, per seat: the selector fault bits.
constexpr uint32_t kStatusCoinFault = 1;
constexpr uint32_t kStatusMedalFault = 2;

}  // namespace qelMecha
