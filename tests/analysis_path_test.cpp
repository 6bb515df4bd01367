// Slider paths against a densely sampled reference of every curve kind, the
// properties each kind must have, the declared length, degenerate and hostile
// input, and the bounded worst case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis_reference.h"
#include "analysis_support.h"

namespace {

using namespace quarn::test;
namespace ref = quarn::test::reference;

struct curve_case {
    std::string name;
    point_xy head;
    std::vector<segment_def> segments;
    bool records = false;  // segment records, as in version 128 files
};

// A Bezier curve of 33 points zigzagging 60 px either side of a line: its
// powers of t would round far beyond the tolerance, so it takes the
// Bernstein form.
std::vector<point_xy> zigzag() {
    std::vector<point_xy> points;
    for (int i = 1; i <= 32; ++i) points.push_back({10.0f * static_cast<float>(i), i % 2 == 1 ? 60.0f : -60.0f});
    return points;
}

// Every curve kind, alone and together, with the awkward shapes of each.
std::vector<curve_case> curve_cases() {
    return {
        {"lines", {0, 0}, {{'L', {{100, 0}, {100, 100}, {40, 60}}}}},
        {"cubic bezier", {0, 0}, {{'B', {{50, 100}, {150, -100}, {200, 0}}}}},
        {"bezier pieces at repeated points", {0, 0}, {{'B', {{50, 80}, {100, 0}, {100, 0}, {150, -80}, {200, 0}}}}},
        {"bezier of ten points",
         {0, 0},
         {{'B', {{30, 90}, {60, -40}, {90, 120}, {120, -80}, {150, 60}, {180, -20}, {210, 140}, {240, 0}, {300, 30}}}}},
        {"bezier of 33 points", {0, 0}, {{'B', zigzag()}}},
        {"bezier with a loop", {0, 0}, {{'B', {{300, 200}, {-100, 200}, {200, 0}}}}},
        {"arc counter-clockwise", {0, 0}, {{'P', {{50, 50}, {100, 0}}}}},
        {"arc clockwise", {100, 0}, {{'P', {{50, 50}, {0, 0}}}}},
        {"arc of three quarters", {0, 0}, {{'P', {{50, -50}, {50, 50}}}}},
        {"arc of a large radius", {0, 0}, {{'P', {{200, 3}, {400, 0}}}}},
        {"arc of four points is a bezier", {0, 0}, {{'P', {{50, 50}, {100, 0}, {150, 50}}}}},
        {"catmull-rom", {0, 0}, {{'C', {{50, 50}, {100, 0}, {150, 50}, {220, -30}}}}},
        {"catmull-rom of two points", {10, 10}, {{'C', {{90, 40}}}}},
        {"b-spline of degree 2", {0, 0}, {{'B', {{40, 80}, {80, -40}, {120, 80}, {160, -40}, {200, 0}}, 2}}, true},
        {"b-spline of degree 3",
         {0, 0},
         {{'B', {{30, 90}, {60, -40}, {90, 120}, {120, -80}, {150, 60}, {200, 0}}, 3}},
         true},
        {"b-spline degree above the points is one bezier", {0, 0}, {{'B', {{50, 100}, {150, -100}, {200, 0}}, 7}}, true},
        {"segments of every kind",
         {0, 0},
         {{'B', {{40, 60}, {80, 0}}},
          {'L', {{80, 0}, {140, 0}}},
          {'P', {{140, 0}, {170, 30}, {200, 0}}},
          {'C', {{200, 0}, {230, -40}, {260, 0}, {300, 20}}}},
         true},
    };
}

// Adds the case's slider (at time 0) with `length` and returns its object.
uint32_t add_case(analysis_map& m, const curve_case& c, double length, int32_t repeats = 1) {
    return m.add_segmented_slider(0, c.head, c.segments, length, repeats, c.records);
}

// The reference curve of a case, sampled densely.
ref::polyline reference_curve(const curve_case& c) {
    ref::polyline out{{c.head.x, c.head.y}};
    for (size_t k = 0; k < c.segments.size(); ++k) {
        const segment_def& s = c.segments[k];
        std::vector<ref::pt> pts;
        if (k == 0) pts.push_back({c.head.x, c.head.y});
        for (const point_xy& p : s.points) pts.push_back({p.x, p.y});
        ref::append(out, ref::segment(s.curve, pts, static_cast<int>(s.degree), 20000));
    }
    return out;
}

ref::polyline as_polyline(const std::vector<quarn_path_point>& points) {
    ref::polyline out;
    for (const quarn_path_point& p : points) out.push_back({p.x, p.y});
    return out;
}

// Length and shape against the reference: the chords stay within the tolerance
// of the curve both ways (every path point near the curve, every curve sample
// near the path), and their length falls short of the curve's by no more than
// chords of that sagitta can.
TEST(AnalysisPath, FollowsTheReferenceCurveOfEveryKind) {
    for (const curve_case& c : curve_cases()) {
        for (const double tolerance : {QUARN_DEFAULT_TOLERANCE, 1.0 / 512}) {
            SCOPED_TRACE(c.name + ", tolerance " + std::to_string(tolerance));
            analysis_map m;
            const uint32_t object = add_case(m, c, 0);
            const path_outcome p = slider_path(m.bind(), object, tolerance);
            ASSERT_GT(p.status, 1) << quarn_analysis_error_text(p.status);
            const ref::polyline curve = reference_curve(c);
            const ref::polyline path = as_polyline(p.points);
            const double slack = tolerance * 1.001 + 1e-6;  // the reference's own chords are ~1e-5 px off
            EXPECT_LE(ref::farthest(path, curve, slack), slack);
            EXPECT_LE(ref::farthest(curve, path, slack), slack);
            ASSERT_LE(ref::distance(curve.back(), path.back()), 1e-9);

            const double reference_length = ref::length(curve);
            EXPECT_LE(p.info.curve_length, reference_length * (1 + 1e-9));
            // A chord of sagitta s on a bend of radius R is shorter than its
            // arc by about a third of s / R of its length; these curves bend
            // no tighter than about 20 px.
            EXPECT_GE(p.info.curve_length, reference_length * (1 - tolerance / 60));
            EXPECT_EQ(p.info.length, p.info.curve_length);
            EXPECT_EQ(p.info.flags & ~QUARN_PATH_ARC_AS_BEZIER, QUARN_PATH_CURVE_LENGTH);
        }
    }
}

// What every path must satisfy, for every kind, cut, extended or at the
// curve's own length: it starts at the head, its distances are the running
// sums of its chords and strictly increase, it ends at exactly the declared
// length, and it agrees with the curve wherever the curve reaches.
TEST(AnalysisPath, ReachesExactlyTheDeclaredLength) {
    for (const curve_case& c : curve_cases()) {
        analysis_map full_map;
        const uint32_t full_object = add_case(full_map, c, 0);
        const path_outcome full = slider_path(full_map.bind(), full_object);
        const double curve = full.info.curve_length;
        for (const double factor : {0.0, 0.37, 0.999, 1.0, 1.5, 3.0}) {
            const double declared = curve * factor;
            SCOPED_TRACE(c.name + ", declared " + std::to_string(declared));
            analysis_map m;
            const uint32_t object = add_case(m, c, declared, 2);
            const path_outcome p = slider_path(m.bind(), object);
            ASSERT_GT(p.status, 0);
            const std::vector<quarn_path_point>& pts = p.points;
            EXPECT_EQ(pts[0].x, c.head.x);
            EXPECT_EQ(pts[0].y, c.head.y);
            EXPECT_EQ(pts[0].distance, 0.0);
            for (size_t i = 1; i < pts.size(); ++i) {
                ASSERT_GT(pts[i].distance, pts[i - 1].distance);
                const double chord = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
                ASSERT_NEAR(pts[i].distance - pts[i - 1].distance, chord, 1e-9 * (1 + pts[i].distance));
            }
            const double expected = factor == 0 ? curve : declared;
            EXPECT_EQ(pts.back().distance, expected);
            EXPECT_EQ(p.info.length, expected);
            EXPECT_EQ(p.info.curve_length, declared > 0 && declared < curve ? declared : curve);
            EXPECT_EQ(p.info.point_count, p.status);
            EXPECT_EQ(p.info.end_x, pts.back().x);
            EXPECT_EQ(p.info.end_y, pts.back().y);
            EXPECT_EQ(p.info.slides, 2);
            EXPECT_EQ(p.info.final_x, c.head.x);  // two slides end at the head
            EXPECT_EQ(p.info.final_y, c.head.y);

            const uint32_t length_flags = QUARN_PATH_CUT | QUARN_PATH_EXTENDED | QUARN_PATH_CURVE_LENGTH;
            const uint32_t expected_flag =
                factor == 0 ? QUARN_PATH_CURVE_LENGTH
                            : (declared < curve ? QUARN_PATH_CUT : (declared > curve ? QUARN_PATH_EXTENDED : 0u));
            EXPECT_EQ(p.info.flags & length_flags, expected_flag);

            // Every point but the last is a point of the whole curve's path.
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                ASSERT_LT(i, full.points.size());
                EXPECT_EQ(std::memcmp(&pts[i], &full.points[i], sizeof pts[i]), 0) << "point " << i;
            }
            if (declared > curve) {
                // Straight on in the curve's direction at its end; the chords
                // fall short of the curve, so the extension is that much longer
                // (and the reference's direction is that of its last short chord).
                const ref::polyline exact = reference_curve(c);
                const ref::pt end = ref::point_at(exact, declared);
                EXPECT_LE(ref::distance({pts.back().x, pts.back().y}, end),
                          ref::length(exact) - curve + 1e-3 * (declared - curve));
            }
        }
    }
}

