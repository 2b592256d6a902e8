// Any file content must give a record or no record, and a record must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/state/local_state/save_file_codec.h"
#include "game/state/local_state/save_records.h"

namespace {
template <class T>
void check(std::string_view bytes) {
    if (auto record = game::decodeSaveFile<T>(bytes)) {
        auto again = game::decodeSaveFile<T>(game::encodeSaveFile(*record));
        if (!again) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check<game::LocalPlayerData>(bytes);
    check<game::LocalShopData>(bytes);
    check<game::LocalAuthData>(bytes);
    return 0;
}
