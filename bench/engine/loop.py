def run():
    s = 0.0
    for i in range(1, 10000001):
        s += i % 7
    print(round(s))
run()
