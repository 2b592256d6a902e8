/*
 * Builds, looks up, compares and prints the typed values of a room message. A map is a vector of
 * pairs searched from the front, so insertion order survives into comparison and output. The typed
 * map readers find an entry and then ask the value for one type, so a missing key and a wrong type
 * give the same empty result. Numbers carried as strings pass through one strict decimal parser,
 * and the debug text comes from a recursive walk over the value.
 */
#include "platform/room/value/value.h"

#include <charconv>
#include <cstdio>
#include <ostream>

namespace platform {

// Going through set() settles duplicates: {a:1, b:2, a:3} becomes {a:3, b:2}, with the last value
// in the first position.
ValueMap::ValueMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries)
        set(e.first, e.second);
}

ValueMap& ValueMap::set(std::string key, Value value) {
    for (auto& e : entries_) {
        if (e.first == key) {
            e.second = std::move(value);
            return *this;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
    return *this;
}

// The key must be new. A duplicate would be stored as a second entry that find() never reaches,
// though it still counts in size(), comparison and output.
void ValueMap::appendNew(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
}

void ValueMap::reserve(std::size_t n) {
    entries_.reserve(n);
}

// The pointer refers into the vector, so it is good only until the map is next changed: an append
// may reallocate and an erase shifts entries.
const Value* ValueMap::find(std::string_view key) const {
    for (const auto& e : entries_) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

bool ValueMap::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            // Later entries move down one place, keeping their order. Returning at once also
            // avoids using the invalidated iterator.
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<bool> ValueMap::boolAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asBool() : std::nullopt;
}

std::optional<std::uint8_t> ValueMap::byteAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asByte() : std::nullopt;
}

// Also accepts a byte entry, because asInt() widens it; byteAt() does not accept an int in return.
std::optional<std::int32_t> ValueMap::intAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asInt() : std::nullopt;
}

std::optional<double> ValueMap::doubleAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asDouble() : std::nullopt;
}

const std::string* ValueMap::stringAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asString() : nullptr;
}

std::optional<std::int32_t> ValueMap::numberStringAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asNumberString() : std::nullopt;
}

std::optional<std::int64_t> ValueMap::numberString64At(std::string_view key) const {
    const Value* v = find(key);
    const std::string* s = v ? v->asString() : nullptr;
    // Parses the string directly, as Value itself has only the 32-bit number-string reader.
    return s ? parseNumberString64(*s) : std::nullopt;
}

const ValueList* ValueMap::listAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asList() : nullptr;
}

const ValueMap* ValueMap::mapAt(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asMap() : nullptr;
}

// Order counts: {a:1, b:2} and {b:2, a:1} are not equal.
bool operator==(const ValueMap& a, const ValueMap& b) {
    return a.entries_ == b.entries_;
}

std::optional<bool> Value::asBool() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<std::uint8_t> Value::asByte() const {
    if (const auto* b = std::get_if<std::uint8_t>(&v_)) return *b;
    return std::nullopt;
}

std::optional<std::int32_t> Value::asInt() const {
    if (const auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    // Every byte fits, so 200 as a byte reads as 200. The stored type stays a byte.
    if (const auto* b = std::get_if<std::uint8_t>(&v_)) return static_cast<std::int32_t>(*b);
    return std::nullopt;
}

std::optional<double> Value::asDouble() const {
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

const std::string* Value::asString() const {
    return std::get_if<std::string>(&v_);
}

std::optional<std::int32_t> Value::asNumberString() const {
    const std::string* s = asString();
    return s ? parseNumberString(*s) : std::nullopt;
}

const ValueList* Value::asList() const {
    return std::get_if<ValueList>(&v_);
}

const ValueMap* Value::asMap() const {
    return std::get_if<ValueMap>(&v_);
}

// Both type and content must match. A byte 5 differs from an int 5, even though asInt() gives 5
// for both.
bool operator==(const Value& a, const Value& b) {
    return a.v_ == b.v_;
}

namespace {

// Accepts the whole text or nothing. "007" gives 7 and "-0" gives 0, while "", "-", "+5", " 5" and
// "5x" give an empty result.
template <class Int>
std::optional<Int> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t digitsFrom = text.front() == '-' ? 1 : 0;
    if (digitsFrom == text.size()) return std::nullopt;
    for (std::size_t i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    Int out = 0;
    // Parsing starts at the sign, not after it, so the lowest value works: "-2147483648" fits 32
    // bits. "2147483648" does not, and comes back as a range error rather than wrapping.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::int32_t> parseNumberString(std::string_view text) {
    return parseDecimal<std::int32_t>(text);
}

std::optional<std::int64_t> parseNumberString64(std::string_view text) {
    return parseDecimal<std::int64_t>(text);
}

const char* kindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Nil:
            return "nil";
        case Value::Kind::Bool:
            return "bool";
        case Value::Kind::Byte:
            return "byte";
        case Value::Kind::Int:
            return "int";
        case Value::Kind::Double:
            return "double";
        case Value::Kind::String:
            return "string";
        case Value::Kind::List:
            return "list";
        case Value::Kind::Map:
            return "map";
    }
    // Reached only by a number outside the enum, for instance from a cast.
    return "?";
}

namespace {

void appendQuoted(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Appends to one shared string and calls itself for nested values, so stack use grows with nesting
// depth. A map holding byte 1 and a list prints as {"a":1u8,"b":[true,nil]}. The readers are
// dereferenced unchecked because kind() has already established the type.
void render(std::string& out, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Nil:
            out += "nil";
            break;
        case Value::Kind::Bool:
            out += *v.asBool() ? "true" : "false";
            break;
        case Value::Kind::Byte:
            out += std::to_string(*v.asByte()) + "u8";
            break;
        case Value::Kind::Int:
            out += std::to_string(*v.asInt()) + "i32";
            break;
        case Value::Kind::Double: {
            char buf[40];
            // Seventeen significant digits tell any two different finite doubles apart, so 0.1
            // prints as 0.10000000000000001f64.
            std::snprintf(buf, sizeof buf, "%.17gf64", *v.asDouble());
            out += buf;
            break;
        }
        case Value::Kind::String:
            appendQuoted(out, *v.asString());
            break;
        case Value::Kind::List: {
            out += '[';
            bool first = true;
            for (const auto& e : *v.asList()) {
                if (!first) out += ',';
                first = false;
                render(out, e);
            }
            out += ']';
            break;
        }
        case Value::Kind::Map: {
            out += '{';
            bool first = true;
            for (const auto& [k, e] : *v.asMap()) {
                if (!first) out += ',';
                first = false;
                appendQuoted(out, k);
                out += ':';
                render(out, e);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

std::string Value::debugString() const {
    std::string out;
    render(out, *this);
    return out;
}

void PrintTo(const Value& value, std::ostream* os) {
    *os << value.debugString();
}

}  // namespace platform
