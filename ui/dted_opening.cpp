// Opening DTED data: a dropped or chosen cell file stands for the DTED tree
// it lies in (root, longitude folder, cell), a folder and a ZIP archive for
// themselves. The index of a large tree or archive takes a while to build,
// so it is built on a task of its own, away from the interface thread and
// Core::mutex; each frame looks whether it is done, and the map's terrain
// view takes the source as it was built. Only the newest request counts:
// one made while another runs waits for it and then replaces it. The
// settings' own DTED data is opened the same way at start.
#include <algorithm>
#include <future>
#include <utility>

#include "common/task.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/ui.h"

namespace {

// A folder or a ZIP archive itself, or the folder two levels above a cell
// file (each cut only where a "/" is left).
std::string terrainPathOf(const std::string& path) {
  if (isFolder(path)) return path;
  if (path.size() >= 4 && toUpper(path.substr(path.size() - 4)) == ".ZIP") return path;
  std::string root = path;
  for (int level = 0; level < 2; ++level) {
    size_t slash = root.rfind('/');
    if (slash == std::string::npos) break;
    root.resize(std::max<size_t>(slash, 1));  // the file system's root stays "/"
  }
  return root;
}

std::shared_ptr<dted::Source> openSource(const std::string& terrainPath) {
  auto source = std::make_shared<dted::Source>();
  if (!source->open(terrainPath)) return nullptr;
  return source;
}

}  // namespace

void Ui::openDted(const std::string& path) {
  if (dtedOpening) {
    nextDtedPath = path;
    return;
  }
  std::string terrainPath = terrainPathOf(path);
  dtedOpening = DtedOpening{path, terrainPath, std::async(std::launch::async, openSource, terrainPath)};
}

void Ui::openSavedDted() {
  const std::string& path = core->config.dtedPath;
  if (path.empty()) return;
  map.terrain.awaitSource(path);
  dtedOpening = DtedOpening{path, path, std::async(std::launch::async, openSource, path), true};
}

void Ui::pollDtedOpening() {
  if (!dtedOpening || !taskFinished(dtedOpening->source)) return;
  DtedOpening done = std::move(*dtedOpening);
  dtedOpening.reset();
  if (!nextDtedPath.empty()) {
    openDted(std::exchange(nextDtedPath, std::string()));
    return;
  }
  std::shared_ptr<dted::Source> source = done.source.get();
  if (done.saved) {
    // The settings stay as they were saved; the map shows why nothing draws.
    map.terrain.useSource(done.terrainPath, std::move(source));
    return;
  }
  Config& config = core->config;
  config.dtedPath = done.terrainPath;
  config.dted = source != nullptr;
  // "The DTED data cannot be read"
  if (!config.dted) status = done.path + ": " + tr("Data DTED tidak bisa dibaca");
  map.terrain.useSource(done.terrainPath, std::move(source));
  saveConfig();
}
