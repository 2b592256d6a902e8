// JSON mapping of every wire record, for code that builds or reads nlohmann::json itself (the
// local server, the request builder). Everyone else uses json_text.h and never sees nlohmann.
//
// Reading follows the web API's rule: keys a record lacks are ignored, absent keys (and null)
// keep the field's default. A key of the wrong JSON type, or a number that does not fit its
// field (32 or 64 bits), is a RecordFormatError: a reply that lies about its shape is not
// half-used. Writing emits every field in record order.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/state/records/records.h"

namespace game {

struct RecordFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
concept WireRecord = requires(T& t) {
    T::fields(t, [](const char*, auto&) {});
};

namespace records_json_detail {

template <class J>
concept Json = nlohmann::detail::is_basic_json<J>::value;

template <Json J>
void read(const J& j, std::string& out, const std::string& where) {
    if (!j.is_string()) throw RecordFormatError(where + ": expected a string");
    out = j.template get_ref<const typename J::string_t&>();
}

// Whole numbers of either width: a number outside the field's range is refused, never wrapped.
template <Json J, class Int>
requires(std::is_same_v<Int, std::int32_t> ||
         std::is_same_v<Int, std::int64_t>) void read(const J& j, Int& out,
                                                      const std::string& where) {
    constexpr auto lo = std::numeric_limits<Int>::min();
    constexpr auto hi = std::numeric_limits<Int>::max();
    constexpr const char* expected =
        sizeof(Int) == 4 ? ": expected a 32-bit integer" : ": expected a 64-bit integer";
    if (j.is_number_unsigned()) {
        auto v = j.template get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(hi)) throw RecordFormatError(where + ": out of range");
        out = static_cast<Int>(v);
    } else if (j.is_number_integer()) {
        auto v = j.template get<std::int64_t>();
        if (v < lo || v > hi) throw RecordFormatError(where + ": out of range");
        out = static_cast<Int>(v);
    } else if (j.is_number_float()) {
        // Some servers write whole numbers as 3.0; a fraction is a different field. 2^63 itself
        // is a double but not an int64, hence the strict upper bound.
        double v = j.template get<double>();
        if (!(v >= static_cast<double>(lo) && v < -static_cast<double>(lo)) ||
            (sizeof(Int) == 4 && v > static_cast<double>(hi)) || std::trunc(v) != v) {
            throw RecordFormatError(where + expected);
        }
        out = static_cast<Int>(v);
    } else {
        throw RecordFormatError(where + ": expected a number");
    }
}

template <Json J>
void read(const J& j, float& out, const std::string& where) {
    if (!j.is_number()) throw RecordFormatError(where + ": expected a number");
    out = static_cast<float>(j.template get<double>());
}

template <Json J>
void read(const J& j, bool& out, const std::string& where) {
    if (!j.is_boolean()) throw RecordFormatError(where + ": expected true or false");
    out = j.template get<bool>();
}

// Text lists also carry untyped lists (MatchFinishedResponse.newHeros): a non-text element is
// kept as its JSON text.
template <Json J>
void read(const J& j, std::vector<std::string>& out, const std::string& where) {
    if (!j.is_array()) throw RecordFormatError(where + ": expected a list");
    out.clear();
    for (const auto& e : j)
        out.push_back(e.is_string() ? e.template get<std::string>() : e.dump());
}

template <Json J, class T>
void read(const J& j, std::vector<T>& out, const std::string& where);

template <Json J, WireRecord T>
void read(const J& j, T& out, const std::string& where) {
    if (!j.is_object())
        throw RecordFormatError((where.empty() ? "reply" : where) + ": expected an object");
    T::fields(out, [&](const char* key, auto& field) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return;
        read(*it, field, where.empty() ? std::string(key) : where + "." + key);
    });
}

template <Json J, class T>
void read(const J& j, std::vector<T>& out, const std::string& where) {
    if (!j.is_array()) throw RecordFormatError(where + ": expected a list");
    out.clear();
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        T item{};
        read(j[i], item, where + "[" + std::to_string(i) + "]");
        out.push_back(std::move(item));
    }
}

// The shortest decimal that reads back as the same float, so 0.99f goes out as 0.99 and not
// as the double 0.9900000095367432.
inline double floatForJson(float v) {
    if (!std::isfinite(v)) return 0.0;
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

template <Json J, class T>
J write(const T& v) {
    if constexpr (std::is_same_v<T, float>) {
        return J(floatForJson(v));
    } else if constexpr (WireRecord<T>) {
        J j = J::object();
        T::fields(v, [&](const char* key, const auto& field) { j[key] = write<J>(field); });
        return j;
    } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>) {
        J j = J::array();
        for (const auto& e : v)
            j.push_back(write<J>(e));
        return j;
    } else {
        return J(v);
    }
}

}  // namespace records_json_detail

// Found by nlohmann through argument-dependent lookup: `json j = player;`, `j.get<Hero>()`.
template <records_json_detail::Json J, WireRecord T>
void to_json(J& j, const T& record) {
    j = records_json_detail::write<J>(record);
}

template <records_json_detail::Json J, WireRecord T>
void from_json(const J& j, T& record) {
    record = T{};
    records_json_detail::read(j, record, std::string());
}

}  // namespace game
