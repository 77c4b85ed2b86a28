#pragma once

#include "engine/tween/Ease.h"

#include <cmath>
#include <cstdint>

namespace engine {

// The eases with their default shapes as piecewise polynomials, for the per-frame tween pass: one
// evaluation is a table look-up, a quintic and a square root, the same instructions whatever the
// ease, so a frame over thousands of tweens with mixed eases neither calls out nor mispredicts a
// branch per tween. Each ease is cut into n equal pieces (n chosen so that every kink of the ease,
// such as a bounce landing or the middle of an in-out ease, falls on a cut) and each piece is the
// quintic through the ease at six Chebyshev points: the polynomial eases come out exact and the
// sine, exponential and bounce eases within 1e-6. A circular ease is a square root of a quadratic,
// so its pieces hold that quadratic and the root is taken after. Elastic and flash eases are not
// covered; EaseValue serves them.
class EaseTable {
public:
    static const EaseTable& Get();

    bool Covers(Ease ease) const { return entries_[static_cast<int>(ease)].pieces != 0; }

    // The ease at t for a covered ease; exactly 0 and 1 at the ends, like EaseValue.
    float Evaluate(Ease ease, float t) const {
        const Entry& e = entries_[static_cast<int>(ease)];
        if (!(t > 0.0f)) return 0.0f;
        if (t >= 1.0f) return 1.0f;
        const float x = t * e.scale;
        int piece = static_cast<int>(x);
        piece = piece < e.pieces ? piece : e.pieces - 1;
        const float u = x - static_cast<float>(piece);
        const float* c = coefficients_ + kStride * (e.first + piece);
        // Estrin's order rather than Horner's: three short chains instead of one long one.
        const float u2 = u * u;
        const float p = (c[0] + c[1] * u) + u2 * ((c[2] + c[3] * u) + u2 * (c[4] + c[5] * u));
        // Taken for every ease so that there is no branch; only circular eases keep it.
        const float root = std::sqrt(p > 0.0f ? p : 0.0f);
        return c[6] + c[7] * (p + e.root * (root - p));
    }

private:
    EaseTable();

    struct Entry {
        std::int32_t first = 0;  // first piece in coefficients_
        std::int32_t pieces = 0; // 0: not covered
        float scale = 0.0f;      // = pieces
        float root = 0.0f;       // 1: the value is offset + factor · sqrt(polynomial)
    };
    // Per piece: six coefficients of u^0..u^5, then an offset and a factor applied last.
    static constexpr int kStride = 8;
    static constexpr int kMaxPieces = 160;

    Entry entries_[kEaseCount];
    float coefficients_[kStride * kMaxPieces];
};

} // namespace engine
