/*
 * Exercises the line reader, the parsers and formatters, and then the kit, first alone and then
 * against a harness on a Unix-domain socket. The parser tests walk tables of lines and format most
 * accepted records again to compare them with the input, so a change to one direction shows up
 * against the other. The kit tests capture standard error where a message is expected and keep
 * their socket paths in a temporary directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/Harness.h"
#include "platform/automation/Kit.h"
#include "platform/automation/Protocol.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

using namespace platform::automation;
using testing_wait::kPatienceMs;

TEST(AutomationLineReaderTest, LinesAcrossPiecesOverlongLinesAndCarriageReturns) {
    LineReader reader;
    std::string line;
    reader.push("RU", 2);
    EXPECT_EQ(reader.next(&line), LineReader::NONE);
    // Completes "RUN" and leaves "EX" pending, which the long piece below then joins: 2 + 1034
    // bytes without a break.
    reader.push("N\r\nEX", 5);
    ASSERT_EQ(reader.next(&line), LineReader::LINE);
    EXPECT_EQ(line, "RUN");
    EXPECT_EQ(reader.next(&line), LineReader::NONE);

    // An overlong line is reported once and dropped up to its end, even when
    // its end comes later.
    const std::string longPart(kMaxLine + 10, 'x');
    reader.push(longPart.data(), longPart.size());
    EXPECT_EQ(reader.next(&line), LineReader::OVERLONG);
    EXPECT_EQ(reader.next(&line), LineReader::NONE);
    reader.push("yyy\nRUN\n", 8);
    ASSERT_EQ(reader.next(&line), LineReader::LINE);
    EXPECT_EQ(line, "RUN");

    // A line of exactly the limit is taken; one byte more is not.
    for (size_t n : {kMaxLine, kMaxLine + 1}) {
        LineReader r;
        const std::string text = std::string(n, 'a') + "\n";
        // The break arrives together with the text here, so 1025 bytes are refused by their length
        // and not through the skipping state used above.
        r.push(text.data(), text.size());
        EXPECT_EQ(r.next(&line), n == kMaxLine ? LineReader::LINE : LineReader::OVERLONG) << n;
    }
}

TEST(AutomationProtocolTest, CommandsAreTakenOnlyInTheirExactForm) {
    struct Case {
        std::string line;
        bool ok;
        uint32_t type;
        const char* name;
    };
    // The length 17 makes the string keep its zero byte and the "b" after it; without it the text
    // would end at "a" and be accepted. A null name skips the name check for the 255-byte name,
    // which the comparison of the formatted line covers.
    const Case cases[] = {
        {"EXIT", true, CMD_EXIT, ""},
        {"RUN", true, CMD_RUN, ""},
        {"GET_ALL_OPTIONS", true, CMD_GET_ALL_OPTIONS, ""},
        {"GET_CURRENT_OPTIONS", true, CMD_GET_CURRENT_OPTIONS, ""},
        {"SET_OPTIONS", true, CMD_SET_OPTIONS, ""},
        {"GET_BENCHMARKS", true, CMD_GET_BENCHMARKS, ""},
        {"RUN_BENCHMARK\tCity night", true, CMD_RUN_BENCHMARK, "City night"},
        {"RUN_BENCHMARK\t", true, CMD_RUN_BENCHMARK, ""},
        {"RUN_BENCHMARK", false, 0, ""},
        {"RUN\textra", false, 0, ""},
        {"run", false, 0, ""},
        {"", false, 0, ""},
        {std::string("RUN_BENCHMARK\ta\0b", 17), false, 0, ""},
        {"RUN_BENCHMARK\t" + std::string(kMaxName + 1, 'n'), false, 0, ""},
        {"RUN_BENCHMARK\t" + std::string(kMaxName, 'n'), true, CMD_RUN_BENCHMARK, nullptr},
    };
    for (const Case& c : cases) {
        Command command;
        std::string reason;
        EXPECT_EQ(parseCommand(c.line, &command, &reason), c.ok) << c.line;
        if (!c.ok) {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        EXPECT_EQ(command.mType, c.type) << c.line;
        if (c.name) {
            EXPECT_EQ(command.mBenchmarkName, c.name);
        }
        // Holds because an accepted name is within kMaxName and has no control characters, so
        // formatField changes nothing.
        EXPECT_EQ(formatCommand(command), c.line + "\n");
    }
}

TEST(AutomationProtocolTest, OptionRecordsCheckTheirValueByType) {
    struct Case {
        const char* line;
        bool ok;
        bool end;
        uint32_t type;
    };
    // The long row of nines overflows a 64-bit integer and fails through errno. The last line uses
    // blanks, which do not separate, so it is a single field.
    const Case cases[] = {
        {"END", true, true, 0},
        {"OPTION\tMode\t4\tHigh", true, false, TYPE_ENUM},
        {"OPTION\tLevel\t2\t-7", true, false, TYPE_INT},
        {"OPTION\tScale\t3\t1.25", true, false, TYPE_FLOAT},
        {"OPTION\tVSYNC\t5\t1", true, false, TYPE_BOOL},
        {"OPTION\tOdd\t9\twhatever", true, false, 9},  // unknown types pass; the program ignores them
        {"OPTION\tLevel\t2\t1x", false, false, 0},
        {"OPTION\tLevel\t2\t99999999999999999999", false, false, 0},
        {"OPTION\tScale\t3\tnan", false, false, 0},
        {"OPTION\tScale\t3\tinf", false, false, 0},
        {"OPTION\tLevel\t-1\t1", false, false, 0},
        {"OPTION\tLevel\t2", false, false, 0},
        {"OPTION Level 2 1", false, false, 0},
    };
    for (const Case& c : cases) {
        Option o;
        bool end = false;
        std::string reason;
        EXPECT_EQ(parseOptionLine(c.line, &o, &end, &reason), c.ok) << c.line;
        EXPECT_EQ(end, c.end) << c.line;
        if (c.ok && !c.end) {
            EXPECT_EQ(o.mType, c.type) << c.line;
            // Type 9 is left out: its value text is not kept, so the line would come back with an
            // empty last field.
            if (c.type <= TYPE_BOOL) {
                EXPECT_EQ(formatOptionLine("OPTION", o), std::string(c.line) + "\n");
            }
        }
    }
}

TEST(AutomationProtocolTest, WrittenNamesLoseTheirSeparators) {
    Option o;
    o.mName = "a\tb\nc";
    o.mType = TYPE_BOOL;
    EXPECT_EQ(formatOption(o), "OPTION\ta b c\t5\n");
    // 275 bytes are cut to 255, so the whole line is 10 + 255 = 265 bytes long.
    o.mName = std::string(kMaxName + 20, 'q');
    EXPECT_EQ(formatOption(o).size(), std::string("OPTION\t\t5\n").size() + kMaxName);
}

TEST(AutomationKitTest, KitThatIsNotStartedDoesNothing) {
    Kit kit;
    testing::internal::CaptureStderr();
    // Without a connection the answer is EXIT, so a program that loops until EXIT ends.
    EXPECT_EQ(kit.getNextCommand().mType, static_cast<uint32_t>(CMD_EXIT));
    Option o;
    EXPECT_FALSE(kit.getNextOption(&o));
    kit.addBenchmark("x");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR: automation not initialized."), std::string::npos) << log;
}

TEST(AutomationKitTest, InitRefusesStringsThatNameNoHarness) {
    testing_fs::TempTree tree;
    // 200 bytes are more than a Unix-domain socket address holds (108 on Linux), and nobody
    // listens at the last path.
    for (const std::string& s : {std::string(), std::string(200, 'p'), tree.path("nobody.sock")}) {
        Kit kit;
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(kit.init(s.c_str(), &error)) << s;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(log, "ERROR: " + error + "\n");
        EXPECT_FALSE(kit.isInitialized());
    }
}

TEST(AutomationKitTest, KitAndHarnessTalkOverTheSocket) {
    testing_fs::TempTree tree;
    Harness harness;
    ASSERT_TRUE(harness.listen(tree.path("a.sock")));
    Kit kit;
    // One thread plays both ends: the listening socket queues the connection, so init can return
    // before accept is called.
    ASSERT_TRUE(kit.init(tree.path("a.sock").c_str()));
    ASSERT_TRUE(harness.accept(kPatienceMs));

    Option setting;
    setting.mName = "Level";
    setting.mType = TYPE_INT;
    setting.mInt = 3;
    // The three lines wait in the socket until the kit reads them, so no second thread is needed.
    ASSERT_TRUE(harness.sendCommand(Command{CMD_SET_OPTIONS, ""}));
    ASSERT_TRUE(harness.sendOption(setting));
    ASSERT_TRUE(harness.sendEnd());
    EXPECT_EQ(kit.getNextCommand().mType, static_cast<uint32_t>(CMD_SET_OPTIONS));
    Option got;
    ASSERT_TRUE(kit.getNextOption(&got));
    EXPECT_EQ(got.mName, "Level");
    EXPECT_EQ(got.mInt, 3);
    EXPECT_FALSE(kit.getNextOption(&got));

    kit.startBenchmark();
    kit.addFrameValue(0.5);
    Option result;
    result.mName = "AvgFPS";
    result.mType = TYPE_FLOAT;
    result.mFloat = 59.5;
    kit.addResultValue(result);
    kit.endBenchmark();
    kit.signal(1, "Benchmark jump failed.");
    // Ends the connection, so that the reading loop below stops at its end; lines already sent can
    // still be read.
    kit.shutdown();
    std::vector<std::string> lines;
    // READY went out ahead of the benchmark lines, so no line is collected before it.
    EXPECT_TRUE(harness.readUntilReady(&lines, kPatienceMs));
    EXPECT_TRUE(lines.empty());
    std::string line;
    while (harness.readLine(&line, kPatienceMs)) lines.push_back(line);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"BENCHMARK_START", "FRAME\t0.5", "RESULT\tAvgFPS\t3\t59.5", "BENCHMARK_END",
                                        "SIGNAL\t1\tBenchmark jump failed."}));
}
