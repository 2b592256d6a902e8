// The value of a room message: what one msgpack value on the room protocol can be.
//
// Status: complete. Keeps the wire type exactly (bool, unsigned 8-bit, signed 32-bit, 64-bit
// float, string, list, ordered map, nil), because peers tell a byte from a double from a
// number string by type. Readers are soft: they return an empty optional (or a null pointer)
// for a missing entry or another type, never throw. No codec here; see value_codec.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Value;
using ValueList = std::vector<Value>;

// A string-keyed map that keeps insertion order, because the sent maps' key order is part of
// the contract with the server. Lookups are linear: room messages have a handful of keys, and
// a reader looks up only the few it knows.
class ValueMap {
public:
    using Entry = std::pair<std::string, Value>;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key in place (keeping its position), else appends.
    ValueMap& set(std::string key, Value value);
    // Appends without looking for the key: for a caller that already knows it is new (the
    // decoder checks every key against a hash set, so a wide map costs linear time).
    void appendNew(std::string key, Value value);
    void reserve(std::size_t n);
    const Value* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    bool erase(std::string_view key);

    std::size_t size() const;
    bool empty() const;
    const std::vector<Entry>& entries() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    // Typed readers of one entry; empty when the key is missing or of another type.
    std::optional<bool> boolAt(std::string_view key) const;
    std::optional<std::uint8_t> byteAt(std::string_view key) const;
    std::optional<std::int32_t> intAt(std::string_view key) const;
    std::optional<double> doubleAt(std::string_view key) const;
    const std::string* stringAt(std::string_view key) const;
    std::optional<std::int32_t> numberStringAt(std::string_view key) const;
    // The same for the amounts that may pass 32 bits (gold, gems, experience).
    std::optional<std::int64_t> numberString64At(std::string_view key) const;
    const ValueList* listAt(std::string_view key) const;
    const ValueMap* mapAt(std::string_view key) const;

    friend bool operator==(const ValueMap& a, const ValueMap& b);

private:
    std::vector<Entry> entries_;
};

class Value {
public:
    enum class Kind : std::uint8_t { Nil, Bool, Byte, Int, Double, String, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(std::uint8_t b) : v_(b) {}
    Value(std::int32_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(ValueList list) : v_(std::move(list)) {}
    Value(ValueMap map) : v_(std::move(map)) {}
    // Wider integers have no wire type of their own; narrowing must be the caller's choice.
    Value(std::int64_t) = delete;
    Value(std::uint32_t) = delete;
    Value(std::uint64_t) = delete;

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNil() const { return kind() == Kind::Nil; }

    std::optional<bool> asBool() const;
    // Only an unsigned 8-bit value.
    std::optional<std::uint8_t> asByte() const;
    // A signed 32-bit value, or a byte widened: decoders fold integer widths, so a small int
    // sent by a peer arrives as a byte.
    std::optional<std::int32_t> asInt() const;
    // Only a double: an integer where a double belongs is a wrong type.
    std::optional<double> asDouble() const;
    const std::string* asString() const;
    // A string holding a decimal integer in the signed 32-bit range.
    std::optional<std::int32_t> asNumberString() const;
    const ValueList* asList() const;
    const ValueMap* asMap() const;

    // A readable rendering for logs and test failures (JSON-like, with type suffixes).
    std::string debugString() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::uint8_t, std::int32_t, double, std::string, ValueList,
                 ValueMap>
        v_;
};

// Defined here, where Value is complete: some compilers instantiate the entries' type eagerly.
inline std::size_t ValueMap::size() const {
    return entries_.size();
}
inline bool ValueMap::empty() const {
    return entries_.empty();
}
inline const std::vector<ValueMap::Entry>& ValueMap::entries() const {
    return entries_;
}
inline std::vector<ValueMap::Entry>::const_iterator ValueMap::begin() const {
    return entries_.begin();
}
inline std::vector<ValueMap::Entry>::const_iterator ValueMap::end() const {
    return entries_.end();
}

// Parses "-12", "0", "2147483647": an optional '-' and decimal digits, nothing else.
std::optional<std::int32_t> parseNumberString(std::string_view text);
// The same within the signed 64-bit range.
std::optional<std::int64_t> parseNumberString64(std::string_view text);

const char* kindName(Value::Kind kind);

// For GoogleTest failure messages.
void PrintTo(const Value& value, std::ostream* os);

}  // namespace platform
