// The block search on a 10 MB text in memory: 16000 lines of 250 to 1000 bytes, cut into
// blocks at line ends and scanned as FINDTEXT scans them, to a word on the last line (forward)
// or the first line (backward). The same search by upper-casing each block and looking for the
// text in it runs beside them for comparison. Bytes per second count the whole text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/text.h"
#include "viewer/search.h"

namespace {

using namespace zelo;

constexpr int Lines = 16000;

std::string makeLine(int line, unsigned& seed, const std::string& tail) {
    static const char* const words[] = {
        "the",   "reader", "moves",   "through", "a",      "long",  "document", "of",
        "plain", "text",   "and",     "every",   "screen", "shows", "lines",    "cut",
        "at",    "eighty", "columns", "while",   "status", "bar",   "keeps",    "count",
        "page",  "after",  "Page",    "until",   "End"};
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    size_t width = 250 + next() % 751;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%05d ", line);
    std::string text = prefix;
    while (text.size() < width) text += std::string(words[next() % std::size(words)]) + " ";
    text.resize(width - tail.size());
    return text + tail + "\r\n";
}

// The rare word stands on the first and on the last line only, the common one on the last.
struct Document {
    std::string text;
    int32_t afterFirstLine = 0;  // the text position right behind the first line
    int32_t beforeLastLine = 0;  // the text position of the last line end but one
};

const Document& document() {
    static const Document doc = [] {
        Document d;
        unsigned seed = 1993;
        for (int line = 1; line <= Lines; ++line) {
            if (line == Lines) d.beforeLastLine = static_cast<int32_t>(d.text.size()) - 1;
            const char* tail = line == 1       ? " Zephyrquill"
                               : line == Lines ? " the last screens of Zephyrquill"
                                               : "";
            d.text += makeLine(line, seed, tail);
            if (line == 1) d.afterFirstLine = static_cast<int32_t>(d.text.size()) + 1;
        }
        return d;
    }();
    return doc;
}

SearchWindow wholeWindow() {
    SearchWindow window;
    window.bytes = document().text;
    window.textLength = static_cast<int32_t>(window.bytes.size());
    return window;
}

void report(benchmark::State& state, int32_t found) {
    if (found == 0) state.SkipWithError("the text was not found");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document().text.size()));
    state.counters["found at"] = found;
}

void forward(benchmark::State& state, const char* text) {
    SearchWindow window = wholeWindow();
    SearchPattern pattern = searchPattern(text, true);
    int32_t found = 0;
    for (auto _ : state) {
        found = searchBlocksForward(window, pattern, document().afterFirstLine);
        benchmark::DoNotOptimize(found);
    }
    report(state, found);
}

// A rare first letter, and a text whose first and last letters stand everywhere.
void BM_BlockSearchForward(benchmark::State& state) { forward(state, "ZEPHYRQUILL"); }
void BM_BlockSearchForwardCommonLetters(benchmark::State& state) {
    forward(state, "THE LAST SCREENS");
}

void BM_BlockSearchBackward(benchmark::State& state) {
    SearchWindow window = wholeWindow();
    SearchPattern pattern = searchPattern("ZEPHYRQUILL", true);
    int32_t found = 0;
    for (auto _ : state) {
        found = searchBlocksBackward(window, pattern, document().beforeLastLine);
        benchmark::DoNotOptimize(found);
    }
    report(state, found);
}

// The same forward search with each block copied, upper-cased and searched with TEXTPOS.
void BM_UpperCaseEachBlockForward(benchmark::State& state) {
    const std::string& text = document().text;
    const Text sought = "ZEPHYRQUILL";
    int32_t found = 0;
    for (auto _ : state) {
        found = 0;
        int32_t pos = document().afterFirstLine;
        int32_t remaining = static_cast<int32_t>(text.size()) - pos + 1;
        while (remaining > 0) {
            int32_t n = std::min(remaining, SearchBlock);
            Text block = text.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(n));
            int32_t next = pos + n;
            int32_t r = 0;
            if (n < remaining) RINSTR(block, "\r", r);
            if (r > 0) {
                block.resize(static_cast<size_t>(r - 1));
                next = pos + r;
            }
            remaining -= next - pos;
            int32_t m = TEXTPOS(UPPERTXT(block), sought);
            if (m > 0) {
                found = pos + m - 1;
                break;
            }
            pos = next;
        }
        benchmark::DoNotOptimize(found);
    }
    report(state, found);
}

BENCHMARK(BM_BlockSearchForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockSearchForwardCommonLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockSearchBackward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpperCaseEachBlockForward)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
