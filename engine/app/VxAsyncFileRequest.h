#pragma once
// An asynchronous file request: an overlapped read, write or directory
// listing that runs while the frame goes on, polled until it ends.

#include "engine/core/VxNetObject.h"

// What a finished request reports.
struct VxAsyncFileResult {
    s32 mKind;  // the request's kind (2 to 5)
    s32 mProgress;  // 100 when done
    u32 mBytes;  // bytes transferred
};

class VxAsyncFileRequest {
public:
    static constexpr s32 E_NO_RESULT = static_cast<s32>(0x800a0002u);
    static constexpr s32 E_WRITE_FAILED = static_cast<s32>(0x800a0012u);

    virtual ~VxAsyncFileRequest() = default;
    virtual bool hasError() const = 0;
    // The failure: code, cause and native value.
    virtual void getError(VxNetFatal* out) const = 0;
    // 1 when the request has finished (the result filled in), 0 while it is
    // pending, else an error code (E_NO_RESULT for a null result).
    virtual s32 poll(VxAsyncFileResult* result) = 0;
};
