#include "tools/scene_content/SceneContent.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/VxDTI.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/rSchedulerWriter.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/rCameraListWriter.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "game/satellite/minigames/rQelMiniGame3.h"
#include "game/satellite/minigames/rQelMinigame6.h"
#include "tools/effect2d_content/Effect2DSource.h"
#include "tools/model_content/ModelContent.h"
#include "tools/scene_content/EffectContent.h"
#include "tools/system_textures/SystemTextures.h"

namespace scenecontent {
namespace {

// What a resource saves of itself.
bool saved(cResource& resource, std::vector<u8>* out) {
    VxMemoryStream s(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    if (!resource.save(&s)) return false;
    out->assign(s.getBuffer(), s.getBuffer() + s.tell());
    return true;
}

// A course source's squares.
struct Course {
    u32 mAreas[rQelResourceCourse::kAreas] = {25, 25, 25, 25};
    struct Square {
        s32 mKind, mEvent;
        f32 mX, mY, mZ, mAngle;
    };
    std::vector<Square> mSquares;
};

// Reads a course source; "line N: why" in error.
bool readCourse(const std::string& text, Course* course, std::string* error) {
    std::istringstream in(text);
    std::string line;
    u32 lineNo = 0;
    f32 x = 0, y = 0, z = 0;
    bool started = false;
    auto fail = [&](const char* why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string word;
        if (!(ls >> word)) continue;
        if (word == "areas") {
            for (u32& a : course->mAreas)
                if (!(ls >> a) || a > rQelResourceCourse::kSquares) return fail("areas <a> <b> <c> <d>, each 0-100");
        } else if (word == "start") {
            if (!(ls >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                return fail("start <x> <y> <z>");
            started = true;
        } else if (word == "run") {
            u32 count;
            s32 kind, event;
            f32 dx, dz;
            if (!(ls >> count >> kind >> event >> dx >> dz) || !std::isfinite(dx) || !std::isfinite(dz))
                return fail("run <count> <kind> <event> <dx> <dz>");
            if (!started) return fail("a run follows the start");
            if (course->mSquares.size() + count > rQelResourceCourse::kSquares) return fail("more than 100 squares");
            // Facing the way the run goes, degrees about y.
            const f32 angle = static_cast<f32>(std::atan2(dx, dz) * 180.0 / 3.141592653589793);
            for (u32 i = 0; i < count; ++i) {
                course->mSquares.push_back({kind, event, x, y, z, angle});
                x += dx;
                z += dz;
            }
        } else {
            return fail("unknown record");
        }
    }
    u32 sum = 0;
    for (u32 a : course->mAreas) sum += a;
    lineNo = 0;
    if (sum > rQelResourceCourse::kSquares) return fail("the areas hold more than 100 squares");
    if (course->mSquares.empty()) return fail("a course without squares");
    return true;
}

// "line N: why" of a builder as "file:N: why".
std::string where(const std::string& file, const std::string& error) {
    if (error.compare(0, 5, "line ") == 0) return file + ":" + error.substr(5);
    return file + ": " + error;
}

bool validPath(const std::string& path) {
    if (path.empty() || path.size() >= 64 || path.front() == '\\' || path.back() == '\\') return false;
    if (path.find('/') != std::string::npos || path.find("..") != std::string::npos) return false;
    return path.find("\\\\") == std::string::npos;
}

}  // namespace

bool build(const std::string& scene, const std::string& sceneName, const SourceReader& read, u32 packageStamp,
           Output* out, std::string* error) {
    *out = Output{};
    std::istringstream in(scene);
    std::string line;
    u32 lineNo = 0;
    auto fail = [&](const std::string& why) {
        *error = sceneName + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    std::set<std::pair<const VxDTI*, std::string>> seen;
    auto add = [&](const VxDTI* dti, const std::string& path, const char* extension, std::vector<u8> bytes) {
        if (!seen.insert({dti, path}).second)
            return fail("the " + std::string(dti->getName()) + " " + path + " is made twice");
        out->mResources.push_back({dti, path, extension, std::move(bytes)});
        return true;
    };
    // The source a record names, read; a message for the scene's line.
    auto source = [&](const std::string& name, std::string* text) {
        if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return false;
        return read(name, text);
    };
    // The camera list being read: its path, its record's line and its cuts.
    std::string cameraPath;
    u32 cameraLine = 0;
    std::vector<rCameraListWriter::CutDesc> cuts;
    auto endCamera = [&]() {
        if (cameraPath.empty()) return true;
        const std::string keep = cameraPath;
        const u32 at = lineNo;
        lineNo = cameraLine;
        cameraPath.clear();
        if (cuts.empty()) return fail("a camera list without cuts");
        rCameraListWriter w;
        for (const rCameraListWriter::CutDesc& c : cuts)
            if (!w.addCut(&c)) return fail("more than 65535 cuts");
        cuts.clear();
        std::vector<u8> bytes;
        if (!w.build(&bytes)) return fail("the camera list does not encode");
        if (!add(&rCameraList::DTI, keep, "lcm", std::move(bytes))) return false;
        lineNo = at;
        return true;
    };
    bool first = true;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string word, path;
        if (!(ls >> word)) continue;
        const bool wasFirst = first;
        first = false;
        if (word == "cut") {
            if (cameraPath.empty()) return fail("a cut follows a camera record");
            rCameraListWriter::CutDesc c;
            f32 e[3], t[3], fov, last[3];
            if (!(ls >> c.mFrameCount >> e[0] >> e[1] >> e[2] >> t[0] >> t[1] >> t[2] >> fov) || c.mFrameCount == 0 ||
                c.mFrameCount > 100000 || !(fov > 0 && fov < 180))
                return fail("cut <frames> <eye x y z> <target x y z> <fov 0-180> [<last eye x y z>]");
            std::vector<f32> rest;
            for (f32 v; ls >> v;) rest.push_back(v);
            if (!ls.eof() || (rest.size() != 0 && rest.size() != 3))
                return fail("cut <frames> <eye x y z> <target x y z> <fov 0-180> [<last eye x y z>]");
            const bool moves = rest.size() == 3;
            for (size_t k = 0; k < rest.size(); ++k) last[k] = rest[k];
            bool finite = std::isfinite(fov);
            for (f32 v : {e[0], e[1], e[2], t[0], t[1], t[2]}) finite = finite && std::isfinite(v);
            for (f32 v : rest) finite = finite && std::isfinite(v);
            if (!finite) return fail("values must be finite");
            c.mEye.mFormat = nMotion::FORMAT_F32;
            c.mEye.mKeys = {{0, {e[0], e[1], e[2], 0.0f}}};
            if (moves && c.mFrameCount > 1)
                c.mEye.mKeys.push_back({c.mFrameCount - 1, {last[0], last[1], last[2], 0.0f}});
            c.mTarget.mKeys = {{0, {t[0], t[1], t[2], 0.0f}}};
            c.mOrientation.mKeys = {{0, {0.0f, 0.0f, 0.0f, 1.0f}}};
            c.mFov.mKeys = {{0, fov}};
            cuts.push_back(c);
            continue;
        }
        // Any other record ends a camera list.
        if (!endCamera()) return false;
        if (word == "archive") {
            if (!wasFirst) return fail("the archive record comes first");
            if (!(ls >> out->mArchive) || !validPath(out->mArchive)) return fail("archive <path>");
            continue;
        }
        if (!(ls >> path) || !validPath(path)) return fail(word + " <path below 64 characters> ...");
        if (word == "model" || word == "motions") {
            std::string name, text, why;
            if (!(ls >> name)) return fail(word + " <path> <source>");
            if (!source(name, &text)) return fail("cannot read the source " + name);
            if (word == "model") {
                modelcontent::Output m;
                if (!modelcontent::build(text, &m, &why, packageStamp)) {
                    *error = where("content/" + name, why);
                    return false;
                }
                if (!add(&rModel::DTI, path, "mod", std::move(m.mModel)) ||
                    !add(&rMaterial::DTI, path, "mrl", std::move(m.mMaterials)))
                    return false;
            } else {
                std::vector<u8> bytes;
                if (!modelcontent::buildMotions(text, &bytes, &why)) {
                    *error = where("content/" + name, why);
                    return false;
                }
                if (!add(&rMotionList::DTI, path, "lmt", std::move(bytes))) return false;
            }
        } else if (word == "camera") {
            cameraPath = path;
            cameraLine = lineNo;
        } else if (word == "timeline") {
            rSchedulerWriter w;
            if (!(ls >> w.mEndFrame) || w.mEndFrame == 0 || w.mEndFrame > 0xffffff)
                return fail("timeline <path> <end frame 1-16777215>");
            std::vector<u8> bytes;
            if (!w.build(&bytes)) return fail("the timeline does not build");
            if (!add(&rScheduler::DTI, path, "sdl", std::move(bytes))) return false;
        } else if (word == "effect") {
            rEffectListWriter w;
            if (!(ls >> w.mBaseFps) || !(w.mBaseFps > 0 && w.mBaseFps <= 240))
                return fail("effect <path> <frame rate 1-240> [<effect source>]");
            std::string name, text, why;
            std::vector<u8> bytes;
            if (ls >> name) {
                // The generators of the source, and their texture animation
                // at the list's own path.
                if (!source(name, &text)) return fail("cannot read the source " + name);
                effectcontent::Output e;
                if (!effectcontent::build(text, w.mBaseFps, path, &e, &why)) {
                    *error = where("content/" + name, why);
                    return false;
                }
                if (!add(&rEffectAnim::DTI, path, "ean", std::move(e.mAnim))) return false;
                bytes = std::move(e.mList);
            } else if (!w.build(&bytes)) {
                return fail("the effect list does not build");
            }
            if (!add(&rEffectList::DTI, path, "efl", std::move(bytes))) return false;
        } else if (word == "texture") {
            std::string name, text, why;
            if (!(ls >> name)) return fail("texture <path> <texture source>");
            if (!source(name, &text)) return fail("cannot read the source " + name);
            systemtextures::Image image;
            std::vector<u8> bytes;
            if (!systemtextures::build(text, 1, &image, &why)) {
                *error = where("content/" + name, why);
                return false;
            }
            if (!systemtextures::writeTex(image, &bytes)) return fail("the texture does not encode");
            if (!add(&rTexture::DTI, path, "tex", std::move(bytes))) return false;
        } else if (word == "effect2d") {
            std::string name, text, why;
            if (!(ls >> name)) return fail("effect2d <path> <source>");
            if (!source(name, &text)) return fail("cannot read the source " + name);
            std::vector<u8> bytes;
            if (!effect2dsource::build(text, &bytes, &why)) {
                *error = where("content/" + name, why);
                return false;
            }
            if (!add(&rEffect2D::DTI, path, "e2d", std::move(bytes))) return false;
        } else if (word == "course" || word == "nodes") {
            std::string name, text, why;
            if (!(ls >> name)) return fail(word + " <path> <course source>");
            if (!source(name, &text)) return fail("cannot read the source " + name);
            Course course;
            if (!readCourse(text, &course, &why)) {
                *error = where("content/" + name, why);
                return false;
            }
            std::vector<u8> bytes;
            if (word == "course") {
                rQelResourceCourse r;
                rQelResourceCourse::Data& d = r.editData();
                d.mTotal = static_cast<u32>(course.mSquares.size());
                for (u32 a = 0; a < rQelResourceCourse::kAreas; ++a) d.mArea[a] = course.mAreas[a];
                for (u32 i = 0; i < rQelResourceCourse::kSquares; ++i) {
                    const bool placed = i < course.mSquares.size();
                    d.m_sMapPanelData.aePanelId[i] = placed ? course.mSquares[i].mKind : 0;
                    d.m_sMapPanelData.aePanelEv[i] = placed ? course.mSquares[i].mEvent : 0;
                }
                if (!saved(r, &bytes)) return fail("the course does not save");
                if (!add(&rQelResourceCourse::DTI, path, "cse", std::move(bytes))) return false;
            } else {
                rQelResourceNode r;
                for (u32 i = 0; i < course.mSquares.size(); ++i) {
                    const Course::Square& s = course.mSquares[i];
                    r.setSquare(i, vxVector(s.mX, s.mY, s.mZ), s.mAngle, s.mAngle);
                }
                if (!saved(r, &bytes)) return fail("the square positions do not save");
                if (!add(&rQelResourceNode::DTI, path, "nod", std::move(bytes))) return false;
            }
        } else if (word == "boardcamera") {
            std::string name, text, why;
            f32 height, distance;
            if (!(ls >> name >> height >> distance) || !std::isfinite(height) || !std::isfinite(distance))
                return fail("boardcamera <path> <course source> <height> <distance>");
            if (!source(name, &text)) return fail("cannot read the source " + name);
            Course course;
            if (!readCourse(text, &course, &why)) {
                *error = where("content/" + name, why);
                return false;
            }
            // One cut, a frame a square: the eye behind the square the way
            // the course goes and above it, looking at it.
            rCameraListWriter::CutDesc c;
            c.mFrameCount = static_cast<u32>(course.mSquares.size());
            c.mEye.mFormat = nMotion::FORMAT_F32;
            c.mTarget.mFormat = nMotion::FORMAT_F32;
            for (u32 i = 0; i < c.mFrameCount; ++i) {
                const Course::Square& q = course.mSquares[i];
                const f64 a = q.mAngle * 3.141592653589793 / 180.0;
                const VxVector4 eye{q.mX - distance * static_cast<f32>(std::sin(a)), q.mY + height,
                                    q.mZ - distance * static_cast<f32>(std::cos(a)), 0.0f};
                c.mEye.mKeys.push_back({i, eye});
                c.mTarget.mKeys.push_back({i, {q.mX, q.mY, q.mZ, 0.0f}});
            }
            c.mOrientation.mKeys = {{0, {0.0f, 0.0f, 0.0f, 1.0f}}};
            c.mFov.mKeys = {{0, 45.0f}};
            rCameraListWriter w;
            std::vector<u8> bytes;
            if (!w.addCut(&c) || !w.build(&bytes)) return fail("the camera list does not encode");
            if (!add(&rCameraList::DTI, path, "lcm", std::move(bytes))) return false;
        } else if (word == "mini3") {
            rQelMiniGame3 r;
            r.mData = rQelMiniGame3::defaults();
            std::vector<u8> bytes;
            if (!saved(r, &bytes)) return fail("the scene layout does not save");
            if (!add(&rQelMiniGame3::DTI, path, "mg3", std::move(bytes))) return false;
        } else if (word == "mini6") {
            rQelMinigame6 r;
            if (!(ls >> r.mFeverSpeed) || !std::isfinite(r.mFeverSpeed)) return fail("mini6 <path> <fever speed>");
            std::vector<u8> bytes;
            if (!saved(r, &bytes)) return fail("the data does not save");
            if (!add(&rQelMinigame6::DTI, path, "mg6", std::move(bytes))) return false;
        } else {
            return fail("unknown record " + word);
        }
        std::string rest;
        if (ls >> rest) return fail("more values than the record takes");
    }
    if (!endCamera()) return false;
    if (out->mResources.empty()) {
        *error = sceneName + ": a scene without resources";
        return false;
    }
    return true;
}

bool write(const Output& out, const std::string& resourceFolder, std::string* error) {
    namespace fs = std::filesystem;
    auto fileOf = [&](const std::string& path, const std::string& extension) {
        std::string p = path;
        for (char& c : p)
            if (c == '\\') c = '/';
        return fs::path(resourceFolder) / (p + "." + extension);
    };
    auto writeFile = [&](const fs::path& file, const std::vector<u8>& bytes) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) *error = "cannot write " + file.string();
        return static_cast<bool>(f);
    };
    for (const Resource& r : out.mResources)
        if (!writeFile(fileOf(r.mPath, r.mExtension), r.mBytes)) return false;
    if (out.mArchive.empty()) return true;
    rArchiveWriter w(rArchive::MAGIC_ARC);
    for (const Resource& r : out.mResources)
        if (!w.add(r.mClass, r.mPath.c_str(), r.mBytes.data(), static_cast<u32>(r.mBytes.size()))) {
            *error = "the archive refuses " + r.mPath;
            return false;
        }
    std::vector<u8> bytes;
    if (!w.build(&bytes)) {
        *error = "the archive " + out.mArchive + " does not build";
        return false;
    }
    return writeFile(fileOf(out.mArchive, "arc"), bytes);
}

}  // namespace scenecontent
