#include "platform/audio/Effect.h"

#include "platform/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace audio_test;

namespace {

// Sixteen words that a setter always writes equal; the processing side
// counts blocks that are not.
class WordsEffect final : public Effect {
public:
    struct Block {
        uint32_t w[16];
    };
    WordsEffect() : Effect(sizeof(Block)) {}
    std::atomic<uint32_t> torn{0};
    std::atomic<uint32_t> last{0};
    std::atomic<uint32_t> changes{0};

protected:
    void parametersChanged(const void*) override { changes.fetch_add(1); }
    void process(float* samples, uint32_t frames, uint32_t channels, bool, const void* params) override {
        Block b;
        memcpy(&b, params, sizeof b);
        for (uint32_t i = 1; i < 16; ++i)
            if (b.w[i] != b.w[0]) torn.fetch_add(1);
        last.store(b.w[0]);
        for (uint32_t i = 0; i < frames * channels; ++i) samples[i] *= 0.5f;
    }
};

TEST(AudioEffect, ParametersAreHandedOverWhole) {
    NullGraph g(2);
    auto fx = std::make_shared<WordsEffect>();
    EffectSlot slot{fx, true};
    SubmixVoice* mix = g.engine->createSubmixVoice(2, 1, &slot, 1);
    ASSERT_NE(mix, nullptr);
    constexpr uint32_t kSets = 20000;
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (uint32_t k = 1; k <= kSets; ++k) {
            WordsEffect::Block b;
            for (uint32_t& w : b.w) w = k;
            EXPECT_TRUE(mix->setEffectParameters(0, &b, sizeof b));
        }
        done.store(true);
    });
    while (!done.load()) g.sink->render(480);
    setter.join();
    g.sink->render(480);
    EXPECT_EQ(fx->torn.load(), 0u);
    EXPECT_EQ(fx->last.load(), kSets);
    WordsEffect::Block back{};
    EXPECT_TRUE(mix->getEffectParameters(0, &back, sizeof back));
    EXPECT_EQ(back.w[15], kSets);
    // Blocks of another size are refused.
    EXPECT_FALSE(mix->setEffectParameters(0, &back, 8));
    EXPECT_FALSE(mix->setEffectParameters(1, &back, sizeof back));
}

TEST(AudioEffect, DisabledEffectsDoNotRun) {
    NullGraph g(1, 1);
    auto fx = std::make_shared<WordsEffect>();
    EffectSlot slot{fx, false};
    SubmixVoice* mix = g.engine->createSubmixVoice(1, 1, &slot, 1);
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    Voice* to[] = {mix};
    src->setOutputVoices(to, 1);
    const std::vector<uint8_t> pcm = pcm16(std::vector<int16_t>(960, 16384));
    src->submitBuffer(wholeBuffer(pcm));
    src->start();
    EXPECT_EQ(g.render(480)[0], 0.5f);
    EXPECT_EQ(fx->changes.load(), 0u);
    EXPECT_TRUE(mix->enableEffect(0, true));
    EXPECT_TRUE(mix->isEffectEnabled(0));
    EXPECT_EQ(g.render(480)[0], 0.25f);
    EXPECT_FALSE(mix->enableEffect(1, true));
}

}  // namespace

// Records what each quantum brought it; `idle` is what it answers the graph,
// `tail` a value it writes over every sample (a tail of its own).
class ProbeEffect final : public Effect {
public:
    struct Quantum {
        bool valid;
        bool zeros;
        float first;
        uint32_t param;
    };
    ProbeEffect() : Effect(4) {}
    bool isIdle(bool) const override { return idle; }
    bool idle = false;
    float tail = 0.0f;
    std::vector<Quantum> seen;

protected:
    void process(float* samples, uint32_t frames, uint32_t channels, bool valid, const void* params) override {
        bool zeros = true;
        for (uint32_t i = 0; i < frames * channels; ++i) zeros = zeros && samples[i] == 0.0f;
        uint32_t p;
        memcpy(&p, params, 4);
        seen.push_back({valid, zeros, samples[0], p});
        if (tail != 0.0f)
            for (uint32_t i = 0; i < frames * channels; ++i) samples[i] = tail;
    }
};

