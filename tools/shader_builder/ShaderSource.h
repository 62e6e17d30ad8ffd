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
//   texture    type <GLSL sampler type>   (sampler2D when not given)
//   sampler, sampler2, blend, depth, raster
//              desc <word> ...        (the state description, in words)
//   technique  flags <n>; pass <name> [vs=F] [ps=F] [gs=F] [hs=F] [ds=F] [cs=F]
//              [blend=S] [raster=S] [depth=S] [targets=<1-4>]
//   struct     member <name> <words>
//   format     element <SEMANTIC> <word>
//   function   param <name> <words>; call <F>; slot <object>;
//              sample <texture> <sampler> [<GLSL sampler type>];
//              annotation <name> "<text>"; glsl ... endglsl (the body, verbatim);
//              fold <F> [<slot>:<function> ...]; folds <decode F> <encoding F>;
//              twin <F>; encoded <texture>
//
// A function reads a texture through a sampler object with `sample`: its
// GLSL sees the pair as one sampler uniform named <texture>_<sampler>; a
// texture named by `slot` alone is read without a sampler (texel fetches)
// under its own name. Constant blocks named by `slot` are uniform blocks
// whose members the GLSL reads by name.
//
// A pixel entry's `fold` names what it comes to where a combination binds
// the slots listed as given (a slot not bound counts as bound to its own
// function): function F, whose colour is one texture's texel as stored,
// undecoded. Where that texture has a decode and the one target's encoding
// has a function that `folds` the two (the encoding of the decoded texel in
// one step, to the bit), the pixel program is F written through that
// function; otherwise the entry is composed as it stands.
//
// A function's `encoded` names a texture it reads as colour stored in its
// target's encoding: where the pass writes sRGB (so that its sources are
// sRGB-encoded targets too) and the texture's decode mode in the key has no
// decode function of its own, each read of it is decoded by
// FTextureDecodeSRGB0 first. Depths,
// velocities and other data read through the same slots are not named.
//
// A function slot's `twin` names a function the slot is bound to at run
// time where its default does not hold: every combination whose pass
// reaches the slot (through the entries' callees and slots, as bound)
// without binding it is built a second time with the slot bound to the
// twin.
//
// Outside objects, `combination <technique> <pass> [encode=<code>,...]
// [formats=<format>,...] [bind=<slot>:<function>,...]
// [textures=<texture>[:<decode bits>],...]` declares a combination to
// build into the root combination package (a format "-" leaves its stream
// without one); "[SHADERKEY]" lines as the
// engine prints them add the combinations they describe (read back when the
// package is built; a line that cannot be read is reported and skipped).
//
// Words are decimal, 0x hexadecimal, or a number with a '.' or 'f' (stored
// as its f32 bits). An object without an index takes the lowest free one
// that the reservation table does not hold:
//   reserve <index> <name>                 the index is kept for <name>
//   reserve <first>-<last> <prefix>        each index for <prefix><index>
//   reserve <index> <name> hash=<20-bit>   ... whose name hash must be this
//   reserve <index> <name> id=<id>         ... whose object id must be this
//   keyword <slot index> <key word>        the key word of a function slot
//                                          bound to a function: (hash of the
//                                          function XOR hash of the slot)
//                                          << 12 | index of the function
// Where ids and key words fix name hashes, the objects carry names of those
// hashes: the name as written when it has the hash, else the name with a
// suffix ("_" and five letters or digits) that gives it. Ids tied by key
// words and no fixed hash keep the written name of their lowest index. A
// declared object of a reserved name goes to its index under the name it
// gets there (the package's name); the sources go on naming it as written.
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

struct Sample {
    std::string mTexture, mSampler, mType;  // type empty: the texture's own
};

struct Object {
    u32 mKind = 0;
    std::string mName;  // as the sources name it
    std::string mPackageName;  // the name in the package (hashed into its id)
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
    std::vector<Sample> mSamples;
    std::string mTextureType;  // texture: its GLSL sampler type
    std::vector<std::pair<std::string, std::string>> mAnnotations;
    // `fold`: the function the entry comes to, and the slot bindings
    // (slot -> function) where it does.
    std::string mFoldEntry;
    std::vector<std::pair<std::string, std::string>> mFoldWhen;
    // `folds`: the decode and the output encoding this function does at once.
    std::string mFoldsDecode, mFoldsEncoding;
    // `twin`: the function every combination reaching this slot unbound is
    // also built with.
    std::string mTwin;
    // `encoded`: the textures it reads as colour in their target's encoding.
    std::vector<std::string> mEncoded;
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
    // Textures as the recorder binds them (`textures=`): key word = the
    // object's name hash | the texture's decode bits (0-63).
    std::vector<std::pair<std::string, u32>> mBoundTextures;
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
    // The object of a name hash (of its package name; null when none).
    const Object* findHash(u32 hash) const;
    // The object of a source name, else of a package name; null when none.
    const Object* find(const std::string& name) const;
    // The id of a named object, 0 when none.
    u32 idOf(const std::string& name) const;
    // The reserved names after resolve: index -> package name.
    std::map<u32, std::string> reservedNames() const;
    u32 stamp() const;
    u32 slotCount() const { return mSlotCount; }

private:
    // A reserve line: its indices into mReserved; false with *message set.
    bool parseReserve(const std::vector<std::string>& w, const Location& where, std::string* message);
    // The references of the objects and combinations (a step of resolve).
    bool checkReferences(std::string* error) const;
    // Adds each combination's twins (a step of resolve); false with *error
    // set where one reaches more than four such slots unbound.
    bool addTwins(std::string* error);

    struct Reservation {
        std::string mWritten;  // the name as the table writes it
        std::string mName;  // the name it gets (after resolve)
        bool mAnchored = false;  // a hash or id fixes its name hash
        u32 mHash = 0;
        Location mAt;
    };
    struct KeyWord {
        u32 mSlot = 0;
        u32 mWord = 0;
        Location mAt;
    };
    // A "ReferenceTarget" text with the source names of functions replaced
    // by their package names.
    std::string packageNames(const std::string& text) const;
    // Chooses the reserved names: every id and key word holds.
    bool solveReservations(std::string* error);

    std::vector<Object> mObjects;
    std::vector<Combination> mCombinations;
    std::vector<std::pair<std::string, Location>> mKeyLines;
    std::map<u32, Reservation> mReserved;  // by index
    std::vector<KeyWord> mKeyWords;
    std::map<std::string, size_t> mByName, mByPackageName;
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
