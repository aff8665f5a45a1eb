/*
 * Runs both lanes of side-chain state, packed into SSE2 registers, through the biquad sections and
 * the two envelope followers for n interleaved frames. The public run combines the two follower
 * modes and the ratio flag into a three-bit choice and picks one of eight instantiations, so the
 * sample loop has no mode tests. The private run loads every section state and follower value from
 * SideChainLanes into registers, processes all frames, and then stores them back.
 */
#pragma once

// The side-chain kernel of SideChainLanes, written once over the arithmetic of a
// level: Ops supplies the biquad section, the exponential follower step and a lane
// select. Included only by the source of each level, with an Ops of its own in an
// unnamed namespace, so each level's instantiation stays in its own object file.

#include <emmintrin.h>

#include "engine/SideChainLanes.h"
#include "engine/TransientDetector.h"

template <class Ops>
struct SideChainKernel
{
    static void run(SideChainLanes& l, const double* frames, double* ratioL, double* ratioR, int n,
                    bool ratios) noexcept
    {
        // Bit 2 is the fast follower's mode, bit 1 the slow follower's and bit 0 the ratio flag.
        // For example, a linear fast follower, an exponential slow one and ratios on give 4|0|1 =
        // 5, which selects run<true, false, true>.
        const int choice = (l.fastLinear ? 4 : 0) | (l.slowLinear ? 2 : 0) | (ratios ? 1 : 0);
        switch (choice)
        {
        case 0: return run<false, false, false>(l, frames, ratioL, ratioR, n);
        case 1: return run<false, false, true>(l, frames, ratioL, ratioR, n);
        case 2: return run<false, true, false>(l, frames, ratioL, ratioR, n);
        case 3: return run<false, true, true>(l, frames, ratioL, ratioR, n);
        case 4: return run<true, false, false>(l, frames, ratioL, ratioR, n);
        case 5: return run<true, false, true>(l, frames, ratioL, ratioR, n);
        case 6: return run<true, true, false>(l, frames, ratioL, ratioR, n);
        // The choice can never exceed 7, so default handles only case 7.
        default: return run<true, true, true>(l, frames, ratioL, ratioR, n);
        }
    }

private:
    // Holds one follower for both lanes in registers. The 1 - coefficient terms are computed once
    // at construction, not once per sample.
    struct Follower
    {
        __m128d value, attackCoeff, releaseCoeff, attackRest, releaseRest, attackStep, releaseStep;

        explicit Follower(const SideChainLanes::Follower& f) noexcept
            : value(_mm_loadu_pd(f.value)), attackCoeff(_mm_loadu_pd(f.attackCoeff)),
              releaseCoeff(_mm_loadu_pd(f.releaseCoeff)),
              attackRest(_mm_sub_pd(_mm_set1_pd(1.0), attackCoeff)),
              releaseRest(_mm_sub_pd(_mm_set1_pd(1.0), releaseCoeff)), attackStep(_mm_loadu_pd(f.attackStep)),
              releaseStep(_mm_loadu_pd(f.releaseStep))
        {
        }

        // Linear ramps that stop at their target, or one-pole smoothing with the
        // attack coefficient while the input is above the envelope.
        template <bool Linear>
        void follow(__m128d a) noexcept
        {
            // A lane counts as rising only when the input is strictly above the envelope. When the
            // two are equal, both branches produce a, so the envelope stays where it is.
            const __m128d rising = _mm_cmpgt_pd(a, value);
            if constexpr (Linear)
            {
                // Steps up by attackStep without passing a, or down by releaseStep without passing
                // a. With value 0.2, a 0.5 and attackStep 0.1, the result is 0.3; with attackStep
                // 0.4, it stops at 0.5.
                __m128d up = _mm_add_pd(value, attackStep);
                up = Ops::select(_mm_cmpgt_pd(up, a), a, up);
                __m128d down = _mm_sub_pd(value, releaseStep);
                down = Ops::select(_mm_cmplt_pd(down, a), a, down);
                value = Ops::select(rising, up, down);
            }
            else
            {
                // smooth weights the stored value by the coefficient and the input by the rest.
                // With coefficient 0.9, value 0.2 and a 1.0, the result is 0.1*1.0 + 0.9*0.2 =
                // 0.28.
                const __m128d attacked = Ops::smooth(attackCoeff, attackRest, a, value);
                const __m128d released = Ops::smooth(releaseCoeff, releaseRest, a, value);
                value = Ops::select(rising, attacked, released);
            }
        }
    };

    template <bool FastLinear, bool SlowLinear, bool Ratios>
    static void run(SideChainLanes& l, const double* frames, double* ratioL, double* ratioR, int n) noexcept
    {
        constexpr int kSections = SideChainLanes::kSections;
        // Filter states and follower values stay in registers for the whole chunk and are written
        // back to lanes only after the loop.
        __m128d s1[kSections], s2[kSections];
        for (int k = 0; k < kSections; ++k)
        {
            s1[k] = _mm_loadu_pd(l.sections[k].s1);
            s2[k] = _mm_loadu_pd(l.sections[k].s2);
        }
        Follower fast(l.fast), slow(l.slow);
        // Every bit except the sign bit, so and-ing a value with it gives each lane's absolute
        // value.
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
        const __m128d floor = _mm_set1_pd(TransientDetector::kSilenceFloor);
        const __m128d zero = _mm_setzero_pd();
        const __m128d one = _mm_set1_pd(1.0);
        // Below the floor counts as silence: the value becomes +0.
        const auto audible = [&](__m128d v) { return _mm_andnot_pd(_mm_cmplt_pd(_mm_and_pd(v, magnitude), floor), v); };

        for (int i = 0; i < n; ++i)
        {
            // Frame i is frames[2i] for the left lane and frames[2i+1] for the right lane, so
            // frames must hold 2n doubles.
            __m128d x = _mm_loadu_pd(frames + 2 * i);
            // Sections run in array order; each one feeds the next and updates its own s1 and s2.
            for (int k = 0; k < kSections; ++k)
                x = Ops::section(l.sections[k], x, s1[k], s2[k]);
            // The rectified output, forced to +0 below the silence floor, drives both followers.
            const __m128d a = audible(_mm_and_pd(x, magnitude));
            fast.template follow<FastLinear>(a);
            slow.template follow<SlowLinear>(a);
            if constexpr (Ratios)
            {
                const __m128d f = audible(fast.value);
                const __m128d s = audible(slow.value);
                // If the slow envelope is silent, f replaces it as the divisor, so q = f/f = 1
                // instead of a division by zero. If the fast envelope is silent, the result is 1
                // outright, which also covers the 0/0 case where both are silent.
                const __m128d q = _mm_div_pd(f, Ops::select(_mm_cmpeq_pd(s, zero), f, s));
                const __m128d r = Ops::select(_mm_cmpeq_pd(f, zero), one, q);
                // Lane 0 is written to ratioL[i] and lane 1 to ratioR[i], so both arrays need n
                // entries when Ratios is set.
                _mm_storel_pd(ratioL + i, r);
                _mm_storeh_pd(ratioR + i, r);
            }
        }

        // Writes the states back so the next chunk continues where this one stopped. Only each
        // follower's value changed; its coefficients and steps are not stored.
        for (int k = 0; k < kSections; ++k)
        {
            _mm_storeu_pd(l.sections[k].s1, s1[k]);
            _mm_storeu_pd(l.sections[k].s2, s2[k]);
        }
        _mm_storeu_pd(l.fast.value, fast.value);
        _mm_storeu_pd(l.slow.value, slow.value);
    }
};
