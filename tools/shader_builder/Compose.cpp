#include "tools/shader_builder/Compose.h"

#include <errno.h>
#include <fcntl.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/base/VxAssert.h"
#include "engine/render/shader/rShader2.h"
#include "platform/sys/Thread.h"
#include "tools/shader_builder/CompileCache.h"

namespace shaderbuild {

namespace {

using platform::shader::Stage;

const char* const kEncodings[14] = {"FOutputEncodeNone",      "FOutputEncodeRCRGB",      "FOutputEncodeRRRGBI",
                                    "FOutputEncodeRRRGB",     "FOutputEncodeRGBI",       "FOutputEncodeSRGB",
                                    "FOutputEncodeSRGBRCRGB", "FOutputEncodeSRGBRRRGBI", "FOutputEncodeSRGBRRRGB",
                                    "FOutputEncodeSRGBRGBI",  "FOutputEncodeDepth24",    "FOutputEncodeNormal",
                                    "FOutputEncodeVariance",  "FOutputEncodeZero"};

// Words as GLSL has them: letters, digits and underscores.
bool wordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool spaceChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t skipSpace(const std::string& text, size_t at) {
    while (at < text.size() && spaceChar(text[at])) ++at;
    return at;
}

// Where `word` first stands in `text` from `from` on as a whole word (with
// no word character on either side), or npos.
size_t findWord(const std::string& text, const std::string& word, size_t from = 0) {
    for (size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !wordChar(text[at - 1])) && (end == text.size() || !wordChar(text[end]))) return at;
    }
    return std::string::npos;
}

// `text` with every whole word `word` replaced by `with`.
std::string replaceWord(const std::string& text, const std::string& word, const std::string& with) {
    std::string out;
    size_t from = 0;
    for (size_t at = findWord(text, word); at != std::string::npos; at = findWord(text, word, from)) {
        out.append(text, from, at - from).append(with);
        from = at + word.size();
    }
    return out.append(text, from, std::string::npos);
}

std::string typeOf(u32 words) {
    switch (words) {
        case 1: return "float";
        case 2: return "vec2";
        case 3: return "vec3";
        case 4: return "vec4";
        case 16: return "mat4";
        default: return "";
    }
}

// Bindings and units shared by the stages of one combination.
struct Units {
    std::map<std::string, u32> mBlocks;  // package name -> binding
    std::map<std::string, u32> mPairs;  // GLSL name -> unit
};

class Composer {
public:
    Composer(const Sources& sources, const Combination& combination, u32 targets, Units* units)
        : mSources(sources), mCombination(combination), mTargets(targets), mUnits(units) {}

    void line(const std::string& text, const Object* from = nullptr, u32 at = 0) {
        mBody += text + "\n";
        mBodyLines.emplace_back(from, at);
    }

    void head(const std::string& text, const Object* from = nullptr, u32 at = 0) {
        mHead += text + "\n";
        mHeadLines.emplace_back(from, at);
    }

    bool function(const std::string& name, const std::string& as, std::string* error) {
        if (!mDone.insert(as).second) return true;
        const Object* f = mSources.find(name);
        for (const std::string& c : f->mCalls)
            if (!function(c, c, error)) return false;
        for (const std::string& d : f->mSlots) {
            const Object* dep = mSources.find(d);
            if (dep->mKind == rShader2::KIND_FUNCTION) {
                std::string bound = d;
                for (const auto& [slot, target] : mCombination.mBindings)
                    if (mSources.find(slot) == dep) bound = target;
                if (!function(bound, dep->mName, error)) return false;
            } else if (dep->mKind == rShader2::KIND_CONSTANT_BLOCK) {
                if (!block(*dep, error)) return false;
            } else if (dep->mKind == rShader2::KIND_TEXTURE) {
                if (!texture(*dep, nullptr, "", error)) return false;
            }
        }
        for (const Sample& sample : f->mSamples)
            if (!texture(*mSources.find(sample.mTexture), mSources.find(sample.mSampler), sample.mType, error))
                return false;
        // The body, with its own name replaced by the slot's when bound,
        // and the reads of encoded textures decoded.
        std::string glsl = f->mGlsl;
        for (const auto& [texture, decode] : decodes()) {
            if (texture == mUndecoded || !wrapReads(texture, decode, &glsl)) continue;
            if (!function(decode, decode, error)) return false;
        }
        std::istringstream body(glsl);
        std::string text;
        for (u32 n = 0; std::getline(body, text); ++n)
            line(as == f->mName ? text : replaceWord(text, f->mName, as), f, f->mGlslLine + n);
        return true;
    }

