/*
 * Turns a text into mono 16-bit samples by running the synthesizer as a child process that writes
 * a WAV file, then parsing that file. speak checks with onPath that the program exists, exchanges
 * text, sound and log with the child through a fresh temporary folder, and hands the WAV bytes to
 * readPcmWav. The caller's Speech is replaced only on success; a failure leaves it alone and sets
 * the error text.
 */
#include "tools/sound_content/Speech.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace sound_content {

namespace {

// Assembles a little-endian number of up to four bytes: 44 AC 00 00 (hex) gives 44100. It checks
// no bounds, so the caller must know that at + bytes lies within b.
u32 le(const std::vector<u8>& b, size_t at, u32 bytes) {
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i) v |= static_cast<u32>(b[at + i]) << (8 * i);
    return v;
}

bool onPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t from = 0;
    // The last entry has no colon after it, so its end becomes dirs.size() and from then steps one
    // past that, which ends the loop.
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const std::string dir = dirs.substr(from, to - from);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

}  // namespace

// Walks the chunks after the 12-byte header until the data chunk. On false, out may already hold a
// rate, which is why speak passes a local Speech.
bool readPcmWav(const std::vector<u8>& b, Speech* out) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    u32 channels = 0, bits = 0, tag = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const u32 size = le(b, at + 4, 4);
        const size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && body + 16 <= b.size()) {
            tag = le(b, body, 2);
            channels = le(b, body + 2, 2);
            out->mRate = le(b, body + 4, 4);
            bits = le(b, body + 14, 2);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // tag is still 0 if no format chunk came first, so data ahead of its format is refused
            // too.
            if (tag != 1 || channels != 1 || bits != 16 || out->mRate == 0) return false;
            // A synthesizer writing to a pipe leaves the size open: the data
            // runs to the end of the file.
            const size_t bytes = std::min<size_t>(size, b.size() - body) / 2 * 2;
            out->mSamples.resize(bytes / 2);
            for (size_t i = 0; i < out->mSamples.size(); ++i)
                out->mSamples[i] = static_cast<s16>(le(b, body + 2 * i, 2));
            return true;
        }
        if (size > b.size() - body) return false;
        // Chunks are padded to an even length: a size of 5 moves on by 6.
        at = body + size + (size & 1u);
    }
    return false;
}

bool speak(const std::string& program, const std::string& voice, const std::string& text, Speech* out,
           std::string* error) {
    if (!onPath(program)) {
        *error = "the speech synthesizer " + program +
            " is not installed (Debian package espeak-ng; scripts/test installs it)";
        return false;
    }
    // An array and not a literal pointer, since mkdtemp writes the chosen name over the X's.
    char folder[] = "/tmp/sound_content_XXXXXX";
    if (!mkdtemp(folder)) {
        *error = "cannot make a temporary folder for the speech synthesizer";
        return false;
    }
    const std::string in = std::string(folder) + "/text.txt", wav = std::string(folder) + "/speech.wav",
                      log = std::string(folder) + "/log.txt";
    // The block below closes the stream, so the text is flushed to disk before the child opens it.
    bool ok = false;
    {
        std::ofstream t(in, std::ios::binary);
        t << text;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of descriptor 1, so that error output lands in the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {program, "-v", voice, "-s", "165", "-f", in, "-w", wav};
    // These pointers reach into the strings of args, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number itself, hence strerror(spawned) below.
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0) {
        *error = "cannot start the speech synthesizer " + program + ": " + std::strerror(spawned);
    } else if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream l(log);
        std::string said((std::istreambuf_iterator<char>(l)), std::istreambuf_iterator<char>());
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        *error = "the speech synthesizer refuses the text" + (said.empty() ? std::string() : " (" + said + ")");
    } else {
        std::ifstream w(wav, std::ios::binary);
        const std::vector<u8> bytes((std::istreambuf_iterator<char>(w)), std::istreambuf_iterator<char>());
        Speech speech;
        s32 peak = 0;
        if (readPcmWav(bytes, &speech))
            for (s16 s : speech.mSamples) peak = std::max(peak, std::abs(static_cast<s32>(s)));
        // Also covers a missing or unreadable WAV, since readPcmWav fills the samples only when it
        // succeeds.
        if (speech.mSamples.empty()) {
            *error = "the speech synthesizer gives no sound file for the text";
        } else if (peak < 1000) {
            *error = "the speech synthesizer reads nothing aloud in the text";
        } else {
            *out = std::move(speech);
            ok = true;
        }
    }
    // With an error code, a failed cleanup neither throws nor changes the result.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return ok;
}

}  // namespace sound_content
