// One 8-bit plane made larger with a bilinear filter, a band of target rows at a time: the
// picture path stretches a picture's three planes with it and converts the result, which costs
// a third of converting first and stretching the four times larger 32-bit pixels.
//
// It samples where libyuv's own plane scaler does (enlarging, the first and last pixels of a
// row or column land on the source's first and last), and blends rows with libyuv; only the
// filter along a row is ours. libyuv's takes one target pixel at a time; this one takes sixteen
// at once with byte shuffles, from the sixteen source bytes they lie between (AVX2).
#pragma once

#include <cstdint>
#include <vector>

namespace plat::mpeg {

// Two blocks of sixteen target pixels, as the row filter reads them: for each pixel the offsets
// of the source bytes to its left and right from its block's first, and its two weights (out
// of 128). One 16-byte half of each field is one block.
struct alignas(32) StretchPair {
    std::uint8_t left[32];
    std::uint8_t right[32];
    std::uint8_t weights_low[32];   // pixels 0-7 of each block, weight pairs
    std::uint8_t weights_high[32];  // pixels 8-15
};

class PlaneStretch {
public:
    // Whether this machine has the row filter.
    static bool available();

    // Ready for planes of src_w x src_h shown as dst_w x dst_h; false when the target is smaller
    // either way (the row filter only enlarges) or a size is not positive. Cheap when the sizes
    // are those of the last call.
    bool prepare(int src_w, int src_h, int dst_w, int dst_h);
    // The bytes a target row needs: dst_w and what the last sixteen pixels' store runs over.
    int padded_width() const { return static_cast<int>(pairs_.size()) * 32; }
    // A new source picture: the rows filtered for the last one are forgotten.
    void start() { cached_[0] = cached_[1] = -1; }
    // Target rows [top, top + rows) of the plane at `src` into `dst`, whose rows are `dst_pitch`
    // bytes apart and at least padded_width() long.
    void rows(const std::uint8_t* src, int src_pitch, std::uint8_t* dst, int dst_pitch, int top, int rows);

private:
    void filter_row(const std::uint8_t* src, std::uint8_t* dst);
    const std::uint8_t* filtered(const std::uint8_t* src, int src_pitch, int y);

    int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
    std::int64_t y_start_ = 0, y_step_ = 0;  // 16.16 source row of target row 0, and per row
    std::vector<StretchPair> pairs_;
    std::vector<int> base_;  // each block's first source byte
    // Pairs whose sixteen-byte reads stay inside the source row; the rest read a padded copy
    // of the row's end, from tail_start_ on.
    int whole_pairs_ = 0;
    int tail_start_ = 0;
    // The two source rows filtered last (a row is blended from two, and the next target row
    // mostly needs one of them again).
    std::vector<std::uint8_t> cache_[2];
    int cached_[2] = {-1, -1};
};

}  // namespace plat::mpeg
