#pragma once
// Composes the GLSL programs of a combination from the sources and checks
// them with the glslang library, in the process, turning its reflection into
// shader blob reflections.
//
// Each stage of a pass (vertex, pixel, geometry, hull as tessellation
// control, domain as tessellation evaluation, compute) is a program: the
// pass's entry function of that stage with everything it reaches (callees,
// and for each function slot the function bound to it, or the slot's own
// function, renamed to the slot), called from main(). Constant blocks named
// as slots are uniform blocks with explicit offsets from the block's word
// image; textures are sampler uniforms, read through a sampler object of
// the package (`sample`: one uniform per texture and sampler pair) or
// without one (`slot`). Block bindings and texture units are numbered
// across the stages of the combination in order of first use, so a block or
// pair that two stages read has one binding. A pixel program calls its
// entry (which returns the colour) and writes each target through the
// output-encoding function of its code; where the entry's fold holds (see
// ShaderSource.h), it calls the function the entry folds to and writes the
// one target through the function that folds the read texture's decode
// into that encoding. Vertex inputs are named
// i<SEMANTIC>_<index>. The stages that pass vertices on declare gl_PerVertex
// themselves, as separable programs need.

#include <array>
#include <string>
#include <vector>

#include "platform/shader/ShaderBlob.h"
#include "tools/shader_builder/ShaderSource.h"

namespace shaderbuild {

constexpr u32 kStageCount = platform::shader::kStageCount;

struct Program {
    platform::shader::Stage mStage = platform::shader::Stage::Vertex;
    std::string mText;
    // Per line of mText: the object it comes from (null for generated lines)
    // and its source line.
    std::vector<std::pair<const Object*, u32>> mLines;
    // What the program declares: blocks (package name, binding) and texture
    // pairs (GLSL name, texture and sampler package names, unit).
    std::vector<platform::shader::ConstantBlock> mBlocks;
    std::vector<std::pair<std::string, platform::shader::TexturePair>> mPairs;
};

// The programs of a combination, one per stage in the order vertex, pixel,
// geometry, hull, domain, compute (an empty text where the pass has no
// function for the stage).
bool compose(const Sources& sources, const Combination& combination, Program out[kStageCount], std::string* error);

// Compiles the programs with glslang (GLSL with the rules of SPIR-V for
// OpenGL), links the graphics stages into one program (compute on its own)
// and fills one reflection per program; a fault names the object and source
// line it comes from. Safe on several threads at once.
bool compileAndReflect(const Program programs[kStageCount], platform::shader::Reflection out[kStageCount],
                       std::string* error);

// One text for all stages of a combination (what decides whether two
// combinations share their programs).
std::string programKey(const Program programs[kStageCount]);

// Compile jobs run side by side when none are asked for: the processor
// count, at least 1.
u32 defaultJobs();

// What compiling one program set gave: its reflections, or the fault.
struct Compiled {
    enum class State { NotRun, Done, Failed };
    State mState = State::NotRun;
    std::string mError;
    std::array<platform::shader::Reflection, kStageCount> mReflection;
};

// Compiles the program sets with compileAndReflect on `jobs` threads (0:
// defaultJobs()), the calling thread among them; one result per set, in the
// order of the sets. Every set up to the first that fails is compiled; sets
// after it may be left NotRun. The results do not depend on the number of
// jobs.
std::vector<Compiled> compileSets(const std::vector<std::array<Program, kStageCount>>& sets, u32 jobs);

// The combinations composed in order up to the first that cannot be (its
// fault in mComposeError; mSetOf then ends short of the combinations), each
// distinct program set once, numbered by first use.
struct ComposedSets {
    std::vector<std::array<Program, kStageCount>> mSets;
    std::vector<size_t> mSetOf;  // per combination, its set
    std::string mComposeError;
};
ComposedSets composeSets(const Sources& sources, const std::vector<Combination>& combinations);

// Composes and compiles every declared combination, each distinct program
// set once, on `jobs` threads (0: defaultJobs()); false with the fault the
// first faulty combination has.
bool checkCombinations(const Sources& sources, std::string* error, u32 jobs = 0);

}  // namespace shaderbuild
