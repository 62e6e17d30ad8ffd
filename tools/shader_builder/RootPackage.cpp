#include "tools/shader_builder/RootPackage.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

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

namespace {

u32 idOf(const Sources& sources, const std::string& name) {
    const Object* o = sources.find(name);
    return o ? nameHash(o->mName) << 12 | o->mIndex : 0;
}

// The binding words and items of one stage: samplers (none: textures are
// sampled through their own units), textures, then constant blocks.
void bindStage(const Sources& sources, const platform::shader::Reflection& r, rShaderPackageWriter::Record* record,
               u32 stage) {
    u32 textures = 0, blocks = 0;
    const u32 first = static_cast<u32>(record->mBindingWords.size());
    auto add = [&](const std::string& name, u32 point) {
        const Object* o = sources.find(name);
        const u32 index = o ? o->mIndex : 0;
        u32 position = 0;
        while (position < record->mItems.size() && record->mItems[position] != index) ++position;
        if (position == record->mItems.size()) record->mItems.push_back(index);
        record->mBindingWords.push_back(position | index << 10 | point << 26);
    };
    for (const auto& t : r.texturePairs) add(t.texture, t.unit), ++textures;
    for (const auto& b : r.constantBlocks) add(b.name, b.binding), ++blocks;
    const u32 words = static_cast<u32>(record->mBindingWords.size()) - first;
    record->mStage[stage] = words | textures << 16 | blocks << 24;
}

}  // namespace

bool readKeyLine(const Sources& sources, const std::string& line, const Location& where, Combination* out,
                 std::string* why) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ':');) f.push_back(field);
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
    auto parts = [](const std::string& text) {
        std::vector<std::string> p;
        std::istringstream s(text);
        for (std::string item; std::getline(s, item, '-');) p.push_back(item);
        return p;
    };
    *why = "not a [SHADERKEY] line as the engine prints it";
    if (f.size() < 6 || f[0] != "[SHADERKEY]") return false;
    const std::vector<std::string> keys = parts(f[2]), technique = parts(f[3]), selectors = parts(f[4]);
    u32 scratch = 0, pairCount = 0;
    if (keys.size() != 4 || keys[0].size() != 16 || !hex(keys[0].substr(0, 8), 8, &out->mCrc) ||
        !hex(keys[0].substr(8), 8, &out->mFnv) || !hex(keys[1], 4, &scratch) || !hex(keys[2], 4, &scratch) ||
        !hex(keys[3], 4, &pairCount) || technique.size() != 2 || selectors.size() != 4 || f.size() != 6 + pairCount)
        return false;
    out->mAt = where;
    out->mTechnique = technique[0];
    const Object* t = sources.find(technique[0]);
    u32 pass = 0;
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
    for (const std::string& sel : selectors) {
        u32 hash = 0;
        if (!hex(sel, 8, &hash)) return false;
        if (!hash) continue;
        const Object* v = sources.findHash(hash >> 12);
        if (!v || v->mKind != rShader2::KIND_VERTEX_FORMAT) {
            *why = "selector " + sel + " names no vertex format";
            return false;
        }
        out->mFormats.push_back(v->mName);
    }
    u32 extra = 0;
    if (!hex(f[5], 8, &extra)) return false;
    for (u32 k = 0; k < 4; ++k) out->mEncoding[k] = (extra >> (4 * k)) & 0xF;
    for (u32 k = 0; k < 4; ++k)
        if (out->mEncoding[k] > 13) extra |= 0x10000;
    if (extra >> 16) {
        *why = "extra word " + f[5] + " holds no output encodings";
        return false;
    }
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

