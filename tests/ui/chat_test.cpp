// The chat window as a person uses it, through the interface driver: a
// conversation with a station heard on the radio, the message going out
// through the engine to a second engine on a shared KISS channel and its
// acknowledgement marking it delivered; bulletins; the limits of the two
// text fields; failed sends and deleting conversations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/translate.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"
#include "tests/support/fake_clock.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

// A message in the store as the engine keeps a received one.
Core::Message received(const char* peer, const char* text) {
  Core::Message message;
  message.peer = peer;
  message.text = text;
  return message;
}

struct Chat : testing::Test {
  FakeClock clock;
  LinkedEngine me{"N0AAA", 1};
  LinkedEngine peer{"N0BBB", 2};
  KissChannel channel{{&me, &peer}};
  InterfaceUnderTest screen{me.core};
  ImGuiDriver& driver = screen.driver;
  Ui& ui = screen.ui;

  void SetUp() override {
    ui.init();
    driver.frames(2);
  }

  // Frames of the interface with the channel ticking between them, until
  // condition holds (at most 10 s of real time).
  bool until(const std::function<bool()>& condition) {
    return waitReal(condition, 10, [&] {
      channel.tick();
      driver.frames();
    });
  }
  void doubleClick(const DrawnItem& item) {
    const ImVec2 centre = item.centre();  // the click replaces the items
    driver.clickAt(centre);
    driver.clickAt(centre);
  }
};

TEST_F(Chat, MessageToAStationHeardOnTheRadioIsAcknowledged) {
  ASSERT_TRUE(me.up(true, false));
  ASSERT_TRUE(peer.up(true, false));
  ASSERT_TRUE(peer.core.beacon(true, false));
  ASSERT_TRUE(until([&] { return me.core.stations.count("N0BBB-2") == 1; }));

  // A double click on the station in the list opens the chat with it.
  const DrawnItem* row = driver.find("##st");
  ASSERT_TRUE(row);
  doubleClick(*row);
  ASSERT_TRUE(ui.chatOpen);
  EXPECT_EQ(ui.chatPeer, "N0BBB-2");
  driver.frames(90);  // the box types 30 bytes a second
  EXPECT_TRUE(driver.shows("Ketik pesan untuk")) << "a first word for a new conversation";

  ASSERT_TRUE(driver.type("##msg", "Halo dari N0AAA"));
  EXPECT_TRUE(driver.shows("15/67"));
  driver.press(ImGuiKey_Enter);
  EXPECT_STREQ(ui.messageInput, "") << "a sent message leaves the field";
  EXPECT_EQ(driver.textColor("[kirim 1/4]"), themeColor(kDimColor));
  EXPECT_TRUE(driver.shows("N0AAA-1>"));

  ASSERT_TRUE(until([&] { return !peer.core.messages.empty() && me.core.messages.back().acked; }));
  driver.frames();
  EXPECT_EQ(peer.core.messages.front().peer, "N0AAA-1");
  EXPECT_EQ(peer.core.messages.front().text, "Halo dari N0AAA");
  EXPECT_EQ(me.onAir().back(), "N0AAA-1>APZSKV,WIDE1-1,WIDE2-1::N0BBB-2  :Halo dari N0AAA{1");
  EXPECT_TRUE(driver.shows("[OK]"));
  EXPECT_EQ(driver.textColor("[OK]"), themeColor(kGoodColor));
  EXPECT_FALSE(driver.shows("[kirim"));

  // The answer arrives while the window is open: it is read at once and
  // types itself out in the dialog box.
  ASSERT_TRUE(peer.core.sendMessage("N0AAA-1", "Terima kasih"));
  ASSERT_TRUE(until([&] { return me.core.messages.size() == 2; }));
  driver.frames();
  EXPECT_EQ(me.core.unread, 0u);
  EXPECT_TRUE(driver.shows("N0BBB-2>"));
  EXPECT_EQ(driver.textColor("N0BBB-2>"), themeColor(kGoodColor));
  auto places = [&] {
    int n = 0;
    for (const DrawnText& text : driver.texts) n += text.text.find("Terima kasih") != std::string::npos;
    return n;
  };
  const int before = places();  // the history and the packet log; the box has only begun
  driver.frames(30);            // half a second: the twelve bytes at 30 a second
  EXPECT_EQ(places(), before + 1) << "the box too";
}

