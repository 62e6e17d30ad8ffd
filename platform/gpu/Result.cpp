/*
 * Gives a Result its two outward forms, the symbolic name and the 32-bit HRESULT number, through
 * two switches over the same enumerators that share no state, so a new enumerator needs a case in
 * both.
 */
#include "platform/gpu/Result.h"

namespace platform::gpu {

// The returned strings are literals: they stay valid for the whole run and the caller must not
// free them.
const char* resultName(Result r) {
    switch (r) {
        case Result::Ok: return "S_OK";
        case Result::NotReady: return "S_FALSE";
        case Result::Occluded: return "DXGI_STATUS_OCCLUDED";
        case Result::Fail: return "E_FAIL";
        case Result::InvalidArg: return "E_INVALIDARG";
        case Result::OutOfMemory: return "E_OUTOFMEMORY";
        case Result::TooManyStateObjects: return "D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS";
        case Result::FileNotFound: return "D3D10_ERROR_FILE_NOT_FOUND";
        case Result::Unsupported: return "DXGI_ERROR_UNSUPPORTED";
        case Result::InvalidCall: return "DXGI_ERROR_INVALID_CALL";
        case Result::LegacyInvalidCall: return "D3DERR_INVALIDCALL";
        case Result::NotFound: return "DXGI_ERROR_NOT_FOUND";
        case Result::MoreData: return "DXGI_ERROR_MORE_DATA";
        case Result::DeviceRemoved: return "DXGI_ERROR_DEVICE_REMOVED";
        case Result::DeviceHung: return "DXGI_ERROR_DEVICE_HUNG";
        case Result::DeviceReset: return "DXGI_ERROR_DEVICE_RESET";
        case Result::WasStillDrawing: return "DXGI_ERROR_WAS_STILL_DRAWING";
        case Result::DriverInternalError: return "DXGI_ERROR_DRIVER_INTERNAL_ERROR";
        case Result::Nonexclusive: return "DXGI_ERROR_NONEXCLUSIVE";
        case Result::NotCurrentlyAvailable: return "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE";
    }
    // Reached by a value outside the enumerators, such as 20 cast to Result (they run from 0 to
    // 19). The switch has no default, so a compiler can still warn of a missing case.
    return "?";
}

// The top bit marks a failure, as in any HRESULT. It is clear for 0, 1 and 0x087A0001, the same
// three codes that succeeded() accepts.
uint32_t resultCode(Result r) {
    switch (r) {
        case Result::Ok: return 0x00000000u;
        case Result::NotReady: return 0x00000001u;
        case Result::Occluded: return 0x087A0001u;
        case Result::Fail: return 0x80004005u;
        case Result::InvalidArg: return 0x80070057u;
        case Result::OutOfMemory: return 0x8007000Eu;
        case Result::TooManyStateObjects: return 0x88790001u;
        case Result::FileNotFound: return 0x88790002u;
        case Result::Unsupported: return 0x887A0004u;
        case Result::InvalidCall: return 0x887A0001u;
        case Result::LegacyInvalidCall: return 0x8876086Cu;
        case Result::NotFound: return 0x887A0002u;
        case Result::MoreData: return 0x887A0003u;
        case Result::DeviceRemoved: return 0x887A0005u;
        case Result::DeviceHung: return 0x887A0006u;
        case Result::DeviceReset: return 0x887A0007u;
        case Result::WasStillDrawing: return 0x887A000Au;
        case Result::DriverInternalError: return 0x887A0020u;
        case Result::Nonexclusive: return 0x887A0021u;
        case Result::NotCurrentlyAvailable: return 0x887A0022u;
    }
    // The number of Fail again, so an unknown value still reads as a failure; resultName tells the
    // two apart with "?".
    return 0x80004005u;
}

}  // namespace platform::gpu