// Points of an arc lie on the circle through its three points (the last
// arc's radius, about 2e6 px, is so large against the tolerance that it is
// halved rather than stepped); points of a Bezier curve inside the convex
// hull of its control points.
TEST(AnalysisPath, ArcsStayOnTheirCircleAndBeziersInsideTheirHull) {
    struct arc_case {
        point_xy a, b, c;
    };
    for (const arc_case& k : {arc_case{{0, 0}, {50, 50}, {100, 0}}, arc_case{{0, 0}, {50, -50}, {50, 50}},
                              arc_case{{300, 20}, {10, 380}, {-200, 0}}, arc_case{{0, 0}, {1, 0.01f}, {2, 0}},
                              arc_case{{0, 0}, {20000, 100}, {40000, 0}}}) {
        analysis_map m;
        const uint32_t object = m.add_slider(0, k.a, 'P', {k.b, k.c}, 0);
        const path_outcome p = slider_path(m.bind(), object, 1.0 / 16384);
        ASSERT_GT(p.status, 2);
        ref::pt centre;
        double r;
        ASSERT_TRUE(ref::circle_through({k.a.x, k.a.y}, {k.b.x, k.b.y}, {k.c.x, k.c.y}, centre, r));
        for (const quarn_path_point& q : p.points) EXPECT_NEAR(ref::distance({q.x, q.y}, centre), r, 1e-9 * r);
    }

    const std::vector<point_xy> controls = {{0, 0}, {80, 200}, {-60, 90}, {300, 160}, {250, -40}, {120, 30}};
    analysis_map m;
    const uint32_t object = m.add_slider(0, controls[0], 'B', {controls.begin() + 1, controls.end()}, 0);
    const path_outcome p = slider_path(m.bind(), object, 1.0 / 256);
    // The hull by the monotone chain; a point is inside when it is on the
    // inner side of every edge.
    std::vector<ref::pt> pts;
    for (const point_xy& c : controls) pts.push_back({c.x, c.y});
    std::sort(pts.begin(), pts.end(), [](ref::pt a, ref::pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](ref::pt o, ref::pt a, ref::pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<ref::pt> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t base = hull.size();
        for (const ref::pt& q : pts) {
            while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), q) <= 0) hull.pop_back();
            hull.push_back(q);
        }
        hull.pop_back();
        std::reverse(pts.begin(), pts.end());
    }
    for (const quarn_path_point& q : p.points)
        for (size_t i = 0; i < hull.size(); ++i)
            EXPECT_GE(cross(hull[i], hull[(i + 1) % hull.size()], {q.x, q.y}), -1e-9) << q.x << "," << q.y;
}

