// MapView's view maths and pointer input as tables, without a window.
#include "map/map_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// An 800 x 600 canvas at the screen's corner over a view of the config.
struct View {
  View(double lat, double lon, double zoom) {
    config.mapLat = lat;
    config.mapLon = lon;
    config.mapZoom = zoom;
    map.beginFrame(config, ImVec2(0, 0), ImVec2(800, 600), 1 / 60.0f, 13);
  }
  Config config;
  MapView map;
};

MapView::Pointer dragBy(float dx, float dy, float distance) {
  MapView::Pointer pointer;
  pointer.pos = ImVec2(400, 300);
  pointer.delta = ImVec2(dx, dy);
  pointer.hovered = pointer.active = true;
  pointer.dragDistance = distance;
  return pointer;
}

MapView::Pointer wheelAt(float x, float y, float wheel) {
  MapView::Pointer pointer;
  pointer.pos = ImVec2(x, y);
  pointer.hovered = true;
  pointer.wheel = wheel;
  return pointer;
}

}  // namespace

TEST(MapViewProjection, ToScreenAndBack) {
  // At zoom 0 the world is 256 pixels wide; the centre C is (400, 300).
  // A quarter turn of longitude is 64 pixels; latitude 66.51326 (atan(sinh(pi / 2)))
  // sits a quarter of the world above the equator.
  struct Case {
    double lat, lon, zoom;
    double x, y;
  };
  const Case cases[] = {
      {0, 0, 0, 400, 300},
      {0, 90, 0, 464, 300},
      {66.51326044311186, 0, 0, 400, 236},
      {0, -180, 1, 144, 300},                 // zoom 1: 512 pixels, half a world west
      {-66.51326044311186, 45, 2, 528, 556},  // zoom 2: 1024 pixels
  };
  for (const auto& c : cases) {
    View view(0, 0, c.zoom);
    ImVec2 p = view.map.toScreen(view.config, c.lat, c.lon);
    EXPECT_NEAR(p.x, c.x, 1e-3) << c.lat << "," << c.lon;
    EXPECT_NEAR(p.y, c.y, 1e-3) << c.lat << "," << c.lon;
    geo::LatLon back = view.map.toLatLon(view.config, p);
    EXPECT_NEAR(back.lat, c.lat, 1e-5);
    EXPECT_NEAR(back.lon, c.lon, 1e-5);
  }
  // A quarter turn of the map carries east to south.
  View turned(0, 0, 0);
  turned.map.angle = static_cast<float>(kPi / 2);
  ImVec2 p = turned.map.toScreen(turned.config, 0, 90);
  EXPECT_NEAR(p.x, 400, 1e-3);
  EXPECT_NEAR(p.y, 364, 1e-3);
  geo::LatLon back = turned.map.toLatLon(turned.config, p);
  EXPECT_NEAR(back.lon, 90, 1e-4);
  EXPECT_NEAR(back.lat, 0, 1e-4);
}

TEST(MapViewProjection, FitBounds) {
  struct Case {
    double minLat, minLon, maxLat, maxLon;
    double zoom, lat, lon;
  };
  const Case cases[] = {
      {-6.2, 106.8, -6.2, 106.8, 18, -6.2, 106.8},  // a single point: the extent 1e-6, then the clamp
      {-85.0511, -180, 85.0511, 180, 2, 0, 0},      // the whole world: the lower clamp
      // log2(600 / (0.0558423 x 256)) - 0.2, the height deciding
      {-10, -10, 10, 10, 5.191381729404397, 0, 0},
  };
  for (const auto& c : cases) {
    View view(50, 50, 7);
    view.config.navFollow = true;
    view.map.fitBounds(view.config, c.minLat, c.minLon, c.maxLat, c.maxLon);
    EXPECT_NEAR(view.config.mapZoom, c.zoom, 1e-9);
    EXPECT_NEAR(view.config.mapLat, c.lat, 1e-9);
    EXPECT_NEAR(view.config.mapLon, c.lon, 1e-9);
    EXPECT_FALSE(view.config.navFollow);
  }
}