    // The textures whose key words enter the combination's shader key: those
    // the pass's entry functions and the functions bound to their slots
    // (and to those functions' slots) sample or name; a callee's textures
    // do not, as the shader system keys a combination the same way.
    void keyedTextures(const std::string& name, std::set<std::string>* seen, std::set<std::string>* out) const {
        if (!seen->insert(name).second) return;
        const Object* f = mSources.find(name);
        if (!f || f->mKind != rShader2::KIND_FUNCTION) return;
        for (const Sample& sample : f->mSamples) out->insert(sample.mTexture);
        for (const std::string& d : f->mSlots) {
            const Object* dep = mSources.find(d);
            if (!dep) continue;
            if (dep->mKind == rShader2::KIND_TEXTURE) out->insert(dep->mName);
            if (dep->mKind != rShader2::KIND_FUNCTION) continue;
            std::string bound = d;
            for (const auto& [slot, target] : mCombination.mBindings)
                if (mSources.find(slot) == dep) bound = target;
            keyedTextures(bound, seen, out);
        }
    }

    // The textures of the combination whose texels are stored encoded (a
    // decode mode in their key bits), each with the function that turns a
    // texel back into colour: FTextureDecode<mode>, or FTextureDecodeSRGB<mode>
    // where the pass writes sRGB (with the renderer's sRGB output on, the
    // scene's eight-bit targets hold sRGB too). Modes without a function, and
    // textures whose decode mode the key does not hold, are read as they are.
    const std::vector<std::pair<std::string, std::string>>& decodes() {
        if (mDecodesMade) return mDecodes;
        mDecodesMade = true;
        std::set<std::string> keyed, seen;
        const Object* technique = mSources.find(mCombination.mTechnique);
        if (technique && mCombination.mPass < technique->mPasses.size())
            for (const std::string& entry : technique->mPasses[mCombination.mPass].mStage)
                if (!entry.empty()) keyedTextures(entry, &seen, &keyed);
        const bool srgb = mTargets > 0 && mCombination.mEncoding[0] >= 5 && mCombination.mEncoding[0] <= 9;
        auto add = [&](const std::string& texture, u32 bits) {
            const u32 mode = bits & 0x3F;
            if (!mode || !keyed.count(texture)) return;
            const std::string plain = "FTextureDecode" + std::to_string(mode);
            const std::string coded = "FTextureDecodeSRGB" + std::to_string(mode);
            const std::string& name = srgb && mSources.find(coded) ? coded : plain;
            const Object* f = mSources.find(name);
            if (f && f->mKind == rShader2::KIND_FUNCTION) mDecodes.emplace_back(texture, name);
        };
        for (const auto& [texture, bits] : mCombination.mBoundTextures) add(texture, bits);
        for (const auto& [texture, key] : mCombination.mTextureKeys) add(texture, key);
        // Colour the pass's functions read as their target stored it: an
        // sRGB-encoded target, decoded where the pass writes sRGB and its
        // decode mode has no function of its own.
        const Object* srgbDecode = mSources.find("FTextureDecodeSRGB0");
        if (srgb && srgbDecode && srgbDecode->mKind == rShader2::KIND_FUNCTION) {
            std::set<std::string> encoded, visited;
            if (technique && mCombination.mPass < technique->mPasses.size())
                for (const std::string& entry : technique->mPasses[mCombination.mPass].mStage)
                    if (!entry.empty()) encodedTextures(entry, &visited, &encoded);
            for (const std::string& texture : encoded) {
                bool decoded = false;
                for (const auto& [t, name] : mDecodes) decoded = decoded || t == texture;
                if (!decoded) mDecodes.emplace_back(texture, srgbDecode->mName);
            }
        }
        return mDecodes;
    }

    // The textures named `encoded` by the functions the pass composes from
    // `name`: its callees and the functions bound to its slots.
    void encodedTextures(const std::string& name, std::set<std::string>* seen, std::set<std::string>* out) const {
        if (!seen->insert(name).second) return;
        const Object* f = mSources.find(name);
        if (!f || f->mKind != rShader2::KIND_FUNCTION) return;
        out->insert(f->mEncoded.begin(), f->mEncoded.end());
        for (const std::string& c : f->mCalls) encodedTextures(c, seen, out);
        for (const std::string& d : f->mSlots) {
            const Object* dep = mSources.find(d);
            if (!dep || dep->mKind != rShader2::KIND_FUNCTION) continue;
            std::string bound = d;
            for (const auto& [slot, target] : mCombination.mBindings)
                if (mSources.find(slot) == dep) bound = target;
            encodedTextures(bound, seen, out);
        }
    }

