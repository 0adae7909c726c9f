// ZIP archives of DTED cells: the end record, the central-directory walk,
// and the bytes of one cell, from a plain file or a stored or deflated
// member. Every length read from an archive is checked against the bytes
// that are really there before anything is read or allocated for it.
#include "geo/dted_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "common/util.h"

// Only stb_image's raw-deflate decoder is wanted: no image formats, and
// static, so that it stays private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_SUPPORT_ZLIB
#define STBI_NO_JPEG
#define STBI_NO_PNG
#define STBI_NO_BMP
#define STBI_NO_PSD
#define STBI_NO_TGA
#define STBI_NO_GIF
#define STBI_NO_HDR
#define STBI_NO_PIC
#define STBI_NO_PNM
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace dted {

namespace {

constexpr uint32_t endSignature = 0x06054B50;
constexpr uint32_t centralSignature = 0x02014B50;
constexpr uint32_t localSignature = 0x04034B50;

// End of central directory record: 22 bytes, then a comment of up to
// 65535 bytes, so it starts within the last 65558 bytes.
constexpr int64_t endRecordBytes = 22;
constexpr int64_t endSearchBytes = 65558;
constexpr size_t endDirectorySize = 12;
constexpr size_t endDirectoryOffset = 16;

// Central directory record: 46 fixed bytes, then name, extra and comment.
constexpr size_t centralFixedBytes = 46;
constexpr size_t centralMethod = 10;
constexpr size_t centralCompressedSize = 20;
constexpr size_t centralUncompressedSize = 24;
constexpr size_t centralNameLength = 28;
constexpr size_t centralExtraLength = 30;
constexpr size_t centralCommentLength = 32;
constexpr size_t centralLocalHeaderOffset = 42;

// Local file header: 30 fixed bytes, then name and extra, then the data.
constexpr size_t localFixedBytes = 30;
constexpr size_t localNameLength = 26;
constexpr size_t localExtraLength = 28;

constexpr uint16_t methodStored = 0;
constexpr size_t inflatePadding = 8;
constexpr uint16_t methodDeflate = 8;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int64_t fileSize(FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

bool readAt(FILE* file, int64_t offset, void* into, size_t bytes) {
  return fseeko(file, offset, SEEK_SET) == 0 && fread(into, 1, bytes, file) == bytes;
}

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The stored bytes of one member, through its local header.
bool readMemberData(FILE* archive, const IndexEntry& entry, std::string& data) {
  int64_t size = fileSize(archive);
  int64_t headerAt = entry.localHeaderOffset;
  unsigned char header[localFixedBytes];
  if (size < 0 || headerAt + static_cast<int64_t>(localFixedBytes) > size) return false;
  if (!readAt(archive, headerAt, header, sizeof header) || le32(header) != localSignature) return false;
  int64_t dataAt = headerAt + static_cast<int64_t>(localFixedBytes) + le16(header + localNameLength) +
                   le16(header + localExtraLength);
  if (dataAt + entry.compressedSize > size) return false;
  data.assign(entry.compressedSize, '\0');
  return readAt(archive, dataAt, data.data(), data.size());
}

}  // namespace

bool indexZipArchive(FILE* archive, std::map<int, IndexEntry>& index) {
  int64_t size = fileSize(archive);
  if (size < endRecordBytes) return false;
  int64_t tail = std::min(size, endSearchBytes);
  std::string end(static_cast<size_t>(tail), '\0');
  if (!readAt(archive, size - tail, end.data(), end.size())) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(end.data());
  int64_t at = tail - endRecordBytes;
  while (at >= 0 && le32(bytes + at) != endSignature) at--;
  if (at < 0) return false;

  int64_t directorySize = le32(bytes + at + endDirectorySize);
  int64_t directoryOffset = le32(bytes + at + endDirectoryOffset);
  if (directoryOffset > size || directorySize > size - directoryOffset) return false;
  if (fseeko(archive, directoryOffset, SEEK_SET) != 0) return false;

  // One record at a time, each checked to lie within the directory (and so
  // within the archive) before its variable part is read.
  std::map<int, IndexEntry> found;
  std::string name;
  for (int64_t left = directorySize; left >= static_cast<int64_t>(centralFixedBytes);) {
    unsigned char record[centralFixedBytes];
    if (fread(record, 1, sizeof record, archive) != sizeof record) return false;
    if (le32(record) != centralSignature) break;
    int64_t nameLength = le16(record + centralNameLength);
    int64_t restLength = le16(record + centralExtraLength) + le16(record + centralCommentLength);
    left -= static_cast<int64_t>(centralFixedBytes);
    if (nameLength > left) break;
    name.resize(static_cast<size_t>(nameLength));
    if (fread(name.data(), 1, name.size(), archive) != name.size()) return false;
    int32_t lat = 0, lon = 0;
    if (parseTileName(name, lat, lon)) {
      IndexEntry& entry = found[cellKey(lat, lon)];
      entry = IndexEntry{};
      entry.method = le16(record + centralMethod);
      entry.compressedSize = le32(record + centralCompressedSize);
      entry.uncompressedSize = le32(record + centralUncompressedSize);
      entry.localHeaderOffset = le32(record + centralLocalHeaderOffset);
    }
    left -= nameLength;
    if (restLength > left) break;
    if (restLength > 0 && fseeko(archive, restLength, SEEK_CUR) != 0) return false;
    left -= restLength;
  }
  index = std::move(found);
  return !index.empty();
}

bool readTileBytes(const std::string& root, const IndexEntry& entry, std::string& out) {
  // A plain cell file, whole, when it is no larger than the largest cell.
  if (!entry.path.empty()) return readFile(entry.path, out, maxCellBytes);

  if (entry.compressedSize > maxMemberBytes || entry.uncompressedSize > maxMemberBytes) return false;
  if (entry.method != methodStored && entry.method != methodDeflate) return false;
  File archive(openFile(root, "rb"));
  std::string data;
  if (!archive || !readMemberData(archive.get(), entry, data)) return false;
  if (entry.method == methodStored) {
    out = std::move(data);
    return true;
  }
  // stb_image's decoder wants 16 bits in hand before each code and calls a
  // valid stream cut short when its last codes lie in the final two bytes;
  // zero bytes after the data, never decoded, let it finish.
  data.append(inflatePadding, '\0');
  std::string cell(entry.uncompressedSize, '\0');
  int inflated = stbi_zlib_decode_noheader_buffer(cell.data(), static_cast<int>(cell.size()), data.data(),
                                                  static_cast<int>(data.size()));
  if (inflated < 0 || static_cast<uint32_t>(inflated) != entry.uncompressedSize) return false;
  out = std::move(cell);
  return true;
}

}  // namespace dted
