// What the processor offers beyond the build's baseline, for the few loops that have a faster
// version (the sound's volume).
#pragma once

namespace plat::mpeg {

inline bool cpu_has_avx2() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

}  // namespace plat::mpeg
