// Parsing the sample rule scripts: the time to parse each script and all 14 together into a
// builder that makes real expression trees and command objects (and drops them as a well would
// at its end), beside scanning the same scripts to tokens only as the baseline.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QELexer.h"
#include "QEParser.h"
#include "rules/qe_null_builder.h"

namespace {

const char* const kScripts[] = {
    "zentri.zhs",  "cascade.zhs",  "hotline.zhs",  "sticky.zhs",  "square.zhs",  "fusion.zhs",  "original.zhs",
    "mzentri.zhs", "mcascade.zhs", "mhotline.zhs", "msticky.zhs", "msquare.zhs", "mfusion.zhs", "learning.zhs"};
constexpr int kScriptCount = int(sizeof kScripts / sizeof kScripts[0]);

const std::vector<std::string>& Scripts() {
    static const std::vector<std::string> scripts = [] {
        std::vector<std::string> out;
        for (const char* name : kScripts) {
            std::ifstream in(std::filesystem::path(ZV_DISC_DIR) / "scripts" / name, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        return out;
    }();
    return scripts;
}

// Makes what a well builder makes and frees it when it is handed on.
typedef qe_test::NullBuilder DroppingBuilder;

void BM_ParseScript(benchmark::State& state) {
    const std::string& text = Scripts()[size_t(state.range(0))];
    QEParser parser;
    DroppingBuilder builder;
    for (auto _ : state) {
        bool ok = parser.Parse(text.data(), text.size(), builder);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the script did not parse");
    }
    state.SetLabel(kScripts[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ParseScript)->DenseRange(0, kScriptCount - 1);

void BM_ParseAllSampleScripts(benchmark::State& state) {
    QEParser parser;
    DroppingBuilder builder;
    int64_t bytes = 0;
    for (const std::string& s : Scripts()) bytes += int64_t(s.size());
    for (auto _ : state) {
        for (const std::string& s : Scripts()) {
            bool ok = parser.Parse(s.data(), s.size(), builder);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ParseAllSampleScripts);

void BM_Baseline_ScanAllSampleScripts(benchmark::State& state) {
    QELexer lexer;
    SQEToken token;
    int64_t bytes = 0;
    for (const std::string& s : Scripts()) bytes += int64_t(s.size());
    for (auto _ : state) {
        for (const std::string& s : Scripts()) {
            lexer.BeginBuffer(s.data(), s.size());
            while (lexer.Lex(token) > TOK_ERROR) benchmark::DoNotOptimize(token.type);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_Baseline_ScanAllSampleScripts);

}  // namespace
