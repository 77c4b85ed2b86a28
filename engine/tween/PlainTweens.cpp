// Floating-point exceptions are never unmasked in this program, and errno is never read after a
// square root. Without saying so GCC keeps a comparison that picks between two values behind a
// branch (in case it traps), and a square root behind a library call (in case it sets errno), and
// a loop with either in it is not turned into vector code; Clang assumes both already. It comes
// before the includes so that the inline functions this file uses (the sine series) are made with
// the same options, or GCC would not inline them here. (The square roots need more: see Root.)
//
// Nor may a multiply and an add be fused into one instruction, which rounds once where the
// general way rounds twice: GCC fuses them in C++ wherever the processor has the instruction,
// and AVX-512 (below) has it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-trapping-math", "no-math-errno", "fp-contract=off")
#endif

#include "engine/tween/PlainTweens.h"

#include "engine/tween/EaseCurve.h"
#include "engine/tween/EaseTable.h"
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

constexpr double kEps = TweenManager::kTimeEpsilon;

// The eases once more, each as straight-line arithmetic on t in 0..1 with every branch of the
// formula worked out and the right one picked, so that a loop over many values has no jump in it
// and the compiler can run it on vectors. Each keeps the order of operations of EaseCurve, so the
// lane and the general way write the same bits; only the exponential eases come from EaseTable,
// as a library call would stop the vector code.
inline float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    const bool a = t < 1.0f / d;
    const bool b = t < 2.0f / d;
    const bool c = t < 2.5f / d;
    const float shift = a ? 0.0f : b ? 1.5f / d : c ? 2.25f / d : 2.625f / d;
    const float lift = a ? 0.0f : b ? 0.75f : c ? 0.9375f : 0.984375f;
    const float u = t - shift;
    return n * u * u + lift;
}

// The square root for the circular eases, correctly rounded like the general way's. GCC decides
// whether a square root may set errno from the command line alone, not from the pragma above, so
// its loops keep a call and a branch for each value; the circular eases' runs therefore take
// their roots in a loop of their own (RootRun) that uses the processor's vector instruction.
inline float Root(float x) {
    return std::sqrt(x);
}

// In place, the roots of n values (the argument of a circular ease, never negative).
inline void RootRun(float* __restrict v, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(v + i, _mm_sqrt_ps(_mm_loadu_ps(v + i)));
#endif
    for (; i < n; ++i)
        v[i] = Root(v[i]);
}

template <Ease E>
constexpr bool kCircular = E == Ease::InCirc || E == Ease::OutCirc || E == Ease::InOutCirc;

// A circular ease in two halves around its one square root: what goes under the root, and what
// is made of the root.
template <Ease E>
inline float CircleArgument(float t) {
    if constexpr (E == Ease::InCirc) {
        return 1.0f - t * t;
    } else if constexpr (E == Ease::OutCirc) {
        return (2.0f - t) * t;
    } else {
        // One root of the half's argument, not one per half.
        const float u = 2.0f - 2.0f * t;
        return t < 0.5f ? 1.0f - 4.0f * t * t : 1.0f - u * u;
    }
}
template <Ease E>
inline float CircleValue(float t, float r) {
    if constexpr (E == Ease::InCirc)
        return 1.0f - r;
    else if constexpr (E == Ease::OutCirc)
        return r;
    else
        return t < 0.5f ? 0.5f * (1.0f - r) : 0.5f * (r + 1.0f);
}