// Zeros that a voice plays still reach its destinations (their effects see
// a valid quantum of zeros), and a mix that had sound holds none of it in
// the next quantum. A voice that has ended reaches nothing; a submix
// reaches its destinations every quantum, sound or not.
TEST(AudioEffect, SilenceStillReachesAndLeavesNothingBehind) {
    NullGraph g(1, 1);
    auto first = std::make_shared<ProbeEffect>();
    auto second = std::make_shared<ProbeEffect>();
    EffectSlot firstSlot{first, true};
    EffectSlot secondSlot{second, true};
    SubmixVoice* top = g.engine->createSubmixVoice(1, 2, &secondSlot, 1);
    SubmixVoice* between = g.engine->createSubmixVoice(1, 1, &firstSlot, 1);
    ASSERT_TRUE(top && between);
    Voice* toTop[] = {top};
    ASSERT_TRUE(between->setOutputVoices(toTop, 1));
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    Voice* toBetween[] = {between};
    ASSERT_TRUE(src->setOutputVoices(toBetween, 1));
    std::vector<int16_t> s(480 * 3, 0);
    for (uint32_t i = 0; i < 480; ++i) s[i] = 16384;  // a quantum of sound, then two of zeros
    const std::vector<uint8_t> pcm = pcm16(s);
    ASSERT_TRUE(src->submitBuffer(wholeBuffer(pcm)));
    src->start();
    const std::vector<float> out = g.render(480 * 5);
    ASSERT_EQ(first->seen.size(), 5u);
    ASSERT_EQ(second->seen.size(), 5u);
    const bool valid[] = {true, true, true, false, false};
    for (size_t q = 0; q < 5; ++q) {
        EXPECT_EQ(first->seen[q].valid, valid[q]) << q;
        EXPECT_TRUE(second->seen[q].valid) << q;
        EXPECT_EQ(first->seen[q].zeros, q != 0) << q;
        EXPECT_EQ(second->seen[q].zeros, q != 0) << q;
    }
    EXPECT_EQ(second->seen[0].first, 0.5f);
    for (size_t i = 480; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

// An idle effect is left out of quanta of zeros and takes the parameters
// handed over meanwhile when sound comes; one that is not idle runs every
// quantum, and what it writes into a silent mix goes on.
TEST(AudioEffect, IdleEffectsWaitForSoundAndTailsGoOn) {
    NullGraph g(1, 1);
    auto idle = std::make_shared<ProbeEffect>();
    idle->idle = true;
    auto tail = std::make_shared<ProbeEffect>();
    tail->tail = 0.25f;
    EffectSlot first{idle, true};
    EffectSlot second{tail, true};
    SubmixVoice* quiet = g.engine->createSubmixVoice(1, 1, &first, 1);
    SubmixVoice* ringing = g.engine->createSubmixVoice(1, 1, &second, 1);
    ASSERT_TRUE(quiet && ringing);
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    Voice* toQuiet[] = {quiet};
    ASSERT_TRUE(src->setOutputVoices(toQuiet, 1));

    std::vector<float> out = g.render(480 * 3);
    EXPECT_TRUE(idle->seen.empty());
    ASSERT_EQ(tail->seen.size(), 3u);
    for (const ProbeEffect::Quantum& q : tail->seen) EXPECT_FALSE(q.valid);
    for (float v : out) ASSERT_EQ(v, 0.25f);

    const uint32_t word = 7;
    ASSERT_TRUE(idle->setParameters(&word, 4));
    const std::vector<uint8_t> pcm = pcm16(std::vector<int16_t>(480, 8192));
    ASSERT_TRUE(src->submitBuffer(wholeBuffer(pcm)));
    src->start();
    out = g.render(480 * 2);
    ASSERT_EQ(idle->seen.size(), 1u) << "one quantum of sound, then zeros again";
    EXPECT_TRUE(idle->seen[0].valid);
    EXPECT_EQ(idle->seen[0].first, 0.25f);
    EXPECT_EQ(idle->seen[0].param, 7u);
    EXPECT_EQ(out[0], 0.25f + 0.25f);
    EXPECT_EQ(out[480], 0.25f);
}
