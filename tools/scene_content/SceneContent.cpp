/*
 * Turns a scene source into a list of resource bytes and writes that list out as loose files and,
 * when the scene names one, an archive. SceneBuilder walks the records line by line, hands the
 * sources they name to the builder for their kind, and collects the results under class and path.
 * A camera list spans several lines, so its cuts are held back until another record or the end of
 * the scene closes it. The first mistake ends the build. Sources come through the caller's reader,
 * and write() is a separate step on the finished list.
 */
#include "tools/scene_content/SceneContent.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/VxDTI.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/cResource.h"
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
#include "engine/scene/cUnit.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/rCameraListWriter.h"
#include "engine/scene/rGrassWind.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "game/satellite/minigames/rQelMiniGame3.h"
#include "game/satellite/minigames/rQelMinigame6.h"
#include "tools/effect2d_content/Effect2DSource.h"
#include "tools/model_content/ModelContent.h"
#include "tools/scene_content/EffectContent.h"
#include "tools/scene_content/GrassWindSource.h"
#include "tools/system_textures/SystemTextures.h"

namespace scenecontent {
namespace {

// What a resource saves of itself.
bool saved(cResource& resource, std::vector<u8>* out) {
    // The stream grows past its first 4096 bytes as needed; the copy ends at the write position,
    // not at the buffer's size.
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
        // The square's place, and its heading in degrees about y: 0 toward +z, 90 toward +x.
        f32 mX, mY, mZ, mAngle;
    };
    std::vector<Square> mSquares;
};

// Reads a course source; "line N: why" in error.
bool readCourse(const std::string& text, Course* course, std::string* error) {
    std::istringstream in(text);
    std::string line;
    u32 lineNo = 0;
    // Where the next square goes. It carries over from run to run, so a course turns by starting
    // another run; y changes at a start record alone.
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
            // Checked before any square is pushed, so the list never outgrows the resource's
            // table.
            if (course->mSquares.size() + count > rQelResourceCourse::kSquares) return fail("more than 100 squares");
            // Facing the way the run goes, degrees about y.
            const f32 angle = static_cast<f32>(std::atan2(dx, dz) * 180.0 / 3.141592653589793);
            // A square is placed before the step is taken, so the position ends one step past the
            // run: after start 0 0 0, run 3 1 0 0 200 puts squares at z 0, 200 and 400, and the
            // next run begins at z 600.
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

// Resource paths separate folders with single backslashes, have none at either end and are at most
// 63 characters long. write() makes file names of them below the resource folder, where a slash or
// .. would change the folder the file lands in.
bool validPath(const std::string& path) {
    if (path.empty() || path.size() >= 64 || path.front() == '\\' || path.back() == '\\') return false;
    if (path.find('/') != std::string::npos || path.find("..") != std::string::npos) return false;
    return path.find("\\\\") == std::string::npos;
}

// Reads a timeline source into the writer's tracks; "line N: why" in
// error. Units are named; their properties' tracks follow them.
bool readTimeline(const std::string& text, rSchedulerWriter* w, std::string* error) {
    std::istringstream in(text);
    std::string line;
    u32 lineNo = 0;
    std::vector<std::string> units;  // the unit tracks' names, by track
    // Track index of the unit at the same place in units; the two must be pushed together.
    std::vector<u32> unitTrack;
    // Tracks added so far, which is the index the next one takes. It must rise with every
    // addTrack(), or later properties would name the wrong unit.
    u32 tracks = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    // The track of a named unit, or false.
    auto unitOf = [&](const std::string& name, u32* track) {
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i] == name) {
                *track = unitTrack[i];
                return true;
            }
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string word;
        if (!(ls >> word)) continue;
        rSchedulerWriter::TrackDesc t;
        if (word == "unit") {
            std::string name, cls;
            u32 moveLine = 0;
            if (!(ls >> name >> cls >> moveLine)) return fail("unit <name> <class> <move line>");
            const VxDTI* dti = VxDTI::findByName(cls.c_str());
            if (!dti || !dti->isKindOf(&cUnit::DTI)) return fail("no unit class " + cls);
            u32 known = 0;
            if (unitOf(name, &known)) return fail("a second unit " + name);
            t.mKind = rScheduler::KIND_UNIT;
            // For a unit track mArg is the move line; for the property tracks below it is the
            // index of their unit's track. With a unit A, a number on A and a unit B in that
            // order, the tracks are 0, 1 and 2, the number's mArg is 0, and properties of B get 2.
            t.mArg = moveLine;
            t.mName = name;
            t.mElement = dti->getId();
            units.push_back(name);
            unitTrack.push_back(tracks);
        } else if (word == "resource") {
            std::string name, property, cls, path;
            if (!(ls >> name >> property >> cls >> path)) return fail("resource <unit> <property> <class> <path>");
            if (!unitOf(name, &t.mArg)) return fail("no unit " + name + " above");
            const VxDTI* dti = VxDTI::findByName(cls.c_str());
            if (!dti || !dti->isKindOf(&cResource::DTI)) return fail("no resource class " + cls);
            if (!validPath(path)) return fail("not a resource path: " + path);
            t.mKind = rScheduler::KIND_RESOURCE;
            t.mName = property;
            // A constant is a track with a single key at frame 0.
            t.mKeys.push_back(0);
            t.mResources.push_back({dti->getId(), path});
        } else if (word == "number") {
            std::string name, property;
            s32 value = 0;
            if (!(ls >> name >> property >> value)) return fail("number <unit> <property> <value>");
            if (!unitOf(name, &t.mArg)) return fail("no unit " + name + " above");
            t.mKind = rScheduler::KIND_S32;
            t.mName = property;
            t.mKeys.push_back(0);
            u8 b[4];
            std::memcpy(b, &value, 4);
            t.mValues.assign(b, b + 4);
        } else if (word == "vector") {
            // Keys blended from one to the next: <frame> <x> <y> <z> each.
            std::string name, property;
            if (!(ls >> name >> property)) return fail("vector <unit> <property> (<frame> <x> <y> <z>)...");
            if (!unitOf(name, &t.mArg)) return fail("no unit " + name + " above");
            t.mKind = rScheduler::KIND_VECTOR;
            t.mName = property;
            u32 frame = 0;
            // The fourth component stays 0 and is written with the other three, so a key takes 16
            // bytes of values.
            f32 v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            while (ls >> frame) {
                if (!(ls >> v[0] >> v[1] >> v[2]) || !std::isfinite(v[0]) || !std::isfinite(v[1]) ||
                    !std::isfinite(v[2]))
                    return fail("a key is <frame> <x> <y> <z>");
                // Stored keys carry a mode in the top byte, so the last one is masked back to its
                // frame before comparing. An equal frame is refused as well as an earlier one.
                if (frame > 0xffffff || (!t.mKeys.empty() && frame <= (t.mKeys.back() & 0xffffff)))
                    return fail("the keys' frames rise, below 16777216");
                // Frame in the low 24 bits, the blending mode 3 in the top byte: frame 30 becomes
                // 0x0300001E.
                t.mKeys.push_back(frame | 3u << 24);
                for (f32 f : v) {
                    u8 b[4];
                    std::memcpy(b, &f, 4);
                    t.mValues.insert(t.mValues.end(), b, b + 4);
                }
            }
            // Running out of words ends the loop at eof; a word that is no number ends it sooner
            // and is refused.
            if (!ls.eof()) return fail("a key is <frame> <x> <y> <z>");
            if (t.mKeys.empty()) return fail("a vector track without keys");
        } else {
            return fail("unknown record");
        }
        if (!w->addTrack(t)) return fail("the track does not fit the file format");
        ++tracks;
    }
    return true;
}

