-- Memory of a million-element array of short strings.
local a = {}
for i = 1, 1000000 do a[i] = "N" .. i end
collectgarbage("collect")
print(collectgarbage("count") * 1024)
