#pragma once
// Composes the GLSL programs of a combination from the sources and checks
// them with glslang (glslangValidator), turning what it reports into shader
// blob reflections.
//
// A vertex program is the pass's vertex entry function with everything it
// reaches: callees, and for each function slot the function bound to it (or
// the slot's own function), renamed to the slot; constant blocks and
// textures named as slots are declared as uniform blocks (explicit offsets
// from the block's word image) and samplers, their units numbered across
// the stages of the combination. A pixel program calls its entry (which
// returns the colour) and writes each target through the output-encoding
// function of its code. Vertex inputs are named i<SEMANTIC>_<index>.

#include <string>
#include <vector>

#include "platform/shader/ShaderBlob.h"
#include "tools/shader_builder/ShaderSource.h"

namespace shaderbuild {

struct Program {
    platform::shader::Stage mStage = platform::shader::Stage::Vertex;
    std::string mText;
    // Per line of mText: the object it comes from (null for generated lines)
    // and its source line.
    std::vector<std::pair<const Object*, u32>> mLines;
    // Names of blocks and textures with their units.
    std::vector<std::pair<std::string, u32>> mBlocks, mTextures;
};

// The vertex and pixel programs of a combination (an empty text when the
// pass has no function for the stage).
bool compose(const Sources& sources, const Combination& combination, Program out[2], std::string* error);

// Compiles and links the programs with glslang and fills one reflection per
// program; a fault names the object and source line it comes from.
bool compileAndReflect(const Program programs[2], platform::shader::Reflection out[2], std::string* error);

// Composes and compiles every declared combination, each distinct program
// pair once; false with the first fault.
bool checkCombinations(const Sources& sources, std::string* error);

}  // namespace shaderbuild
