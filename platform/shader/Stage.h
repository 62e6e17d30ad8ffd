#pragma once
// The six programmable stages, in the order the renderer lists them.

#include <stdint.h>

namespace platform::shader {

enum class Stage : uint32_t {
    Vertex = 0,
    Pixel = 1,
    Geometry = 2,
    Hull = 3,
    Domain = 4,
    Compute = 5,
};

constexpr uint32_t kStageCount = 6;

// "vertex", "pixel", ...; "?" for a value outside the list.
const char* stageName(Stage stage);

}  // namespace platform::shader
