// The board files of the dice game: what they read and write, what they
// refuse, and how the game finds them by path.

#include <gtest/gtest.h>

#include "engine/base/VxBytes.h"
#include "engine/core/VxSerializer.h"
#include "game/common/rQelMapInitialPosition.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// Takes the bytes by value, so the caller's copy stays whole and one good file can serve many
// broken cases. The offset is not checked: four bytes must remain after it.
std::string withWord(std::string bytes, u32 offset, u32 value) {
    writeLE32(reinterpret_cast<u8*>(bytes.data()) + offset, value);
    return bytes;
}

// Compares the whole data block with that of a new object, so a single field left over from a
// refused or unloaded file is enough to fail.
bool isDefaultCourse(const rQelResourceCourse& c) {
    rQelResourceCourse fresh;
    return memcmp(&c.getData(), &fresh.getData(), sizeof(rQelResourceCourse::Data)) == 0;
}

}  // namespace

TEST(DiceFiles, CourseReadsBackWhatItWrote) {
    rQelResourceCourse c;
    CourseDesc d;
    d.mArea[0] = 20;
    d.mArea[3] = 30;
    // Each pair is a square and its value. Kinds and events are separate tables, so square 7 can
    // have an event without a kind being listed for it.
    d.mKinds = {{5, 3}, {30, 4}, {31, 0}};
    d.mEvents = {{30, 4}, {7, 2}};
    fillCourse(c, d);
    const std::string bytes = saved(c);
    // The 8 bytes before the block are the head: the magic word at offset 0 and the version at
    // offset 4.
    ASSERT_EQ(bytes.size(), 8u + rQelResourceCourse::kBlockSize);
    // Stored low byte first, this word is the letters CSE followed by a zero byte.
    EXPECT_EQ(readLE32(reinterpret_cast<const u8*>(bytes.data())), 0x00455343u);
    // The kinds start 32 bytes into the block with four bytes a square, so square 5 lies at 8 + 32
    // + 20 = 60. The events follow after 100 squares, at 32 + 400 = 432.
    EXPECT_EQ(readLE32(reinterpret_cast<const u8*>(bytes.data()) + 8 + 32 + 4 * 5), 3u);
    EXPECT_EQ(readLE32(reinterpret_cast<const u8*>(bytes.data()) + 8 + 432 + 4 * 7), 2u);

    rQelResourceCourse back;
    ASSERT_TRUE(loadBytes(back, bytes));
    EXPECT_EQ(back.getArea1Squares(), 20u);
    EXPECT_EQ(back.getArea2Squares(), 25u);
    EXPECT_EQ(back.getArea4Squares(), 30u);
    EXPECT_EQ(back.getPanelId(5), 3);
    EXPECT_EQ(back.getPanelId(30), 4);
    EXPECT_EQ(back.getPanelId(31), 0);
    EXPECT_EQ(back.getPanelId(0), 0);
    EXPECT_EQ(back.getPanelId(99), 1);
    EXPECT_EQ(back.getPanelId(50), 2);
    EXPECT_EQ(back.getPanelEvent(30), 4);
    EXPECT_EQ(back.getPanelEvent(7), 2);
    // Square 100 is one past the last and reads as 0 instead of reaching beyond the table.
    EXPECT_EQ(back.getPanelId(100), 0);

    // The capacity is the total, whatever the file stores.
    ASSERT_TRUE(loadBytes(back, withWord(bytes, 8, 80)));
    EXPECT_EQ(back.getStoredTotal(), 80u);
    EXPECT_EQ(back.getTotalSquares(), 100u);

    // Unloading puts the defaults back.
    back.unload();
    EXPECT_TRUE(isDefaultCourse(back));
}

TEST(DiceFiles, NodeAndCameraReadBackWhatTheyWrote) {
    rQelResourceNode n;
    fillNodes(n);
    rQelResourceNode nodeBack;
    ASSERT_TRUE(loadBytes(nodeBack, saved(n)));
    // The filled nodes follow their index: y is twice and z three times the node number, and the
    // arrival angle is twice the move angle. An entry read from the wrong place would therefore
    // show.
    EXPECT_FLOAT_EQ(nodeBack.getPosition(7).y, 14.0f);
    EXPECT_FLOAT_EQ(nodeBack.getPosition(7).z, 21.0f);
    EXPECT_FLOAT_EQ(nodeBack.getMoveAngle(99), 99.0f);
    EXPECT_FLOAT_EQ(nodeBack.getArriveAngle(99), 198.0f);
    EXPECT_FLOAT_EQ(nodeBack.getPosition(100).x, 0.0f);

    // A stored w is not kept.
    std::string bytes = saved(n);
    const f32 one = 1.0f;
    // Positions take 16 bytes each with w last, so the w of node 3 lies at 8 + 48 + 12 = 68.
    memcpy(bytes.data() + 8 + 16 * 3 + 12, &one, 4);
    ASSERT_TRUE(loadBytes(nodeBack, bytes));
    EXPECT_EQ(nodeBack.getPosition(3).w, 0.0f);
    nodeBack.unload();
    EXPECT_EQ(nodeBack.getPosition(7).y, 0.0f);
    EXPECT_EQ(nodeBack.getMoveAngle(99), 0.0f);

    rQelResourceCamera cam;
    cam.setSquare(42, vxVector(1, 2, 3), vxVector(4, 5, 6));
    const std::string camBytes = saved(cam);
    ASSERT_EQ(camBytes.size(), 8u + rQelResourceCamera::kBlockSize);
    rQelResourceCamera camBack;
    ASSERT_TRUE(loadBytes(camBack, camBytes));
    EXPECT_FLOAT_EQ(camBack.getCameraPosition(42).z, 3.0f);
    EXPECT_FLOAT_EQ(camBack.getTargetPosition(42).x, 4.0f);
    // Only square 42 was set, so its neighbour must still be zero; a table shifted by one entry
    // would fail here.
    EXPECT_FLOAT_EQ(camBack.getTargetPosition(41).x, 0.0f);
}