bool buildRootArchive(const Sources& sources, const std::string& native, std::vector<u8>* archive, std::string* error,
                      std::vector<std::string>* warnings, std::vector<CacheFile>* caches) {
    // The shader system on the written package gives the keys.
    const std::string root = std::filesystem::path(native).parent_path().string();
    std::unique_ptr<sResource> resources(new sResource());
    resources->setRootDirectory(root.c_str());
    std::unique_ptr<sShader2> shader(new sShader2(sShader2::kDefaultPath, false));
    const char* platform = shader->getPlatformName();

    rShaderPackageWriter writer;
    writer.mStamp = shader->getStamp();
    writer.mGeometryTable = true;
    std::map<std::vector<u8>, u32> programIndex[2];
    std::map<std::vector<u32>, u32> layoutIndex;
    std::vector<sShader2::Binding> bindings(sShader2::kMaxObjects);
    std::map<std::pair<u32, u32>, std::pair<std::string, Location>> keys;
    std::map<std::string, std::array<platform::shader::Reflection, 2>> compiled;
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
    for (const Combination& c : all) {
        Program programs[2];
        platform::shader::Reflection reflection[2];
        if (!compose(sources, c, programs, error)) return false;
        // Each distinct program pair is compiled once.
        const std::string text = programs[0].mText + '\0' + programs[1].mText;
        auto cached = compiled.find(text);
        if (cached == compiled.end()) {
            if (!compileAndReflect(programs, reflection, error)) return false;
            cached =
                compiled.emplace(text, std::array<platform::shader::Reflection, 2>{reflection[0], reflection[1]}).first;
        }
        reflection[0] = cached->second[0];
        reflection[1] = cached->second[1];

        std::copy(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects, bindings.begin());
        for (const auto& [slot, function] : c.mBindings) {
            const u32 s = idOf(sources, slot), f = idOf(sources, function);
            bindings[s & 0xFFF].mValue = bindings[f & 0xFFF].mValue;
            bindings[s & 0xFFF].mKey = s == f ? (s & 0xFFF) : (((s ^ f) & ~0xFFFu) | (f & 0xFFF));
        }
        u32 selectors[4] = {};
        for (size_t i = 0; i < c.mFormats.size(); ++i) selectors[i] = idOf(sources, c.mFormats[i]);
        u32 extra = 0;
        const u32 targets = sources.find(c.mTechnique)->mPasses[c.mPass].mTargets;
        for (u32 t = 0; t < targets; ++t) extra |= c.mEncoding[t] << (4 * t);
        for (const auto& [texture, key] : c.mTextureKeys) bindings[idOf(sources, texture) & 0xFFF].mKey = key;
        rShaderPackageWriter::Record record;
        if (!shader->computeShaderKey(idOf(sources, c.mTechnique), c.mPass, bindings.data(), selectors, extra,
                                      &record.mFnv, &record.mCrc)) {
            *error = at(c.mAt, "the shader system cannot key this combination");
            return false;
        }
        if ((c.mFnv || c.mCrc) && (c.mFnv != record.mFnv || c.mCrc != record.mCrc)) {
            if (warnings) warnings->push_back(at(c.mAt, "skipped: the key it names is not the one of its pairs"));
            continue;
        }
        // One key, one combination: two declarations whose programs differ
        // but whose keys agree could never both be found.
        const auto known = keys.emplace(std::make_pair(record.mFnv, record.mCrc), std::make_pair(text, c.mAt));
        if (!known.second) {
            if (known.first->second.first == text) continue;
            *error = at(c.mAt,
                        "same shader key as the combination at " + at(known.first->second.second, "") +
                            "but other programs; give the pass its own entry function");
            return false;
        }
        for (u32 s = 0; s < 2; ++s) {
            if (programs[s].mText.empty()) continue;
            std::vector<u8> blob;
            if (!platform::shader::writeBlob(reflection[s], &blob)) {
                *error = at(c.mAt, "a program's reflection does not fit a shader blob");
                return false;
            }
            const auto found = programIndex[s].emplace(blob, static_cast<u32>(writer.mPrograms[s].size()));
            if (found.second) {
                const u32 key = crc32(blob.data(), blob.size(), 0xFFFFFFFFu);
                writer.mPrograms[s].push_back({blob, key});
            }
            (s == 0 ? record.mVertex : record.mPixel) = found.first->second;
            bindStage(sources, reflection[s], &record, s);
        }
        for (const auto& o : reflection[1].outputs)
            if (o.kind == platform::shader::OutputKind::Colour) record.mOutputFlags |= 1u << o.index;
        if (reflection[1].discards) record.mOutputFlags |= 1u << 9;
        std::vector<u32> hashes(4, 0);
        for (u32 i = 0; i < 4; ++i) hashes[i] = selectors[i] & ~0xFFFu;
        const auto layout = layoutIndex.emplace(hashes, static_cast<u32>(writer.mLayouts.size()));
        if (layout.second) {
            rShaderPackageWriter::Layout l;
            for (u32 i = 0; i < 4; ++i) l.mHashes[i] = hashes[i];
            writer.mLayouts.push_back(l);
        }
        record.mLayout = layout.first->second;
        if (caches) {
            rShaderCacheWriter cache;
            cache.mFnv = cache.mRecordFnv = record.mFnv;
            cache.mCrc = cache.mRecordCrc = record.mCrc;
            for (u32 i = 0; i < 4; ++i) cache.mSelectors[i] = cache.mRecordSelectors[i] = hashes[i];
            for (u32 st = 0; st < 2; ++st) {
                if (programs[st].mText.empty()) continue;
                const auto& program = writer.mPrograms[st][st == 0 ? record.mVertex : record.mPixel];
                cache.mPrograms[st] = {program.mCode, program.mKey};
            }
            cache.mTechniqueHash = idOf(sources, c.mTechnique) & ~0xFFFu;
            cache.mExtra = extra;
            cache.mPass = c.mPass;
            for (const auto& [slot, function] : c.mBindings)
                cache.mPairs.push_back({idOf(sources, slot) & ~0xFFFu, idOf(sources, function) & ~0xFFFu, {}});
            for (const auto& [texture, key] : c.mTextureKeys)
                cache.mPairs.push_back({idOf(sources, texture) & ~0xFFFu, key, {}});
            CacheFile file;
            char name[64];
            std::snprintf(name, sizeof name, "sc/%s/root/%08x%08x.sch", platform, record.mCrc, record.mFnv);
            file.mPath = name;
            if (!cache.write(&file.mBytes) || !rShaderCacheWriter::sign(&file.mBytes)) {
                *error = at(c.mAt, "the combination's cache file cannot be written");
                return false;
            }
            caches->push_back(std::move(file));
        }
        writer.mRecords.push_back(std::move(record));
    }
    std::vector<u8> package;
    if (!writer.write(&package)) {
        *error = "the root combination package does not fit its format";
        return false;
    }
    rShaderPackage check;
    if (!check.loadFromMemory(package.data(), static_cast<u32>(package.size()))) {
        *error = "the root combination package fails the loader's checks";
        return false;
    }
    rArchiveWriter arc(rArchive::MAGIC_ARC);
    const std::string path = std::string("sc\\") + platform + "\\root";
    if (!arc.add(&rShaderPackage::DTI, path.c_str(), package.data(), static_cast<u32>(package.size())) ||
        !arc.build(archive)) {
        *error = "cannot build the root archive";
        return false;
    }
    return true;
}

}  // namespace shaderbuild
