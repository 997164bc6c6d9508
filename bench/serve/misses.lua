-- wrk: every request asks for a picture no one asked for before (template 1, a line made of the
-- thread's number and a counter), and the answers are counted by status.
local counter = 0
local threads = {}
statuses = {}

function setup(thread)
  thread:set("id", #threads + 1)
  table.insert(threads, thread)
end

function init(args)
  statuses = {}
  run = tostring(os.time())
end

function request()
  counter = counter + 1
  return wrk.format("GET", "/pictures/1/bench-" .. run .. "-" .. id .. "-" .. counter)
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
end

function done(summary, latency, requests)
  local total = {}
  for _, thread in ipairs(threads) do
    for status, count in pairs(thread:get("statuses")) do
      total[status] = (total[status] or 0) + count
    end
  end
  for status, count in pairs(total) do
    io.write(string.format("status %d: %d\n", status, count))
  end
end
