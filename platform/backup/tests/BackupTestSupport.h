/*
 * Gives each backup test its own folder on disk and a record of the messages logged meanwhile.
 * TempFolder makes a unique folder and deletes it with its contents at the end. LogCapture
 * installs a sink that stores lines in one shared, locked state, so messages from other threads
 * are caught too; captures must not overlap, as each clears the lines and its end removes the
 * sink.
 */
#pragma once
// A temporary folder per test and a capture of the backup log.

#include "platform/backup/BackupLog.h"
#include "testing/Eventually.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace backup_test {

class TempFolder {
public:
    TempFolder() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qel_backup_XXXXXX";
        // mkdtemp() writes the unique name into the buffer itself. If it fails, mRoot stays empty
        // and the destructor deletes nothing.
        if (mkdtemp(pattern.data())) mRoot = pattern;
    }
    ~TempFolder() {
        // FTW_DEPTH visits the contents before their folder, which must be empty to be removed.
        // FTW_PHYS does not follow symbolic links out of the folder.
        if (!mRoot.empty()) nftw(mRoot.c_str(), &removeOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return mRoot; }
    std::string path(const std::string& name) const { return mRoot + "/" + name; }

    bool writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        FILE* f = fopen(path(name).c_str(), "wb");
        if (!f) return false;
        const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose() writes out buffered bytes, so its failure counts as a failed write.
        return fclose(f) == 0 && ok;
    }
    std::vector<uint8_t> readFile(const std::string& name) const {
        // A file that cannot be opened gives the same empty result as an empty file.
        std::vector<uint8_t> bytes;
        FILE* f = fopen(path(name).c_str(), "rb");
        if (!f) return bytes;
        uint8_t buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(f);
        return bytes;
    }

private:
    static int removeOne(const char* p, const struct stat*, int, struct FTW*) {
        remove(p);
        // Any other value would stop the walk at the first entry.
        return 0;
    }

    std::string mRoot;
};

// Collects the backup log while alive.
class LogCapture {
public:
    LogCapture() {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().lines.clear();
        platform::setBackupLogSink(&sink);
    }
    ~LogCapture() { platform::setBackupLogSink(nullptr); }

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().lines;
    }
    size_t count() const { return lines().size(); }
    size_t countContaining(const char* text) const {
        size_t n = 0;
        for (const std::string& l : lines()) n += l.find(text) != std::string::npos;
        return n;
    }
    // A bounded wait for at least n lines.
    bool waitFor(size_t n, uint32_t timeoutMs) const {
        std::unique_lock<std::mutex> lock(state().mutex);
        return state().added.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return state().lines.size() >= n; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable added;
        std::vector<std::string> lines;
    };
    // Static because sink() is a plain function with no object to reach.
    static State& state() {
        static State s;
        return s;
    }
    static void sink(const char* message) {
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            state().lines.emplace_back(message);
        }
        // Wakes waitFor(), which counts the lines again under the lock.
        state().added.notify_all();
    }
};

}  // namespace backup_test
