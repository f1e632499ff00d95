-- A million pieces of one to three digits joined into one text. Lua strings cannot grow in place
-- (a .. in the loop would copy the whole text each turn), so its way is a buffer of pieces.
local function build()
  local parts = {}
  for i = 1, 1000000 do
    local piece = tostring(i % 1000)
    parts[#parts + 1] = piece
  end
  return #table.concat(parts)
end

return build()
