/*
 * Checks the APRS decoder with tables of packets and the records expected from them. Each row goes
 * through a runner that builds a packet, parses it and compares the record field by field; a field
 * left out of a row stands for its default, so the rows also prove that nothing extra was set.
 * Positions, Mic-E, objects, messages, other types and relayed packets each have a table. The last
 * test takes the form of parse that fills an existing record and checks that nothing from an
 * earlier packet stays behind.
 */
#include <gtest/gtest.h>

#include "aprs/aprs.h"

namespace {

using aprs::Decoded;

// Kilometres per hour in one knot, and below it metres in one foot: packets carry knots and feet,
// the records metric units.
constexpr double kKnot = 1.852;
constexpr double kFoot = 0.3048;

struct Case {
  const char* what;
  // Part of the input, since a Mic-E packet keeps its latitude in the destination; the other
  // formats leave it unused.
  std::string destination;
  std::string info;
  Decoded expect;  // source "N0CALL" unless given
};

void expectDecoded(const Decoded& got, const Decoded& want, const std::string& what) {
  // Adds the row's name to each failure, as all rows fail from the same lines.
  SCOPED_TRACE(what);
  EXPECT_EQ(got.type, want.type);
  EXPECT_EQ(got.source, want.source);
  EXPECT_EQ(got.thirdParty, want.thirdParty);
  EXPECT_EQ(got.hasPosition, want.hasPosition);
  // Much finer than the hundredth of a minute (about 0.00017 degrees) that the plain format can
  // express, so a lost digit or wrong rounding shows.
  EXPECT_NEAR(got.lat, want.lat, 1e-9);
  EXPECT_NEAR(got.lon, want.lon, 1e-9);
  EXPECT_EQ(got.symbolTable, want.symbolTable);
  EXPECT_EQ(got.symbolCode, want.symbolCode);
  EXPECT_EQ(got.course, want.course);
  EXPECT_NEAR(got.speedKmh, want.speedKmh, 1e-9);
  EXPECT_NEAR(got.altitudeM, want.altitudeM, 1e-6);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.killed, want.killed);
  EXPECT_EQ(got.comment, want.comment);
  EXPECT_EQ(got.addressee, want.addressee);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.msgNo, want.msgNo);
  EXPECT_EQ(got.ack, want.ack);
  EXPECT_EQ(got.rej, want.rej);
}

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Packet p;
    p.source = "N0CALL";
    p.destination = c.destination;
    p.info = c.info;
    Decoded want = c.expect;
    // The sender is reported even when nothing else decodes, so an expected record of {} means the
    // source "N0CALL" and defaults elsewhere. Relayed rows name their own source.
    if (want.source.empty()) want.source = "N0CALL";
    expectDecoded(aprs::parse(p), want, std::string(c.what) + ": " + c.info);
  }
}

// 49 03.50 N, 072 01.75 W: the position of the protocol's own examples.
const double kLat = 49 + 3.5 / 60, kLon = -(72 + 1.75 / 60);

