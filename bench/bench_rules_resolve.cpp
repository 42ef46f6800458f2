// The resolution cycle on a 10 x 20 well.
//
// BM_PatternStep: one step of the pattern phase (a whole-board search with a fresh stamp, its
// match scripts marking the matched minos) for each search method, on a board filled 0, 50 and
// 100 % (the half-filled board is the same seeded layout for every method).
// BM_GravityStep: one step of the gravity phase against the number of one-mino polyminos, all
// resting (the support test and its propagation settle them row by row, the worst order) or all
// falling one row (the board is laid out again outside the timing); the reported complexity
// tells how the step grows with the number of polyminos.
// BM_BoardScan: the baseline, one pass reading every cell of the same board.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "BMsgHandler.h"
#include "BUtlRandomSequence.h"
#include "BZynCommand.h"
#include "BZynPattern.h"
#include "BZynScript.h"
#include "BZynWell.h"
#include "ZHMessages.h"

namespace {

constexpr uint8_t kColumns = 10;
constexpr uint8_t kRows = 20;
constexpr int kCells = kColumns * kRows;

void RegisterOnce() {
    static bool registered = false;
    if (registered) return;
    ZHMessages::RegisterMessages();
    registered = true;
}

// Frees the messages a step sent.
void Deliver() {
    if (BMsgHandler* handler = BMsgHandler::GetInstance()) handler->Pump();
}

// A well whose mino types stick to nothing, so every mino is a polymino of its own.
BZynWell* MakeWell() {
    RegisterOnce();
    BZynWell* well = new BZynWell(kColumns, kRows, 1);
    well->GetMinoTypes().RegisterMinoType(BUtlString("Block"), false);
    well->GetMinoTypes().SetTag(0, 0);
    return well;
}

// The first cells mino type 0, the rest empty; percent of the board, placed by a seeded draw.
void Fill(BZynWell& well, int percent) {
    BZynWellGrid& grid = well.GetWellGrid();
    BUtlRandomSequence random;
    random.Seed(12345, -1);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            WellSpace* cell = grid.GetSpace(c, r);
            cell->Empty();
            const bool full =
                percent >= 100 || (percent > 0 && random.Rand(-1) % 100 < static_cast<uint32_t>(percent));
            if (!full) continue;
            cell->minoType = 0;
            cell->groupId = 1 + (r * kColumns + c) / 4;
        }
}

BUtlSmartPointer<BZynScript> KillScript() {
    BZynScript* script = new BZynScript;
    BZynCommand* kill = new BZynCommand;
    kill->SetType(BZynCommand::KILL_MINO);
    script->AddCommand(kill);
    return BUtlSmartPointer<BZynScript>(script);
}

BUtlSmartPointer<BZynExpression> Constant(float value) {
    BZynExpression* e = new BZynExpression;
    e->SetType(EXP_CONSTANT);
    e->SetConstant(value);
    return BUtlSmartPointer<BZynExpression>(e);
}

const char* const kMethodNames[] = {"Horizontal",  "Vertical",    "DiagNESW", "DiagNWSE",
                                    "FloodFill4D", "FloodFill8D", "Shape",    "Ribbon"};

void BM_PatternStep(benchmark::State& state) {
    const BZynPattern::EType method = static_cast<BZynPattern::EType>(state.range(0));
    const int percent = static_cast<int>(state.range(1));
    BZynWell* well = MakeWell();
    SZynShape& square = well->GetShape(BUtlString("Square"));
    for (int8_t y = 0; y < 2; ++y)
        for (int8_t x = 0; x < 2; ++x) square.points.Append(SZynPoint(x, y));
    BUtlSmartPointer<BZynPattern> pattern(new BZynPattern(*well));
    pattern->SetType(method);
    pattern->SetShapeName(BUtlString("Square"));
    // Ribbon: groups from wall to wall; the others: at least four minos.
    pattern->SetCountExp(Constant(method == BZynPattern::RIBBON ? 3.0f : 4.0f));
    pattern->SetMinoScript(KillScript());
    Fill(*well, percent);
    int64_t matches = 0;
    for (auto _ : state) {
        const BZynWell::SStamp previous = well->BeginStampedRun();
        matches += pattern->Match() ? 1 : 0;
        well->EndStampedRun(previous);
    }
    benchmark::DoNotOptimize(matches);
    state.SetLabel(kMethodNames[method]);
    state.counters["cells"] = kCells;
    state.counters["ns_per_cell"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCells,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    pattern = BUtlSmartPointer<BZynPattern>();
    delete well;
}
BENCHMARK(BM_PatternStep)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 50, 100}});

// N one-mino polyminos: the lowest N cells of the board, row by row (resting), or the same one row
// higher with row 0 left empty (falling).
void Layout(BZynWell& well, int count, bool falling) {
    BZynWellGrid& grid = well.GetWellGrid();
    for (int i = 0; i < kCells; ++i) grid.GetSpace(i % kColumns, i / kColumns)->Empty();
    const int first = falling ? kColumns : 0;
    for (int i = 0; i < count && first + i < kCells; ++i) {
        WellSpace* cell = grid.GetSpace((first + i) % kColumns, (first + i) / kColumns);
        cell->minoType = 0;
        cell->groupId = 1;
    }
    well.CreatePolyminos();
    Deliver();
}

void BM_GravityStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool falling = state.range(1) != 0;
    BZynWell* well = MakeWell();
    well->SetGravityEnabled(true);
    Layout(*well, count, falling);
    for (auto _ : state) {
        if (falling) {
            state.PauseTiming();
            Layout(*well, count, true);
            state.ResumeTiming();
        }
        // Gravity interval 0: every step with time on the clock moves one row.
        well->ChangePhases(PHASE_GRAVITY);
        well->Update(1);
        state.PauseTiming();
        Deliver();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
    state.SetLabel(falling ? "falling" : "resting");
    delete well;
}
BENCHMARK(BM_GravityStep)->ArgsProduct({{10, 25, 50, 100, 190}, {1}})->Complexity();
BENCHMARK(BM_GravityStep)->ArgsProduct({{10, 25, 50, 100, 200}, {0}})->Complexity();

void BM_BoardScan(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    BZynWell* well = MakeWell();
    Fill(*well, percent);
    const BZynWellGrid& grid = well->GetWellGrid();
    for (auto _ : state) {
        int occupied = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) occupied += grid.GetSpace(c, r)->minoType != -1 ? 1 : 0;
        benchmark::DoNotOptimize(occupied);
    }
    state.counters["ns_per_cell"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCells,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete well;
}
BENCHMARK(BM_BoardScan)->Arg(0)->Arg(50)->Arg(100);

}  // namespace
