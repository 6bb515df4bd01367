// Slider paths. Each segment's points are read once (coordinates limited)
// into scratch, and its curve is turned into chords by a generator: lines;
// circular arcs, turned part by part; Bezier pieces at uniform steps of their
// parameter with a step count bounded from their second differences;
// Catmull-Rom spans as cubic Bezier pieces, by de Casteljau halving;
// B-splines split into Bezier pieces. The chords' end
// points stream into a path_builder, which drops repeated points, keeps the
// running distance, and cuts or extends the path to the declared length;
// generators stop as soon as it has reached the cut.
//
// Only +, -, *, / and sqrt are used, all correctly rounded on every target, and
// nothing here is contracted into fused multiply-adds, so every build draws
// the same bits (pairs of coordinates in vector registers compute each lane
// as its scalar would). No trigonometry: an arc's points come from turning a
// vector by the angle of one part, whose cosine and sine follow from the
// part's chord and sagitta.
#include "analysis/slider_path.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace quarn::analysis {
namespace {

struct vec2 {
    double x, y;
};

inline bool same(vec2 a, vec2 b) { return a.x == b.x && a.y == b.y; }
inline vec2 midpoint(vec2 a, vec2 b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

// Both coordinates of a point in one vector register (SSE2, NEON, or two
// scalars elsewhere): the same operations lane by lane.
typedef double pair __attribute__((vector_size(16)));
inline pair load(const vec2& v) {
    pair p;
    std::memcpy(&p, &v, sizeof p);
    return p;
}
inline vec2 store(pair p) {
    vec2 v;
    std::memcpy(&v, &p, sizeof v);
    return v;
}
inline pair both(double d) { return pair{d, d}; }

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

// A control point with its coordinates limited; one test for the usual point
// whose coordinates are both within the limits (NaN is not).
inline vec2 point_of(const control_point& p, uint32_t& flags) {
    const double x = p.x, y = p.y;
    if (std::fabs(x) <= coordinate_limit && std::fabs(y) <= coordinate_limit) [[likely]]
        return {x, y};
    return {coordinate_of(p.x, flags), coordinate_of(p.y, flags)};
}

// The points of one segment as the record holds them: the head (first
// segment only), then control points, coordinates limited as they are read.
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
        return point_of(points_[i], flags_);
    }
    // All of them into `out`.
    void read(vec2* out) const {
        uint32_t k = 0;
        if (head_ != nullptr) out[k++] = *head_;
        for (uint32_t i = 0; i < count_; ++i) out[k++] = point_of(points_[i], flags_);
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
        : out_(out), capacity_(capacity), declared_(declared),
          cut_(declared > 0 ? declared : std::numeric_limits<double>::infinity()) {}

    void start(vec2 head) {
        curve_last_ = head;
        store(head, 0.0);
    }

    // The next point of the curve.
    void add(vec2 p) {
        const double dx = p.x - curve_last_.x, dy = p.y - curve_last_.y;
        const double square = dx * dx + dy * dy;
        if (!(square > 0)) return;  // the same point, or closer than any length a double can show
        chord_to(p, dx, dy, std::sqrt(square));
    }

    // The points that next(p) gives until it returns false, as add() one by
    // one would take them (with a `chord` above 0: add(p, chord), every chord
    // that long). Until the declared length is reached the running state
    // stays in registers: add() reloads and stores it for every point, since
    // the stores of the output might alias it as far as the compiler knows.
    // next() is not called again once the path is done.
    template <typename Next>
    void add_each(Next next, double chord = 0) {
        vec2 p{0, 0};
        const bool known = chord > 0;
        if (!reached_) {
            quarn_path_point* const out = out_;
            const uint64_t capacity = capacity_;
            const double cut = cut_;
            uint64_t count = count_;
            double length = length_;
            vec2 last = curve_last_, previous = previous_;  // last_ is curve_last_ until the cut
            bool more;
            while ((more = next(p))) {
                const double dx = p.x - last.x, dy = p.y - last.y;
                double step = chord;
                if (known) {
                    if (dx == 0 && dy == 0) continue;
                } else {
                    const double square = dx * dx + dy * dy;
                    if (!(square > 0)) continue;
                    step = std::sqrt(square);
                }
                const double at = length + step;
                if (!(at > length)) [[unlikely]]
                    continue;
                if (at >= cut) [[unlikely]]
                    break;  // add() takes it from here
                if (count < capacity) out[count] = {p.x, p.y, at};
                ++count;
                previous = last;
                last = p;
                length = at;
            }
            if (count != count_) {
                count_ = count;
                length_ = length;
                curve_last_ = last_ = last;
                previous_ = previous;
                has_tangent_ = false;
            }
            if (!more) return;
            if (known) add(p, chord);
            else add(p);
        }
        while (!done_ && next(p)) {
            if (known) add(p, chord);
            else add(p);
        }
    }

    // The next point of the curve when the generator knows the chord's length
    // (an arc's parts all have the same).
    void add(vec2 p, double chord) {
        const double dx = p.x - curve_last_.x, dy = p.y - curve_last_.y;
        if (dx == 0 && dy == 0) return;
        chord_to(p, dx, dy, chord);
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
            curve_length_ = length_;
            return;
        }
        if (reached_) return;
        curve_length_ = length_;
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
    double curve_length() const { return curve_length_; }  // after finish()
    vec2 last() const { return last_; }

    uint32_t flags = 0;

private:
    void chord_to(vec2 p, double dx, double dy, double chord) {
        if (reached_) {  // the curve goes on past the cut: drawing can stop
            flags |= QUARN_PATH_CUT;
            done_ = true;
            return;
        }
        // Until the cut, the chords' sum is the last point's distance.
        const double at = length_ + chord;
        // A chord too short to show in the distance (1e-40 px after 2^20 px)
        // is skipped like a repeated point, so distances always increase.
        if (!(at > length_)) [[unlikely]]
            return;
        const vec2 from = curve_last_;
        curve_last_ = p;
        has_tangent_ = false;
        if (at >= cut_) [[unlikely]]
            return reach(from, p, dx, dy, chord, at);
        store(p, at);
    }

    // The chord that reaches the declared length: the path ends on it.
    void reach(vec2 from, vec2 p, double dx, double dy, double chord, double at) {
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
    }

    // A point of the cut or the extension, which may not move off the last.
    void emit(vec2 p, double distance) {
        if (count_ > 1 && same(p, last_)) {
            // A cut or extension too short to move the point: the last point
            // takes the final distance instead (the head keeps distance 0, so
            // a length too short to leave it gets a second point there).
            length_ = distance;
            if (count_ - 1 < capacity_) out_[count_ - 1].distance = distance;
            return;
        }
        store(p, distance);
    }

    void store(vec2 p, double distance) {
        if (count_ < capacity_) out_[count_] = {p.x, p.y, distance};
        ++count_;
        previous_ = last_;
        last_ = p;
        length_ = distance;
    }

    quarn_path_point* out_;
    uint64_t capacity_;
    double declared_;
    double cut_;  // the declared length, or infinity for none
    uint64_t count_ = 0;
    double length_ = 0;        // distance of the last stored point
    double curve_length_ = 0;  // the chords of the curve up to the cut
    vec2 curve_last_{0, 0};
    vec2 last_{0, 0}, previous_{0, 0};  // the last two stored points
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
constexpr double small_arc_ratio = 1.0 / 268435456.0;  // tolerance / radius below 2^-28: arcs by halving
constexpr double quarter_turn_half_cos = 0.70710678118654757;  // cos 45 degrees, rounded up
constexpr uint32_t max_arc_parts = uint32_t{1} << 16;
constexpr uint64_t local_scratch_bytes = 4096;
constexpr uint32_t max_spans = 4;                     // of a Bezier piece, each with its own bound
constexpr uint32_t max_bernstein_degree = 512;        // above it, points by de Casteljau (binomials overflow)
constexpr double tolerance_margin = 1 - 1.0 / 65536;  // room for the rounding of the points
constexpr uint32_t max_power_degree = 32;           // above it, points in Bernstein form only

// C(d, i) for d up to max_power_degree, exact in a double.
struct binomial_table {
    double row[max_power_degree + 1][max_power_degree + 1] = {};
    constexpr binomial_table() {
        for (uint32_t d = 0; d <= max_power_degree; ++d) {
            row[d][0] = row[d][d] = 1;
            for (uint32_t i = 1; i < d; ++i) row[d][i] = row[d - 1][i - 1] + row[d - 1][i];
        }
    }
};
constexpr binomial_table binomials;

// A Bezier piece of n points is drawn in at most 2^D chords: the largest
// D <= 16 with 2^D x n(n-1)/2 <= 2^24. That bounds the work of a piece: de
// Casteljau's algorithm interpolates n(n-1)/2 points for one halving, and as
// many for one point of the curve.
constexpr uint32_t depth_limit(uint64_t n) {
    const uint64_t per_split = n * (n - 1) / 2;
    uint32_t depth = max_depth;
    while (depth > 0 && per_split > (interpolation_budget >> depth)) --depth;
    return depth;
}

// Scratch of a Bezier piece of n points besides its points: for 4 points a
// copy and one pending half per level of halving; for 3 and for more than 4,
// the second differences, the weights of the points and de Casteljau's points.
constexpr uint64_t bezier_bytes(uint64_t n) {
    if (n <= 2) return 0;
    if (n == 4) return n * (depth_limit(n) + 1) * sizeof(vec2);
    return 3 * n * sizeof(vec2);
}

// Scratch of a Catmull-Rom segment: one span's cubic and its scratch.
constexpr uint64_t catmull_bytes = 4 * sizeof(vec2) + bezier_bytes(4);

// Scratch of a B-spline split of degree p: two rows of p + 1 points, p
// ratios, a Bezier piece of p + 1 points and its scratch.
constexpr uint64_t spline_bytes(uint64_t p) { return (4 * p + 3) * sizeof(vec2) + bezier_bytes(p + 1); }

// A segment of at most this many points fits the local buffer with its
// scratch whatever its shape, so its need is known without looking at its
// points.
constexpr uint32_t small_segment = small_path_points;
static_assert(small_segment * sizeof(vec2) + bezier_bytes(small_segment) <= local_scratch_bytes);
static_assert(small_segment * sizeof(vec2) + spline_bytes(small_segment - 2) <= local_scratch_bytes);
static_assert(small_segment * sizeof(vec2) + catmull_bytes <= local_scratch_bytes);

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
template <typename List, typename F>
void for_each_piece(const List& pts, uint32_t n, F f) {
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

// Scratch of a segment drawn as `kind`: its points, then what its shape needs.
uint64_t segment_bytes(const point_list& pts, shape kind, uint32_t degree) {
    const uint32_t n = pts.size();
    const uint64_t points = uint64_t{n} * sizeof(vec2);
    switch (kind) {
        case shape::bezier_pieces: {
            if (n <= small_segment) return points + bezier_bytes(n);  // no piece is longer
            uint64_t most = 0;
            for_each_piece(pts, n, [&](uint32_t, uint32_t count) { most = std::max(most, bezier_bytes(count)); });
            return points + most;
        }
        case shape::bezier_whole:
            return points + bezier_bytes(n);
        case shape::spline:
            return points + spline_bytes(degree);
        case shape::catmull:
            return points + catmull_bytes;
        case shape::arc:
            return points;
        case shape::lines:
            return 0;
    }
    return 0;
}

// ---- the generators --------------------------------------------------------------------

class path_drawer {
public:
    path_drawer(path_builder& path, double tolerance, void* work, uint64_t work_bytes)
        : path_(path), tolerance_(tolerance), work_(work), work_bytes_(work_bytes) {}

    void segment(const point_list& list, uint8_t curve, bool has_degree, uint32_t degree) {
        const uint32_t n = list.size();
        if (n == 0) return;
        const shape kind = shape_of(curve, has_degree, degree, n, path_.flags);
        if (kind == shape::lines) return lines(list);
        const uint64_t need = n <= small_segment ? 0 : segment_bytes(list, kind, degree);  // small ones fit the local buffer
        if (need > local_scratch_bytes && need > work_bytes_) return lines(list);  // callers size the work
        vec2* const pts = need <= local_scratch_bytes ? local_ : static_cast<vec2*>(work_);
        list.read(pts);
        vec2* const scratch = pts + n;
        switch (kind) {
            case shape::arc:
                if (!arc(pts[0], pts[1], pts[2])) {
                    path_.flags |= QUARN_PATH_ARC_AS_LINES;
                    lines(list);
                }
                break;
            case shape::bezier_pieces:
                for_each_piece(pts, n, [&](uint32_t first, uint32_t count) {
                    if (!path_.done()) bezier(pts + first, count, scratch);
                });
                break;
            case shape::bezier_whole:
                bezier(pts, n, scratch);
                break;
            case shape::spline:
                spline(pts, n, degree, scratch);
                break;
            case shape::catmull:
                catmull(pts, n, scratch);
                break;
            case shape::lines:
                break;
        }
    }

private:
    void lines(const point_list& pts) {
        const uint32_t n = pts.size();
        for (uint32_t i = 0; i < n && !path_.done(); ++i) path_.add(pts[i]);
    }

    // -- Bezier pieces --

    // A Bezier piece q[0 .. n).
    void bezier(const vec2* q, uint32_t n, vec2* scratch) {
        if (n == 0) return;
        path_.add(q[0]);
        if (n == 1) return;
        if (n == 2) return path_.add(q[1]);
        piece(q, n, scratch);
    }

    // Draws q[0 .. n) (n >= 3, its first point already on the path), then
    // sets the curve's direction at its end: towards its last control point
    // from the nearest one that differs. Catmull-Rom spans (`halving`, n = 4)
    // are halved: their second differences bound the step far too tightly
    // (19 points a span instead of 11).
    void piece(const vec2* q, uint32_t n, vec2* scratch, bool halving = false) {
        if (halving) halve<4>(q, n, scratch);
        else if (flat(q, n)) path_.add(q[n - 1]);  // straight pieces, as editors draw them, in one chord
        else chords_of(q, n, scratch);
        if (path_.done()) return;
        for (uint32_t k = n - 1; k-- > 0;) {
            if (!same(q[k], q[n - 1])) return path_.set_tangent(q[n - 1].x - q[k].x, q[n - 1].y - q[k].y);
        }
    }

    // Whether the chord from the first to the last control point stays within
    // the tolerance of the curve. The curve lies in the convex hull of its
    // control points, so it suffices that every inner point lies within the
    // tolerance of the chord. When they all project onto the chord, a tighter
    // bound holds: the curve's offset from the chord is the Bernstein-weighted
    // sum of theirs, and the inner weights of degree m add up to at most
    // 1 - 2^(1-m) (`inner_weight`), half the largest offset for a quadratic.
    template <uint32_t N = 0>
    bool flat(const vec2* q, uint32_t n) const {
        if (N != 0) n = N;
        const double inner_weight = n - 2 < 53 ? 1.0 - 1.0 / static_cast<double>(uint64_t{1} << (n - 2)) : 1.0;
        const double tolerance2 = tolerance_ * tolerance_;
        const vec2 a = q[0], b = q[n - 1];
        const double abx = b.x - a.x, aby = b.y - a.y;
        const double ab2 = abx * abx + aby * aby;
        bool inside = ab2 > 0;
        double largest = 0;  // the largest squared cross product
        const double limit = tolerance2 * ab2;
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
            if (!(dx * dx + dy * dy <= tolerance2)) return false;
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

    // Catmull-Rom spans (cubic pieces): halved depth first, left before
    // right, until the control points of each part lie within the tolerance
    // of its chord (flat) or the depth limit is reached, emitting the end
    // point of each such part. For so few points a halving
    // costs little, and the parts follow the bends of the curve. Pending right
    // halves wait in one slot per level; taking one swaps buffers instead of
    // copying (scratch: bezier_bytes).
    template <uint32_t N>
    void halve(const vec2* q, uint32_t n, vec2* scratch) {
        if (N != 0) n = N;
        const uint32_t limit = depth_limit(n);
        vec2* part = scratch;
        for (uint32_t i = 0; i < n; ++i) part[i] = q[i];
        vec2* slot[max_depth];
        for (uint32_t l = 0; l < limit; ++l) slot[l] = scratch + uint64_t{l + 1} * n;
        uint32_t pending = 0;  // bit l: slot l holds a right half of level l + 1
        uint32_t depth = 0;
        for (;;) {
            const bool is_flat = flat<N>(part, n);
            if (is_flat || depth == limit) {
                if (!is_flat) path_.flags |= QUARN_PATH_DEPTH_LIMITED;
                path_.add(part[n - 1]);
                if (pending == 0 || path_.done()) return;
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

    // Bezier pieces of 3 or more points: chords between points at uniform steps of
    // the parameter, as few as keep every chord within the tolerance of the
    // curve, found before any point is worked out. Between B(t) and B(t + h)
    // the curve lies within h^2 / 8 x max |B''| of the chord, and B'' is the
    // Bezier curve of degree d - 2 whose control points are d (d - 1) times
    // the second differences of q, so that the largest of them bounds it. The
    // parameter range is cut into up to four spans, each with the bound of
    // its own part of B'' (de Casteljau on the second differences), so that a
    // sharp bend does not set the step of the whole piece (a quadratic's B''
    // is constant: one span, whose step count halving could only round up to
    // a power of two); spans are drawn in order and none past the cut. A
    // point of the curve costs O(d), against O(d^2) for a halving. Scratch: 3n points (bezier_bytes).
    void chords_of(const vec2* q, uint32_t n, vec2* scratch) {
        switch (n) {
            case 3: return chords<3>(q, n, scratch);
            case 4: return chords<4>(q, n, scratch);
            case 5: return chords<5>(q, n, scratch);
            case 6: return chords<6>(q, n, scratch);
            case 7: return chords<7>(q, n, scratch);
            case 8: return chords<8>(q, n, scratch);
            case 9: return chords<9>(q, n, scratch);
            case 10: return chords<10>(q, n, scratch);
            case 11: return chords<11>(q, n, scratch);
            case 12: return chords<12>(q, n, scratch);
            case 13: return chords<13>(q, n, scratch);
            default: return chords<0>(q, n, scratch);
        }
    }

    // N: the number of points where it is known when compiling (the common
    // short pieces, whose loops then unroll), else 0.
    template <uint32_t N>
    void chords(const vec2* q, uint32_t n, vec2* scratch) {
        if (N != 0) n = N;
        const uint32_t d = n - 1;
        const vec2 origin = q[0];
        vec2* const rest = scratch;           // the part of B'' / (d (d - 1)) not yet drawn: n - 2 points
        vec2* const weights = rest + n;       // the coefficients of one form or the other
        vec2* const evaluation = weights + n;  // de Casteljau's points, for high degrees
        const uint32_t c = n - 2;

        double largest = 0;  // the largest second difference, squared
        for (uint32_t i = 0; i < c; ++i) {
            const pair second = load(q[i + 2]) - both(2.0) * load(q[i + 1]) + load(q[i]);
            rest[i] = store(second);
            largest = std::max(largest, rest[i].x * rest[i].x + rest[i].y * rest[i].y);
        }
        // Chords needed over a parameter span h where |B''| / (d (d - 1)) is
        // at most sqrt(M): h x sqrt(factor x sqrt(M)). The tolerance is taken a
        // little smaller to leave room for the rounding of the points.
        const double factor =
            static_cast<double>(d) * static_cast<double>(d - 1) / (8 * (tolerance_ * tolerance_margin));
        const uint32_t most = uint32_t{1} << depth_limit(n);
        const double whole = std::sqrt(factor * std::sqrt(largest));
        uint32_t spans = 1;
        while (c > 1 && spans < max_spans && spans < most && whole >= 2.0 * spans) spans *= 2;  // a constant B'' needs no spans
        const uint32_t per_span = most / spans;

        // The curve in powers of t: B(t) = q_0 + sum of a_k t^k with a_k =
        // C(d, k) times the k-th forward difference of q at 0, evaluated by
        // Horner's rule with one multiplication and one addition per degree.
        // Its rounding stays within 4 (d + 1) units of the sum of |a_k| (t is
        // at most 1): taken only where that is below 2^-17 of the tolerance,
        // well inside the room left for rounding, else the Bernstein form.
        bool power = false;
        if (d <= max_power_degree) {
            vec2* const a = weights;  // a_1 .. a_d
            double size = 0;
            if constexpr (N != 0) {  // the differences in registers
                pair e[N];
                for (uint32_t i = 0; i < N; ++i) e[i] = load(q[i]) - load(origin);
                for (uint32_t k = 1; k <= d; ++k) {
                    for (uint32_t i = 0; i + k <= d; ++i) e[i] = e[i + 1] - e[i];
                    a[k] = store(both(binomials.row[d][k]) * e[0]);
                    size += std::fabs(a[k].x) + std::fabs(a[k].y);
                }
            } else {
                for (uint32_t i = 0; i < n; ++i) evaluation[i] = store(load(q[i]) - load(origin));
                for (uint32_t k = 1; k <= d; ++k) {
                    for (uint32_t i = 0; i + k <= d; ++i)
                        evaluation[i] = store(load(evaluation[i + 1]) - load(evaluation[i]));
                    a[k] = store(both(binomials.row[d][k]) * load(evaluation[0]));
                    size += std::fabs(a[k].x) + std::fabs(a[k].y);
                }
            }
            power = static_cast<double>(4 * (d + 1)) * 0x1p-53 * size <= tolerance_ * 0x1p-17;
        }
        const bool bernstein = !power && d <= max_bernstein_degree;
        if (bernstein) {
            double binomial = 1;  // C(d, i)
            for (uint32_t i = 0; i <= d; ++i) {
                weights[i] = store(both(d <= max_power_degree ? binomials.row[d][i] : binomial) * (load(q[i]) - load(origin)));
                binomial = binomial * static_cast<double>(d - i) / static_cast<double>(i + 1);
            }
        }
        // The point at t, when the power form's rounding is too large. In
        // Bernstein form: q_0 plus the Bernstein sum of the weights, by
        // Horner's rule in t with the powers of 1 - t taken along; its terms
        // are positive multiples of the weights, so the rounding stays within
        // a few units of the largest offset from q_0.
        auto point_at = [&](double t) -> vec2 {
            if (bernstein) {
                const double u = 1 - t;
                const pair step = both(t);
                pair sum = load(weights[d]);
                double power = 1;
                for (uint32_t i = d; i-- > 0;) {
                    power *= u;
                    sum = sum * step + load(weights[i]) * both(power);
                }
                return store(load(origin) + sum);
            }
            for (uint32_t i = 0; i < n; ++i) evaluation[i] = q[i];
            for (uint32_t level = d; level > 0; --level)
                for (uint32_t i = 0; i < level; ++i)
                    evaluation[i] = store(load(evaluation[i]) + (load(evaluation[i + 1]) - load(evaluation[i])) * both(t));
            return evaluation[0];
        };
        // The points at t = (first + j) x inverse for j < count, in power
        // form by Horner's rule (a quadratic's two steps written out). t is a
        // product, not a quotient: within an ulp or two of the step's
        // multiple, which the room left for rounding covers many times over.
        auto draw = [&](uint32_t first, uint32_t count, double inverse) {
            uint32_t j = first;
            const uint32_t end = first + count;
            const pair o = load(origin);
            if (power && d == 2) {
                const pair a1 = load(weights[1]), a2 = load(weights[2]);
                path_.add_each([&](vec2& p) {
                    if (j == end) return false;
                    const pair step = both(static_cast<double>(j++) * inverse);
                    p = store(o + (a2 * step + a1) * step);
                    return true;
                });
            } else if (power && N != 0) {
                pair w[N != 0 ? N : 1];  // in registers, not reloaded after every store of a point
                for (uint32_t k = 1; k <= d; ++k) w[k] = load(weights[k]);
                path_.add_each([&](vec2& p) {
                    if (j == end) return false;
                    const pair step = both(static_cast<double>(j++) * inverse);
                    pair sum = w[d];
                    for (uint32_t k = d - 1; k > 0; --k) sum = sum * step + w[k];
                    p = store(o + sum * step);
                    return true;
                });
            } else if (power) {
                path_.add_each([&](vec2& p) {
                    if (j == end) return false;
                    const pair step = both(static_cast<double>(j++) * inverse);
                    pair sum = load(weights[d]);
                    for (uint32_t k = d - 1; k > 0; --k) sum = sum * step + load(weights[k]);
                    p = store(o + sum * step);
                    return true;
                });
            } else {
                path_.add_each([&](vec2& p) {
                    if (j == end) return false;
                    p = point_at(static_cast<double>(j++) * inverse);
                    return true;
                });
            }
        };

        for (uint32_t k = 0; k < spans; ++k) {
            // This span's bound: de Casteljau splits the rest of B'' at the
            // span's end, the left part's points are the span's.
            double bound = 0;
            if (k + 1 == spans) {
                for (uint32_t i = 0; i < c; ++i) bound = std::max(bound, rest[i].x * rest[i].x + rest[i].y * rest[i].y);
            } else {
                const pair at = both(1.0 / static_cast<double>(spans - k));
                bound = rest[0].x * rest[0].x + rest[0].y * rest[0].y;
                for (uint32_t level = 1; level < c; ++level) {
                    for (uint32_t i = 0; i + level < c; ++i)
                        rest[i] = store(load(rest[i]) + (load(rest[i + 1]) - load(rest[i])) * at);
                    bound = std::max(bound, rest[0].x * rest[0].x + rest[0].y * rest[0].y);
                }
            }
            const double need = std::sqrt(factor * std::sqrt(bound)) / spans;
            uint32_t m = per_span;
            if (need <= per_span) {
                m = static_cast<uint32_t>(need);
                m += static_cast<double>(m) < need;  // rounded up
                m = m > 0 ? m : 1;
            } else {
                path_.flags |= QUARN_PATH_DEPTH_LIMITED;
            }
            const double inverse = 1.0 / (static_cast<double>(spans) * m);
            const uint32_t last = k + 1 == spans ? m - 1 : m;  // the piece ends at its last control point
            draw(k * m + 1, last, inverse);
            if (path_.done()) return;
        }
        path_.add(q[d]);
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

        const double ratio = tolerance_ * tolerance_margin / r;
        if (ratio >= small_arc_ratio) {
            steps_to(a, c, r, ratio);
        } else {
            halves_to(a, c, cx, cy, r);
        }
        // At c the arc runs along the radius turned a quarter in its direction.
        const double rx = c.x - centre.x, ry = c.y - centre.y;
        path_.set_tangent(counter_clockwise ? -ry : ry, counter_clockwise ? rx : -rx);
        return true;
    }

    // An arc of a radius so large against the tolerance that steps of the
    // largest angle would be too many: split into 2^levels equal parts, as
    // few as keep the sagitta of each within the tolerance (at most 2^16).
    // All parts of one level have the same chord: from the whole arc's chord
    // c0 and sagitta s0 (its midpoint's distance from the chord's), a half
    // has the chord sqrt((c0/2)^2 + s0^2).
    void halves_to(vec2 a, vec2 c, double cx, double cy, double r) {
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
        // no trigonometric function is needed. Every part's chord has the
        // same length, known already: no square root per point.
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
                path_.add({centre.x + vx, centre.y + vy}, chord);
            }
        }
        if (!path_.done()) path_.add(c, chord);
    }

    // The arc from a to c in steps of the largest angle t whose sagitta,
    // r (1 - cos t/2), is the tolerance (`ratio` is tolerance / r, a little
    // less): cos t/2 = 1 - ratio and sin t/2 = sqrt(ratio (2 - ratio)), no
    // trigonometric function needed, and every step's chord 2 r sin t/2. The
    // step is at most a quarter turn. Steps go on while c lies more than one
    // step ahead; the last part, from there to c, is shorter and so within
    // the tolerance too. The fewest equal parts of the arc would be no fewer.
    void steps_to(vec2 a, vec2 c, double r, double ratio) {
        double half_cos = 1 - ratio, half_sin = 0;
        if (half_cos > quarter_turn_half_cos) {
            half_sin = std::sqrt(ratio * (2 - ratio));
        } else {
            half_cos = quarter_turn_half_cos;
            half_sin = quarter_turn_half_cos;
        }
        const double cos_t = 1 - 2 * half_sin * half_sin;
        const double sin_t = (counter_clockwise ? 2 : -2) * half_sin * half_cos;
        const double chord = 2 * r * half_sin;
        const double within_a_step = r * r * cos_t;  // v . w at least this, w ahead of v: c within a step
        const double wx = c.x - centre.x, wy = c.y - centre.y;
        double vx = a.x - centre.x, vy = a.y - centre.y;
        uint32_t i = 1;
        path_.add_each(
            [&](vec2& p) {
                if (i == max_arc_parts) return false;
                const double turn = vx * wy - vy * wx;  // above 0: w lies counter-clockwise of v
                const bool ahead = counter_clockwise ? turn >= 0 : turn <= 0;
                if (ahead && vx * wx + vy * wy >= within_a_step) return false;
                const double x = vx * cos_t - vy * sin_t, y = vx * sin_t + vy * cos_t;
                vx = x;
                vy = y;
                p = {centre.x + vx, centre.y + vy};
                ++i;
                return true;
            },
            chord);
        if (!path_.done()) path_.add(c);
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

    // Each span between two points a cubic Bezier piece.
    void catmull(const vec2* pts, uint32_t n, vec2* scratch) {
        path_.add(pts[0]);
        vec2* const q = scratch;
        for (uint32_t i = 0; i + 1 < n && !path_.done(); ++i) {
            const vec2 p0 = pts[i > 0 ? i - 1 : 0], p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2 < n ? i + 2 : n - 1];
            q[0] = p1;
            q[1] = {p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6};
            q[2] = {p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6};
            q[3] = p2;
            piece(q, 4, q + 4, true);
        }
    }

    // -- B-splines --

    // A clamped uniform B-spline of degree p (2 <= p < n - 1), split into its
    // Bezier pieces one span at a time by knot insertion: each span's p + 1
    // Bezier points come from the previous span's leftovers and the next
    // control points.
    void spline(const vec2* pts, uint32_t n, uint32_t p, vec2* scratch) {
        const uint32_t m = n + p;  // index of the last knot
        auto knot = [&](uint32_t i) -> double {
            const int64_t k = int64_t{i} - p;
            const int64_t top = int64_t{n} - p;
            return static_cast<double>(k < 0 ? 0 : (k > top ? top : k));
        };
        vec2* row = scratch;
        vec2* next = row + (p + 1);
        vec2* alphas = next + (p + 1);  // the ratios of one insertion, in .x
        vec2* const bezier_points = alphas + p;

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
            for (uint32_t k = 0; k <= p; ++k) bezier_points[k] = row[k];
            path_.add(bezier_points[0]);
            piece(bezier_points, p + 1, bezier_points + (p + 1));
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
    double tolerance_;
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
    // A segment's points lie within the slider's (check_slider made sure),
    // so a slider of few points has only segments the local buffer serves.
    if (uint64_t{s.point_count} + 1 <= small_segment) return 0;
    uint32_t flags = 0;
    const vec2 head{coordinate_of(object.x, flags), coordinate_of(object.y, flags)};
    uint64_t most = 0;
    for_each_segment(r, s, [&](const control_point* points, uint32_t count, uint8_t curve, bool has_degree,
                               uint32_t degree, bool first) {
        const point_list pts(points, count, first ? &head : nullptr, flags);
        if (pts.size() <= small_segment) return;  // the local buffer serves
        const uint64_t need = segment_bytes(pts, shape_of(curve, has_degree, degree, pts.size(), flags), degree);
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
