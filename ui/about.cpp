// The About window: the program's name and version over the notices text
// the executable carries (resource 105: the components, their authors and
// licences, and the licence texts), shown as it is and never translated.
#include <string>
#include <string_view>

#include "common/translate.h"
#include "resources/resources.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

constexpr int kNoticesResource = 105;

}  // namespace

void Ui::drawAbout() {
  const float font = ImGui::GetFontSize();
  placeNextWindow(46 * font, 30 * font);
  const bool shown = ImGui::Begin(trId("Tentang", "about").c_str(), &aboutOpen);
  if (shown) {
    keepWindowInViewport();
    coloredText(themeColor(kAccentColor), "APRS Skelvo 1.0");
    // The bytes stay in the executable: shown where they lie, never copied.
    const std::string_view notices = resourceBytes(kNoticesResource);
    if (!notices.empty()) {
      ImGui::BeginChild("lic", ImVec2(0, 0), ImGuiChildFlags_Border);
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(notices.data(), notices.data() + notices.size());
      ImGui::PopTextWrapPos();
      ImGui::EndChild();
    }
  }
  ImGui::End();
}
