// Timing in force at a moment and at every object: the rules on small
// fixtures, both functions against a plain reference on random maps, and
// slider timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "analysis_support.h"

namespace {

using namespace quarn::test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One timing point as a fixture lists it; meter and volume default to 4 and 100, the same defaults
// add_timing takes, so most fixtures give only time, beat length and kind.
struct point {
    double time, beat_length;
    bool uninherited;
    int32_t meter = 4, volume = 100;
};

// The timing expected at one time; uninherited_point and inherited_point are indices into the
// points in file order, -1 when none applies, and every field is compared exactly.
struct expectation {
    double time;
    double beat_length, velocity;
    int32_t meter, volume, uninherited_point, inherited_point;
    uint32_t flags;
};

struct rule_case {
    const char* name;
    std::vector<point> points;  // in file order
    std::vector<expectation> at;
};

// A time before every point gets both flags together, as the first case shows at -100.
constexpr uint32_t before_all = QUARN_TIMING_BEFORE_FIRST_UNINHERITED | QUARN_TIMING_BEFORE_FIRST_POINT;
constexpr uint32_t beat_replaced = QUARN_TIMING_BEAT_LENGTH_REPLACED;
constexpr uint32_t velocity_replaced = QUARN_TIMING_VELOCITY_REPLACED;

// Built once. In the first case, at 1000 the inherited point's -50 gives velocity -100 / -50 = 2
// and its volume 70, while beat length 500 still comes from point 1 at time 0. At 2000 point 0
// clears the inherited point, so velocity returns to 1. For inherited points, -5000 and -inf give
// 0.02 and 0 and are raised to 0.1, -1 gives 100 and is lowered to 10, and 50, -0.0 and NaN are
// not negative, so they are flagged and velocity stays 1.
const std::vector<rule_case>& rule_cases() {
    static const std::vector<rule_case> cases = {
        {"points out of time order",
         {{2000, 300, true, 3, 50}, {0, 500, true, 4, 60}, {1000, -50, false, 4, 70}},
         {{-100, 500, 1, 4, 60, 1, -1, before_all},
          {0, 500, 1, 4, 60, 1, -1, 0},
          {1000, 500, 2, 4, 70, 1, 2, 0},
          {1999.5, 500, 2, 4, 70, 1, 2, 0},
          {2000, 300, 1, 3, 50, 0, -1, 0},
          {1e9, 300, 1, 3, 50, 0, -1, 0}}},
        {"inherited before uninherited at one time",
         {{0, 400, true}, {1000, -50, false, 4, 70}, {1000, 250, true, 4, 80}},
         {{1000, 250, 1, 4, 80, 2, -1, 0}}},
        {"uninherited before inherited at one time",
         {{0, 400, true}, {1000, 250, true, 4, 80}, {1000, -50, false, 4, 70}},
         {{999, 400, 1, 4, 100, 0, -1, 0}, {1000, 250, 2, 4, 70, 1, 2, 0}}},
        {"equal times apply in file order",
         {{0, 400, true}, {500, -50, false, 4, 10}, {500, -200, false, 4, 20}},
         {{500, 400, 0.5, 4, 20, 0, 2, 0}}},
        {"inherited points before the first uninherited one",
         {{100, -50, false, 4, 30}, {200, 300, true, 7, 40}},
         {{50, 300, 1, 7, 30, 1, -1, before_all},
          {150, 300, 2, 7, 30, 1, 0, QUARN_TIMING_BEFORE_FIRST_UNINHERITED},
          {200, 300, 1, 7, 40, 1, -1, 0}}},
        {"no uninherited point",
         {{0, -50, false, 4, 30}},
         {{100, 1000, 2, 4, 30, -1, 0, QUARN_TIMING_NO_UNINHERITED}}},
        {"no point at all", {}, {{5, 1000, 1, 4, 100, -1, -1, QUARN_TIMING_NO_UNINHERITED}}},
        {"unusable uninherited beat lengths",
         {{0, nan, true}, {100, 0, true}, {200, -5, true}, {300, 1e-30, true}, {400, 1e300, true}, {500, inf, true}},
         {{0, 1000, 1, 4, 100, 0, -1, beat_replaced},
          {100, 1000, 1, 4, 100, 1, -1, beat_replaced},
          {200, 1000, 1, 4, 100, 2, -1, beat_replaced},
          {300, 1.0 / 1048576, 1, 4, 100, 3, -1, beat_replaced},
          {400, 2147483648.0, 1, 4, 100, 4, -1, beat_replaced},
          {500, 1000, 1, 4, 100, 5, -1, beat_replaced}}},
        {"inherited beat lengths",
         {{0, 500, true}, {100, nan, false}, {200, -1, false}, {300, -5000, false}, {400, 50, false},
          {500, -0.0, false}, {600, -66.66666666666667, false}, {700, -inf, false}},
         {{100, 500, 1, 4, 100, 0, 1, velocity_replaced},
          {200, 500, 10, 4, 100, 0, 2, 0},
          {300, 500, 0.1, 4, 100, 0, 3, 0},
          {400, 500, 1, 4, 100, 0, 4, velocity_replaced},
          {500, 500, 1, 4, 100, 0, 5, velocity_replaced},
          {600, 500, -100 / -66.66666666666667, 4, 100, 0, 6, 0},
          {700, 500, 0.1, 4, 100, 0, 7, 0}}},
        {"NaN times count as 0",
         {{nan, 300, true}, {-10, 600, true}},
         {{-5, 600, 1, 4, 100, 1, -1, 0}, {0, 300, 1, 4, 100, 0, -1, 0}, {nan, 300, 1, 4, 100, 0, -1, 0}}},
    };
    return cases;
}

// Takes the fields one by one so the same checks serve quarn_timing_state and quarn_object_timing,
// which are different types.
void expect_state(const expectation& e, double beat_length, double velocity, int32_t meter, int32_t volume,
                  int32_t uninherited_point, int32_t inherited_point, uint32_t flags) {
    EXPECT_EQ(beat_length, e.beat_length);
    EXPECT_EQ(velocity, e.velocity);
    EXPECT_EQ(meter, e.meter);
    EXPECT_EQ(volume, e.volume);
    EXPECT_EQ(uninherited_point, e.uninherited_point);
    EXPECT_EQ(inherited_point, e.inherited_point);
    EXPECT_EQ(flags, e.flags);
}

// Each rule, through both functions: quarn_timing_at at each time, and
// quarn_object_timings for circles at those times (given in reverse, so that
// the objects are out of time order too).
TEST(AnalysisTiming, FollowsTheRulesOfApplication) {
    for (const rule_case& c : rule_cases()) {
        SCOPED_TRACE(c.name);
        analysis_map m;
        for (const point& p : c.points) m.add_timing(p.time, p.beat_length, p.uninherited, p.meter, p.volume);
        // Objects are added in reverse, so expectation i belongs to object c.at.size() - 1 - i,
        // the index used below.
        for (auto e = c.at.rbegin(); e != c.at.rend(); ++e) m.add_object(QUARN_HIT_CIRCLE, e->time);
        const beatmap& map = m.bind();
        const std::vector<quarn_object_timing> timings = object_timings(map);
        for (size_t i = 0; i < c.at.size(); ++i) {
            const expectation& e = c.at[i];
            SCOPED_TRACE("at " + std::to_string(e.time));
            quarn_timing_state s{};
            // A nonzero status ends the test here, since the state would then hold nothing to
            // compare.
            ASSERT_EQ(quarn_timing_at(&map, e.time, &s), 0);
            expect_state(e, s.beat_length, s.velocity, s.meter, s.volume, s.uninherited_point, s.inherited_point,
                         s.flags);
            const quarn_object_timing& t = timings[c.at.size() - 1 - i];
            expect_state(e, t.beat_length, t.velocity, t.meter, t.volume, t.uninherited_point, t.inherited_point,
                         t.flags);
        }
    }
}

// A plain statement of the rules: sort the points by time keeping file order
// among equal times, apply them one by one up to the time.
quarn_timing_state reference_state(const std::vector<timing_point>& points, double time) {
    // NaN times order as 0 and the rest are clamped to plus or minus 4398046511104, so infinite
    // times sort at the ends rather than breaking the comparison.
    auto finite = [](double t) { return t != t ? 0.0 : std::clamp(t, -4398046511104.0, 4398046511104.0); };
    std::vector<size_t> order(points.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The sort keeps file order among equal times, which the "equal times apply in file order"
    // case needs; an unstable sort could apply -50 after -200 and give velocity 2 instead of 0.5.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return finite(points[a].time) < finite(points[b].time); });
    // NaN, zero, negative and infinite lengths become 1000 through the comma expression, which
    // sets the flag and yields 1000.0. Finite lengths outside 1/1048576 to 2147483648 are clamped
    // and flagged, so 1e-30 becomes 1/1048576.
    auto beat = [](double b, uint32_t& flags) {
        if (!(b > 0) || b == inf) return flags |= QUARN_TIMING_BEAT_LENGTH_REPLACED, 1000.0;
        if (b < 1.0 / 1048576 || b > 2147483648.0) flags |= QUARN_TIMING_BEAT_LENGTH_REPLACED;
        return std::clamp(b, 1.0 / 1048576, 2147483648.0);
    };
    quarn_timing_state s{};
    // u is the last uninherited point applied and i the last inherited one since it; any is the
    // last point of either kind, and first_u is the earliest uninherited point in time order.
    int64_t u = -1, i = -1, any = -1, first_u = -1;
    for (size_t k : order)
        if (points[k].uninherited && first_u < 0) first_u = static_cast<int64_t>(k);
    for (size_t k : order) {
        // Points at exactly the queried time still apply; only a later one stops the walk, because
        // the order is sorted.
        if (finite(points[k].time) > finite(time)) break;
        any = static_cast<int64_t>(k);
        (points[k].uninherited ? u : i) = static_cast<int64_t>(k);
        // An uninherited point clears the inherited one. An inherited point at the same time but
        // later in the file still applies after it, which gives velocity 2 at 1000 in the
        // "uninherited before inherited" case.
        if (points[k].uninherited) i = -1;
    }
    // Before the first uninherited point its beat length and meter are borrowed; with no
    // uninherited point at all, 1000 ms and meter 4 are used and index -1 is reported.
    const int64_t b = u >= 0 ? u : first_u;
    if (u < 0) s.flags |= first_u < 0 ? QUARN_TIMING_NO_UNINHERITED : QUARN_TIMING_BEFORE_FIRST_UNINHERITED;
    s.beat_length = b >= 0 ? beat(points[b].beat_length, s.flags) : 1000.0;
    s.meter = b >= 0 ? points[b].meter : 4;
    s.uninherited_point = static_cast<int32_t>(b);
    s.velocity = 1;
    if (i >= 0) {
        const double bl = points[i].beat_length;
        // For example -50 gives 2 and -5000 gives 0.02, raised to 0.1. A non-negative length
        // leaves velocity at 1 with the replaced flag.
        if (bl < 0) s.velocity = std::clamp(-100 / bl, 0.1, 10.0);
        else s.flags |= QUARN_TIMING_VELOCITY_REPLACED;
    }
    s.inherited_point = static_cast<int32_t>(i);
    // Volume and sample fields come from the last point applied of either kind; before every point
    // they come from the earliest point in time order, with BEFORE_FIRST_POINT set.
    const int64_t samples = any >= 0 ? any : (order.empty() ? -1 : static_cast<int64_t>(order[0]));
    if (any < 0 && samples >= 0) s.flags |= QUARN_TIMING_BEFORE_FIRST_POINT;
    s.volume = samples >= 0 ? points[samples].volume : 100;
    s.sample_set = samples >= 0 ? points[samples].sample_set : 0;
    s.sample_index = samples >= 0 ? points[samples].sample_index : 0;
    s.effects = samples >= 0 ? points[samples].effects : 0;
    return s;
}

// Random maps with many equal times, unsorted points and objects in and out
// of time order: both functions agree with the reference field for field.
TEST(AnalysisTiming, AgreesWithAPlainReferenceOnRandomMaps) {
    // A fixed seed makes every round repeatable, so a failure message naming a round and object
    // can be reproduced.
    std::mt19937_64 random(20261216);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
    for (int round = 0; round < 300; ++round) {
        analysis_map m;
        const int points = pick(40);
        for (int k = 0; k < points; ++k) {
            const bool uninherited = pick(3) == 0;
            // One point in ten gets a NaN beat length, and one in fifteen has its sign flipped
            // below, which gives negative uninherited and positive inherited lengths. Times fall
            // on a grid of twelve 250 ms steps, so equal times are common.
            const double beat = pick(10) == 0 ? nan : (uninherited ? 200 + pick(400) : -(10 + pick(400)));
            m.add_timing(pick(12) * 250.0, pick(15) == 0 ? -beat : beat, uninherited, 3 + pick(3), pick(101),
                         pick(4), pick(2));
            // add_timing takes no sample index, so it is set on the stored record directly.
            m.timing.back().sample_index = pick(5);
        }
        const int objects = pick(60);
        const bool in_order = pick(2) == 0;
        // Ordered objects step by 60 ms from -100; the others fall at random times from -100 to
        // 3099.
        for (int k = 0; k < objects; ++k) m.add_object(QUARN_HIT_CIRCLE, in_order ? k * 60.0 - 100 : pick(3200) - 100.0);
        const beatmap& map = m.bind();
        const std::vector<quarn_object_timing> timings = object_timings(map);
        for (int k = 0; k < objects; ++k) {
            const quarn_timing_state expected = reference_state(m.timing, m.objects[k].time);
            quarn_timing_state at{};
            ASSERT_EQ(quarn_timing_at(&map, m.objects[k].time, &at), 0);
            ASSERT_EQ(std::memcmp(&at, &expected, sizeof at), 0) << "round " << round << ", object " << k;
            // Only the first sizeof(quarn_timing_state) bytes of each object timing are compared,
            // so this relies on that record beginning with the same fields in the same layout.
            ASSERT_EQ(std::memcmp(&timings[k], &expected, sizeof expected), 0) << "round " << round << ", object " << k;
        }
    }
}

// Slider timing in a parsed file: before its first inherited point every
// slider moves at 1.6 x 100 px per beat of 378.151260504202 ms.
TEST(AnalysisTiming, TimesTheSlidersOfAFile) {
    // The point at 24220 is -50, giving velocity 2 and effects 1 to the slider at 30000. The
    // object at 5300 is type 12 ending at 7000, and the one at 31000 is type 128 with end 30500.
    analysis_map m = analysis_map::parse(
        "osu file format v14\n[Difficulty]\nSliderMultiplier:1.6\nSliderTickRate:2\n"
        "[TimingPoints]\n1520,378.151260504202,4,2,1,60,1,0\n12870,-100,4,2,1,70,0,0\n24220,-50,4,2,1,70,0,1\n"
        "[HitObjects]\n"
        "256,192,1520,5,4,0:0:0:0:\n"
        "180,300,2276,2,0,B|220:340|300:330|340:280,1,140\n"
        "320,240,3410,6,0,L|420:240,2,100\n"
        "256,192,5300,12,0,7000,0:0:0:0:\n"
        "320,240,30000,2,0,L|420:240,3,250\n"
        "64,192,31000,128,0,30500:0:0:0:0:\n");
    const std::vector<quarn_object_timing> t = object_timings(m.bind());
    ASSERT_EQ(t.size(), 6u);
    const double beat = 378.151260504202;
    struct slider_expectation {
        size_t object;
        double length, velocity;
        int32_t slides;
        uint32_t ticks;  // 80 px apart at velocity 1, 160 at 2
    };
    // The tick distance is 1.6 x 100 x velocity / tick rate 2, so 80 px at velocity 1. Thus 140 px
    // and 100 px each hold one tick, and 250 px at 160 px holds one.
    for (const slider_expectation& e : {slider_expectation{1, 140, 1, 1, 1}, {2, 100, 1, 2, 1}, {4, 250, 2, 3, 1}}) {
        const quarn_object_timing& s = t[e.object];
        // The comparison is exact, so the duration is grouped exactly as written; another grouping
        // could round differently in the last bit.
        const double duration = e.length * (beat / (1.6 * 100 * e.velocity));
        EXPECT_EQ(s.velocity, e.velocity);
        EXPECT_EQ(s.slide_length, e.length);
        EXPECT_EQ(s.slide_duration, duration);
        EXPECT_EQ(s.slides, e.slides);
        EXPECT_EQ(s.end_time, m.objects[e.object].time + e.slides * duration);
        EXPECT_EQ(s.tick_count, e.ticks);
        EXPECT_EQ(s.effects, e.object == 4 ? 1 : 0);
    }
    EXPECT_EQ(t[0].end_time, 1520);
    EXPECT_EQ(t[3].end_time, 7000);  // spinner
    EXPECT_EQ(t[5].end_time, 31000);  // a hold that would end before it starts
    // Circles, spinners and holds report no slides.
    for (size_t i : {0u, 3u, 5u}) EXPECT_EQ(t[i].slides, 0) << i;
}

// Slider timing for every value a record can hold.
TEST(AnalysisTiming, SliderTimingIsFiniteForAnyRecord) {
    struct slider_case {
        const char* name;
        double multiplier, tick_rate, length;
        int32_t repeats;
        double expected_duration;  // with a beat of 600 ms and velocity 1: length x 600 / (multiplier x 100)
        uint32_t ticks;
        uint32_t flags;
    };
    // With tick rate 2 the tick distance is 50 px. A length of exactly two distances, and one
    // within 0.04 px of it, gives one tick, while 100.1 gives two. A zero multiplier is timed as
    // 0.4 and a NaN one as 1.4, both flagged. An infinite length is timed as 16777216 px, and
    // 16777216 / 100 gives 167772 ticks.
    const std::vector<slider_case> cases = {
        {"two tick distances exactly", 1, 2, 100, 1, 600, 1, 0},
        {"a hair over two tick distances", 1, 2, 100.04, 1, 100.04 * 6, 1, 0},
        {"clearly over two tick distances", 1, 2, 100.1, 1, 100.1 * 6, 2, 0},
        {"under one tick distance", 1, 2, 49, 1, 49 * 6, 0, 0},
        {"no multiplier", 0, 1, 40, 1, 40 * (600 / (0.4 * 100)), 0, QUARN_TIMING_DIFFICULTY_REPLACED},
        {"NaN multiplier and tick rate", nan, nan, 140, 1, 140 * (600 / (1.4 * 100)), 0, QUARN_TIMING_DIFFICULTY_REPLACED},
        {"infinite length", 1, 1, inf, 1, 16777216.0 * 6, 167772, 0},
        {"no repeats", 1, 1, 100, -3, 600, 0, 0},
        {"most repeats", 1, 1, 100, std::numeric_limits<int32_t>::max(), 600, 0, 0},
    };
    for (const slider_case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis_map m;
        m.fields().slider_multiplier = c.multiplier;
        m.fields().slider_tick_rate = c.tick_rate;
        m.add_timing(0, 600, true);
        m.add_slider(1000, {0, 0}, 'L', {{100, 0}}, c.length, c.repeats);
        const quarn_object_timing t = object_timings(m.bind())[0];
        EXPECT_EQ(t.slide_duration, c.expected_duration);
        EXPECT_EQ(t.tick_count, c.ticks);
        EXPECT_EQ(t.flags, c.flags);
        // Repeat counts below 1 time as a single slide; the largest int32 is kept as it is.
        const int32_t slides = std::max(1, c.repeats);
        EXPECT_EQ(t.slides, slides);
        EXPECT_EQ(t.end_time, 1000 + slides * c.expected_duration);
    }
}

// A slider without a declared length is timed by its path's own length; one
// whose record points outside the arrays by its declared length, one without
// a record as a circle.
TEST(AnalysisTiming, SlidersWithoutADeclaredLengthOrARecord) {
    analysis_map m;
    m.add_timing(0, 500, true);
    // The three points lie on a circle of radius 50 centred at (50, 0), so the path is a half
    // circle of about 157 px. Length 0 makes the timing use that path length, with CURVE_LENGTH
    // set.
    const uint32_t curve = m.add_slider(100, {0, 0}, 'P', {{50, 50}, {100, 0}}, 0);
    const uint32_t outside = m.add_slider(200, {0, 0}, 'L', {{100, 0}}, 70);
    const uint32_t missing = m.add_object(QUARN_HIT_SLIDER, 300);
    // Ninety-nine points run past the control point array, so the record is flagged bad but still
    // timed by its declared 70 px.
    m.sliders[m.objects[outside].slider_index].point_count = 99;
    const beatmap& map = m.bind();
    const std::vector<quarn_object_timing> t = object_timings(map);

    quarn_path_info info{};
    // The sizing call gets no work storage, and curve_length must match slide_length exactly.
    ASSERT_GT(quarn_slider_path(&map, curve, QUARN_DEFAULT_TOLERANCE, nullptr, 0, nullptr, 0, &info), 0);
    EXPECT_EQ(t[curve].slide_length, info.curve_length);
    EXPECT_NEAR(t[curve].slide_length, std::acos(-1.0) * 50, 0.5);
    EXPECT_EQ(t[curve].flags, QUARN_TIMING_CURVE_LENGTH);
    // The default multiplier 1.4 from the constructor gives 140 px per beat of 500 ms.
    EXPECT_EQ(t[curve].end_time, 100 + info.curve_length * (500 / 140.0));

    EXPECT_EQ(t[outside].flags, QUARN_TIMING_BAD_SLIDER);
    EXPECT_EQ(t[outside].end_time, 200 + 70 * (500 / 140.0));
    EXPECT_EQ(t[missing].flags, QUARN_TIMING_BAD_SLIDER);
    EXPECT_EQ(t[missing].end_time, 300);
    EXPECT_EQ(t[missing].slides, 0);
}

TEST(AnalysisTiming, RefusesBadArgumentsAndWritesWithinItsCapacity) {
    analysis_map m;
    m.add_timing(100, 500, true);
    m.add_timing(0, 400, true);  // out of order: the index needs its work storage
    for (int i = 0; i < 5; ++i) m.add_object(QUARN_HIT_CIRCLE, i * 100.0);
    const beatmap& map = m.bind();
    work_storage work(map);
    // Work storage must be nonzero here, or the misaligned and too small cases below would prove
    // nothing.
    ASSERT_GT(work.bytes, 0u);

    std::vector<quarn_object_timing> out(5);
    // The 0xA5 pattern shows any byte written past the capacity of 2 given below.
    std::memset(out.data(), 0xA5, out.size() * sizeof out[0]);
    EXPECT_EQ(quarn_object_timings(&map, nullptr, 0, nullptr, 0), 5);  // sizing needs no work storage
    // The count returned is the number of objects, 5, even though only 2 fit. Objects at 0 and 100
    // get beat lengths 400 and 500 from the points sorted by time.
    EXPECT_EQ(quarn_object_timings(&map, out.data(), 2, work.data(), work.bytes), 5);
    EXPECT_EQ(out[0].beat_length, 400);
    EXPECT_EQ(out[1].beat_length, 500);
    for (size_t i = 2 * sizeof out[0]; i < out.size() * sizeof out[0]; ++i)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(out.data())[i], 0xA5);

    EXPECT_EQ(quarn_object_timings(nullptr, out.data(), 5, work.data(), work.bytes), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_object_timings(&map, nullptr, 5, work.data(), work.bytes), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_object_timings(&map, out.data(), 5, work.data(), 16), QUARN_ANALYSIS_ERROR_WORK);
    // The pointer is one byte off 8-byte alignment, and 8 bytes fewer are offered so the range
    // stays inside the storage; the misalignment alone must cause the error.
    EXPECT_EQ(quarn_object_timings(&map, out.data(), 5, reinterpret_cast<uint8_t*>(work.data()) + 1, work.bytes - 8),
              QUARN_ANALYSIS_ERROR_WORK);
    quarn_timing_state s{};
    EXPECT_EQ(quarn_timing_at(nullptr, 0, &s), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_timing_at(&map, 0, nullptr), QUARN_ANALYSIS_ERROR_NULL);
    // The copy keeps a nonzero timing count with a null array, which is refused as a bad record
    // rather than read.
    beatmap broken = map;
    broken.timing_points.data = nullptr;
    EXPECT_EQ(quarn_timing_at(&broken, 0, &s), QUARN_ANALYSIS_ERROR_RECORD);
}

}  // namespace