// After the type character come 8 characters of latitude, the symbol table, 9 of longitude and the
// symbol code, 19 in all; '@' and '/' first skip a 7-character time. Minutes are divided by 60, so
// "4903.50N" is 49 + 3.5 / 60 = 49.0583. Blanks in the minutes read as zero. Minutes above 59 are
// accepted ("4975.00N" is 50.25), as the range check is on the finished degrees: 91 north or 180
// degrees 1 minute west is refused. Rows with table '/' leave symbolTable out because that is its
// default.
TEST(AprsDecode, UncompressedPositions) {
  // Course and speed are taken from the first seven characters after the symbol code, or left
  // whole in the comment. The course needs three digits and has no upper limit; in the speed a
  // blank counts as zero, so " 5 " is 050, or 92.6 km/h. A weather symbol keeps these characters
  // as text. An altitude may stand anywhere in the comment: "/A=" and six characters, all digits
  // or a minus and five digits. It is cut out and the text around it joined. A "/A=" that does not
  // fit stays, and the search goes on behind it.
  runCases({
      {"empty info", "APRS", "", {}},
      {"plain",
       "APRS",
       "!4903.50N/07201.75W-Test",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "Test"}},
      {"messaging",
       "APRS",
       "=4903.50N/07201.75W-Test",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "Test"}},
      {"with time",
       "APRS",
       "@092345z4903.50N/07201.75W-Test",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "Test"}},
      {"with time, no messaging",
       "APRS",
       "/092345h4903.50S\\07201.75E>",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = -kLat,
        .lon = -kLon,
        .symbolTable = '\\',
        .symbolCode = '>'}},
      {"time too short", "APRS", "@0923", {}},
      {"ambiguity",
       "APRS",
       "!4903.  N/0720 .  W-",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = 49 + 3.0 / 60,
        .lon = -(72 + 0.0 / 60),
        .symbolCode = '-'}},
      {"minutes unlimited",
       "APRS",
       "!4975.00N/07201.75W-",
       {.type = aprs::Position, .hasPosition = true, .lat = 49 + 75.0 / 60, .lon = kLon, .symbolCode = '-'}},
      {"overlay table",
       "APRS",
       "!4903.50N907201.75W#",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolTable = '9',
        .symbolCode = '#'}},
      {"course speed altitude",
       "APRS",
       "!4903.50N/07201.75W>088/036/A=001234rest",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '>',
        .course = 88,
        .speedKmh = 36 * kKnot,
        .altitudeM = 1234 * kFoot,
        .comment = "rest"}},
      {"speed with blanks",
       "APRS",
       "!4903.50N/07201.75W>360/ 5 x",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '>',
        .course = 360,
        .speedKmh = 50 * kKnot,
        .comment = "x"}},
      {"course over 360 kept",
       "APRS",
       "!4903.50N/07201.75W>999/999",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '>',
        .course = 999,
        .speedKmh = 999 * kKnot}},
      {"bad speed stays in comment",
       "APRS",
       "!4903.50N/07201.75W>088/3x6 hi",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '>',
        .comment = "088/3x6 hi"}},
      {"blank in course is no course",
       "APRS",
       "!4903.50N/07201.75W>08 /036",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '>',
        .comment = "08 /036"}},
      {"PHG stays",
       "APRS",
       "!4903.50N/07201.75W#PHG5132",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '#',
        .comment = "PHG5132"}},
      {"weather symbol keeps wind",
       "APRS",
       "!4903.50N/07201.75W_220/004g005t077",
       {.type = aprs::Weather,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '_',
        .comment = "220/004g005t077"}},
      {"negative altitude",
       "APRS",
       "!4903.50N/07201.75W-a/A=-00050b",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .altitudeM = -50 * kFoot,
        .comment = "ab"}},
      {"altitude too short",
       "APRS",
       "!4903.50N/07201.75W-/A=00123",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "/A=00123"}},
      {"altitude of a program name",
       "APRS",
       "!4903.50N/07201.75W-/A=045APRSpro for iPhone",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "/A=045APRSpro for iPhone"}},
      {"altitude of a street number",
       "APRS",
       "!4903.50N/07201.75W-/W2/A=295 Willow Lane",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "/W2/A=295 Willow Lane"}},
      {"plus sign is no altitude",
       "APRS",
       "!4903.50N/07201.75W-/A=+00050",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "/A=+00050"}},
      {"altitude after a text one",
       "APRS",
       "!4903.50N/07201.75W-Lane /A=abc /A=001234 x",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .altitudeM = 1234 * kFoot,
        .comment = "Lane /A=abc  x"}},
      {"latitude over 90", "APRS", "!9100.00N/07201.75W-", {}},
      {"longitude over 180", "APRS", "!4903.50N/18001.00W-", {}},
      {"bad hemisphere", "APRS", "!4903.50X/07201.75W-", {}},
      {"bad digit", "APRS", "!49O3.50N/07201.75W-", {}},
      {"comma for point", "APRS", "!4903,50N/07201.75W-", {}},
      {"one character short", "APRS", "!4903.50N/07201.75W", {}},
      {"other first character", "APRS", "!x903.50N/07201.75W-", {}},
  });
}

// "/5L!!<*e7", 49 30' N 72 45' W, worked by hand: "5L!!" is 20·91³ + 43·91²
// = 15427503 = 40.5 · 380926, so 90 - 40.5; "<*e7" is 27·91³ + 9·91² + 68·91
// + 22 = 20427156 = 107.25 · 190463 - 0.75, so -180 + 107.25 - 0.75 / 190463.
const double kCompressedLat = 49.5;
// The digits fall 0.75 of a step short of 72.75 west. That is about 0.000004 degrees, far above
// the tolerance of the comparison, so the rounded figure would fail.
const double kCompressedLon = -72.75000393777269;
// "7P": course (55 - 33) · 4 = 88, speed 1.08^(80 - 33) - 1 = 36.232012 knots.
const double kCompressedKmh = 67.10168653668789;