// The slider's own head starts the path, not its first control point; a path
// without segment records is one segment through the head and every point.
TEST(AnalysisPath, ParsedSlidersStartAtTheirHead) {
    analysis_map m = analysis_map::parse(
        "osu file format v128\n[HitObjects]\n"
        "0,0,100,2,0,B|100:0|100:100,1,200\n"
        "0,0,200,2,0,L|50:50|P|100:0|50:-50|0:0,1,0\n");
    const beatmap& map = m.bind();
    ASSERT_EQ(map.hit_objects.count, 2u);
    ASSERT_EQ(map.slider_segments.count, 2u);

    const path_outcome bezier = slider_path(map, 0, 1.0 / 4096);
    ASSERT_GT(bezier.status, 2);
    EXPECT_EQ(bezier.points[0].x, 0);
    EXPECT_EQ(bezier.points[0].y, 0);
    const ref::polyline curve = ref::bezier({{0, 0}, {100, 0}, {100, 100}}, 20000);
    const ref::pt end = ref::point_at(curve, 200);
    EXPECT_NEAR(bezier.points.back().x, end.x, 0.01);
    EXPECT_NEAR(bezier.points.back().y, end.y, 0.01);

    // Lines from the head through (50,50) to (100,0), where the arc starts
    // that runs through (50,-50) back to the head: half a circle of radius 50.
    const path_outcome joined = slider_path(map, 1, 1.0 / 4096);
    ASSERT_GT(joined.status, 2);
    EXPECT_NEAR(joined.info.curve_length, 2 * std::hypot(50.0, 50.0) + std::acos(-1.0) * 50, 0.05);
    EXPECT_EQ(joined.points.back().x, 0);
    EXPECT_EQ(joined.points.back().y, 0);
    EXPECT_EQ(joined.info.flags & QUARN_PATH_SEGMENTS_DISJOINT, 0u);
}

