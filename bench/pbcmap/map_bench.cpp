// The map's cost on the shapes that make a layout dense: one menu whose selections each lead to a
// play list with previous, next and return (a karaoke disc), and a chain of lists by next whose
// every list has previous and returns to the first. The graphs are made in memory, as the map's
// reader hands them over; the thumbnails are empty pictures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/pbcmap.h"

namespace {

using plat::pbcmap::Edge;
using plat::pbcmap::EdgeKind;
using plat::pbcmap::Graph;
using plat::pbcmap::Node;
using plat::pbcmap::NodeKind;

std::string Name(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "L%04X", n * 8);
    return text;
}

Node PlayList(int n) {
    Node node;
    node.name = Name(n);
    node.heading = node.name + "  play list";
    node.lines = {"1. /SEGMENT/ITEM0001.DAT  0.1 s", "no wait"};
    return node;
}

void AddLink(Graph& g, int from, int to, const char* label) {
    Edge e{Name(from), Name(to), label, EdgeKind::link};
    e.back = std::string(label) == "prev" || std::string(label) == "return";
    g.edges.push_back(e);
}

// List 0 is the menu; lists 1..n its selections, each with previous, next and return.
Graph Karaoke(int n) {
    Graph g;
    g.title = "KARAOKE  (\\VCD\\PSD.VCD)";
    Node menu;
    menu.name = Name(0);
    menu.kind = NodeKind::selection_list;
    menu.heading = menu.name + "  selection list";
    menu.first = true;
    plat::pbcmap::Still still;
    for (int i = 0; i < n; ++i) {
        const int16_t x = static_cast<int16_t>(i % 10 * 3000), y = static_cast<int16_t>(i / 10 * 3000);
        still.areas.push_back({x, y, static_cast<int16_t>(x + 2500), static_cast<int16_t>(y + 2500),
                               std::to_string(i + 1), false});
    }
    menu.still = still;
    g.nodes.push_back(menu);
    for (int i = 1; i <= n; ++i) {
        g.nodes.push_back(PlayList(i));
        g.edges.push_back(Edge{Name(0), Name(i), std::to_string(i), EdgeKind::selection});
    }
    for (int i = 1; i <= n; ++i) {
        AddLink(g, i, i > 1 ? i - 1 : n, "prev");
        AddLink(g, i, i < n ? i + 1 : 1, "next");
        AddLink(g, i, 0, "return");
    }
    return g;
}

// Lists 0..n-1 by next, the last one leading to an end list.
Graph Chain(int n) {
    Graph g;
    g.title = "CHAIN  (\\VCD\\PSD.VCD)";
    for (int i = 0; i < n; ++i) g.nodes.push_back(PlayList(i));
    g.nodes.front().first = true;
    Node end;
    end.name = Name(n);
    end.kind = NodeKind::end_list;
    end.heading = end.name;
    g.nodes.push_back(end);
    for (int i = 0; i < n; ++i) {
        if (i > 0) AddLink(g, i, i - 1, "prev");
        AddLink(g, i, i + 1, "next");
        if (i > 0) AddLink(g, i, 0, "return");
    }
    return g;
}

// A hostile disc: lists 0..n-1 as menus of `k` selections, each leading to lists anywhere.
Graph Dense(int n, int k) {
    Graph g;
    g.title = "DENSE  (\\VCD\\PSD.VCD)";
    unsigned seed = 1;
    for (int i = 0; i < n; ++i) {
        Node node;
        node.name = Name(i);
        node.kind = NodeKind::selection_list;
        node.heading = node.name + "  selection list";
        node.lines = {"plays /SEGMENT/ITEM0001.DAT  0.1 s", "selections 1 to " + std::to_string(k)};
        g.nodes.push_back(node);
        for (int s = 1; s <= k; ++s) {
            seed = seed * 1103515245u + 12345u;
            g.edges.push_back(Edge{Name(i), Name(static_cast<int>(seed >> 8) % n), std::to_string(s), EdgeKind::selection});
        }
    }
    g.nodes.front().first = true;
    return g;
}

void Draw(benchmark::State& state, const Graph& graph, const char* format) {
    char dir[] = "/tmp/vornet-map-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/map." + format;
    for (auto _ : state) {
        std::string error;
        if (!plat::pbcmap::write_map(graph, path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::remove(path.c_str());
    rmdir(dir);
    state.counters["lists"] = static_cast<double>(graph.nodes.size());
    state.counters["links"] = static_cast<double>(graph.edges.size());
}

void BM_Map_Karaoke(benchmark::State& state) { Draw(state, Karaoke(static_cast<int>(state.range(0))), "svg"); }
BENCHMARK(BM_Map_Karaoke)->Arg(10)->Arg(30)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Map_Chain(benchmark::State& state) { Draw(state, Chain(static_cast<int>(state.range(0))), "svg"); }
BENCHMARK(BM_Map_Chain)->Arg(10)->Arg(20)->Arg(39)->Arg(50)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Lists and selections a list: the largest map drawn whole (40 lists, 150 links), then menus.
void BM_Map_Dense(benchmark::State& state) {
    Draw(state, Dense(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), "svg");
}
BENCHMARK(BM_Map_Dense)->Args({40, 3})->Args({100, 99})->Args({1000, 99})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