// Reads a scene source record by record into the resources it makes.
class SceneBuilder {
public:
    // The scene name and the reader are kept by reference, so both must outlive the builder.
    SceneBuilder(const std::string& sceneName, const SourceReader& read, u32 packageStamp, Output* out,
                 std::string* error)
        : mSceneName(sceneName), mRead(read), mPackageStamp(packageStamp), mpOut(out), mpError(error) {}

    bool run(const std::string& scene);

private:
    // Returns false so that a caller can report and leave in one statement. The line told is
    // mLineNo, which endCamera() moves for a while.
    bool fail(const std::string& why) {
        *mpError = mSceneName + ":" + std::to_string(mLineNo) + ": " + why;
        return false;
    }
    // A source's own mistake, told at its own file and line.
    bool failIn(const std::string& name, const std::string& why) {
        *mpError = where("content/" + name, why);
        return false;
    }
    // Class and path together must be new in the scene, so a model and its materials can share a
    // path while a second model there is refused.
    bool add(const VxDTI* dti, const std::string& path, const char* extension, std::vector<u8> bytes) {
        if (!mSeen.insert({dti, path}).second)
            return fail("the " + std::string(dti->getName()) + " " + path + " is made twice");
        mpOut->mResources.push_back({dti, path, extension, std::move(bytes)});
        return true;
    }
    // The source a record names, read.
    bool source(const std::string& name, std::string* text) {
        // An absolute name, or one with .. in it, is refused before the reader is asked. Nothing
        // is reported here; the callers tell the name.
        if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return false;
        return mRead(name, text);
    }
    // The source a record names next on its line, read; false with the
    // record's usage or the unreadable name told.
    bool namedSource(std::istringstream& ls, const std::string& usage, std::string* name, std::string* text) {
        if (!(ls >> *name)) return fail(usage);
        if (!source(*name, text)) return fail("cannot read the source " + *name);
        return true;
    }