TEST_F(Chat, UnansweredMessageCountsItsSendsAndEndsFailed) {
  ASSERT_TRUE(me.up(true, false));  // nobody on the channel answers
  ui.openChat("N0BBB-2");
  driver.frames();
  ASSERT_TRUE(driver.type("##msg", "Ada yang dengar?"));
  ASSERT_TRUE(driver.click("KIRIM"));
  EXPECT_TRUE(driver.shows("[kirim 1/4]"));

  // Retries 30, 60 and 90 s after the one before; 120 s after the fourth
  // send the message is given up.
  struct Step {
    double seconds;
    const char* mark;
  } steps[] = {{30, "[kirim 2/4]"}, {60, "[kirim 3/4]"}, {90, "[kirim 4/4]"}, {120, "[GAGAL]"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.mark);
    clock.advance(step.seconds - 1);
    me.tick();
    driver.frames();
    EXPECT_FALSE(driver.shows(step.mark)) << "not yet";
    clock.advance(1);
    me.tick();
    driver.frames();
    EXPECT_TRUE(driver.shows(step.mark));
  }
  EXPECT_EQ(driver.textColor("[GAGAL]"), themeColor(kBadColor));
  EXPECT_FALSE(driver.shows("[kirim"));
  ASSERT_TRUE(me.waitRf(3));
  EXPECT_EQ(me.onAir().size(), 4u) << "four copies on the air";
}

TEST_F(Chat, TextsFromTheAirAreShownPrintable) {
  me.core.messages.push_back(received("N0BBB-2", "halo\x01\x1b[2J\xff\xc3 73"));
  ui.openChat("N0BBB-2");
  driver.frames();
  ui.dialogStart = ImGui::GetTime() - 60;  // the box has typed it all
  driver.frames();
  int shown = 0;
  for (const DrawnText& text : driver.texts) {
    shown += text.text.find("halo..[2J.. 73") != std::string::npos;
    for (char c : text.text) EXPECT_FALSE(c == '\x01' || c == '\x1b') << "a control byte drawn";
  }
  EXPECT_GE(shown, 2) << "the history and the dialog box";
}

TEST_F(Chat, DoubleClickOnTheMapOpensTheChat) {
  Core::Station& heard = me.core.stations["N0BBB-2"];
  heard.call = "N0BBB-2";
  heard.hasPos = true;
  heard.lat = me.core.config.mapLat;  // where the map is centred
  heard.lon = me.core.config.mapLon;
  driver.frames(2);
  const ImVec2 symbol = ui.map.toScreen(me.core.config, heard.lat, heard.lon);
  driver.clickAt(symbol);
  driver.clickAt(symbol);
  EXPECT_TRUE(ui.chatOpen);
  EXPECT_EQ(ui.chatPeer, "N0BBB-2");
  EXPECT_EQ(ui.map.chatTarget, "");

  ui.chatOpen = false;
  me.core.config.mode = kModeDigipeater;
  driver.clickAt(symbol);
  driver.clickAt(symbol);
  EXPECT_FALSE(ui.chatOpen) << "no chat for a digipeater only";
  EXPECT_EQ(ui.map.chatTarget, "") << "the target is dropped";
}

TEST_F(Chat, BulletinsGatherUnderTheirOwnTarget) {
  ASSERT_TRUE(me.up(true, false));
  ASSERT_TRUE(peer.up(true, false));
  ASSERT_TRUE(peer.core.sendMessage("BLN1", "Rapat jam 20"));
  ASSERT_TRUE(until([&] { return !me.core.messages.empty(); }));
  ASSERT_TRUE(driver.click("chat"));
  EXPECT_EQ(ui.chatPeer, "BULETIN") << "the only conversation is chosen";
  EXPECT_TRUE(driver.shows("BULETIN>"));
  EXPECT_TRUE(driver.shows("N0BBB-2: Rapat jam 20"));
  EXPECT_EQ(peer.onAir().back(), "N0BBB-2>APZSKV,WIDE1-1,WIDE2-1::BLN1     :Rapat jam 20");
}