TEST(AprsDecode, CompressedPositions) {
  const double lat = kCompressedLat, lon = kCompressedLon;
  // The last three bytes mean course and speed, altitude or radio range, and they are consumed
  // even when they yield nothing. Two bits of the type byte choose altitude: 'S' less 33 is 110010
  // in binary and '[' is 111010, where bits 4 and 3 read 10 and 11. A blank first byte means no
  // data, whatever the type byte says. A bad character among these bytes loses just the motion,
  // but one in the coordinates loses the whole position. Unlike the uncompressed format, a weather
  // symbol still gets course and speed here.
  runCases({
      {"course and speed",
       "APRS",
       "!/5L!!<*e7>7P[",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = lat,
        .lon = lon,
        .symbolCode = '>',
        .course = 88,
        .speedKmh = kCompressedKmh}},
      {"altitude",
       "APRS",
       "=/5L!!<*e7OS]Scomment",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = lat,
        .lon = lon,
        .symbolCode = 'O',
        .altitudeM = 3049.37771145374,  // "S]" with type "S": 1.002^(50·91 + 60) = 10004.520 ft
        .comment = "comment"}},
      {"blank c: nothing",
       "APRS",
       "!/5L!!<*e7> sT",
       {.type = aprs::Position, .hasPosition = true, .lat = lat, .lon = lon, .symbolCode = '>'}},
      {"radio range: nothing",
       "APRS",
       "!/5L!!<*e7>{?!",
       {.type = aprs::Position, .hasPosition = true, .lat = lat, .lon = lon, .symbolCode = '>'}},
      {"overlay letter",
       "APRS",
       "!c5L!!<*e7#7P[",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = lat,
        .lon = lon,
        .symbolTable = '2',
        .symbolCode = '#',
        .course = 88,
        .speedKmh = kCompressedKmh}},
      {"alternate table, weather",
       "APRS",
       "!\\5L!!<*e7_7P[",
       {.type = aprs::Weather,
        .hasPosition = true,
        .lat = lat,
        .lon = lon,
        .symbolTable = '\\',
        .symbolCode = '_',
        .course = 88,
        .speedKmh = kCompressedKmh}},
      {"speed byte outside base 91: nothing",
       "APRS",
       "!/5L!!<*e7>7\x01[",
       {.type = aprs::Position, .hasPosition = true, .lat = lat, .lon = lon, .symbolCode = '>'}},
      {"corners",
       "APRS",
       "!/!!!!!!!!>   ",
       {.type = aprs::Position, .hasPosition = true, .lat = 90, .lon = -180, .symbolCode = '>'}},
      {"out of range latitude", "APRS", "!/{{{{!!!!>   ", {}},
      {"character out of range", "APRS", "!/5L!~<*e7>7P[", {}},
      {"too short", "APRS", "!/5L!!<*e7>7P", {}},
  });
}

