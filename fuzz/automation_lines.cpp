// The automation harness's lines as a program reads them: arbitrary bytes,
// delivered in pieces, through the line reader and the command and option
// parsers. Every line handed out is within the line limit; a command or an
// option record that is taken writes back to a line that reads the same
// (an on/off value as 0 or 1).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "platform/automation/Protocol.h"

using namespace platform::automation;

namespace {

void checkLine(const std::string& line) {
    if (line.size() > kMaxLine) abort();
    Command command;
    std::string reason;
    if (parseCommand(line, &command, &reason)) {
        Command again;
        std::string text = formatCommand(command);
        text.pop_back();
        if (!parseCommand(text, &again, &reason) || again.mType != command.mType ||
            again.mBenchmarkName != command.mBenchmarkName)
            abort();
    } else if (reason.empty()) {
        abort();
    }
    Option option;
    bool end = false;
    if (parseOptionLine(line, &option, &end, &reason) && !end && option.mType >= TYPE_STRING &&
        option.mType <= TYPE_BOOL) {
        std::string text = formatOptionLine("OPTION", option);
        text.pop_back();
        Option again;
        if (!parseOptionLine(text, &again, &end, &reason) || end || again.mName != option.mName ||
            again.mType != option.mType || again.mText != option.mText ||
            (option.mType == TYPE_BOOL ? (again.mInt != 0) != (option.mInt != 0) : again.mInt != option.mInt))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the size of the pieces the bytes arrive in.
    const size_t piece = 1 + data[0] % 64;
    LineReader reader;
    std::string line;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        reader.push(reinterpret_cast<const char*>(data + at), n);
        for (;;) {
            const LineReader::Result r = reader.next(&line);
            if (r == LineReader::NONE) break;
            if (r == LineReader::LINE) checkLine(line);
        }
    }
    return 0;
}
