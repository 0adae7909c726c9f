// Layer loading and the layer panel without a window: files dropped on the
// window (Ui::openFile, as the frame loop calls it) and chosen in the Open
// dialog (a stand-in zenity on PATH), the palette and the stored colours,
// the reload at start-up, failed loads and loads that end by an exception,
// and the panel's colour, visibility, zoom and remove controls with what
// they save.
#include <gtest/gtest.h>

#include <future>
#include <new>
#include <stdexcept>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_dir.h"
#include "tests/ui/interface_under_test.h"
#include "ui/file_dialog.h"
#include "ui/ui.h"

namespace {

constexpr uint32_t kPalette[] = {0xFFC85AFF, 0xFFFFDC50, 0xFF28C8FF, 0xFF78FF78};

// A GeoJSON file of one line from (lat, lon) 0.01 degrees north-east.
std::string roadFile(double lat, double lon) {
  return format(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                R"("geometry":{"type":"LineString","coordinates":[[%.4f,%.4f],[%.4f,%.4f]]}}]})",
                lon, lat, lon + 0.01, lat + 0.01);
}

struct LayerLoading : InterfaceTest {
  void SetUp() override {
    setLanguage(1);
    core.config.mapSource = 6;  // no tiles
    ui.leftTab = 2;             // the left pane's map tab, which holds the layer panel
  }

