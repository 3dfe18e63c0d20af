// The vector instructions of the processor that the plugin has been loaded on. The build assumes only the baseline, so
// a loop that gains from more is compiled once for each level and chosen at run time.
#pragma once

#include <cstdint>

namespace velmora {

enum class SimdLevel : uint8_t { Baseline, Avx2, Avx512 };

#if defined(__x86_64__)

#define VELMORA_TARGET_AVX2 gnu::target("avx2")
#define VELMORA_TARGET_AVX512 gnu::target("avx512f,avx512bw,avx512dq,avx512vl")

inline SimdLevel simd_level() {
  if (__builtin_cpu_supports("x86-64-v4")) return SimdLevel::Avx512;
  return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Baseline;
}

#else

#define VELMORA_TARGET_AVX2
#define VELMORA_TARGET_AVX512

inline SimdLevel simd_level() { return SimdLevel::Baseline; }

#endif

}  // namespace velmora
