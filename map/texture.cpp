// GL textures and the map-lighting program.
//
// [SECTION] Textures
// [SECTION] Lighting program
// [SECTION] Draw-list callbacks
#include "map/texture.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <deque>

namespace {

bool glReady = false;  // set by initAdjustShader, cleared by releaseAdjustShader

GLuint textureName(ImTextureID texture) { return static_cast<GLuint>(reinterpret_cast<intptr_t>(texture)); }
ImTextureID textureHandle(GLuint name) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)); }

void clearGlErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

// [SECTION] Textures

GLuint makeTexture(const uint8_t* rgba, int width, int height) {
  if (!glReady || width <= 0 || height <= 0) return 0;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > maxSize || height > maxSize) return 0;
  clearGlErrors();
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // rows of RGBA pixels are always whole words
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return 0;
  }
  return name;
}

// [SECTION] Lighting program

// The backend's own vertex stage, so that the lit tiles land exactly where
// the unlit ones would; the fragment stage applies the lighting.
const char* vertexSource = R"(#version 330 core
in vec2 Position;
in vec2 UV;
in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
  Frag_UV = UV;
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

const char* fragmentSource = R"(#version 330 core
in vec2 Frag_UV;
in vec4 Frag_Color;
uniform sampler2D Texture;
uniform vec4 adjust;  // brightness, contrast, saturation, unused
layout (location = 0) out vec4 Out_Color;
void main() {
  vec4 c = Frag_Color * texture(Texture, Frag_UV.st);
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 v = vec3(grey) + (c.rgb - vec3(grey)) * adjust.z;
  Out_Color = vec4(clamp((v - 0.5) * adjust.y + 0.5 + adjust.x, 0.0, 1.0), c.a);
}
)";

// The vertex attributes, in the order of Lighting::attributes.
const char* const attributeNames[3] = {"Position", "UV", "Color"};

struct Lighting {
  GLuint program = 0;
  GLint attributes[3] = {0, 1, 2};                   // locations bound at the last link
  GLint projection = -1, texture = -1, adjust = -1;  // uniform locations
};
Lighting lighting;

bool compile(GLuint shader, const char* source, const char* what) {
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "map lighting: the %s shader does not compile: %s\n", what, log);
  }
  return ok;
}

// (Re)links the program with the attribute locations given; false when
// linking fails.
bool link(const GLint attributes[3]) {
  for (int i = 0; i < 3; ++i) {
    glBindAttribLocation(lighting.program, static_cast<GLuint>(attributes[i]), attributeNames[i]);
    lighting.attributes[i] = attributes[i];
  }
  glLinkProgram(lighting.program);
  GLint ok = 0;
  glGetProgramiv(lighting.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = "";
    glGetProgramInfoLog(lighting.program, sizeof log, nullptr, log);
    std::fprintf(stderr, "map lighting: the program does not link: %s\n", log);
    return false;
  }
  lighting.projection = glGetUniformLocation(lighting.program, "ProjMtx");
  lighting.texture = glGetUniformLocation(lighting.program, "Texture");
  lighting.adjust = glGetUniformLocation(lighting.program, "adjust");
  return true;
}

void deleteProgram() {
  if (lighting.program) glDeleteProgram(lighting.program);
  lighting = Lighting{};
}

// [SECTION] Draw-list callbacks

struct Adjust {
  float brightness, contrast, saturation;
};

// The records that this frame's callbacks point at. ImGui 1.90.1 keeps only
// the pointer, so each record must live until the frame has been rendered:
// the store is emptied when a later frame adds its first record. A deque
// never moves what it already holds.
struct AdjustStore {
  int frame = -1;
  std::deque<Adjust> records;
};
AdjustStore adjustStore;

// Runs inside the backend's rendering with the backend's program bound (or
// ours, after a push without a pop): takes over its projection and binds the
// lighting program with the record's values.
void applyLighting(const ImDrawList*, const ImDrawCmd* command) {
  if (!lighting.program) return;
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  GLfloat projection[16];
  if (static_cast<GLuint>(current) != lighting.program) {
    GLuint backend = static_cast<GLuint>(current);
    GLint location = backend ? glGetUniformLocation(backend, "ProjMtx") : -1;
    if (location < 0) return;  // not the backend's program: leave the tiles unlit
    glGetUniformfv(backend, location, projection);
    // The backend's vertex layout is set up for its own attribute locations.
    GLint wanted[3];
    bool same = true;
    for (int i = 0; i < 3; ++i) {
      wanted[i] = glGetAttribLocation(backend, attributeNames[i]);
      if (wanted[i] < 0) return;
      same = same && wanted[i] == lighting.attributes[i];
    }
    if (!same && !link(wanted)) {
      deleteProgram();
      return;
    }
  } else {
    glGetUniformfv(lighting.program, lighting.projection, projection);
  }
  const Adjust& adjust = *static_cast<const Adjust*>(command->UserCallbackData);
  glUseProgram(lighting.program);
  glUniformMatrix4fv(lighting.projection, 1, GL_FALSE, projection);
  glUniform1i(lighting.texture, 0);
  glUniform4f(lighting.adjust, adjust.brightness, adjust.contrast, adjust.saturation, 0);
}

}  // namespace

void initAdjustShader() {
  glReady = true;
  deleteProgram();
  GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
  GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  bool ok = compile(vertex, vertexSource, "vertex") && compile(fragment, fragmentSource, "fragment");
  if (ok) {
    lighting.program = glCreateProgram();
    glAttachShader(lighting.program, vertex);
    glAttachShader(lighting.program, fragment);
    const GLint first[3] = {0, 1, 2};
    ok = link(first);
    if (!ok) deleteProgram();
  }
  // The shaders stay attached, because the program is linked again whenever
  // the backend's attribute locations change; deleting them now only marks
  // them, and GL frees them together with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
}

void releaseAdjustShader() {
  if (glReady) deleteProgram();
  glReady = false;
}

bool adjustShaderReady() { return lighting.program != 0; }

ImTextureID createTexture(const uint8_t* rgba, int width, int height) {
  if (!rgba) return nullptr;
  return textureHandle(makeTexture(rgba, width, height));
}

ImTextureID createDynamicTexture(int width, int height) {
  return textureHandle(makeTexture(nullptr, width, height));
}

void updateTexture(ImTextureID texture, const uint8_t* rgba, int width, int height) {
  if (!glReady || !texture || !rgba) return;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, textureName(texture));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // A size other than the texture's is refused by GL and leaves the old
  // contents.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void uploadPicture(ImTextureID& texture, int& textureWidth, int& textureHeight, const uint8_t* rgba,
                   int width, int height) {
  if (!texture || textureWidth != width || textureHeight != height) {
    releaseTexture(texture);
    texture = createDynamicTexture(width, height);
    textureWidth = texture ? width : 0;
    textureHeight = texture ? height : 0;
  }
  updateTexture(texture, rgba, width, height);
}

void releaseTexture(ImTextureID texture) {
  if (!glReady || !texture) return;
  GLuint name = textureName(texture);
  glDeleteTextures(1, &name);
}

void pushAdjust(ImDrawList* drawList, float brightness, float contrast, float saturation) {
  int frame = ImGui::GetFrameCount();
  if (frame != adjustStore.frame) {
    adjustStore.records.clear();
    adjustStore.frame = frame;
  }
  adjustStore.records.push_back({brightness, contrast, saturation});
  drawList->AddCallback(applyLighting, &adjustStore.records.back());
}

void popAdjust(ImDrawList* drawList) { drawList->AddCallback(ImDrawCallback_ResetRenderState, nullptr); }
