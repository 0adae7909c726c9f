// Translation of user texts. Every user-visible text is written in
// Indonesian and passed through tr(), which returns it in the interface
// language; a text without a row in the table comes back unchanged.
#pragma once

#include <string>

// One row of the table: the Indonesian key, English, Japanese.
struct Translation {
  const char* text[3];
};

// The text in the current language; points into the table or is text itself.
const char* tr(const char* text);
// tr(text) + "###" + id: a widget label whose identity survives a language change.
std::string trId(const char* text, const char* id);
// 0 Indonesian, 1 English, 2 Japanese; any other value selects English.
void setLanguage(int index);
int language();
// "Bahasa Indonesia", "English" or the Japanese name; English for any other index.
const char* languageName(int index);
// Every row of the table and their count (the font set-up collects the
// characters of the Japanese texts from it).
const Translation* translationTable(int& rowCount);
