// tests/support/tile_server.py on 127.0.0.1 for the length of a test: PNG
// tiles whose colour tells which tile they are, redirects, error statuses,
// slow, stalled and cut bodies (the script lists its paths).
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

struct TileServer {
  // Starts the server and waits for its port; port stays 0 when it failed.
  // Clears the proxy variables of the environment for the test's client.
  TileServer();
  // "http://127.0.0.1:port" + path.
  std::string url(const std::string& path) const;
  // The custom-source template of the tile path: ".../tiles/{z}/{x}/{y}.png".
  std::string tileTemplate() const { return url("/tiles/{z}/{x}/{y}.png"); }
  // Every path asked for so far, oldest first.
  std::vector<std::string> requests() const;
  // The user agent of every request, oldest first.
  std::vector<std::string> userAgents() const;
  // How many times path was asked for.
  int count(const std::string& path) const;
  // While failing, tiles are answered with 503.
  void setFailing(bool failing);

  // The colour a tile is drawn in (red, green, blue); its label is white.
  struct Rgb {
    int r, g, b;
  };
  static Rgb tileColour(int z, int x, int y) { return {(40 + 10 * z) % 256, 37 * x % 256, 59 * y % 256}; }

  TempDir dir;
  BackgroundProcess process;
  int port = 0;
};
