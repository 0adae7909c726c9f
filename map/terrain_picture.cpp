// The terrain picture: the DTED source it is drawn from, the background task
// that computes hillshade, elevation colours and contours for the visible
// part of the map, and the texture it is drawn with.
//
// [SECTION] Elevation colours
// [SECTION] Source
// [SECTION] Computing the picture
// [SECTION] Task and drawing
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "common/task.h"
#include "geo/geo.h"
#include "map/terrain_view.h"
#include "map/texture.h"

namespace {

// Contour colours: every fifth level opaque dark brown, the others brown.
constexpr uint32_t kMajorContour = 0xFF00285A;
constexpr uint32_t kMinorContour = 0xD2145096;
constexpr uint32_t kShadeAlpha = 0x96000000;  // alpha 150

// A new picture is worth computing once the view moved more than this.
constexpr double kMovePixels = 8;

struct TintStop {
  float metres, red, green, blue;
};
constexpr TintStop kTint[] = {
    {0, 60, 130, 80},    {200, 120, 165, 80},   {600, 200, 185, 95},   {1200, 170, 120, 70},
    {2200, 130, 95, 80}, {3500, 180, 175, 175}, {5000, 250, 250, 250},
};

// The picture that would be computed for wanted is not the one held: its
// size, style or scale differs, or its corner moved more than 8 pixels.
bool differs(const TerrainView::Picture& wanted, const TerrainView::Picture& held) {
  if (wanted.w != held.w || wanted.h != held.h || wanted.shade != held.shade ||
      wanted.contour != held.contour) {
    return true;
  }
  if (std::abs(wanted.scale / held.scale - 1) > 1e-6) return true;
  return std::abs(wanted.x0 - held.x0) * wanted.scale > kMovePixels ||
         std::abs(wanted.y0 - held.y0) * wanted.scale > kMovePixels;
}

uint32_t packColour(float red, float green, float blue, uint32_t alpha) {
  auto channel = [](float v) { return static_cast<uint32_t>(std::min(v, 255.0f)); };
  return alpha | channel(red) | channel(green) << 8 | channel(blue) << 16;
}

}  // namespace

// [SECTION] Elevation colours

void elevationColor(float metres, float& red, float& green, float& blue) {
  const TintStop* below = &kTint[0];
  const TintStop* above = &kTint[0];
  for (const TintStop& stop : kTint) {
    above = &stop;
    if (metres <= stop.metres) break;
    below = &stop;
  }
  float t =
      above == below ? 0 : std::clamp((metres - below->metres) / (above->metres - below->metres), 0.0f, 1.0f);
  red = below->red + (above->red - below->red) * t;
  green = below->green + (above->green - below->green) * t;
  blue = below->blue + (above->blue - below->blue) * t;
}

// [SECTION] Source

TerrainView::~TerrainView() {
  if (job.valid()) job.wait();
  releaseTexture(texture);
}

void TerrainView::dropFinished() {
  setAside.erase(
      std::remove_if(setAside.begin(), setAside.end(), [](const auto& finished) { return finished(); }),
      setAside.end());
}

bool TerrainView::ensureSource(const Config& config) {
  if (config.dtedPath == sourcePath) return source != nullptr;
  std::shared_ptr<dted::Source> opened;
  if (!config.dtedPath.empty()) {
    opened = std::make_shared<dted::Source>();
    if (!opened->open(config.dtedPath)) opened.reset();
  }
  useSource(config.dtedPath, std::move(opened));
  return source != nullptr;
}

void TerrainView::useSource(const std::string& path, std::shared_ptr<dted::Source> opened) {
  sourcePath = path;
  // The old source's tasks finish on their own; nothing waits for them.
  putAside(job);
  putAside(losJob);
  putAside(gridJob);
  losWaiting = false;
  source = std::move(opened);
  picture = Picture();
  failed = Picture();
  profileShown = false;
  openFailed = !path.empty() && !source;
  grid.extent = 0;
  if (source) askLos(false);  // the points' heights from the new data
}

void TerrainView::awaitSource(const std::string& path) {
  useSource(path, nullptr);
  openFailed = false;  // not known yet
}

// [SECTION] Computing the picture