  // A road file in the test's folder.
  std::string road(const std::string& name, double lat = -6.2, double lon = 106.8) {
    const std::string path = folder.file(name);
    EXPECT_TRUE(writeFile(path, roadFile(lat, lon)));
    return path;
  }
  // Frames until no load is under way.
  bool loadsDone() {
    return waitReal([&] {
      driver.frames();
      return ui.pendingLoads.empty();
    });
  }
  Config saved() {
    Config config;
    EXPECT_TRUE(config.load(folder.file("config.json")));
    return config;
  }
};

TEST_F(LayerLoading, ADroppedFileIsAddedFittedAndKeptInTheSettings) {
  const std::string path = road("jalan.geojson", -6.2, 106.8);
  ui.openFile(path);  // what the frame loop does with a dropped file
  ASSERT_TRUE(loadsDone());
  ASSERT_EQ(ui.map.layers.size(), 1u);
  const geo::Layer& layer = *ui.map.layers[0];
  EXPECT_EQ(layer.path, path);
  EXPECT_EQ(layer.color, kPalette[0]);
  EXPECT_TRUE(layer.visible);
  // Fitted: the centre in the middle of the line's box, zoomed in on it.
  EXPECT_NEAR(core.config.mapLon, 106.805, 1e-9);
  EXPECT_NEAR(core.config.mapLat, -6.195, 1e-4);
  EXPECT_GT(core.config.mapZoom, 14);
  EXPECT_EQ(core.config.layers, std::vector<std::string>{path});
  EXPECT_EQ(saved().layers, std::vector<std::string>{path});
  EXPECT_TRUE(driver.shows("jalan.geojson"));
  EXPECT_TRUE(ui.status.empty());
}

TEST_F(LayerLoading, AFileChosenInTheOpenDialogIsLoaded) {
  const std::string path = road("pilihan.geojson");
  ProgramDir programs(false);  // PATH holds only the stand-in
  ASSERT_TRUE(programs.add("zenity", "#!/bin/sh\nprintf '%s\\n' '" + path + "'\n"));
  driver.frames();
  ASSERT_TRUE(driver.click(tr("Tambah GeoJSON / SHP...")));
  ASSERT_TRUE(ui.wantOpenFile);
  // The frame loop: the dialog after the frame, the chosen file opened.
  ui.wantOpenFile = false;
  FileDialog dialog;
  dialog.startOpen();
  std::string chosen;
  ASSERT_TRUE(waitReal([&] { return dialog.poll(chosen); }));
  EXPECT_EQ(chosen, path);
  ui.openFile(chosen);
  ASSERT_TRUE(loadsDone());
  ASSERT_EQ(ui.map.layers.size(), 1u);
  EXPECT_EQ(ui.map.layers[0]->path, path);
  EXPECT_EQ(saved().layers, std::vector<std::string>{path});
}

TEST_F(LayerLoading, ColoursComeFromThePaletteInTurnUnlessTheFileHasItsOwn) {
  const std::string own = road("milik.geojson");
  core.config.layerColors[own] = 0x00123456;  // stored without alpha
  std::vector<uint32_t> colours;
  for (const char* name :
       {"a.geojson", "b.geojson", "c.geojson", "d.geojson", "e.geojson", "milik.geojson"}) {
    ui.openFile(name == std::string("milik.geojson") ? own : road(name));
    ASSERT_TRUE(loadsDone());
    colours.push_back(ui.map.layers.back()->color);
  }
  EXPECT_EQ(colours, (std::vector<uint32_t>{kPalette[0], kPalette[1], kPalette[2], kPalette[3], kPalette[0],
                                            0xFF123456}));
}

TEST_F(LayerLoading, LoadsFinishedTogetherAreAllTakenInOneFrameInOrder) {
  const std::vector<std::string> paths = {road("satu.geojson"), road("dua.geojson"), road("tiga.geojson")};
  for (const std::string& path : paths) ui.openFile(path);
  for (PendingLoad& load : ui.pendingLoads) load.result.wait();
  driver.frames();
  EXPECT_TRUE(ui.pendingLoads.empty());
  ASSERT_EQ(ui.map.layers.size(), 3u);
  for (size_t i = 0; i < paths.size(); i++) {
    EXPECT_EQ(ui.map.layers[i]->path, paths[i]);
    EXPECT_EQ(ui.map.layers[i]->color, kPalette[i]);
  }
  EXPECT_EQ(core.config.layers, paths);
}

TEST_F(LayerLoading, FailedLoadsShowTheirErrorAndAddNothing) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file at all
    const char* error;
  };
  const Case cases[] = {
      {"hilang.geojson", nullptr, "file tidak bisa dibaca"},
      {"kosong.geojson", R"({"type":"FeatureCollection","features":[]})", nullptr},
      {"rusak.shp", "not a shapefile at all, but long enough to have a header of a hundred bytes ...........",
       "bukan file SHP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file(c.name);
    if (c.text) {
      ASSERT_TRUE(writeFile(path, c.text));
    }
    ui.status = "earlier";
    ui.openFile(path);
    EXPECT_TRUE(ui.status.empty()) << "every opening clears the last error";
    ASSERT_TRUE(loadsDone());
    EXPECT_TRUE(ui.map.layers.empty());
    EXPECT_TRUE(core.config.layers.empty());
    if (!c.error) continue;
    EXPECT_EQ(ui.status, std::string(c.name) + ": " + tr(c.error));
    driver.frames();
    EXPECT_TRUE(driver.shows(std::string(c.name) + ":")) << "the error line, wrapped in the pane";
  }
}

TEST_F(LayerLoading, ALoadEndingInAnExceptionBecomesItsErrorLine) {
  // What a load task's future holds when the task throws: handed over as
  // the layer's error, never past the interface.
  for (bool outOfMemory : {true, false}) {
    PendingLoad load;
    load.path = folder.file(outOfMemory ? "besar.geojson" : "aneh.geojson");
    load.fit = true;
    load.result = std::async(std::launch::async, [outOfMemory]() -> std::shared_ptr<geo::Layer> {
      if (outOfMemory) throw std::bad_alloc();
      throw std::runtime_error("unexpected");
    });
    ui.pendingLoads.push_back(std::move(load));
    ASSERT_TRUE(loadsDone());
    EXPECT_EQ(ui.status, std::string(outOfMemory ? "besar.geojson" : "aneh.geojson") + ": " +
                             tr("file tidak bisa dibaca"));
    EXPECT_TRUE(ui.map.layers.empty());
    EXPECT_TRUE(core.config.layers.empty());
  }
}

