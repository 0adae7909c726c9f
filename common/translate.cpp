// Lookup of user texts in the translation table. The index is built once,
// on the first call, and only read afterwards; a lookup hashes the text in
// place and allocates nothing, since tr() runs for every label of every frame.
#include "common/translate.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::atomic<int> currentLanguage{1};

// FNV-1a over the bytes up to the terminating zero.
uint64_t hashText(const char* text) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    hash ^= *p;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Open addressing with linear probing, at most half full.
struct Index {
  struct Slot {
    uint64_t hash = 0;
    int row = -1;  // -1: empty
  };
  const Translation* rows = nullptr;
  std::vector<Slot> slots;
  size_t mask = 0;

  Index() {
    int count = 0;
    rows = translationTable(count);
    size_t size = 16;
    while (size < static_cast<size_t>(count) * 2) size *= 2;
    slots.resize(size);
    mask = size - 1;
    for (int row = 0; row < count; ++row) {
      const char* key = rows[row].text[0];
      uint64_t hash = hashText(key);
      size_t at = hash & mask;
      // A repeated key keeps its first row.
      while (slots[at].row >= 0 &&
             !(slots[at].hash == hash && std::strcmp(rows[slots[at].row].text[0], key) == 0))
        at = (at + 1) & mask;
      if (slots[at].row < 0) slots[at] = {hash, row};
    }
  }

  const Translation* find(const char* text) const {
    uint64_t hash = hashText(text);
    for (size_t at = hash & mask; slots[at].row >= 0; at = (at + 1) & mask) {
      const Translation& row = rows[slots[at].row];
      if (slots[at].hash == hash && std::strcmp(row.text[0], text) == 0) return &row;
    }
    return nullptr;
  }
};

const Index& lookupIndex() {
  static const Index built;  // thread-safe one-time initialisation
  return built;
}

}  // namespace

const char* tr(const char* text) {
  if (!text) return text;
  const Translation* row = lookupIndex().find(text);
  if (!row) return text;
  return row->text[currentLanguage.load(std::memory_order_relaxed)];
}

std::string trId(const char* text, const char* id) { return std::string(tr(text)) + "###" + id; }

void setLanguage(int index) { currentLanguage = (index >= 0 && index <= 2) ? index : 1; }

int language() { return currentLanguage; }

const char* languageName(int index) {
  static const char* names[3] = {"Bahasa Indonesia", "English", "日本語"};
  return (index >= 0 && index <= 2) ? names[index] : names[1];
}
