// TerrainView: the DTED terrain of the map. It owns the open dted::Source
// and shows the terrain three ways: a picture of hillshade, elevation
// colours and contours under the vector layers, computed for the visible
// part of the map on a background task; the elevation profile and line of
// sight between two picked points, as a chart in the bottom pane and a line
// on the map; and a 3D view of the terrain with the map's tiles draped on
// it. One object inside MapView, used on the interface thread only.
//
// Cells are read and decoded only on tasks of its own, never on the
// interface thread: the picture, the heights and profile of the line of
// sight, and the 3D grid. Each task gets its own copy of the source pointer
// and of what it is asked for and hands its result back through a future
// that is polled every frame; a task whose result is no longer wanted (a new
// source) is put aside and dropped once it has finished. The 3D view reads
// its heights from its grid.
//
// World coordinates run 0..1 over the Web-Mercator square, y southwards:
// x = (lon + 180) / 360, y = 0.5 - ln(tan(lat / 2 + pi / 4)) / (2 pi).
//
// Files: terrain_picture.cpp (the source, the picture and its task),
// terrain_profile.cpp (line of sight, its map line, panel and chart),
// terrain_camera.cpp (the 3D camera: entering, orbit, zoom, pan, picking),
// terrain_3d.cpp (the 3D grid and its drawing).
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/task.h"
#include "geo/dted.h"

struct Tiles;

// The hypsometric tint of a height: 0..255 per channel, linear between
// 0, 200, 600, 1200, 2200, 3500 and 5000 m, the end colours beyond them.
void elevationColor(float metres, float& red, float& green, float& blue);
// The marker of line-of-sight point index (0 A green, 1 B red): a disc of
// radius in a black ring 2 pixels wide, with its letter.
void drawPointMarker(ImDrawList* drawList, ImVec2 centre, float radius, int index);

struct TerrainView {
  // One terrain picture: what the task is asked to draw and what it gives
  // back, passed by value.
  struct Picture {
    std::vector<uint32_t> pixels;  // w x h, top row first, 0xAABBGGRR; 0 is transparent
    double x0 = 0, y0 = 0;         // world coordinates of the top-left corner
    double scale = 1;              // pixels per world unit (256 x 2^zoom)
    int32_t w = 0, h = 0;          // pixels
    int32_t contour = 0;           // contour interval, metres; 0 none
    bool shade = false;            // hillshade colours on
  };

  // A point of the 3D scene: origin at the grid's centre, x east, y north,
  // z up, one unit grid.extent world units.
  struct Vec3 {
    float x = 0, y = 0, z = 0;
  };

  // What the line-of-sight task is asked for: the heights of the picked
  // points, and with profile set the profile between them.
  struct LosRequest {
    int32_t pointCount = 0;
    double lat[2] = {0, 0}, lon[2] = {0, 0};
    bool profile = false;
    bool manual[2] = {false, false};  // the height is typed, not taken from DTED
    float typed[2] = {0, 0};
    bool curvature = true;
  };
  // Its answer: the terrain heights at the points (0 without data) and, when
  // asked, the profile with the heights it was computed with.
  struct LosResult {
    LosRequest request;
    float terrainHeight[2] = {0, 0};
    float used[2] = {0, 0};
    dted::Profile profile;
  };

  // One 3D height grid: the area it covers (asked for) and its heights,
  // light and colours (computed).
  struct Grid {
    double centre[2] = {0, 0};   // world
    double extent = 0;           // world units per scene unit
    int32_t zoom = 0;            // of the draped tiles
    int32_t x0 = 0, y0 = 0;      // the first tile (x unwrapped)
    int32_t cols = 0, rows = 0;  // tiles covered
    int32_t samplesPerTile = 0;  // grid cells per tile side
    double metresPerWorld = 0;   // at the grid's centre latitude
    float baseHeight = 0;        // lowest grid height, metres
    float exaggeration = 1;      // of heights, 1..8
    std::vector<float> heights;  // metres, row by row from the north-west
    std::vector<float> shade;    // light factor per sample
    std::vector<float> tint;     // elevation colour per sample: red, green and blue, 0..255
  };