    bool endCamera();
    bool cut(std::istringstream& ls);
    // Handlers from here on that are given the line find the record's word and path already taken.
    // They leave surplus words unread for run() to refuse.
    bool record(const std::string& word, const std::string& path, std::istringstream& ls);
    bool modelOrMotions(const std::string& word, const std::string& path, std::istringstream& ls);
    bool timeline(const std::string& path, std::istringstream& ls);
    bool effect(const std::string& path, std::istringstream& ls);
    bool texture(const std::string& path, std::istringstream& ls);
    bool effect2d(const std::string& path, std::istringstream& ls);
    bool grassWind(const std::string& path, std::istringstream& ls);
    bool courseOrNodes(const std::string& word, const std::string& path, std::istringstream& ls);
    bool boardCamera(const std::string& path, std::istringstream& ls);
    bool mini3(const std::string& path);
    bool mini6(const std::string& path, std::istringstream& ls);

    const std::string& mSceneName;
    const SourceReader& mRead;
    u32 mPackageStamp;
    Output* mpOut;
    std::string* mpError;
    u32 mLineNo = 0;
    std::set<std::pair<const VxDTI*, std::string>> mSeen;
    // The camera list being read: its path, its record's line and its cuts.
    std::string mCameraPath;
    u32 mCameraLine = 0;
    std::vector<rCameraListWriter::CutDesc> mCuts;
};

// Clears the output, then adds resources as records are read, so after a failure it can still hold
// what was made before the mistake. A cut has to be handled ahead of endCamera(), or the camera
// would be closed before its first cut.
bool SceneBuilder::run(const std::string& scene) {
    *mpOut = Output{};
    std::istringstream in(scene);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        ++mLineNo;
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string word, path;
        if (!(ls >> word)) continue;
        // Blank and comment lines do not get this far, so an archive record may stand below a
        // heading comment and still be first.
        const bool wasFirst = first;
        first = false;
        if (word == "cut") {
            if (!cut(ls)) return false;
            continue;
        }
        // Any other record ends a camera list.
        if (!endCamera()) return false;
        if (word == "archive") {
            if (!wasFirst) return fail("the archive record comes first");
            if (!(ls >> mpOut->mArchive) || !validPath(mpOut->mArchive)) return fail("archive <path>");
            continue;
        }
        if (!(ls >> path) || !validPath(path)) return fail(word + " <path below 64 characters> ...");
        if (!record(word, path, ls)) return false;
        std::string rest;
        if (ls >> rest) return fail("more values than the record takes");
    }
    // A camera at the end of the scene has no later record to close it.
    if (!endCamera()) return false;
    if (mpOut->mResources.empty()) {
        *mpError = mSceneName + ": a scene without resources";
        return false;
    }
    return true;
}

// A camera is merely opened here and is added by endCamera() once its cuts are known. The other
// known words build and add their resources, or fail, before returning.
bool SceneBuilder::record(const std::string& word, const std::string& path, std::istringstream& ls) {
    if (word == "model" || word == "motions") return modelOrMotions(word, path, ls);
    if (word == "camera") {
        mCameraPath = path;
        mCameraLine = mLineNo;
        return true;
    }
    if (word == "timeline") return timeline(path, ls);
    if (word == "effect") return effect(path, ls);
    if (word == "texture") return texture(path, ls);
    if (word == "effect2d") return effect2d(path, ls);
    if (word == "grasswind") return grassWind(path, ls);
    if (word == "course" || word == "nodes") return courseOrNodes(word, path, ls);
    if (word == "boardcamera") return boardCamera(path, ls);
    if (word == "mini3") return mini3(path);
    if (word == "mini6") return mini6(path, ls);
    return fail("unknown record " + word);
}

