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

// Reads one value straight from the bytes into a Value: no intermediate object tree, no
// allocation but the value's own. A broken stream (cut short, a forged count, the reserved
// marker, nesting beyond what is parsed at all) ends the read at once and is reported first;
// a well-formed stream with a value the room does not allow (bin, ext, a wide integer, a bad or
// repeated key, too deep) is read on to its end without building anything, so that trailing
// bytes and later breaks still take precedence over it.
class Decoder {
public:
    Decoder(std::string_view bytes, const ValueLimits& limits)
        : p_(reinterpret_cast<const unsigned char*>(bytes.data())),
          end_(p_ + bytes.size()),
          size_(bytes.size()),
          maxDepth_(limits.maxDepth) {}

    std::optional<Value> run(std::string* error) {
        Value v;
        const bool ok = read(v, 0);
        const char* why = broken_;
        if (ok && p_ != end_) why = "bytes after the value";
        if (!why) why = refused_;
        if (why) {
            if (error) *error = why;
            return std::nullopt;
        }
        return v;
    }

private:
    bool brokenBy(const char* why) {
        broken_ = why;
        return false;
    }
    void refuse(const char* why) {
        if (!refused_) refused_ = why;
    }
    bool building() const { return refused_ == nullptr; }

    bool take(std::size_t n, const unsigned char** at) {
        if (static_cast<std::size_t>(end_ - p_) < n) return brokenBy("input cut short");
        *at = p_;
        p_ += n;
        return true;
    }
    bool readUint(std::size_t width, std::uint64_t* out) {
        const unsigned char* at;
        if (!take(width, &at)) return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v = (v << 8) | at[i];
        *out = v;
        return true;
    }

