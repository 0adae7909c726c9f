// Reading a GeoJSON document. The text is parsed strictly by the JSON
// library's event parser into the library's values, with one saving: the
// members of a FeatureCollection's "features" array are read into features
// one at a time as they complete, and dropped, instead of building the
// whole collection first. The result is the same as reading the complete
// value tree (a later duplicate "type" or "features" member undoes what was
// read from an earlier one); a syntax error anywhere takes back every feature
// read so far.
#include "geo/geojson.h"

#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "common/translate.h"
#include "common/util.h"

namespace geo {

using Json = nlohmann::json;

namespace {

// What the layer held before a document was read, to go back to.
struct LayerMark {
  explicit LayerMark(const Layer& layer)
      : features(layer.features.size()),
        points(layer.points.size()),
        partStarts(layer.partStarts.size()),
        minLat(layer.minLat),
        minLon(layer.minLon),
        maxLat(layer.maxLat),
        maxLon(layer.maxLon) {}
  void restore(Layer& layer) const {
    layer.features.resize(features);
    layer.names.resize(features);
    layer.flags.resize(features);
    layer.points.resize(points);
    layer.partStarts.resize(partStarts);
    layer.minLat = minLat, layer.minLon = minLon, layer.maxLat = maxLat, layer.maxLon = maxLon;
  }
  size_t features, points, partStarts;
  double minLat, minLon, maxLat, maxLon;
};

// The library's event interface, building its values like its own parser
// does (a repeated key replaces the earlier value).
class DocumentReader {
 public:
  explicit DocumentReader(Layer& layer) : layer(layer), mark(layer) {}

  Json document;

