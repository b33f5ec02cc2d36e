// Deterministic noise: an integer hash, smooth value noise and its fractal sum. No global random
// state, so every run draws the same pixels.
#pragma once

#include <cstdint>

namespace skingen {

uint32_t hash3(int32_t x, int32_t y, uint32_t seed);
// Uniform in [0, 1).
float hash_unit(int32_t x, int32_t y, uint32_t seed);
// Roughly normal with mean 0 and deviation 1 (sum of four uniforms).
float hash_gauss(int32_t x, int32_t y, uint32_t seed);
// Smooth noise in [0, 1].
float value_noise(float x, float y, uint32_t seed);
// Sum of octaves of value noise, normalised to [0, 1].
float fbm(float x, float y, int octaves, uint32_t seed);

}  // namespace skingen