  // World point (x, y) to screen, and (lat, lon) in degrees to screen.
  using WorldProjector = std::function<ImVec2(double x, double y)>;
  using LatLonProjector = std::function<ImVec2(double lat, double lon)>;

  TerrainView() = default;
  // Waits for the running tasks, then releases the texture and the source.
  ~TerrainView();
  TerrainView(const TerrainView&) = delete;
  TerrainView& operator=(const TerrainView&) = delete;

  // [SECTION] Source and picture (terrain_picture.cpp)
  // Opens the source on the dtedPath setting when it differs from the path
  // last opened (dropping the picture, the profile and the 3D grid, and
  // looking up the points' heights again); true when a source is open.
  bool ensureSource(const Config& config);
  // Takes a source opened elsewhere on path (null: nothing could be read
  // there), as ensureSource would have opened it, so that a tree indexed
  // off this thread is not indexed again here.
  void useSource(const std::string& path, std::shared_ptr<dted::Source> opened);
  // A source for path is being opened elsewhere: until useSource hands it
  // over, ensureSource reports none and opens nothing itself.
  void awaitSource(const std::string& path);
  // The picture task: heights at the pixel centres of wanted (one sample
  // past the right and bottom edges for the slopes), shaded and contoured.
  // Touches nothing but its arguments.
  static Picture renderPicture(std::shared_ptr<dted::Source> source, Picture wanted);
  // Polls the task, starts the next one when the view moved more than 8
  // pixels or changed in size, scale or style, and draws the current
  // picture where it lies on the ground.
  void drawPicture(ImDrawList* drawList, const Config& config, double x0, double y0, double scale, int w,
                   int h, const WorldProjector& project);

  // [SECTION] Line of sight (terrain_profile.cpp)
  // In elevation mode, while fewer than two points exist: the next point,
  // its height to be taken from the terrain by the line-of-sight task.
  void addPoint(double lat, double lon);
  // Leaves elevation mode: no 3D view, no profile, no points.
  void close();
  // Asks the line-of-sight task for the profile between the two points with
  // their used heights; when it arrives (pollLos) it is shown, with the
  // chart cursor on the first obstruction, else on the least clearance.
  void computeProfile();
  // The line-of-sight task: the heights at the points and the profile.
  // Touches nothing but its arguments.
  static LosResult computeLos(std::shared_ptr<dted::Source> source, LosRequest request);
  // Takes the task's answer when it is there and still answers the current
  // points, heights and curvature, and starts the next request; never
  // waits. Called every frame by the map and the panel.
  void pollLos();
  // Asks the task for the current points' heights, and with profile for
  // the profile between them too; the newest request replaces one not
  // started yet.
  void askLos(bool profile);
  // Uses the task's answer as far as it still fits the current state.
  void takeLos(LosResult& done);
  // The profile sample under the chart cursor: round(cursor / length x
  // (samples - 1)) within the samples; 0 without a profile or length.
  int cursorSample() const;
  // The line of sight (green where free, red from the first obstruction)
  // and the A and B markers on the map, in elevation mode.
  void drawLos(ImDrawList* drawList, const LatLonProjector& project) const;
  // The elevation panel of the bottom pane, in elevation mode.
  void drawLosPanel(const Config& config);
  // The profile chart, width x height pixels at the cursor position.
  void drawProfile(float width, float height);

  // [SECTION] 3D camera (terrain_camera.cpp)
  // Enters the 3D view centred on (lat, lon) over extent world units, with
  // the default camera; needs an open source.
  void begin3d(double lat, double lon, double extent);
  // A middle-button drag starts at screen point.
  void beginDrag3d(ImVec2 point);
  // Turns the camera about the pivot by a mouse movement in pixels.
  void orbit(float dx, float dy);
  // Moves the camera toward the terrain under point by factor (1.2 a wheel
  // turn up), or away for a factor below 1.
  void zoom3d(float factor, ImVec2 point);
  // Moves the camera parallel to the ground by a mouse movement in pixels.
  void pan3d(float dx, float dy);
  // The terrain point under a screen point; false when the ray misses.
  bool pick3d(ImVec2 point, Vec3& out);
  // Screen position and depth of a scene point; false when it lies behind
  // the camera (depth below 0.015).
  bool project3d(Vec3 point, ImVec2& screen, float& depth) const;
  // Scene z of a height in metres.
  float sceneZ(float metres) const;
  // The grid's height in metres at a world point, bilinear between its
  // samples; false outside the grid (and without one).
  bool gridHeight(double worldX, double worldY, float& metres) const;

