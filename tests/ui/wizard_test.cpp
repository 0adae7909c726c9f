// The first-run wizard as the operator walks through it, through Dear
// ImGui's test hooks: the steps and their buttons, the finish that starts
// the engine (an APRS-IS server of the test's own on 127.0.0.1 sees the
// login) and saves, the filter it fills, the language of the first step,
// the random character, the footer of narrow windows and the figure's
// blink and bob.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/loopback_peer.h"
#include "tests/ui/drawn_cells.h"
#include "tests/ui/interface_under_test.h"
#include "ui/avatar.h"
#include "ui/ui.h"

namespace {

struct Wizard : InterfaceTest {
  void SetUp() override {
    setLanguage(1);
    core.config.setupDone = false;  // the first run
    core.config.tnc = kTncNone;
    ui.init();
    driver.frames(2);
  }
  ~Wizard() override { core.stop(); }

  bool click(const char* label) { return driver.click(label, "##wizard"); }
  bool next() { return click(tr("Lanjut >")); }
  bool replaceText(const char* label, const std::string& text) {
    return driver.replace(label, text, "##wizard");
  }
  bool saved(Config& out) { return out.load(folder.file("config.json")); }
};

TEST_F(Wizard, StepsForwardAndBackKeepTheEntries) {
  EXPECT_TRUE(driver.shows(tr("1/3  BUAT KARAKTER")));
  ASSERT_TRUE(click(tr("< Kembali")));
  EXPECT_EQ(ui.wizardStep, 0) << "disabled on the first step";
  ASSERT_TRUE(driver.clickText(tr("Pendek")));  // the hair style combo
  ASSERT_TRUE(driver.click(tr("Kuncir")));
  ASSERT_TRUE(next());
  EXPECT_TRUE(driver.shows(tr("2/3  DATA STASIUN")));
  ASSERT_TRUE(replaceText(tr("Callsign"), "yb0abc"));
  ASSERT_TRUE(next());
  EXPECT_TRUE(driver.shows(tr("3/3  MODE & RADIO")));
  EXPECT_TRUE(driver.shows(tr("Semua bisa diubah nanti di Pengaturan.")));
  EXPECT_TRUE(driver.find(tr("Konek ke APRS-IS"), "##wizard")) << "the APRS-IS tab";
  ASSERT_TRUE(click(tr("< Kembali")));
  EXPECT_EQ(ui.wizardStep, 1);
  ASSERT_TRUE(click(tr("< Kembali")));
  EXPECT_EQ(ui.settings.callsign, "YB0ABC");
  EXPECT_EQ(ui.settings.avatar_hair, 3);
  EXPECT_FALSE(core.config.setupDone);
  Config none;
  EXPECT_FALSE(saved(none)) << "nothing written before the finish";
}

// "MULAI!" merges the copy, starts the engine with it and saves; the filter
// becomes a 200 km range around the station, the map opens there.
TEST_F(Wizard, FinishStartsTheEngineAndSaves) {
  LoopbackListener server;
  ASSERT_GT(server.port, 0);
  ASSERT_TRUE(next());
  ASSERT_TRUE(replaceText(tr("Callsign"), "yb0abc"));
  ASSERT_TRUE(next());
  ASSERT_TRUE(click(tr("Konek ke APRS-IS")));
  ASSERT_TRUE(replaceText(tr("Server"), "127.0.0.1"));
  ASSERT_TRUE(replaceText(tr("Port"), std::to_string(server.port)));
  ASSERT_TRUE(click(tr("MULAI!")));

  EXPECT_TRUE(core.config.setupDone);
  EXPECT_EQ(core.config.isFilter, "r/-6.20/106.82/200");  // from -6.2, 106.8166
  EXPECT_EQ(core.config.mapLat, -6.2);
  EXPECT_EQ(core.config.mapLon, 106.8166);
  auto tick = [this] { core.tick(); };
  ASSERT_TRUE(waitReal([&] { return server.accept(0.01); }, 10, tick));
  EXPECT_TRUE(waitReal(
      [&] {
        server.receive();
        return server.received.find(
                   "user YB0ABC-7 pass -1 vers AprsSkelvo 1.0 filter r/-6.20/106.82/200\r\n") !=
               std::string::npos;
      },
      10, tick))
      << server.received;
  Config loaded;
  ASSERT_TRUE(saved(loaded));
  EXPECT_EQ(loaded, core.config);

  driver.frames(2);
  EXPECT_FALSE(driver.shows(tr("3/3  MODE & RADIO"))) << "the full interface from the next frame";
}

TEST_F(Wizard, FilterFilledOnlyWhenEmptyOrTheDefault) {
  struct Case {
    const char* filter;
    const char* stored;
  } cases[] = {
      {"", "r/10.00/-20.50/200"},
      {"r/-6.2/106.8/200", "r/10.00/-20.50/200"},  // the default
      {"b/YB0*", "b/YB0*"},                        // typed by the operator
  };
  for (const Case& c : cases) {
    core.config.setupDone = false;
    ui.settings.isFilter = c.filter;
    ui.settings.lat = 10;
    ui.settings.lon = -20.5;
    ui.finishWizard();
    EXPECT_EQ(core.config.isFilter, c.stored) << c.filter;
    EXPECT_EQ(core.config.mapLon, -20.5);
  }
}

TEST_F(Wizard, LanguageOfTheFirstStepWritesNoFile) {
  ASSERT_TRUE(driver.clickText("English"));  // the language combo
  ASSERT_TRUE(driver.click(languageName(0)));
  EXPECT_EQ(core.config.language, 0);
  EXPECT_EQ(language(), 0);
  EXPECT_TRUE(driver.shows("1/3  BUAT KARAKTER")) << "at once";
  Config none;
  EXPECT_FALSE(saved(none));
  setLanguage(1);
}

TEST_F(Wizard, RandomGivesAnotherCharacterEachPress) {
  const Avatar first = avatarOf(ui.settings);
  ASSERT_TRUE(click(tr("Acak")));
  const Avatar second = avatarOf(ui.settings);
  driver.frames(5);
  ASSERT_TRUE(click(tr("Acak")));
  const Avatar third = avatarOf(ui.settings);
  EXPECT_NE(second, first);
  EXPECT_NE(third, second);
}

// [SECTION] Narrow and tiny windows

TEST(WizardLayout, NarrowWindowWrapsTheFooter) {
  Core core;
  InterfaceUnderTest screen{core, ImVec2(200, 360)};  // under 18 font sizes of 13 px
  Ui& ui = screen.ui;
  ImGuiDriver& driver = screen.driver;
  core.config.setupDone = false;  // the first run
  ui.init();
  ui.wizardStep = 1;
  driver.frames(3);
  const DrawnItem* back = driver.find(tr("< Kembali"));
  const DrawnItem* next = driver.find(tr("Lanjut >"));
  ASSERT_TRUE(back && next);
  EXPECT_GE(next->min.y, back->max.y) << "the second button on its own row";
  EXPECT_LE(next->max.y, 360) << "inside the window";
}

// A window with hardly any width left for the footer: every item still
// lands on a finite place.
TEST(WizardLayout, TinyWindowStillLaysOut) {
  for (float width : {1.0f, 8.0f, 17.0f, 40.0f}) {
    Core core;
    InterfaceUnderTest screen{core, ImVec2(width, 30)};
    Ui& ui = screen.ui;
    ImGuiDriver& driver = screen.driver;
    core.config.setupDone = false;  // the first run
    ui.init();
    ui.wizardStep = 2;
    driver.frames(3);
    SCOPED_TRACE(width);
    ASSERT_TRUE(driver.find("##wizard"));
    for (const DrawnItem& item : driver.items) {
      EXPECT_TRUE(std::isfinite(item.min.x) && std::isfinite(item.min.y)) << item.label;
      EXPECT_TRUE(std::isfinite(item.max.x) && std::isfinite(item.max.y)) << item.label;
    }
  }
}

// [SECTION] The figure in the preview

// The cells the preview drew in the last frame, from its shadow on, in
// units of the figure's grid; the unit and corner found from the shadow
// ((2, 23.5)-(14, 25) cells from the corner).
struct Preview {
  std::vector<DrawnCell> cells;
  float unit = 0;
};

Preview preview() {
  Preview result;
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (std::string(window->Name).find("/preview_") == std::string::npos) continue;
    const ImVector<ImDrawVert>& v = window->DrawList->VtxBuffer;
    std::vector<ImDrawVert> vertices(v.begin(), v.end());
    for (size_t i = 0; i + 3 < vertices.size(); ++i) {
      if (vertices[i].col != IM_COL32(0, 0, 0, 120)) continue;
      result.unit = (vertices[i + 2].pos.x - vertices[i].pos.x) / 12;
      ImVec2 corner(vertices[i].pos.x - 2 * result.unit, vertices[i].pos.y - 23.5f * result.unit);
      result.cells = cellsOf(vertices, i, vertices.size(), corner, result.unit);
      break;
    }
  }
  return result;
}

