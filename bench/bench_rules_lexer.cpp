// Scanning the 14 sample rule scripts: tokens per second of the scanner, beside a raw pass over
// the same bytes (counting lines with memchr) as the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QELexer.h"

namespace {

const std::vector<std::string>& Scripts() {
    // The scripts are read on the first call only. Later calls return the same strings, so both
    // benchmarks work on identical bytes in the same order.
    static const std::vector<std::string> scripts = [] {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZV_DISC_DIR) / "scripts")) {
            if (entry.path().extension() != ".zhs") continue;
            // Binary mode keeps line endings untranslated, so the sizes summed in TotalBytes match
            // the files.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        return out;
    }();
    return scripts;
}

int64_t TotalBytes() {
    int64_t n = 0;
    for (const std::string& s : Scripts()) n += int64_t(s.size());
    return n;
}

void BM_ScanAllSampleScripts(benchmark::State& state) {
    QELexer lexer;
    SQEToken token;
    // Runs on across iterations. The result that ends a script, TOK_ERROR or below, is not
    // counted.
    int64_t tokens = 0;
    for (auto _ : state) {
        for (const std::string& s : Scripts()) {
            lexer.BeginBuffer(s.data(), s.size());
            while (lexer.Lex(token) > TOK_ERROR) ++tokens;
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
    // kIsRate divides the total by the elapsed time, which gives tokens per second.
    state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanAllSampleScripts);

void BM_Baseline_CountLines(benchmark::State& state) {
    int64_t lines = 0;
    for (auto _ : state) {
        for (const std::string& s : Scripts()) {
            const char* p = s.data();
            const char* end = p + s.size();
            // For "a\nb\n" the hits are at offsets 1 and 3; then p equals end, the length is 0 and
            // memchr returns null. Text after the last newline adds no line.
            while ((p = static_cast<const char*>(memchr(p, '\n', size_t(end - p))))) {
                ++lines;
                ++p;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_Baseline_CountLines);

}  // namespace