// Degenerate and hostile sliders: a finite path and the documented choice.
TEST(AnalysisPath, DegenerateInputGivesTheDocumentedPath) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct degenerate {
        const char* name;
        point_xy head;
        std::vector<segment_def> segments;
        double length;
        bool records;
        std::vector<point_xy> expected;  // the path's points
        uint32_t flags;                  // flags that must be set
    };
    const double lim = 1048576.0;
    const std::vector<degenerate> cases = {
        {"no control points", {5, 5}, {{'B', {}}}, 0, false, {{5, 5}}, QUARN_PATH_CURVE_LENGTH},
        {"no control points, a declared length", {5, 5}, {{'B', {}}}, 80, false, {{5, 5}}, QUARN_PATH_NO_DIRECTION},
        {"one point at the head", {5, 5}, {{'L', {{5, 5}}}}, 80, false, {{5, 5}}, QUARN_PATH_NO_DIRECTION},
        {"repeated points", {0, 0}, {{'L', {{0, 0}, {10, 0}, {10, 0}, {10, 0}}}}, 0, false, {{0, 0}, {10, 0}}, 0},
        {"arc on one line", {0, 0}, {{'P', {{10, 0}, {30, 0}}}}, 0, false, {{0, 0}, {10, 0}, {30, 0}},
         QUARN_PATH_ARC_AS_LINES},
        {"arc back to its start", {0, 0}, {{'P', {{10, 10}, {0, 0}}}}, 0, false, {{0, 0}, {10, 10}, {0, 0}},
         QUARN_PATH_ARC_AS_LINES},
        {"arc of two points", {0, 0}, {{'P', {{10, 0}}}}, 0, false, {{0, 0}, {10, 0}}, QUARN_PATH_ARC_AS_BEZIER},
        {"unknown curve letter", {0, 0}, {{'Q', {{10, 0}, {10, 10}}}}, 0, false, {{0, 0}, {10, 0}, {10, 10}},
         QUARN_PATH_UNKNOWN_CURVE},
        {"b-spline of degree 1", {0, 0}, {{'B', {{10, 0}, {10, 10}}, 1}}, 0, true, {{0, 0}, {10, 0}, {10, 10}}, 0},
        {"NaN coordinates", {nan, 0}, {{'L', {{nan, nan}, {10, nan}}}}, 0, false, {{0, 0}, {10, 0}},
         QUARN_PATH_COORDINATES_CLAMPED},
        {"huge coordinates", {0, 0}, {{'L', {{inf, 0}, {-1e30f, 0}}}}, 0, false,
         {{0, 0}, {float(lim), 0}, {float(-lim), 0}}, QUARN_PATH_COORDINATES_CLAMPED},
        {"segments of one point and none", {0, 0}, {{'L', {{10, 0}}}, {'B', {{10, 0}}}, {'C', {{10, 0}, {10, 5}}}},
         0, true, {{0, 0}, {10, 0}, {10, 5}}, 0},
    };
    for (const degenerate& c : cases) {
        SCOPED_TRACE(c.name);
        analysis_map m;
        const uint32_t object = m.add_segmented_slider(0, c.head, c.segments, c.length, 1, c.records);
        const path_outcome p = slider_path(m.bind(), object);
        ASSERT_EQ(p.status, static_cast<int32_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(p.points[i].x, c.expected[i].x) << i;
            EXPECT_EQ(p.points[i].y, c.expected[i].y) << i;
        }
        EXPECT_EQ(p.info.flags & c.flags, c.flags) << std::hex << p.info.flags;
    }
}