bool SceneBuilder::endCamera() {
    // An empty path stands for no open camera; validPath() refuses empty paths, so a real one
    // cannot be mistaken for it.
    if (mCameraPath.empty()) return true;
    const std::string keep = mCameraPath;
    const u32 at = mLineNo;
    mLineNo = mCameraLine;
    mCameraPath.clear();
    if (mCuts.empty()) return fail("a camera list without cuts");
    rCameraListWriter w;
    for (const rCameraListWriter::CutDesc& c : mCuts)
        if (!w.addCut(&c)) return fail("more than 65535 cuts");
    mCuts.clear();
    std::vector<u8> bytes;
    if (!w.build(&bytes)) return fail("the camera list does not encode");
    if (!add(&rCameraList::DTI, keep, "lcm", std::move(bytes))) return false;
    mLineNo = at;
    return true;
}

bool SceneBuilder::cut(std::istringstream& ls) {
    if (mCameraPath.empty()) return fail("a cut follows a camera record");
    rCameraListWriter::CutDesc c;
    f32 e[3], t[3], fov, last[3];
    // The field of view is tested as a negated range, so a NaN would fail too.
    if (!(ls >> c.mFrameCount >> e[0] >> e[1] >> e[2] >> t[0] >> t[1] >> t[2] >> fov) || c.mFrameCount == 0 ||
        c.mFrameCount > 100000 || !(fov > 0 && fov < 180))
        return fail("cut <frames> <eye x y z> <target x y z> <fov 0-180> [<last eye x y z>]");
    std::vector<f32> rest;
    for (f32 v; ls >> v;) rest.push_back(v);
    // Accepts no further values or one whole eye position; stopping before the end of the line
    // means a word that is no number.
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
    // Frames count from 0, so the last eye sits at the count less one: a cut of 60 frames gets
    // keys at 0 and 59. A cut of one frame keeps the first eye alone, since both keys would fall
    // on frame 0.
    if (moves && c.mFrameCount > 1) c.mEye.mKeys.push_back({c.mFrameCount - 1, {last[0], last[1], last[2], 0.0f}});
    // Target, orientation and field of view have one key each, so the eye is all that moves within
    // a cut.
    c.mTarget.mKeys = {{0, {t[0], t[1], t[2], 0.0f}}};
    c.mOrientation.mKeys = {{0, {0.0f, 0.0f, 0.0f, 1.0f}}};
    c.mFov.mKeys = {{0, fov}};
    mCuts.push_back(c);
    return true;
}

// A model source makes two resources at one path, the model and its materials, and the package
// stamp goes into that build alone; a motions source makes one. Mistakes inside the source are
// told in its own file through failIn(), an unreadable source at the scene's line.
bool SceneBuilder::modelOrMotions(const std::string& word, const std::string& path, std::istringstream& ls) {
    std::string name, text, why;
    if (!namedSource(ls, word + " <path> <source>", &name, &text)) return false;
    if (word == "model") {
        modelcontent::Output m;
        if (!modelcontent::build(text, &m, &why, mPackageStamp)) return failIn(name, why);
        return add(&rModel::DTI, path, "mod", std::move(m.mModel)) &&
            add(&rMaterial::DTI, path, "mrl", std::move(m.mMaterials));
    }
    std::vector<u8> bytes;
    if (!modelcontent::buildMotions(text, &bytes, &why)) return failIn(name, why);
    return add(&rMotionList::DTI, path, "lmt", std::move(bytes));
}

// The source is optional: without it the timeline has an end frame and no tracks. The end frame
// has the same 24-bit limit as the keys' frames.
bool SceneBuilder::timeline(const std::string& path, std::istringstream& ls) {
    rSchedulerWriter w;
    if (!(ls >> w.mEndFrame) || w.mEndFrame == 0 || w.mEndFrame > 0xffffff)
        return fail("timeline <path> <end frame 1-16777215> [<timeline source>]");
    std::string name, text, why;
    if (ls >> name) {
        if (!source(name, &text)) return fail("cannot read the source " + name);
        if (!readTimeline(text, &w, &why)) return failIn(name, why);
    }
    std::vector<u8> bytes;
    if (!w.build(&bytes)) return fail("the timeline does not build");
    return add(&rScheduler::DTI, path, "sdl", std::move(bytes));
}

