#!/usr/bin/env python3
"""networkx's A* and Dijkstra on a graph exported by bench/route, for the
same legs, with its time per leg and the largest length difference.

Usage: route_networkx.py graph.txt legs.txt
graph.txt: "nodes edges", then one "x y" grid position per node, then one
"a b metres" per edge. legs.txt: "from to metres" per leg (our length, -1
when we found none).
"""

import math
import statistics
import sys
import time

import networkx as nx

GRID = 4294967296.0
UNIT = 0.009330691929440945  # metres per grid unit at the equator


def main():
    with open(sys.argv[1]) as f:
        node_count, edge_count = map(int, f.readline().split())
        positions = [tuple(map(int, f.readline().split())) for _ in range(node_count)]
        edges = [f.readline().split() for _ in range(edge_count)]
    with open(sys.argv[2]) as f:
        legs = [line.split() for line in f if line.strip()]

    start = time.perf_counter()
    graph = nx.Graph()
    graph.add_nodes_from(range(node_count))
    for a, b, length in edges:
        a, b, length = int(a), int(b), float(length)
        if not graph.has_edge(a, b) or graph[a][b]["weight"] > length:
            graph.add_edge(a, b, weight=length)
    build = time.perf_counter() - start

    def planar(u, v):
        (xa, ya), (xb, yb) = positions[u], positions[v]
        scale = UNIT / math.cosh(math.pi * (1 - (ya + yb) / GRID))
        return math.hypot(xb - xa, yb - ya) * scale * 0.995

    astar_times, dijkstra_times, worst = [], [], 0.0
    for source, target, ours in legs:
        source, target, ours = int(source), int(target), float(ours)
        start = time.perf_counter()
        nx.astar_path(graph, source, target, heuristic=planar, weight="weight")
        astar_times.append(time.perf_counter() - start)
        start = time.perf_counter()
        length = nx.dijkstra_path_length(graph, source, target, weight="weight")
        dijkstra_times.append(time.perf_counter() - start)
        worst = max(worst, abs(length - ours))

    print("networkx %s graph build:  %8.1f ms  (%d nodes, %d edges)" %
          (nx.__version__, build * 1000, graph.number_of_nodes(), graph.number_of_edges()))
    print("networkx astar_path:         %8.1f ms per leg (median; the graph already built)" %
          (statistics.median(astar_times) * 1000))
    print("networkx dijkstra_path:      %8.1f ms per leg (median; the graph already built)" %
          (statistics.median(dijkstra_times) * 1000))
    print("largest length difference:   %8.3f m (route::search against networkx's Dijkstra)" % worst)


if __name__ == "__main__":
    main()
