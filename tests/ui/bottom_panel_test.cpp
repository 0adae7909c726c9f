// The bottom pane as a person reads it: the packet log in the colours of its
// kinds and following new lines, the engine console, the statistics with
// the servers' errors, and the tabs that come and go with what is available.
#include <gtest/gtest.h>

#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

// These must equal the numbers ui.bottomTab takes, because the tests set and compare it directly.
enum { kPackets = 0, kConsole = 1, kSpectrum = 2, kRadio = 3, kStatistics = 4 };

// Lets a test write straight into the engine's log, console, counters and settings, draw frames
// and read back the texts and items. The statistics test is the one here that calls core.start(),
// as it needs real servers.
struct BottomPanel : InterfaceTest {
  void SetUp() override {
    ui.init();
    core.config.tnc = kTncNone;
  }
  // Runs whether or not the test started the engine, so core.stop() has to cope with one that was
  // never started.
  ~BottomPanel() override { core.stop(); }

  // Adds a line without going through the engine but keeps its limit: beyond Core::maxLogLines the
  // oldest lines go. The scrolling test depends on that.
  void log(int kind, const std::string& text, int64_t time = 3600) {
    core.logLines.push_back({time, kind, text});
    while (core.logLines.size() > Core::maxLogLines) core.logLines.pop_front();
  }
  const DrawnItem* pane() {
    for (const DrawnItem& item : driver.items)
      if (item.label == "##bottom") return &item;
    return nullptr;
  }
  // Log lines drawn, by their text after the time.
  int linesShown(const std::string& prefix) {
    int n = 0;
    // Looks anywhere in the text, because the time stands before the line's own words.
    for (const DrawnText& text : driver.texts) n += text.text.find(prefix) != std::string::npos;
    return n;
  }
};

TEST_F(BottomPanel, LogLinesInTheColourOfTheirKind) {
  struct Case {
    int kind;
    const char* text;
    ThemeRole color;
  } cases[] = {
      {Core::Info, "TNC (KISS) terhubung", kDimColor},
      {Core::RxRf, "RF YB1AAA>APRS:>heard", kGoodColor},
      {Core::RxIs, "IS YB2BBB>APRS:>from the server", kFromIsColor},
      {Core::TxRf, "TX-RF YB0ME>APZSKV:>sent", kAccentColor},
      {Core::TxIs, "TX-IS YB0ME>APZSKV,TCPIP*:>sent", kAccentColor},
      {Core::Digi, "DIGI YB1AAA>APRS,YB0ME*:>repeated", kDigipeatedColor},
      {Core::Error, "KISS server: port dipakai", kBadColor},
  };
  for (const Case& c : cases) log(c.kind, c.text);
  driver.frames(2);
  for (const Case& c : cases) {
    std::string line = clockText(3600) + " " + c.text;
    EXPECT_EQ(driver.textColor(line), themeColor(c.color)) << line;
  }
}

TEST_F(BottomPanel, ReceivedBytesAreShownPrintable) {
  // One dot stands for each byte that cannot be shown: the control bytes 01 and 1b, c3 because "("
  // cannot continue its UTF-8 character, and ff, which is never valid. The "(" itself stays.
  log(Core::RxRf, "RF YB1AAA>APRS:>bad \x01\x1b[2J\xc3(\xff end");
  // The bell gives one dot; e2 82 are the first two bytes of a three-byte character cut short and
  // give one dot each.
  core.console.push_back("direwolf: \x07ready\xe2\x82");
  driver.frames(2);
  EXPECT_TRUE(driver.shows("RF YB1AAA>APRS:>bad ..[2J.(. end"));
  ui.bottomTab = kConsole;
  driver.frames();
  EXPECT_TRUE(driver.shows("direwolf: .ready.."));
}

