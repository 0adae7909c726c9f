#!/usr/bin/env python3
"""Shortest routes by networkx over GeoJSON line layers, for the route tests.

The graph is built here on its own: every vertex of every line is a node on
the packed Web-Mercator grid, every step between two vertices an edge whose
length is the planar distance in metres at the step's middle latitude. Lines
meet only where they share a vertex.

Usage: networkx_routes.py request.json
The request: {"layers": [paths], "vehicle": bool, "queries": [[[lat, lon], [lat, lon]], ...]}.
Printed: one JSON object per query, in order, in a list:
  {"found": bool, "length": metres, "path": [[x, y], ...], "unique": bool}
"unique" is false when another route of the same length exists.
"""

import itertools
import json
import math
import sys

import networkx as nx

GRID = 4294967296.0
UNIT = 0.009330691929440945  # metres per grid unit at the equator
MAX_LAT = 85.0511
NOT_ROUTABLE = {"FOOTWAY", "PATH", "STEPS", "PEDESTRIAN", "CYCLEWAY", "BRIDLEWAY"}


def to_grid(lat, lon):
    """Degrees to the grid, the latitude clamped, both saturated at the edges."""
    lat = min(max(lat, -MAX_LAT), MAX_LAT)
    y = (0.5 - math.log(math.tan(lat / (180 / math.pi) * 0.5 + math.pi / 4)) / (2 * math.pi)) * GRID
    x = (lon + 180) / 360 * GRID
    return (int(min(max(x, 0.0), 4294967295.0)), int(min(max(y, 0.0), 4294967295.0)))


def metres(a, b):
    dx = float(b[0] - a[0])
    dy = float(b[1] - a[1])
    scale = UNIT / math.cosh(math.pi * (1 - (a[1] + b[1]) / GRID))
    return math.sqrt(dx * dx + dy * dy) * scale


def direction(properties):
    """+1 one-way along the points, -1 against them, 0 both ways."""
    for key, value in properties.items():
        if key.upper() == "ONEWAY" and isinstance(value, str):
            text = value.strip().upper()
            if text in ("1", "F", "YES", "TRUE"):
                return 1
            if text in ("T", "-1", "REVERSE"):
                return -1
    return 0


def routable(properties):
    for key, value in properties.items():
        if key.upper() in ("FCLASS", "HIGHWAY") and isinstance(value, str):
            if value.strip().upper() in NOT_ROUTABLE:
                return False
    return True


def lines(geometry):
    if geometry["type"] == "LineString":
        return [geometry["coordinates"]]
    if geometry["type"] == "MultiLineString":
        return geometry["coordinates"]
    return []


def build(paths, vehicle):
    graph = nx.DiGraph() if vehicle else nx.Graph()

    def add(a, b):
        length = metres(a, b)
        if not graph.has_edge(a, b) or graph[a][b]["weight"] > length:
            graph.add_edge(a, b, weight=length)

    for path in paths:
        with open(path) as f:
            collection = json.load(f)
        for feature in collection["features"]:
            properties = feature.get("properties") or {}
            if vehicle and not routable(properties):
                continue
            way = direction(properties) if vehicle else 0
            for line in lines(feature["geometry"]):
                points = [to_grid(lat, lon) for lon, lat in line]
                for a, b in zip(points, points[1:]):
                    if a == b:
                        continue
                    graph.add_node(a)
                    graph.add_node(b)
                    if way >= 0:
                        add(a, b)
                    if way <= 0:
                        add(b, a)
    return graph


def route(graph, start, end):
    if start not in graph or end not in graph:
        return {"found": False}
    try:
        path = nx.dijkstra_path(graph, start, end, weight="weight")
    except nx.NetworkXNoPath:
        return {"found": False}
    length = sum(graph[a][b]["weight"] for a, b in zip(path, path[1:]))
    ties = list(itertools.islice(nx.all_shortest_paths(graph, start, end, weight="weight"), 2))
    return {"found": True, "length": length, "path": [list(p) for p in path], "unique": len(ties) == 1}


def main():
    with open(sys.argv[1]) as f:
        request = json.load(f)
    graph = build(request["layers"], request["vehicle"])
    answers = []
    for (lat1, lon1), (lat2, lon2) in request["queries"]:
        answers.append(route(graph, to_grid(lat1, lon1), to_grid(lat2, lon2)))
    json.dump(answers, sys.stdout)


if __name__ == "__main__":
    main()
