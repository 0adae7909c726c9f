// GDAL's command-line tools as independent readers and writers of vector
// files: ogr2ogr makes fixtures, ogrinfo reports what a file holds,
// gdal_rasterize draws it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One part of a geometry as ogrinfo prints it: (longitude, latitude) pairs.
struct OgrPoint {
  double lon = 0, lat = 0;
};
using OgrPart = std::vector<OgrPoint>;

struct OgrFeature {
  long fid = -1;
  // Each innermost coordinate list of the WKT: a point of a MULTIPOINT, a
  // line, a ring, in the order printed. Empty for null geometries.
  std::vector<OgrPart> parts;
  std::string geometryType;                   // the WKT keyword, "" for none
  std::map<std::string, std::string> fields;  // name to value text, "(null)" for null
};

// Runs ogr2ogr with the arguments; false (with the tool's output in
// *output when given) when it fails.
bool ogr2ogr(const std::vector<std::string>& args, std::string* output = nullptr);

// Every feature of the file's one layer as ogrinfo reports it, with the
// geometry transformed to EPSG:4326 by GDAL (PROJ) when the file has a
// coordinate system (the copy is written beside it).
std::vector<OgrFeature> ogrinfoFeatures(const std::string& path);

// gdal_rasterize of every feature of the file into a w x h grid over the box
// xmin, ymin, xmax, ymax (in the file's coordinates), as GDAL burns by
// default: a polygon covers the pixels whose centres lie inside it, a line
// the pixels along it, a point its pixel. One byte per pixel, rows from the
// top: 255 burnt, 0 not. Written beside the file; empty when it fails.
std::vector<uint8_t> gdalRasterize(const std::string& path, double xmin, double ymin, double xmax,
                                   double ymax, int w, int h);