TEST_F(Chat, MessageFieldHoldsSixtySevenBytesAndWholeCharacters) {
  ui.openChat("N0BBB-2");
  driver.frames();
  ASSERT_TRUE(driver.type("##msg", std::string(70, 'a')));
  EXPECT_EQ(std::strlen(ui.messageInput), 67u);
  EXPECT_TRUE(driver.shows("67/67"));

  driver.press(ImGuiKey_Escape);  // back to the empty text it started with
  ASSERT_TRUE(driver.type("##msg", std::string(66, 'b') + "é"));
  EXPECT_EQ(std::string(ui.messageInput), std::string(66, 'b')) << "no half character";

  driver.press(ImGuiKey_Escape);
  ASSERT_TRUE(driver.type("##msg", "é"));
  EXPECT_TRUE(driver.shows("2/67")) << "bytes are counted";
}

TEST_F(Chat, NewConversationTakesTheCallsignAsItWillBeSent) {
  ui.openChat("");
  driver.frames(60);  // the box types 30 bytes a second
  EXPECT_TRUE(driver.shows("Pilih lawan bicara..."));
  ASSERT_TRUE(driver.type("##new", "yb0 abc-10x"));
  EXPECT_STREQ(ui.newPeerInput, "YB0ABC-10") << "upper case, no blanks, nine characters";
  ASSERT_TRUE(driver.click("+"));
  EXPECT_EQ(ui.chatPeer, "YB0ABC-10");
  EXPECT_STREQ(ui.newPeerInput, "");
  EXPECT_TRUE(driver.shows("YB0ABC-10"));

  // A peer without a message leaves the list when another one is chosen.
  me.core.messages.push_back(received("N0BBB-2", "hai"));
  driver.frames();
  const DrawnItem* rows[2] = {};
  int n = 0;
  for (const DrawnItem& item : driver.items)
    if (item.label == "##p" && n < 2) rows[n++] = &item;
  ASSERT_EQ(n, 2);
  driver.clickAt(rows[1]->centre());
  EXPECT_EQ(ui.chatPeer, "N0BBB-2");
  EXPECT_FALSE(driver.shows("YB0ABC-10"));
}

TEST_F(Chat, FailedSendKeepsTheTextAndSaysWhy) {
  me.core.config.txEnable = false;  // no route at all
  ui.openChat("N0BBB-2");
  driver.frames();
  ASSERT_TRUE(driver.type("##msg", "halo"));
  ASSERT_TRUE(driver.click("KIRIM"));
  EXPECT_STREQ(ui.messageInput, "halo");
  EXPECT_EQ(driver.textColor("Tidak terkirim."), themeColor(kBadColor));
  EXPECT_TRUE(me.core.messages.empty());
}

TEST_F(Chat, DeleteOneConversationOrAll) {
  me.core.messages.push_back(received("N0BBB-2", "satu"));
  me.core.messages.push_back(received("N0CCC", "dua"));
  ui.openChat("N0CCC");
  driver.frames();
  ASSERT_TRUE(driver.click("Hapus percakapan", "CHAT SKELVO###chatwin"));
  EXPECT_TRUE(driver.shows("Hapus percakapan dengan N0CCC?"));
  ASSERT_TRUE(driver.click("Batal"));
  EXPECT_EQ(me.core.messages.size(), 2u);

  ASSERT_TRUE(driver.click("Hapus percakapan", "CHAT SKELVO###chatwin"));
  ASSERT_TRUE(driver.click("Hapus"));
  ASSERT_EQ(me.core.messages.size(), 1u);
  EXPECT_EQ(me.core.messages[0].peer, "N0BBB-2");
  driver.frames();
  EXPECT_EQ(ui.chatPeer, "N0BBB-2") << "the next conversation is chosen";

  ASSERT_TRUE(driver.click("Hapus semua"));
  EXPECT_TRUE(driver.shows("Hapus SEMUA percakapan?"));
  ASSERT_TRUE(driver.click("Hapus"));
  EXPECT_TRUE(me.core.messages.empty());
  EXPECT_EQ(ui.chatPeer, "");
  ASSERT_TRUE(driver.click("Hapus semua"));
  EXPECT_FALSE(driver.shows("Hapus SEMUA percakapan?")) << "nothing left to delete";
}

TEST_F(Chat, NarrowWindowPutsTheFieldOnALineOfItsOwn) {
  ImGui::GetIO().DisplaySize = ImVec2(360, 600);
  ui.openChat("N0BBB-2");
  driver.frames(3);
  const DrawnItem* field = driver.find("##msg");
  const DrawnItem* send = driver.find("KIRIM");
  ASSERT_TRUE(field && send);
  EXPECT_GE(send->min.y, field->max.y);
}

}  // namespace
