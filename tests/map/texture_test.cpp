// Textures and the lighting program under Xvfb with a GL 3.3 core context,
// drawn by Dear ImGui's OpenGL 3 backend and read back from the back buffer.
#include "map/texture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/graphics_session.h"

namespace {

class Textures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(graphics.open(640, 160, error)) << error;
    initAdjustShader();
  }
  void TearDown() override { releaseAdjustShader(); }

  // One texture of a single colour (clamped at its edges, so the whole quad
  // is that colour).
  ImTextureID solid(Picture::Rgb c) {
    const uint8_t pixel[4] = {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b),
                              255};
    ImTextureID texture = createTexture(pixel, 1, 1);
    textures.push_back(texture);
    return texture;
  }
  ~Textures() override {
    for (ImTextureID texture : textures) releaseTexture(texture);
  }

  GraphicsFixture graphics;
  std::vector<ImTextureID> textures;
};

// Square i of a row of 40-pixel squares.
ImVec2 squareMin(int i) { return ImVec2(10.0f + 50 * i, 10); }
ImVec2 squareMax(int i) { return ImVec2(50.0f + 50 * i, 50); }
Picture::Rgb squareCentre(const Picture& picture, int i) { return picture.at(30 + 50 * i, 30); }

// A program that stands in for a backend whose vertex layout puts
// Position, UV and Color at the given locations.
GLuint backendWithLayout(const GLuint locations[3]) {
  const char* vertexText = R"(#version 330 core
in vec2 Position;
in vec2 UV;
in vec4 Color;
uniform mat4 ProjMtx;
out vec4 Frag_Color;
void main() {
  Frag_Color = Color * UV.x;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";
  const char* fragmentText = R"(#version 330 core
in vec4 Frag_Color;
out vec4 Out_Color;
void main() { Out_Color = Frag_Color; }
)";
  GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
  GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vertex, 1, &vertexText, nullptr);
  glShaderSource(fragment, 1, &fragmentText, nullptr);
  glCompileShader(vertex);
  glCompileShader(fragment);
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glBindAttribLocation(program, locations[0], "Position");
  glBindAttribLocation(program, locations[1], "UV");
  glBindAttribLocation(program, locations[2], "Color");
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  return program;
}

// Runs the lighting callback that pushAdjust records, with whatever program
// is current, as the backend would while rendering.
void runLightingCallback() {
  ImDrawList drawList(ImGui::GetDrawListSharedData());
  drawList._ResetForNewFrame();
  pushAdjust(&drawList, 0, 1, 1);
  for (const ImDrawCmd& command : drawList.CmdBuffer)
    if (command.UserCallback) command.UserCallback(&drawList, &command);
}

}  // namespace

TEST(TexturesWithoutGl, NothingIsCreated) {
  const uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_EQ(createTexture(pixel, 1, 1), nullptr);
  EXPECT_EQ(createDynamicTexture(4, 4), nullptr);
  updateTexture(nullptr, pixel, 1, 1);
  ImTextureID picture = nullptr;
  int width = 0, height = 0;
  uploadPicture(picture, width, height, pixel, 1, 1);
  EXPECT_EQ(picture, nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  releaseTexture(nullptr);
  EXPECT_FALSE(adjustShaderReady());
}

TEST_F(Textures, LightingOnTheTilesOnly) {
  ASSERT_TRUE(adjustShaderReady());
  // Expected colours worked out by hand from grey = 0.299 R + 0.587 G +
  // 0.114 B, v = grey + (c - grey) s, out = clamp((v - 0.5) k + 0.5 + b).
  struct Case {
    float brightness, contrast, saturation;
    Picture::Rgb in, out;
  };
  const Case cases[] = {
      {0, 1, 1, {200, 60, 30}, {200, 60, 30}},         // the defaults change nothing
      {0, 1, 0, {200, 60, 30}, {98, 98, 98}},          // grey 98.44
      {0.6f, 1, 1, {128, 128, 128}, {255, 255, 255}},  // mid-grey + 0.6, clamped
      {-0.3f, 1, 1, {128, 128, 128}, {52, 52, 52}},    // 0.502 - 0.3 = 0.202
      {0, 2, 1, {192, 64, 128}, {255, 0, 129}},        // (0.753 - 0.5) 2 + 0.5 = 1.006; 0.002; 0.504
      {0, 1, 2, {200, 60, 30}, {255, 22, 0}},          // 0.386 + (0.235 - 0.386) 2 = 0.085
  };
  const int n = static_cast<int>(std::size(cases));
  const Picture::Rgb after{40, 160, 220};
  std::vector<ImTextureID> inputs;
  for (const auto& c : cases) inputs.push_back(solid(c.in));
  ImTextureID afterTexture = solid(after);
  Picture picture = graphics.session.frame([&] {
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < n; ++i) {
      pushAdjust(drawList, cases[i].brightness, cases[i].contrast, cases[i].saturation);
      drawList->AddImage(inputs[i], squareMin(i), squareMax(i));
      popAdjust(drawList);
    }
    // Drawn after the last pop: the backend's own program again.
    drawList->AddImage(afterTexture, squareMin(n), squareMax(n));
    pushAdjust(drawList, 0, 1, 0);
    // Two pushes in a row: the second takes over from the first.
    pushAdjust(drawList, 0.6f, 1, 1);
    drawList->AddImage(inputs[2], squareMin(n + 1), squareMax(n + 1));
    popAdjust(drawList);
  });
  for (int i = 0; i < n; ++i) {
    Picture::Rgb got = squareCentre(picture, i);
    EXPECT_TRUE(near(got, cases[i].out, 2))
        << "case " << i << ": got " << got.r << "," << got.g << "," << got.b;
  }
  EXPECT_TRUE(near(squareCentre(picture, n), after, 1));
  EXPECT_TRUE(near(squareCentre(picture, n + 1), {255, 255, 255}, 1));
  // Outside the squares nothing was drawn.
  EXPECT_TRUE(near(picture.at(5, 5), {0, 0, 0}, 0));
}

