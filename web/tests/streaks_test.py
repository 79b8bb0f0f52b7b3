#!/usr/bin/env python3
"""The particles' tiny streaks at the vortex centres of scenes 9 and 12, in the page
against the capture (ctest label web).

  streaks_test.py PAGE_DIR CAPTURE

At the centre of the picture the particles barely move: their streaks are smooth wide
lines shorter than a pixel, which the capture's rasteriser fades with their length. The
centre crop of the page's still must keep the capture's mean grey (within 2 levels) with
almost no pixel off by more than 8. Exit status 77 (skipped) only when Chromium cannot
start at all."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402
import web_test  # noqa: E402

CROP = 96         # side of the centre crop at 640x480, in pixels (scaled with the size)
MEAN_LIMIT = 2.0  # mean grey difference allowed, in levels of 255
OFF_LEVELS = 8    # a pixel this far off counts as off ...
OFF_SHARE = 0.01  # ... and at most this share of the crop may be

# (moment, scene, window size): frame times at 60 frames/s where the vortex centres' streaks
# are shortest.
CASES = [(165716, 'scene 9', 640, 480), (226583, 'scene 12', 640, 480),
         (165716, 'scene 9', 1280, 960)]


def centre_greys(rgb, width, height, side):
    """The grey (mean of the three channels) of every pixel of the centre side x side."""
    x0, y0 = (width - side) // 2, (height - side) // 2
    greys = []
    for y in range(y0, y0 + side):
        row = rgb[((y * width) + x0) * 3:((y * width) + x0 + side) * 3]
        greys.extend((row[i] + row[i + 1] + row[i + 2]) / 3.0 for i in range(0, len(row), 3))
    return greys


def compare(page_rgb, capture_rgb, width, height):
    side = CROP * height // 480
    page = centre_greys(page_rgb, width, height, side)
    capture = centre_greys(capture_rgb, width, height, side)
    off = [p - c for p, c in zip(page, capture) if abs(p - c) > OFF_LEVELS]
    return (sum(page) / len(page), sum(capture) / len(capture), len(off),
            sum(1 for d in off if d < 0), len(page))


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    page, capture = argv[1], argv[2]
    failures = 0
    with tempfile.TemporaryDirectory(prefix='velmora-web-streaks-') as out:
        sizes = sorted({(w, h) for _, _, w, h in CASES})
        for w, h in sizes:
            times = ','.join(str(t) for t, _, cw, ch in CASES if (cw, ch) == (w, h))
            subprocess.run([capture, '--size', '%dx%d' % (w, h), '--at', times, '--out',
                            os.path.join(out, '%dx%d' % (w, h))], check=True,
                           stdout=subprocess.DEVNULL)
        server = chromium.Server(page)
        for w, h in sizes:
            with web_test.browser(width=w, height=h) as b:
                for t, scene, cw, ch in CASES:
                    if (cw, ch) != (w, h):
                        continue
                    pw, ph, page_rgb = web_test.still(b, server, t)
                    _, _, capture_rgb = chromium.png_rgb(
                        open(os.path.join(out, '%dx%d' % (w, h), '%06d.png' % t), 'rb').read())
                    if (pw, ph) != (w, h):
                        print('FAIL %6d ms (%s): the page is %dx%d, not %dx%d' %
                              (t, scene, pw, ph, w, h))
                        failures += 1
                        continue
                    page_mean, capture_mean, off, darker, n = compare(page_rgb, capture_rgb, w, h)
                    ok = abs(page_mean - capture_mean) <= MEAN_LIMIT and off <= OFF_SHARE * n
                    failures += not ok
                    print('%s %6d ms (%s) at %dx%d: the centre mean grey %.1f against the '
                          "capture's %.1f (limit %.0f); %d of %d pixels off by more than %d, "
                          '%d of them darker' % ('ok  ' if ok else 'FAIL', t, scene, w, h,
                                                 page_mean, capture_mean, MEAN_LIMIT, off, n,
                                                 OFF_LEVELS, darker), flush=True)
                failures += web_test.console_failures(b)
        server.close()
    print('streaks: %s' % ('passed' if failures == 0 else '%d failures' % failures))
    return 0 if failures == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
