// The radio model list: rigctld's "--list" table cut at its header's columns.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/util.h"
#include "radio/rig.h"
#include "tests/support/process.h"
#include "tests/support/program_dir.h"

namespace {

// "rigctld --list" of Hamlib 4.5.4 (Debian 12), standard output and error
// together as the child's pipe delivers them: backend start-up lines first.
std::string fixture() {
  std::string text;
  // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
  // function that returns a string; a failed read is recorded and the test runs on.
  EXPECT_TRUE(readFile(SKELVO_TEST_DATA "/radio/rigctld-list-4.5.4.txt", text));
  return text;
}

// Looks a model up by number rather than by position. The first match wins, and a missing model
// gives "(none)", so the comparison fails with a readable value.
std::string nameOf(const std::vector<RigModel>& rows, int model) {
  for (const auto& r : rows)
    if (r.model == model) return r.name;
  return "(none)";
}

TEST(RigModels, ParsesTheHamlibList) {
  auto rows = parseRigList(fixture());
  // Fatal on a wrong count, since front() and back() below are undefined on an empty list.
  ASSERT_EQ(rows.size(), 283u);
  EXPECT_EQ(rows.front().model, 1);
  EXPECT_EQ(rows.front().name, "Hamlib Dummy");
  EXPECT_EQ(rows.back().model, 35001);
  EXPECT_EQ(rows.back().name, "GOMSPACE GS100");
  EXPECT_EQ(nameOf(rows, 2), "Hamlib NET rigctl");  // blanks inside a model name stay
  EXPECT_EQ(nameOf(rows, 6), "Hamlib Dummy No VFO");
  EXPECT_EQ(nameOf(rows, 3070), "Icom IC-7100");
  for (const auto& r : rows) {
    EXPECT_GT(r.model, 0);
    EXPECT_EQ(r.name, trim(r.name));
    EXPECT_EQ(r.name.find("  "), std::string::npos) << r.name;  // no column spill-over
  }
}

// Each case pairs a whole table with the rows expected from it. With the header "Rig # Mfg
// Model", Mfg starts at offset 6 and Model at 13, so " 7    Acme   Big Radio  " is cut into "Acme"
// and "Big Radio", trimmed and joined by one blank.
TEST(RigModels, FollowsTheHeaderColumns) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<int, std::string>> rows;
  } cases[] = {
      {"no header", "     1  Hamlib  Dummy  1.0\n", {}},
      {"header without Mfg", " Rig #  Maker  Model\n     1  Hamlib Dummy\n", {}},
      {"header without Model", " Rig #  Mfg  Name\n     1  Hamlib Dummy\n", {}},
      {"other widths, no Version: model to the end",
       "Rig # Mfg    Model\n 7    Acme   Big Radio  \n",
       {{7, "Acme Big Radio"}}},
      {"columns in another order of width",
       "  Rig #   Mfg       Model        Version\n"
       "   3070   Icom      IC-7100      1.0\n",
       {{3070, "Icom IC-7100"}}},
      {"rows that are no model",
       " Rig #  Mfg    Model   Version\n"
       "\n"
       "     0  Zero   None    1\n"
       "    -4  Neg    None    1\n"
       "  note: text\n"
       "     5  Short\n"  // ends before the Model column
       "     9  Ok     Fine    2\n",
       {{9, "Ok Fine"}}},
      {"CR line ends and no final line feed",
       " Rig #  Mfg    Model   Version\r\n    12  Ab     Cd      1\r\n    13  Ef     Gh",
       {{12, "Ab Cd"}, {13, "Ef Gh"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, std::string>> got;
    // Flattened to pairs so that one comparison covers count, order, numbers and names; an empty
    // expectation demands no rows at all.
    for (const auto& r : parseRigList(c.text)) got.emplace_back(r.model, r.name);
    EXPECT_EQ(got, c.rows) << c.what;
  }
}

// Ties the fixture to the installed program: a Hamlib with another model list fails here until the
// fixture, and the values checked against it above, are renewed.
TEST(RigModels, ReadsTheInstalledRigctld) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: install libhamlib-utils";
  TempDir dir;
  auto rows = rigModels(dir.file("engine"));
  // The installed rigctld is the one the fixture was taken from.
  auto expected = parseRigList(fixture());
  // Must stop on a mismatch, as the loop indexes both lists by the same i.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].model, expected[i].model);
    EXPECT_EQ(rows[i].name, expected[i].name);
  }
}

TEST(RigModels, KeepsTheLinesPrintedJustBeforeTheEnd) {
  // The last rows arrive after a pause and the program ends at once: the
  // reader is joined before the last drain.
  ProgramDir programs;
  // The printf pads to the header's offsets: Mfg at 8, Model at 15, Version at 23. At 25 bytes a
  // row, the 3999 rows come to about 100 kB, more than a Linux pipe holds by default, so they must
  // be read while the script still writes.
  ASSERT_TRUE(programs.add("rigctld",
                           "#!/bin/sh\n"
                           "[ \"$1\" = --list ] || exit 1\n"
                           "echo ' Rig #  Mfg    Model   Version'\n"
                           "echo '     1  Hamlib Dummy   1'\n"
                           "sleep 0.2\n"
                           "for n in $(seq 2 4000); do printf '%6d  Acme   R%-6s 1\\n' $n $n; done\n"));
  TempDir dir;
  auto rows = rigModels(dir.file("engine"));
  // Model 1 from before the pause plus models 2 to 4000.
  ASSERT_EQ(rows.size(), 4000u);
  EXPECT_EQ(rows.back().model, 4000);
  EXPECT_EQ(rows.back().name, "Acme R4000");
}

TEST(RigModels, GivesUpOnARigctldThatNeverEnds) {
  ProgramDir programs;
  // With exec the sleep replaces the shell; as a child it could outlive a killed shell and keep
  // the pipe open.
  ASSERT_TRUE(programs.add("rigctld",
                           "#!/bin/sh\n"
                           "echo ' Rig #  Mfg    Model   Version'\n"
                           "echo '     1  Hamlib Dummy   1'\n"
                           "exec sleep 100\n"));
  TempDir dir;
  auto rows = rigModels(dir.file("engine"));
  // Giving up still returns the rows that had already arrived.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Hamlib Dummy");
}

}  // namespace