TEST_F(BottomPanel, FullLogDrawsOnlyTheRowsInViewAndFollowsTheEnd) {
  for (int i = 0; i < 1000; ++i) log(Core::RxRf, format("RF line %04d", i));
  driver.frames(3);
  EXPECT_EQ(linesShown("RF line 0999"), 1) << "the newest line is in view";
  EXPECT_EQ(linesShown("RF line 0000"), 0);
  EXPECT_LT(linesShown("RF line"), 30) << "only the rows in view are drawn";

  log(Core::RxRf, "RF line 1000");
  driver.frames(2);
  EXPECT_EQ(linesShown("RF line 1000"), 1) << "at the end, the view follows";
  EXPECT_EQ(core.logLines.front().text, "RF line 0001");

  // Scrolled up, new lines do not move the view.
  ImVec2 where;
  ASSERT_TRUE(driver.textCentre("RF line 1000", where));
  // ImGui sends the wheel to the window under the mouse, so the pointer must be over the log
  // first.
  driver.hover(where);
  ImGui::GetIO().AddMouseWheelEvent(0, 3);
  driver.frames(2);
  // The view must really have left the end, or the checks below would test the following view
  // instead.
  ASSERT_EQ(linesShown("RF line 1000"), 0);
  std::vector<const DrawnText*> shown;
  for (const DrawnText& text : driver.texts)
    if (text.text.find("RF line") != std::string::npos) shown.push_back(&text);
  ASSERT_GT(shown.size(), 4u);
  // Text and position are copied because the next frame replaces driver.texts, which the pointers
  // in shown lead into. A line from the middle is taken since one at an edge could slip out of
  // view.
  const std::string middle = shown[shown.size() / 2]->text;
  const float middleY = shown[shown.size() / 2]->min.y;
  log(Core::RxRf, "RF line 1001");  // and the oldest goes
  // Both frames are checked, so a correction that came one frame late, seen as a jump, would fail.
  for (int frame = 0; frame < 2; ++frame) {
    driver.frames();
    EXPECT_EQ(linesShown("RF line 1001"), 0);
    const DrawnText* again = driver.findText(middle);
    ASSERT_TRUE(again) << "the same lines stay in view";
    EXPECT_FLOAT_EQ(again->min.y, middleY) << "where they were, frame " << frame;
  }

  // Back at the end, it follows again.
  ImGui::GetIO().AddMouseWheelEvent(0, -100);
  // The scroll has to reach the end before the next line is logged, as following depends on being
  // there already.
  driver.frames(2);
  log(Core::RxRf, "RF line 1002");
  driver.frames(2);
  EXPECT_EQ(linesShown("RF line 1002"), 1);
}

TEST_F(BottomPanel, LongLinesWrapAtThePaneEdge) {
  std::string longText = "RF YB1AAA>APRS:>";
  // The 16 bytes before and 30 words of 7 make 226 bytes, too long for one row in the 800 pixel
  // window set below.
  for (int i = 0; i < 30; ++i) longText += format("word%02d ", i);
  log(Core::RxRf, longText);
  log(Core::Info, "after");
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  driver.frames(3);
  const DrawnItem* bottom = pane();
  ASSERT_TRUE(bottom);
  int rows = 0;
  float lowest = 0;
  for (const DrawnText& text : driver.texts) {
    if (text.text.find("word") == std::string::npos) continue;
    ++rows;
    EXPECT_LE(text.max.x, bottom->max.x) << text.text;
    lowest = std::max(lowest, text.max.y);
  }
  // With a single row nothing would have wrapped, and the edge check in the loop would say little.
  EXPECT_GE(rows, 2);
  ImVec2 after;
  ASSERT_TRUE(driver.textCentre("after", after));
  EXPECT_GT(after.y, lowest) << "the next line comes below every row of the long one";
}

TEST_F(BottomPanel, ConsolePlaceholderUntilTheFirstLine) {
  ui.bottomTab = kConsole;
  driver.frames(2);
  EXPECT_TRUE(driver.shows("Output Dire Wolf muncul di sini."));
  core.console.push_back("Dire Wolf version 1.7");
  driver.frames();
  EXPECT_FALSE(driver.shows("Output Dire Wolf muncul di sini."));
  EXPECT_TRUE(driver.shows("Dire Wolf version 1.7"));
}

TEST_F(BottomPanel, TabsFollowWhatIsAvailable) {
  // The internal soundmodem, not running, no demo: no spectrum.
  core.config.tnc = kTncSoundmodem;
  // Chooses a tab that is not available; the pane must fall back to the packet log rather than
  // show nothing.
  ui.bottomTab = kSpectrum;
  driver.frames(2);
  EXPECT_EQ(ui.bottomTab, kPackets);
  EXPECT_FALSE(driver.find("Spektrum"));
  EXPECT_FALSE(driver.find("Radio"));
  EXPECT_FALSE(ui.spectrumTabShown);

  // An outside TNC: the spectrum tab is there.
  core.config.tnc = kTncKissTcp;
  driver.frames();
  ASSERT_TRUE(driver.click("Spektrum"));
  EXPECT_EQ(ui.bottomTab, kSpectrum);
  EXPECT_TRUE(ui.spectrumTabShown);

  core.config.rigEnable = true;
  driver.frames();
  ASSERT_TRUE(driver.click("Radio"));
  EXPECT_EQ(ui.bottomTab, kRadio);
  core.config.rigEnable = false;
  driver.frames();
  EXPECT_EQ(ui.bottomTab, kPackets) << "CAT off: back to the packet log";
  // A tab that comes back must not bring back the earlier choice: losing it changed bottomTab for
  // good.
  core.config.rigEnable = true;
  driver.frames();
  EXPECT_EQ(ui.bottomTab, kPackets) << "and it stays there";

  // A request made once: the pane switches to the spectrum and clears the flag, or the user could
  // not leave the tab again.
  ui.openSpectrumTab = true;
  driver.frames();
  EXPECT_EQ(ui.bottomTab, kSpectrum);
  EXPECT_FALSE(ui.openSpectrumTab);

  ASSERT_TRUE(driver.click("Statistik"));
  EXPECT_EQ(ui.bottomTab, kStatistics);
  EXPECT_FALSE(ui.spectrumTabShown);
}

