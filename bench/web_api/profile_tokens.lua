-- Authenticated profile reads, each request with the next of many accounts' tokens, read from
-- the file named by QUORVI_TOKEN_FILE (one a line). Replies other than 200 are counted.
local tokens = {}
for line in io.lines(os.getenv("QUORVI_TOKEN_FILE")) do
  if #line > 0 then table.insert(tokens, line) end
end
local threads = 0

function setup(thread)
  thread:set("offset", threads * 101)
  threads = threads + 1
end

local requests = {}
local i = 0

function init(args)
  for k, t in ipairs(tokens) do
    requests[k] = wrk.format("GET", "/api/player/profile", { ["Authorization"] = "Bearer " .. t })
  end
  i = offset or 0
end

function request()
  i = i % #requests + 1
  return requests[i]
end
