#include "common/translate.h"

#include <atomic>

// Placeholder until the table lands: every text comes back unchanged.
namespace {
std::atomic<int> currentLanguage{1};
}

const char* tr(const char* text) { return text; }
std::string trId(const char* text, const char* id) { return std::string(tr(text)) + "###" + id; }
void setLanguage(int index) { currentLanguage = (index >= 0 && index <= 2) ? index : 1; }
int language() { return currentLanguage; }
const char* languageName(int index) {
  static const char* names[3] = {"Bahasa Indonesia", "English", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
  return (index >= 0 && index <= 2) ? names[index] : names[1];
}
const Translation* translationTable(int& rowCount) {
  rowCount = 0;
  return nullptr;
}
