// The msgpack codec of room values, with explicit widths.
//
// Status: complete. Writes every byte as positive fixint or uint8, every int as int32, every
// double as float64 (even 0.0 and 1.0), maps with string keys in their order. Reads any integer
// encoding and tells a byte from an int by value (0..255 is a byte), because msgpack decoders
// fold widths. Rejects, without throwing, anything that is not exactly one well-formed value
// within the limits: bin and ext values, non-string or repeated map keys, integers outside the
// signed 32-bit range, cut-short input, trailing bytes, too much nesting, oversized input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/room/value/value.h"

namespace platform {

struct ValueLimits {
    std::size_t maxBytes = 65536;
    // Maps and lists; the outermost container counts as 1.
    std::size_t maxDepth = 32;
};

std::string encodeValue(const Value& value);

// The decoded value, or empty with a short reason in `error` (when given).
std::optional<Value> decodeValue(std::string_view bytes, std::string* error = nullptr,
                                 const ValueLimits& limits = {});

}  // namespace platform