template <Ease E>
inline float Curve(float t) {
    using detail::SinQuarterTurn;
    constexpr float s = kBackOvershoot;
    if constexpr (E == Ease::Linear) {
        return t;
    } else if constexpr (E == Ease::InSine) {
        return 1.0f - SinQuarterTurn(1.0f - t);
    } else if constexpr (E == Ease::OutSine) {
        return SinQuarterTurn(t);
    } else if constexpr (E == Ease::InOutSine) {
        const float q = SinQuarterTurn(t);
        return q * q;
    } else if constexpr (E == Ease::InQuad) {
        return t * t;
    } else if constexpr (E == Ease::OutQuad) {
        return t * (2.0f - t);
    } else if constexpr (E == Ease::InOutQuad) {
        const float in = 2.0f * t * t;
        const float out = -1.0f + (4.0f - 2.0f * t) * t;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InCubic) {
        return t * t * t;
    } else if constexpr (E == Ease::OutCubic) {
        const float u = t - 1.0f;
        return u * u * u + 1.0f;
    } else if constexpr (E == Ease::InOutCubic) {
        const float in = 4.0f * t * t * t;
        const float u = 2.0f * t - 2.0f;
        const float out = 0.5f * u * u * u + 1.0f;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InQuart) {
        return t * t * t * t;
    } else if constexpr (E == Ease::OutQuart) {
        const float u = t - 1.0f;
        return 1.0f - u * u * u * u;
    } else if constexpr (E == Ease::InOutQuart) {
        const float in = 8.0f * t * t * t * t;
        const float u = t - 1.0f;
        const float out = 1.0f - 8.0f * u * u * u * u;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InQuint) {
        return t * t * t * t * t;
    } else if constexpr (E == Ease::OutQuint) {
        const float u = t - 1.0f;
        return 1.0f + u * u * u * u * u;
    } else if constexpr (E == Ease::InOutQuint) {
        const float in = 16.0f * t * t * t * t * t;
        const float u = 2.0f * t - 2.0f;
        const float out = 0.5f * u * u * u * u * u + 1.0f;
        return t < 0.5f ? in : out;
    } else if constexpr (kCircular<E>) {
        return CircleValue<E>(t, Root(CircleArgument<E>(t)));
    } else if constexpr (E == Ease::InBack) {
        return t * t * ((s + 1.0f) * t - s);
    } else if constexpr (E == Ease::OutBack) {
        const float u = t - 1.0f;
        return u * u * ((s + 1.0f) * u + s) + 1.0f;
    } else if constexpr (E == Ease::InOutBack) {
        constexpr float s2 = kBackOvershoot * 1.525f;
        const float u = 2.0f * t;
        const float in = 0.5f * (u * u * ((s2 + 1.0f) * u - s2));
        const float v = u - 2.0f;
        const float out = 0.5f * (v * v * ((s2 + 1.0f) * v + s2) + 2.0f);
        return u < 1.0f ? in : out;
    } else if constexpr (E == Ease::InBounce) {
        return 1.0f - OutBounce(1.0f - t);
    } else if constexpr (E == Ease::OutBounce) {
        return OutBounce(t);
    } else if constexpr (E == Ease::InOutBounce) {
        const float in = 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t));
        const float out = 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InExpo || E == Ease::OutExpo || E == Ease::InOutExpo) {
        return EaseTable::Get().Evaluate(E, t);
    } else {
        return detail::EaseCurve(E, t, 0.0f, 0.0f); // never on the fast way (PlainTweens::Serves)
    }
}

// t clamped to 0..1 (NaN to 0), for the curve.
inline float Inside(float t) {
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}
// Exactly 0 and 1 at the ends, like EaseValue.
inline float Ends(float t, float v) {
    return t > 0.0f ? (t >= 1.0f ? 1.0f : v) : 0.0f;
}
template <Ease E>
inline float LaneEase(float t) {
    return Ends(t, Curve<E>(Inside(t)));
}

// On x86-64 the loops below are also made for AVX2 (eight floats or four doubles at a time where
// SSE2, the baseline, has four or two), and the loader picks the version the processor runs. Not
// with FMA (see the top of the file). The block's own loops, over a whole block at a time, are
// made for AVX-512 as well (sixteen floats or eight doubles); the eases' runs, a few dozen values
// each, are not: there the longer vectors leave more values to the scalar remainder, and measured
// slower.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ENGINE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define ENGINE_WIDE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ENGINE_VECTOR_CLONES
#define ENGINE_WIDE_CLONES
#endif

// The ease of a run of values of one ease (at most a block), in place.
template <Ease E>
ENGINE_VECTOR_CLONES void EaseRun(float* __restrict t, std::size_t n) {
    if constexpr (kCircular<E>) {
        alignas(64) float r[PlainTweens::kBlock];
        for (std::size_t i = 0; i < n; ++i)
            r[i] = CircleArgument<E>(Inside(t[i]));
        RootRun(r, n);
        for (std::size_t i = 0; i < n; ++i)
            t[i] = Ends(t[i], CircleValue<E>(Inside(t[i]), r[i]));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            t[i] = LaneEase<E>(t[i]);
    }
}

using EaseRunFn = void (*)(float*, std::size_t);

template <std::size_t... I>
constexpr auto MakeEaseRuns(std::index_sequence<I...>) {
    return std::array<EaseRunFn, sizeof...(I)>{&EaseRun<static_cast<Ease>(I)>...};
}

const std::array<EaseRunFn, kEaseCount> kEaseRuns = MakeEaseRuns(std::make_index_sequence<kEaseCount>{});

constexpr std::uint8_t kNoEase = static_cast<std::uint8_t>(kEaseCount);

} // namespace

bool PlainTweens::Serves(Ease e) {
    return EaseTable::Get().Covers(e);
}

void PlainTweens::PushBack() {
    mode.push_back(kNone);
    ease.push_back(kNoEase);
    Stale(ease.size() - 1);
    elapsed.push_back(0.0);
    duration.push_back(1.0f);
    fromX.push_back(0.0f);
    fromY.push_back(0.0f);
    fromZ.push_back(0.0f);
    toX.push_back(0.0f);
    toY.push_back(0.0f);
    toZ.push_back(0.0f);
    loopsDone.push_back(0);
    limit.push_back(1);
    anchor.push_back(nullptr);
}