// The destination holds six latitude digits, where P to Y also stand for 0 to 9: S32U6T reads 3 3
// 2 5 6 4. The fourth character also gives north or south, the fifth a longitude offset of 100,
// the sixth west or east. The info bytes are offset by 28: '(' is 12 degrees, '_' is 67 and wraps
// to 7 minutes, 'f' is 74 hundredths. 'n', '"' and 'O' are 82, 6 and 51: the speed is 820 - 800 =
// 20 knots and the course 651 - 400 = 251.
TEST(AprsDecode, MicE) {
  // S32U6T: 33 25.64, north, no longitude offset, west.
  const double lat = 33 + 25.64 / 60, lon = -(12 + 7.74 / 60);
  Decoded base{.type = aprs::MicE,
               .hasPosition = true,
               .lat = lat,
               .lon = lon,
               .symbolTable = '/',
               .symbolCode = 'j',
               .course = 251,
               .speedKmh = 20 * kKnot};
  // The default of -1e9 is the value a record holds when the packet gave no altitude.
  auto with = [&](std::string comment, double altitude = -1e9) {
    Decoded d = base;
    d.comment = comment;
    d.altitudeM = altitude;
    return d;
  };
  // The motion and symbol bytes are the same in these rows, so course, speed and symbol must not
  // change with the hemisphere or offset.
  auto at = [&](double latitude, double longitude) {
    Decoded d = base;
    d.lat = latitude;
    d.lon = longitude;
    return d;
  };
  // Altitude is three base-91 digits and '}', in metres above -10000: "4- with its quote is 1 *
  // 8281 + 19 * 91 + 12 = 10022, so 22. It counts at the start of the comment or after one type
  // byte, which stays in the text. With the offset, 'l' gives 80 + 100 = 180 and wraps to 100, and
  // 'v' gives 190 and wraps to 0. In the last row 179 degrees and 167 minutes exceed 180; its
  // literal is split after \xff because the following 'f' would be read as another hex digit.
  runCases({
      {"plain", "S32U6T", "`(_fn\"Oj/", with("")},
      {"destination with SSID", "S32U6T-5", "`(_fn\"Oj/Hello", with("Hello")},
      {"old form", "S32U6T", "'(_fn\"Oj/", with("")},
      // Message bits in the first three places, standard (P-Y) or custom
      // (A-J), are not decoded: only their digits count.
      {"custom message bits", "DDCU6T", "`(_fn\"Oj/", with("")},
      {"no message bits", "332U6T", "`(_fn\"Oj/", with("")},
      {"altitude at start", "S32U6T", "`(_fn\"Oj/\"4-}Hi", with("Hi", 22)},
      {"altitude after type byte", "S32U6T", "`(_fn\"Oj/]\"4-}=", with("]=", 22)},
      {"altitude after another type byte", "S32U6T", "`(_fn\"Oj/>\"4-}", with(">", 22)},
      {"braces in text are no altitude", "S32U6T", "`(_fn\"Oj/Hi {bob}", with("Hi {bob}")},
      {"altitude later is no altitude", "S32U6T", "`(_fn\"Oj/Hi \"4-}", with("Hi \"4-}")},
      {"non base-91 digits", "S32U6T", "`(_fn\"Oj/ ab}x", with(" ab}x")},
      {"south east offset", "S32FVE", "`(_fn\"Oj/", at(-lat, 112 + 7.74 / 60)},
      {"degrees 180-189 become 100-109", "S32UVT", "`l_fn\"Oj/", at(lat, -(100 + 7.74 / 60))},
      {"degrees 190-199 become 0-9", "S32UVT", "`v_fn\"Oj/", at(lat, -(0 + 7.74 / 60))},
      {"K L Z are zero", "KLZ0Z0", "`(_fn\"Oj/", at(-0.0, 112 + 7.74 / 60)},
      {"slow speed and course",
       "S32U6T",
       "`(_f\x1c\x1c\x1c>/",
       {.type = aprs::MicE,
        .hasPosition = true,
        .lat = lat,
        .lon = lon,
        .symbolTable = '/',
        .symbolCode = '>',
        .course = 0,
        .speedKmh = 0}},
      {"bytes below 28 carry no speed",
       "S32U6T",
       "`(_f\x01\x1c\x1c>/",
       {.type = aprs::MicE,
        .hasPosition = true,
        .lat = lat,
        .lon = lon,
        .symbolTable = '/',
        .symbolCode = '>'}},
      {"five-character destination", "S32U6", "`(_fn\"Oj/", {}},
      {"seven-character destination", "S32U6TX", "`(_fn\"Oj/", {}},
      {"bad destination character", "S32M6T", "`(_fn\"Oj/", {}},
      {"info too short", "S32U6T", "`(_fn\"Oj", {}},
      {"hundredths over 99", "S32U6T", "`(_\x80n\"Oj/", {}},
      {"latitude over 90", "Y9Y0Y0", "`(_fn\"Oj/", {}},
      {"minutes below 0", "S32U6T", "`(\x1b\x66n\"Oj/", {}},
      {"longitude over 180",
       "S32UPT",
       "`k\xff"
       "fn\"Oj/",
       {}},
  });
}

