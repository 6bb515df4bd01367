/* A C host: loads the library with dlopen, takes the descriptor from its one
 * export, parses the example file and checks a few fields of the record.
 * usage: quarn_c_host LIBRARY FILE */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quarn_engine.h"

/* Capacity given to each of the eight static output arrays below; every out_array pairs one of
   them with this count. */
#define CAPACITY 4096

/* Prints the label to stderr only when ok is zero and returns ok unchanged, so callers can return
   early on it or fold it into a running result with &=. */
static int check(int ok, const char *what) {
    if (!ok) fprintf(stderr, "c_host: %s\n", what);
    return ok;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY FILE\n", argv[0]);
        return 2;
    }
    /* RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with a
       dlerror message instead of at a later call. */
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    typedef const engine_descriptor *(*entry_fn)(void);
    entry_fn entry;
    *(void **)(&entry) = dlsym(library, "quarn_engine_v2");
    if (!check(entry != NULL, "quarn_engine_v2 not found")) return 1;
    const engine_descriptor *engine = entry();
    /* Calling the entry a second time requires it to hand back one fixed descriptor address. */
    if (!check(engine == entry(), "descriptor address changes between calls")) return 1;
    if (!check(engine->interface_version == QUARN_INTERFACE_VERSION, "unexpected interface version")) return 1;

    FILE *file = fopen(argv[2], "rb");
    if (!check(file != NULL, "cannot open the example file")) return 1;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    uint8_t *input = calloc((size_t)size + QUARN_PADDING, 1); /* padding zeroed */
    if (fread(input, 1, (size_t)size, file) != (size_t)size) return 1;
    fclose(file);

    /* Static storage keeps these arrays of CAPACITY elements each off the stack. */
    static break_period breaks[CAPACITY];
    static uint32_t colours[CAPACITY];
    static timing_point timing[CAPACITY];
    static hit_object hits[CAPACITY];
    static slider sliders[CAPACITY];
    static slider_segment segments[CAPACITY];
    static control_point points[CAPACITY];
    static double presets[CAPACITY];

    beatmap map;
    /* Zeroing first leaves every field not set below at zero; format_version is preset to 14 and
       then checked after the parse. */
    memset(&map, 0, sizeof map);
    map.format_version = 14;
    map.breaks = (out_array){breaks, CAPACITY};
    map.combo_colours = (out_array){colours, CAPACITY};
    map.timing_points = (out_array){timing, CAPACITY};
    map.hit_objects = (out_array){hits, CAPACITY};
    map.sliders = (out_array){sliders, CAPACITY};
    map.slider_segments = (out_array){segments, CAPACITY};
    map.control_points = (out_array){points, CAPACITY};
    map.velocity_presets = (out_array){presets, CAPACITY};

    /* Success is judged only from the fields checked below. */
    engine->parse(input, (uint64_t)size, &map, QUARN_PARSE_ALL);

    /* Each check runs even after an earlier one fails, so every mismatched field is reported. */
    int ok = 1;
    ok &= check(map.format_version == 14, "format_version");
    ok &= check(map.title.length == 14 && memcmp(map.title.data, "Harbour Lights", 14) == 0, "title");
    ok &= check(map.approach_rate == 9.0, "approach_rate");
    ok &= check(map.breaks.count == 1 && breaks[0].start == 24900.0, "breaks");
    ok &= check(map.combo_colours.count == 4 && colours[0] == 0xFFBA5Eu, "combo_colours");
    ok &= check(map.timing_points.count == 5, "timing_points");
    ok &= check(map.hit_objects.count == 11 && map.sliders.count == 4, "hit_objects and sliders");
    ok &= check(map.invalid_line_count == 0, "invalid_line_count");
    printf("c_host: format v%d, %llu timing points, %llu hit objects\n", (int)map.format_version,
           (unsigned long long)map.timing_points.count, (unsigned long long)map.hit_objects.count);
    free(input);
    dlclose(library);
    /* The exit status is 0 only when all checks pass, 1 on any failure and 2 on wrong usage. */
    return ok ? 0 : 1;
}