TEST(MapViewProjection, VisibleBoundsAndCentreOn) {
  View world(0, 0, 0);  // 800 pixels of a 256-pixel world
  double minLat, minLon, maxLat, maxLon;
  world.map.visibleBounds(world.config, minLat, minLon, maxLat, maxLon);
  EXPECT_EQ(minLon, -180);
  EXPECT_EQ(maxLon, 180);
  EXPECT_GT(maxLat, 85);  // the corners lie beyond the Mercator limit
  EXPECT_LT(minLat, -85);

  View city(-6.2, 106.8, 12);
  city.map.visibleBounds(city.config, minLat, minLon, maxLat, maxLon);
  // 400 pixels of a 256 x 4096-pixel world either side: 0.1373 degrees.
  EXPECT_NEAR(minLon, 106.8 - 400.0 / (256 * 4096) * 360, 1e-9);
  EXPECT_NEAR(maxLon, 106.8 + 400.0 / (256 * 4096) * 360, 1e-9);
  EXPECT_LT(minLat, -6.2);
  EXPECT_GT(maxLat, -6.2);

  for (double zoom : {0.0, -1.0}) {
    city.map.centerOn(city.config, 1, 2, zoom);
    EXPECT_EQ(city.config.mapZoom, 12);
  }
  city.map.centerOn(city.config, 1, 2, 5);
  EXPECT_EQ(city.config.mapLat, 1);
  EXPECT_EQ(city.config.mapLon, 2);
  EXPECT_EQ(city.config.mapZoom, 5);
}

TEST(MapViewFrame, CanvasFollowAndLookAhead) {
  Config config;
  MapView map;
  map.beginFrame(config, ImVec2(10, 20), ImVec2(30, 49), 0.016f, 13);
  EXPECT_EQ(map.size.x, 50);  // a pane smaller than 50 x 50 counts as 50 x 50
  EXPECT_EQ(map.size.y, 50);
  EXPECT_EQ(map.origin.x, 10);

  config.navFollow = true;
  config.headingUp = true;
  config.lat = 10;
  config.lon = 20;
  for (int frame = 0; frame < 200; ++frame)
    map.beginFrame(config, ImVec2(0, 0), ImVec2(800, 600), 1 / 60.0f, 13);
  EXPECT_EQ(config.mapLat, 10);
  EXPECT_EQ(config.mapLon, 20);
  EXPECT_NEAR(map.lookAhead, 0.22, 1e-4);  // 0.5 - 6 x 13 / 600 = 0.37, limited to 0.22
  ImVec2 own = map.toScreen(config, config.lat, config.lon);
  EXPECT_NEAR(own.y - 300, 0.22 * 600, 0.1);  // the own station below the middle
  EXPECT_EQ(map.angle, 0);                    // no compass: the map never turns

  // One frame eases a sixth of a second's worth: min(1, 6 x 1/60) of the way.
  MapView fresh;
  fresh.beginFrame(config, ImVec2(0, 0), ImVec2(800, 600), 1 / 60.0f, 13);
  EXPECT_NEAR(fresh.lookAhead, 0.022, 1e-6);

  for (int frame = 0; frame < 200; ++frame)
    map.beginFrame(config, ImVec2(0, 0), ImVec2(800, 156), 1 / 60.0f, 13);
  EXPECT_NEAR(map.lookAhead, 0, 1e-4);  // no taller than 12 font sizes: no offset

  config.navFollow = false;
  map.beginFrame(config, ImVec2(0, 0), ImVec2(800, 600), 1 / 60.0f, 13);
  EXPECT_EQ(map.lookAhead, 0);
  EXPECT_FALSE(map.following);
}

TEST(MapViewInput, Clicks) {
  struct Case {
    float releaseX, releaseY;
    bool hovered;
    bool click;
  };
  const Case cases[] = {
      {104, 100, true, true},    // 4 pixels
      {102, 102, true, true},    // 4, Manhattan
      {105, 100, true, false},   // 5
      {103, 102, true, false},   // 5, Manhattan
      {100, 100, false, false},  // released outside the canvas
  };
  for (const auto& c : cases) {
    MapView map;
    MapView::Pointer press;
    press.pos = ImVec2(100, 100);
    press.hovered = press.active = press.activated = true;
    EXPECT_FALSE(map.trackClick(press));
    MapView::Pointer release;
    release.pos = ImVec2(c.releaseX, c.releaseY);
    release.hovered = c.hovered;
    release.released = true;
    EXPECT_EQ(map.trackClick(release), c.click) << c.releaseX << "," << c.releaseY;
    EXPECT_FALSE(map.pressed);
  }
  MapView map;
  MapView::Pointer release;
  release.hovered = release.released = true;
  EXPECT_FALSE(map.trackClick(release));  // no press tracked
}