    // Wraps each read of `texture` (through any sampler) in `decode`; true
    // when the text held one. A read is one of the texture functions called
    // with the texture, or a texture and sampler pair of it (`texture_sampler`),
    // as its first argument.
    static bool wrapReads(const std::string& texture, const std::string& decode, std::string* glsl) {
        static const std::set<std::string, std::less<>> kReads = {
            "texture",           "textureLod",  "textureOffset",  "textureLodOffset", "textureGrad",
            "textureGradOffset", "textureProj", "textureProjLod", "texelFetch",       "texelFetchOffset"};
        const std::string& g = *glsl;
        std::vector<std::pair<size_t, size_t>> calls;  // first character, one past the closing parenthesis
        for (size_t start = 0; start < g.size();) {
            if (!wordChar(g[start])) {
                ++start;
                continue;
            }
            size_t end = start;
            while (end < g.size() && wordChar(g[end])) ++end;
            size_t next = end;
            if (kReads.count(std::string_view(g).substr(start, end - start))) {
                size_t at = skipSpace(g, end);
                if (at < g.size() && g[at] == '(') {
                    at = skipSpace(g, at + 1);
                    if (g.compare(at, texture.size(), texture) == 0) {
                        const size_t name = at + texture.size();
                        size_t after = name;
                        while (after < g.size() && wordChar(g[after])) ++after;
                        const bool pair = after == name || (g[name] == '_' && after - name >= 2);
                        after = skipSpace(g, after);
                        if (pair && after < g.size() && g[after] == ',') next = after + 1;
                    }
                }
            }
            if (next == end) {
                start = end;
                continue;
            }
            size_t at = g.find('(', start);
            int depth = 0;
            for (; at < g.size(); ++at) {
                if (g[at] == '(') ++depth;
                if (g[at] == ')' && --depth == 0) break;
            }
            if (at < g.size()) calls.emplace_back(start, at + 1);
            start = next;
        }
        // Inserted from the back, so that a read nested in another's
        // arguments keeps every position right.
        std::vector<std::pair<size_t, std::string>> inserts;
        for (const auto& [first, end] : calls) {
            inserts.emplace_back(first, decode + "(");
            inserts.emplace_back(end, ")");
        }
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [at, text] : inserts) glsl->insert(at, text);
        return !calls.empty();
    }

    // The function bound to `slot` in this combination: the slot's own
    // where it is not bound.
    const Object* boundTo(const Object* slot) const {
        for (const auto& [name, target] : mCombination.mBindings)
            if (mSources.find(name) == slot) return mSources.find(target);
        return slot;
    }

    // What the pixel entry comes to where its fold holds: the function it
    // folds to, the texture that function passes on undecoded and the
    // function that writes the one target from that texel. False (the
    // entry composed as it stands) where the combination binds a listed
    // slot otherwise, the pass has more than one target, the function
    // samples other than one texture, or that texture's decode and the
    // target's encoding have no function that folds them.
    bool foldOf(const Object& entry, const Object** to, std::string* texture, std::string* writer) {
        if (entry.mFoldEntry.empty() || mTargets != 1) return false;
        for (const auto& [slot, bound] : entry.mFoldWhen)
            if (boundTo(mSources.find(slot)) != mSources.find(bound)) return false;
        const Object* f = mSources.find(entry.mFoldEntry);
        if (!f || f->mSamples.empty()) return false;
        for (const Sample& s : f->mSamples)
            if (s.mTexture != f->mSamples[0].mTexture) return false;
        const std::string& read = f->mSamples[0].mTexture;
        const std::string encoding = kEncodings[mCombination.mEncoding[0]];
        for (const auto& [t, decode] : decodes()) {
            if (t != read) continue;
            for (const Object& o : mSources.objects())
                if (o.mKind == rShader2::KIND_FUNCTION && o.mFoldsDecode == decode && o.mFoldsEncoding == encoding) {
                    *to = f;
                    *texture = read;
                    *writer = o.mName;
                    return true;
                }
        }
        return false;
    }

    bool block(const Object& b, std::string* error) {
        const std::string& name = b.mPackageName;
        if (!mDeclared.insert(name).second) return true;
        u32 binding = 0;
        if (!unitOf(&mUnits->mBlocks, name, platform::shader::kMaxConstantBindings, "constant blocks", &binding, error))
            return false;
        u32 words = b.mBlockWords;
        for (const Param& m : b.mMembers) words = std::max(words, m.mOffset + m.mWords);
        mProgram->mBlocks.push_back({name, 4 * words, binding});
        head("layout(std140, binding = " + std::to_string(binding) + ") uniform " + name + " {", &b, b.mAt.mLine);
        for (const Param& m : b.mMembers) {
            std::string type = typeOf(m.mWords);
            std::string suffix;
            if (type.empty() && m.mWords % 4 == 0) type = "vec4", suffix = "[" + std::to_string(m.mWords / 4) + "]";
            if (type.empty() || (m.mWords >= 2 && m.mOffset % 4 != 0 && m.mOffset % 4 + m.mWords > 4)) {
                *error = at(b.mAt, "member " + m.mName + " of " + b.mName + " has no GLSL form at its offset");
                return false;
            }
            head("    layout(offset = " + std::to_string(4 * m.mOffset) + ") " + type + " " + m.mName + suffix + ";",
                 &b, b.mAt.mLine);
        }
        head("};", &b, b.mAt.mLine);
        return true;
    }

    // A texture read through a sampler object, or alone (sampler null).
    bool texture(const Object& t, const Object* sampler, const std::string& type, std::string* error) {
        const std::string glslName = sampler ? t.mName + "_" + sampler->mName : t.mName;
        if (!mDeclared.insert(glslName).second) return true;
        u32 unit = 0;
        if (!unitOf(&mUnits->mPairs, glslName, platform::shader::kMaxTextureUnits, "texture units", &unit, error))
            return false;
        platform::shader::TexturePair pair{t.mPackageName, sampler ? sampler->mPackageName : "", unit};
        mProgram->mPairs.emplace_back(glslName, pair);
        const std::string glslType = !type.empty() ? type : !t.mTextureType.empty() ? t.mTextureType : "sampler2D";
        head("layout(binding = " + std::to_string(unit) + ") uniform " + glslType + " " + glslName + ";", &t,
             t.mAt.mLine);
        return true;
    }

    // Bindings and units are numbered across the stages of the combination,
    // in order of first use, below the limits of a stage.
    bool unitOf(std::map<std::string, u32>* units, const std::string& name, u32 limit, const char* what, u32* out,
                std::string* error) {
        const auto it = units->find(name);
        if (it != units->end()) {
            *out = it->second;
            return true;
        }
        *out = static_cast<u32>(units->size());
        if (*out >= limit) {
            *error = at(mCombination.mAt, "more than " + std::to_string(limit) + " " + what + " in one combination");
            return false;
        }
        (*units)[name] = *out;
        return true;
    }

    bool stage(Stage stage, const std::string& entry, Program* out, std::string* error) {
        mProgram = out;
        out->mStage = stage;
        // What the vertex-passing stages read and write of gl_PerVertex.
        const std::string block = "gl_PerVertex { vec4 gl_Position; float gl_PointSize; }";
        switch (stage) {
            case Stage::Vertex: head("out " + block + ";"); break;
            case Stage::Hull:
                head("in " + block + " gl_in[gl_MaxPatchVertices];");
                head("out " + block + " gl_out[];");
                break;
            case Stage::Domain:
                head("in " + block + " gl_in[gl_MaxPatchVertices];");
                head("out " + block + ";");
                break;
            case Stage::Geometry:
                head("in " + block + " gl_in[];");
                head("out " + block + ";");
                break;
            default: break;
        }
        const Object* folded = nullptr;
        std::string writer;
        if (stage == Stage::Pixel) foldOf(*mSources.find(entry), &folded, &mUndecoded, &writer);
        const std::string& body = folded ? folded->mName : entry;
        if (!function(body, body, error)) return false;
        if (stage != Stage::Pixel) {
            line("void main() { " + entry + "(); }");
        } else if (folded) {
            if (!function(writer, writer, error)) return false;
            line("layout(location = 0) out vec4 oColour0;");
            line("void main() { oColour0 = " + writer + "(" + body + "()); }");
        } else {
            for (u32 t = 0; t < mTargets; ++t) {
                const char* encoding = kEncodings[mCombination.mEncoding[t]];
                if (!mSources.find(encoding)) {
                    *error = at(mCombination.mAt, std::string("no function ") + encoding);
                    return false;
                }
                if (!function(encoding, encoding, error)) return false;
                line("layout(location = " + std::to_string(t) + ") out vec4 oColour" + std::to_string(t) + ";");
            }
            std::string main = "void main() { vec4 colour = " + entry + "();";
            for (u32 t = 0; t < mTargets; ++t)
                main += " oColour" + std::to_string(t) + " = " + kEncodings[mCombination.mEncoding[t]] + "(colour);";
            line(main + " }");
        }
        // A vertex program names the stream formats it can read apart: each
        // format of the combination that its text names is defined (for an
        // #ifdef), so that one function reads several layouts.
        if (stage == Stage::Vertex)
            for (const std::string& format : mCombination.mFormats)
                if (!format.empty() && findWord(mBody, format) != std::string::npos) head("#define " + format + " 1");
        out->mText = "#version 450 core\n" + mHead + mBody;
        out->mLines.assign(1, {nullptr, 0});
        out->mLines.insert(out->mLines.end(), mHeadLines.begin(), mHeadLines.end());
        out->mLines.insert(out->mLines.end(), mBodyLines.begin(), mBodyLines.end());
        return true;
    }