TEST_F(LayerLoading, LoadsUnderWayAreListed) {
  std::promise<std::shared_ptr<geo::Layer>> finish;
  PendingLoad load;
  load.path = "/peta/lambat.geojson";
  load.result = finish.get_future();
  ui.pendingLoads.push_back(std::move(load));
  driver.frames(2);
  EXPECT_TRUE(driver.shows(std::string(tr("Memuat")) + " lambat.geojson"));
  finish.set_value(std::make_shared<geo::Layer>());  // no features: dropped
  driver.frames(2);
  EXPECT_FALSE(driver.shows(tr("Memuat")));
  EXPECT_TRUE(ui.pendingLoads.empty());
}

TEST_F(LayerLoading, ClosingTheInterfaceCancelsTheLoadsUnderWay) {
  auto closing = std::make_unique<Ui>(core, tiles);
  closing->openFile(road("satu.geojson"));
  closing->openFile(road("dua.geojson"));
  ASSERT_EQ(closing->pendingLoads.size(), 2u);
  std::vector<std::shared_ptr<std::atomic<bool>>> flags;
  for (const PendingLoad& load : closing->pendingLoads) {
    ASSERT_NE(load.cancel, nullptr);
    EXPECT_FALSE(*load.cancel);
    flags.push_back(load.cancel);
  }
  closing.reset();
  for (const auto& flag : flags) EXPECT_TRUE(*flag);
}

TEST_F(LayerLoading, StartUpReloadsTheSettingsLayersWithoutMovingTheMap) {
  const std::string kept = road("tetap.geojson", 10, 20), missing = folder.file("hilang.geojson");
  core.config.layers = {missing, kept};
  core.config.mapLat = 1, core.config.mapLon = 2, core.config.mapZoom = 5;
  ui.init();
  ASSERT_TRUE(loadsDone());
  ASSERT_EQ(ui.map.layers.size(), 1u);
  EXPECT_EQ(ui.map.layers[0]->path, kept);
  EXPECT_EQ(ui.map.layers[0]->color, kPalette[0]);
  EXPECT_EQ(core.config.mapLat, 1);
  EXPECT_EQ(core.config.mapLon, 2);
  EXPECT_EQ(core.config.mapZoom, 5);
  // The missing file is reported and stays in the settings.
  EXPECT_EQ(ui.status, std::string("hilang.geojson: ") + tr("file tidak bisa dibaca"));
  EXPECT_EQ(core.config.layers, (std::vector<std::string>{missing, kept}));
}

TEST_F(LayerLoading, LoadsWaitWhileTheFirstRunWizardShows) {
  core.config.setupDone = false;
  ui.openFile(road("tunggu.geojson"));
  ui.pendingLoads[0].result.wait();
  driver.frames(3);
  EXPECT_EQ(ui.pendingLoads.size(), 1u);
  EXPECT_TRUE(ui.map.layers.empty());
  core.config.setupDone = true;
  driver.frames();
  EXPECT_EQ(ui.map.layers.size(), 1u);
}

TEST_F(LayerLoading, TheSameFileTwiceGivesTwoRowsAndRemoveTakesTheFirstEntry) {
  const std::string path = road("ganda.geojson"), other = road("lain.geojson");
  for (const std::string& p : {path, other, path}) {
    ui.openFile(p);
    ASSERT_TRUE(loadsDone());
  }
  EXPECT_EQ(core.config.layers, (std::vector<std::string>{path, other, path}));
  core.config.layerColors[path] = 0xFF0000FF;
  driver.frames();
  ASSERT_TRUE(driver.click(tr("Hapus")));  // the first row's
  ASSERT_EQ(ui.map.layers.size(), 2u);
  EXPECT_EQ(ui.map.layers[0]->path, other);
  EXPECT_EQ(ui.map.layers[1]->path, path);
  EXPECT_EQ(core.config.layers, (std::vector<std::string>{other, path}));
  const Config written = saved();
  EXPECT_EQ(written.layers, (std::vector<std::string>{other, path}));
  EXPECT_EQ(written.layerColors.at(path), 0xFF0000FFu) << "the colour stays for the next opening";
}

