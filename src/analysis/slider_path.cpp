// Slider paths. Each segment's curve is turned into chords by a generator
// (lines, circular arcs by halving, Bezier pieces by de Casteljau halving,
// Catmull-Rom spans as cubic Bezier pieces, B-splines split into Bezier
// pieces); the chords' end points stream into a path_builder, which drops
// repeated points, keeps the running distance, and cuts or extends the path to
// the declared length.
//
// Only +, -, *, / and sqrt are used, all correctly rounded on every target, and
// nothing here is contracted into fused multiply-adds, so every build draws
// the same bits. No trigonometry: an arc's points come from turning a vector
// by the angle of one part, whose cosine and sine follow from the part's chord
// and sagitta.
#include "analysis/slider_path.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace quarn::analysis {
namespace {

struct vec2 {
    double x, y;
};

inline bool same(vec2 a, vec2 b) { return a.x == b.x && a.y == b.y; }
inline vec2 midpoint(vec2 a, vec2 b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

double coordinate_of(float c, uint32_t& flags) {
    const double d = c;
    if (!(d == d)) {
        flags |= QUARN_PATH_COORDINATES_CLAMPED;
        return 0.0;
    }
    if (d > coordinate_limit) {
        flags |= QUARN_PATH_COORDINATES_CLAMPED;
        return coordinate_limit;
    }
    if (d < -coordinate_limit) {
        flags |= QUARN_PATH_COORDINATES_CLAMPED;
        return -coordinate_limit;
    }
    return d;
}

// The points of one segment: the head (first segment only), then control
// points, coordinates already limited.
class point_list {
public:
    point_list(const control_point* points, uint32_t count, const vec2* head, uint32_t& flags)
        : points_(points), count_(count), head_(head), flags_(flags) {}
    uint32_t size() const { return count_ + (head_ != nullptr ? 1u : 0u); }
    vec2 operator[](uint32_t i) const {
        if (head_ != nullptr) {
            if (i == 0) return *head_;
            --i;
        }
        return {coordinate_of(points_[i].x, flags_), coordinate_of(points_[i].y, flags_)};
    }

private:
    const control_point* points_;
    uint32_t count_;
    const vec2* head_;
    uint32_t& flags_;
};

// ---- the path: distances, cut and extension ------------------------------------

class path_builder {
public:
    path_builder(quarn_path_point* out, uint64_t capacity, double declared)
        : out_(out), capacity_(capacity), declared_(declared) {}

    void start(vec2 head) {
        curve_last_ = head;
        emit(head, 0.0);
    }

    // The next point of the curve.
    void add(vec2 p) {
        if (same(p, curve_last_)) return;
        const double dx = p.x - curve_last_.x, dy = p.y - curve_last_.y;
        const double chord = std::sqrt(dx * dx + dy * dy);
        if (!(chord > 0)) return;  // closer than any length a double can show
        if (reached_) {  // the curve goes on past the cut: drawing can stop
            flags |= QUARN_PATH_CUT;
            done_ = true;
            return;
        }
        curve_length_ += chord;
        const vec2 from = curve_last_;
        curve_last_ = p;
        has_tangent_ = false;
        const double at = length_ + chord;
        if (declared_ > 0 && at >= declared_) {
            reached_ = true;
            curve_length_ = declared_;
            if (at > declared_) {
                flags |= QUARN_PATH_CUT;
                done_ = true;
            }
            if (at == declared_) {
                emit(p, declared_);
            } else {
                const double t = (declared_ - length_) / chord;
                emit({from.x + dx * t, from.y + dy * t}, declared_);
            }
            return;
        }
        emit(p, at);
    }

    // The direction of the curve at the point just added, when the generator
    // knows it better than the last chord does (the end of a Bezier piece or an
    // arc): an extension follows it, whatever the tolerance.
    void set_tangent(double dx, double dy) {
        if (dx == 0 && dy == 0) return;
        tangent_ = {dx, dy};
        has_tangent_ = true;
    }

    // After the last curve point: the extension, and the flags.
    void finish() {
        if (declared_ <= 0) {
            flags |= QUARN_PATH_CURVE_LENGTH;
            return;
        }
        if (reached_) return;
        if (count_ < 2) {
            flags |= QUARN_PATH_NO_DIRECTION;
            return;
        }
        const double dx = has_tangent_ ? tangent_.x : last_.x - previous_.x;
        const double dy = has_tangent_ ? tangent_.y : last_.y - previous_.y;
        const double chord = std::sqrt(dx * dx + dy * dy);
        if (!(chord > 0)) {
            flags |= QUARN_PATH_NO_DIRECTION;
            return;
        }
        const double rest = declared_ - length_;
        emit({last_.x + dx / chord * rest, last_.y + dy / chord * rest}, declared_);
        flags |= QUARN_PATH_EXTENDED;
    }

    // Past the cut: the generators stop.
    bool done() const { return done_; }
    uint64_t count() const { return count_; }
    double length() const { return length_; }
    double curve_length() const { return curve_length_; }
    vec2 last() const { return last_; }

    uint32_t flags = 0;

private:
    void emit(vec2 p, double distance) {
        if (count_ > 1 && same(p, last_)) {
            // A cut or extension too short to move the point: the last point
            // takes the final distance instead (the head keeps distance 0, so
            // a length too short to leave it gets a second point there).
            length_ = distance;
            if (count_ - 1 < capacity_) out_[count_ - 1].distance = distance;
            return;
        }
        if (count_ < capacity_) out_[count_] = {p.x, p.y, distance};
        ++count_;
        previous_ = last_;
        last_ = p;
        length_ = distance;
    }

    quarn_path_point* out_;
    uint64_t capacity_;
    double declared_;
    uint64_t count_ = 0;
    double length_ = 0;        // distance of the last emitted point
    double curve_length_ = 0;  // the chords of the curve up to the cut
    vec2 curve_last_{0, 0};
    vec2 last_{0, 0}, previous_{0, 0};  // the last two emitted points
    vec2 tangent_{0, 0};
    bool has_tangent_ = false;
    bool reached_ = false;  // the declared length is reached
    bool done_ = false;     // and the curve goes on past it
};

// ---- limits and scratch sizes ---------------------------------------------------------

constexpr uint32_t max_depth = 16;
constexpr uint64_t interpolation_budget = uint64_t{1} << 24;  // per Bezier piece
constexpr uint64_t spline_budget = uint64_t{1} << 26;         // per B-spline split
constexpr double max_arc_radius = 67108864.0;                 // 2^26
constexpr uint64_t local_scratch_bytes = 4096;

// Halvings allowed for a Bezier piece of n points: the largest D <= 16 with
// 2^D x n(n-1)/2 <= 2^24 (each halving interpolates n(n-1)/2 points).
constexpr uint32_t depth_limit(uint64_t n) {
    const uint64_t per_split = n * (n - 1) / 2;
    uint32_t depth = max_depth;
    while (depth > 0 && per_split > (interpolation_budget >> depth)) --depth;
    return depth;
}

// Scratch of a Bezier piece of n points: the piece and one pending half per level.
constexpr uint64_t bezier_bytes(uint64_t n) {
    if (n <= 2) return 0;
    return n * (depth_limit(n) + 1) * sizeof(vec2);
}

// Scratch of a B-spline split of degree p: two rows of p + 1 points, p
// ratios, then a Bezier piece of p + 1 points.
constexpr uint64_t spline_bytes(uint64_t p) { return (3 * p + 2) * sizeof(vec2) + bezier_bytes(p + 1); }

// A segment of at most this many points fits the local buffer whatever its
// shape, so its need is known without looking at its points.
constexpr uint32_t small_segment = small_path_points;
static_assert(bezier_bytes(small_segment) <= local_scratch_bytes);
static_assert(spline_bytes(small_segment - 2) <= local_scratch_bytes);
static_assert(bezier_bytes(4) <= local_scratch_bytes);  // Catmull-Rom spans

bool spline_within_budget(uint64_t n, uint64_t p) {
    const uint64_t spans = n - p;
    const uint64_t per_span = (p + 1) * (p + 1);
    return per_span <= spline_budget && spans <= spline_budget / per_span;
}

// What a segment is drawn as.
enum class shape { lines, arc, bezier_pieces, bezier_whole, spline, catmull };

shape shape_of(uint8_t curve, bool has_degree, uint32_t degree, uint32_t n, uint32_t& flags) {
    switch (curve) {
        case 'L':
            return shape::lines;
        case 'P':
            if (n == 3) return shape::arc;
            flags |= QUARN_PATH_ARC_AS_BEZIER;
            return shape::bezier_pieces;
        case 'C':
            return shape::catmull;
        case 'B':
            if (!has_degree) return shape::bezier_pieces;
            if (degree <= 1 || n <= 2) return shape::lines;
            if (uint64_t{degree} + 1 >= n) return shape::bezier_whole;
            if (!spline_within_budget(n, degree)) {
                flags |= QUARN_PATH_SPLINE_AS_LINES;
                return shape::lines;
            }
            return shape::spline;
        default:
            flags |= QUARN_PATH_UNKNOWN_CURVE;
            return shape::lines;
    }
}

// Calls f(first, count) for each Bezier piece of a point list: a point written
// twice in a row ends one piece and starts the next.
template <typename F>
void for_each_piece(const point_list& pts, F f) {
    const uint32_t n = pts.size();
    uint32_t first = 0;
    vec2 previous = pts[0];
    for (uint32_t i = 1; i < n; ++i) {
        const vec2 p = pts[i];
        if (same(p, previous)) {
            f(first, i - first);
            first = i;
        }
        previous = p;
    }
    f(first, n - first);
}

uint64_t segment_bytes(const point_list& pts, uint8_t curve, bool has_degree, uint32_t degree) {
    uint32_t ignored = 0;
    const uint32_t n = pts.size();
    if (n <= small_segment) return 0;
    switch (shape_of(curve, has_degree, degree, n, ignored)) {
        case shape::bezier_pieces: {
            uint64_t most = 0;
            for_each_piece(pts, [&](uint32_t, uint32_t count) {
                const uint64_t b = bezier_bytes(count);
                if (b > most) most = b;
            });
            return most;
        }
        case shape::bezier_whole:
            return bezier_bytes(n);
        case shape::spline:
            return spline_bytes(degree);
        case shape::catmull:
            return bezier_bytes(4);
        case shape::lines:
        case shape::arc:
            return 0;
    }
    return 0;
}

// ---- the generators --------------------------------------------------------------------

class path_drawer {
public:
    path_drawer(path_builder& path, double tolerance, void* work, uint64_t work_bytes)
        : path_(path), tolerance_(tolerance), tolerance2_(tolerance * tolerance), work_(work),
          work_bytes_(work_bytes) {}

    void segment(const point_list& pts, uint8_t curve, bool has_degree, uint32_t degree) {
        const uint32_t n = pts.size();
        if (n == 0) return;
        const uint64_t need = segment_bytes(pts, curve, has_degree, degree);
        vec2* scratch = need <= local_scratch_bytes ? local_ : static_cast<vec2*>(work_);
        switch (shape_of(curve, has_degree, degree, n, path_.flags)) {
            case shape::lines:
                lines(pts);
                break;
            case shape::arc:
                if (!arc(pts[0], pts[1], pts[2])) {
                    path_.flags |= QUARN_PATH_ARC_AS_LINES;
                    lines(pts);
                }
                break;
            case shape::bezier_pieces:
                if (need > local_scratch_bytes && need > work_bytes_) return lines(pts);  // callers size the work
                for_each_piece(pts, [&](uint32_t first, uint32_t count) {
                    if (!path_.done()) bezier(pts, first, count, scratch);
                });
                break;
            case shape::bezier_whole:
                if (need > local_scratch_bytes && need > work_bytes_) return lines(pts);
                bezier(pts, 0, n, scratch);
                break;
            case shape::spline:
                if (need > local_scratch_bytes && need > work_bytes_) return lines(pts);
                spline(pts, degree, scratch);
                break;
            case shape::catmull:
                catmull(pts);
                break;
        }
    }

private:
    void lines(const point_list& pts) {
        const uint32_t n = pts.size();
        for (uint32_t i = 0; i < n && !path_.done(); ++i) path_.add(pts[i]);
    }

    // -- Bezier pieces --

    // Whether the chord from the first to the last control point stays within
    // the tolerance of the curve. The curve lies in the convex hull of its
    // control points, so it suffices that every inner point lies within the
    // tolerance of the chord. When they all project onto the chord, a tighter
    // bound holds: the curve's offset from the chord is the Bernstein-weighted
    // sum of theirs, and the inner weights of degree m add up to at most
    // 1 - 2^(1-m) (`inner_weight`), half the largest offset for a quadratic.
    template <uint32_t N>
    bool flat(const vec2* q, uint32_t n, double inner_weight) const {
        if (N != 0) n = N;
        const vec2 a = q[0], b = q[n - 1];
        const double abx = b.x - a.x, aby = b.y - a.y;
        const double ab2 = abx * abx + aby * aby;
        bool inside = ab2 > 0;
        double largest = 0;  // the largest squared cross product
        const double limit = tolerance2_ * ab2;
        const double weight2 = inner_weight * inner_weight;
        for (uint32_t i = 1; i + 1 < n; ++i) {
            const double dx = q[i].x - a.x, dy = q[i].y - a.y;
            const double along = dx * abx + dy * aby;
            const double across = dx * aby - dy * abx;
            if (!(along >= 0 && along <= ab2)) inside = false;
            if (across * across > largest) largest = across * across;
            // A point this far off the chord's line fails the other test too.
            if (largest * weight2 > limit) return false;
        }
        if (inside) return largest * weight2 <= limit;
        for (uint32_t i = 1; i + 1 < n; ++i) {
            double dx = q[i].x - a.x, dy = q[i].y - a.y;
            if (ab2 > 0) {
                double t = (dx * abx + dy * aby) / ab2;
                if (t < 0) t = 0;
                if (t > 1) t = 1;
                dx -= abx * t;
                dy -= aby * t;
            }
            if (!(dx * dx + dy * dy <= tolerance2_)) return false;
        }
        return true;
    }

    // de Casteljau at 1/2: q becomes the left half, right receives the right half.
    template <uint32_t N>
    static void split(vec2* q, vec2* right, uint32_t n) {
        if (N != 0) n = N;
        const uint32_t last = n - 1;
        right[last] = q[last];
        for (uint32_t level = 1; level <= last; ++level) {
            for (uint32_t i = last; i >= level; --i) q[i] = midpoint(q[i - 1], q[i]);
            right[last - level] = q[last];
        }
    }

    // Halves the piece depth first, left before right, emitting the end point
    // of every part that is flat (or at the depth limit). Pending right halves
    // wait in one slot per level.
    void subdivide(vec2* q, uint32_t n) {
        // Pieces of three and four points (quadratic curves, and cubic ones
        // such as every Catmull-Rom span) get loops of fixed length.
        if (n == 3) return subdivide_fixed<3>(q, n);
        if (n == 4) return subdivide_fixed<4>(q, n);
        return subdivide_fixed<0>(q, n);
    }

    template <uint32_t N>
    void subdivide_fixed(vec2* q, uint32_t n) {
        // The curve's direction at its end: towards its last control point
        // from the nearest one that differs.
        vec2 tangent{0, 0};
        for (uint32_t k = n - 1; k-- > 0;) {
            if (!same(q[k], q[n - 1])) {
                tangent = {q[n - 1].x - q[k].x, q[n - 1].y - q[k].y};
                break;
            }
        }
        const uint32_t limit = depth_limit(n);
        const double inner_weight = n - 2 < 53 ? 1.0 - 1.0 / static_cast<double>(uint64_t{1} << (n - 2)) : 1.0;
        // The part being looked at and one buffer per level for a pending
        // right half; taking a pending half swaps buffers instead of copying.
        vec2* part = q;
        vec2* slot[max_depth];
        for (uint32_t l = 0; l < limit; ++l) slot[l] = q + uint64_t{l + 1} * n;
        uint32_t pending = 0;  // bit l: slot l holds a right half of level l + 1
        uint32_t depth = 0;
        for (;;) {
            const bool is_flat = flat<N>(part, n, inner_weight);
            if (is_flat || depth == limit) {
                if (!is_flat) path_.flags |= QUARN_PATH_DEPTH_LIMITED;
                path_.add(part[n - 1]);
                if (pending == 0) return path_.set_tangent(tangent.x, tangent.y);
                if (path_.done()) return;
                const uint32_t level = static_cast<uint32_t>(std::bit_width(pending)) - 1;
                pending &= ~(1u << level);
                vec2* const done_with = part;
                part = slot[level];
                slot[level] = done_with;
                depth = level + 1;
            } else {
                split<N>(part, slot[depth], n);
                pending |= 1u << depth;
                ++depth;
            }
        }
    }

    void bezier(const point_list& pts, uint32_t first, uint32_t n, vec2* scratch) {
        if (n == 0) return;
        path_.add(pts[first]);
        if (n == 1) return;
        if (n == 2) return path_.add(pts[first + 1]);
        for (uint32_t i = 0; i < n; ++i) scratch[i] = pts[first + i];
        subdivide(scratch, n);
    }

    // -- circular arcs --

    // The arc from a through b to c, or false when there is none to draw.
    bool arc(vec2 a, vec2 b, vec2 c) {
        const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
        const double d = 2 * (bx * cy - by * cx);
        if (d == 0) return false;  // on one line, or two points equal
        const double bb = bx * bx + by * by, cc = cx * cx + cy * cy;
        const double ox = (cy * bb - by * cc) / d, oy = (bx * cc - cx * bb) / d;
        const double r = std::sqrt(ox * ox + oy * oy);
        if (!(r <= max_arc_radius)) return false;
        centre = {a.x + ox, a.y + oy};
        counter_clockwise = d > 0;

        // Split into 2^levels equal parts, as few as keep the sagitta of each
        // within the tolerance. All parts of one level have the same chord:
        // from the whole arc's chord c0 and sagitta s0 (its midpoint's
        // distance from the chord's), a half has the chord sqrt((c0/2)^2 + s0^2).
        double chord = std::sqrt(cx * cx + cy * cy);
        const vec2 whole_mid = arc_midpoint(a, c, r);
        const vec2 chord_mid = midpoint(a, c);
        const double sx = whole_mid.x - chord_mid.x, sy = whole_mid.y - chord_mid.y;
        double sagitta = std::sqrt(sx * sx + sy * sy);
        uint32_t levels = 0;
        while (sagitta > tolerance_ && levels < max_depth) {
            chord = std::sqrt(chord * chord * 0.25 + sagitta * sagitta);
            const double q = chord * chord * 0.25;
            const double rest = r * r - q;
            sagitta = q / (r + std::sqrt(rest > 0 ? rest : 0.0));  // r - sqrt(r^2 - q), without cancellation
            ++levels;
        }
        if (sagitta > tolerance_) path_.flags |= QUARN_PATH_DEPTH_LIMITED;

        // The points between: a - centre turned by the part's angle t again
        // and again, with cos t and sin t from the part's half chord and
        // sagitta (sin t/2 = chord / 2r, cos t/2 = (r - sagitta) / r), so that
        // no trigonometric function is needed.
        if (levels > 0) {
            const double half_sin = chord / (2 * r), half_cos = (r - sagitta) / r;
            const double cos_t = 1 - 2 * half_sin * half_sin;
            const double sin_t = (counter_clockwise ? 2 : -2) * half_sin * half_cos;
            double vx = a.x - centre.x, vy = a.y - centre.y;
            const uint32_t parts = 1u << levels;
            for (uint32_t i = 1; i < parts && !path_.done(); ++i) {
                const double x = vx * cos_t - vy * sin_t, y = vx * sin_t + vy * cos_t;
                vx = x;
                vy = y;
                path_.add({centre.x + vx, centre.y + vy});
            }
        }
        if (!path_.done()) path_.add(c);
        // At c the arc runs along the radius turned a quarter in its direction.
        const double rx = c.x - centre.x, ry = c.y - centre.y;
        path_.set_tangent(counter_clockwise ? -ry : ry, counter_clockwise ? rx : -rx);
        return true;
    }

    // The midpoint of the arc from p to q of radius r in the arc's direction:
    // the centre plus the radius along the chord's perpendicular, turned to
    // the outside.
    vec2 arc_midpoint(vec2 p, vec2 q, double r) const {
        const double vx = q.x - p.x, vy = q.y - p.y;
        const double ux = counter_clockwise ? vy : -vy;
        const double uy = counter_clockwise ? -vx : vx;
        const double len = std::sqrt(ux * ux + uy * uy);
        if (!(len > 0)) return p;
        return {centre.x + ux * (r / len), centre.y + uy * (r / len)};
    }

    // -- Catmull-Rom --

    void catmull(const point_list& pts) {
        const uint32_t n = pts.size();
        path_.add(pts[0]);
        for (uint32_t i = 0; i + 1 < n && !path_.done(); ++i) {
            const vec2 p0 = pts[i > 0 ? i - 1 : 0], p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2 < n ? i + 2 : n - 1];
            vec2* q = local_;
            q[0] = p1;
            q[1] = {p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6};
            q[2] = {p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6};
            q[3] = p2;
            subdivide(q, 4);
        }
    }

    // -- B-splines --

    // A clamped uniform B-spline of degree p (2 <= p < n - 1), split into its
    // Bezier pieces one span at a time by knot insertion: each span's p + 1
    // Bezier points come from the previous span's leftovers and the next
    // control points.
    void spline(const point_list& pts, uint32_t p, vec2* scratch) {
        const uint32_t n = pts.size();
        const uint32_t m = n + p;  // index of the last knot
        auto knot = [&](uint32_t i) -> double {
            const int64_t k = int64_t{i} - p;
            const int64_t top = int64_t{n} - p;
            return static_cast<double>(k < 0 ? 0 : (k > top ? top : k));
        };
        vec2* row = scratch;
        vec2* next = row + (p + 1);
        vec2* alphas = next + (p + 1);  // the ratios of one insertion, in .x
        vec2* piece = alphas + p;

        for (uint32_t i = 0; i <= p; ++i) row[i] = pts[i];
        uint32_t a = p, b = p + 1;
        path_.add(row[0]);
        while (b < m && !path_.done()) {
            const uint32_t i = b;
            while (b < m && knot(b + 1) == knot(b)) ++b;
            const uint32_t multiplicity = b - i + 1;
            // The next piece starts with the r points the insertion leaves
            // over, then takes the control points up to b.
            const uint32_t r = multiplicity < p ? p - multiplicity : 0;
            if (r > 0) {
                const double numerator = knot(b) - knot(a);
                for (uint32_t j = p; j > multiplicity; --j) 
                    alphas[j - multiplicity - 1].x = numerator / (knot(a + j) - knot(a));
                for (uint32_t j = 1; j <= r; ++j) {
                    const uint32_t save = r - j, s = multiplicity + j;
                    for (uint32_t k = p; k >= s; --k) {
                        const double alpha = alphas[k - s].x;
                        row[k] = {alpha * row[k].x + (1.0 - alpha) * row[k - 1].x,
                                  alpha * row[k].y + (1.0 - alpha) * row[k - 1].y};
                    }
                    if (b < m) next[save] = row[p];
                }
            }
            for (uint32_t k = 0; k <= p; ++k) piece[k] = row[k];
            path_.add(piece[0]);
            subdivide(piece, p + 1);
            if (b < m) {
                for (uint32_t k = r; k <= p; ++k) next[k] = pts[b - p + k];
                vec2* t = row;
                row = next;
                next = t;
                a = b;
                ++b;
            }
        }
    }

    path_builder& path_;
    double tolerance_, tolerance2_;
    void* work_;
    uint64_t work_bytes_;
    vec2 centre{0, 0};  // of the arc being drawn
    bool counter_clockwise = true;
    vec2 local_[local_scratch_bytes / sizeof(vec2)];
};

// Calls f(points, count, curve, has_degree, degree, is_first) for every
// segment of a checked slider.
template <typename F>
void for_each_segment(const record_view& r, const slider& s, F f) {
    const control_point* points = r.points + s.first_point;
    if (s.segment_count == 0) return f(points, s.point_count, s.curve_type, false, 0u, true);
    for (uint32_t k = 0; k < s.segment_count; ++k) {
        const slider_segment& g = r.segments[uint64_t{s.first_segment} + k];
        f(points + g.first_point, g.point_count, g.curve_type, g.has_degree != 0, g.degree, k == 0);
    }
}

}  // namespace

