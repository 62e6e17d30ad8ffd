// The storage unit: hooks by state, failures, and no polling after one.

#include <gtest/gtest.h>

#include <string>

#include "engine/network/uNetStorage.h"

namespace net_storage_unit_test {

namespace {

// A request whose outcome the test sets.
struct FakeRequest : VxAsyncFileRequest {
    // The counter belongs to the test and not to the request, so it can be read whatever the unit
    // does with a finished request.
    explicit FakeRequest(s32* polls) : mPolls(polls) {}
    bool hasError() const override { return mError.mNo != 0; }
    void getError(VxNetFatal* out) const override { *out = mError; }
    // Only an answer of 1 fills the result; with any other answer the caller's record stays
    // untouched.
    s32 poll(VxAsyncFileResult* result) override {
        ++*mPolls;
        if (mAnswer == 1) *result = {mKind, 100, 512};
        return mAnswer;
    }
    s32* mPolls;
    s32 mAnswer = 0;
    s32 mKind = 0;
    VxNetFatal mError = {0, 0, 0};
};

// Each hook appends its own mark, so the log shows which hooks ran, how often and in what order. A
// failure is logged with its cause, so cause 7 reads "E7".
struct Unit : uNetStorage {
    void onRequestDone2() override { log += "2"; }
    void onRequestDone3() override { log += "3"; }
    void onRequestDone4() override { log += "4"; }
    void onRequestDone5() override { log += "5"; }
    void onError(const VxNetFatal& record) override { log += "E" + std::to_string(record.mCause); }
    std::string log;
};

TEST(NetStorageUnitTest, EachStateCallsItsHookWhenTheRequestFinishes) {
    for (s32 state = 2; state <= 5; ++state) {
        s32 polls = 0;
        Unit unit;
        auto* request = new FakeRequest(&polls);
        unit.mpRequest = request;
        unit.mState = state;
        // The answer is still 0, so the state is kept and no hook runs. The second move() gets 1,
        // calls the hook and goes idle. Two polls in total mean one for each move().
        unit.move();  // pending
        EXPECT_EQ(unit.mState, state);
        request->mAnswer = 1;
        request->mKind = state;
        unit.move();
        EXPECT_EQ(unit.log, std::to_string(state));
        EXPECT_EQ(unit.mState, uNetStorage::STATE_IDLE);
        EXPECT_EQ(unit.mResult.mProgress, 100);
        EXPECT_EQ(unit.mResult.mKind, state);
        EXPECT_EQ(polls, 2);
    }
}

TEST(NetStorageUnitTest, AFailureStopsThePolling) {
    s32 polls = 0;
    Unit unit;
    auto* request = new FakeRequest(&polls);
    unit.mpRequest = request;
    unit.mState = 3;
    request->mError = {VxAsyncFileRequest::E_WRITE_FAILED, 7, 0};
    // The request's error is looked at before it is polled, hence no poll at all.
    unit.move();
    EXPECT_EQ(unit.mState, uNetStorage::STATE_FAILED);
    EXPECT_EQ(polls, 0);
    request->mError = {0, 0, 0};
    request->mAnswer = 1;
    // The request now looks finished, but a failed unit does not return to it, and the error hook
    // is not called a second time.
    unit.move();
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(unit.log, "E7");
    // A poll error other than completion leaves the state as it is.
    unit.mState = 4;
    request->mAnswer = VxAsyncFileRequest::E_NO_RESULT;
    unit.move();
    EXPECT_EQ(unit.mState, 4);
}

TEST(NetStorageUnitTest, WithoutRequestNothingHappens) {
    Unit unit;
    unit.mState = 2;
    // With no request the state is kept too; the unit does not fall back to idle.
    unit.move();
    EXPECT_EQ(unit.mState, 2);
    EXPECT_EQ(unit.log, "");
}

}  // namespace

}  // namespace net_storage_unit_test
