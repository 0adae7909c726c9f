// Deterministic random input for the fuzz tests: bytes biased towards the
// characters the decoders and the engine look for, and small mutations of
// valid input. A fixed seed gives the same sequence on every run.
#pragma once

#include <random>
#include <string>

struct Fuzzer {
  explicit Fuzzer(unsigned seed) : rng(seed) {}

  // 0 to n - 1 (0 for n = 0).
  size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
  char byte() { return static_cast<char>(below(256)); }
  // A byte that is often one of the characters the decoders look for.
  char interesting() {
    static const char kSpecial[] = "!=/@'`;)_:>T?}{*,-. 0123456789NSEW#\r\n\xC0\xDB\xDC\xDD\x03\xF0\x7F\x80";
    return below(3) == 0 ? byte() : kSpecial[below(sizeof kSpecial - 1)];
  }
  std::string randomBytes(size_t maxLength) {
    std::string s(below(maxLength + 1), '\0');
    for (char& c : s) c = interesting();
    return s;
  }
  // A few flips, insertions, deletions or a cut.
  std::string mutate(std::string s) {
    for (size_t n = 1 + below(4); n > 0; n--) {
      switch (below(5)) {
        case 0:
          if (!s.empty()) s[below(s.size())] = interesting();
          break;
        case 1:
          if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1 << below(8));
          break;
        case 2:
          s.insert(below(s.size() + 1), 1, interesting());
          break;
        case 3:
          if (!s.empty()) s.erase(below(s.size()), 1 + below(3));
          break;
        case 4:
          s.resize(below(s.size() + 1));
          break;
      }
    }
    return s;
  }

  std::mt19937 rng;
};
