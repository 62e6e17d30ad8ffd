#pragma once
// The readable shader sources and the package built from them.
//
// A source file declares objects, one block each:
//
//   # comment
//   <kind> <Name> [@<index>] [second=<Name>]
//     <body lines>
//   end
//
// Kinds and their body lines:
//   block      size <words>; member <name> <offset words> <words> [<default word> ...]
//   texture    (no body)
//   sampler, sampler2, blend, depth, raster
//              desc <word> ...        (the state description, in words)
//   technique  flags <n>; pass <name> [vs=F] [ps=F] [gs=F] [hs=F] [ds=F] [cs=F]
//              [blend=S] [raster=S] [depth=S] [targets=<1-4>]
//   struct     member <name> <words>
//   format     element <SEMANTIC> <word>
//   function   param <name> <words>; call <F>; slot <object>;
//              annotation <name> "<text>"; glsl ... endglsl (the body, verbatim)
//
// Outside objects, `combination <technique> <pass> [encode=<code>,...]
// [formats=<format>,...] [bind=<slot>:<function>,...]` declares a combination to
// build into the root combination package; "[SHADERKEY]" lines as the
// engine prints them add the combinations they describe (read back when the
// package is built; a line that cannot be read is reported and skipped).
//
// Words are decimal, 0x hexadecimal, or a number with a '.' or 'f' (stored
// as its f32 bits). An object without an index takes the lowest free one
// that the reservation table does not hold: `reserve <index> <name>`, or
// `reserve <index> <prefix> hash=<20-bit hash>` for an id that comes without
// a name (the name is the first of prefix, prefix_0, prefix_1, ... with that
// hash).
//
// Everything is checked before anything is written; every error names its
// file and line.

#include <map>
#include <string>
#include <vector>

#include "engine/base/VxTypes.h"
#include "engine/render/shader/rShader2Writer.h"

namespace shaderbuild {

struct Location {
    std::string mFile;
    u32 mLine = 0;
};

struct Pass {
    std::string mName;
    std::string mStage[6];  // entry function names, vertex ... compute
    std::string mBlend, mRaster, mDepth;
    u32 mTargets = 1;  // colour targets the pixel entry's colour goes to
    Location mAt;
};

struct Param {
    std::string mName;
    u32 mWords = 0;
    u32 mOffset = 0;
    std::vector<u32> mDefault;
    std::string mSemantic;
};

struct Object {
    u32 mKind = 0;
    std::string mName;
    std::string mSecondName;
    u32 mFixedIndex = 0;  // 0: any
    u32 mIndex = 0;  // assigned
    Location mAt;
    std::string mText;  // the whole block, as written (its source hash)
    u32 mBlockWords = 0;
    std::vector<Param> mMembers;  // block members, structure members, parameters, elements
    std::vector<u32> mDesc;
    u32 mTechniqueFlags = 0;
    std::vector<Pass> mPasses;
    std::vector<std::string> mCalls;
    std::vector<std::string> mSlots;  // dependencies
    std::vector<std::pair<std::string, std::string>> mAnnotations;
    std::string mGlsl;
    u32 mGlslLine = 0;  // source line of the first GLSL line
};

// A combination to build: a technique pass with its slot bindings (slot ->
// function), texture key words and output encoding per target.
struct Combination {
    std::string mTechnique;
    u32 mPass = 0;
    u32 mEncoding[4] = {};
    std::vector<std::pair<std::string, u32>> mTextureKeys;
    u32 mFnv = 0, mCrc = 0;  // read-back lines: the keys they name
    std::vector<std::string> mFormats;  // vertex formats of streams 0-3
    std::vector<std::pair<std::string, std::string>> mBindings;
    Location mAt;
};

class Sources {
public:
    // Reads one source file's text; false with *error set on a fault.
    bool parse(const std::string& file, const std::string& text, std::string* error);
    // Checks the whole set and assigns indices; false with *error set.
    bool resolve(std::string* error);
    // The package (after resolve); the stamp is a digest of every source.
    bool buildPackage(rShader2Writer* out, std::string* error) const;

    const std::vector<Object>& objects() const { return mObjects; }
    const std::vector<Combination>& combinations() const { return mCombinations; }
    // "[SHADERKEY]" lines of the sources, as written.
    const std::vector<std::pair<std::string, Location>>& keyLines() const { return mKeyLines; }
    // The object of a name hash (null when none).
    const Object* findHash(u32 hash) const;
    const Object* find(const std::string& name) const;
    u32 stamp() const;
    u32 slotCount() const { return mSlotCount; }

private:
    std::vector<Object> mObjects;
    std::vector<Combination> mCombinations;
    std::vector<std::pair<std::string, Location>> mKeyLines;
    std::map<u32, std::pair<std::string, Location>> mReserved;  // index -> name
    std::map<std::string, size_t> mByName;
    std::vector<std::string> mDigestParts;
    u32 mSlotCount = 0;
};

// The package file of a resolved source set.
bool writePackage(const Sources& sources, std::vector<u8>* out, std::string* error);
// Writes a file, making its folders; the old file is replaced only once the
// new one is complete.
bool writeFile(const std::string& path, const std::vector<u8>& bytes, std::string* error);

// The 20-bit name hash object ids carry.
u32 nameHash(const std::string& name);
// The first of prefix, prefix_0, prefix_1, ... whose name hash is `hash`
// (for ids that come without a name); empty when none of the candidates has
// it.
std::string nameForHash(const std::string& prefix, u32 hash);
// "<file>:<line>: <message>"
std::string at(const Location& where, const std::string& message);

}  // namespace shaderbuild