private:
    const Sources& mSources;
    const Combination& mCombination;
    u32 mTargets;
    Units* mUnits;
    Program* mProgram = nullptr;
    std::set<std::string> mDone, mDeclared;
    std::vector<std::pair<std::string, std::string>> mDecodes;
    bool mDecodesMade = false;
    std::string mUndecoded;  // the texture a fold reads as stored
    std::string mHead, mBody;
    std::vector<std::pair<const Object*, u32>> mHeadLines, mBodyLines;
};

// glslang's name suffix, stage and stage bit of each stage, in the order
// vertex, pixel, geometry, hull, domain, compute.
const char* const kSuffix[kStageCount] = {"vert", "frag", "geom", "tesc", "tese", "comp"};
constexpr EShLanguage kLanguage[kStageCount] = {EShLangVertex,      EShLangFragment,       EShLangGeometry,
                                                EShLangTessControl, EShLangTessEvaluation, EShLangCompute};
constexpr u32 kStageBit[kStageCount] = {1, 16, 8, 2, 4, 32};

// Whole files, through descriptors closed on exec.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads everything from fd until its end; false on a read fault.
bool readAll(int fd, std::string* out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out->append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

bool readWhole(const std::string& path, std::string* out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = readAll(fd, out);
    ::close(fd);
    return read;
}

}  // namespace

