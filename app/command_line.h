// The command line of the station.
//   --data FOLDER       settings and data in FOLDER (also keys the single instance)
//   --screenshot FILE   draw without starting the engine, write a PNG of the window, end
//   --screen NAME       main, chat, settings, spectrum or splash: the screen to start on
//   --demo              demo mode from the start
//   --size WxH          the window size in pixels
// Options are case-sensitive and may come in any order; an option given
// twice keeps its last value. An option that takes a value does nothing when
// it is the last argument, and unknown arguments are ignored.
#pragma once

#include <string>

struct CommandLine {
  std::string dataDir;         // empty: the user's XDG folders
  std::string screenshotPath;  // empty: no screenshot mode
  std::string screen;          // empty: none
  bool demo = false;
  int width = 0;   // pixels; 0: the default
  int height = 0;  // pixels; 0: the default
};

CommandLine parseCommandLine(int argc, const char* const argv[]);