TerrainView::Picture TerrainView::renderPicture(std::shared_ptr<dted::Source> source, Picture wanted) {
  Picture out = std::move(wanted);
  const int w = out.w, h = out.h;
  out.pixels.assign(static_cast<size_t>(w) * h, 0);
  if (!source || w <= 0 || h <= 0) return out;

  // Heights at the pixel centres, one sample past the right and bottom
  // edges so that every pixel has an east and a south neighbour; rows
  // beyond 85 degrees and columns past the date line have none.
  const int sw = w + 1, sh = h + 1;
  std::vector<double> rowLat(sh, 0), columnLon(sw, 0);
  for (int i = 0; i < sh; i++) {
    double lat = geo::mercLatitude((i + 0.5) / out.scale + out.y0);
    rowLat[i] = lat > -85 && lat < 85 ? lat : NAN;
  }
  for (int j = 0; j < sw; j++) {
    double lon = 360 * ((j + 0.5) / out.scale + out.x0) - 180;
    columnLon[j] = lon >= -180 && lon < 180 ? lon : NAN;
  }
  std::vector<float> heights;
  std::vector<uint8_t> known;
  source->lattice(rowLat, columnLon, heights, known);

  for (int r = 0; r < h; r++) {
    const double rowY = (r + 0.5) / out.scale + out.y0;
    float metresPerPixel = static_cast<float>(
        std::max(1.0, geo::equatorMetres / geo::mercatorStretch(rowY * geo::gridSize) / out.scale));
    for (int c = 0; c < w; c++) {
      size_t at = static_cast<size_t>(r) * sw + c, east = at + 1, south = at + sw;
      if (!known[at]) continue;
      float metres = heights[at];
      uint32_t colour = 0;
      if (out.shade) {
        float red, green, blue;
        elevationColor(metres, red, green, blue);
        float eastSlope = known[east] ? (heights[east] - metres) / metresPerPixel : 0;
        float southSlope = known[south] ? (heights[south] - metres) / metresPerPixel : 0;
        // Ground rising to the south-east faces the light from the north-west.
        float light = std::clamp(1 + 1.8f * (eastSlope + southSlope), 0.45f, 1.45f);
        colour = packColour(red * light, green * light, blue * light, kShadeAlpha);
      }
      if (out.contour > 0) {
        auto level = [&](size_t sample) {
          return static_cast<int>(std::floor(heights[sample] / static_cast<float>(out.contour)));
        };
        int here = level(at);
        bool line = false;
        int lineLevel = 0;
        if (known[east] && level(east) != here) {
          line = true;
          lineLevel = std::max(here, level(east));
        } else if (known[south] && level(south) != here) {
          line = true;
          lineLevel = std::max(here, level(south));
        }
        if (line) colour = lineLevel % 5 == 0 ? kMajorContour : kMinorContour;
      }
      out.pixels[static_cast<size_t>(r) * w + c] = colour;
    }
  }
  return out;
}

// [SECTION] Task and drawing

void TerrainView::drawPicture(ImDrawList* drawList, const Config& config, double x0, double y0, double scale,
                              int w, int h, const WorldProjector& project) {
  Picture wanted;
  wanted.x0 = x0;
  wanted.y0 = y0;
  wanted.scale = scale;
  wanted.w = w;
  wanted.h = h;
  wanted.contour = config.contour;
  wanted.shade = config.dted;

  if (taskFinished(job)) {
    try {
      Picture done = job.get();
      uploadPicture(texture, textureWidth, textureHeight,
                    reinterpret_cast<const uint8_t*>(done.pixels.data()), done.w, done.h);
      picture = std::move(done);
    } catch (const std::exception& error) {
      // Most likely out of memory for a large view: the old picture stays,
      // and this view is not asked for again until it moves.
      std::fprintf(stderr, "APRS Skelvo: terrain picture failed: %s\n", error.what());
      failed = wanted;
    }
    job = {};
  }

  if (!job.valid() && source && differs(wanted, picture) && differs(wanted, failed)) {
    try {
      job = std::async(std::launch::async, &TerrainView::renderPicture, source, wanted);
    } catch (const std::exception& error) {
      // No thread to be had this frame; the next frame tries again.
      std::fprintf(stderr, "APRS Skelvo: terrain picture not started: %s\n", error.what());
    }
  }

  if (texture && picture.w > 0 && picture.shade == config.dted && picture.contour == config.contour) {
    drawList->AddImage(
        texture, project(picture.x0, picture.y0),
        project(picture.x0 + picture.w / picture.scale, picture.y0 + picture.h / picture.scale));
  }
}