uint64_t path_work_bytes(const record_view& r, const hit_object& object, const slider& s) {
    uint32_t flags = 0;
    const vec2 head{coordinate_of(object.x, flags), coordinate_of(object.y, flags)};
    uint64_t most = 0;
    for_each_segment(r, s, [&](const control_point* points, uint32_t count, uint8_t curve, bool has_degree,
                               uint32_t degree, bool first) {
        const point_list pts(points, count, first ? &head : nullptr, flags);
        const uint64_t need = segment_bytes(pts, curve, has_degree, degree);
        if (need > local_scratch_bytes && need > most) most = need;
    });
    return most;
}

path_result draw_slider_path(const record_view& r, const hit_object& object, const slider& s, double tolerance,
                             quarn_path_point* out, uint64_t capacity, void* work, uint64_t work_bytes) {
    bool length_clamped = false;
    const double declared = declared_length_of(s.length, length_clamped);
    path_builder path(out, capacity, declared);
    if (length_clamped) path.flags |= QUARN_PATH_LENGTH_CLAMPED;
    const vec2 head{coordinate_of(object.x, path.flags), coordinate_of(object.y, path.flags)};
    path.start(head);

    path_drawer drawer(path, tolerance, work, work_bytes);
    for_each_segment(r, s, [&](const control_point* points, uint32_t count, uint8_t curve, bool has_degree,
                               uint32_t degree, bool first) {
        if (path.done()) return;
        const point_list pts(points, count, first ? &head : nullptr, path.flags);
        if (!first && count > 0 && !same(pts[0], path.last())) path.flags |= QUARN_PATH_SEGMENTS_DISJOINT;
        drawer.segment(pts, curve, has_degree, degree);
    });
    path.finish();

    path_result result;
    result.count = path.count();
    result.length = path.length();
    result.curve_length = path.curve_length();
    result.end_x = path.last().x;
    result.end_y = path.last().y;
    result.head_x = head.x;
    result.head_y = head.y;
    result.flags = path.flags;
    return result;
}

}  // namespace quarn::analysis

