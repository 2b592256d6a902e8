// Every record of the web API in one include.
#pragma once

#include "game/state/records/hero.h"
#include "game/state/records/hero_keys.h"
#include "game/state/records/player.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/records/shop_items.h"
