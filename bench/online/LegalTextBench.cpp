// Cleaning a long legal document's text, ordinary and hostile (runs of "<" without ">", long white
// space): each stays linear in the length of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "online/application/login/LegalText.h"

namespace {

// Feeds the legal-text cleaners inputs of two sizes each, built before the timed loop, and reports
// bytes per second. That rate should stay about level between the sizes while the cost is linear.
// The ordinary input repeats one paragraph with tags, entities, a list and blank lines.
std::string Document(std::size_t paragraphs) {
    std::string s;
    for (std::size_t i = 0; i < paragraphs; ++i)
        s += "<h2>Section &amp; rules</h2><p>You agree to the <b>terms</b> below.&nbsp;See<br/>the list:</p>"
             "<ul><li>one</li><li>two</li></ul>\r\n  \n\n\n";
    return s;
}

void BM_NormalizeLegalTextDocument(benchmark::State& state) {
    const std::string text = Document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(online::LegalText::NormalizeLegalText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NormalizeLegalTextDocument)->Arg(100)->Arg(1000);

void BM_NormalizeLegalTextOpenBrackets(benchmark::State& state) {
    // No bracket is ever closed, so a search for ">" restarted at each "<" would read to the end
    // every time: about 5 billion steps for 100000 characters.
    const std::string text(static_cast<std::size_t>(state.range(0)), '<');
    for (auto _ : state)
        benchmark::DoNotOptimize(online::LegalText::NormalizeLegalText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NormalizeLegalTextOpenBrackets)->Arg(10000)->Arg(100000);

void BM_SanitizeDisplayTextSpaces(benchmark::State& state) {
    // The letters at both ends put the spaces inside the text, so trimming the ends alone cannot
    // remove the run.
    const std::string text = "a" + std::string(static_cast<std::size_t>(state.range(0)), ' ') + "b";
    for (auto _ : state)
        benchmark::DoNotOptimize(online::LegalText::SanitizeDisplayText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SanitizeDisplayTextSpaces)->Arg(10000)->Arg(100000);

}  // namespace
