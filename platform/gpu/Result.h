#pragma once
// Result codes of the device interface. Every failure the renderer checks
// has its own code, and each code has the name the renderer prints when it
// ends the program over it.

#include <stdint.h>

namespace platform::gpu {

enum class Result : uint8_t {
    Ok = 0,
    // Success with something to say.
    NotReady,  // a query's data is not there yet
    Occluded,  // the output shows nothing of the window (present)
    // Failures.
    Fail,
    InvalidArg,
    OutOfMemory,
    TooManyStateObjects,
    FileNotFound,
    Unsupported,
    InvalidCall,
    LegacyInvalidCall,
    NotFound,
    MoreData,
    DeviceRemoved,
    DeviceHung,
    DeviceReset,
    WasStillDrawing,
    DriverInternalError,
    Nonexclusive,
    NotCurrentlyAvailable,  // the output cannot be taken now (full screen refused)
};

// True for Ok, NotReady and Occluded.
inline bool succeeded(Result r) { return r == Result::Ok || r == Result::NotReady || r == Result::Occluded; }

// The printed name: "S_OK", "S_FALSE", "DXGI_STATUS_OCCLUDED", "E_FAIL",
// "E_INVALIDARG", "E_OUTOFMEMORY", "DXGI_ERROR_INVALID_CALL", ...
const char* resultName(Result r);

// The code's value as the system it stands in for numbers it (0 for Ok,
// 0x887A0022 for NotCurrentlyAvailable, ...).
uint32_t resultCode(Result r);

}  // namespace platform::gpu