TEST_F(Textures, PixelsAndUpdates) {
  // A 2 x 2 texture: red, green on top, blue, white below (top row first).
  const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  ImTextureID still = createTexture(pixels, 2, 2);
  ImTextureID changing = createDynamicTexture(2, 2);
  ASSERT_NE(still, nullptr);
  ASSERT_NE(changing, nullptr);
  textures = {still, changing};
  updateTexture(changing, pixels, 2, 2);
  auto draw = [&] {
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    drawList->AddImage(still, ImVec2(0, 0), ImVec2(80, 80));
    drawList->AddImage(changing, ImVec2(100, 0), ImVec2(180, 80));
  };
  Picture picture = graphics.session.frame(draw);
  for (int left : {0, 100}) {
    EXPECT_TRUE(near(picture.at(left + 5, 5), {255, 0, 0}, 1));
    EXPECT_TRUE(near(picture.at(left + 75, 5), {0, 255, 0}, 1));
    EXPECT_TRUE(near(picture.at(left + 5, 75), {0, 0, 255}, 1));
    EXPECT_TRUE(near(picture.at(left + 75, 75), {255, 255, 255}, 1));
  }
  const uint8_t grey[16] = {90, 90, 90, 255, 90, 90, 90, 255, 90, 90, 90, 255, 90, 90, 90, 255};
  updateTexture(changing, grey, 2, 2);
  updateTexture(changing, pixels, 1, 3);  // not its size: refused, the grey stays
  picture = graphics.session.frame(draw);
  EXPECT_TRUE(near(picture.at(140, 40), {90, 90, 90}, 1));
  EXPECT_TRUE(near(picture.at(5, 5), {255, 0, 0}, 1));
  // A size GL cannot hold gives no texture.
  EXPECT_EQ(createTexture(pixels, 1 << 20, 1), nullptr);
}

TEST_F(Textures, PicturesOfAnotherSizeGetANewTexture) {
  const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  const uint8_t green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  ImTextureID texture = nullptr;
  int width = 0, height = 0;
  uploadPicture(texture, width, height, red, 2, 2);
  ASSERT_NE(texture, nullptr);
  textures.push_back(texture);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  const ImTextureID first = texture;
  uploadPicture(texture, width, height, green, 2, 2);
  EXPECT_EQ(texture, first);  // the same size: the same texture, new contents
  auto draw = [&] { ImGui::GetBackgroundDrawList()->AddImage(texture, ImVec2(0, 0), ImVec2(80, 80)); };
  EXPECT_TRUE(near(graphics.session.frame(draw).at(40, 40), {0, 255, 0}, 1));

  // 4 x 1 does not fit the 2 x 2 texture: only a new one shows it whole.
  uploadPicture(texture, width, height, red, 4, 1);
  textures.back() = texture;
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 1);
  Picture picture = graphics.session.frame(draw);
  EXPECT_TRUE(near(picture.at(5, 40), {255, 0, 0}, 1));
  EXPECT_TRUE(near(picture.at(75, 40), {255, 0, 0}, 1));
}

TEST_F(Textures, LightingFollowsEachNewBackendLayout) {
  ASSERT_TRUE(adjustShaderReady());
  // Two layouts in turn, each unlike the one before: the lighting program is
  // linked again for each and must still be a working program.
  const GLuint layouts[2][3] = {{2, 0, 1}, {1, 2, 0}};
  for (const auto& layout : layouts) {
    GLuint backend = backendWithLayout(layout);
    GLint linked = 0;
    glGetProgramiv(backend, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    glUseProgram(backend);
    runLightingCallback();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(0);
    glDeleteProgram(backend);
    ASSERT_TRUE(adjustShaderReady());
    ASSERT_NE(static_cast<GLuint>(current), backend);
    const GLuint lit = static_cast<GLuint>(current);
    EXPECT_EQ(glGetAttribLocation(lit, "Position"), static_cast<GLint>(layout[0]));
    EXPECT_EQ(glGetAttribLocation(lit, "UV"), static_cast<GLint>(layout[1]));
    EXPECT_EQ(glGetAttribLocation(lit, "Color"), static_cast<GLint>(layout[2]));
  }
  // Back with the real backend: linked once more, and the tiles are lit.
  ImTextureID grey = solid({128, 128, 128});
  Picture picture = graphics.session.frame([&] {
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    pushAdjust(drawList, -0.3f, 1, 1);
    drawList->AddImage(grey, squareMin(0), squareMax(0));
    popAdjust(drawList);
  });
  EXPECT_TRUE(near(squareCentre(picture, 0), {52, 52, 52}, 2));  // 0.502 - 0.3 = 0.202
}
