/*
 * Picks the settings and data folders from the option, the XDG variables or the home folder, in
 * that order, and creates them.
 */
#include "app/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "common/util.h"

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // Without an absolute HOME the user's password entry decides, and without that the current
  // directory.
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return ".";
}

// $variable when it is an absolute path, else the home folder + fallback.
std::string xdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  // The fallback brings its own slash: /home/u and "/.config" give /home/u/.config.
  return homeFolder() + fallback;
}

}  // namespace

Folders stationFolders(const std::string& dataOption) {
  if (!dataOption.empty()) return {dataOption, dataOption};
  return {xdgFolder("XDG_CONFIG_HOME", "/.config") + "/AprsSkelvo",
          xdgFolder("XDG_DATA_HOME", "/.local/share") + "/AprsSkelvo"};
}

void makeFolders(const Folders& folders) {
  makeDirs(folders.config, 0700);
  makeDirs(folders.data, 0700);
}
