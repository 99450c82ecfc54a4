#pragma once

// The reference of the decoding benchmark: simdjson parsing an audio.get
// answer and reading, for every track, the fields the decoder reads (the
// texts as views into the parser, the numbers as numbers), with no records
// made. A parser of its own each time, as the program's decoding has.
#include <simdjson.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace Bench {

struct ReferenceTrack {
    std::string_view artist;
    std::string_view title;
    std::string_view url;
    int64_t id = 0;
    int64_t ownerId = 0;
    int64_t duration = 0;
};

inline std::vector<ReferenceTrack> simdjsonReference(const char *json, size_t size,
                                                     simdjson::dom::parser &parser) {
    std::vector<ReferenceTrack> tracks;
    simdjson::dom::element root;
    if (parser.parse(json, size).get(root) != simdjson::SUCCESS)
        return tracks;
    simdjson::dom::array items;
    if (root["response"]["items"].get(items) != simdjson::SUCCESS)
        return tracks;
    tracks.reserve(items.size());
    for (const simdjson::dom::element item : items) {
        ReferenceTrack track;
        for (const auto field : simdjson::dom::object(item)) {
            if (field.key == "artist")
                track.artist = field.value.get_string().value_unsafe();
            else if (field.key == "title")
                track.title = field.value.get_string().value_unsafe();
            else if (field.key == "url")
                track.url = field.value.get_string().value_unsafe();
            else if (field.key == "id")
                track.id = field.value.get_int64().value_unsafe();
            else if (field.key == "owner_id")
                track.ownerId = field.value.get_int64().value_unsafe();
            else if (field.key == "duration")
                track.duration = field.value.get_int64().value_unsafe();
        }
        tracks.push_back(track);
    }
    return tracks;
}

inline std::vector<ReferenceTrack> simdjsonReference(const char *json, size_t size) {
    simdjson::dom::parser parser;
    return simdjsonReference(json, size, parser);
}

} // namespace Bench