// Declared lengths that are not a plain positive number.
TEST(AnalysisPath, DeclaredLengthOfAnyValueGivesAFinitePath) {
    struct length_case {
        double declared;
        double expected;
        uint32_t flags;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const length_case& c : {length_case{0, 30, QUARN_PATH_CURVE_LENGTH}, {-5, 30, QUARN_PATH_CURVE_LENGTH},
                                 {nan, 30, QUARN_PATH_CURVE_LENGTH}, {1e-300, 1e-300, QUARN_PATH_CUT},
                                 {inf, 16777216.0, QUARN_PATH_LENGTH_CLAMPED | QUARN_PATH_EXTENDED},
                                 {1e300, 16777216.0, QUARN_PATH_LENGTH_CLAMPED | QUARN_PATH_EXTENDED}}) {
        SCOPED_TRACE(c.declared);
        analysis_map m;
        const uint32_t object = m.add_slider(0, {0, 0}, 'L', {{30, 0}}, c.declared);
        const path_outcome p = slider_path(m.bind(), object);
        ASSERT_GT(p.status, 0);
        EXPECT_EQ(p.points.back().distance, c.expected);
        EXPECT_EQ(p.points.back().x, c.expected);
        EXPECT_EQ(p.info.flags, c.flags);
    }
}

