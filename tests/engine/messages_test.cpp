// Messages: sending with numbers and a route, the retries to failure on the
// injected clock, acknowledgements and rejections received, received
// messages with their acknowledgements and duplicates, bulletins, the
// conversation delete and the digipeater-only mode.
#include <gtest/gtest.h>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"
#include "tests/support/direwolf_tools.h"

namespace {

using namespace std::string_literals;

// loggedLines compares whole texts, so this must equal, byte for byte, the error the engine logs
// when neither route can take a message. The fixture picks language 0 because the expected text is
// in that language.
const char* const kNoRoute = "Pesan tidak terkirim: aktifkan TX + TNC, atau login APRS-IS dengan passcode";

// Each test drives one engine, N0ME-1, from three sides: typed messages through sendMessage,
// packets through hear, and time through runSeconds. The counters rfTx and isTx can be read right
// after a call, but me.onAir() and me.isLines fill only as ticks collect what the sockets
// delivered, so tests call waitRf or waitIs before reading them.
struct MessagesTest : ::testing::Test {
  MessagesTest() { setLanguage(0); }

  // A packet to the engine as if heard from origin.
  void hear(const std::string& tnc2, Core::Origin origin = Core::Rf) {
    // Goes straight into the core and past the sockets, so its effects are there on return and it
    // also works in tests that never call up().
    me.core.receive(packetOf(tnc2), origin);
  }
  // A station of the table last heard on RF ageSeconds ago (0: never on RF).
  void heardOnRf(const std::string& call, int64_t ageSeconds) {
    // Fills the same record again when called twice for one call, which lets a table of cases
    // change how long ago a single peer was heard. An age of 3540 puts lastHeardRf 59 minutes
    // back; an age of 0 leaves a station known from APRS-IS only.
    Core::Station& s = me.core.stations[call];
    s.call = call;
    s.lastHeard = clock.wall();
    s.lastHeardRf = ageSeconds > 0 ? clock.wall() - ageSeconds : 0;
    s.heardRf = ageSeconds > 0;
    s.heardIs = ageSeconds <= 0;
  }
  // Ticks once a second of the fake clock.
  void runSeconds(int seconds) {
    // Steps of one second with a tick in each let every deadline on the way, such as the retries
    // at 30, 90 and 180 s, come due in its own tick.
    for (int i = 0; i < seconds; ++i) {
      clock.advance(1);
      me.tick();
    }
  }

