#include "tools/shader_builder/Compose.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/render/shader/rShader2.h"

namespace shaderbuild {

namespace {

using platform::shader::Stage;

const char* const kEncodings[14] = {"FOutputEncodeNone",      "FOutputEncodeRCRGB",      "FOutputEncodeRRRGBI",
                                    "FOutputEncodeRRRGB",     "FOutputEncodeRGBI",       "FOutputEncodeSRGB",
                                    "FOutputEncodeSRGBRCRGB", "FOutputEncodeSRGBRRRGBI", "FOutputEncodeSRGBRRRGB",
                                    "FOutputEncodeSRGBRGBI",  "FOutputEncodeDepth24",    "FOutputEncodeNormal",
                                    "FOutputEncodeVariance",  "FOutputEncodeZero"};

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

class Composer {
public:
    Composer(const Sources& sources, const Combination& combination, u32 targets, std::map<std::string, u32>* units)
        : mSources(sources), mCombination(combination), mTargets(targets), mUnits(units) {}

    void line(const std::string& text, const Object* from = nullptr, u32 at = 0) {
        mBody += text + "\n";
        mBodyLines.emplace_back(from, at);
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
                    if (slot == d) bound = target;
                if (!function(bound, d, error)) return false;
            } else if (dep->mKind == rShader2::KIND_CONSTANT_BLOCK) {
                if (!block(*dep, error)) return false;
            } else if (dep->mKind == rShader2::KIND_TEXTURE) {
                texture(*dep);
            }
        }
        // The body, with its own name replaced by the slot's when bound.
        const std::regex self("\\b" + f->mName + "\\b");
        std::istringstream body(f->mGlsl);
        std::string text;
        for (u32 n = 0; std::getline(body, text); ++n)
            line(as == f->mName ? text : std::regex_replace(text, self, as), f, f->mGlslLine + n);
        return true;
    }

    bool block(const Object& b, std::string* error) {
        if (!mDeclared.insert(b.mName).second) return true;
        const u32 unit = unitOf(b.mName);
        mProgram->mBlocks.emplace_back(b.mName, unit);
        mHead += "layout(std140, binding = " + std::to_string(unit) + ") uniform " + b.mName + " {\n";
        mHeadLines.emplace_back(&b, b.mAt.mLine);
        for (const Param& m : b.mMembers) {
            std::string type = typeOf(m.mWords);
            std::string suffix;
            if (type.empty() && m.mWords % 4 == 0) type = "vec4", suffix = "[" + std::to_string(m.mWords / 4) + "]";
            if (type.empty() || (m.mWords >= 2 && m.mOffset % 4 != 0 && m.mOffset % 4 + m.mWords > 4)) {
                *error = at(b.mAt, "member " + m.mName + " of " + b.mName + " has no GLSL form at its offset");
                return false;
            }
            mHead +=
                "    layout(offset = " + std::to_string(4 * m.mOffset) + ") " + type + " " + m.mName + suffix + ";\n";
            mHeadLines.emplace_back(&b, b.mAt.mLine);
        }
        mHead += "};\n";
        mHeadLines.emplace_back(&b, b.mAt.mLine);
        return true;
    }

    void texture(const Object& t) {
        if (!mDeclared.insert(t.mName).second) return;
        const u32 unit = unitOf(t.mName);
        mProgram->mTextures.emplace_back(t.mName, unit);
        mHead += "layout(binding = " + std::to_string(unit) + ") uniform sampler2D " + t.mName + ";\n";
        mHeadLines.emplace_back(&t, t.mAt.mLine);
    }

    // Units are numbered across the stages of the combination, in order of
    // first use.
    u32 unitOf(const std::string& name) {
        const auto it = mUnits->find(name);
        if (it != mUnits->end()) return it->second;
        const u32 unit = static_cast<u32>(mUnits->size());
        (*mUnits)[name] = unit;
        return unit;
    }

