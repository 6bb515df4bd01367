// Parse throughput on generated files: a full parse, and one that asks for
// "[General]" and "[Metadata]" only (the early stop skips the rest).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/corpus.h"
#include "engine/parse.h"

namespace {

struct parse_target {
    std::string text;  // followed by at least 64 zero bytes in `padded`
    std::vector<uint8_t> padded;
    std::vector<break_period> breaks = std::vector<break_period>(64);
    std::vector<uint32_t> colours = std::vector<uint32_t>(64);
    std::vector<timing_point> timing;
    std::vector<hit_object> hits;
    std::vector<slider> sliders;
    std::vector<slider_segment> segments;
    std::vector<control_point> points;
    std::vector<double> presets = std::vector<double>(16);

    explicit parse_target(const quarn::bench::corpus_shape& shape) : text(quarn::bench::generate_beatmap(shape)) {
        padded.assign(text.begin(), text.end());
        padded.resize(text.size() + QUARN_PADDING, 0);
        timing.resize(static_cast<size_t>(shape.timing_points));
        hits.resize(static_cast<size_t>(shape.hit_objects));
        sliders.resize(static_cast<size_t>(shape.hit_objects));
        segments.resize(static_cast<size_t>(shape.hit_objects) * 4);
        points.resize(static_cast<size_t>(shape.hit_objects) * 13);
    }

    void run(uint32_t flags) {
        beatmap map{};
        map.breaks = {breaks.data(), breaks.size()};
        map.combo_colours = {colours.data(), colours.size()};
        map.timing_points = {timing.data(), timing.size()};
        map.hit_objects = {hits.data(), hits.size()};
        map.sliders = {sliders.data(), sliders.size()};
        map.slider_segments = {segments.data(), segments.size()};
        map.control_points = {points.data(), points.size()};
        map.velocity_presets = {presets.data(), presets.size()};
        quarn::parse(padded.data(), text.size(), &map, flags);
        benchmark::DoNotOptimize(map);
    }
};

void parse_with_flags(benchmark::State& state, uint32_t flags) {
    quarn::bench::corpus_shape shape;
    shape.hit_objects = static_cast<int>(state.range(0));
    shape.crlf = state.range(1) != 0;
    parse_target target(shape);
    for (auto _ : state) target.run(flags);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(target.text.size()));
}

void full_parse(benchmark::State& state) { parse_with_flags(state, QUARN_PARSE_ALL); }
void general_and_metadata(benchmark::State& state) {
    parse_with_flags(state, QUARN_PARSE_GENERAL | QUARN_PARSE_METADATA);
}

}  // namespace

BENCHMARK(full_parse)->Args({300, 0})->Args({3000, 0})->Args({3000, 1});
BENCHMARK(general_and_metadata)->Args({300, 0})->Args({3000, 0});

BENCHMARK_MAIN();
