/*
 * Runs a Python server as a child process and deals with it through files in a temporary folder:
 * the port file says where to connect, the request log answers the queries, and a flag file in the
 * control folder turns failure on and off. The log is read afresh for each query, so results show
 * it as it stands at that call. The process member is declared after the folder, so the server is
 * stopped before its files are removed.
 */
#include "tests/support/tile_server.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/util.h"
#include "tests/support/fake_clock.h"

TileServer::TileServer() {
  // A proxy named in the environment would take the client's loopback
  // requests elsewhere.
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(name);
  std::string script = std::string(SKELVO_SOURCE_DIR) + "/tests/support/tile_server.py";
  makeDirs(dir.file("control"));
  if (!process.start({"python3", script, dir.file("port"), dir.file("requests.log"), dir.file("control")},
                     dir.file("output.txt")))
    return;
  // Generous for a loaded machine running sanitized tests in parallel.
  std::string text;
  // A server that dies ends the wait at once instead of using up the 30 s; without any port text
  // atoi gives 0, which marks the failure.
  waitReal([&] { return !process.running() || readFile(dir.file("port"), text); }, 30);
  port = std::atoi(text.c_str());
  if (port == 0) {
    std::string output;
    readFile(dir.file("output.txt"), output);
    std::fprintf(stderr, "the tile server did not start:\n%s\n", output.c_str());
  }
}

std::string TileServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

namespace {

// Column 0 or 1 of every line of the request log.
std::vector<std::string> logColumn(const std::string& path, int column) {
  std::string text;
  readFile(path, text);
  std::vector<std::string> values;
  for (const auto& line : split(text, '\n')) {
    std::vector<std::string> fields = split(line, '\t');
    // Only lines with exactly two fields count, which drops the empty piece after the last newline
    // and a line whose tab is not written yet.
    if (fields.size() == 2) values.push_back(fields[column]);
  }
  return values;
}

}  // namespace

std::vector<std::string> TileServer::requests() const { return logColumn(dir.file("requests.log"), 0); }

std::vector<std::string> TileServer::userAgents() const { return logColumn(dir.file("requests.log"), 1); }

int TileServer::count(const std::string& path) const {
  int n = 0;
  for (const auto& line : requests()) n += line == path;
  return n;
}

void TileServer::setFailing(bool failing) {
  std::string flag = dir.file("control/fail");
  if (failing)
    writeFile(flag, "1");
  else
    unlink(flag.c_str());
}
