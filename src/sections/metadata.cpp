// "[Metadata]": the song's and the beatmap's names and identifiers.
//
// The eight text keys store the trimmed value as a view into the input and
// never reject, an empty value included; the bytes are neither decoded nor
// validated ("Tags" stays one unparsed text). The two identifiers are 32-bit
// integers stored sign-extended to 64 bits.
#include "engine/section_parsers.h"
#include "sections/key_value.h"

namespace quarn {

namespace {

constexpr keyed_word<key_handler> metadata_keys[] = {
    {"TitleUnicode", store_text<&beatmap::title_unicode>},
    {"Title", store_text<&beatmap::title>},
    {"ArtistUnicode", store_text<&beatmap::artist_unicode>},
    {"Artist", store_text<&beatmap::artist>},
    {"Creator", store_text<&beatmap::creator>},
    {"Version", store_text<&beatmap::version>},
    {"Source", store_text<&beatmap::source>},
    {"Tags", store_text<&beatmap::tags>},
    {"BeatmapSetID", store_int32<&beatmap::beatmap_set_id>},
    {"BeatmapID", store_int32<&beatmap::beatmap_id>},
};
constexpr auto metadata_key_table = make_keyed_table(metadata_keys);
static_assert(sizeof(metadata_key_table.buckets) / sizeof(uint64_t) == 32 && metadata_key_table.max_key_length == 13);

}  // namespace

const uint8_t* parse_metadata(const uint8_t* start, const uint8_t* end, beatmap& map) {
    return key_value_loop(start, end, map, metadata_key_table);
}

}  // namespace quarn
