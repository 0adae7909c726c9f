// The colour rules of the spectrum displays, shared by the curve and the
// waterfall picture (spectrum_view.cpp draws them with Ui::drawSpectrum).
#pragma once

#include <cstdint>
#include <vector>

struct Spectrum;
struct Theme;

// A bin's dB value on the display's scale: 0 at floor, 1 at floor + range,
// clamped to 0..1.
float spectrumLevel(float db, float floor, float range);
// A level's waterfall colour: the five stops c0, c4, c10, c9 and white of
// the theme, mixed linearly between the two around it, opaque; packed
// 0xAABBGGRR like the theme's colours.
uint32_t waterfallColor(float level, const Theme& theme);
// The waterfall as RGBA bytes (red first), Spectrum::rows rows of
// Spectrum::bins pixels, the newest analysis in the top row, brought up to
// date after the spectrum's last `arrived` analyses: the rows already
// coloured move down and only the new ones are coloured. Every row is
// coloured when arrived reaches Spectrum::rows or rgba is not yet full size
// (a new scale or theme passes Spectrum::rows).
void updateWaterfallPixels(const Spectrum& spectrum, uint64_t arrived, float floor, float range,
                           const Theme& theme, std::vector<uint8_t>& rgba);
