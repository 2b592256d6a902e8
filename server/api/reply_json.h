#pragma once
// A reply record written straight to JSON text, byte for byte what nlohmann's ordered_json
// would dump for it (records_json.h), without building the tree of nodes first: the reply of
// every read is written this way, and building the tree cost more than the query behind it.
// Strings that are not UTF-8 throw, as dump() does.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "game/state/records/records_json.h"

namespace server {
namespace reply_json_detail {

void appendString(std::string& out, std::string_view text);
void appendFloat(std::string& out, float value);
void appendInteger(std::string& out, std::int64_t value);

template <class T>
void append(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, float>) {
        appendFloat(out, value);
    } else if constexpr (std::is_integral_v<T>) {
        appendInteger(out, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        appendString(out, value);
    } else if constexpr (game::WireRecord<T>) {
        out += '{';
        bool first = true;
        T::fields(value, [&](const char* key, const auto& field) {
            if (!first) out += ',';
            first = false;
            appendString(out, key);
            out += ':';
            append(out, field);
        });
        out += '}';
    } else {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ',';
            first = false;
            append(out, item);
        }
        out += ']';
    }
}

}  // namespace reply_json_detail

template <game::WireRecord T>
std::string replyJsonText(const T& record) {
    std::string out;
    out.reserve(512);
    reply_json_detail::append(out, record);
    return out;
}

}  // namespace server
