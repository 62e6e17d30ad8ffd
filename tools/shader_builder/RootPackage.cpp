/*
 * Turns the declared combinations and the recorded [SHADERKEY] lines into the root archive, whose
 * one entry is a combination package, and into shader cache files. Key lines are first read back
 * into combinations and appended to the declared ones. All are composed and compiled as distinct
 * program sets, then taken one by one in order: the shader system computes the key, duplicates
 * drop out, and the blobs go into a package record, a cache file or both. The package is loaded
 * back as a check before it is archived. Package entries are shared through index maps that live
 * for the whole build.
 */
#include "tools/shader_builder/RootPackage.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "engine/base/VxAssert.h"
#include "engine/core/VxCrc.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/core/sResource.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderCacheWriter.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/render/shader/rShaderPackageWriter.h"
#include "engine/render/shader/sShader2.h"
#include "tools/shader_builder/Compose.h"

namespace shaderbuild {

// Splits the line at ':' into the tag, a second field that is not looked at, the key, technique
// and pass, four selectors, the extra word and the pairs. *out is filled as the fields are read,
// so after false it may be half written and must be dropped. The key is only recorded here;
// buildRootArchive compares it with the one it computes.
bool readKeyLine(const Sources& sources, const std::string& line, const Location& where, Combination* out,
                 std::string* why) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ':');) f.push_back(field);
    // Takes exactly `digits` characters, lower case only, and leaves *value alone on failure:
    // "00a3" with 4 digits gives 0xa3, while "a3" and "00A3" are refused.
    auto hex = [](const std::string& text, size_t digits, u32* value) {
        if (text.size() != digits) return false;
        u32 v = 0;
        for (const char ch : text) {
            int d = -1;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            if (d < 0) return false;
            v = v << 4 | static_cast<u32>(d);
        }
        *value = v;
        return true;
    };
    // An empty text gives no items. A name with a '-' in it gives too many, so the count checks
    // below refuse it.
    auto parts = [](const std::string& text) {
        std::vector<std::string> p;
        std::istringstream s(text);
        for (std::string item; std::getline(s, item, '-');) p.push_back(item);
        return p;
    };
    *why = "not a [SHADERKEY] line as the engine prints it";
    // The general message just set stands for each plain `return false` below; the checks that
    // know more overwrite it first.
    if (f.size() < 6 || f[0] != "[SHADERKEY]") return false;
    const std::vector<std::string> keys = parts(f[2]), technique = parts(f[3]), selectors = parts(f[4]);
    u32 scratch = 0, pairCount = 0;
    // The key field is sixteen digits (crc, then fnv) and three groups of four. The last group is
    // the pair count in hexadecimal, and the line must have just that many fields after the first
    // six: "000a" asks for 16 fields in all. The two groups before it are checked for their form
    // only.
    if (keys.size() != 4 || keys[0].size() != 16 || !hex(keys[0].substr(0, 8), 8, &out->mCrc) ||
        !hex(keys[0].substr(8), 8, &out->mFnv) || !hex(keys[1], 4, &scratch) || !hex(keys[2], 4, &scratch) ||
        !hex(keys[3], 4, &pairCount) || technique.size() != 2 || selectors.size() != 4 || f.size() != 6 + pairCount)
        return false;
    out->mAt = where;
    out->mTechnique = technique[0];
    const Object* t = sources.find(technique[0]);
    u32 pass = 0;
    // Five digits at most keep the sum within u32 (99999 at the highest); an empty pass is refused
    // too.
    bool digits = !technique[1].empty() && technique[1].size() <= 5;
    for (const char ch : technique[1]) {
        digits = digits && ch >= '0' && ch <= '9';
        if (digits) pass = pass * 10 + static_cast<u32>(ch - '0');
    }
    if (!digits || !t || t->mKind != rShader2::KIND_TECHNIQUE || pass >= t->mPasses.size()) {
        *why = "no technique " + technique[0] + " with pass " + technique[1];
        return false;
    }
    out->mPass = pass;
    // Selectors are positional, so a zero in the middle becomes an empty name, and the empty names
    // at the end are cut afterwards: A, 0, B, 0 leaves A, "", B. buildRootArchive fills the cut
    // places with zero again.
    for (const std::string& sel : selectors) {
        u32 hash = 0;
        if (!hex(sel, 8, &hash)) return false;
        if (!hash) {
            out->mFormats.emplace_back();  // a stream without a format keeps its place
            continue;
        }
        // The lookup uses the upper 20 bits only: 12345678 looks for 0x12345.
        const Object* v = sources.findHash(hash >> 12);
        if (!v || v->mKind != rShader2::KIND_VERTEX_FORMAT) {
            *why = "selector " + sel + " names no vertex format";
            return false;
        }
        out->mFormats.push_back(v->mName);
    }
    while (!out->mFormats.empty() && out->mFormats.back().empty()) out->mFormats.pop_back();
    u32 extra = 0;
    if (!hex(f[5], 8, &extra)) return false;
    // Four bits per target, the first target lowest: 00000021 gives the encodings 1, 2, 0, 0.
    for (u32 k = 0; k < 4; ++k) out->mEncoding[k] = (extra >> (4 * k)) & 0xF;
    // An encoding above 13 sets bit 16, so the one test below refuses it together with words that
    // have high bits of their own: 0000000e becomes 0x1000e.
    for (u32 k = 0; k < 4; ++k)
        if (out->mEncoding[k] > 13) extra |= 0x10000;
    if (extra >> 16) {
        *why = "extra word " + f[5] + " holds no output encodings";
        return false;
    }
    // A function with a value is a binding, and a texture with a value is a texture key kept
    // whole. An object standing alone must exist but adds nothing, whatever its kind; a value on
    // another kind of object refuses the line.
    for (size_t i = 6; i < f.size(); ++i) {
        const std::vector<std::string> pair = parts(f[i]);
        u32 object = 0, value = 0;
        if (pair.empty() || pair.size() > 2 || !hex(pair[0], 8, &object) ||
            (pair.size() == 2 && !hex(pair[1], 8, &value)))
            return false;
        const Object* o = sources.findHash(object >> 12);
        if (!o) {
            *why = "pair " + f[i] + " names no object";
            return false;
        }
        if (o->mKind == rShader2::KIND_FUNCTION && pair.size() == 2) {
            const Object* g = sources.findHash(value >> 12);
            if (!g || g->mKind != rShader2::KIND_FUNCTION) {
                *why = "pair " + f[i] + " binds no function";
                return false;
            }
            out->mBindings.emplace_back(o->mName, g->mName);
        } else if (o->mKind == rShader2::KIND_TEXTURE && pair.size() == 2) {
            out->mTextureKeys.emplace_back(o->mName, value);
        } else if (pair.size() != 1) {
            return false;
        }
    }
    return true;
}

