// The GeoJSON reader: every usable geometry of a GeoJSON document (WGS84
// longitude and latitude, RFC 7946) becomes features of a layer, with each
// feature's name and routing flags taken from its properties at load time.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "geo/layer.h"

namespace geo {

// Reads one GeoJSON document; true when at least one feature was added,
// false with the translated error in layer.error.
bool readGeoJson(const std::string& text, Layer& layer);
// The same for a file, read in pieces so that only the layer's own arrays and
// one feature at a time are held in memory; cancel (may be null) is tested
// before each piece.
bool readGeoJsonFile(const std::string& path, Layer& layer, const std::atomic<bool>* cancel = nullptr);

// One Feature object; anything else adds nothing.
void readFeature(Layer& layer, const nlohmann::json& feature);
// One geometry object enclosed by depth GeometryCollections (read while
// depth is below 9).
void readGeometry(const nlohmann::json& geometry, const std::string& name, uint8_t flagBits, Layer& layer,
                  int depth);

// The first string under NAME, NAMA, NAMOBJ or TITLE (any case, keys in
// byte order); "" when none.
std::string propertiesName(const nlohmann::json& properties);
// The Layer::flags bits from ONEWAY, FCLASS and HIGHWAY (any case).
uint8_t propertiesFlags(const nlohmann::json& properties);

// [longitude, latitude, ...] as numbers, finite, |lat| <= 90, |lon| <= 360.
bool readPosition(const nlohmann::json& value, LatLon& out);
// The valid positions of an array, in order; anything else gives none.
std::vector<LatLon> readPositions(const nlohmann::json& value);
// readPositions of every element of an array.
std::vector<std::vector<LatLon>> readPositionLists(const nlohmann::json& value);

}  // namespace geo