bool compose(const Sources& sources, const Combination& combination, Program out[kStageCount], std::string* error) {
    const Object* technique = sources.find(combination.mTechnique);
    const Pass& pass = technique->mPasses[combination.mPass];
    Units units;
    // Stages in the order a draw runs them, so that units follow first use.
    constexpr u32 kOrder[kStageCount] = {0, 3, 4, 2, 1, 5};
    for (u32 s = 0; s < kStageCount; ++s) out[s] = Program{};
    for (const u32 s : kOrder) {
        out[s].mStage = static_cast<Stage>(s);
        if (pass.mStage[s].empty()) continue;
        Composer composer(sources, combination, pass.mTargets, &units);
        if (!composer.stage(static_cast<Stage>(s), pass.mStage[s], &out[s], error)) return false;
    }
    return true;
}

std::string programKey(const Program programs[kStageCount]) {
    std::string key;
    for (u32 s = 0; s < kStageCount; ++s) key += programs[s].mText + '\0';
    return key;
}

namespace {

// glslang's built-in symbol tables, made once for the process and shared by
// every compile after (each compile job holds its own shaders and program).
bool initialiseGlslang() {
    static const bool made = glslang::InitializeProcess();
    return made;
}

// The stages compiled as desktop GLSL with the rules of SPIR-V for OpenGL
// (client OpenGL 4.5, SPIR-V 1.0, the default resource limits) and linked
// as one program. On success the program holds its reflection; otherwise
// false, with the first fault traced to its object and line.
class StageRun {
public:
    bool run(const Program programs[kStageCount], const std::vector<u32>& stages, std::string* error) {
        if (!initialiseGlslang()) {
            *error = "glslang cannot make its built-in tables";
            return false;
        }
        const EShMessages messages = EShMsgSpvRules;
        bool ok = true;
        for (const u32 s : stages) {
            mShaders.push_back(std::make_unique<glslang::TShader>(kLanguage[s]));
            glslang::TShader& shader = *mShaders.back();
            const std::string name = std::string("program.") + kSuffix[s];
            const char* text = programs[s].mText.c_str();
            const int length = static_cast<int>(programs[s].mText.size());
            const char* names[] = {name.c_str()};
            shader.setStringsWithLengthsAndNames(&text, &length, names, 1);
            shader.setEnvInput(glslang::EShSourceGlsl, kLanguage[s], glslang::EShClientOpenGL, 100);
            shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
            shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
            // No #include is followed: a program is whole in its text.
            ok = shader.parse(GetDefaultResources(), 100, false, messages) && ok;
            mLog += name + "\n" + shader.getInfoLog() + shader.getInfoDebugLog();
            mProgram.addShader(&shader);
        }
        ok = mProgram.link(messages) && ok;
        ok = mProgram.mapIO() && ok;
        mLog += std::string(mProgram.getInfoLog()) + mProgram.getInfoDebugLog();
        if (ok && mProgram.buildReflection()) return true;
        *error = fault(programs);
        return false;
    }

