// Message text of the GUI object tree: 2,000 glyphs typed, laid out and
// recorded, against Dear ImGui's ImDrawList::AddText of the same text
// (layout and vertex writing of as many glyphs), as a ratio.
//
// Ours, per iteration: the text is analysed (codes, measuring, placing),
// typed to its end in one update, its font-page nodes built, its quads and
// strip indices written and its draws recorded through the GUI draw context
// (the recorder here has no frame, so the draw records themselves are not
// kept; the context still logs them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "GuiBenchFont.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"

#ifdef QEL_BENCH_IMGUI
#include <imgui.h>
#endif

namespace {

constexpr u32 kGlyphs = 2000;
constexpr u32 kLine = 50;

// 2,000 printable characters in lines of 50 (the same glyphs on both sides).
std::string benchText(bool markup) {
    std::string s;
    u32 n = 0;
    while (n < kGlyphs) {
        const char c = static_cast<char>('!' + (n * 7) % 94);
        // '<' opens a tag in message markup: there it is written as its escape.
        if (markup && c == '<')
            s += "&<;";
        else
            s.push_back(c);
        if (++n % kLine == 0 && n < kGlyphs) s.push_back('\n');
    }
    return s;
}

struct OurSide {
    OurSide() : gui(sGUI::Values{8192, 1 << 20, 1 << 18, 0}) {
        fillBenchFont(font, glyphs, page);
        gui.setFontSlot(&font, 0);
        vertices.resize(kGlyphs * 4 * 24);
        indices.resize(kGlyphs * 6);
        text.setTypingSpeed(0.0f);
        context.begin(&recorder, false);
    }
    ~OurSide() {
        text.clearText();
        gui.setFontSlot(nullptr, 0);
        page->release();
    }

    void run() {
        text.setText(source.c_str(), 0xFFFFFFFFu, -1);
        text.update(1.0f);
        cGUIObjMessage::PassState pass;
        text.setupPass(&pass, 0, nullptr, 0);
        text.buildPassNodes(&pass);
        text.setupPass(&pass, 0, nullptr, 0);
        pass.mpVertices = vertices.data();
        pass.mpIndices = indices.data();
        text.buildPassVertices(&pass);
        text.drawGlyphs(&pass, &context);
    }

    sGUI gui;
    rGUIFont font;
    std::vector<rGUIFont::Glyph> glyphs;
    nDraw::Texture* page = nullptr;
    cGUIObjText text;
    cDraw recorder;
    nGUI::Draw context;
    std::vector<u8> vertices;
    std::vector<u16> indices;
    std::string source = benchText(true);
};

void BM_GuiTextTypeLayoutRecord(benchmark::State& state) {
    OurSide ours;
    for (auto _ : state) {
        ours.run();
        benchmark::DoNotOptimize(ours.vertices.data());
    }
    if (ours.text.mTypedNum != kGlyphs) state.SkipWithError("not every glyph was typed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);
}
BENCHMARK(BM_GuiTextTypeLayoutRecord);

#ifdef QEL_BENCH_IMGUI
void BM_ImGuiAddText(benchmark::State& state) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no settings file
    io.DisplaySize = ImVec2(1920, 1080);
    ImFont* font = io.Fonts->AddFontDefault();
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    ImDrawList list(ImGui::GetDrawListSharedData());
    const std::string source = benchText(false);
    for (auto _ : state) {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(io.Fonts->TexID);
        list.AddText(font, 13.0f, ImVec2(0, 0), 0xFFFFFFFFu, source.data(), source.data() + source.size());
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);
    ImGui::EndFrame();
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiAddText);
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds("BM_GuiTextTypeLayoutRecord");
    const double theirs = reporter.seconds("BM_ImGuiAddText");
    if (ours > 0 && theirs > 0)
        std::printf("\n2,000 glyphs typed, laid out and recorded: %.2f x the time of ImDrawList::AddText\n",
                    ours / theirs);
    benchmark::Shutdown();
    return 0;
}