    bool stage(Stage stage, const std::string& entry, Program* out, std::string* error) {
        mProgram = out;
        out->mStage = stage;
        if (!function(entry, entry, error)) return false;
        if (stage == Stage::Vertex) {
            line("void main() { " + entry + "(); }");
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
    std::map<std::string, u32>* mUnits;
    Program* mProgram = nullptr;
    std::set<std::string> mDone, mDeclared;
    std::string mHead, mBody;
    std::vector<std::pair<const Object*, u32>> mHeadLines, mBodyLines;
};

// Runs glslangValidator on the files inside `folder` (where it leaves its
// SPIR-V files); its output.
bool runGlslang(const std::string& folder, const std::vector<std::string>& files, std::string* output) {
    std::string command = "cd '" + folder + "' && glslangValidator -G -l -q";
    for (const std::string& f : files) command += " '" + f + "'";
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    return pclose(pipe) == 0;
}

}  // namespace

bool compose(const Sources& sources, const Combination& combination, Program out[2], std::string* error) {
    const Object* technique = sources.find(combination.mTechnique);
    const Pass& pass = technique->mPasses[combination.mPass];
    std::map<std::string, u32> units;
    for (u32 s = 0; s < 2; ++s) {
        out[s] = Program{};
        if (pass.mStage[s].empty()) continue;
        Composer composer(sources, combination, pass.mTargets, &units);
        if (!composer.stage(s == 0 ? Stage::Vertex : Stage::Pixel, pass.mStage[s], &out[s], error)) return false;
    }
    return true;
}

bool compileAndReflect(const Program programs[2], platform::shader::Reflection out[2], std::string* error) {
    namespace fs = std::filesystem;
    char folder[] = "/tmp/shader_builder.XXXXXX";
    if (!mkdtemp(folder)) {
        *error = "cannot make a scratch folder";
        return false;
    }
    std::vector<std::string> files;
    const char* const kSuffix[2] = {"/program.vert", "/program.frag"};
    for (u32 s = 0; s < 2; ++s) {
        if (programs[s].mText.empty()) continue;
        files.push_back(std::string(folder) + kSuffix[s]);
        std::ofstream(files.back(), std::ios::binary) << programs[s].mText;
    }
    std::string output;
    const bool ok = !files.empty() && runGlslang(folder, files, &output);
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!ok) {
        // The first error, traced back to its object and source line.
        const std::regex where("ERROR: [^ ]*program\\.(vert|frag):([0-9]+): *(.*)");
        std::smatch m;
        std::istringstream lines(output);
        std::string text;
        while (std::getline(lines, text)) {
            if (!std::regex_search(text, m, where)) continue;
            const Program& p = programs[m[1] == "vert" ? 0 : 1];
            const size_t n = static_cast<size_t>(std::stoul(m[2])) - 1;
            if (n < p.mLines.size() && p.mLines[n].first) {
                const Object* o = p.mLines[n].first;
                *error = at({o->mAt.mFile, p.mLines[n].second}, o->mName + ": " + m[3].str());
            } else {
                *error = "generated program: " + m[3].str();
            }
            return false;
        }
        *error = "glslang failed: " + output.substr(0, 400);
        return false;
    }
    // Reflection: what glslang reports active, by stage bit.
    std::string section;
    std::istringstream lines(output);
    std::string text;
    const std::regex entry("^([A-Za-z_][A-Za-z0-9_]*): offset (-?[0-9]+), type ([0-9a-f]+), size ([0-9]+), index "
                           "(-?[0-9]+), binding (-?[0-9]+), stages ([0-9]+)");
    const std::regex input("^i([A-Z]+)_([0-9]+)$");
    for (u32 s = 0; s < 2; ++s) {
        out[s] = platform::shader::Reflection{};
        out[s].stage = programs[s].mStage;
        out[s].glsl = programs[s].mText;
        out[s].discards = programs[s].mStage == Stage::Pixel && programs[s].mText.find("discard") != std::string::npos;
    }
    while (std::getline(lines, text)) {
        if (!text.empty() && text.back() == ':') {
            section = text;
            continue;
        }
        std::smatch m;
        if (!std::regex_search(text, m, entry)) continue;
        const std::string name = m[1];
        const u32 stages = static_cast<u32>(std::stoul(m[7]));
        for (u32 s = 0; s < 2; ++s) {
            if (programs[s].mText.empty() || !(stages & (s == 0 ? 1u : 16u))) continue;
            if (section == "Uniform block reflection:") {
                out[s].constantBlocks.push_back(
                    {name, static_cast<u32>(std::stoul(m[4])), static_cast<u32>(std::stol(m[6]))});
            } else if (section == "Uniform reflection:" && std::stol(m[6]) >= 0) {
                out[s].texturePairs.push_back({name, "", static_cast<u32>(std::stol(m[6]))});
            } else if (section == "Pipeline input reflection:" && s == 0) {
                std::smatch in;
                const std::regex located("layout\\(location = ([0-9]+)\\) in [a-z0-9]+ " + name + ";");
                std::smatch loc;
                if (!std::regex_search(name, in, input) || !std::regex_search(programs[0].mText, loc, located)) {
                    *error = "vertex input " + name + " is not named i<SEMANTIC>_<index> with a location";
                    return false;
                }
                out[s].inputs.push_back(
                    {in[1].str(), static_cast<u32>(std::stoul(in[2])), static_cast<u32>(std::stoul(loc[1]))});
            } else if (section == "Pipeline output reflection:" && s == 1 && name.rfind("oColour", 0) == 0) {
                out[s].outputs.push_back(
                    {platform::shader::OutputKind::Colour, static_cast<u16>(std::stoul(name.substr(7)))});
            }
        }
    }
    return true;
}

bool checkCombinations(const Sources& sources, std::string* error) {
    std::set<std::string> compiled;
    for (const Combination& c : sources.combinations()) {
        Program programs[2];
        platform::shader::Reflection reflection[2];
        if (!compose(sources, c, programs, error)) return false;
        if (!compiled.insert(programs[0].mText + '\0' + programs[1].mText).second) continue;
        if (!compileAndReflect(programs, reflection, error)) return false;
    }
    return true;
}

}  // namespace shaderbuild