// Head (4,3)-(12,9) of the default skin.
float headTop(const Preview& p) {
  for (const DrawnCell& c : p.cells)
    if (c.x0 == 4 && c.x1 == 12 && c.color == skinColors[1]) return c.y0;
  return -1;
}

TEST_F(Wizard, FigureBlinksAndBobs) {
  // The test frames are 1/60 s: the time after frame n is n / 60.
  ImGuiDriver& d = driver;
  Preview early = preview();  // 2 frames: 0.033 s, eyes closed, up
  ASSERT_FALSE(early.cells.empty());
  EXPECT_GE(early.unit, 1);
  EXPECT_EQ(early.unit, std::floor(early.unit)) << "a whole unit";
  const ImU32 lid = 0xff5a7390;  // skin colour 1 at 0.6, as the avatar test works it out
  EXPECT_TRUE(hasCell(early.cells, {5, 6, 7, 7, lid}));
  EXPECT_EQ(headTop(early), 3);

  d.frames(33);  // 0.58 s: eyes open, down by 0.4 cells
  Preview later = preview();
  EXPECT_FALSE(hasColor(later.cells, lid));
  EXPECT_FLOAT_EQ(headTop(later), 3.4f);

  d.frames(30);  // 1.08 s: up again
  EXPECT_EQ(headTop(preview()), 3);
}

}  // namespace
