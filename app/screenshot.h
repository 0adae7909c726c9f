// Screenshot mode: the interface is drawn without the engine for a fixed
// time, then the back buffer is written as a PNG and the program ends.
#pragma once

#include <string>

// Seconds from the first frame to the capture: 5.2 into the opening for the
// screen "splash", 9 otherwise.
double screenshotWait(const std::string& screen);

// Reads the current GL back buffer (width x height pixels, after the frame
// was drawn and before the swap) and writes it to path as a PNG, top row
// first, alpha 255. False with the reason in error when the pixels
// cannot be read or the file cannot be written.
bool writeScreenshot(const std::string& path, int width, int height, std::string& error);