void PlainTweens::Set(std::size_t i, const Entry& e) {
    mode[i] = e.mode;
    SetEase(i, static_cast<std::uint8_t>(e.ease));
    elapsed[i] = e.elapsed;
    duration[i] = e.duration;
    fromX[i] = e.from.x;
    fromY[i] = e.from.y;
    fromZ[i] = e.from.z;
    toX[i] = e.to.x;
    toY[i] = e.to.y;
    toZ[i] = e.to.z;
    loopsDone[i] = e.loopsDone;
    limit[i] = e.limit;
    anchor[i] = e.anchor;
}

void PlainTweens::Clear(std::size_t i) {
    mode[i] = kNone;
    SetEase(i, kNoEase);
    duration[i] = 1.0f;
    anchor[i] = nullptr;
}

void PlainTweens::Move(std::size_t from, std::size_t to) {
    mode[to] = mode[from];
    SetEase(to, ease[from]);
    elapsed[to] = elapsed[from];
    duration[to] = duration[from];
    fromX[to] = fromX[from];
    fromY[to] = fromY[from];
    fromZ[to] = fromZ[from];
    toX[to] = toX[from];
    toY[to] = toY[from];
    toZ[to] = toZ[from];
    loopsDone[to] = loopsDone[from];
    limit[to] = limit[from];
    anchor[to] = anchor[from];
}

void PlainTweens::Resize(std::size_t size) {
    // A block cut short is counted again (its cached size no longer matches).
    orders_.resize((size + kBlock - 1) / kBlock);
    mode.resize(size);
    ease.resize(size);
    elapsed.resize(size);
    duration.resize(size);
    fromX.resize(size);
    fromY.resize(size);
    fromZ.resize(size);
    toX.resize(size);
    toY.resize(size);
    toZ.resize(size);
    loopsDone.resize(size);
    limit.resize(size);
    anchor.resize(size);
}

void PlainTweens::SetEase(std::size_t i, std::uint8_t e) {
    if (ease[i] == e) return;
    ease[i] = e;
    Stale(i);
}

void PlainTweens::Stale(std::size_t i) {
    const std::size_t b = i / kBlock;
    if (b < orders_.size()) orders_[b].stale = true;
}

PlainTweens::Order& PlainTweens::OrderOf(std::size_t base, std::size_t m) {
    const std::size_t b = base / kBlock;
    if (orders_.size() <= b) orders_.resize(b + 1);
    Order& order = orders_[b];
    if (!order.stale && order.size == m) return order;
    // Counted in two halves, so that neighbours of one ease do not wait on each other's count.
    const std::uint8_t* es = ease.data() + base;
    std::uint16_t count[kEaseCount + 1] = {};
    std::uint16_t countOdd[kEaseCount + 1] = {};
    std::size_t i = 0;
    for (; i + 1 < m; i += 2) {
        ++count[es[i]];
        ++countOdd[es[i + 1]];
    }
    if (i < m) ++count[es[i]];
    std::uint16_t at = 0;
    int kinds = 0;
    for (std::size_t e = 0; e <= static_cast<std::size_t>(kEaseCount); ++e) {
        order.start[e] = at;
        at = static_cast<std::uint16_t>(at + count[e] + countOdd[e]);
        if (e < static_cast<std::size_t>(kEaseCount) && count[e] + countOdd[e] != 0) {
            ++kinds;
            order.single = static_cast<std::uint8_t>(e);
        }
    }
    order.start[kEaseCount + 1] = at;
    order.plain = order.start[kEaseCount]; // the entries that are not plain sort last
    order.size = static_cast<std::uint16_t>(m);
    order.stale = false;
    if (kinds != 1 || order.plain != m) order.single = kNoEase;
    if (order.single != kNoEase || order.plain == 0) return order;
    // Each ease's run holds its even entries, then its odd ones: two places to fill that do not
    // wait on each other.
    std::uint16_t fill[kEaseCount + 1];
    std::uint16_t fillOdd[kEaseCount + 1];
    for (std::size_t e = 0; e <= static_cast<std::size_t>(kEaseCount); ++e) {
        fill[e] = order.start[e];
        fillOdd[e] = static_cast<std::uint16_t>(order.start[e] + count[e]);
    }
    std::size_t j = 0;
    for (; j + 1 < m; j += 2) {
        order.index[fill[es[j]]++] = static_cast<std::uint16_t>(j);
        order.index[fillOdd[es[j + 1]]++] = static_cast<std::uint16_t>(j + 1);
    }
    if (j < m) order.index[fill[es[j]]++] = static_cast<std::uint16_t>(j);
    for (std::size_t k = 0; k < m; ++k)
        order.place[order.index[k]] = static_cast<std::uint16_t>(k);
    return order;
}

