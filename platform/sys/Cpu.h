#pragma once

namespace platform {

// Instruction-set extensions the engine relies on.
struct CpuFeatures {
    bool sse2;
    bool sse42;
};

// The processor's features, read once.
const CpuFeatures& cpuFeatures();

// Makes cpuFeatures() report *features (copied) instead of the processor's,
// so tests can take the paths for processors without an extension; null
// restores the real features. Not meant to race with readers.
void overrideCpuFeaturesForTest(const CpuFeatures* features);

}  // namespace platform