namespace {

// Vertex programs with their layouts, and programs of one stage, by their
// bytes: their entries in the package.
using VertexIndex = std::map<std::pair<std::vector<u8>, std::vector<u32>>, u32>;
using ProgramIndex = std::map<std::vector<u8>, u32>;

// One packaged combination's record, with its vertex program and layout
// and its pixel and geometry programs each written once.
void addPackagedRecord(rShaderPackageWriter& writer, VertexIndex& vertexIndex, ProgramIndex programIndex[3], u32 fnv,
                       u32 crc, const sShader2::Reflected& reflected, const std::vector<u8> blobs[kStageCount],
                       const sShader2::Blob engineBlobs[kStageCount], const std::vector<u32>& hashes) {
    rShaderPackageWriter::Record record;
    record.mFnv = fnv;
    record.mCrc = crc;
    record.mOutputFlags = reflected.mOutputFlags;
    for (u32 s = 0; s < kStageCount; ++s) record.mStage[s] = reflected.mStage[s];
    record.mBindingWords = reflected.mWords;
    record.mItems = reflected.mItems;
    // The map key holds the layout hashes as well as the bytes, so one vertex program used with
    // two format sets gets two entries. The index offered is the next free one; emplace ignores it
    // when the pair is already known.
    const auto vertex =
        vertexIndex.emplace(std::make_pair(blobs[0], hashes), static_cast<u32>(writer.mPrograms[0].size()));
    if (vertex.second) {
        writer.mPrograms[0].push_back({blobs[0], engineBlobs[0].mKey});
        rShaderPackageWriter::Layout l;
        for (u32 i = 0; i < 4; ++i) l.mHashes[i] = hashes[i];
        writer.mLayouts.push_back(l);
    }
    // One index serves both, which holds only while mPrograms[0] and mLayouts grow together, as
    // above.
    record.mVertex = record.mLayout = vertex.first->second;
    for (u32 s = 1; s < 3; ++s) {
        // A stage without a program leaves the record's index as the record was constructed.
        if (blobs[s].empty()) continue;
        const auto found = programIndex[s].emplace(blobs[s], static_cast<u32>(writer.mPrograms[s].size()));
        if (found.second) writer.mPrograms[s].push_back({blobs[s], engineBlobs[s].mKey});
        if (s == 1)
            record.mPixel = found.first->second;
        else
            record.mGeometry = static_cast<s32>(found.first->second);
    }
    writer.mRecords.push_back(std::move(record));
}

// The shader cache file of one combination; false when it cannot be
// written.
bool writeCacheFile(const Combination& c, u32 fnv, u32 crc, const std::vector<u32>& hashes, u32 extra,
                    const std::vector<u8> blobs[kStageCount], const sShader2::Blob engineBlobs[kStageCount],
                    const std::vector<std::pair<std::string, u32>>& textureKeys, const Sources& sources,
                    const char* platform, CacheFile* file) {
    rShaderCacheWriter cache;
    // The key and the selectors are stored twice, for the file and for its record, and must agree.
    cache.mFnv = cache.mRecordFnv = fnv;
    cache.mCrc = cache.mRecordCrc = crc;
    for (u32 i = 0; i < 4; ++i) cache.mSelectors[i] = cache.mRecordSelectors[i] = hashes[i];
    for (u32 s = 0; s < kStageCount; ++s) cache.mPrograms[s] = {blobs[s], engineBlobs[s].mKey};
    cache.mTechniqueHash = sources.idOf(c.mTechnique) & ~0xFFFu;
    cache.mExtra = extra;
    cache.mPass = c.mPass;
    for (const auto& [slot, function] : c.mBindings)
        cache.mPairs.push_back({sources.idOf(slot) & ~0xFFFu, sources.idOf(function) & ~0xFFFu, {}});
    // Function pairs come first, then textures. A texture's key is written whole, whereas the
    // function ids lose their low 12 bits.
    for (const auto& [texture, key] : textureKeys) cache.mPairs.push_back({sources.idOf(texture) & ~0xFFFu, key, {}});
    // The fixed parts take 29 characters, so a platform name of up to 34 fits. The crc comes
    // before the fnv, as in a [SHADERKEY] line.
    char name[64];
    std::snprintf(name, sizeof name, "sc/%s/root/%08x%08x.sch", platform, crc, fnv);
    file->mPath = name;
    // Signing works on the finished bytes, so it must follow a successful write.
    return cache.write(&file->mBytes) && rShaderCacheWriter::sign(&file->mBytes);
}

}  // namespace

