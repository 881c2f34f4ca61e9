// The SIMD layer this build runs on, as simd_native: 64-byte blocks for the
// windows of plain code, 16-byte chunks for the readers of literals and
// white space. AVX2 blocks and SSE2 chunks on x86-64 (the blocks only where
// the processor has AVX2, asked at run time), WebAssembly SIMD in the
// WebAssembly build, and the scalar layer elsewhere or when the build asks
// for it (TRIMWELL_SIMD_SCALAR). Functions that use the blocks carry
// TRIMWELL_BLOCK_TARGET.
#pragma once

#include "minifier/simd/scalar.h"

#if !defined(TRIMWELL_SIMD_SCALAR) && defined(__wasm_simd128__)
#include "minifier/simd/wasm128.h"
namespace simd_native {
using Block = simd_wasm128::Block;
using Chunk = simd_wasm128::Chunk;
using simd_wasm128::Copy64;
using simd_wasm128::kVector;
using simd_wasm128::LowestBitOr64;
inline bool BlocksAvailable() { return true; }
}  // namespace simd_native
#define TRIMWELL_BLOCK_TARGET
#elif !defined(TRIMWELL_SIMD_SCALAR) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "minifier/simd/avx2.h"
#include "minifier/simd/sse2.h"
namespace simd_native {
using Block = simd_avx2::Block;
using Chunk = simd_sse2::Chunk;
using simd_avx2::Copy64;
using simd_avx2::kVector;
using simd_avx2::LowestBitOr64;
inline bool BlocksAvailable() { return simd_avx2::CpuHasAvx2(); }
}  // namespace simd_native
#define TRIMWELL_BLOCK_TARGET TRIMWELL_AVX2_TARGET
#else
namespace simd_native {
using Block = simd_scalar::Block;
using Chunk = simd_scalar::Chunk;
using simd_scalar::Copy64;
using simd_scalar::kVector;
using simd_scalar::LowestBitOr64;
inline bool BlocksAvailable() { return true; }
}  // namespace simd_native
#define TRIMWELL_BLOCK_TARGET
#endif
