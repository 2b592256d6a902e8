// The byte format of a save file: one msgpack array
//   ["quorvi.save", <record type name>, <format version>, <record>]
// where a record is a msgpack map from field names to values, in field order (nested records
// likewise). Field names rather than positions let a later version add fields: a missing key
// keeps its default, an unknown key is skipped. A value of the wrong type, a truncated file or
// another record type is a decoding failure, never a crash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

inline constexpr int kSaveFormatVersion = 1;

// For the six records of save_records.h.
template <class T>
std::string encodeSaveFile(const T& record);

// Nothing, with the reason in `problem`, unless the bytes hold a T of a known version.
template <class T>
std::optional<T> decodeSaveFile(std::string_view bytes, std::string* problem = nullptr);

}  // namespace game
