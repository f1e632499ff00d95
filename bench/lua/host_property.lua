-- A million calls of a function with two parameters that sets a property of a host object through
-- the host's C function set_color(memo, value).
local set_color, memo = set_color, memo

local function paint(row, base)
  set_color(memo, base + row % 7)
end

local function rows()
  for i = 1, 1000000 do
    paint(i, 100)
  end
end

rows()
return get_color(memo)
