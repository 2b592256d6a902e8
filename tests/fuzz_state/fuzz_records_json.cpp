// Any reply text must give a record or a clean refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/state/records/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)game::fromJsonText<game::ShopResponse>(text);
    (void)game::fromJsonText<game::MatchFinishedResponse>(text);
    if (auto ranking = game::fromJsonText<game::GetRankingResponse>(text)) {
        (void)game::toJsonText(*ranking);
    }
    return 0;
}
