// The opening screen: a night scene in pixel art (twinkling stars, hills, a
// lattice tower sending out radio waves), the operator's own character
// walking in, the title in block letters, a subtitle and a progress bar,
// every colour from the current theme. It ends by itself after 7 s, or
// after 0.3 s at the first click or key press.
#pragma once

struct Avatar;

// Draws the frame of the opening t seconds after its start over the whole
// main viewport; true when the opening should end.
bool drawSplash(double t, const Avatar& avatar);
