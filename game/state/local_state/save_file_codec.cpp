#include "game/state/local_state/save_file_codec.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <msgpack.hpp>

#include "game/state/local_state/save_records.h"

namespace game {

namespace {

constexpr const char* kMagic = "quorvi.save";

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds for a type whose static fields function accepts a two-argument visitor. pack and unpack
// test it after the plain types and treat whatever fails it as a list.
template <class T>
concept Record = requires(T& t) {
    T::fields(t, [](const char*, auto&) {});
};

using Packer = msgpack::packer<msgpack::sbuffer>;

template <class T>
void pack(Packer& pk, const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        pk.pack_str(static_cast<std::uint32_t>(v.size()));
        pk.pack_str_body(v.data(), static_cast<std::uint32_t>(v.size()));
    } else if constexpr (std::is_same_v<T, bool>) {
        v ? pk.pack_true() : pk.pack_false();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        pk.pack_int32(v);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        pk.pack_int64(v);
    } else if constexpr (std::is_same_v<T, float>) {
        pk.pack_float(v);
    } else if constexpr (Record<T>) {
        std::uint32_t count = 0;
        T::fields(v, [&](const char*, const auto&) { ++count; });
        pk.pack_map(count);
        T::fields(v, [&](const char* key, const auto& field) {
            pack(pk, std::string(key));
            pack(pk, field);
        });
    } else {
        pk.pack_array(static_cast<std::uint32_t>(v.size()));
        for (const auto& e : v)
            pack(pk, e);
    }
}

template <class T>
void unpack(const msgpack::object& o, T& out, const std::string& where);

template <class T>
void unpackList(const msgpack::object& o, std::vector<T>& out, const std::string& where) {
    if (o.type != msgpack::type::ARRAY) throw DecodeError(where + ": expected a list");
    out.clear();
    out.reserve(o.via.array.size);
    for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
        T item{};
        // The index joins the path, so an error in the third hero of the list starts with
        // LocalHerosData.heros[2].
        unpack(o.via.array.ptr[i], item, where + "[" + std::to_string(i) + "]");
        out.push_back(std::move(item));
    }
}

template <class T>
void unpack(const msgpack::object& o, T& out, const std::string& where) {
    using msgpack::type::object_type;
    if constexpr (std::is_same_v<T, std::string>) {
        if (o.type != object_type::STR) throw DecodeError(where + ": expected a text");
        out.assign(o.via.str.ptr, o.via.str.size);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (o.type != object_type::BOOLEAN) throw DecodeError(where + ": expected a bool");
        out = o.via.boolean;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (o.type == object_type::POSITIVE_INTEGER &&
            o.via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            out = static_cast<std::int32_t>(o.via.u64);
        } else if (o.type == object_type::NEGATIVE_INTEGER &&
                   o.via.i64 >= std::numeric_limits<std::int32_t>::min()) {
            out = static_cast<std::int32_t>(o.via.i64);
        } else {
            throw DecodeError(where + ": expected a 32-bit integer");
        }
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        // Files written while these fields were 32-bit read the same: msgpack sizes integers
        // by their value.
        if (o.type == object_type::POSITIVE_INTEGER &&
            o.via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            out = static_cast<std::int64_t>(o.via.u64);
        } else if (o.type == object_type::NEGATIVE_INTEGER) {
            out = o.via.i64;
        } else {
            throw DecodeError(where + ": expected a 64-bit integer");
        }
    } else if constexpr (std::is_same_v<T, float>) {
        // msgpack writers may store a whole float as an integer.
        if (o.type == object_type::FLOAT32 || o.type == object_type::FLOAT64) {
            out = static_cast<float>(o.via.f64);
        } else if (o.type == object_type::POSITIVE_INTEGER) {
            out = static_cast<float>(o.via.u64);
        } else if (o.type == object_type::NEGATIVE_INTEGER) {
            out = static_cast<float>(o.via.i64);
        } else {
            throw DecodeError(where + ": expected a number");
        }
    } else if constexpr (Record<T>) {
        if (o.type != object_type::MAP) throw DecodeError(where + ": expected a record");
        const auto& map = o.via.map;
        T::fields(out, [&](const char* key, auto& field) {
            std::string_view name(key);
            for (std::uint32_t i = 0; i < map.size; ++i) {
                const auto& k = map.ptr[i].key;
                if (k.type == object_type::STR &&
                    std::string_view(k.via.str.ptr, k.via.str.size) == name) {
                    unpack(map.ptr[i].val, field, where + "." + key);
                    return;
                }
            }
        });
    } else {
        unpackList(o, out, where);
    }
}

}  // namespace

