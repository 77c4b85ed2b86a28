/*
 * Builds a table of polynomial pieces for the eases it covers. The constructor walks the eases in
 * enum order, looks up how many pieces each needs, samples the ease at six points in each piece
 * and solves for the quintic through them. Pieces of successive eases lie back to back in one
 * array, and an ease's entry records where its run begins and how long it is. The table is built
 * on the first call to Get and shared as const after that.
 */
#include "engine/tween/EaseTable.h"

#include "engine/tween/EaseCurve.h"

#include <cmath>

namespace engine {

namespace {

// Pieces per ease: in-out eases break at 1/2; bounces land at multiples of 1/11 (in, out) and
// 1/22 (in-out); sines and exponentials are smooth and need only a few pieces for 1e-6.
int PiecesOf(Ease e) {
    switch (e) {
    case Ease::Linear:
    case Ease::InQuad:
    case Ease::OutQuad:
    case Ease::InCubic:
    case Ease::OutCubic:
    case Ease::InQuart:
    case Ease::OutQuart:
    case Ease::InQuint:
    case Ease::OutQuint:
    case Ease::InBack:
    case Ease::OutBack: return 1;
    case Ease::InOutQuad:
    case Ease::InOutCubic:
    case Ease::InOutQuart:
    case Ease::InOutQuint:
    case Ease::InOutBack: return 2;
    case Ease::InSine:
    case Ease::OutSine:
    case Ease::InOutSine: return 4;
    case Ease::InExpo:
    case Ease::OutExpo: return 8;
    case Ease::InOutExpo: return 16;
    case Ease::InCirc:
    case Ease::OutCirc: return 1;
    case Ease::InOutCirc: return 2;
    case Ease::InBounce:
    case Ease::OutBounce: return 11;
    case Ease::InOutBounce: return 22;
    // Elastic and flash eases end here, and 0 leaves them uncovered; so would a new ease until it
    // is listed above.
    default: return 0;
    }
}

// The quintic through six values at the Chebyshev points of 0..1, as coefficients of u^0..u^5:
// the system is small and solved once, in double.
void FitQuintic(const double (&u)[6], const double (&y)[6], float* out) {
    double m[6][7];
    for (int r = 0; r < 6; ++r) {
        double p = 1.0;
        for (int c = 0; c < 6; ++c) {
            m[r][c] = p;
            p *= u[r];
        }
        m[r][6] = y[r];
    }
    // Gauss-Jordan elimination: each pass clears its column in the other rows, which leaves a
    // diagonal matrix whose quotients are the coefficients. The largest remaining entry becomes
    // the pivot to limit rounding; the nodes must be distinct, or a pivot would be zero.
    for (int col = 0; col < 6; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 6; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        for (int c = 0; c < 7; ++c)
            std::swap(m[col][c], m[pivot][c]);
        for (int r = 0; r < 6; ++r) {
            if (r == col) continue;
            const double f = m[r][col] / m[col][col];
            for (int c = col; c < 7; ++c)
                m[r][c] -= f * m[col][c];
        }
    }
    for (int c = 0; c < 6; ++c)
        out[c] = static_cast<float>(m[c][6] / m[c][c]);
}

// A circular ease as offset + factor · sqrt(g(t)): g is what the pieces hold.
bool CircularShape(Ease e, double t, double& g, float& offset, float& factor) {
    switch (e) {
    case Ease::InCirc:
        g = 1.0 - t * t;
        offset = 1.0f;
        factor = -1.0f;
        return true;
    case Ease::OutCirc:
        g = (2.0 - t) * t;
        offset = 0.0f;
        factor = 1.0f;
        return true;
    case Ease::InOutCirc:
        // At t = 0.25, g is 0.75 and the ease 0.5 - 0.5 · sqrt(0.75), about 0.067. The sample
        // points lie strictly inside a piece, so all six take the same half and agree on the
        // factor.
        if (t < 0.5) {
            g = 1.0 - 4.0 * t * t;
            factor = -0.5f;
        } else {
            g = 1.0 - (2.0 - 2.0 * t) * (2.0 - 2.0 * t);
            factor = 0.5f;
        }
        offset = 0.5f;
        return true;
    default: return false;
    }
}

} // namespace

const EaseTable& EaseTable::Get() {
    static const EaseTable table;
    return table;
}

EaseTable::EaseTable() : coefficients_{} {
    double nodes[6];
    for (int k = 0; k < 6; ++k)
        nodes[k] = 0.5 - 0.5 * std::cos((2.0 * k + 1.0) * 3.14159265358979 / 12.0);
    int next = 0;
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease ease = static_cast<Ease>(i);
        const int pieces = PiecesOf(ease);
        // The counts add up to 113, within kMaxPieces; an ease that did not fit would stay
        // uncovered rather than write past the array.
        if (pieces == 0 || next + pieces > kMaxPieces) continue;
        Entry& e = entries_[i];
        e.first = next;
        e.pieces = pieces;
        e.scale = static_cast<float>(pieces);
        for (int p = 0; p < pieces; ++p) {
            float* c = coefficients_ + kStride * (next + p);
            float offset = 0.0f;
            float factor = 1.0f;
            double y[6];
            for (int k = 0; k < 6; ++k) {
                // From a place within the piece to the ease's t: the middle of piece 3 of 11 is
                // 3.5 / 11, about 0.318. Evaluate does the reverse.
                const double t = (p + nodes[k]) / pieces;
                double g = 0.0;
                if (CircularShape(ease, t, g, offset, factor)) {
                    y[k] = g;
                    e.root = 1.0f;
                } else {
                    // The reference is evaluated in float like EaseValue.
                    y[k] = detail::EaseCurve(ease, static_cast<float>(t), 0.0f, 0.0f);
                }
            }
            FitQuintic(nodes, y, c);
            // An ease that is not circular still has offset 0 and factor 1 here, which leave its
            // polynomial as it is.
            c[6] = offset;
            c[7] = factor;
        }
        next += pieces;
    }
}

} // namespace engine