// With a source, effectcontent builds the list and w just holds the frame rate; without one, w
// builds a list from the frame rate alone.
bool SceneBuilder::effect(const std::string& path, std::istringstream& ls) {
    rEffectListWriter w;
    if (!(ls >> w.mBaseFps) || !(w.mBaseFps > 0 && w.mBaseFps <= 240))
        return fail("effect <path> <frame rate 1-240> [<effect source>]");
    std::string name, text, why;
    std::vector<u8> bytes;
    if (ls >> name) {
        // The generators of the source, and their texture animation at the
        // list's own path.
        if (!source(name, &text)) return fail("cannot read the source " + name);
        effectcontent::Output e;
        if (!effectcontent::build(text, w.mBaseFps, path, &e, &why)) return failIn(name, why);
        // The list was built to draw with the animation at this same path, so the two must be
        // added under one path; their classes differ, so add() takes both.
        if (!add(&rEffectAnim::DTI, path, "ean", std::move(e.mAnim))) return false;
        bytes = std::move(e.mList);
    } else if (!w.build(&bytes)) {
        return fail("the effect list does not build");
    }
    return add(&rEffectList::DTI, path, "efl", std::move(bytes));
}

// Two steps with two places to fail: a mistake in the texture source is told in that file, a
// picture that cannot be encoded at the scene's line.
bool SceneBuilder::texture(const std::string& path, std::istringstream& ls) {
    std::string name, text, why;
    if (!namedSource(ls, "texture <path> <texture source>", &name, &text)) return false;
    systemtextures::Image image;
    std::vector<u8> bytes;
    if (!systemtextures::build(text, 1, &image, &why)) return failIn(name, why);
    if (!systemtextures::writeTex(image, &bytes)) return fail("the texture does not encode");
    return add(&rTexture::DTI, path, "tex", std::move(bytes));
}

bool SceneBuilder::effect2d(const std::string& path, std::istringstream& ls) {
    std::string name, text, why;
    if (!namedSource(ls, "effect2d <path> <source>", &name, &text)) return false;
    std::vector<u8> bytes;
    if (!effect2dsource::build(text, &bytes, &why)) return failIn(name, why);
    return add(&rEffect2D::DTI, path, "e2d", std::move(bytes));
}

// A grass-wind error about memory or saving has no line number; where() then gives the file name
// alone.
bool SceneBuilder::grassWind(const std::string& path, std::istringstream& ls) {
    std::string name, text, why;
    if (!namedSource(ls, "grasswind <path> <source>", &name, &text)) return false;
    std::vector<u8> bytes;
    if (!grasswindsource::build(text, &bytes, &why)) return failIn(name, why);
    return add(&rGrassWind::DTI, path, "grw", std::move(bytes));
}

// Both words read the same course format: course keeps the areas, kinds and events, nodes the
// positions and headings. Made from one source, the two number their squares alike, in the order
// the runs lay them.
bool SceneBuilder::courseOrNodes(const std::string& word, const std::string& path, std::istringstream& ls) {
    std::string name, text, why;
    if (!namedSource(ls, word + " <path> <course source>", &name, &text)) return false;
    Course course;
    if (!readCourse(text, &course, &why)) return failIn(name, why);
    std::vector<u8> bytes;
    if (word == "course") {
        rQelResourceCourse r;
        rQelResourceCourse::Data& d = r.editData();
        d.mTotal = static_cast<u32>(course.mSquares.size());
        for (u32 a = 0; a < rQelResourceCourse::kAreas; ++a) d.mArea[a] = course.mAreas[a];
        // Entries past the last placed square are written too, with kind 0 and event 0.
        for (u32 i = 0; i < rQelResourceCourse::kSquares; ++i) {
            const bool placed = i < course.mSquares.size();
            d.m_sMapPanelData.aePanelId[i] = placed ? course.mSquares[i].mKind : 0;
            d.m_sMapPanelData.aePanelEv[i] = placed ? course.mSquares[i].mEvent : 0;
        }
        if (!saved(r, &bytes)) return fail("the course does not save");
        return add(&rQelResourceCourse::DTI, path, "cse", std::move(bytes));
    }
    rQelResourceNode r;
    for (u32 i = 0; i < course.mSquares.size(); ++i) {
        const Course::Square& s = course.mSquares[i];
        r.setSquare(i, vxVector(s.mX, s.mY, s.mZ), s.mAngle, s.mAngle);
    }
    if (!saved(r, &bytes)) return fail("the square positions do not save");
    return add(&rQelResourceNode::DTI, path, "nod", std::move(bytes));
}

