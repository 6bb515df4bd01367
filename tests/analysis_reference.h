// The yardstick for slider paths: each curve kind evaluated the plain way, in
// double precision and densely sampled, from its textbook definition (Bezier
// curves by de Casteljau at each parameter, arcs by angle, Catmull-Rom spans by
// their cubic polynomial, B-splines by de Boor's algorithm), sharing nothing
// with the library's adaptive code.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarn::test::reference {

struct pt {
    double x, y;
};
using polyline = std::vector<pt>;

inline double distance(pt a, pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

inline double length(const polyline& p) {
    double sum = 0;
    for (size_t i = 1; i < p.size(); ++i) sum += distance(p[i - 1], p[i]);
    return sum;
}

inline void append(polyline& to, const polyline& from) {
    for (const pt& p : from)
        if (to.empty() || to.back().x != p.x || to.back().y != p.y) to.push_back(p);
}

inline pt bezier_at(std::vector<pt> q, double t) {
    for (size_t level = q.size(); level > 1; --level)
        for (size_t i = 0; i + 1 < level; ++i) q[i] = {q[i].x + (q[i + 1].x - q[i].x) * t, q[i].y + (q[i + 1].y - q[i].y) * t};
    return q[0];
}

inline polyline bezier(const std::vector<pt>& q, int samples) {
    polyline out;
    for (int i = 0; i <= samples; ++i) out.push_back(bezier_at(q, static_cast<double>(i) / samples));
    return out;
}

// The circle through three points (perpendicular bisectors), or false.
inline bool circle_through(pt a, pt b, pt c, pt& centre, double& radius) {
    const double a1 = b.x - a.x, b1 = b.y - a.y, c1 = (b.x * b.x - a.x * a.x + b.y * b.y - a.y * a.y) / 2;
    const double a2 = c.x - b.x, b2 = c.y - b.y, c2 = (c.x * c.x - b.x * b.x + c.y * c.y - b.y * b.y) / 2;
    const double det = a1 * b2 - a2 * b1;
    if (det == 0) return false;
    centre = {(c1 * b2 - c2 * b1) / det, (a1 * c2 - a2 * c1) / det};
    radius = distance(centre, a);
    return true;
}

// The arc from a through b to c, by angle.
inline polyline arc(pt a, pt b, pt c, int samples) {
    pt o;
    double r;
    if (!circle_through(a, b, c, o, r)) return {a, b, c};
    const double pi2 = 2 * std::acos(-1.0);
    const double ta = std::atan2(a.y - o.y, a.x - o.x), tc = std::atan2(c.y - o.y, c.x - o.x);
    const bool ccw = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
    auto ahead = [&](double t) {  // angle from ta in the arc's direction, in [0, 2 pi)
        double d = ccw ? t - ta : ta - t;
        while (d < 0) d += pi2;
        while (d >= pi2) d -= pi2;
        return d;
    };
    const double sweep = ahead(tc);  // b lies on this side: the direction is the triangle's
    polyline out;
    for (int i = 0; i <= samples; ++i) {
        const double t = ta + (ccw ? 1 : -1) * sweep * i / samples;
        out.push_back({o.x + r * std::cos(t), o.y + r * std::sin(t)});
    }
    out.front() = a;
    out.back() = c;
    return out;
}

inline polyline catmull(const std::vector<pt>& p, int samples_per_span) {
    polyline out{p[0]};
    const size_t n = p.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const pt p0 = p[i > 0 ? i - 1 : 0], p1 = p[i], p2 = p[i + 1], p3 = p[i + 2 < n ? i + 2 : n - 1];
        for (int s = 1; s <= samples_per_span; ++s) {
            const double t = static_cast<double>(s) / samples_per_span, t2 = t * t, t3 = t2 * t;
            auto f = [&](double v0, double v1, double v2, double v3) {
                return 0.5 * (2 * v1 + (-v0 + v2) * t + (2 * v0 - 5 * v1 + 4 * v2 - v3) * t2 +
                              (-v0 + 3 * v1 - 3 * v2 + v3) * t3);
            };
            out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    return out;
}

// A clamped uniform B-spline of the given degree, by de Boor's algorithm.
inline polyline bspline(const std::vector<pt>& p, int degree, int samples) {
    const int n = static_cast<int>(p.size());
    std::vector<double> knots;
    for (int i = 0; i <= n + degree; ++i) knots.push_back(std::clamp(i - degree, 0, n - degree));
    const double end = n - degree;
    polyline out;
    for (int s = 0; s <= samples; ++s) {
        const double u = end * s / samples;
        int k = degree;  // knots[k] <= u < knots[k + 1]
        while (k < n - 1 && knots[k + 1] <= u) ++k;
        std::vector<pt> d(p.begin() + (k - degree), p.begin() + k + 1);
        for (int r = 1; r <= degree; ++r)
            for (int j = degree; j >= r; --j) {
                const int i = j + k - degree;
                const double alpha = (u - knots[i]) / (knots[i + degree - r + 1] - knots[i]);
                d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y};
            }
        out.push_back(d[degree]);
    }
    return out;
}

// One segment by its letter, with the library's documented choices for
// repeated Bezier points, arcs of other than three points and flat arcs.
inline polyline segment(char curve, const std::vector<pt>& p, int degree, int samples) {
    if (p.size() < 2) return p;
    auto bezier_pieces = [&] {
        polyline out;
        size_t first = 0;
        for (size_t i = 1; i <= p.size(); ++i)
            if (i == p.size() || (p[i].x == p[i - 1].x && p[i].y == p[i - 1].y)) {
                const std::vector<pt> piece(p.begin() + first, p.begin() + i);
                append(out, piece.size() == 1 ? piece : bezier(piece, samples));
                first = i;
            }
        return out;
    };
    switch (curve) {
        case 'P':
            if (p.size() == 3) return arc(p[0], p[1], p[2], samples);
            return bezier_pieces();
        case 'C':
            return catmull(p, samples);
        case 'B':
            if (degree == 0) return bezier_pieces();
            if (degree == 1) return p;
            if (degree + 1 >= static_cast<int>(p.size())) return bezier(p, samples);
            return bspline(p, degree, samples * static_cast<int>(p.size()));
        default:
            return p;
    }
}

// The point at `at` along a polyline, running on along its last direction.
inline pt point_at(const polyline& p, double at) {
    double walked = 0;
    for (size_t i = 1; i < p.size(); ++i) {
        const double d = distance(p[i - 1], p[i]);
        if (walked + d >= at || i + 1 == p.size()) {
            const double t = (at - walked) / d;
            return {p[i - 1].x + (p[i].x - p[i - 1].x) * t, p[i - 1].y + (p[i].y - p[i - 1].y) * t};
        }
        walked += d;
    }
    return p.front();
}

inline double distance_to_segment(pt q, pt a, pt b) {
    const double abx = b.x - a.x, aby = b.y - a.y, len2 = abx * abx + aby * aby;
    double t = len2 > 0 ? ((q.x - a.x) * abx + (q.y - a.y) * aby) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(q, {a.x + abx * t, a.y + aby * t});
}

inline double distance_to(pt q, const polyline& p) {
    double best = distance(q, p.front());
    for (size_t i = 1; i < p.size(); ++i) best = std::min(best, distance_to_segment(q, p[i - 1], p[i]));
    return best;
}

// The largest distance of a point of `a` from the polyline `b`, when both run
// the same way along one curve: each point's search starts where the previous
// one's matched (a full search when none ahead is within `slack`).
inline double farthest(const polyline& a, const polyline& b, double slack) {
    double worst = 0;
    size_t from = 1;
    for (const pt& q : a) {
        size_t found = 0;
        for (size_t i = from; i < b.size() && found == 0; ++i)
            if (distance_to_segment(q, b[i - 1], b[i]) <= slack) found = i;
        if (found != 0) {
            from = found;
        } else {
            worst = std::max(worst, distance_to(q, b));
        }
    }
    return worst;
}

}  // namespace quarn::test::reference
