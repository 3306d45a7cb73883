local function run()
  local s = 0.0
  for i = 1, 10000000 do s = s + i % 7 end
  print(math.floor(s + 0.5))
end
run()
