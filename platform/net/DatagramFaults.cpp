/*
 * Decides by random draws what is to happen to each outgoing datagram: send, drop, duplicate, hold
 * or delay it. openDatagramFaults reads the rates from the settings and, when one is above 0,
 * builds a plan with the next stream number; otherwise it returns the default plan, which answers
 * Send without drawing. The caller asks next() for each datagram, and delayMs() after an answer of
 * Delay. Sending, holding and waiting are left to the caller.
 */
#include "platform/net/DatagramFaults.h"

#include "platform/ini/PlatformSettings.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <string>

namespace platform::net {

namespace {

std::atomic<uint32_t> gNextStream{0};

// A rate in 1000; 0 (logged) for anything but 0 to 1000.
uint32_t faultRate(const char* key) {
    const std::string text = platform::ini::platformSetting("net", key, "");
    if (text.empty()) return 0;
    char* end = nullptr;
    const unsigned long v = strtoul(text.c_str(), &end, 10);
    // strtoul accepts leading spaces and signs and would wrap "-1", so the first character must be
    // a digit; *end catches a tail as in "12x".
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || v > 1000) {
        fprintf(stderr, "net: setting %s \"%s\" is not 0 to 1000; using 0\n", key, text.c_str());
        return 0;
    }
    return static_cast<uint32_t>(v);
}

}  // namespace

DatagramFaults::Rates DatagramFaults::fromPlatformSettings() {
    Rates r;
    r.drop = faultRate("fault_drop");
    r.duplicate = faultRate("fault_duplicate");
    r.reorder = faultRate("fault_reorder");
    r.delay = faultRate("fault_delay");
    const std::string longest = platform::ini::platformSetting("net", "fault_delay_ms", "");
    if (!longest.empty()) {
        char* end = nullptr;
        const unsigned long v = strtoul(longest.c_str(), &end, 10);
        if (longest[0] < '0' || longest[0] > '9' || *end != '\0' || v > 10000)
            fprintf(stderr, "net: setting fault_delay_ms \"%s\" is not 0 to 10000; using %u\n", longest.c_str(),
                    r.delayMaxMs);
        else
            r.delayMaxMs = static_cast<uint32_t>(v);
    }
    // next() splits one draw of 0 to 999 among the four rates, so their sum has to fit in 1000.
    if (r.drop + r.duplicate + r.reorder + r.delay > 1000) {
        fprintf(stderr, "net: the fault rates add up to more than 1000; the loss layer stays off\n");
        return Rates{};
    }
    const std::string seed = platform::ini::platformSetting("net", "fault_seed", "");
    if (!seed.empty()) r.seed = static_cast<uint32_t>(strtoul(seed.c_str(), nullptr, 10));
    return r;
}

DatagramFaults::DatagramFaults(const Rates& rates, uint32_t stream) : mRates(rates) {
    // splitmix64 over seed and stream: streams of one seed share no prefix.
    mState = (uint64_t(rates.seed) << 32 | stream) * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull;
}

uint32_t DatagramFaults::draw() {
    uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) % 1000);
}

DatagramFaults::Action DatagramFaults::next() {
    if (!enabled()) return Action::Send;
    const uint32_t d = draw();
    // The rates are laid end to end on one draw: with drop 100 and duplicate 50, 0 to 99 drops and
    // 100 to 149 duplicates.
    if (d < mRates.drop) return Action::Drop;
    if (d < mRates.drop + mRates.duplicate) return Action::Duplicate;
    if (d < mRates.drop + mRates.duplicate + mRates.reorder) return Action::Hold;
    // With a longest delay of 200, a second draw of 999 gives 999 * 201 / 1000 = 200.
    if (d < mRates.drop + mRates.duplicate + mRates.reorder + mRates.delay) {
        // A second draw of 0 to 999, scaled: the delay is uniform over 0 to the longest.
        mDelayMs = static_cast<uint32_t>((uint64_t(draw()) * (mRates.delayMaxMs + 1)) / 1000);
        return Action::Delay;
    }
    return Action::Send;
}

DatagramFaults openDatagramFaults() {
    const DatagramFaults::Rates rates = DatagramFaults::fromPlatformSettings();
    if (!rates.any()) return DatagramFaults{};
    // Relaxed order is enough, as only the uniqueness of the number matters.
    return DatagramFaults(rates, gNextStream.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace platform::net
