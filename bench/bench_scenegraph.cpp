// Scene-graph figures beside a baseline from the same run, on graphs of 100, 1,000 and 10,000
// nodes (depth 8: half Transforms, half drawables, 5 % of all nodes translucent drawables; the
// drawables only count), drawn on the console context over the host graphics processor with its
// call log on:
// - AllDirty: every node marked (a SetFlags pass down from the root), then one display (the
//   update of every world matrix, the walk, the sorted translucent drawables); per_node. Its
//   second argument switches the call log on (1) or leaves the state mirror alone (0).
// - OneAnimated: one Transform at depth 7 changed through ModifyTransform, then one display;
//   OneAnimatedUpdate the same with the update pass alone (what the marked path saves).
// - BareProduct: a loop of Matrix::Mult, one product a node.
// - In BM_Ratios also the all-dirty update pass alone, beside the bare product: the scene graph's
//   own cost without the device's matrix loads of the display.
// BM_Ratios times all of them alternately in one loop and reports, at each size, ns per node of
// each and the ratios the goals name: linear (all dirty at 10,000 per node over 100 per node:
// at most 1.5), one animated over all dirty (at most 0.1 at 1,000 and 0.02 at 10,000), and all
// dirty per node over the bare product (at most 3). Argument 1 runs with the call log on, 0 with the
// state mirror alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Scenegraph.h"
#include "Scenegraph_control.h"
#include "gx_control.h"
#include "math/orvMath.h"
#include "os_control.h"
#include "tContext.h"
#include "tPlatform.h"
#include "vi_control.h"

#include "bench_engine_start.h"

namespace {

using bench_engine::Nanoseconds;
using bench_engine::StartEngine;

namespace sg = Scenegraph;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using Clock = std::chrono::steady_clock;

constexpr int kDepth = 8;



struct Counted final : tDrawable {
    void Display() override { ++displays; }
    int displays = 0;
};

// A graph of n nodes, filled breadth first: each Transform above the last level takes `fan`
// children, by turns a Transform (while there is depth left) and a drawable, one node in twenty a
// translucent drawable. The fan-out grows with n so that the graph is 8 levels deep.
struct Graph {
    explicit Graph(int n) {
        drawable.AddRef();
        graph = new sg::Scenegraph();
        graph->AddRef();
        // Half of each Transform's children are Transforms.
        int fan = 2;
        while (std::pow(fan / 2.0, kDepth - 1) < n) fan += 2;
        OrvanicMathLibrary::Randomizer random(static_cast<unsigned>(n));
        struct Placed {
            sg::Transform* node;
            int depth;
            int children;
        };
        std::deque<Placed> open;
        auto make = [&](int depth) {
            auto* t = new sg::Transform(fan);
            Matrix m = OrvanicMathLibrary::identity;
            m.FillRotateYZX(random.FloatSigned(), random.FloatSigned(), random.FloatSigned());
            m.FillTranslate(Vector(random.FloatSigned(), random.FloatSigned(), random.FloatSigned()));
            t->SetTransform(m);
            if (depth < kDepth - 1) open.push_back({t, depth, 0});
            if (depth >= deepestDepth) {
                deepest = t;
                deepestDepth = depth;
            }
            return t;
        };
        root = make(0);
        graph->SetRoot(root);
        int translucent = 0;
        for (int i = 1; i < n && !open.empty(); ++i) {
            Placed& parent = open.front();
            if (i % 20 == 0) {
                auto* d = new sg::Drawable(&drawable);
                d->translucent = 1;
                parent.node->AddChild(d);
                ++translucent;
            } else if (i % 2 == 0) {
                parent.node->AddChild(make(parent.depth + 1));
            } else {
                parent.node->AddChild(new sg::Drawable(&drawable));
            }
            if (++parent.children == fan) open.pop_front();
        }
        graph->SetNumTranslucentDrawables(translucent);
        graph->Display();
        hostGxControlClearLog();
    }
    ~Graph() { graph->Release(); }

    void AllDirty() {
        root->SetFlags(true, sg::Node::FLAG_TRANSFORM_DIRTY | sg::Node::FLAG_WORLD_DIRTY, sg::Node::PROPAGATE_DOWN, false);
        graph->Display();
    }
    void AllDirtyUpdate() {
        root->SetFlags(true, sg::Node::FLAG_TRANSFORM_DIRTY | sg::Node::FLAG_WORLD_DIRTY, sg::Node::PROPAGATE_DOWN, false);
        root->UpdateTransform(sg::identity);
    }
    void OneAnimated() {
        deepest->ModifyTransform()->m[13] += 0.001f;
        graph->Display();
    }
    void OneAnimatedUpdate() {
        deepest->ModifyTransform()->m[13] += 0.001f;
        root->UpdateTransform(sg::identity);
    }

