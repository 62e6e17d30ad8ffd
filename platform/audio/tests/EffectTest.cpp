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