// An object has a name field of nine characters, a live flag '*' or '_', a 7-character time and
// then a position in either format. An item has a name of three to nine characters that ends at
// the first '!' or '_', which is the flag as well, and no time.
TEST(AprsDecode, ObjectsAndItems) {
  const Decoded pos{.hasPosition = true, .lat = kLat, .lon = kLon, .symbolCode = '>'};
  auto object = [&](aprs::Type type, const char* name, bool killed, bool position, const char* comment = "") {
    // Without a position the record starts from defaults, so a failed position must not leave a
    // symbol or half-read coordinates behind.
    Decoded d = position ? pos : Decoded{};
    d.type = type;
    d.name = name;
    d.killed = killed;
    d.comment = comment;
    return d;
  };
  Decoded moving = object(aprs::Object, "LEADER", false, true);
  moving.course = 88;
  moving.speedKmh = 36 * kKnot;
  // A position that cannot be read does not void the packet: type, name and flag remain,
  // hasPosition stays false and the unread text is dropped instead of becoming a comment. What
  // does void it is a blank name, an unknown flag or a wrong length. Object names lose the blanks
  // at both ends, as in "A B", while item names keep theirs, as in "ABCDEFGH " with its ninth
  // character.
  runCases({
      {"object", "APRS", ";LEADER   *092345z4903.50N/07201.75W>088/036", moving},
      {"killed object keeps position", "APRS", ";LEADER   _092345z4903.50N/07201.75W>x",
       object(aprs::Object, "LEADER", true, true, "x")},
      {"name with blanks inside", "APRS", "; A B     *092345z4903.50N/07201.75W>",
       object(aprs::Object, "A B", false, true)},
      {"object without valid position", "APRS", ";LEADER   *092345zsomewhere else",
       object(aprs::Object, "LEADER", false, false)},
      {"object compressed", "APRS", ";LEADER   *092345z/5L!!<*e7>7P[",
       Decoded{.type = aprs::Object,
               .hasPosition = true,
               .lat = kCompressedLat,
               .lon = kCompressedLon,
               .symbolCode = '>',
               .course = 88,
               .speedKmh = kCompressedKmh,
               .name = "LEADER"}},
      {"object weather symbol keeps type", "APRS", ";WX       *092345z4903.50N/07201.75W_",
       [&] {
         // The type stays Object here, although the same symbol turns a plain position into
         // Weather.
         Decoded d = object(aprs::Object, "WX", false, true);
         d.symbolCode = '_';
         return d;
       }()},
      {"blank object name", "APRS", ";         *092345z4903.50N/07201.75W>", {}},
      {"bad live flag", "APRS", ";LEADER   x092345z4903.50N/07201.75W>", {}},
      {"object too short", "APRS", ";LEADER   *092345", {}},
      {"item", "APRS", ")AID #2!4903.50N/07201.75W>", object(aprs::Item, "AID #2", false, true)},
      {"killed item", "APRS", ")AID #2_4903.50N/07201.75W>", object(aprs::Item, "AID #2", true, true)},
      {"item name of 3", "APRS", ")ABC!4903.50N/07201.75W>", object(aprs::Item, "ABC", false, true)},
      {"item name of 9 untrimmed", "APRS", ")ABCDEFGH !4903.50N/07201.75W>",
       object(aprs::Item, "ABCDEFGH ", false, true)},
      {"item name of 2", "APRS", ")AB!4903.50N/07201.75W>", {}},
      {"item name of 10", "APRS", ")ABCDEFGHIJ!4903.50N/07201.75W>", {}},
      {"item without position", "APRS", ")AID #2!", object(aprs::Item, "AID #2", false, false)},
      {"item with bad position", "APRS", ")AID #2!nowhere", object(aprs::Item, "AID #2", false, false)},
      {"blank item name", "APRS", ")    !4903.50N/07201.75W>", {}},
  });
}

