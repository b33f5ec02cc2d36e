// Interleaved 16-bit samples waiting for the sound card, in a ring that grows when it must:
// written and read in blocks, never a sample at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {

class SampleRing {
public:
    std::size_t size() const { return size_; }

    void clear() {
        read_ = 0;
        size_ = 0;
    }

    void write(const std::int16_t* samples, std::size_t count) {
        if (size_ + count > buf_.size()) grow(size_ + count);
        std::size_t at = (read_ + size_) % buf_.size();
        while (count > 0) {
            const std::size_t n = std::min(count, buf_.size() - at);
            std::memcpy(buf_.data() + at, samples, n * sizeof(std::int16_t));
            samples += n;
            count -= n;
            size_ += n;
            at = 0;
        }
    }

    // Copies up to `count` samples out (and drops them); returns how many.
    std::size_t read(std::int16_t* out, std::size_t count) {
        return take(count, [&](const std::int16_t* p, std::size_t n) {
            std::memcpy(out, p, n * sizeof(std::int16_t));
            out += n;
        });
    }

    // Adds up to `count` samples into a mix (and drops them); returns how many.
    std::size_t add_into(std::int32_t* mix, std::size_t count) {
        return take(count, [&](const std::int16_t* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) mix[i] += p[i];
            mix += n;
        });
    }

private:
    template <typename F>
    std::size_t take(std::size_t count, F f) {
        count = std::min(count, size_);
        std::size_t left = count;
        while (left > 0) {
            const std::size_t n = std::min(left, buf_.size() - read_);
            f(buf_.data() + read_, n);
            read_ = (read_ + n) % buf_.size();
            size_ -= n;
            left -= n;
        }
        if (size_ == 0) read_ = 0;
        return count;
    }

    void grow(std::size_t need) {
        std::size_t cap = std::max<std::size_t>(buf_.size() * 2, 16384);
        while (cap < need) cap *= 2;
        std::vector<std::int16_t> next(cap);
        const std::size_t had = size_;
        read(next.data(), had);
        buf_.swap(next);
        read_ = 0;
        size_ = had;
    }

    std::vector<std::int16_t> buf_;
    std::size_t read_ = 0;
    std::size_t size_ = 0;
};

}  // namespace plat
