// Parsing the sample rule scripts: the time to parse each script and all 14 together into a
// builder that makes real expression trees and command objects (and drops them as a well would
// at its end), all 14 loaded into real wells, beside scanning the same scripts to tokens only as
// the baseline.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BAppGame.h"
#include "BFlwGameFlow.h"
#include "BWldWorldManager.h"
#include "BZynQEManager.h"
#include "BZynWellBuilder.h"
#include "BZynZHSParser.h"
#include "QELexer.h"
#include "ZHPlayerInfo.h"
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

// The whole load of a game's well: the well and its registries made, scripts and patterns built.
void BM_LoadAllSampleScriptsIntoWells(benchmark::State& state) {
    QEParser parser;
    BZynQEManager manager(0);
    for (auto _ : state) {
        for (const std::string& s : Scripts()) {
            BZynWellBuilder builder(manager);
            bool ok = parser.Parse(s.data(), s.size(), builder);
            if (!ok) state.SkipWithError("the script did not parse");
            manager.SetWell(nullptr);
        }
    }
}
BENCHMARK(BM_LoadAllSampleScriptsIntoWells);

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

// What the rule engine calls outside itself, standing in for the game around it. No message
// classes are registered, so the well's messages are never made.
BAppGame* BAppGame::GetInstance() { return nullptr; }
BFlwGameFlow* BAppGame::GetGameFlow() { return nullptr; }
BFlwGameFlowState BFlwGameFlow::GetCurrentState() { return FLOW_STATE_GAME; }
int BWldWorldManager::GetCurrentWorldID() { return WORLD_ONE_PLAYER; }
bool ZHPlayerInfo::IsWorldColonized(EZentriEnvironment) { return false; }
bool BZynZHSParser::ParseZHS(EZentriEnvironment, bool) { return false; }
