def run():
    lines = ["N%d G01 X%.3f" % (i, i / 7) for i in range(1, 1000001)]
    for i, line in enumerate(lines):
        p = line.index("X")
        x = float(line[p + 1:])
        lines[i] = line[:p + 1] + "%.3f" % (x * 2)
    print(len(lines), lines[-1])
run()
