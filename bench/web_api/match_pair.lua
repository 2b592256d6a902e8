-- Started/ended pairs. Each wrk thread drives one connection with an account of its own
-- (starting a battle abandons the account's previous open one).
local tokens = {}
for t in string.gmatch(os.getenv("QUORVI_TOKENS"), "[^,]+") do
  table.insert(tokens, t)
end
local next_thread = 1

function setup(thread)
  thread:set("token", tokens[next_thread])
  next_thread = next_thread + 1
end

local battle = nil

function request()
  local headers = { ["Authorization"] = "Bearer " .. token,
                    ["Content-Type"] = "application/json" }
  if battle then
    local body = '{"battleId":"' .. battle .. '","winStatus":1}'
    battle = nil
    return wrk.format("POST", "/api/player/game/ended", headers, body)
  end
  return wrk.format("POST", "/api/player/game/started", headers,
                    '{"boosters":[],"freeBoosters":[],"hardMode":false}')
end

function response(status, headers, body)
  local id = string.match(body, '"battleId":"(%x+)"')
  if id and id ~= "" then battle = id end
  if not string.find(body, '"status":200', 1, true) then
    io.stderr:write("refused: " .. body .. "\n")
  end
end