    const glslang::TProgram& program() const { return mProgram; }

private:
    std::string fault(const Program programs[kStageCount]) const {
        const std::regex where("ERROR: [^ ]*program\\.(vert|frag|geom|tesc|tese|comp):([0-9]+): *(.*)");
        std::smatch m;
        std::istringstream lines(mLog);
        std::string text;
        while (std::getline(lines, text)) {
            if (!std::regex_search(text, m, where)) continue;
            u32 s = 0;
            while (m[1] != kSuffix[s]) ++s;
            const Program& p = programs[s];
            const size_t n = static_cast<size_t>(std::stoul(m[2])) - 1;
            if (n < p.mLines.size() && p.mLines[n].first) {
                const Object* o = p.mLines[n].first;
                return at({o->mAt.mFile, p.mLines[n].second}, o->mName + ": " + m[3].str());
            }
            return std::string("generated ") + platform::shader::stageName(p.mStage) + " program: " + m[3].str();
        }
        return "glslang failed: " + mLog.substr(0, 400);
    }

    // The shaders outlive the program, which links their intermediate code.
    std::vector<std::unique_ptr<glslang::TShader>> mShaders;
    glslang::TProgram mProgram;
    std::string mLog;
};

// The stages of a run that a reflected entry names; none for an entry that
// is a member (a.b) or an element (a[0]) rather than a name of its own.
std::vector<u32> stagesOf(const glslang::TObjectReflection& entry, const std::vector<u32>& stages) {
    static const std::regex plain("^[A-Za-z_][A-Za-z0-9_]*$");
    std::vector<u32> named;
    if (!std::regex_match(entry.name, plain)) return named;
    for (const u32 s : stages)
        if (static_cast<u32>(entry.stages) & kStageBit[s]) named.push_back(s);
    return named;
}

// The reflection glslang made for the stages of one run. Its stage bits
// for sampler uniforms may name stages that do not declare them; an entry
// counts for a stage that declares it and that glslang names.
bool reflect(const Program programs[kStageCount], const std::vector<u32>& stages, const glslang::TProgram& linked,
             platform::shader::Reflection out[kStageCount], std::string* error) {
    for (int i = 0; i < linked.getNumUniformBlocks(); ++i) {
        const glslang::TObjectReflection& entry = linked.getUniformBlock(i);
        for (const u32 s : stagesOf(entry, stages))
            for (const platform::shader::ConstantBlock& b : programs[s].mBlocks)
                if (b.name == entry.name)
                    out[s].constantBlocks.push_back({b.name, static_cast<u32>(entry.size), b.binding});
    }
    for (int i = 0; i < linked.getNumUniformVariables(); ++i) {
        const glslang::TObjectReflection& entry = linked.getUniform(i);
        if (entry.getBinding() < 0) continue;
        for (const u32 s : stagesOf(entry, stages))
            for (const auto& [glslName, pair] : programs[s].mPairs)
                if (glslName == entry.name) out[s].texturePairs.push_back(pair);
    }
    const std::regex input("^i([A-Z]+)_([0-9]+)$");
    for (int i = 0; i < linked.getNumPipeInputs(); ++i) {
        const glslang::TObjectReflection& entry = linked.getPipeInput(i);
        const std::string& name = entry.name;
        // Built-in inputs (the vertex and instance numbers) come from no
        // stream.
        if (name.rfind("gl_", 0) == 0) continue;
        for (const u32 s : stagesOf(entry, stages)) {
            if (s != 0) continue;
            std::smatch in, loc;
            const std::regex located("layout\\(location = ([0-9]+)\\) in [a-z0-9]+ " + name + ";");
            if (!std::regex_search(name, in, input) || !std::regex_search(programs[s].mText, loc, located)) {
                *error = "vertex input " + name + " is not named i<SEMANTIC>_<index> with a location";
                return false;
            }
            out[s].inputs.push_back(
                {in[1].str(), static_cast<u32>(std::stoul(in[2])), static_cast<u32>(std::stoul(loc[1]))});
        }
    }
    for (int i = 0; i < linked.getNumPipeOutputs(); ++i) {
        const glslang::TObjectReflection& entry = linked.getPipeOutput(i);
        if (entry.name.rfind("oColour", 0) != 0) continue;
        for (const u32 s : stagesOf(entry, stages))
            if (s == 1)
                out[s].outputs.push_back(
                    {platform::shader::OutputKind::Colour, static_cast<u16>(std::stoul(entry.name.substr(7)))});
    }
    return true;
}

}  // namespace

namespace {

bool compileFresh(const Program programs[kStageCount], platform::shader::Reflection out[kStageCount],
                  std::string* error);

// Compiled programs kept between builds: a folder named by the environment
// variable QEL_SHADER_COMPILE_CACHE (none when it is unset), one file per
// distinct set of stage texts. A file holds the texts it was made from and
// each stage's blob; anything that does not read back whole is a miss.
constexpr char kCacheMagic[8] = {'Q', 'S', 'C', 'C', '0', '0', '0', '1'};

u64 fnv64(const char* data, size_t size) {
    u64 hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<u8>(data[i])) * 0x100000001b3ull;
    return hash;
}

