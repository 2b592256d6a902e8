// Save files and hand-over holders in one include.
#pragma once

#include "game/state/local_state/hand_over_holders.h"
#include "game/state/local_state/local_shop_timer.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/local_state/local_temp_battle_data.h"
#include "game/state/local_state/player_battle_status.h"
#include "game/state/local_state/player_game_data.h"
#include "game/state/local_state/player_rewars_popup.h"
#include "game/state/local_state/player_selected_hero.h"
#include "game/state/local_state/shop_catalogue.h"
#include "game/state/local_state/wall_clock.h"
