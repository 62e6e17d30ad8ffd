#pragma once
// What the dice-game tests share: the board files as bytes and a resource
// folder that serves them by path.

#include <string>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/rScheduler.h"
#include "engine/model/rModelWriter.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "testing/TempTree.h"

namespace dice_test {

// The bytes `save` writes for the resource.
inline std::string saved(cResource& r) {
    VxMemoryStream out;
    if (!r.save(&out)) return {};
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), out.tell());
}

// Loads a resource from bytes; false when it refuses them.
inline bool loadBytes(cResource& r, const std::string& bytes) {
    std::string copy = bytes;
    VxMemoryStream in(copy.data(), static_cast<u32>(copy.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

// A course of the given area sizes: square kinds from `kinds` (by square;
// the rest plain, square 0 without a panel), event codes from `events`.
struct CourseDesc {
    u32 mArea[4] = {25, 25, 25, 25};
    std::vector<std::pair<u32, s32>> mKinds;
    std::vector<std::pair<u32, s32>> mEvents;
};

inline void fillCourse(rQelResourceCourse& c, const CourseDesc& d) {
    c.setDefaults();
    auto& data = c.editData();
    for (u32 i = 0; i < 4; ++i) data.mArea[i] = d.mArea[i];
    for (auto [sq, k] : d.mKinds) data.m_sMapPanelData.aePanelId[sq] = k;
    for (auto [sq, e] : d.mEvents) data.m_sMapPanelData.aePanelEv[sq] = e;
}

// A node file whose square i stands at (i, 2i, 3i) facing i and 2i degrees.
inline void fillNodes(rQelResourceNode& n) {
    for (u32 i = 0; i < 100; ++i) {
        const f32 f = static_cast<f32>(i);
        n.setSquare(i, vxVector(f, 2 * f, 3 * f), f, 2 * f);
    }
}

// A resource folder with the board files under their game paths.
class BoardFolder {
public:
    static constexpr const char* kCourse = "st\\sugo\\prog\\course01";
    static constexpr const char* kNode = "st\\sugo\\prog\\node01";

    BoardFolder() { mResources.setRootDirectory(mTree.root().c_str()); }
    void put(const std::string& path, const char* ext, const std::string& bytes) {
        std::string file = path;
        for (char& ch : file)
            if (ch == '\\') ch = '/';
        for (const char* folder : {"nativeDX11/", "resource/"}) mTree.write(folder + file + "." + ext, bytes);
    }
    void putCourse(const CourseDesc& d) {
        rQelResourceCourse c;
        fillCourse(c, d);
        put(kCourse, "cse", saved(c));
    }
    void putNodes() {
        rQelResourceNode n;
        fillNodes(n);
        put(kNode, "nod", saved(n));
    }
    // An empty model under the path.
    void putModel(const std::string& path) {
        std::vector<u8> bytes;
        rModelWriter().build(&bytes);
        put(path, "mod", std::string(bytes.begin(), bytes.end()));
    }
    // The models of the square markers and the blocks.
    void putBoardModels() {
        for (const char* m : {"chr\\obj\\sugorokumus\\mass_lucky", "chr\\obj\\sugorokumus\\mass_block",
                              "chr\\obj\\sugorokumus\\mass_hazure", "chr\\obj\\block\\mod\\block"})
            putModel(m);
    }
    // A timeline without tracks that ends at the frame.
    void putTimeline(const std::string& path, u32 endFrame) {
        std::string bytes(25, '\0');
        u8* p = reinterpret_cast<u8*>(bytes.data());
        writeLE32(p, rScheduler::kMagic);
        writeLE16(p + 4, 22);
        writeLE32(p + 12, endFrame);
        writeLE32(p + 20, 24);
        put(path, "sdl", bytes);
    }
    sResource& resources() { return mResources; }

private:
    testing_fs::TempTree mTree;
    sResource mResources;
};

}  // namespace dice_test

#include "engine/scene/sUnit.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/state/cQelDataSatellite.h"

namespace dice_test {

// A seat of its own for both parities, a unit manager and the board
// folder; the seat override is taken back at the end.
class DiceSeatFixture {
public:
    DiceSeatFixture() { QelDiceSeat::setOverride(&mSeat, &mSeat); }
    ~DiceSeatFixture() {
        mUnits.deleteAllUnits();
        QelDiceSeat::setOverride(nullptr, nullptr);
    }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }

    cQelDataSatellite mSeat;
    sUnit mUnits{16, 64};
    BoardFolder mBoard;
};

}  // namespace dice_test
