// The whole graphics stack in one frame: a fresh Xvfb, an SDL2 window with an
// OpenGL 3.3 core context (Mesa, llvmpipe without hardware), and Dear ImGui's
// SDL2 and OpenGL 3 backends drawing a window with text, read back from the
// back buffer and checked pixel by pixel.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <string>

#include "tests/support/graphics_session.h"

namespace {

bool inside(const ImVec2& min, const ImVec2& max, int x, int y) {
  return x >= min.x && x < max.x && y >= min.y && y < max.y;
}

}  // namespace

TEST(GraphicsStack, ImGuiTextReachesTheBackBuffer) {
  GraphicsFixture graphics;
  std::string error;
  ASSERT_TRUE(graphics.open(640, 480, error)) << error;
  GraphicsSession& session = graphics.session;

  // Pure colours, so that every pixel tells what drew it: black clear colour
  // outside, a dark blue window, yellow text.
  const Picture::Rgb clear{0, 0, 0}, background{0, 0, 128}, text{255, 255, 0};
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowBorderSize = 0;
  style.WindowRounding = 0;
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0, 0, 128 / 255.0f, 1);
  style.Colors[ImGuiCol_Text] = ImVec4(1, 1, 0, 1);
  ImFontConfig font;
  font.SizePixels = 39;  // the built-in font at three times its size
  ImGui::GetIO().Fonts->AddFontDefault(&font);

  const char* message = "APRS Skelvo 73";
  const ImVec2 windowMin(40, 60), windowSize(420, 150);
  const ImVec2 windowMax(windowMin.x + windowSize.x, windowMin.y + windowSize.y);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(windowMin);
  ImGui::SetNextWindowSize(windowSize);
  ImGui::Begin("text", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
  const ImVec2 textMin = ImGui::GetCursorScreenPos();
  const ImVec2 textSize = ImGui::CalcTextSize(message);
  ImGui::TextUnformatted(message);
  ImGui::End();
  ImGui::Render();

  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(session.window, &width, &height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  Picture picture = Picture::readBack(width, height);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  SDL_GL_SwapWindow(session.window);

  // Glyph edges may blend into the background, but no text pixel may lie
  // beyond the text's own box (2 px of slack), and nothing at all may be
  // drawn outside the window.
  const ImVec2 boxMin(textMin.x - 2, textMin.y - 2),
      boxMax(textMin.x + textSize.x + 2, textMin.y + textSize.y + 2);
  ASSERT_TRUE(inside(windowMin, windowMax, boxMin.x, boxMin.y) &&
              inside(windowMin, windowMax, boxMax.x, boxMax.y));
  int textPixels = 0, backgroundPixels = 0, strayOutside = 0, strayInWindow = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      Picture::Rgb p = picture.at(x, y);
      if (!inside(windowMin, windowMax, x, y)) {
        strayOutside += !near(p, clear);
      } else if (inside(boxMin, boxMax, x, y)) {
        textPixels += near(p, text);
        backgroundPixels += near(p, background);
      } else {
        strayInWindow += !near(p, background);
        backgroundPixels += near(p, background);
      }
    }
  }
  const double boxArea = (boxMax.x - boxMin.x) * (boxMax.y - boxMin.y);
  EXPECT_EQ(strayOutside, 0) << "pixels drawn outside the window";
  EXPECT_EQ(strayInWindow, 0) << "pixels other than the background in the window, outside the text";
  // Glyph strokes cover part of the box, never all of it.
  EXPECT_GT(textPixels, 0.05 * boxArea) << "text pixels in a " << boxArea << " px box";
  EXPECT_LT(textPixels, 0.6 * boxArea) << "text pixels in a " << boxArea << " px box";
  EXPECT_GT(backgroundPixels, 0.5 * windowSize.x * windowSize.y);
}
