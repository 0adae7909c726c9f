/*
 * Reorders the values, then merges neighbouring blocks of doubling length, all within x, so no
 * second buffer is needed.
 */
#include "radio/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

void fftRadix2(std::complex<float>* x, int n) {
  for (int i = 1, j = 0; i < n; i++) {
    // Counts j upward in reversed bits: for n = 8 it becomes 4, 2, 6, 1, 5, 3, 7.
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (int length = 2; length <= n; length <<= 1) {
    double angle = -2.0 * std::numbers::pi / length;
    std::complex<float> step(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    int half = length / 2;
    for (int start = 0; start < n; start += length) {
      std::complex<float> twiddle(1.0f, 0.0f);
      for (int k = start; k < start + half; k++) {
        std::complex<float> t = twiddle * x[k + half];
        x[k + half] = x[k] - t;
        x[k] = x[k] + t;
        twiddle *= step;
      }
    }
  }
}