std::string cacheFile(const std::string& key) {
    const char* folder = std::getenv("QEL_SHADER_COMPILE_CACHE");
    if (!folder || !*folder) return {};
    const u64 hash = fnv64(key.data(), key.size());
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.bin", static_cast<unsigned long long>(hash));
    return folder + std::string(name);
}

void putSize(std::string& out, size_t size) {
    for (u32 i = 0; i < 4; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
}

bool takeSize(const std::string& in, size_t* at, size_t* size) {
    if (in.size() - *at < 4) return false;
    *size = 0;
    for (u32 i = 0; i < 4; ++i) *size |= static_cast<size_t>(static_cast<u8>(in[*at + i])) << (8 * i);
    *at += 4;
    return in.size() - *at >= *size;
}

bool loadCached(const std::string& path, const std::string& key, platform::shader::Reflection out[kStageCount]) {
    std::string in;
    if (!readWhole(path, &in)) return false;
    // The last eight bytes check everything between the magic and them.
    if (in.size() < sizeof kCacheMagic + 8 || in.compare(0, sizeof kCacheMagic, kCacheMagic, sizeof kCacheMagic) != 0)
        return false;
    u64 check = 0;
    for (u32 i = 0; i < 8; ++i) check |= static_cast<u64>(static_cast<u8>(in[in.size() - 8 + i])) << (8 * i);
    in.resize(in.size() - 8);
    if (check != fnv64(in.data() + sizeof kCacheMagic, in.size() - sizeof kCacheMagic)) return false;
    size_t at = sizeof kCacheMagic, size = 0;
    if (!takeSize(in, &at, &size) || in.compare(at, size, key) != 0 || size != key.size()) return false;
    at += size;
    platform::shader::Reflection read[kStageCount];
    for (u32 s = 0; s < kStageCount; ++s) {
        if (!takeSize(in, &at, &size)) return false;
        if (size == 0) {
            read[s] = out[s];
            continue;
        }
        if (platform::shader::readBlob(in.data() + at, size, &read[s]) != platform::shader::BlobError::None)
            return false;
        at += size;
    }
    if (at != in.size()) return false;
    for (u32 s = 0; s < kStageCount; ++s) out[s] = read[s];
    return true;
}

// Written whole under a name of its own and then renamed, so that builds
// and compile jobs running side by side never read half a file, and two
// writing the same file each leave a whole one.
void storeCached(const std::string& path, const std::string& key, const Program programs[kStageCount],
                 const platform::shader::Reflection reflection[kStageCount]) {
    std::string bytes(kCacheMagic, sizeof kCacheMagic);
    putSize(bytes, key.size());
    bytes += key;
    for (u32 s = 0; s < kStageCount; ++s) {
        std::vector<uint8_t> blob;
        if (!programs[s].mText.empty() && !platform::shader::writeBlob(reflection[s], &blob)) return;
        putSize(bytes, blob.size());
        bytes.append(blob.begin(), blob.end());
    }
    const u64 check = fnv64(bytes.data() + sizeof kCacheMagic, bytes.size() - sizeof kCacheMagic);
    for (u32 i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((check >> (8 * i)) & 0xFF));
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes);
    written = ::close(fd) == 0 && written;
    if (written) fs::rename(temporary, path, ec);
    if (!written || ec) fs::remove(temporary, ec);
}

}  // namespace

bool compileAndReflect(const Program programs[kStageCount], platform::shader::Reflection out[kStageCount],
                       std::string* error) {
    const std::string key = programKey(programs);
    const std::string cached = cacheFile(key);
    if (!cached.empty()) {
        for (u32 s = 0; s < kStageCount; ++s) {
            out[s] = platform::shader::Reflection{};
            out[s].stage = programs[s].mStage;
        }
        if (loadCached(cached, key, out)) {
            touchKept(cached);
            return true;
        }
    }
    if (!compileFresh(programs, out, error)) return false;
    if (!cached.empty()) storeCached(cached, key, programs, out);
    return true;
}

