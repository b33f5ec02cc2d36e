/*
 * Holds the fixed skin colours and turns float canvases into indices into a colour table. The
 * matching functions scale a colour to 0..255 and hand it to nearest255, so they agree on what
 * counts as close. quantise_positional treats each pixel on its own, while quantise_diffused
 * carries error onward, so a change in one spot can alter indices further on. median_cut builds a
 * table from a picture for a quantiser to use; indices are stored in a byte, which limits a table
 * to 256 entries.
 */
#include "palette.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "noise.h"

namespace skingen {

const std::array<Colour8, 20>& skin_colours() {
    static const std::array<Colour8, 20> table{{
        {0xFF, 0xFF, 0xFF}, {0xFF, 0xF7, 0xF7}, {0x8C, 0x73, 0x63}, {0xE7, 0xCE, 0xBD},
        {0xD6, 0xB5, 0x9C}, {0xA5, 0x94, 0x84}, {0xD6, 0xBD, 0xA5}, {0x94, 0x84, 0x73},
        {0xCE, 0xAD, 0x8C}, {0xC6, 0x9C, 0x73}, {0x5A, 0x42, 0x29}, {0xA5, 0x73, 0x42},
        {0x7B, 0x5A, 0x31}, {0x42, 0x31, 0x18}, {0x7B, 0x6B, 0x52}, {0x29, 0x21, 0x10},
        {0x4A, 0x42, 0x29}, {0x10, 0x63, 0x00}, {0x21, 0xFF, 0x00}, {0x00, 0x00, 0x00},
    }};
    return table;
}

Rgb skin::rgb(int index) {
    const Colour8& c = skin_colours()[static_cast<size_t>(index)];
    return rgb8(c.r, c.g, c.b);
}

namespace {

float to255(float v) { return std::clamp(v, 0.0f, 1.0f) * 255.0f; }

// Squared distance whose red and blue weights follow the mean red level: near 0 red counts 2 and
// blue about 3, near 255 the two swap, and green stays at 4. The root is left out because only the
// order of distances matters.
float distance(Colour8 t, float r, float g, float b) {
    float rm = (t.r + r) * 0.5f;
    float dr = t.r - r, dg = t.g - g, db = t.b - b;
    return (2.0f + rm / 256.0f) * dr * dr + 4.0f * dg * dg + (2.0f + (255.0f - rm) / 256.0f) * db * db;
}

// The table needs at least one entry. The strict comparison lets the lowest index win a tie, so
// black padding at the end never displaces an equal entry before it.
int nearest255(const std::vector<Colour8>& table, float r, float g, float b) {
    int best = 0;
    float best_d = distance(table[0], r, g, b);
    for (size_t i = 1; i < table.size(); ++i) {
        float d = distance(table[i], r, g, b);
        if (d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// A threshold in [-0.5, 0.5) from the pixel's position alone, part ordered and part grain, so the
// marble gets a stone-like speckle rather than a visible screen.
float threshold(int x, int y) {
    // Masking with 7 repeats the matrix every 8 pixels, for negative coordinates too. Cells 0 and
    // 63 give -0.492 and 0.492, so the pattern is centred on zero.
    float bayer = (kBayer[y & 7][x & 7] + 0.5f) / 64.0f - 0.5f;
    float grain = hash_unit(x, y, 977u) - 0.5f;
    return 0.35f * bayer + 0.65f * grain;
}

}  // namespace

int nearest(const std::vector<Colour8>& table, Rgb c) {
    return nearest255(table, to255(c.r), to255(c.g), to255(c.b));
}

// The origin places this image in the larger pattern: a piece cut at (100, 20) and given that
// origin gets the thresholds the whole canvas has there.
IndexedImage quantise_positional(const Image& img, const std::vector<Colour8>& table,
                              float amplitude, int origin_x, int origin_y) {
    IndexedImage out{img.width(), img.height(),
                     std::vector<uint8_t>(static_cast<size_t>(img.width()) * img.height())};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            float t = threshold(x + origin_x, y + origin_y);
            // One offset serves the three channels, so the dither moves lightness more than hue.
            // It is in 0..1 colour units: threshold 0.4, amplitude 0.1 and weight 1 add 0.04,
            // about 10 levels of 255. Weight 0 leaves a plain nearest match.
            float off = t * amplitude * img.dither_at(x, y);
            Rgb c = img.at(x, y);
            out.at(x, y) = static_cast<uint8_t>(
                nearest255(table, to255(c.r + off), to255(c.g + off), to255(c.b + off)));
        }
    return out;
}

// Boxes are ranges of px, and a split sorts inside its own range, so the other boxes stay valid.
// The image needs at least one pixel, because an entry is a sum divided by its box's size.
std::vector<Colour8> median_cut(const Image& img, int count) {
    std::vector<Colour8> px;
    px.reserve(static_cast<size_t>(img.width()) * img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            Rgb c = img.at(x, y);
            px.push_back({static_cast<uint8_t>(std::lround(to255(c.r))),
                          static_cast<uint8_t>(std::lround(to255(c.g))),
                          static_cast<uint8_t>(std::lround(to255(c.b)))});
        }
    struct Range {
        size_t begin, end;
    };
    auto channel = [](const Colour8& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; };
    auto spread = [&](const Range& r, int& axis) {
        int best = -1;
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (size_t i = r.begin; i < r.end; ++i) {
                lo = std::min<int>(lo, channel(px[i], k));
                hi = std::max<int>(hi, channel(px[i], k));
            }
            if (hi - lo > best) {
                best = hi - lo;
                axis = k;
            }
        }
        return best;
    };
    std::vector<Range> boxes{{0, px.size()}};
    while (static_cast<int>(boxes.size()) < count) {
        // Split the box with the widest channel range (ties: the fuller box, then the first).
        int pick = -1, pick_axis = 0, pick_spread = 0;
        size_t pick_size = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2) continue;
            int axis = 0;
            int s = spread(boxes[b], axis);
            size_t size = boxes[b].end - boxes[b].begin;
            // A spread of 0 is never picked, so boxes of a single colour stay whole and a picture
            // with few colours ends the loop early.
            if (s > pick_spread || (s == pick_spread && s > 0 && size > pick_size)) {
                pick = static_cast<int>(b);
                pick_axis = axis;
                pick_spread = s;
                pick_size = size;
            }
        }
        if (pick < 0) break;
        // This must be a copy: the entry is overwritten before r.end is used for the second half.
        Range r = boxes[static_cast<size_t>(pick)];
        // Comparing the other two channels as well leaves only identical colours equal, so the
        // result does not depend on how std::sort orders ties.
        auto key = [&](const Colour8& c) {
            int k0 = channel(c, pick_axis), k1 = channel(c, (pick_axis + 1) % 3),
                k2 = channel(c, (pick_axis + 2) % 3);
            return std::make_tuple(k0, k1, k2);
        };
        std::sort(px.begin() + static_cast<long>(r.begin), px.begin() + static_cast<long>(r.end),
                  [&](const Colour8& a, const Colour8& b) { return key(a) < key(b); });
        // With two or more pixels both halves are non-empty: five pixels from 10 split into 2 and
        // 3, at 12. Equal colours may land on both sides, so table entries can repeat.
        size_t mid = r.begin + (r.end - r.begin) / 2;
        boxes[static_cast<size_t>(pick)] = {r.begin, mid};
        boxes.push_back({mid, r.end});
    }
    std::vector<Colour8> table;
    for (const Range& r : boxes) {
        double s[3] = {0, 0, 0};
        for (size_t i = r.begin; i < r.end; ++i)
            for (int k = 0; k < 3; ++k) s[k] += channel(px[i], k);
        double n = static_cast<double>(r.end - r.begin);
        table.push_back({static_cast<uint8_t>(std::lround(s[0] / n)),
                         static_cast<uint8_t>(std::lround(s[1] / n)),
                         static_cast<uint8_t>(std::lround(s[2] / n))});
    }
    // A table is always count entries long; unused entries are black.
    table.resize(static_cast<size_t>(count), Colour8{0, 0, 0});
    return table;
}

