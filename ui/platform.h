// What the desktop offers the interface: opening a folder in the file
// manager, starting a desktop helper program (the file dialogs), and a GPS
// fix, which this platform does not have.
// Interface thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A position fix of a GPS receiver.
struct GpsFix {
  bool valid = false;
  double lat = 0, lon = 0;  // degrees
  float accuracyM = 0;      // metres
  float speedMps = 0;       // metres per second
  float courseDeg = -1;     // degrees; -1 unknown
};

// The GPS receiver's fix; this platform has none, so never valid.
GpsFix gpsFix();

// Opens a folder or file with the desktop's default program (xdg-open, with
// the absolute path); the result is not checked.
void shellOpen(const std::string& path);

// Starts the program found on PATH (absolute entries only) with the
// arguments, without a shell, in a process group of its own: standard input
// from /dev/null, standard output into outFd (-1: /dev/null), standard error
// to /dev/null. The pid, or -1 when it is not installed or cannot start.
pid_t startDesktopProgram(const std::string& name, const std::vector<std::string>& args, int outFd = -1);