// A Bezier piece of 1000 points at a tolerance of 1e-9: the limit on its
// chords (2^5 for that degree) bounds the work and the points, the sizing call
// gives exactly what the filling call writes, and quarn_analysis_work_size
// covers the scratch it needs.
TEST(AnalysisPath, LongBezierPiecesStayWithinTheirLimits) {
    analysis_map m;
    std::vector<point_xy> pts;
    for (int i = 1; i < 1000; ++i)
        pts.push_back({static_cast<float>(i), static_cast<float>((i * 7919) % 384 - 192)});
    const uint32_t object = m.add_slider(0, {0, 0}, 'B', pts, 0);
    const beatmap& map = m.bind();

    const path_outcome p = slider_path(map, object, 1e-9);
    ASSERT_GT(p.status, 1);
    EXPECT_LE(p.status, 33);  // 2^5 chords
    EXPECT_NE(p.info.flags & QUARN_PATH_DEPTH_LIMITED, 0u);
    EXPECT_NEAR(p.points.back().x, 999, 1e-9);

    const int32_t work_size = quarn_analysis_work_size(&map);
    std::vector<uint64_t> work(static_cast<size_t>(work_size) / 8);
    EXPECT_EQ(quarn_slider_path(&map, object, 1e-9, nullptr, 0, work.data(), static_cast<uint32_t>(work_size), nullptr),
              p.status);
    EXPECT_EQ(quarn_slider_path(&map, object, 1e-9, nullptr, 0, work.data(), 1000 * 16, nullptr),
              QUARN_ANALYSIS_ERROR_WORK);  // room for the piece's points alone
    EXPECT_EQ(quarn_slider_path(&map, object, 1e-9, nullptr, 0, nullptr, 0, nullptr), QUARN_ANALYSIS_ERROR_WORK);
    EXPECT_EQ(quarn_slider_path(&map, object, 1e-9, nullptr, 0, reinterpret_cast<uint8_t*>(work.data()) + 4,
                                static_cast<uint32_t>(work_size - 8), nullptr),
              QUARN_ANALYSIS_ERROR_WORK);
}

// Short storage gets the path's first points and nothing past its capacity.
TEST(AnalysisPath, WritesNoMoreThanItsCapacity) {
    analysis_map m;
    const uint32_t object = m.add_slider(0, {0, 0}, 'P', {{50, 50}, {100, 0}}, 0);
    const path_outcome full = slider_path(m.bind(), object);
    ASSERT_GT(full.status, 4);
    std::vector<quarn_path_point> points(6);
    std::memset(points.data(), 0xA5, points.size() * sizeof points[0]);
    EXPECT_EQ(quarn_slider_path(&m.bind(), object, QUARN_DEFAULT_TOLERANCE, points.data(), 3, nullptr, 0, nullptr),
              full.status);
    EXPECT_EQ(std::memcmp(points.data(), full.points.data(), 3 * sizeof points[0]), 0);
    for (size_t i = 3 * sizeof points[0]; i < points.size() * sizeof points[0]; ++i)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(points.data())[i], 0xA5);
}