IndexedImage quantise_diffused(const Image& img, const std::vector<Colour8>& table) {
    const int w = img.width(), h = img.height();
    IndexedImage out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    std::vector<float> err(static_cast<size_t>(w + 2) * 2 * 3, 0.0f);
    // Two rows of error take turns by the parity of the row. The x + 1 leaves a spare cell at
    // either end, so spreading to x - 1 and x + 1 needs no edge tests.
    auto e = [&](int row, int x, int k) -> float& {
        return err[(static_cast<size_t>(row & 1) * (w + 2) + (x + 1)) * 3 + k];
    };
    for (int y = 0; y < h; ++y) {
        // Row y + 1 reuses the storage of row y - 1, so the old errors must go before this row
        // adds new ones.
        for (int x = -1; x <= w; ++x)
            for (int k = 0; k < 3; ++k) e(y + 1, x, k) = 0.0f;
        for (int x = 0; x < w; ++x) {
            Rgb c = img.at(x, y);
            float v[3] = {to255(c.r) + e(y, x, 0), to255(c.g) + e(y, x, 1), to255(c.b) + e(y, x, 2)};
            for (float& f : v) f = std::clamp(f, 0.0f, 255.0f);
            int i = nearest255(table, v[0], v[1], v[2]);
            out.at(x, y) = static_cast<uint8_t>(i);
            const Colour8& t = table[static_cast<size_t>(i)];
            float q[3] = {v[0] - t.r, v[1] - t.g, v[2] - t.b};
            // The shares add up to the whole error: 16 passes on 7, 3, 5 and 1. What falls into
            // the spare cells is dropped.
            for (int k = 0; k < 3; ++k) {
                e(y, x + 1, k) += q[k] * 7.0f / 16.0f;
                e(y + 1, x - 1, k) += q[k] * 3.0f / 16.0f;
                e(y + 1, x, k) += q[k] * 5.0f / 16.0f;
                e(y + 1, x + 1, k) += q[k] * 1.0f / 16.0f;
            }
        }
    }
    return out;
}

}  // namespace skingen
