// The windows on a test's X server (see startXvfb in graphics_session.h),
// found, measured, moved and closed the way a person's input reaches them:
// through xdotool, and the close message a window manager sends.
#pragma once

#include <string>
#include <vector>

#include "tests/support/graphics_session.h"

// The ids of the windows xdotool's search finds on display with these
// arguments ({"--all", "--pid", "1234", "--name", "^APRS Skelvo$"}).
std::vector<std::string> findWindows(const std::string& display, const std::vector<std::string>& search);
// The first window the search finds within seconds; empty when none came.
std::string waitForWindow(const std::string& display, const std::vector<std::string>& search, double seconds);

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry windowGeometry(const std::string& display, const std::string& window);

// Runs xdotool on display with the arguments; its exit code.
int xdotool(const std::string& display, const std::vector<std::string>& args);

// Sends what a window manager sends when the title bar's close button is
// pressed (WM_DELETE_WINDOW); false when it could not be sent.
bool askWindowToClose(const std::string& display, const std::string& window);

// What the window shows now, read from the X server; an empty picture
// (width 0) when it cannot be read.
Picture windowPicture(const std::string& display, const std::string& window);