    void setUnsigned(Value& out, std::uint64_t u) {
        if (u <= 0xff) {
            if (building()) out = Value(static_cast<std::uint8_t>(u));
        } else if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            if (building()) out = Value(static_cast<std::int32_t>(u));
        } else {
            refuse("integer out of the signed 32-bit range");
        }
    }
    void setSigned(Value& out, std::int64_t i) {
        if (i >= 0) return setUnsigned(out, static_cast<std::uint64_t>(i));
        if (i >= std::numeric_limits<std::int32_t>::min()) {
            if (building()) out = Value(static_cast<std::int32_t>(i));
        } else {
            refuse("integer out of the signed 32-bit range");
        }
    }

    bool readSigned(std::size_t width, Value& out) {
        std::uint64_t u;
        if (!readUint(width, &u)) return false;
        const unsigned shift = static_cast<unsigned>(64 - 8 * width);
        const auto i = static_cast<std::int64_t>(u << shift) >> shift;
        setSigned(out, i);
        return true;
    }

    bool readString(std::size_t width, std::size_t fixed, std::string_view* out) {
        std::uint64_t length = fixed;
        if (width && !readUint(width, &length)) return false;
        const unsigned char* at;
        if (!take(static_cast<std::size_t>(length), &at)) return false;
        *out = std::string_view(reinterpret_cast<const char*>(at), length);
        return true;
    }

    // bin and ext are read whole before they are refused, as a cut-short one is a broken
    // stream rather than a refused value.
    bool skipBlob(std::size_t width, std::size_t extra, const char* refusal) {
        std::uint64_t length;
        if (!readUint(width, &length)) return false;
        const unsigned char* at;
        if (!take(static_cast<std::size_t>(length) + extra, &at)) return false;
        refuse(refusal);
        return true;
    }

    // Opens a container of `count` elements at nesting `depth` (the outermost is 1).
    bool open(std::uint64_t count, std::uint64_t countLimit, std::size_t depth) {
        if (count > countLimit) return brokenBy("element count beyond the input");
        // One level beyond the limit is still read, and refused; deeper ends the read, so
        // that a stream of openers cannot run the stack down.
        if (depth > maxDepth_ + 1) return brokenBy("nested too deeply");
        if (depth > maxDepth_) refuse("nested too deeply");
        return true;
    }

    // A forged count must not reserve much before the elements show it is true.
    static constexpr std::uint64_t reserveAtMost = 256;

    bool readList(std::uint64_t count, std::size_t depth, Value& out) {
        if (!open(count, size_, depth)) return false;
        ValueList list;
        if (building()) list.reserve(static_cast<std::size_t>(std::min(count, reserveAtMost)));
        for (std::uint64_t i = 0; i < count; ++i) {
            Value e;
            if (!read(e, depth)) return false;
            if (building()) list.push_back(std::move(e));
        }
        if (building()) out = Value(std::move(list));
        return true;
    }

    static bool isStringMarker(unsigned char b) {
        return (b >= 0xa0 && b <= 0xbf) || (b >= 0xd9 && b <= 0xdb);
    }
    bool readKey(std::string_view* key) {
        const unsigned char b = *p_++;
        if (b <= 0xbf) return readString(0, b & 0x1f, key);
        return readString(std::size_t{1} << (b - 0xd9), 0, key);
    }

    bool readMap(std::uint64_t count, std::size_t depth, Value& out) {
        if (!open(count, size_ / 2, depth)) return false;
        ValueMap map;
        if (building()) map.reserve(static_cast<std::size_t>(std::min(count, reserveAtMost)));
        // Room frames have a handful of keys, which a scan over the earlier ones checks
        // fastest; a wide map is checked against a hash set so that it costs linear time.
        constexpr std::uint64_t scanUpTo = 16;
        std::unordered_set<std::string_view> seen;
        if (building() && count > scanUpTo)
            seen.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ / 2)));
        for (std::uint64_t i = 0; i < count; ++i) {
            if (p_ == end_) return brokenBy("input cut short");
            std::string_view key;
            if (!isStringMarker(*p_)) {
                refuse("map key is not a string");
                Value ignored;
                if (!read(ignored, depth)) return false;
            } else if (!readKey(&key)) {
                return false;
            } else if (building()) {
                bool repeated = false;
                if (count > scanUpTo) {
                    repeated = !seen.insert(key).second;
                } else {
                    for (const auto& entry : map)
                        if (entry.first == key) {
                            repeated = true;
                            break;
                        }
                }
                if (repeated) refuse("repeated map key");
            }
            Value e;
            if (!read(e, depth)) return false;
            if (building()) map.appendNew(std::string(key), std::move(e));
        }
        if (building()) out = Value(std::move(map));
        return true;
    }

    // One value; `depth` is the nesting of the container holding it (0 at the top).
    bool read(Value& out, std::size_t depth) {
        if (p_ == end_) return brokenBy("input cut short");
        const unsigned char b = *p_++;
        if (b <= 0x7f) {
            if (building()) out = Value(static_cast<std::uint8_t>(b));
            return true;
        }
        if (b >= 0xe0) {
            setSigned(out, static_cast<std::int8_t>(b));
            return true;
        }
        if (b <= 0x8f) return readMap(b & 0x0f, depth + 1, out);
        if (b <= 0x9f) return readList(b & 0x0f, depth + 1, out);
        if (b <= 0xbf || (b >= 0xd9 && b <= 0xdb)) {
            std::string_view s;
            if (!readString(b <= 0xbf ? 0 : std::size_t{1} << (b - 0xd9), b & 0x1f, &s))
                return false;
            if (building()) out = Value(std::string(s));
            return true;
        }
        std::uint64_t u;
        switch (b) {
            case 0xc0:
                if (building()) out = Value();
                return true;
            case 0xc1:
                return brokenBy("malformed msgpack: parse error");
            case 0xc2:
            case 0xc3:
                if (building()) out = Value(b == 0xc3);
                return true;
            case 0xc4:
            case 0xc5:
            case 0xc6:
                return skipBlob(std::size_t{1} << (b - 0xc4), 0, "bin values are not allowed");
            case 0xc7:
            case 0xc8:
            case 0xc9:
                return skipBlob(std::size_t{1} << (b - 0xc7), 1, "ext values are not allowed");
            case 0xca: {
                if (!readUint(4, &u)) return false;
                const float f = std::bit_cast<float>(static_cast<std::uint32_t>(u));
                if (building()) out = Value(static_cast<double>(f));
                return true;
            }
            case 0xcb:
                if (!readUint(8, &u)) return false;
                if (building()) out = Value(std::bit_cast<double>(u));
                return true;
            case 0xcc:
            case 0xcd:
            case 0xce:
            case 0xcf:
                if (!readUint(std::size_t{1} << (b - 0xcc), &u)) return false;
                setUnsigned(out, u);
                return true;
            case 0xd0:
            case 0xd1:
            case 0xd2:
            case 0xd3:
                return readSigned(std::size_t{1} << (b - 0xd0), out);
            case 0xd4:
            case 0xd5:
            case 0xd6:
            case 0xd7:
            case 0xd8: {
                const unsigned char* at;
                if (!take(1 + (std::size_t{1} << (b - 0xd4)), &at)) return false;
                refuse("ext values are not allowed");
                return true;
            }
            case 0xdc:
            case 0xdd:
                if (!readUint(b == 0xdc ? 2 : 4, &u)) return false;
                return readList(u, depth + 1, out);
            default:  // 0xde, 0xdf
                if (!readUint(b == 0xde ? 2 : 4, &u)) return false;
                return readMap(u, depth + 1, out);
        }
    }

    const unsigned char* p_;
    const unsigned char* end_;
    std::size_t size_;
    std::size_t maxDepth_;
    const char* broken_ = nullptr;
    const char* refused_ = nullptr;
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
    auto failWith = [error](const char* why) -> std::optional<Value> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.empty()) return failWith("empty input");
    if (bytes.size() > limits.maxBytes) return failWith("input too large");
    return Decoder(bytes, limits).run(error);
}

}  // namespace platform
