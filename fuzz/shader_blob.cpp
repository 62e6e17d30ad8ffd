// The shader blob reader over arbitrary bytes. A blob it accepts must write
// back to bytes that read as the same reflection, and the null device must
// take or refuse it as a program without fault.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "platform/gpu/NullDevice.h"
#include "platform/shader/ShaderBlob.h"

namespace {

platform::gpu::NullDevice* device() {
    static platform::gpu::NullDevice* d = [] {
        platform::gpu::NullDevice* made = nullptr;
        platform::gpu::NullDevice::create(platform::gpu::defaultNullConfig(), nullptr, 0, nullptr, &made, nullptr,
                                          nullptr);
        return made;
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::shader;
    Reflection r;
    const BlobError error = readBlob(data, size, &r);
    if (error == BlobError::None) {
        std::vector<uint8_t> again;
        if (!writeBlob(r, &again)) abort();
        Reflection back;
        if (readBlob(again.data(), again.size(), &back) != BlobError::None || !(back == r)) abort();
    }
    if (platform::gpu::NullDevice* d = device()) {
        platform::gpu::Shader* shader = nullptr;
        const platform::gpu::Result result = d->createShader(r.stage, data, size, &shader);
        if ((result == platform::gpu::Result::Ok) != (error == BlobError::None)) abort();
        if (shader) shader->release();
    }
    return 0;
}
