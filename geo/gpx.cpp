// The GPX 1.1 document of a route: the snapped waypoints lettered A to Z and
// one track along the route.
#include <charconv>

#include "geo/route.h"

namespace route {

namespace {

// Fixed-point text of a number. std::to_chars never looks at the C locale,
// so the decimal separator is a point even where printf would write a comma.
std::string fixed(double value, int decimals) {
  char text[400];  // room for any double with a few decimals
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, r.ptr);
}

// Text with the XML special characters written as entities, fit for element
// content and quoted attribute values alike.
std::string xmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The lat and lon attributes of a point, 7 decimals each.
std::string position(geo::Vtx v) {
  const geo::LatLon p = geo::toLatLon(v);
  return "lat=\"" + fixed(p.lat, 7) + "\" lon=\"" + fixed(p.lon, 7) + "\"";
}

}  // namespace

std::string toGpx(const Result& result) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<gpx version=\"1.1\" creator=\"APRS Skelvo\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (size_t i = 0; i < result.snapped.size(); i++) {
    const std::string letter(1, static_cast<char>('A' + i % 26));
    out += "<wpt " + position(result.snapped[i]) + "><name>" + xmlText(letter) + "</name></wpt>\n";
  }
  out += "<trk><name>" + xmlText("APRS Skelvo route " + fixed(result.lengthM / 1000, 2) + " km") +
         "</name><trkseg>\n";
  for (geo::Vtx p : result.path) out += "<trkpt " + position(p) + "/>\n";
  out += "</trkseg></trk>\n</gpx>\n";
  return out;
}

}  // namespace route