// The addressee takes nine characters padded with blanks, and a second colon has to follow at
// once. It is upper-cased and trimmed, while the text keeps its case. Line ends go before the
// number is looked for, or "{3" with its two line-end characters would yield a wrong number.
TEST(AprsDecode, Messages) {
  auto message = [](const char* addressee, const char* text, const char* msgNo = "", bool ack = false,
                    bool rej = false) {
    return Decoded{
        .type = aprs::Message, .addressee = addressee, .text = text, .msgNo = msgNo, .ack = ack, .rej = rej};
  };
  // The last '{' starts a message number if one to five characters follow: "{12345" counts,
  // "{123456" stays text. In "{12}AB" the part from '}' on is dropped. The number is split off
  // before ack and rej are tested, so "reject{7" is a numbered text, though "reject" alone has the
  // shape of rej with the number "ect". An ack needs lower case and one to five letters or digits
  // right behind it, hence "acknowledged" and "ack 12" remain text. A real ack or rej leaves the
  // text empty and puts its number in msgNo.
  runCases({
      {"numbered", "APRS", ":N0CALL   :hello{12", message("N0CALL", "hello", "12")},
      {"unnumbered", "APRS", ":N0CALL-9 :hello there", message("N0CALL-9", "hello there")},
      {"addressee upper-cased", "APRS", ":n0call   :hi", message("N0CALL", "hi")},
      {"line ends removed", "APRS", ":N0CALL   :hi{3\r\n", message("N0CALL", "hi", "3")},
      {"reply-ack number", "APRS", ":N0CALL   :hello{12}AB", message("N0CALL", "hello", "12")},
      {"number of five", "APRS", ":N0CALL   :hello{12345", message("N0CALL", "hello", "12345")},
      {"brace too far from end", "APRS", ":N0CALL   :hello{123456", message("N0CALL", "hello{123456")},
      {"last brace counts", "APRS", ":N0CALL   :a{b{5", message("N0CALL", "a{b", "5")},
      {"empty text", "APRS", ":N0CALL   :", message("N0CALL", "")},
      {"ack", "APRS", ":N0CALL   :ack12", message("N0CALL", "", "12", true)},
      {"rej", "APRS", ":N0CALL   :rejAB3", message("N0CALL", "", "AB3", false, true)},
      {"ack with reply-ack", "APRS", ":N0CALL   :ack12}AB", message("N0CALL", "", "12", true)},
      {"ack of 5", "APRS", ":N0CALL   :ack12345", message("N0CALL", "", "12345", true)},
      {"numbered text starting rej", "APRS", ":N0CALL   :reject{7", message("N0CALL", "reject", "7")},
      {"numbered ack-like text", "APRS", ":N0CALL   :ack1{2", message("N0CALL", "ack1", "2")},
      {"ack without number", "APRS", ":N0CALL   :ack", message("N0CALL", "ack")},
      {"ack with blank", "APRS", ":N0CALL   :ack 12", message("N0CALL", "ack 12")},
      {"word starting ack", "APRS", ":N0CALL   :acknowledged", message("N0CALL", "acknowledged")},
      {"upper-case ACK is text", "APRS", ":N0CALL   :ACK12", message("N0CALL", "ACK12")},
      {"bulletin", "APRS", ":BLN1     :Snow expected", message("BLN1", "Snow expected")},
      {"announcement", "APRS", ":BLNA     :Net tonight", message("BLNA", "Net tonight")},
      {"no second colon", "APRS", ":N0CALL    hello", {}},
      {"too short", "APRS", ":N0CALL:hi", {}},
  });
}

// A status loses its time stamp only when six digits and a 'z' lead the text; a letter among the
// digits or an 'h' at the end leaves all of it as comment. A weather report without a position
// keeps its time in the comment, and telemetry needs '#' right after the 'T'.
TEST(AprsDecode, OtherTypes) {
  // Info with an unknown first character may still hold a position behind a '!' in its first 40
  // characters. Counted from 0, the '!' after 39 fillers is at 39 and found; one more character in
  // front moves it to 40, out of reach. Just the first '!' is tried, so "x!y!" fails although a
  // good position follows the second.
  runCases({
      {"status", "APRS", ">Net at 8 {x}", {.type = aprs::Status, .comment = "Net at 8 {x}"}},
      {"status time stamp",
       "APRS",
       ">110532zUI-View32 V2.03 iGate",
       {.type = aprs::Status, .comment = "UI-View32 V2.03 iGate"}},
      {"status time stamp alone", "APRS", ">110532z", {.type = aprs::Status}},
      {"status local time is text",
       "APRS",
       ">110532hUI-View",
       {.type = aprs::Status, .comment = "110532hUI-View"}},
      {"status letter in the time",
       "APRS",
       ">11O532zUI-View",
       {.type = aprs::Status, .comment = "11O532zUI-View"}},
      {"status of six digits", "APRS", ">110532", {.type = aprs::Status, .comment = "110532"}},
      {"weather",
       "APRS",
       "_10090556c220s004g005t077",
       {.type = aprs::Weather, .comment = "10090556c220s004g005t077"}},
      {"telemetry", "APRS", "T#005,199,000,255,073,123,01101001", {.type = aprs::Telemetry}},
      {"not telemetry", "APRS", "Tx", {}},
      {"query", "APRS", "?APRS?", {.type = aprs::Query}},
      {"position after other data",
       "APRS",
       "$GPRMC,x!4903.50N/07201.75W-x",
       {.type = aprs::Position,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "x"}},
      {"bang at 39",
       "APRS",
       std::string(39, 'x') + "!4903.50N/07201.75W-",
       {.type = aprs::Position, .hasPosition = true, .lat = kLat, .lon = kLon, .symbolCode = '-'}},
      {"bang at 40", "APRS", "<" + std::string(39, 'x') + "!4903.50N/07201.75W-", {}},
      {"first bang counts", "APRS", "<x!y!4903.50N/07201.75W-", {}},
  });
}

