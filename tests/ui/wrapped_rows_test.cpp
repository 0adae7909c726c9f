// Wrapped rows of a long list: the rows are broken where ImGui's own text
// wrapping breaks them, and the lines stay in step with a store that grows
// at its end and drops from its front, however much changed between frames.
#include "ui/wrapped_rows.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "common/util.h"
#include "tests/support/imgui_driver.h"

namespace {

struct Rows : testing::Test {
  ImGuiDriver driver{ImVec2(400, 300)};
  WrappedRows rows;
  std::deque<std::string> store;
  int described = 0;  // lines described by the last frame

  // One frame with the rows drawn in a window of the given width.
  void frame(float width = 300) {
    described = 0;
    driver.draw = [&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(width, 200));
      ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration);
      rows.draw(store, [&](size_t i, WrappedRows::Line& line) {
        ++described;
        line.text = store[i];
        line.color = IM_COL32_WHITE;
      });
      ImGui::End();
    };
    driver.frames();
  }
  void expectInStep() {
    ASSERT_EQ(rows.lines.size(), store.size());
    for (size_t i = 0; i < store.size(); ++i) {
      EXPECT_EQ(rows.lines[i].text, store[i]) << i;
      EXPECT_EQ(rows.lines[i].key, &store[i]) << i;
    }
  }
};

TEST_F(Rows, BreakWhereImGuiWraps) {
  driver.draw = [] {};
  driver.frames();
  ImGui::NewFrame();
  const float font = ImGui::GetFontSize();
  const char* texts[] = {
      "",
      "short",
      "two words that are long enough to wrap at a narrow width of the pane",
      "averyveryverylongwordwithoutanyblankthatmustbecutsomewhere and then more",
      "   leading blanks   and   runs   of   blanks   between   words   here",
  };
  for (const char* text : texts) {
    for (float width : {40.0f, 120.0f, 250.0f, 2000.0f}) {
      float height = ImGui::CalcTextSize(text, nullptr, false, width).y;
      EXPECT_EQ(wrapRows(text, width).size(), static_cast<size_t>(std::max(1.0f, height / font)))
          << '"' << text << "\" at " << width;
    }
  }
  ImGui::EndFrame();
}

TEST_F(Rows, FollowTheStoreFrameByFrame) {
  for (int i = 0; i < 10; ++i) store.push_back(format("line %d", i));
  frame();
  expectInStep();
  EXPECT_EQ(described, 10);

  // Two new lines, three gone from the front: only the new ones are described
  // (and the last one seen, to be sure it is the same).
  store.push_back("line 10");
  store.push_back("line 11");
  for (int i = 0; i < 3; ++i) store.pop_front();
  frame();
  expectInStep();
  EXPECT_EQ(described, 3);

  frame();
  EXPECT_EQ(described, 1) << "nothing changed";

  // More new lines than the store holds: every line is new.
  for (int i = 0; i < 40; ++i) {
    store.push_back(format("burst %d", i));
    store.pop_front();
  }
  frame();
  expectInStep();

  store.clear();
  frame();
  expectInStep();
  store.push_back("after the clear");
  frame();
  expectInStep();
}

TEST_F(Rows, CountRowsAgainWhenTheWidthChanges) {
  store.push_back("one two three four five six seven eight nine ten eleven twelve");
  frame(400);
  int wide = rows.lines[0].rows;
  frame(100);
  EXPECT_GT(rows.lines[0].rows, wide);
  int shown = 0;
  for (const DrawnText& text : driver.texts)
    shown += text.text.find("one") != std::string::npos || text.text.find("twelve") != std::string::npos;
  EXPECT_EQ(shown, 2) << "the first and the last row are drawn";
}

}  // namespace