TEST(DiceFiles, BrokenFilesAreRefusedAndLeaveTheDefaults) {
    rQelResourceCourse good;
    CourseDesc d;
    d.mArea[0] = 10;
    d.mKinds = {{4, 3}};
    fillCourse(good, d);
    const std::string course = saved(good);
    rQelResourceNode node;
    fillNodes(node);
    const std::string nodes = saved(node);

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case spoils one thing in a file that would otherwise load. The 8-byte case has a full
    // head without a block, while the 6-byte case ends inside the version word.
    const Case courseCases[] = {
        {"empty", ""},
        {"head only", course.substr(0, 8)},
        {"short head", course.substr(0, 6)},
        {"block one byte short", course.substr(0, course.size() - 1)},
        {"version 2", withWord(course, 4, 2)},
        {"version 0", withWord(course, 4, 0)},
        {"node magic", withWord(course, 0, rQelResourceNode::kMagic)},
        {"lower-case magic", withWord(course, 0, 0x00657363)},
    };
    for (const Case& c : courseCases) {
        // A new object for each case keeps the result of one load from hiding what the next one
        // does.
        rQelResourceCourse r;
        EXPECT_FALSE(loadBytes(r, c.bytes)) << c.what;
        EXPECT_TRUE(isDefaultCourse(r)) << c.what;
    }
    const Case nodeCases[] = {
        {"course bytes", course},
        {"block one byte short", nodes.substr(0, nodes.size() - 1)},
        {"version 2", withWord(nodes, 4, 2)},
    };
    for (const Case& c : nodeCases) {
        rQelResourceNode r;
        EXPECT_FALSE(loadBytes(r, c.bytes)) << c.what;
        EXPECT_EQ(r.getPosition(9).x, 0.0f) << c.what;
    }
    rQelResourceCamera cam;
    EXPECT_FALSE(loadBytes(cam, nodes)) << "node bytes";
    // A longer file than its block is read up to the block.
    rQelResourceCourse longer;
    // The four extra bytes after the block are ignored, so only a file that is too short is
    // refused for its length.
    EXPECT_TRUE(loadBytes(longer, course + "tail"));
    EXPECT_EQ(longer.getPanelId(4), 3);
}

TEST(DiceFiles, TheGameFindsThemByPath) {
    BoardFolder folder;
    CourseDesc d;
    d.mKinds = {{12, 4}};
    folder.putCourse(d);
    folder.putNodes();
    auto* c = static_cast<rQelResourceCourse*>(
        folder.resources().getResource(&rQelResourceCourse::DTI, BoardFolder::kCourse, sResource::REQ_LOAD_NOW));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getPanelId(12), 4);
    // Each resource obtained from the manager is released by the test once it has been checked.
    c->release();
    auto* n = static_cast<rQelResourceNode*>(
        folder.resources().getResource(&rQelResourceNode::DTI, BoardFolder::kNode, sResource::REQ_LOAD_NOW));
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->getPosition(2).x, 2.0f);
    n->release();
    EXPECT_EQ(folder.resources().getResource(&rQelResourceCamera::DTI, "st\\sugo\\map1\\none", sResource::REQ_LOAD_NOW),
              nullptr);
    // Bytes of another file under the course's name are refused.
    folder.put("st\\sugo\\prog\\course02", "cse", std::string(40, 'x'));
    EXPECT_EQ(
        folder.resources().getResource(&rQelResourceCourse::DTI, "st\\sugo\\prog\\course02", sResource::REQ_LOAD_NOW),
        nullptr);
}

TEST(DiceFiles, StartPositionTable) {
    rQelMapInitialPosition table;
    table.add(1, 40);
    table.add(0, 25);  // empty entry: not counted
    table.add(12, 35);
    // 40 + 35 = 75. The entry at position 0 is left out of this sum but still takes a place in the
    // table, so the count read back is 3.
    EXPECT_EQ(table.getTotalProbability(), 75u);
    const std::string bytes = saved(table);
    ASSERT_FALSE(bytes.empty());

    rQelMapInitialPosition back;
    // An entry is already there before the load, so a load that appended instead of replacing
    // would give a count of 4.
    back.add(9, 9);
    ASSERT_TRUE(loadBytes(back, bytes));
    ASSERT_EQ(back.getCount(), 3u);
    EXPECT_EQ(back.getMapPosition(2), 12);
    EXPECT_EQ(back.getProbability(0), 40);
    EXPECT_EQ(back.getTotalProbability(), 75u);
    EXPECT_EQ(back.getMapPosition(3), 0);
    EXPECT_EQ(back.getProbability(99), 0);

    // Another format id, or a file cut short, is refused and changes nothing.
    VxMemoryStream other;
    VxSerializer s;
    // The same table is saved under format id 2, so nothing but the id makes it unacceptable.
    ASSERT_TRUE(s.saveBinary(&other, 2, &table, VxSerializer::MODE_ALL));
    // The length is passed explicitly because binary data may contain zero bytes, at which a plain
    // C string would end.
    const std::string otherBytes(reinterpret_cast<const char*>(other.getBuffer()), other.tell());
    for (const std::string& bad : {otherBytes, bytes.substr(0, bytes.size() - 3), std::string("QDT")}) {
        EXPECT_FALSE(loadBytes(back, bad));
        // A refused load keeps the three entries read earlier; this table is not emptied first.
        EXPECT_EQ(back.getCount(), 3u);
    }
    back.unload();
    EXPECT_EQ(back.getCount(), 0u);
}
