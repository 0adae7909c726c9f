#include "ui/wrapped_rows.h"

#include <algorithm>

#include "widgets/widgets.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string_view> wrapRows(std::string_view text, float width) {
  std::vector<std::string_view> rows;
  const ImFont* font = ImGui::GetFont();
  const float scale = ImGui::GetFontSize() / font->FontSize;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const char* rowEnd = font->CalcWordWrapPositionA(scale, s, end, width);
    rows.emplace_back(s, static_cast<size_t>(rowEnd - s));
    s = rowEnd;
    while (s < end && blank(*s)) ++s;
  }
  if (rows.empty()) rows.emplace_back();
  return rows;
}

void WrappedRows::measure(Line& line) const {
  line.rows = static_cast<int>(wrapRows(line.text, width).size());
}

void WrappedRows::update(size_t count, const std::function<const void*(size_t)>& element,
                         const Describe& describe) {
  const float availableWidth = ImGui::GetContentRegionAvail().x;
  const float size = ImGui::GetFontSize();
  const bool remeasure = availableWidth != width || size != fontSize;
  width = availableWidth;
  fontSize = size;

  // The last line of the last frame, found from the store's end, tells how
  // many lines came since; those before it went from the front.
  size_t kept = 0;
  if (!lines.empty()) {
    const Line& last = lines.back();
    size_t at = count;
    while (at > 0 && element(at - 1) != last.key) --at;
    if (at > 0 && at <= lines.size()) {
      Line check;
      describe(at - 1, check);
      if (check.text == last.text && check.color == last.color) kept = at;
    }
    auto firstKept = lines.end() - static_cast<std::ptrdiff_t>(kept);
    for (auto line = lines.begin(); line != firstKept; ++line) droppedRows += line->rows;
    lines.erase(lines.begin(), firstKept);
    if (kept > 0 && element(0) != lines.front().key) {
      lines.clear();
      kept = 0;
    }
    if (kept == 0) droppedRows = 0;
  }
  if (remeasure)
    for (Line& line : lines) measure(line);
  for (size_t i = kept; i < count; ++i) {
    Line& line = lines.emplace_back();
    line.key = element(i);
    describe(i, line);
    measure(line);
  }
}

void WrappedRows::draw() {
  firstRows.resize(lines.size() + 1);
  int total = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    firstRows[i] = total;
    total += lines[i].rows;
  }
  firstRows[lines.size()] = total;

  const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
  const bool atEnd = scrolledToEnd();
  // Scrolled up in a full store, the rows that went from the front take the
  // view with them, so that the lines in view stay where they are: from the
  // next frame by the scroll position, in this one by starting lower.
  if (!atEnd && droppedRows > 0) {
    const float shift = std::min(ImGui::GetScrollY(), droppedRows * rowHeight);
    ImGui::SetScrollY(ImGui::GetScrollY() - shift);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + shift);
  }
  droppedRows = 0;
  ImGui::PushTextWrapPos(-1.0f);  // the rows are broken already
  ImGuiListClipper clipper;
  clipper.Begin(total, rowHeight);
  while (clipper.Step()) {
    int row = clipper.DisplayStart;
    size_t index =
        static_cast<size_t>(std::upper_bound(firstRows.begin(), firstRows.end(), row) - firstRows.begin()) -
        1;
    for (; row < clipper.DisplayEnd && index < lines.size(); ++index) {
      const Line& line = lines[index];
      std::vector<std::string_view> rows = wrapRows(line.text, width);
      ImGui::PushStyleColor(ImGuiCol_Text, line.color);
      for (int k = row - firstRows[index]; k < line.rows && row < clipper.DisplayEnd; ++k, ++row) {
        std::string_view text = k < static_cast<int>(rows.size()) ? rows[k] : std::string_view();
        if (text.empty())
          ImGui::TextUnformatted("");
        else
          ImGui::TextUnformatted(text.data(), text.data() + text.size());
      }
      ImGui::PopStyleColor();
    }
  }
  ImGui::PopTextWrapPos();
  if (atEnd) ImGui::SetScrollHereY(1.0f);
}