template <class T>
std::string encodeSaveFile(const T& record) {
    msgpack::sbuffer buffer;
    Packer pk(buffer);
    pk.pack_array(4);
    pack(pk, std::string(kMagic));
    pack(pk, std::string(T::kTypeName));
    pack(pk, static_cast<std::int32_t>(kSaveFormatVersion));
    pack(pk, record);
    return std::string(buffer.data(), buffer.size());
}

template <class T>
std::optional<T> decodeSaveFile(std::string_view bytes, std::string* problem) {
    try {
        // Save files are small; the limits keep a damaged length field from asking for
        // gigabytes before the decoder notices the file is too short.
        msgpack::unpack_limit limits(1u << 16, 1u << 12, 1u << 20, 1u << 20, 1u << 10, 16);
        std::size_t offset = 0;
        msgpack::object_handle handle =
            msgpack::unpack(bytes.data(), bytes.size(), offset, nullptr, nullptr, limits);
        // unpack decodes one object and moves offset past it, so an offset short of the full
        // length means trailing bytes.
        if (offset != bytes.size()) throw DecodeError("bytes after the record");
        // top and part point into memory owned by handle, which must outlive the unpack calls
        // below; texts are copied out by assign.
        const msgpack::object& top = handle.get();
        if (top.type != msgpack::type::ARRAY || top.via.array.size != 4) {
            throw DecodeError("not a save file");
        }
        const msgpack::object* part = top.via.array.ptr;
        std::string magic, typeName;
        std::int32_t version = 0;
        unpack(part[0], magic, "header");
        if (magic != kMagic) throw DecodeError("not a save file");
        unpack(part[1], typeName, "header");
        if (typeName != T::kTypeName) {
            throw DecodeError("holds a " + typeName + ", not a " + T::kTypeName);
        }
        unpack(part[2], version, "header");
        // With kSaveFormatVersion at 1 only version 1 passes. Raising the constant keeps files of
        // earlier versions readable, with the fields they lack at their defaults.
        if (version < 1 || version > kSaveFormatVersion) {
            throw DecodeError("format version " + std::to_string(version) + " is not known");
        }
        T record{};
        unpack(part[3], record, T::kTypeName);
        return record;
    } catch (const std::exception& e) {
        // Also takes the decoder's own exceptions, such as the one for a file cut short. On
        // success problem is left as it was.
        if (problem) *problem = e.what();
        return std::nullopt;
    }
}

// The templates are defined here, not in the header, so each record type needs its own
// instantiation; one missing from the list would compile at the caller and fail to link.
#define QUORVI_SAVE_RECORD(T)                         \
    template std::string encodeSaveFile<T>(const T&); \
    template std::optional<T> decodeSaveFile<T>(std::string_view, std::string*);

QUORVI_SAVE_RECORD(LocalAuthData)
QUORVI_SAVE_RECORD(LocalPlayerData)
QUORVI_SAVE_RECORD(LocalHerosData)
QUORVI_SAVE_RECORD(LocalShopData)
QUORVI_SAVE_RECORD(LocalSettingData)
QUORVI_SAVE_RECORD(LocalTutorialStateData)

#undef QUORVI_SAVE_RECORD

}  // namespace game
