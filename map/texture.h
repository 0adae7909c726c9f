// Texture operations and the map-lighting program: every picture the
// interface draws from its own pixels (tiles, symbol sheets, the layer and
// terrain pictures, the waterfall) is a GL texture whose name, cast to
// ImTextureID, is the handle the draw lists carry. The lighting program
// changes brightness, contrast and saturation of the base-map tiles only,
// switched on and off inside a draw list by two callbacks.
//
// Interface thread only, with the GL context current. Before
// initAdjustShader (no GL yet) every create returns a null handle and the
// other operations do nothing.
#pragma once

#include <imgui.h>

#include <cstdint>

// Called once after the GL context exists and libepoxy can reach it:
// enables the texture operations and compiles the lighting program (a
// compile failure leaves the map unlit, and is reported on standard error).
void initAdjustShader();
// Deletes the lighting program and disables the texture operations; called
// at shutdown while the GL context still exists, after every texture owner
// has released its textures.
void releaseAdjustShader();
// True once initAdjustShader has compiled and linked the lighting program.
bool adjustShaderReady();

// A texture of width x height RGBA pixels (red in the lowest byte, rows
// tightly packed, top row first): GL_RGBA8, linear filtering, clamp to edge,
// one level. Null without GL or when GL refuses it.
ImTextureID createTexture(const uint8_t* rgba, int width, int height);
// The same texture without initial contents, for pictures that change.
ImTextureID createDynamicTexture(int width, int height);
// Replaces the whole contents of a texture made by createDynamicTexture;
// nothing happens for a null handle.
void updateTexture(ImTextureID texture, const uint8_t* rgba, int width, int height);
// Puts a picture that is computed again and again into texture, made anew
// by createDynamicTexture while it is null or of another size; textureWidth
// and textureHeight keep the size it was made for (0 while there is none).
void uploadPicture(ImTextureID& texture, int& textureWidth, int& textureHeight, const uint8_t* rgba,
                   int width, int height);
// Releases the texture; a null handle is a no-op.
void releaseTexture(ImTextureID texture);

// Map lighting for the draw commands that follow: grey = 0.299 R + 0.587 G
// + 0.114 B; rgb = grey + (rgb - grey) x saturation; rgb = clamp((rgb - 0.5)
// x contrast + 0.5 + brightness, 0, 1); alpha unchanged. (0, 1, 1) draws
// exactly as the backend would.
void pushAdjust(ImDrawList* drawList, float brightness, float contrast, float saturation);
// Back to the backend's own program and state for what follows.
void popAdjust(ImDrawList* drawList);
