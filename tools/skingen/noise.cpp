/*
 * Builds noise in layers on one integer hash: unit floats, a bell-shaped sum of them, smoothly
 * interpolated lattice values, and octaves of those. No state is kept, so equal coordinates and
 * seed give equal results, and altering a hash constant alters the whole chain.
 */
#include "noise.h"

#include <cmath>

namespace skingen {

uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float hash_unit(int32_t x, int32_t y, uint32_t seed) {
    // The upper 24 bits fit a float exactly, so the largest result, 16777215 / 16777216, stays
    // below 1.
    return (hash3(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

float hash_gauss(int32_t x, int32_t y, uint32_t seed) {
    float s = 0.0f;
    // Each seed gets four hash seeds of its own: 5 uses 20 to 23.
    for (uint32_t k = 0; k < 4; ++k) s += hash_unit(x, y, seed * 4u + k);
    return (s - 2.0f) * 1.7320508f;  // four uniforms have variance 1/3
}

float value_noise(float x, float y, uint32_t seed) {
    // Floor, not truncation, keeps negative cells right: -0.25 lies in cell -1 at 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float tx = x - fx, ty = y - fy;
    // This curve is flat at 0 and 1, so neighbouring cells join without creases.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    float a = hash_unit(ix, iy, seed), b = hash_unit(ix + 1, iy, seed);
    float c = hash_unit(ix, iy + 1, seed), d = hash_unit(ix + 1, iy + 1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += value_noise(x, y, seed + static_cast<uint32_t>(o) * 101u) * amp;
        norm += amp;
        amp *= 0.5f;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 5.3f;
    }
    return sum / norm;
}

}  // namespace skingen