// Reads the same format as course and nodes, so with one source for all three, frame i of the
// camera looks at square i.
bool SceneBuilder::boardCamera(const std::string& path, std::istringstream& ls) {
    std::string name, text, why;
    f32 height, distance;
    if (!(ls >> name >> height >> distance) || !std::isfinite(height) || !std::isfinite(distance))
        return fail("boardcamera <path> <course source> <height> <distance>");
    if (!source(name, &text)) return fail("cannot read the source " + name);
    Course course;
    if (!readCourse(text, &course, &why)) return failIn(name, why);
    // One cut, a frame a square: the eye behind the square the way the
    // course goes and above it, looking at it.
    rCameraListWriter::CutDesc c;
    // At least 1, as readCourse() refuses a course without squares.
    c.mFrameCount = static_cast<u32>(course.mSquares.size());
    c.mEye.mFormat = nMotion::FORMAT_F32;
    c.mTarget.mFormat = nMotion::FORMAT_F32;
    for (u32 i = 0; i < c.mFrameCount; ++i) {
        const Course::Square& q = course.mSquares[i];
        // Back to radians, then a step of distance against the heading: a square at 1000 0 0 with
        // heading 90, height 200 and distance 300 puts the eye at about 700 200 0.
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
    return add(&rCameraList::DTI, path, "lcm", std::move(bytes));
}

// Saves the resource's default data; the record takes nothing beyond its path.
bool SceneBuilder::mini3(const std::string& path) {
    rQelMiniGame3 r;
    r.mData = rQelMiniGame3::defaults();
    std::vector<u8> bytes;
    if (!saved(r, &bytes)) return fail("the scene layout does not save");
    return add(&rQelMiniGame3::DTI, path, "mg3", std::move(bytes));
}

// The fever speed is the one value set; the rest is saved as the resource is constructed.
bool SceneBuilder::mini6(const std::string& path, std::istringstream& ls) {
    rQelMinigame6 r;
    if (!(ls >> r.mFeverSpeed) || !std::isfinite(r.mFeverSpeed)) return fail("mini6 <path> <fever speed>");
    std::vector<u8> bytes;
    if (!saved(r, &bytes)) return fail("the data does not save");
    return add(&rQelMinigame6::DTI, path, "mg6", std::move(bytes));
}

}  // namespace

bool build(const std::string& scene, const std::string& sceneName, const SourceReader& read, u32 packageStamp,
           Output* out, std::string* error) {
    return SceneBuilder(sceneName, read, packageStamp, out, error).run(scene);
}

// Writes the loose files first, then the archive of the same resources if the scene named one.
// Nothing is undone on failure: files already written stay.
bool write(const Output& out, const std::string& resourceFolder, std::string* error, const std::string& archiveFile) {
    namespace fs = std::filesystem;
    // A path scene\opening with extension sdl becomes scene/opening.sdl below the resource folder.
    // The extension is appended as text, so a dot inside the path is kept.
    auto fileOf = [&](const std::string& path, const std::string& extension) {
        std::string p = path;
        for (char& c : p)
            if (c == '\\') c = '/';
        return fs::path(resourceFolder) / (p + "." + extension);
    };
    auto writeFile = [&](const fs::path& file, const std::vector<u8>& bytes) {
        // Taking ec keeps a failure here from throwing. It is not looked at, because with the
        // folder missing the open fails, the write does nothing and f tells it.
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
    // Entries go in under class and backslash path, in the order the scene made them; the
    // extension matters to loose files alone.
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
    // A given archiveFile replaces the place derived from the archive's path; the loose files stay
    // where they are.
    return writeFile(archiveFile.empty() ? fileOf(out.mArchive, "arc") : fs::path(archiveFile), bytes);
}

}  // namespace scenecontent