// A relayed packet starts with '}' and carries a complete inner header, ended by the first colon.
// The inner source replaces the outer one, and the inner destination is the one Mic-E needs. In
// "APRS::" the second colon is already the type character of a message.
TEST(AprsDecode, RelayedPacketsOneLevelDeep) {
  // The inner info must pass through the comment steps once. A second pass would take "/A=000200"
  // as well and turn 30.48 m into 60.96 m, or read the wind "180/010" of the weather station as
  // course and speed. A relay inside a relay is not opened: the first inner source and thirdParty
  // are kept and the type stays at its default. If the header cannot be read, the outer source
  // stays and thirdParty is false.
  runCases({
      {"relayed position",
       "APRS",
       "}W1AW>APRS,TCPIP,N0CALL*:!4903.50N/07201.75W-inner",
       {.type = aprs::Position,
        .source = "W1AW",
        .thirdParty = true,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .comment = "inner"}},
      {"relayed Mic-E uses the inner destination",
       "APRS",
       "}W1AW>S32U6T:`(_fn\"Oj/",
       {.type = aprs::MicE,
        .source = "W1AW",
        .thirdParty = true,
        .hasPosition = true,
        .lat = 33 + 25.64 / 60,
        .lon = -(12 + 7.74 / 60),
        .symbolCode = 'j',
        .course = 251,
        .speedKmh = 20 * kKnot}},
      {"relayed message",
       "APRS",
       "}W1AW>APRS::N0CALL   :hi{9",
       {.type = aprs::Message,
        .source = "W1AW",
        .thirdParty = true,
        .addressee = "N0CALL",
        .text = "hi",
        .msgNo = "9"}},
      {"relayed altitude taken once",
       "APRS",
       "}W1AW>APRS:!4903.50N/07201.75W-x/A=000100/A=000200",
       {.type = aprs::Position,
        .source = "W1AW",
        .thirdParty = true,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '-',
        .altitudeM = 100 * kFoot,
        .comment = "x/A=000200"}},
      {"relayed weather station",
       "APRS",
       "}W1AW>APRS:!4903.50N/07201.75W_180/010",
       {.type = aprs::Weather,
        .source = "W1AW",
        .thirdParty = true,
        .hasPosition = true,
        .lat = kLat,
        .lon = kLon,
        .symbolCode = '_',
        .comment = "180/010"}},
      {"nested relay decodes nothing",
       "APRS",
       "}W1AW>APRS:}K1ABC>APRS:!4903.50N/07201.75W-",
       {.source = "W1AW", .thirdParty = true}},
      {"relayed empty info", "APRS", "}W1AW>APRS:", {.source = "W1AW", .thirdParty = true}},
      {"broken relay", "APRS", "}garbage", {}},
  });
}

TEST(AprsDecode, ReusedRecordMatchesAFreshOne) {
  // Between them these set position, motion, altitude, ack, name, killed flag and relay fields,
  // and the last sets nothing. All 36 ordered pairs run, so each kind follows each other kind and
  // itself.
  const char* infos[] = {"!4903.50N/07201.75W>088/036/A=001234rest",
                         ":N0CALL   :ack12",
                         ")AID #2_",
                         "}W1AW>APRS:>status",
                         "`(_fn\"Oj/]\"4-}=",
                         ""};
  // Declared outside the loops, so it also carries over what earlier pairs left in it.
  Decoded reused;
  for (const char* first : infos) {
    for (const char* second : infos) {
      Packet p;
      p.source = "N0CALL";
      // Needed by the Mic-E entry; the others decode the same with it.
      p.destination = "S32U6T";
      p.info = first;
      aprs::parse(p, reused);
      p.info = second;
      // This parse has to reset what it does not set. After the first entry, for example, the ack
      // must not still show course 88 or an altitude.
      aprs::parse(p, reused);
      expectDecoded(reused, aprs::parse(p), std::string(first) + " then " + second);
    }
  }
}

}  // namespace
