// Project settings for Dear ImGui.
#pragma once

// Draw lists of the map and the terrain view exceed 65,535 vertices.
#define ImDrawIdx unsigned int
// The interface never writes imgui.ini, and uses no obsolete names.
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS
