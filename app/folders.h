// Where the station keeps its files. With "--data" both folders are that
// folder; otherwise the settings go to $XDG_CONFIG_HOME/AprsSkelvo (default
// ~/.config/AprsSkelvo) and the data (tile cache, the soundmodem's working
// folder, the CAT trace) to $XDG_DATA_HOME/AprsSkelvo (default
// ~/.local/share/AprsSkelvo). A relative XDG value is ignored, as the XDG
// rules ask.
#pragma once

#include <string>

struct Folders {
  std::string config;  // folder of config.json
  std::string data;
};

Folders stationFolders(const std::string& dataOption);
// Creates both (mode 0700); failures show later, when a file cannot be written.
void makeFolders(const Folders& folders);