// ---- the C interface -------------------------------------------------------------

using namespace quarn::analysis;

extern "C" int32_t quarn_slider_path(const beatmap* map, uint32_t object_index, double tolerance,
                                     quarn_path_point* points, uint32_t capacity, void* work, uint32_t work_bytes,
                                     quarn_path_info* info) {
    if (map == nullptr || (points == nullptr && capacity > 0)) return QUARN_ANALYSIS_ERROR_NULL;
    record_view r;
    if (const int32_t status = view_record(map, r); status != ok) return status;
    if (object_index >= r.object_count) return QUARN_ANALYSIS_ERROR_INDEX;
    const hit_object& object = r.objects[object_index];
    if (kind_of(object.type) != object_kind::slider) return QUARN_ANALYSIS_ERROR_NOT_SLIDER;
    const slider* s = nullptr;
    if (check_slider(r, object, s) != slider_check::ok) return QUARN_ANALYSIS_ERROR_RECORD;
    const uint64_t need = path_work_bytes(r, object, *s);
    if (const int32_t status = check_work(work, work_bytes, need); status != ok) return status;

    const path_result p =
        draw_slider_path(r, object, *s, effective_tolerance(tolerance), points, capacity, work, work_bytes);
    if (p.count > max_result) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    if (info != nullptr) {
        const int32_t slides = s->repeat_count > 1 ? s->repeat_count : 1;
        const bool at_end = slides % 2 == 1;
        *info = {p.length, p.curve_length, p.end_x, p.end_y, at_end ? p.end_x : p.head_x, at_end ? p.end_y : p.head_y,
                 static_cast<int32_t>(p.count), slides, p.flags, 0};
    }
    return static_cast<int32_t>(p.count);
}

