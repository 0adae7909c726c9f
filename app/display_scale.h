// The display scale the interface is drawn at: one value read at start from
// the X server's Xft.dpi resource, as desktops set it for their scaling.
// Interface coordinates stay physical pixels.
#pragma once

// From an X resource database text ("Xft.dpi:\t144" gives 1.5): Xft.dpi / 96,
// held to 1..4; 1 without a usable Xft.dpi.
float scaleFromXResources(const char* resources);
// The scale of the X display (DISPLAY); 1 without one.
float displayScale();
