local function run()
  local lines = {}
  for i = 1, 1000000 do lines[i] = "N" .. i .. " G01 X" .. string.format("%.3f", i / 7) end
  for i = 1, #lines do
    local line = lines[i]
    local p = string.find(line, "X", 1, true)
    local x = tonumber(string.sub(line, p + 1))
    lines[i] = string.sub(line, 1, p) .. string.format("%.3f", x * 2)
  end
  print(#lines, lines[#lines])
end
run()