  // [SECTION] 3D grid and drawing (terrain_3d.cpp)
  // Takes a finished grid task's grid when it still covers the wanted area,
  // and starts a task for the area over the line of sight or the view when
  // neither the current grid nor the running task covers it (tile zoom at
  // most highestZoom). The current grid stays until the new one arrives.
  void buildGrid(int highestZoom);
  // The grid task: heights and light of the grid over wanted's area.
  // Touches nothing but its arguments.
  static Grid computeGrid(std::shared_ptr<dted::Source> source, Grid wanted);
  // The whole 3D view over the canvas [canvasMin, canvasMax].
  void draw3d(ImDrawList* drawList, const Config& config, Tiles& tiles, ImVec2 canvasMin, ImVec2 canvasMax);

  // [SECTION] Members
  // Source
  std::shared_ptr<dted::Source> source;  // null when none is open
  std::string sourcePath;                // the dtedPath the source was opened from; cleared to reopen
  bool openFailed = false;               // the last open found no cells

  // Picture
  std::future<Picture> job;  // the running picture task; empty when none
  Picture picture;           // the current picture
  Picture failed;            // what the last failed task was asked for; not asked again until the view moves
  ImTextureID texture = nullptr;  // holds the current picture
  int textureWidth = 0, textureHeight = 0;

  // Line of sight
  bool elevationMode = false;
  bool profileShown = false;  // a profile is computed for the current points, heights and curvature
  bool curvature = true;      // the earth's bulge for k = 4/3
  int32_t pointCount = 0;     // points picked, 0..2
  double pointLat[2] = {0, 0}, pointLon[2] = {0, 0};  // A and B, degrees
  bool manualHeight[2] = {false, false};              // the height is typed, not taken from DTED
  float height[2] = {0, 0};         // metres above sea level: the DTED height at the click, or the typed one
  float usedHeight[2] = {0, 0};     // the heights of the last profile
  float terrainHeight[2] = {0, 0};  // the DTED height at each point, as the task found it
  float cursorKm = 0;               // the chart cursor, km from A
  dted::Profile profile;            // the last profile
  std::future<LosResult> losJob;    // the running line-of-sight task; empty when none
  bool losWaiting = false;          // losNext is to be asked for once the task is free
  LosRequest losNext;

  // 3D view
  bool view3d = false;            // shown instead of the 2D map
  double viewCentre[2] = {0, 0};  // world point where the view was entered
  double viewExtent = 0;          // world width of the map canvas then
  float yaw = 0;                  // radians; 0 looks north, growing toward east
  float pitch = 0;                // radians below the horizon, 8 to 90 degrees
  Vec3 camera;                    // scene position
  float focal = 0;                // pixels, 1.6 x the canvas's smaller side; 0 before the first frame
  ImVec2 screenCentre{0, 0};      // the canvas centre
  ImVec2 dragAnchor{0, 0};        // where the middle button went down
  bool dragging = false;          // a middle-button drag is under way
  bool pivotValid = false;        // pivot holds the point the orbit turns about
  Vec3 pivot;                     // scene point
  Grid grid;                      // the grid drawn; extent 0: none yet
  std::future<Grid> gridJob;      // the running grid task; empty when none

  // Tasks of an old source, dropped (without waiting) once they finished.
  std::vector<std::function<bool()>> setAside;
  // Puts a running task aside; its result will not be used.
  template <typename T>
  void putAside(std::future<T>& task) {
    if (!task.valid()) return;
    auto held = std::make_shared<std::future<T>>(std::move(task));
    setAside.push_back([held] { return taskFinished(*held); });
  }
  // Drops the tasks set aside that have finished.
  void dropFinished();

  // Scratch of draw3d, kept to spare the allocations of every frame.
  struct Projected {
    ImVec2 screen;
    float depth;
  };
  std::vector<Projected> projected;  // one per grid sample
  std::vector<int32_t> cellOrder;    // cells far to near
  std::vector<float> cellDepth;      // per cell, the sum of its corners' depths
};