TEST(MapViewInput, Panning) {
  struct Case {
    double lat, lon;
    float dx, dy, distance;
    double wantLat, wantLon;
  };
  // Zoom 1: 512 pixels per world; 64 pixels are 45 degrees of longitude.
  const Case cases[] = {
      {0, 0, 64, 0, 10, 0, -45},                                  // dragging east moves the view west
      {0, 0, -64, 0, 10, 0, 45},      {0, 0, 64, 0, 1.9f, 0, 0},  // below 2 pixels of drag: no pan
      {84, 0, 0, 300, 10, 85, 0},                                 // clamped at 85
      {-84, 0, 0, -300, 10, -85, 0},                              // and at -85
      {0, 170, -200, 0, 10, 0, 180},                              // and at the date line
      {0, -170, 200, 0, 10, 0, -180},
  };
  for (const auto& c : cases) {
    View view(c.lat, c.lon, 1);
    view.map.panAndZoom(view.config, dragBy(c.dx, c.dy, c.distance));
    EXPECT_NEAR(view.config.mapLat, c.wantLat, 1e-9) << c.dx << "," << c.dy;
    EXPECT_NEAR(view.config.mapLon, c.wantLon, 1e-9) << c.dx << "," << c.dy;
  }
}

TEST(MapViewInput, DragBreaksFollowAt24Pixels) {
  View view(0, 0, 1);
  view.config.navFollow = true;
  view.config.lat = 10;
  view.config.lon = 20;
  view.map.beginFrame(view.config, ImVec2(0, 0), ImVec2(800, 600), 1 / 60.0f, 13);
  view.map.panAndZoom(view.config, dragBy(64, 0, 23));
  EXPECT_TRUE(view.config.navFollow);
  EXPECT_EQ(view.config.mapLon, 20);
  view.map.panAndZoom(view.config, dragBy(64, 0, 24));
  EXPECT_FALSE(view.config.navFollow);
  EXPECT_FALSE(view.map.following);
  EXPECT_NEAR(view.config.mapLon, 20 - 45, 1e-9);  // the pan of that frame applies too
}

TEST(MapViewInput, WheelZoomsAboutThePointer) {
  struct Case {
    double zoom;
    float wheel;
    double wantZoom;
  };
  const Case cases[] = {
      {10, 1, 10.5},
      {10, -1, 9.5},
      {10, 0.1f, 10.5},  // a fractional touchpad turn counts as a whole
                         // step
      {10, -0.25f, 9.5},
      {19, 1, 19},
      {2, -1, 2},
      {18.7, 1, 19},
  };
  for (const auto& c : cases) {
    View view(-6.2, 106.8, c.zoom);
    const ImVec2 pointer(620, 150);
    geo::LatLon before = view.map.toLatLon(view.config, pointer);
    view.map.panAndZoom(view.config, wheelAt(pointer.x, pointer.y, c.wheel));
    EXPECT_DOUBLE_EQ(view.config.mapZoom, c.wantZoom) << c.zoom << " " << c.wheel;
    geo::LatLon after = view.map.toLatLon(view.config, pointer);
    EXPECT_NEAR(after.lat, before.lat, 1e-6);
    EXPECT_NEAR(after.lon, before.lon, 1e-6);
  }
  View outside(-6.2, 106.8, 10);
  MapView::Pointer away = wheelAt(620, 150, 1);
  away.hovered = false;
  outside.map.panAndZoom(outside.config, away);
  EXPECT_EQ(outside.config.mapZoom, 10);

  // While following, the centre stays and only the zoom changes.
  View follow(0, 0, 10);
  follow.config.navFollow = true;
  follow.map.beginFrame(follow.config, ImVec2(0, 0), ImVec2(800, 600), 1 / 60.0f, 13);
  follow.map.panAndZoom(follow.config, wheelAt(620, 150, 1));
  EXPECT_EQ(follow.config.mapZoom, 10.5);
  EXPECT_NEAR(follow.config.mapLat, follow.config.lat, 1e-9);
  EXPECT_NEAR(follow.config.mapLon, follow.config.lon, 1e-9);
}
