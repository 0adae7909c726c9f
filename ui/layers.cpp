// Vector layers in the interface: loads on threads of their own, handed to
// the map when they finish (with a colour, an error line, a fit and the
// settings entry), and the layer section of the left pane.
//
// [SECTION] Loading
// [SECTION] Layer panel
#include <algorithm>
#include <iterator>
#include <string>

#include "common/task.h"
#include "common/translate.h"
#include "engine/core.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

// The colours of new layers, by the number of layers already on the map.
constexpr uint32_t kLayerPalette[] = {0xFFC85AFF, 0xFFFFDC50, 0xFF28C8FF, 0xFF78FF78};
constexpr uint32_t kOpaque = 0xFF000000u;

// The path after its last "/".
std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// [SECTION] Loading

void Ui::startLoading(const std::string& path, bool fit) {
  PendingLoad load;
  load.path = path;
  load.fit = fit;
  load.cancel = std::make_shared<std::atomic<bool>>(false);
  load.result = std::async(std::launch::async, [path, cancel = load.cancel] {
    // A failed load is a layer with its error text and no features.
    auto layer = std::make_shared<geo::Layer>();
    geo::loadLayer(path, *layer, cancel.get());
    return layer;
  });
  pendingLoads.push_back(std::move(load));
}

void Ui::pollLoads() {
  Config& config = core->config;
  for (size_t i = 0; i < pendingLoads.size();) {
    if (!taskFinished(pendingLoads[i].result)) {
      i++;
      continue;
    }
    const std::string path = pendingLoads[i].path;
    const bool fit = pendingLoads[i].fit;
    std::shared_ptr<geo::Layer> layer;
    try {
      layer = pendingLoads[i].result.get();
    } catch (...) {
      // The task ended by an exception (out of memory, say) instead of
      // returning its layer: the file is reported as unreadable.
      layer = std::make_shared<geo::Layer>();
      layer->path = path;
      layer->name = fileName(path);
      layer->error = tr("file tidak bisa dibaca");  // the file cannot be read
    }
    pendingLoads.erase(pendingLoads.begin() + static_cast<std::ptrdiff_t>(i));

    auto stored = config.layerColors.find(path);
    layer->color = stored != config.layerColors.end()
                       ? stored->second | kOpaque
                       : kLayerPalette[map.layers.size() % std::size(kLayerPalette)];
    if (!layer->error.empty()) status = layer->name + ": " + layer->error;
    if (layer->features.empty()) continue;
    map.layers.push_back(layer);
    if (fit) {
      map.fitBounds(config, layer->minLat, layer->minLon, layer->maxLat, layer->maxLon);
      config.layers.push_back(path);
      saveConfig();
    }
  }
}

// [SECTION] Layer panel

void Ui::drawLayerPanel() {
  Config& config = core->config;
  ImGui::SeparatorText(tr("Layer offline"));
  if (ImGui::Button(tr("Tambah GeoJSON / SHP..."))) wantOpenFile = true;
  ImGui::TextDisabled("%s", tr("atau seret file ke jendela"));  // or drop a file on the window

  for (const PendingLoad& load : pendingLoads)
    coloredText(themeColor(kAccentColor), std::string(tr("Memuat")) + " " + fileName(load.path));

  for (size_t i = 0; i < map.layers.size(); i++) {
    geo::Layer& layer = *map.layers[i];
    ImGui::PushID(static_cast<int>(i));
    ImVec4 color = ImGui::ColorConvertU32ToFloat4(layer.color);
    if (ImGui::ColorEdit3(
            "##color", &color.x,
            ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_NoTooltip)) {
      color.w = 1;
      layer.color = ImGui::ColorConvertFloat4ToU32(color);
      config.layerColors[layer.path] = layer.color;
      layerColorsChanged = true;
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Warna garis"));  // line colour
    // The file name is text, never a label: "##" in it must neither hide
    // part of it nor change the row's identity.
    sameLineIfFits(textCheckboxWidth(layer.name));
    textCheckbox("##visible", layer.name, &layer.visible);
    sameLineIfButtonFits(tr("Zoom"));
    if (ImGui::SmallButton(tr("Zoom")))
      map.fitBounds(config, layer.minLat, layer.minLon, layer.maxLat, layer.maxLon);
    sameLineIfButtonFits(tr("Hapus"));
    if (ImGui::SmallButton(tr("Hapus"))) {  // remove
      // Its colour stays in layerColors, for the next time the file is opened.
      auto entry = std::find(config.layers.begin(), config.layers.end(), layer.path);
      if (entry != config.layers.end()) config.layers.erase(entry);
      map.layers.erase(map.layers.begin() + static_cast<std::ptrdiff_t>(i));
      saveConfig();
      ImGui::PopID();
      break;
    }
    ImGui::PopID();
  }

  if (!status.empty()) coloredText(themeColor(kBadColor), status);
}