TEST_F(LayerLoading, HidingIsNotSavedAndZoomFitsTheLayerAgain) {
  driver.frames(2);  // the top bar measured, so the map keeps one size
  const std::string path = road("jalan.geojson");
  ui.openFile(path);
  ASSERT_TRUE(loadsDone());
  const Config fitted = core.config;
  std::string before;
  readFile(folder.file("config.json"), before);
  ASSERT_TRUE(driver.clickText("jalan.geojson"));
  EXPECT_FALSE(ui.map.layers[0]->visible);
  std::string after;
  readFile(folder.file("config.json"), after);
  EXPECT_EQ(after, before);
  core.config.mapLat = 50, core.config.mapLon = 60, core.config.mapZoom = 3;
  ASSERT_TRUE(driver.click(tr("Zoom")));
  EXPECT_EQ(core.config.mapLat, fitted.mapLat);
  EXPECT_EQ(core.config.mapLon, fitted.mapLon);
  EXPECT_EQ(core.config.mapZoom, fitted.mapZoom);
}

TEST_F(LayerLoading, NamesWithHashesShowWholeAndKeepTheirRowsApart) {
  // "##" would hide the rest of a label and "###" would give both rows the
  // identity "x.geojson".
  const std::vector<std::string> names = {"a##x.geojson", "b###x.geojson", "c###x.geojson"};
  for (const std::string& name : names) {
    ui.openFile(road(name));
    ASSERT_TRUE(loadsDone());
  }
  ASSERT_EQ(ui.map.layers.size(), 3u);
  driver.frames();
  for (const std::string& name : names) EXPECT_TRUE(driver.shows(name)) << name;
  ASSERT_TRUE(driver.clickText("c###x.geojson"));
  EXPECT_TRUE(ui.map.layers[0]->visible);
  EXPECT_TRUE(ui.map.layers[1]->visible);
  EXPECT_FALSE(ui.map.layers[2]->visible);
  ASSERT_TRUE(driver.clickText("a##x.geojson"));
  EXPECT_FALSE(ui.map.layers[0]->visible);
  EXPECT_TRUE(ui.map.layers[1]->visible);
}

TEST_F(LayerLoading, AColourDragRecoloursAtOnceAndSavesOnceOnRelease) {
  const std::string path = road("warna.geojson");
  ui.openFile(path);
  ASSERT_TRUE(loadsDone());
  // The colour button is the square before the row's checkbox.
  const DrawnItem* visible = driver.find("##visible");
  ASSERT_NE(visible, nullptr);
  driver.clickAt(ImVec2(visible->min.x - ImGui::GetStyle().ItemSpacing.x - ImGui::GetFrameHeight() / 2,
                        (visible->min.y + visible->max.y) / 2));
  driver.frames();
  const DrawnItem* square = driver.find("sv");
  ASSERT_NE(square, nullptr) << "the colour picker opened";
  ImGuiIO& io = ImGui::GetIO();
  // Press near the picker's top right (a strong colour), drag down a little.
  const ImVec2 from(square->max.x - 3, square->min.y + 3), to(square->max.x - 3, square->min.y + 20);
  io.AddMousePosEvent(from.x, from.y);
  driver.frames();
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
  driver.frames();
  const uint32_t first = ui.map.layers[0]->color;
  EXPECT_NE(first, kPalette[0]);
  io.AddMousePosEvent(to.x, to.y);
  driver.frames(2);
  const uint32_t dragged = ui.map.layers[0]->color;
  EXPECT_NE(dragged, first);
  EXPECT_EQ(dragged >> 24, 0xFFu);
  EXPECT_EQ(core.config.layerColors[path], dragged);
  EXPECT_TRUE(saved().layerColors.empty()) << "nothing written while the button is held";
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
  driver.frames(2);
  EXPECT_EQ(saved().layerColors.at(path), dragged);
  EXPECT_FALSE(ui.layerColorsChanged);
}

}  // namespace
