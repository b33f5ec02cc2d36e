// libyuv takes its widest rows (AVX2) wherever the processor has them; on processors that do
// 256-bit work as two 128-bit halves, its SSSE3 rows convert pictures faster (two thirds of the
// time here). The first conversion times both on a band of rows and libyuv keeps the faster.
#pragma once

namespace plat::mpeg {

// Once per process, before the first picture is converted; safe from any thread.
void choose_libyuv_rows();

}  // namespace plat::mpeg