TEST(AnalysisPath, RefusesBadArgumentsAndRecords) {
    analysis_map m;
    const uint32_t circle = m.add_object(QUARN_HIT_CIRCLE, 0);
    const uint32_t good = m.add_slider(0, {0, 0}, 'L', {{10, 0}}, 0);
    const uint32_t no_record = m.add_object(QUARN_HIT_SLIDER, 0);  // slider_index -1
    const uint32_t past_sliders = m.add_slider(0, {0, 0}, 'L', {{10, 0}}, 0);
    const uint32_t past_points = m.add_slider(0, {0, 0}, 'L', {{10, 0}}, 0);
    const uint32_t past_segments = m.add_segmented_slider(0, {0, 0}, {{'L', {{10, 0}}}, {'L', {{10, 0}, {9, 9}}}}, 0);
    const uint32_t segment_outside = m.add_segmented_slider(0, {0, 0}, {{'L', {{10, 0}}}, {'L', {{10, 0}, {9, 9}}}}, 0);
    m.objects[past_sliders].slider_index = 1000;
    m.sliders[m.objects[past_points].slider_index].first_point = 0xFFFFFFFFu;
    m.sliders[m.objects[past_segments].slider_index].segment_count = 0xFFFFFFFFu;
    m.segments[m.sliders[m.objects[segment_outside].slider_index].first_segment + 1].point_count = 7;
    const beatmap& map = m.bind();

    quarn_path_point point;
    struct error_case {
        const char* name;
        int32_t status;
        int32_t expected;
    };
    for (const error_case& c : {
             error_case{"good", quarn_slider_path(&map, good, 0, nullptr, 0, nullptr, 0, nullptr), 2},
             {"no record", quarn_slider_path(nullptr, good, 0, nullptr, 0, nullptr, 0, nullptr), QUARN_ANALYSIS_ERROR_NULL},
             {"null points with a capacity", quarn_slider_path(&map, good, 0, nullptr, 1, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_NULL},
             {"index past the objects", quarn_slider_path(&map, 99, 0, &point, 1, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_INDEX},
             {"a circle", quarn_slider_path(&map, circle, 0, &point, 1, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_NOT_SLIDER},
             {"no slider record", quarn_slider_path(&map, no_record, 0, &point, 1, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_RECORD},
             {"slider index past the sliders", quarn_slider_path(&map, past_sliders, 0, &point, 1, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_RECORD},
             {"points past the control points", quarn_slider_path(&map, past_points, 0, &point, 1, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_RECORD},
             {"segments past the segments", quarn_slider_path(&map, past_segments, 0, &point, 1, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_RECORD},
             {"segment points past the slider's",
              quarn_slider_path(&map, segment_outside, 0, &point, 1, nullptr, 0, nullptr), QUARN_ANALYSIS_ERROR_RECORD},
         }) {
        EXPECT_EQ(c.status, c.expected) << c.name;
    }
    beatmap broken = map;
    broken.control_points.data = nullptr;  // a count without storage
    EXPECT_EQ(quarn_slider_path(&broken, good, 0, &point, 1, nullptr, 0, nullptr), QUARN_ANALYSIS_ERROR_RECORD);
    broken = map;
    broken.hit_objects.count = uint64_t{1} << 31;
    EXPECT_EQ(quarn_slider_path(&broken, good, 0, &point, 1, nullptr, 0, nullptr), QUARN_ANALYSIS_ERROR_TOO_LARGE);
    EXPECT_EQ(quarn_analysis_work_size(&broken), QUARN_ANALYSIS_ERROR_TOO_LARGE);
    EXPECT_STREQ(quarn_analysis_error_text(QUARN_ANALYSIS_ERROR_WORK), "work storage too small or not aligned to 8 bytes");
    EXPECT_STREQ(quarn_analysis_error_text(12), "ok");
}

TEST(AnalysisPath, PositionsAlongThePath) {
    // An L-shaped path: 30 px right, then 40 px up.
    const std::vector<quarn_path_point> path = {{0, 0, 0}, {30, 0, 30}, {30, 40, 70}};
    struct position_case {
        double progress;
        double x, y;
    };
    for (const position_case& c : {position_case{0, 0, 0}, {0.25, 17.5, 0}, {30.0 / 70, 30, 0}, {0.5, 30, 5},
                                   {1, 30, 40}, {-3, 0, 0}, {7, 30, 40},
                                   {std::numeric_limits<double>::quiet_NaN(), 0, 0}}) {
        quarn_position at{};
        ASSERT_EQ(quarn_path_position(path.data(), 3, c.progress, &at), 0);
        EXPECT_NEAR(at.x, c.x, 1e-12) << c.progress;
        EXPECT_NEAR(at.y, c.y, 1e-12) << c.progress;
    }
    quarn_position at{};
    for (const int32_t slide : {1, 3, -4, 0}) {
        ASSERT_EQ(quarn_slide_end_position(path.data(), 3, slide, &at), 0);
        EXPECT_EQ(at.x, 30) << slide;
        EXPECT_EQ(at.y, 40) << slide;
    }
    ASSERT_EQ(quarn_slide_end_position(path.data(), 3, 2, &at), 0);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(quarn_path_position(path.data(), 0, 0.5, &at), QUARN_ANALYSIS_ERROR_INDEX);
    EXPECT_EQ(quarn_path_position(nullptr, 3, 0.5, &at), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_slide_end_position(path.data(), 3, 1, nullptr), QUARN_ANALYSIS_ERROR_NULL);
}

}  // namespace