  // Declared before the engine, so it is built first and destroyed last: the core.stop() in the
  // engine's destructor still runs while the clock exists.
  FakeClock clock;
  LinkedEngine me{"N0ME", 1};
};

TEST_F(MessagesTest, SentTrimmedNumberedAndStored) {
  ASSERT_TRUE(me.up(true, false));
  // Waiting for frames takes real time but leaves the fake clock where it is, so the retry time
  // can be compared exactly with this value plus 30.
  double sentAt = clock.now();
  ASSERT_TRUE(me.core.sendMessage("  n0peer-5 ", "\t hello there  "));
  // waitRf(n) waits for more than n frames, so afterwards onAir()[n] can be read; 0 waits for the
  // first.
  ASSERT_TRUE(me.waitRf(0));
  // The addressee is put in capitals and filled up to nine characters, here eight and one blank,
  // and the message number follows the text after a brace.
  EXPECT_EQ(me.onAir()[0], "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0PEER-5 :hello there{1");
  EXPECT_EQ(loggedLines(me.core, "TX-RF N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0PEER-5 :hello there{1", Core::TxRf),
            1);
  ASSERT_EQ(me.core.messages.size(), 1u);
  const Core::Message& m = me.core.messages[0];
  EXPECT_EQ(m.peer, "N0PEER-5");
  EXPECT_EQ(m.text, "hello there");
  EXPECT_EQ(m.msgId, "1");
  EXPECT_TRUE(m.outgoing);
  EXPECT_FALSE(m.acked || m.failed);
  EXPECT_TRUE(m.viaIs);  // never heard on RF: APRS-IS first, RF as the fallback
  EXPECT_EQ(m.sends, 1);
  EXPECT_EQ(m.nextRetry, sentAt + 30);
  EXPECT_EQ(m.time, clock.wall());
  EXPECT_EQ(me.core.nextMsgId, 2);
  // Own transmissions are packet events of kind 3.
  ASSERT_FALSE(me.core.packetEvents.empty());
  EXPECT_EQ(me.core.packetEvents.back().kind, 3);
  EXPECT_EQ(me.core.packetEvents.back().call, "N0ME-1");
}

TEST_F(MessagesTest, RefusedWithoutPeerTextOrInDigipeaterMode) {
  ASSERT_TRUE(me.up(true, false));
  struct Refusal {
    const char* peer;
    const char* text;
    int mode;
  };
  // The ten characters of N0PEERLONG are one too many for the addressee field. The last row has a
  // good peer and text, so only its mode can be the reason for the refusal.
  const Refusal refusals[] = {
      {"", "hello", 0},  {"   ", "hello", 0},  {"N0PEERLONG", "hello", 0},
      {"N0PEER", "", 0}, {"N0PEER", " \t", 0}, {"N0PEER", "hello", 1},
  };
  for (const Refusal& r : refusals) {
    me.core.config.mode = r.mode;
    EXPECT_FALSE(me.core.sendMessage(r.peer, r.text)) << "'" << r.peer << "' '" << r.text << "'";
  }
  // A refusal leaves no trace: nothing stored, nothing sent and no number used up.
  EXPECT_TRUE(me.core.messages.empty());
  EXPECT_EQ(me.core.rfTx, 0);
  EXPECT_EQ(me.core.nextMsgId, 1);
  // The loop ended in the refusing mode, so it has to be changed before a send can succeed.
  me.core.config.mode = kModeClientDigi;
  EXPECT_TRUE(me.core.sendMessage("N0PEERLON", "nine characters are fine"));
}

TEST_F(MessagesTest, TextIsCutTo67BytesOnACharacterBoundary) {
  ASSERT_TRUE(me.up(true, false));
  ASSERT_TRUE(me.core.sendMessage("N0PEER", std::string(80, 'x')));
  EXPECT_EQ(me.core.messages.back().text, std::string(67, 'x'));
  // 66 bytes and a two-byte character: the character does not fit whole.
  ASSERT_TRUE(me.core.sendMessage("N0PEER", std::string(66, 'y') + "\xC3\xA9 and more"));
  // 66 bytes and 2 make 68, one over the limit. Cutting at 67 would leave the first half of the
  // character, so the text ends one byte early.
  EXPECT_EQ(me.core.messages.back().text, std::string(66, 'y'));
  ASSERT_TRUE(me.waitRf(1));
  EXPECT_EQ(me.onAir()[0], "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0PEER   :" + std::string(67, 'x') + "{1");
  EXPECT_EQ(me.onAir()[1], "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0PEER   :" + std::string(66, 'y') + "{2");
}

TEST_F(MessagesTest, TextThatLooksLikeACommandIsReadAsAMessage) {
  ASSERT_EQ(direwolf::missingDirewolfTools(), "") << "missing: scripts/setup installs direwolf";
  ASSERT_TRUE(me.up(true, false));
  // Receivers read a text starting so as an acknowledgement, a rejection or
  // a query; one blank in front keeps it a message.
  const std::string texts[] = {"ack12 later", "rej", "?APRSP please", "ackermann here", "I ack that"};
  for (const std::string& text : texts) ASSERT_TRUE(me.core.sendMessage("N0PEER", text));
  ASSERT_TRUE(me.waitRf(std::size(texts) - 1));
  std::vector<direwolf::AprsReport> reports;
  std::string error;
  // Dire Wolf's decoder serves as the independent judge: what it reports as a numbered message for
  // N0PEER will not be taken for an acknowledgement, a rejection or a query.
  ASSERT_TRUE(direwolf::decodeAprs(me.onAir(), reports, error)) << error;
  for (size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(me.onAir()[i]);
    std::string number = std::to_string(i + 1);
    // rfind with position 0 matches at the start only, so this tests a prefix.
    EXPECT_EQ(reports[i].description.rfind("APRS Message " + number + " for \"N0PEER\"", 0), 0u)
        << reports[i].description;
    ASSERT_EQ(reports[i].details.size(), 1u);
    std::string sent = i < 4 ? " " + texts[i] : texts[i];
    EXPECT_EQ(reports[i].details[0], sent + "{" + number);
    // The store holds the text as it went out, so every retry says the same.
    EXPECT_EQ(me.core.messages[i].text, sent);
  }
  // The blank counts within the 67 bytes.
  ASSERT_TRUE(me.core.sendMessage("N0PEER", "ack" + std::string(80, 'x')));
  // One blank, three letters and 63 times x make 67, so the blank is added before the cut and not
  // after it.
  EXPECT_EQ(me.core.messages.back().text, " ack" + std::string(63, 'x'));
}

TEST_F(MessagesTest, AddresseeAndTextSetWhileRunningStayInTheirFields) {
  ASSERT_TRUE(me.up(true, false));
  // Each of these is shorter than nine characters, so length is not what refuses them. The s
  // suffix keeps the bytes after the NUL; as a plain C string that peer would end at "AB", a
  // different case.
  for (const std::string& peer : {std::string("AB\r\nCD"), "AB\0CD"s, std::string("AB\x7F"),
                                  std::string("N0 PEER"), std::string("AB\tCD")})
    EXPECT_FALSE(me.core.sendMessage(peer, "hi")) << printableText(peer);
  EXPECT_TRUE(me.core.messages.empty());
  EXPECT_EQ(me.core.rfTx, 0);

  ASSERT_TRUE(me.core.sendMessage("N0PEER", "one\r\nN0EVIL>APRS:x\0two"s));
  ASSERT_TRUE(me.waitRf(0));
  // Each control byte turns into one blank: CR LF leaves two after "one", and the NUL leaves one
  // before "two". The rest of the text stays inside the one message.
  EXPECT_EQ(me.onAir()[0], "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0PEER   :one  N0EVIL>APRS:x two{1");
  EXPECT_EQ(me.core.messages[0].text, "one  N0EVIL>APRS:x two");
}

TEST_F(MessagesTest, BulletinsGoOutOnceWithoutANumber) {
  ASSERT_TRUE(me.up(true, false));
  ASSERT_TRUE(me.core.sendMessage("bln1", "Net tonight"));
  ASSERT_TRUE(me.core.sendMessage("BLNA", "Club meeting"));
  ASSERT_TRUE(me.core.sendMessage("BLN4WX", "Group bulletin"));
  // Longer than the 300 s after which a numbered message fails, so a bulletin that was wrongly
  // retried or failed would show in the checks below.
  runSeconds(400);
  ASSERT_TRUE(me.waitRf(2));
  EXPECT_EQ(me.onAir(),
            (std::vector<std::string>{"N0ME-1>APZSKV,WIDE1-1,WIDE2-1::BLN1     :Net tonight",
                                      "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::BLNA     :Club meeting",
                                      "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::BLN4WX   :Group bulletin"}));
  EXPECT_EQ(me.core.rfTx, 3);  // never retried
  ASSERT_EQ(me.core.messages.size(), 3u);
  EXPECT_EQ(me.core.messages[0].peer, "BLN1");
  for (const Core::Message& m : me.core.messages) {
    EXPECT_TRUE(m.outgoing);
    // The empty number marks an outgoing entry that waits for no answer; the retry pass leaves
    // such entries alone.
    EXPECT_EQ(m.msgId, "");
    EXPECT_EQ(m.sends, 1);
    EXPECT_FALSE(m.failed || m.acked);
  }
  EXPECT_EQ(me.core.nextMsgId, 1);  // no number taken
}

TEST_F(MessagesTest, NumbersRunTo99999ThenStartAgainAt1) {
  ASSERT_TRUE(me.up(true, false));
  // Starts two short of the wrap so that three sends cross it: 99998, 99999, then 1. Zero is
  // skipped.
  me.core.nextMsgId = 99998;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(me.core.sendMessage("N0PEER", "m" + std::to_string(i)));
  ASSERT_EQ(me.core.messages.size(), 3u);
  EXPECT_EQ(me.core.messages[0].msgId, "99998");
  EXPECT_EQ(me.core.messages[1].msgId, "99999");
  EXPECT_EQ(me.core.messages[2].msgId, "1");
  EXPECT_EQ(me.core.nextMsgId, 2);
  // A failed send takes no number.
  me.core.config.txEnable = false;
  // APRS-IS is off in this test, so without TX there is no route left and the send is refused.
  EXPECT_FALSE(me.core.sendMessage("N0PEER", "lost"));
  EXPECT_EQ(me.core.nextMsgId, 2);
}

TEST_F(MessagesTest, RouteByWhereThePeerWasHeardWithTheOtherAsFallback) {
  ASSERT_TRUE(me.up(true, true));
  // route is where the message really goes and viaIs is the preference stored with it. They
  // disagree in the fallback rows: with RF preferred but off, the route is "IS" while viaIs stays
  // false.
  struct RouteCase {
    const char* name;
    int64_t heardRfAgo;  // s; 0: never on RF
    bool rfUp, isUp;
    const char* route;  // "RF", "IS" or "" (not sent)
    bool viaIs;         // the preferred route
  };
  // The first two rows lie on either side of the age limit: a peer heard on RF 3540 s ago is still
  // tried there first, one heard 3660 s ago is not.
  const RouteCase cases[] = {
      {"heard on RF 59 minutes ago", 59 * 60, true, true, "RF", false},
      {"heard on RF 61 minutes ago", 61 * 60, true, true, "IS", true},
      {"only on APRS-IS", 0, true, true, "IS", true},
      {"RF preferred but off", 59 * 60, false, true, "IS", false},
      {"APRS-IS preferred but not logged in", 0, true, false, "RF", true},
      {"no route", 0, false, false, "", true},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    heardOnRf("N0PEER", c.heardRfAgo);
    me.core.config.txEnable = c.rfUp;
    me.core.isVerified = c.isUp;
    // The counters are compared as differences because they run on through all rows. Neither the
    // clock nor the engine ticks inside the loop, so no retry of an earlier row can add to them.
    int32_t rfTx = me.core.rfTx, isTx = me.core.isTx, id = me.core.nextMsgId;
    size_t stored = me.core.messages.size();
    int errors = loggedLines(me.core, kNoRoute, Core::Error);
    bool sent = me.core.sendMessage("N0PEER", c.name);
    // An empty route string stands for a refused send.
    EXPECT_EQ(sent, *c.route != 0);
    EXPECT_EQ(me.core.rfTx - rfTx, std::string(c.route) == "RF" ? 1 : 0);
    EXPECT_EQ(me.core.isTx - isTx, std::string(c.route) == "IS" ? 1 : 0);
    if (sent) {
      ASSERT_EQ(me.core.messages.size(), stored + 1);
      EXPECT_EQ(me.core.messages.back().viaIs, c.viaIs);
      EXPECT_EQ(me.core.nextMsgId, id + 1);
    } else {
      EXPECT_EQ(me.core.messages.size(), stored);
      EXPECT_EQ(me.core.nextMsgId, id);
      EXPECT_EQ(loggedLines(me.core, kNoRoute, Core::Error), errors + 1);
    }
  }
  me.core.isVerified = true;
  // waitIs counts the login as a line, so more than 3 means the three messages that took APRS-IS.
  // The first of them carries number 2, since the row before it went out on RF as number 1.
  ASSERT_TRUE(me.waitIs(3));
  EXPECT_EQ(me.isLines[0], "N0ME-1>APZSKV,TCPIP*::N0PEER   :heard on RF 61 minutes ago{2");
  EXPECT_EQ(loggedLines(me.core, "TX-IS " + me.isLines[0], Core::TxIs), 1);
}

TEST_F(MessagesTest, DemoPeerIsAnsweredAtOnceWithoutSending) {
  ASSERT_TRUE(me.up(true, false));
  // Being heard with the Demo origin is what makes this call a demo peer; the call itself has no
  // special form.
  hear("N0DEMO>APRS:>demo station", Core::Demo);
  ASSERT_TRUE(me.core.sendMessage("n0demo", "hi"));
  ASSERT_EQ(me.core.messages.size(), 1u);
  EXPECT_TRUE(me.core.messages[0].acked);
  EXPECT_EQ(me.core.messages[0].msgId, "");
  EXPECT_EQ(me.core.rfTx, 0);
  EXPECT_EQ(me.core.nextMsgId, 1);
  // Runs past the 300 s at which an unanswered message fails, to show that this one neither fails
  // nor is resent.
  runSeconds(400);
  EXPECT_FALSE(me.core.messages[0].failed);
  EXPECT_EQ(me.core.rfTx, 0);
}

// Demo mode off erases the demo's records; the calls stay demo peers, so a
// reply typed afterwards still never reaches the radio.
TEST_F(MessagesTest, DemoPeerStaysOneAfterItsRecordIsGone) {
  ASSERT_TRUE(me.up(true, false));
  hear("DEMO4-7>APZDMO::N0ME-1   :hello{9", Core::Demo);
  // With the station table empty, the engine has to know the demo peer from somewhere other than
  // its station record.
  me.core.stations.clear();
  ASSERT_TRUE(me.core.sendMessage("DEMO4-7", "73"));
  // The demo's own message is entry 0, so the reply is entry 1.
  ASSERT_EQ(me.core.messages.size(), 2u);
  EXPECT_TRUE(me.core.messages[1].acked);
  EXPECT_EQ(me.core.messages[1].msgId, "");
  runSeconds(60);
  EXPECT_EQ(me.core.rfTx, 0);
  // A call the demo never used is still messaged on the air.
  ASSERT_TRUE(me.core.sendMessage("N0PEER", "hi"));
  EXPECT_EQ(me.core.rfTx, 1);
}

TEST_F(MessagesTest, RetriedWithTheSameTextUntilItFails) {
  ASSERT_TRUE(me.up(true, false));
  double t = clock.now();
  ASSERT_TRUE(me.core.sendMessage("N0PEER", "   padded text "));
  // The first send happened before the loop, which can only see retries, so its time 0 is entered
  // by hand.
  std::vector<double> sends{0};
  double failedAt = 0;
  for (int i = 0; i < 320; ++i) {
    int32_t before = me.core.rfTx;
    clock.advance(1);
    me.tick();
    if (me.core.rfTx > before) sends.push_back(clock.now() - t);
    if (failedAt == 0 && me.core.messages[0].failed) failedAt = clock.now() - t;
  }
  // The waits grow by 30 s each time: 30, 60 and 90 s between the sends, then 120 s after the last
  // one until the message fails at 300.
  EXPECT_EQ(sends, (std::vector<double>{0, 30, 90, 180}));
  EXPECT_EQ(failedAt, 300);
  EXPECT_EQ(me.core.messages[0].sends, 4);
  EXPECT_FALSE(me.core.messages[0].acked);
  ASSERT_TRUE(me.waitRf(3));
  for (const std::string& frame : me.onAir())
    EXPECT_EQ(frame, "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0PEER   :padded text{1");
}

TEST_F(MessagesTest, RetriesThatCannotGoStillCountAndFailSilently) {
  ASSERT_TRUE(me.up(true, false));
  ASSERT_TRUE(me.core.sendMessage("N0PEER", "hi"));
  // Switched off after the first send, so that one is on the air and only the retries find no
  // route.
  me.core.config.txEnable = false;
  size_t lines = me.core.logLines.size();
  runSeconds(299);
  // The retries due at 30, 90 and 180 s each count as a send although nothing went out, which
  // makes 4 with the first. Failure therefore comes at 300 s, just as it does with a working
  // radio.
  EXPECT_EQ(me.core.messages[0].sends, 4);
  EXPECT_FALSE(me.core.messages[0].failed);
  runSeconds(1);
  EXPECT_TRUE(me.core.messages[0].failed);
  EXPECT_EQ(me.core.logLines.size(), lines);
  EXPECT_EQ(me.core.rfTx, 1);
}

TEST_F(MessagesTest, AcknowledgementEndsTheRetriesAndOnlyFromThePeer) {
  ASSERT_TRUE(me.up(true, false));
  ASSERT_TRUE(me.core.sendMessage("N0PEER", "first"));    // number 1
  ASSERT_TRUE(me.core.sendMessage("N0OTHER", "second"));  // number 2
  // These references stay good because nothing below adds a message to the store; the size check
  // at the end confirms it.
  const Core::Message& first = me.core.messages[0];
  const Core::Message& second = me.core.messages[1];

  // The right number from another station changes nothing.
  hear("N0OTHER>APRS::N0ME-1   :ack1");
  EXPECT_FALSE(first.acked || first.failed);
  hear("N0PEER>APRS::N0ME-1   :ack1");
  EXPECT_TRUE(first.acked);
  // A rejection after the acknowledgement changes nothing.
  hear("N0PEER>APRS::N0ME-1   :rej1");
  EXPECT_TRUE(first.acked);
  EXPECT_FALSE(first.failed);

  // A rejection fails the message; a later acknowledgement still acks it.
  hear("N0OTHER>APRS::N0ME-1   :rej2", Core::Is);
  // This answer came over APRS-IS although the message went out on RF: the sender and the number
  // must match, the route need not.
  EXPECT_TRUE(second.failed);
  EXPECT_FALSE(second.acked);
  hear("N0OTHER>APRS::N0ME-1   :ack2");
  EXPECT_TRUE(second.acked);
  EXPECT_FALSE(second.failed);

  // Nothing is resent, nothing is stored, nothing is acknowledged.
  int32_t rfTx = me.core.rfTx;
  runSeconds(400);
  EXPECT_EQ(me.core.rfTx, rfTx);
  EXPECT_EQ(me.core.messages.size(), 2u);
  EXPECT_EQ(me.core.unread, 0u);
}

TEST_F(MessagesTest, OutgoingEntryWithoutNumberIsLeftAlone) {
  Core::Message m;
  m.peer = "N0PEER";
  m.text = "no number";
  m.outgoing = true;
  // Placed in the store by hand, since sendMessage gives each ordinary message a number. The tick
  // must pass over it instead of counting sends up to a failure.
  me.core.messages.push_back(m);
  runSeconds(400);
  EXPECT_EQ(me.core.messages[0].sends, 0);
  EXPECT_FALSE(me.core.messages[0].failed);
}

TEST_F(MessagesTest, ReceivedMessageIsAcknowledgedEveryTimeAndStoredOnce) {
  ASSERT_TRUE(me.up(true, false));
  // The copies arrive at 0, 100 and 200 s, and the loop leaves the clock at 300. The copy heard
  // after it is stored again, although the last repeat was only 100 s earlier: the time runs from
  // the first copy and repeats do not extend it.
  for (int i = 0; i < 3; ++i) {
    hear("N0ABC>APRS,WIDE1-1::N0ME-1   :hello{7");
    clock.advance(100);
  }
  ASSERT_EQ(me.core.messages.size(), 1u);
  const Core::Message& m = me.core.messages[0];
  EXPECT_EQ(m.peer, "N0ABC");
  EXPECT_EQ(m.text, "hello");
  // The sender's number 7 is used for the acknowledgement but not kept in msgId.
  EXPECT_EQ(m.msgId, "");
  EXPECT_FALSE(m.outgoing || m.acked || m.failed || m.viaIs);
  EXPECT_EQ(m.sends, 0);
  EXPECT_EQ(me.core.unread, 1u);
  // Received on RF: the acknowledgements go on RF.
  ASSERT_TRUE(me.waitRf(2));
  for (const std::string& frame : me.onAir())
    EXPECT_EQ(frame, "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0ABC    :ack7");

  // 300 s after the first copy it counts as new again.
  hear("N0ABC>APRS,WIDE1-1::N0ME-1   :hello{7");
  EXPECT_EQ(me.core.messages.size(), 2u);
  EXPECT_EQ(me.core.unread, 2u);
  EXPECT_EQ(me.core.rfTx, 4);
}

TEST_F(MessagesTest, ReceivedFromAprsIsIsAcknowledgedThere) {
  ASSERT_TRUE(me.up(true, true));
  // Unlike hear, this sends the line through the real connection, so the engine's reading of the
  // server's lines is covered as well.
  ASSERT_TRUE(me.hearIs("N0DEF>APRS,TCPIP*,qAC,T2TEST::N0ME-1   :via the net{AB12c"));
  ASSERT_EQ(me.core.messages.size(), 1u);
  EXPECT_TRUE(me.core.messages[0].viaIs);
  EXPECT_EQ(me.core.messages[0].text, "via the net");
  ASSERT_TRUE(me.waitIs(1));
  EXPECT_EQ(me.isLines, std::vector<std::string>{"N0ME-1>APZSKV,TCPIP*::N0DEF    :ackAB12c"});
  EXPECT_EQ(me.core.rfTx, 0);
}

TEST_F(MessagesTest, OnlyPlainNumbersAreAcknowledged) {
  ASSERT_TRUE(me.up(true, false));
  struct NumberCase {
    const char* info;
    bool acked;
  };
  // Only letters and digits make a number that is answered. In the reply-ack form "{12}34" the
  // number ends at the closing brace, so 12 is acknowledged and 34 is left out.
  const NumberCase cases[] = {
      {":N0ME-1   :one{1", true},       {":N0ME-1   :five{AB12c", true},      {":N0ME-1   :blank{1 2", false},
      {":N0ME-1   :dash{ab-1", false},  {":N0ME-1   :tilde{1~", false},       {":N0ME-1   :empty{", false},
      {":N0ME-1   :unnumbered", false}, {":N0ME-1   :reply-ack{12}34", true},
  };
  for (const NumberCase& c : cases) {
    int32_t before = me.core.rfTx;
    hear(std::string("N0ABC>APRS:") + c.info);
    EXPECT_EQ(me.core.rfTx - before, c.acked ? 1 : 0) << c.info;
  }
  // Every one of them is stored.
  EXPECT_EQ(me.core.messages.size(), std::size(cases));
  ASSERT_TRUE(me.waitRf(2));
  // Three rows are acknowledged, and the reply-ack row is the last of them, hence index 2.
  EXPECT_EQ(me.onAir()[2], "N0ME-1>APZSKV,WIDE1-1,WIDE2-1::N0ABC    :ack12");
}

TEST_F(MessagesTest, SenderThatIsNoPlainWordIsStoredButNotAnswered) {
  ASSERT_TRUE(me.up(true, false));
  // Relayed inside a "}" packet, a source may hold what no heard address can.
  hear("N0MNO>APRS:}N0X\rYZ>APRS,TCPIP,N0MNO*::N0ME-1   :hello{9");
  hear("N0MNO>APRS:}N0X YZ>APRS,TCPIP,N0MNO*::N0ME-1   :hello{10");
  // Both carry numbers that would be answered from a normal sender. The acknowledgement would need
  // the source as its addressee, and a CR or a blank inside it rules that out.
  EXPECT_EQ(me.core.messages.size(), 2u);
  EXPECT_EQ(me.core.rfTx, 0);
}

TEST_F(MessagesTest, BulletinsDemoAndOtherAddressees) {
  ASSERT_TRUE(me.up(true, false));
  hear("N0ABC>APRS::BLN1     :hello{3");
  ASSERT_EQ(me.core.messages.size(), 1u);
  // All bulletins share this one peer name, so the caller's sign moves to the front of the text.
  EXPECT_EQ(me.core.messages[0].peer, "BULETIN");
  EXPECT_EQ(me.core.messages[0].text, "N0ABC: hello");
  EXPECT_EQ(me.core.unread, 1u);

  // A message to the station from the demo: stored, not acknowledged.
  hear("N0DEMO>APRS::N0ME-1   :demo{4", Core::Demo);
  EXPECT_EQ(me.core.messages.size(), 2u);
  EXPECT_EQ(me.core.messages[1].peer, "N0DEMO");

  // Other addressees are not ours, the own call without SSID neither.
  hear("N0ABC>APRS::N0OTHER  :not for us{5");
  hear("N0ABC>APRS::N0ME     :not us either{6");
  EXPECT_EQ(me.core.messages.size(), 2u);
  EXPECT_EQ(me.core.unread, 2u);
  // Covers all four packets above: the bulletin and the demo message were stored although their
  // numbers 3 and 4 got no acknowledgement.
  EXPECT_EQ(me.core.rfTx, 0);
}

TEST_F(MessagesTest, DigipeaterModeOnlyClosesOutgoingMessages) {
  ASSERT_TRUE(me.up(true, false));
  ASSERT_TRUE(me.core.sendMessage("N0PEER", "before"));
  // Changed only after the send, because this mode refuses new messages. One already waiting can
  // still be closed by its acknowledgement.
  me.core.config.mode = kModeDigipeater;
  hear("N0PEER>APRS::N0ME-1   :ack1");
  EXPECT_TRUE(me.core.messages[0].acked);
  hear("N0PEER>APRS::N0ME-1   :not stored{9");
  hear("N0ABC>APRS::BLN2     :nor this");
  EXPECT_EQ(me.core.messages.size(), 1u);
  EXPECT_EQ(me.core.unread, 0u);
  // The one transmission is the message sent before the change; number 9 was not acknowledged.
  EXPECT_EQ(me.core.rfTx, 1);
}

TEST_F(MessagesTest, DeletingAConversationKeepsTheOthersInOrder) {
  for (const char* line : {"N0AAA>APRS::N0ME-1   :a1", "N0BBB>APRS::N0ME-1   :b1", "N0AAA>APRS::N0ME-1   :a2",
                           "N0CCC>APRS::BLN1     :news", "N0BBB>APRS::N0ME-1   :b2"})
    hear(line);
  ASSERT_EQ(me.core.messages.size(), 5u);
  EXPECT_EQ(me.core.unread, 5u);
  me.core.deleteConversation("N0AAA");
  std::vector<std::string> left;
  for (const Core::Message& m : me.core.messages) left.push_back(m.peer + " " + m.text);
  EXPECT_EQ(left, (std::vector<std::string>{"N0BBB b1", "BULETIN N0CCC: news", "N0BBB b2"}));
  // The unread count goes to 0 as a whole, although three messages of other conversations remain.
  EXPECT_EQ(me.core.unread, 0u);
  // An empty name deletes all conversations, not just one without a peer.
  me.core.deleteConversation("");
  EXPECT_TRUE(me.core.messages.empty());
}

TEST_F(MessagesTest, StoreKeepsTheNewest500) {
  // The texts differ and carry no number, so none is dropped as a duplicate and none calls for an
  // acknowledgement.
  for (int i = 0; i < 501; ++i) hear("N0ABC>APRS::N0ME-1   :number " + std::to_string(i));
  ASSERT_EQ(me.core.messages.size(), 500u);
  EXPECT_EQ(me.core.messages.front().text, "number 1");
  EXPECT_EQ(me.core.messages.back().text, "number 500");
  // The count goes on past the store's limit: dropping "number 0" does not lower it.
  EXPECT_EQ(me.core.unread, 501u);
}

}  // namespace
