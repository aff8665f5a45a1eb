#include "host/ChannelLevel.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr double kFullScale = 1.0;
// Squares of samples up to kLarge sum without overflow for 2^63 samples; larger samples
// are summed scaled down by kScale, whose square would underflow, so it is applied twice.
constexpr double kLarge = 0x1p480;
constexpr double kScale = 0x1p-600;
constexpr double kUnscale = 0x1p600;

std::size_t laneSum(__m128i counts)
{
    return static_cast<std::size_t>(_mm_cvtsi128_si64(counts) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(counts, counts)));
}
} // namespace

// Two registers of running sums, peaks and counts, so that no addition waits for the one
// before. A compare gives each lane all ones (-1 as an integer) where it holds, so
// subtracting it counts; non-finite samples are masked to 0 before they are summed, and
// each square goes to the plain or the scaled sum.
void ChannelLevel::add(const double* x, int n)
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    const __m128d infinity = _mm_set1_pd(std::numeric_limits<double>::infinity());
    const __m128d fullScale = _mm_set1_pd(kFullScale);
    const __m128d large = _mm_set1_pd(kLarge);
    const __m128d scale = _mm_set1_pd(kScale);
    __m128d sums[2] = {_mm_set_sd(mSumOfSquares), _mm_setzero_pd()};
    __m128d scaledSums[2] = {_mm_set_sd(mScaledSumOfSquares), _mm_setzero_pd()};
    __m128d peaks[2] = {_mm_set1_pd(mPeak), _mm_set1_pd(mPeak)};
    __m128i finite[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    __m128i beyond[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 2; ++k)
        {
            const __m128d v = _mm_loadu_pd(x + i + 2 * k);
            const __m128d isFinite = _mm_cmplt_pd(_mm_and_pd(v, magnitude), infinity); // false for NaN too
            const __m128d a = _mm_and_pd(_mm_and_pd(v, magnitude), isFinite);
            const __m128d isLarge = _mm_cmpgt_pd(a, large);
            const __m128d plain = _mm_andnot_pd(isLarge, a);
            const __m128d scaled = _mm_and_pd(isLarge, _mm_mul_pd(a, scale));
            sums[k] = _mm_add_pd(sums[k], _mm_mul_pd(plain, plain));
            scaledSums[k] = _mm_add_pd(scaledSums[k], _mm_mul_pd(scaled, scaled));
            peaks[k] = _mm_max_pd(a, peaks[k]);
            finite[k] = _mm_sub_epi64(finite[k], _mm_castpd_si128(isFinite));
            beyond[k] = _mm_sub_epi64(beyond[k], _mm_castpd_si128(_mm_cmpgt_pd(a, fullScale)));
        }
    const __m128d sum = _mm_add_pd(sums[0], sums[1]);
    const __m128d top = _mm_max_pd(peaks[0], peaks[1]);
    mSumOfSquares = _mm_cvtsd_f64(sum) + _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
    const __m128d scaledSum = _mm_add_pd(scaledSums[0], scaledSums[1]);
    mScaledSumOfSquares = _mm_cvtsd_f64(scaledSum) + _mm_cvtsd_f64(_mm_unpackhi_pd(scaledSum, scaledSum));
    mPeak = std::max(_mm_cvtsd_f64(top), _mm_cvtsd_f64(_mm_unpackhi_pd(top, top)));
    mNonFinite += static_cast<std::size_t>(i) - laneSum(_mm_add_epi64(finite[0], finite[1]));
    mBeyondFullScale += laneSum(_mm_add_epi64(beyond[0], beyond[1]));
    for (; i < n; ++i)
    {
        if (!std::isfinite(x[i]))
        {
            ++mNonFinite;
            continue;
        }
        const double a = std::abs(x[i]);
        if (a > kLarge)
            mScaledSumOfSquares += (a * kScale) * (a * kScale);
        else
            mSumOfSquares += a * a;
        mPeak = std::max(mPeak, a);
        mBeyondFullScale += a > kFullScale ? 1 : 0;
    }
    mSamples += static_cast<std::size_t>(std::max(n, 0));
}

double ChannelLevel::rms() const noexcept
{
    const std::size_t finite = mSamples - mNonFinite;
    if (finite == 0)
        return 0.0;
    const auto n = static_cast<double>(finite);
    if (mScaledSumOfSquares == 0.0)
        return std::sqrt(mSumOfSquares / n);
    return kUnscale * std::sqrt(mScaledSumOfSquares / n + mSumOfSquares * kScale * kScale / n);
}

double ChannelLevel::crestFactorDb() const noexcept
{
    const double r = rms();
    return r > 0.0 ? 20.0 * std::log10(mPeak / r) : 0.0;
}
