// Decoding one Shapefile record's geometry from the mapped .shp (used by
// Layer::geometry).
#pragma once

#include "geo/layer.h"

namespace geo {

// Appends the geometry of feature f of a Shapefile layer to out (cleared by
// the caller). Damaged records give what could be read of them.
void shapefileGeometry(const Layer& layer, const Feature& f, Shape& out);

}  // namespace geo