TEST_F(BottomPanel, ElevationProfileWhileElevationModeLasts) {
  driver.frames();
  EXPECT_FALSE(driver.find("Profil elevasi"));
  ui.map.terrain.elevationMode = true;
  driver.frames();
  EXPECT_EQ(ui.bottomTab, kElevationTab) << "the profile comes up by itself";
  EXPECT_TRUE(driver.shows("Pilih file DTED dulu")) << "the line-of-sight panel, without DTED data";
  // The mode is still on here, so the profile may take over the pane only when the mode begins,
  // not in every frame.
  ASSERT_TRUE(driver.click("Statistik"));
  EXPECT_EQ(ui.bottomTab, kStatistics) << "the user may switch away";
  // Chosen again so that the tab goes away while it is the current one, which forces the fallback
  // to the packet log.
  ASSERT_TRUE(driver.click("Profil elevasi"));
  ui.map.terrain.elevationMode = false;
  driver.frames();
  EXPECT_EQ(ui.bottomTab, kPackets);
  EXPECT_FALSE(driver.find("Profil elevasi"));
}

TEST_F(BottomPanel, StatisticsWithTheServersAndTheirErrors) {
  // Every counter gets a different number, so two swapped in the display would show.
  core.rfRx = 12;
  core.rfTx = 3;
  core.isRx = 4000000;
  core.isTx = 7;
  core.digipeated = 2;
  core.gatedToIs = 9;
  core.gatedToRf = 1;
  // A KISS server with a client of the test's own; the AGW port is taken.
  core.config.kissServer = true;
  core.config.kissServerPort = closedLoopbackPort();
  core.config.agwServer = true;
  // Listens on its port until the test ends, so the AGW server cannot open the same one and
  // reports an error.
  LoopbackListener holder;
  core.config.agwServerPort = holder.port;
  core.start();
  LoopbackClient client;
  ASSERT_TRUE(client.connect(core.config.kissServerPort));
  // The engine must tick while waiting, since the new client appears in the server's list through
  // its work.
  ASSERT_TRUE(waitReal([&] {
    core.tick();
    return core.kissServer.clients.size() == 1;
  }));

  ui.bottomTab = kStatistics;
  driver.frames(2);
  EXPECT_TRUE(driver.shows("RF  terima 12   kirim 3"));
  EXPECT_TRUE(driver.shows("IS  terima 4000000   kirim 7"));
  EXPECT_TRUE(driver.shows("Digipeat 2    iGate ke IS 9    iGate ke RF 1"));
  EXPECT_TRUE(driver.shows("Klien KISS 1    Klien AGW 0"));
  // The colon and blank occur in the error line only; "Klien KISS 1" does not match.
  EXPECT_FALSE(driver.shows("KISS: "));
  // With an empty error the text looked for next would be just the label.
  ASSERT_FALSE(core.agwServer.error.empty());
  EXPECT_EQ(driver.textColor("AGW: " + core.agwServer.error), themeColor(kBadColor));

  // Switched off, the server's last error is no longer its state.
  core.config.agwServer = false;
  // Only the setting changed and the engine was not restarted, so the pane has to go by the switch
  // as well as by the error text.
  driver.frames();
  EXPECT_FALSE(driver.shows("AGW: "));

  // The KISS server's port taken too: its error in red, while it is on.
  core.stop();
  // The holder still listens on this port, so the KISS server fails in its turn. The engine is
  // stopped and started again around the change so that the server opens anew.
  core.config.kissServerPort = holder.port;
  core.start();
  ASSERT_FALSE(core.kissServer.error.empty());
  driver.frames();
  EXPECT_EQ(driver.textColor("KISS: " + core.kissServer.error), themeColor(kBadColor));
  // AGW is still switched off from before, so its error must stay hidden after the restart too.
  EXPECT_FALSE(driver.shows("AGW: "));
  core.config.kissServer = false;
  driver.frames();
  EXPECT_FALSE(driver.shows("KISS: "));
}

}  // namespace
