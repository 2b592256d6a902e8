-- Authenticated profile reads; the token comes from the environment.
local token = os.getenv("QUORVI_TOKEN")
wrk.method = "GET"
wrk.headers["Authorization"] = "Bearer " .. token
