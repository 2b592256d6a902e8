#include "platform/room/value/value_codec.h"

#include <bit>
#include <cstring>
#include <limits>
#include <msgpack.hpp>
#include <unordered_set>

namespace platform {

namespace {

// msgpack's packer needs a stream with write(); a std::string is the frame we hand on.
struct StringSink {
    std::string& out;
    void write(const char* data, std::size_t size) { out.append(data, size); }
};

using Packer = msgpack::packer<StringSink>;

// pack_double writes a whole double as an integer, which would turn a rope at 0.0 into an int
// on the wire; write the float64 marker and the big-endian bits ourselves.
void writeFloat64(StringSink& sink, double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    char buf[9];
    buf[0] = static_cast<char>(0xcb);
    for (int i = 0; i < 8; ++i)
        buf[1 + i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xff);
    sink.write(buf, sizeof buf);
}

void packString(Packer& pk, const std::string& s) {
    pk.pack_str(static_cast<std::uint32_t>(s.size()));
    pk.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}

void encodeInto(Packer& pk, StringSink& sink, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Nil:
            pk.pack_nil();
            break;
        case Value::Kind::Bool:
            *v.asBool() ? pk.pack_true() : pk.pack_false();
            break;
        case Value::Kind::Byte:
            pk.pack_uint8(*v.asByte());
            break;
        case Value::Kind::Int:
            pk.pack_fix_int32(*v.asInt());
            break;
        case Value::Kind::Double:
            writeFloat64(sink, *v.asDouble());
            break;
        case Value::Kind::String:
            packString(pk, *v.asString());
            break;
        case Value::Kind::List: {
            const ValueList& list = *v.asList();
            pk.pack_array(static_cast<std::uint32_t>(list.size()));
            for (const auto& e : list)
                encodeInto(pk, sink, e);
            break;
        }
        case Value::Kind::Map: {
            const ValueMap& map = *v.asMap();
            pk.pack_map(static_cast<std::uint32_t>(map.size()));
            for (const auto& [key, e] : map) {
                packString(pk, key);
                encodeInto(pk, sink, e);
            }
            break;
        }
    }
}

struct Converter {
    std::size_t maxDepth;
    std::string reason;

    std::optional<Value> fail(std::string why) {
        reason = std::move(why);
        return std::nullopt;
    }

    std::optional<Value> convert(const msgpack::object& o, std::size_t depth) {
        switch (o.type) {
            case msgpack::type::NIL:
                return Value();
            case msgpack::type::BOOLEAN:
                return Value(o.via.boolean);
            case msgpack::type::POSITIVE_INTEGER:
                if (o.via.u64 <= 0xff) return Value(static_cast<std::uint8_t>(o.via.u64));
                if (o.via.u64 <=
                    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                    return Value(static_cast<std::int32_t>(o.via.u64));
                return fail("integer out of the signed 32-bit range");
            case msgpack::type::NEGATIVE_INTEGER:
                if (o.via.i64 >= std::numeric_limits<std::int32_t>::min())
                    return Value(static_cast<std::int32_t>(o.via.i64));
                return fail("integer out of the signed 32-bit range");
            case msgpack::type::FLOAT32:
            case msgpack::type::FLOAT64:
                return Value(o.via.f64);
            case msgpack::type::STR:
                return Value(std::string(o.via.str.ptr, o.via.str.size));
            case msgpack::type::ARRAY: {
                if (depth + 1 > maxDepth) return fail("nested too deeply");
                ValueList list;
                list.reserve(o.via.array.size);
                for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
                    auto e = convert(o.via.array.ptr[i], depth + 1);
                    if (!e) return std::nullopt;
                    list.push_back(std::move(*e));
                }
                return Value(std::move(list));
            }
            case msgpack::type::MAP: {
                if (depth + 1 > maxDepth) return fail("nested too deeply");
                ValueMap map;
                map.reserve(o.via.map.size);
                std::unordered_set<std::string_view> seen;
                seen.reserve(o.via.map.size);
                for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
                    const auto& kv = o.via.map.ptr[i];
                    if (kv.key.type != msgpack::type::STR) return fail("map key is not a string");
                    std::string_view key(kv.key.via.str.ptr, kv.key.via.str.size);
                    if (!seen.insert(key).second) return fail("repeated map key");
                    auto e = convert(kv.val, depth + 1);
                    if (!e) return std::nullopt;
                    map.appendNew(std::string(key), std::move(*e));
                }
                return Value(std::move(map));
            }
            case msgpack::type::BIN:
                return fail("bin values are not allowed");
            case msgpack::type::EXT:
                return fail("ext values are not allowed");
        }
        return fail("unknown msgpack type");
    }
};

}  // namespace

std::string encodeValue(const Value& value) {
    std::string out;
    StringSink sink{out};
    Packer pk(sink);
    encodeInto(pk, sink, value);
    return out;
}

std::optional<Value> decodeValue(std::string_view bytes, std::string* error,
                                 const ValueLimits& limits) {
    auto failWith = [error](std::string why) -> std::optional<Value> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (bytes.empty()) return failWith("empty input");
    if (bytes.size() > limits.maxBytes) return failWith("input too large");

    // Every element takes at least one byte, so no count may exceed the input's size; this
    // stops a forged header from reserving gigabytes. One extra level lets the converter
    // report depth itself.
    const std::size_t n = bytes.size();
    const msgpack::unpack_limit unpackLimit(n, n / 2, n, n, n, limits.maxDepth + 1);
    msgpack::object_handle handle;
    std::size_t offset = 0;
    try {
        handle = msgpack::unpack(bytes.data(), bytes.size(), offset, nullptr, nullptr, unpackLimit);
    } catch (const msgpack::insufficient_bytes&) {
        return failWith("input cut short");
    } catch (const msgpack::depth_size_overflow&) {
        return failWith("nested too deeply");
    } catch (const msgpack::size_overflow&) {
        return failWith("element count beyond the input");
    } catch (const std::exception& e) {
        return failWith(std::string("malformed msgpack: ") + e.what());
    }
    if (offset != bytes.size()) return failWith("bytes after the value");

    Converter converter{limits.maxDepth, {}};
    auto value = converter.convert(handle.get(), 0);
    if (!value) return failWith(converter.reason);
    return value;
}

}  // namespace platform
