#pragma once
// A plain std::thread pool, the benchmarks' reference for the main system's
// job threads: the caller and threads - 1 workers claim runs of `grain`
// indices from one shared counter; the workers sleep on a condition
// variable between batches, and the caller waits for all of them.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/VxTypes.h"

class PlainPool {
public:
    explicit PlainPool(u32 threads) {
        for (u32 i = 1; i < threads; ++i) mThreads.emplace_back([this] { loop(); });
    }
    ~PlainPool() {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mStop = true;
        }
        mWake.notify_all();
        for (std::thread& t : mThreads) t.join();
    }
    PlainPool(const PlainPool&) = delete;
    PlainPool& operator=(const PlainPool&) = delete;

    // Calls body(begin, end) over [0, count) in runs of grain indices and
    // returns when every run has finished.
    void run(s64 count, s64 grain, std::function<void(s64, s64)> body) {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mCount = count;
            mGrain = grain < 1 ? 1 : grain;
            mBody = std::move(body);
            mNext.store(0, std::memory_order_relaxed);
            mBusy = static_cast<u32>(mThreads.size());
            ++mGeneration;
        }
        mWake.notify_all();
        share();
        std::unique_lock<std::mutex> hold(mLock);
        mDoneCv.wait(hold, [this] { return mBusy == 0; });
    }

private:
    void share() {
        for (s64 i = mNext.fetch_add(mGrain, std::memory_order_relaxed); i < mCount;
             i = mNext.fetch_add(mGrain, std::memory_order_relaxed)) {
            mBody(i, i + mGrain < mCount ? i + mGrain : mCount);
        }
    }
    void loop() {
        u64 seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(mLock);
                mWake.wait(hold, [&] { return mStop || mGeneration != seen; });
                if (mStop) return;
                seen = mGeneration;
            }
            share();
            std::lock_guard<std::mutex> hold(mLock);
            if (--mBusy == 0) mDoneCv.notify_one();
        }
    }

    std::vector<std::thread> mThreads;
    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mDoneCv;
    std::atomic<s64> mNext{0};
    s64 mCount = 0;
    s64 mGrain = 1;
    std::function<void(s64, s64)> mBody;
    u32 mBusy = 0;
    u64 mGeneration = 0;
    bool mStop = false;
};
