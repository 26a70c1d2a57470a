/*
 * Reads wavetables over a stretch of samples. MixTwoTableReads mixes two interpolated reads per
 * sample, weighted and then scaled by a per-sample gain, and AddWholePositionReads adds reads at
 * whole positions into an output. Where the AVX2 code is built, MixTwoTableReads chooses its path
 * from a flag set once at static initialisation. The AVX2 path takes groups of eight and leaves
 * the rest to the scalar loop. Whichever path computes the sample at to - 1 writes last1 and
 * last2.
 */
#include "DQTableReads.h"

#include "DQOpt.h"
#include "DQSimd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DQ_TABLE_READS_AVX2 1
#endif

namespace {

void MixTwoTableReadsScalar(const float* points1, const float* points2, const float* pos1, const float* pos2,
                            const float* gain, float w1, float w2, float* out, uint32_t from, uint32_t to,
                            float& last1, float& last2) noexcept
{
    for (uint32_t i = from; i < to; ++i) {
        last1 = _DQInterpLookup(points1, pos1[i]);
        last2 = _DQInterpLookup(points2, pos2[i]);
        // The two weighted products are summed and then multiplied by the gain, in the same order
        // the AVX2 path uses.
        out[i] = gain[i] * (last1 * w1 + last2 * w2);
    }
}

#ifdef DQ_TABLE_READS_AVX2
// Eight reads at once: the index truncated as static_cast<int32_t> does, the fraction as the
// position less the index, the next point gathered only where the fraction is not 0, and the
// point itself kept where it is 0, as the scalar read does.
__attribute__((target("avx2"))) inline __m256 Read8(const float* points, const float* pos) noexcept
{
    const __m256 p = _mm256_loadu_ps(pos);
    const __m256i index = _mm256_cvttps_epi32(p);
    const __m256 frac = _mm256_sub_ps(p, _mm256_cvtepi32_ps(index));
    const __m256 a = _mm256_i32gather_ps(points, index, 4);
    const __m256 whole = _mm256_cmp_ps(frac, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 between = _mm256_cmp_ps(frac, _mm256_setzero_ps(), _CMP_NEQ_UQ);
    // Lanes at a whole position keep a instead of gathering, because at position == size, index +
    // 1 would lie past the guard point. For example, 3.0 gives index 3 and frac 0, and reads only
    // points[3]; 2.25 gives points[2] + (points[3] - points[2]) * 0.25.
    const __m256 b = _mm256_mask_i32gather_ps(a, points + 1, index, between, 4);
    const __m256 lerp = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), frac));
    // Whole lanes return a itself, since an infinite a would make (b - a) * 0 NaN.
    return _mm256_blendv_ps(lerp, a, whole);
}

__attribute__((target("avx2"))) void MixTwoTableReadsAvx2(const float* points1, const float* points2,
                                                          const float* pos1, const float* pos2, const float* gain,
                                                          float w1, float w2, float* out, uint32_t from,
                                                          uint32_t to, float& last1, float& last2) noexcept
{
    const __m256 v1 = _mm256_set1_ps(w1), v2 = _mm256_set1_ps(w2);
    uint32_t i = from;
    for (; i + 8 <= to; i += 8) {
        const __m256 r1 = Read8(points1, pos1 + i);
        const __m256 r2 = Read8(points2, pos2 + i);
        const __m256 mix = _mm256_add_ps(_mm256_mul_ps(r1, v1), _mm256_mul_ps(r2, v2));
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(gain + i), mix));
        // Only the group ending exactly at to holds the reads at to - 1, in lane 7. With from 0
        // and to 16 they are set here; with to 20, samples 16..19 go to the scalar tail, which
        // sets them.
        if (i + 8 == to) {
            last1 = _mm256_cvtss_f32(_mm256_permutevar8x32_ps(r1, _mm256_set1_epi32(7)));
            last2 = _mm256_cvtss_f32(_mm256_permutevar8x32_ps(r2, _mm256_set1_epi32(7)));
        }
    }
    MixTwoTableReadsScalar(points1, points2, pos1, pos2, gain, w1, w2, out, i, to, last1, last2);
}

const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

void MixTwoTableReads(const float* points1, const float* points2, const float* pos1, const float* pos2,
                      const float* gain, float w1, float w2, float* out, uint32_t from, uint32_t to, float& last1,
                      float& last2) noexcept
{
#ifdef DQ_TABLE_READS_AVX2
    if (kHasAvx2) {
        MixTwoTableReadsAvx2(points1, points2, pos1, pos2, gain, w1, w2, out, from, to, last1, last2);
        return;
    }
#endif
    MixTwoTableReadsScalar(points1, points2, pos1, pos2, gain, w1, w2, out, from, to, last1, last2);
}

DQ_MULTIVERSION void AddWholePositionReads(const float* points, float gain, float* out, uint32_t count) noexcept
{
    using namespace dqsimd;
    const Floats g = Splat(gain), zero = Splat(0.0f);
    uint32_t k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        const Floats a = Load(points + k);
        // Multiplying by a zero vector instead of dropping the term keeps the header's rule: a
        // point of 1 next to an infinite one gives 1 + inf * 0, which is NaN.
        Store(out + k, Load(out + k) + (a + (Load(points + k + 1) - a) * zero) * g);
    }
    for (; k < count; ++k) {
        const float a = points[k];
        out[k] += (a + (points[k + 1] - a) * 0.0f) * gain;
    }
}