// `warnings` and `caches` may be null, `error` may not. *archive is filled only by the last step,
// but after a failure *caches may already hold files of earlier combinations.
bool buildRootArchive(const Sources& sources, const std::string& native, std::vector<u8>* archive, std::string* error,
                      std::vector<std::string>* warnings, std::vector<CacheFile>* caches, bool everyCache, u32 jobs) {
    using platform::shader::Reflection;
    // The shader system on the written package gives the keys.
    const std::string root = std::filesystem::path(native).parent_path().string();
    // The resource root is the directory that holds `native`: out/a.arc gives out.
    std::unique_ptr<sResource> resources(new sResource());
    resources->setRootDirectory(root.c_str());
    std::unique_ptr<sShader2> shader(new sShader2(sShader2::kDefaultPath, false));
    const char* platform = shader->getPlatformName();
    auto idOf = [&](const std::string& name) { return sources.idOf(name); };

    rShaderPackageWriter writer;
    writer.mStamp = shader->getStamp();
    writer.mGeometryTable = true;
    // Vertex-shader entry i goes with input-layout record i: one entry per
    // vertex program and layout set.
    VertexIndex vertexIndex;
    ProgramIndex programIndex[3];
    std::vector<sShader2::Binding> bindings(sShader2::kMaxObjects);
    std::map<std::pair<u32, u32>, std::pair<size_t, Location>> keys;
    // Declared combinations go first, so when a key line repeats one, the declared one is kept. A
    // line that cannot be read is only a warning, but one that reads well and then fails to
    // compose or compile stops the build.
    std::vector<Combination> all = sources.combinations();
    for (const auto& [line, where] : sources.keyLines()) {
        Combination c;
        std::string why;
        if (readKeyLine(sources, line, where, &c, &why)) {
            all.push_back(std::move(c));
        } else if (warnings) {
            warnings->push_back(at(where, "skipped: " + why));
        }
    }
    // Every combination composed (up to the first that cannot be), and each
    // distinct program set, numbered by first use, compiled once; the sets
    // compile side by side, the combinations are then taken one after the
    // other as before.
    ComposedSets composed = composeSets(sources, all);
    const std::vector<size_t>& setOf = composed.mSetOf;
    const std::string& composeError = composed.mComposeError;
    const std::vector<Compiled> compiled = compileSets(composed.mSets, jobs);
    for (size_t index = 0; index < all.size(); ++index) {
        const Combination& c = all[index];
        // mSetOf ends at the combination that could not be composed: with 5 entries, 0 to 4 are
        // handled and index 5 reports the fault. A compile fault in an earlier combination is
        // therefore reported first.
        if (index == setOf.size()) {
            *error = composeError;
            return false;
        }
        const size_t set = setOf[index];
        // Holds because sets are numbered by first use and compiled at least up to the first
        // failing one: the loop meets that set, and returns, before a later one.
        VX_ASSERT(compiled[set].mState != Compiled::State::NotRun);
        if (compiled[set].mState != Compiled::State::Done) {
            *error = compiled[set].mError;
            return false;
        }
        const Program* programs = composed.mSets[set].data();
        const Reflection* reflection = compiled[set].mReflection.data();

        // The table is reused, so it starts from the defaults each time; otherwise the previous
        // combination's slots would leak into this key.
        std::copy(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects, bindings.begin());
        for (const auto& [slot, function] : c.mBindings) {
            // The low 12 bits of an id index the table. The slot takes the function's value, and
            // its key mixes both hashes with the function's index: slot 0x12345001 bound to
            // 0x54321002 gives 0x46064002. A slot bound to itself has just its index as key.
            const u32 s = idOf(slot), f = idOf(function);
            bindings[s & 0xFFF].mValue = bindings[f & 0xFFF].mValue;
            bindings[s & 0xFFF].mKey = s == f ? (s & 0xFFF) : (((s ^ f) & ~0xFFFu) | (f & 0xFFF));
        }
        u32 selectors[4] = {};
        for (size_t i = 0; i < c.mFormats.size(); ++i) selectors[i] = c.mFormats[i].empty() ? 0 : idOf(c.mFormats[i]);
        u32 extra = 0;
        // Only the targets the pass has count: two targets with encodings 3 and 5 give 0x53.
        const u32 targets = sources.find(c.mTechnique)->mPasses[c.mPass].mTargets;
        for (u32 t = 0; t < targets; ++t) extra |= c.mEncoding[t] << (4 * t);
        std::vector<std::pair<std::string, u32>> textureKeys = c.mTextureKeys;
        for (const auto& [texture, bits] : c.mBoundTextures)
            textureKeys.emplace_back(texture, (idOf(texture) & ~0xFFFu) | bits);
        // Bound textures stand last in the list, so they win over a key given for the same
        // texture.
        for (const auto& [texture, key] : textureKeys) bindings[idOf(texture) & 0xFFF].mKey = key;
        u32 fnv = 0, crc = 0;
        if (!shader->computeShaderKey(idOf(c.mTechnique), c.mPass, bindings.data(), selectors, extra, &fnv, &crc)) {
            *error = at(c.mAt, "the shader system cannot key this combination");
            return false;
        }
        // A combination with both halves zero names no key and is not compared.
        if ((c.mFnv || c.mCrc) && (c.mFnv != fnv || c.mCrc != crc)) {
            if (warnings) warnings->push_back(at(c.mAt, "skipped: the key it names is not the one of its pairs"));
            continue;
        }
        // One key, one combination: two declarations whose programs differ
        // but whose keys agree could never both be found.
        const auto keyed = keys.emplace(std::make_pair(fnv, crc), std::make_pair(set, c.mAt));
        if (!keyed.second) {
            // Same key and same programs is a plain duplicate: the first stays, and no second
            // record or cache file is made.
            if (keyed.first->second.first == set) continue;
            *error = at(c.mAt,
                        "same shader key as the combination at " + at(keyed.first->second.second, "") +
                            "but other programs; give the pass its own entry function");
            return false;
        }
        // The blobs, and what the shader system makes of them.
        std::vector<u8> blobs[kStageCount];
        // These point into `blobs`, which must stay unchanged while they are in use. A stage
        // without a program stays zeroed.
        sShader2::Blob engineBlobs[kStageCount] = {};
        for (u32 s = 0; s < kStageCount; ++s) {
            if (programs[s].mText.empty()) continue;
            if (!platform::shader::writeBlob(reflection[s], &blobs[s])) {
                *error = at(c.mAt, "a program's reflection does not fit a shader blob");
                return false;
            }
            engineBlobs[s] = {blobs[s].data(), static_cast<u32>(blobs[s].size()),
                              crc32(blobs[s].data(), blobs[s].size(), 0xFFFFFFFFu)};
        }
        sShader2::Reflected reflected;
        // Done for unpackaged combinations too, although only a package record uses the result, so
        // the build also stops on those the shader system cannot read.
        if (!shader->reflectCombination(engineBlobs, &reflected)) {
            *error = at(c.mAt, "the shader system cannot read this combination's programs");
            return false;
        }
        std::vector<u32> hashes(4, 0);
        for (u32 i = 0; i < 4; ++i) hashes[i] = selectors[i] & ~0xFFFu;
        // The package holds vertex, pixel and geometry programs; a pass with
        // other stages is had from its shader cache file.
        const bool packaged = !blobs[0].empty() && blobs[3].empty() && blobs[4].empty() && blobs[5].empty();
        if (packaged) {
            addPackagedRecord(writer, vertexIndex, programIndex, fnv, crc, reflected, blobs, engineBlobs, hashes);
        } else if (warnings) {
            warnings->push_back(at(c.mAt,
                                   std::string("hull, domain or compute stages: ") +
                                       (caches ? "in its shader cache file only" : "not built (no cache files)")));
        }
        // Without everyCache, files are made only for what the package cannot hold.
        if (caches && (everyCache || !packaged)) {
            CacheFile file;
            if (!writeCacheFile(c, fnv, crc, hashes, extra, blobs, engineBlobs, textureKeys, sources, platform,
                                &file)) {
                *error = at(c.mAt, "the combination's cache file cannot be written");
                return false;
            }
            caches->push_back(std::move(file));
        }
    }
    std::vector<u8> package;
    if (!writer.write(&package)) {
        *error = "the root combination package does not fit its format";
        return false;
    }
    // The engine's own loader reads the package back, so one it would refuse does not reach the
    // archive.
    rShaderPackage check;
    if (!check.loadFromMemory(package.data(), static_cast<u32>(package.size()))) {
        *error = "the root combination package fails the loader's checks";
        return false;
    }
    rArchiveWriter arc(rArchive::MAGIC_ARC);
    // The entry path uses backslashes, unlike the cache file paths.
    const std::string path = std::string("sc\\") + platform + "\\root";
    if (!arc.add(&rShaderPackage::DTI, path.c_str(), package.data(), static_cast<u32>(package.size())) ||
        !arc.build(archive)) {
        *error = "cannot build the root archive";
        return false;
    }
    return true;
}

}  // namespace shaderbuild