namespace {

bool compileFresh(const Program programs[kStageCount], platform::shader::Reflection out[kStageCount],
                  std::string* error) {
    std::vector<u32> graphics, compute;
    for (u32 s = 0; s < kStageCount; ++s) {
        out[s] = platform::shader::Reflection{};
        out[s].stage = programs[s].mStage;
        out[s].glsl = programs[s].mText;
        if (programs[s].mText.empty()) continue;
        (s == 5 ? compute : graphics).push_back(s);
    }
    if (graphics.empty() && compute.empty()) {
        *error = "a combination without programs";
        return false;
    }
    const Program& pixel = programs[1];
    if (!pixel.mText.empty()) {
        out[1].discards = pixel.mText.find("discard") != std::string::npos;
        if (pixel.mText.find("gl_FragDepth") != std::string::npos)
            out[1].outputs.push_back({platform::shader::OutputKind::Depth, 0});
    }
    for (const std::vector<u32>* run : {&graphics, &compute}) {
        if (run->empty()) continue;
        StageRun stages;
        if (!stages.run(programs, *run, error) || !reflect(programs, *run, stages.program(), out, error)) return false;
    }
    return true;
}

}  // namespace

u32 defaultJobs() {
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<u32>(count) : 1u;
}

namespace {

// The sets still to compile, taken in order by every job.
struct SetQueue {
    const std::vector<std::array<Program, kStageCount>>* mSets = nullptr;
    std::vector<Compiled>* mResults = nullptr;
    std::atomic<size_t> mNext{0};
    std::atomic<size_t> mFirstFailed{SIZE_MAX};
};

void compileQueued(void* arg) {
    SetQueue& queue = *static_cast<SetQueue*>(arg);
    for (;;) {
        const size_t i = queue.mNext.fetch_add(1);
        // Sets are taken in order: once one has failed, no later one is
        // needed.
        if (i >= queue.mSets->size() || i > queue.mFirstFailed.load()) return;
        Compiled& result = (*queue.mResults)[i];
        if (compileAndReflect((*queue.mSets)[i].data(), result.mReflection.data(), &result.mError)) {
            result.mState = Compiled::State::Done;
            continue;
        }
        result.mState = Compiled::State::Failed;
        size_t first = queue.mFirstFailed.load();
        while (i < first && !queue.mFirstFailed.compare_exchange_weak(first, i)) {}
    }
}

}  // namespace

std::vector<Compiled> compileSets(const std::vector<std::array<Program, kStageCount>>& sets, u32 jobs) {
    std::vector<Compiled> results(sets.size());
    SetQueue queue;
    queue.mSets = &sets;
    queue.mResults = &results;
    if (jobs == 0) jobs = defaultJobs();
    const size_t helpers = std::min<size_t>(jobs - 1, sets.empty() ? 0 : sets.size() - 1);
    // The standard library fills its table of narrowed characters lazily,
    // from whichever thread first compiles a pattern with a character: filled
    // here, before the compile threads start, they only read it.
    const std::ctype<char>& narrowing = std::use_facet<std::ctype<char>>(std::locale());
    for (int c = 1; c < 256; ++c) narrowing.narrow(static_cast<char>(c), '\0');
    // A thread the system refuses leaves its share to the others.
    std::vector<std::unique_ptr<platform::Thread>> threads;
    for (size_t t = 0; t < helpers; ++t) {
        threads.push_back(std::make_unique<platform::Thread>());
        if (!threads.back()->create(&compileQueued, &queue, 0, "shader compile", false)) {
            threads.pop_back();
            break;
        }
    }
    compileQueued(&queue);
    for (const std::unique_ptr<platform::Thread>& thread : threads) thread->join();
    return results;
}

ComposedSets composeSets(const Sources& sources, const std::vector<Combination>& combinations) {
    ComposedSets out;
    std::map<std::string, size_t> known;
    for (const Combination& c : combinations) {
        std::array<Program, kStageCount> programs;
        if (!compose(sources, c, programs.data(), &out.mComposeError)) break;
        const auto found = known.emplace(programKey(programs.data()), out.mSets.size());
        if (found.second) out.mSets.push_back(std::move(programs));
        out.mSetOf.push_back(found.first->second);
    }
    return out;
}

bool checkCombinations(const Sources& sources, std::string* error, u32 jobs) {
    const std::vector<Combination>& combinations = sources.combinations();
    const ComposedSets composed = composeSets(sources, combinations);
    const std::vector<size_t>& setOf = composed.mSetOf;
    const std::string& composeError = composed.mComposeError;
    const std::vector<Compiled> compiled = compileSets(composed.mSets, jobs);
    // The fault of the first combination that has one, as a build one
    // combination after the other meets it.
    for (const size_t set : setOf) {
        VX_ASSERT(compiled[set].mState != Compiled::State::NotRun);
        if (compiled[set].mState != Compiled::State::Done) {
            *error = compiled[set].mError;
            return false;
        }
    }
    if (setOf.size() < combinations.size()) {
        *error = composeError;
        return false;
    }
    return true;
}

}  // namespace shaderbuild