namespace {

// One frame of a block of entries. Each step is the general way's (TweenManager::Step) for a
// tween that neither ends nor needs a call: the time is summed in double and compared within the
// margin; a loop boundary crossed once, with a loop left to begin, begins the next loop here
// (a yoyo turns round); anything else is left to the general way with the time summed but not
// spent, so that it sees the frame as if it had run it whole.
//
// Three loops, each without a branch: the time of every entry; the eases, one run of values per
// ease (the block's values sorted by ease, eased, and put back); the mix of start and end.
ENGINE_WIDE_CLONES void AdvanceBlock(PlainTweens& p, std::size_t base, std::size_t m, double dt,
                                       PlainTweens::Block& out) {
    alignas(64) float linear[PlainTweens::kBlock];
    alignas(64) std::int32_t runs[PlainTweens::kBlock];
    {
        double* __restrict el = p.elapsed.data() + base;
        const float* __restrict du = p.duration.data() + base;
        std::int32_t* __restrict done = p.loopsDone.data() + base;
        const std::int32_t* __restrict lim = p.limit.data() + base;
        for (std::size_t i = 0; i < m; ++i) {
            const float d = du[i];
            const double e = el[i] + dt;
            const bool crosses = e + kEps >= static_cast<double>(d);
            const double next = e - static_cast<double>(d);
            const std::int32_t l = lim[i];
            // Its size and sign by bits, not by choices: the vectoriser takes these. Never the
            // least int (see kEndless), so the size is never negative.
            const std::int32_t sign = l >> 31;
            const std::int32_t cap = (l ^ sign) - sign;
            const std::int32_t k = done[i];
            // k + 1 < cap without the sum, which could pass the largest int.
            const bool turns = crosses & (k < cap - 1) & (next + kEps < static_cast<double>(d));
            const double now = turns ? next : e;
            const std::int32_t loops = k + static_cast<std::int32_t>(turns);
            el[i] = now;
            done[i] = loops;
            runs[i] = static_cast<std::int32_t>(!crosses | turns);
            // In double, then rounded, as the general way does: near the middle of the circular
            // eases a last bit of difference here would be magnified many times.
            const float forward = static_cast<float>(now / static_cast<double>(d));
            linear[i] = (loops & sign & 1) ? 1.0f - forward : forward;
        }
    }
    {
        // The block's entries by ease, worked out again only when an ease in it changed (see
        // PlainTweens::Order); then each ease's run of values in one loop.
        PlainTweens::Order& order = p.OrderOf(base, m);
        if (order.single != kNoEase) {
            kEaseRuns[order.single](linear, m);
        } else if (order.plain != 0) {
            // Both ways are reads through a list of places (the entries that are not plain
            // come along, uneased), which vector code does with gathers; a write through the
            // list would need scatters, which are slower.
            alignas(64) float sorted[PlainTweens::kBlock];
            for (std::size_t k = 0; k < m; ++k)
                sorted[k] = linear[order.index[k]];
            for (std::size_t e = 0; e < static_cast<std::size_t>(kEaseCount); ++e) {
                const std::size_t from = order.start[e];
                const std::size_t to = order.start[e + 1];
                if (to != from) kEaseRuns[e](sorted + from, to - from);
            }
            for (std::size_t i = 0; i < m; ++i)
                linear[i] = sorted[order.place[i]];
        }
    }
    {
        const float* __restrict fx = p.fromX.data() + base;
        const float* __restrict fy = p.fromY.data() + base;
        const float* __restrict fz = p.fromZ.data() + base;
        const float* __restrict tx = p.toX.data() + base;
        const float* __restrict ty = p.toY.data() + base;
        const float* __restrict tz = p.toZ.data() + base;
        // Which write each value goes to (in a loop of its own: mixing bytes into the loops of
        // doubles above keeps them from vector code).
        const std::uint8_t* __restrict mo = p.mode.data() + base;
        std::int32_t* __restrict write = out.write;
        for (std::size_t i = 0; i < m; ++i) {
            const std::int32_t md = mo[i];
            const std::int32_t keep = static_cast<std::int32_t>(md < PlainTweens::kLeaving) & runs[i];
            write[i] = md & -keep;
        }
        float* __restrict xyz = out.xyz;
        for (std::size_t i = 0; i < m; ++i) {
            const float f = linear[i];
            const float g = 1.0f - f;
            xyz[3 * i] = fx[i] * g + tx[i] * f;
            xyz[3 * i + 1] = fy[i] * g + ty[i] * f;
            xyz[3 * i + 2] = fz[i] * g + tz[i] * f;
        }
    }
}

} // namespace

void PlainTweens::Advance(std::size_t base, std::size_t m, double dt, Block& out) {
    AdvanceBlock(*this, base, m, dt, out);
}

} // namespace engine
