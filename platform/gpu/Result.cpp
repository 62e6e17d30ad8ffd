#include "platform/gpu/Result.h"

namespace platform::gpu {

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
    return "?";
}

}  // namespace platform::gpu
