// Records to and from JSON text, without nlohmann in the includer's build. Available for every
// record of records.h (each is instantiated in json_text.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/state/records/records.h"

namespace game {

// Every field, in record order.
template <class T>
std::string toJsonText(const T& record);

// Nothing when the text is not JSON, nests deeper than kMaxJsonDepth (json_depth.h) or a key
// has the wrong type; `error` then says why.
// Unknown keys are ignored and absent keys keep their defaults.
template <class T>
std::optional<T> fromJsonText(std::string_view text, std::string* error = nullptr);

}  // namespace game
