#!/usr/bin/env python3
"""tapewright-run --plot: the SVG holds the path after the run and the one before it
(grey), with the title and the extents; the PNG is a whole image that decodes; bad
names and failed runs write nothing and say so.

usage: plot_test.py TAPEWRIGHT_RUN
"""
import os
import struct
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

from clitest import Scratch

# A square of side 2 with a hole in it; scaling X by 2 makes it 4 wide.
NC = ("G21 G90 G17\r\nG00 X0 Y0 Z5\r\nG01 Z-1 F100\r\nX2\r\nY2\r\nX0\r\nY0\r\n"
      "G00 Z5\r\nG81 X1 Y1 Z-3 R1\r\nG80\r\n")
SVG = "{http://www.w3.org/2000/svg}"


def png_size(data):
    """The width and height of a PNG whose chunks are whole and whose pixels inflate to
    the size the header gives; raises ValueError otherwise."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC in {kind}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    rows = zlib.decompress(idat)
    if len(rows) != height * (1 + (width * channels * depth + 7) // 8):
        raise ValueError("pixel data of the wrong size")
    return width, height


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Scratch(tmp, runner)
        write, check, run = scratch.write, scratch.check, scratch.run
        write("part.nc", NC)
        write("scale.psc", "begin SelectAll; Scale('X', 2); end.")
        write("fail.psc", "begin Scale('X', 2); GetLine(99); end.")
        write("implied.nc", "G21 G90 G00 X0 Y0 Z0\r\nG01 X1000 Y2500\r\n")
        write("noop.psc", "begin end.")

        # The SVG: both paths, the hole, the title, the extents after the run.
        code, out, err = run(["--nc", "part.nc", "--plot", "part.svg", "scale.psc"])
        check("svg exit", code == 0, err)
        text = open(os.path.join(tmp, "part.svg"), encoding="utf-8").read()
        root = ET.fromstring(text)
        check("svg root", root.tag == SVG + "svg", root.tag)
        classes = [e.get("class") for e in root.iter()]
        for wanted in ("feed", "rapid", "before-feed", "hole", "before-hole"):
            check(f"svg has {wanted}", wanted in classes, sorted(set(c for c in classes if c)))
        texts = [e.text for e in root.iter(SVG + "text")]
        check("svg title", root.find(SVG + "title").text == "part.nc after scale.psc", texts)
        check("svg extents after the run", any("X 0.0 to 4.0" in t and "Y 0.0 to 2.0" in t
                                               and "Z -3.0 to 5.0" in t for t in texts), texts)
        check("svg units", any("Units: mm" in t for t in texts), texts)
        check("svg views", {"XY", "XZ", "YZ", "Isometric"} <= set(texts), texts)
        # The before path is the square as it was: its widest polyline spans half the
        # width of the scaled one in the XY panel (the first panel).
        panel = next(g for g in root.iter(SVG + "g") if g.get("clip-path") == "url(#panel0)")

        def width(cls):
            xs = [float(p.split(",")[0]) for e in panel.iter(SVG + "polyline") if e.get("class") == cls
                  for p in e.get("points").split()]
            return max(xs) - min(xs)
        check("before is half as wide", abs(width("before-feed") * 2 - width("feed")) < 1.0,
              (width("before-feed"), width("feed")))

        # The PNG: a whole image of the stated size.
        code, out, err = run(["--nc", "part.nc", "--plot", "part.PNG", "scale.psc"])
        check("png exit", code == 0, err)
        try:
            size = png_size(open(os.path.join(tmp, "part.PNG"), "rb").read())
            check("png size", size == (1200, 900), size)
        except (OSError, ValueError, KeyError, TypeError) as e:
            check("png decodes", False, e)

        # Numbers without a point: whole units unless told otherwise.
        code, out, err = run(["--nc", "implied.nc", "--plot", "whole.svg", "noop.psc"])
        check("whole units", "X 0.0 to 1000.0" in open(os.path.join(tmp, "whole.svg")).read(), err)
        code, out, err = run(["--nc", "implied.nc", "--plot-numbers", "implied", "--plot", "implied.svg", "noop.psc"])
        check("implied decimals", "X 0.0 to 1.0" in open(os.path.join(tmp, "implied.svg")).read(), err)

        # Bad usage, a failed run, a file that cannot be written.
        code, out, err = run(["--nc", "part.nc", "--plot", "part.pdf", "scale.psc"])
        check("bad suffix exit", code == 64, (code, err))
        check("bad suffix message", "--plot wants a file ending in .svg or .png, not 'part.pdf'" in err, err)
        code, out, err = run(["--nc", "part.nc", "--plot-numbers", "octal", "--plot", "x.svg", "scale.psc"])
        check("bad number rule", code == 64 and "--plot-numbers wants whole or implied" in err, (code, err))
        code, out, err = run(["--nc", "part.nc", "--plot", "failed.svg", "fail.psc"])
        check("failed run exit", code == 2, (code, err))
        check("failed run writes no plot", not os.path.exists(os.path.join(tmp, "failed.svg")), err)
        check("failed run says so", "failed.svg not written: the run did not finish" in err, err)
        code, out, err = run(["--nc", "part.nc", "--plot", "no/such/folder/p.svg", "scale.psc"])
        check("unwritable exit", code == 74, (code, err))
        check("unwritable message", "no/such/folder/p.svg" in err, err)
        return scratch.report()


if __name__ == "__main__":
    sys.exit(main())