  bool null() { return scalar(nullptr); }
  bool boolean(bool value) { return scalar(value); }
  bool number_integer(Json::number_integer_t value) { return scalar(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(value); }
  bool string(Json::string_t& value) { return scalar(std::move(value)); }
  bool binary(Json::binary_t& value) { return scalar(std::move(value)); }
  bool start_object(std::size_t) {
    open(Json::object());
    return true;
  }
  bool key(Json::string_t& name) {
    if (!streaming && open_.size() == 1 && name == "features" && streamed) dropStreamed();
    key_ = std::move(name);
    return true;
  }
  bool end_object() {
    close();
    return true;
  }
  bool start_array(std::size_t) {
    if (!streaming && open_.size() == 1 && key_ == "features" && isFeatureCollection()) {
      document["features"] = Json::array();  // its members are read as they come
      streaming = streamed = true;
      return true;
    }
    open(Json::array());
    return true;
  }
  bool end_array() {
    if (streaming && open_.size() == 1) {
      streaming = false;
      return true;
    }
    close();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // Takes back every feature read from the document.
  void dropStreamed() {
    mark.restore(layer);
    streamed = false;
  }

 private:
  bool isFeatureCollection() const {
    auto type = document.find("type");
    return type != document.end() && type->is_string() && *type == "FeatureCollection";
  }

  // Puts a new value where the parser stands and returns it.
  Json* place(Json&& value) {
    if (streaming && open_.size() == 1) {
      member = std::move(value);
      return &member;
    }
    if (open_.empty()) {
      document = std::move(value);
      return &document;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    if (open_.size() == 1 && key_ == "type" && streamed &&
        !(value.is_string() && value == "FeatureCollection")) {
      dropStreamed();  // no longer a collection: its features do not count
    }
    Json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }
  bool scalar(Json&& value) {
    place(std::move(value));
    completed();
    return true;
  }
  void open(Json&& container) { open_.push_back(place(std::move(container))); }
  void close() {
    open_.pop_back();
    completed();
  }
  // A member of the streamed "features" array is complete: read it.
  void completed() {
    if (!streaming || open_.size() != 1) return;
    readFeature(layer, member);
    member = Json();
  }

  Layer& layer;
  LayerMark mark;
  std::vector<Json*> open_;  // containers being filled, outermost first
  std::string key_;          // key of the next member of the innermost object
  bool streaming = false;    // inside the root's "features" array, read member by member
  bool streamed = false;     // features were read that way
  Json member;               // the member of "features" being built
};

// The document's value tree, after its features were streamed: what is left
// to read.
bool readDocument(const Json& document, Layer& layer) {
  auto type = document.is_object() ? document.find("type") : document.end();
  if (!document.is_object() || type == document.end() || !type->is_string()) {
    layer.error = tr("bukan GeoJSON yang valid");  // not valid GeoJSON
    return false;
  }
  if (*type == "FeatureCollection") {
    auto features = document.find("features");
    if (features != document.end() && features->is_array()) {
      for (const Json& feature : *features) readFeature(layer, feature);
    }
  } else if (*type == "Feature") {
    readFeature(layer, document);
  } else {
    readGeometry(document, "", 0, layer, 0);
  }
  if (layer.features.empty()) {
    layer.error =
        tr("tidak ada fitur (koordinat harus WGS84 lon/lat)");  // no features (must be WGS84 lon/lat)
    return false;
  }
  return true;
}

constexpr size_t bytesPerPosition = 20;

// Why the parser saw the text end before the end of the file.
enum class Cut { None, ReadError, Cancelled };

// A file's bytes as an input range for the parser, read a piece at a time.
class FileChars {
 public:
  FileChars(int fd, const std::atomic<bool>* cancel) : fd(fd), cancel(cancel) {}

  struct iterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    reference operator*() const { return chars->buffer[chars->position]; }
    iterator& operator++() {
      if (++chars->position == chars->filled) chars->refill();
      return *this;
    }
    // Only ever compared with end(): equal once the file is used up.
    bool operator==(const iterator&) const { return chars->position == chars->filled; }
    bool operator!=(const iterator& other) const { return !(*this == other); }
    FileChars* chars;
  };

  iterator begin() {
    refill();
    return {this};
  }
  iterator end() { return {this}; }

  Cut cut = Cut::None;  // a read error or the cancel flag ended the text early

 private:
  void refill() {
    position = filled = 0;
    if (cancelled(cancel)) {
      cut = Cut::Cancelled;
      return;
    }
    ssize_t n;
    do n = read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0) cut = Cut::ReadError;
    if (n > 0) filled = static_cast<size_t>(n);
  }

  int fd;
  const std::atomic<bool>* cancel;
  size_t position = 0, filled = 0;
  char buffer[1 << 16];
};

template <typename Iterator>
bool parse(Iterator first, Iterator last, Layer& layer, const Cut& cut) {
  DocumentReader reader(layer);
  // Strict: the text must be exactly one value. The library skips a UTF-8
  // byte-order mark at the start.
  bool parsed = Json::sax_parse(first, last, &reader, Json::input_format_t::json, true, false);
  if (cut != Cut::None) {
    reader.dropStreamed();
    layer.error = cut == Cut::Cancelled ? tr("pemuatan dibatalkan")      // loading cancelled
                                        : tr("file tidak bisa dibaca");  // the file cannot be read
    return false;
  }
  if (!parsed) {
    reader.dropStreamed();
    layer.error = tr("bukan GeoJSON yang valid");  // not valid GeoJSON
    return false;
  }
  return readDocument(reader.document, layer);
}

}  // namespace

bool readGeoJson(const std::string& text, Layer& layer) {
  return parse(text.begin(), text.end(), layer, Cut::None);
}

bool readGeoJsonFile(const std::string& path, Layer& layer, const std::atomic<bool>* cancel) {
  uint64_t size = 0;
  int fd = openRegularFile(path, &size);
  if (fd < 0) {
    layer.error = tr("file tidak bisa dibaca");  // the file cannot be read
    return false;
  }
  // Room for the points a file of this size usually holds (a position takes
  // some 20 bytes of text), so that the array is not copied as it grows;
  // what stays unused is never touched and costs no memory.
  layer.points.reserve(layer.points.size() + static_cast<size_t>(size) / bytesPerPosition);
  auto chars = std::make_unique<FileChars>(fd, cancel);
  bool ok = parse(chars->begin(), chars->end(), layer, chars->cut);
  close(fd);
  return ok;
}

}  // namespace geo