extern "C" int32_t quarn_path_position(const quarn_path_point* points, uint32_t count, double progress,
                                       quarn_position* out) {
    if (points == nullptr || out == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    if (count == 0) return QUARN_ANALYSIS_ERROR_INDEX;
    if (!(progress > 0)) progress = 0;
    if (progress > 1) progress = 1;
    const double target = progress * points[count - 1].distance;
    // The first point at or past the target distance.
    uint32_t low = 0, high = count - 1;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (points[mid].distance < target) low = mid + 1;
        else high = mid;
    }
    const quarn_path_point& b = points[low];
    *out = {b.x, b.y};
    if (low == 0) return ok;
    const quarn_path_point& a = points[low - 1];
    const double span = b.distance - a.distance;
    if (!(span > 0)) return ok;
    const double f = (target - a.distance) / span;
    if (!(f >= 0 && f < 1)) return ok;
    const double x = a.x + (b.x - a.x) * f, y = a.y + (b.y - a.y) * f;
    if (x - x == 0 && y - y == 0) *out = {x, y};  // finite
    return ok;
}

extern "C" int32_t quarn_slide_end_position(const quarn_path_point* points, uint32_t count, int32_t slide,
                                            quarn_position* out) {
    if (points == nullptr || out == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    if (count == 0) return QUARN_ANALYSIS_ERROR_INDEX;
    const quarn_path_point& p = (slide < 1 || slide % 2 == 1) ? points[count - 1] : points[0];
    *out = {p.x, p.y};
    return ok;
}
