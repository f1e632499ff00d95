-- A million pieces of one to three digits joined into one text, the call written directly; see
-- string_grow_var.lua for why a buffer of pieces.
local function build()
  local parts = {}
  for i = 1, 1000000 do
    parts[#parts + 1] = tostring(i % 1000)
  end
  return #table.concat(parts)
end

return build()
