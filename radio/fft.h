// In-place radix-2 FFT of single-precision complex values, as the spectrum
// analyser uses it.
#pragma once

#include <complex>

// Forward transform (e^-i) of n values, n a power of two: bit-reversal
// permutation, then butterfly stages of length 2, 4, ..., n. Each stage's
// twiddle factor starts at 1 and is advanced by a recurrence rather than
// read from a table.
void fftRadix2(std::complex<float>* x, int n);