    Counted drawable;
    sg::Scenegraph* graph;
    sg::Transform* root = nullptr;
    sg::Transform* deepest = nullptr;
    int deepestDepth = 0;
};

struct Products {
    explicit Products(int n) : in(static_cast<size_t>(n)), out(static_cast<size_t>(n)) {
        OrvanicMathLibrary::Randomizer random(5);
        for (Matrix& m : in) {
            m = OrvanicMathLibrary::identity;
            m.FillRotateYZX(random.FloatSigned(), random.FloatSigned(), random.FloatSigned());
        }
        parent = in[0];
    }
    void Run() {
        for (size_t i = 0; i < in.size(); ++i) out[i].Mult(in[i], parent);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    std::vector<Matrix> in, out;
    Matrix parent;
};

void PerNode(benchmark::State& state) {
    state.counters["per_node"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_AllDirty(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    hostGxControlSetLogging(state.range(1) != 0);
    Graph graph(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        graph.AllDirty();
        hostGxControlClearLog();
    }
    PerNode(state);
    hostGxControlSetLogging(true);
}
BENCHMARK(BM_AllDirty)->ArgsProduct({{100, 1000, 10000}, {1, 0}});

void BM_OneAnimated(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    Graph graph(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        graph.OneAnimated();
        hostGxControlClearLog();
    }
    PerNode(state);
}
BENCHMARK(BM_OneAnimated)->Arg(100)->Arg(1000)->Arg(10000);

void BM_OneAnimatedUpdate(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    Graph graph(static_cast<int>(state.range(0)));
    const uint64_t before = ScenegraphControlUpdateProducts();
    for (auto _ : state) graph.OneAnimatedUpdate();
    PerNode(state);
    state.counters["products"] = static_cast<double>(ScenegraphControlUpdateProducts() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OneAnimatedUpdate)->Arg(100)->Arg(1000)->Arg(10000);

void BM_BareProduct(benchmark::State& state) {
    Products products(static_cast<int>(state.range(0)));
    for (auto _ : state) products.Run();
    PerNode(state);
}
BENCHMARK(BM_BareProduct)->Arg(100)->Arg(1000)->Arg(10000);

// Argument 1: the call log on (the recorder); 0: the state mirror alone.
void BM_Ratios(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    hostGxControlSetLogging(state.range(0) != 0);
    const int sizes[] = {100, 1000, 10000};
    std::vector<Graph*> graphs;
    std::vector<Products*> products;
    for (int n : sizes) {
        graphs.push_back(new Graph(n));
        products.push_back(new Products(n));
    }
    double all[3] = {}, allUpdate[3] = {}, one[3] = {}, oneUpdate[3] = {}, bare[3] = {};
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            // The smaller graphs run enough times for a stable figure.
            const int repeats = 10000 / sizes[k];
            const auto a = Clock::now();
            for (int r = 0; r < repeats; ++r) graphs[k]->AllDirty();
            const auto b = Clock::now();
            hostGxControlClearLog();
            const auto c = Clock::now();
            for (int r = 0; r < repeats; ++r) graphs[k]->OneAnimated();
            const auto d = Clock::now();
            hostGxControlClearLog();
            const auto e = Clock::now();
            for (int r = 0; r < repeats; ++r) graphs[k]->OneAnimatedUpdate();
            const auto f = Clock::now();
            for (int r = 0; r < repeats; ++r) products[k]->Run();
            const auto g = Clock::now();
            for (int r = 0; r < repeats; ++r) graphs[k]->AllDirtyUpdate();
            const auto h = Clock::now();
            allUpdate[k] += Nanoseconds(g, h) / repeats;
            all[k] += Nanoseconds(a, b) / repeats;
            one[k] += Nanoseconds(c, d) / repeats;
            oneUpdate[k] += Nanoseconds(e, f) / repeats;
            bare[k] += Nanoseconds(f, g) / repeats;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    double perNode[3];
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(sizes[k]);
        perNode[k] = all[k] / iterations / sizes[k];
        state.counters["all_ns_per_node_" + n] = perNode[k];
        state.counters["bare_ns_per_node_" + n] = bare[k] / iterations / sizes[k];
        state.counters["all_over_bare_" + n] = all[k] / bare[k];
        state.counters["all_update_over_bare_" + n] = allUpdate[k] / bare[k];
        state.counters["one_over_all_" + n] = one[k] / all[k];
        state.counters["one_update_over_all_" + n] = oneUpdate[k] / all[k];
    }
    state.counters["linear_10000_over_100"] = perNode[2] / perNode[0];
    for (Graph* g : graphs) delete g;
    for (Products* p : products) delete p;
    hostGxControlSetLogging(true);
}
BENCHMARK(BM_Ratios)->Arg(1)->Arg(0)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
