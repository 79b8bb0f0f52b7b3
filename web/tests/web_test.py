#!/usr/bin/env python3
"""The web page's tests in headless Chromium (ctest label web).

  web_test.py files PAGE_DIR            the page is index.html, velmorashine.js and .wasm
  web_test.py stills PAGE_DIR CAPTURE   ?t=MS against the capture's stills, every scene
                                        and overlap; repeated screenshots identical
  web_test.py live PAGE_DIR             a live stretch of several scenes after a click
  web_test.py nowebgl PAGE_DIR          without WebGL the page says so in one line

Exit status 77 (skipped) only when Chromium cannot start at all."""

import gzip
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402

SKIP = 77
PAGE_FILES = ['index.html', 'velmorashine.js', 'velmorashine.wasm']
LIMIT = 3.0  # mean absolute difference allowed, in 255ths

# Every scene where it is fully drawn, every overlap of two scenes, the shared instants
# where one ends as the next begins, the first frame and a blank one after the last
# scene. All are frame times at the capture's 60 frames a second.
MOMENTS = [
    (0, 'first frame'), (12000, 'scene 1'), (37500, 'scenes 1 and 2'), (51500, 'scene 2'),
    (66000, 'scenes 2 and 3 at the instant'), (76000, 'scene 3'), (93500, 'scenes 3 and 4'),
    (99500, 'scene 4'), (105500, 'scenes 4 and 5'), (112500, 'scene 5'),
    (119500, 'scenes 5 and 6'), (125500, 'scene 6'), (132000, 'scenes 6 and 7 at the instant'),
    (138500, 'scene 7'), (145000, 'scenes 7 and 8 at the instant'), (152000, 'scene 8'),
    (159000, 'scenes 8 and 9 at the instant'), (165500, 'scene 9'), (171500, 'scenes 9 and 10'),
    (185000, 'scene 10'), (198750, 'scenes 10 and 11'), (205000, 'scene 11'),
    (225000, 'scenes 11 and 12 at the instant'), (234500, 'scene 12'), (244500, 'blank'),
]
REPEATED = [51500, 165500]  # a lit scene and a particle scene with its history
LARGE = [152000, 205000]     # wide lines and points, drawn at twice the size


def browser(**kwargs):
    try:
        return chromium.Browser(**kwargs)
    except chromium.ChromiumMissing as e:
        print('SKIP: %s' % e)
        sys.exit(SKIP)


def state_is(*states):
    return "['%s'].includes(window.velmoraState) ? window.velmoraState : ''" % "','".join(states)


def still(b, server, t):
    b.navigate(server.url('?t=%d' % t))
    state = b.wait_for(state_is('still', 'nowebgl'), timeout=300)
    if state != 'still':
        raise AssertionError('?t=%d: the page says it has no WebGL' % t)
    # The frame drawn, one more animation frame lets it reach the screen.
    b.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')
    return chromium.png_rgb(b.screenshot())


def console_failures(b):
    errors = b.console_errors()
    for e in errors:
        print('FAIL: console: %s' % e)
    return len(errors)


def test_files(page):
    failures = 0
    for name in PAGE_FILES:
        path = os.path.join(page, name)
        if not os.path.isfile(path):
            print('FAIL: %s is missing' % path)
            failures += 1
            continue
        data = open(path, 'rb').read()
        print('%-18s %8d bytes, %7d gzipped' % (name, len(data), len(gzip.compress(data, 9))))
    return failures


def test_stills(page, capture):
    out = tempfile.mkdtemp(prefix='velmora-web-stills-')
    times = ','.join(str(t) for t, _ in MOMENTS)
    subprocess.run([capture, '--at', times, '--out', out], check=True,
                   stdout=subprocess.DEVNULL)
    server = chromium.Server(page)
    failures = 0
    with browser() as b:
        for t, what in MOMENTS:
            began = time.monotonic()
            w, h, page_rgb = still(b, server, t)
            cw, ch, capture_rgb = chromium.png_rgb(open(os.path.join(out, '%06d.png' % t), 'rb').read())
            if (w, h) != (cw, ch):
                print('FAIL %6d ms (%s): the page is %dx%d, the capture %dx%d' % (t, what, w, h, cw, ch))
                failures += 1
                continue
            mad = chromium.mean_abs_difference(page_rgb, capture_rgb)
            verdict = 'ok  ' if mad <= LIMIT else 'FAIL'
            failures += mad > LIMIT
            print('%s %6d ms (%s): mean absolute difference %.2f of 255 (limit %.0f), %.1f s' %
                  (verdict, t, what, mad, LIMIT, time.monotonic() - began), flush=True)
        for t in REPEATED:
            first = still(b, server, t)[2]
            second = still(b, server, t)[2]
            same = first == second
            failures += not same
            print('%s %6d ms: two screenshots after two loads are %s' %
                  ('ok  ' if same else 'FAIL', t, 'identical' if same else 'different'))
        failures += console_failures(b)
    failures += scaled_stills(server, capture, out)
    server.close()
    return failures


def crop(rgb, width, x0, y0, w, h):
    return b''.join(rgb[((y0 + y) * width + x0) * 3:((y0 + y) * width + x0 + w) * 3]
                    for y in range(h))


def scaled_stills(server, capture, out):
    """The picture drawn at a window's resolution, and letterboxed in a wider window."""
    failures = 0
    subprocess.run([capture, '--size', '1280x960', '--at', ','.join(str(t) for t in LARGE),
                    '--out', os.path.join(out, 'large')], check=True, stdout=subprocess.DEVNULL)
    with browser(width=1280, height=960) as b:
        for t in LARGE:
            _, _, page_rgb = still(b, server, t)
            _, _, capture_rgb = chromium.png_rgb(
                open(os.path.join(out, 'large', '%06d.png' % t), 'rb').read())
            mad = chromium.mean_abs_difference(page_rgb, capture_rgb)
            failures += mad > LIMIT
            print('%s %6d ms at 1280x960: mean absolute difference %.2f of 255 against '
                  '--size 1280x960' % ('ok  ' if mad <= LIMIT else 'FAIL', t, mad))
        failures += console_failures(b)
    # 900x480: the 640x480 picture in the middle, black bars of 130 pixels on each side.
    t = LARGE[0]
    with browser(width=900, height=480) as b:
        _, _, page_rgb = still(b, server, t)
    _, _, capture_rgb = chromium.png_rgb(open(os.path.join(out, '%06d.png' % t), 'rb').read())
    mad = chromium.mean_abs_difference(crop(page_rgb, 900, 130, 0, 640, 480), capture_rgb)
    bars = crop(page_rgb, 900, 0, 0, 130, 480) + crop(page_rgb, 900, 770, 0, 130, 480)
    black = bars.count(0) == len(bars)
    ok = mad <= LIMIT and black
    failures += not ok
    print('%s %6d ms in a 900x480 window: the middle 640x480 against the still %.2f of 255, '
          'the bars %s' % ('ok  ' if ok else 'FAIL', t, mad, 'black' if black else 'not black'))
    return failures


def one_line_card(rgb, width=640, height=480):
    """True when the frame is white but for dark text in one row band across the middle."""
    rows = [y for y in range(height)
            if any(v < 128 for v in rgb[y * width * 3:(y + 1) * width * 3])]
    return bool(rows) and rows[-1] - rows[0] < 30 and 200 < rows[0] and rows[-1] < 280


def test_live(page):
    # From 140 s: scenes 7, 8 and 9 in about 25 s of show.
    start, seconds = 140000, 25
    server = chromium.Server(page)
    failures = 0
    with browser() as b:
        b.navigate(server.url('?start=%d' % start))
        b.wait_for(state_is('waiting', 'nowebgl'), timeout=300)
        b.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')
        title = b.evaluate('document.title')
        waiting = one_line_card(chromium.png_rgb(b.screenshot())[2])
        print('the tab is "%s"; the waiting frame %s' %
              (title, 'shows one line' if waiting else 'is not one line on white'))
        failures += title != 'Velmorashine' or not waiting
        b.click(320, 240)
        b.wait_for(state_is('playing', 'ended'), timeout=30)
        began = time.monotonic()
        # Five moments: the sound heard now, carried back by the wall clock to the moment
        # the frame on screen read the show's clock, against that frame's show time.
        for moment in range(5):
            b.pump(seconds / 5.0)
            m = b.evaluate("""(() => { const s = window.velmoraSound(), c = window.velmoraLastClock();
                const heard = s ? s.showMs() : null, now = performance.now();
                return {state: s ? s.state() : 'no sound', shown: Module._webShowTime(),
                        heard: heard === null ? null : heard - (now - c[1])}; })()""")
            if m['heard'] is None:
                print('FAIL: moment %d: no sound is heard (%s)' % (moment + 1, m['state']))
                failures += 1
                continue
            off = m['heard'] - m['shown']
            verdict = 'ok  ' if abs(off) <= 20 and m['state'] == 'running' else 'FAIL'
            failures += verdict == 'FAIL'
            print('%s moment %d: the frame at %d ms, the sound heard then at %.1f ms: %+.1f ms '
                  '(Web Audio %s)' % (verdict, moment + 1, m['shown'], m['heard'], off, m['state']))
        frames = b.evaluate('Module._webFrameCount()')
        t = b.evaluate('Module._webShowTime()')
        elapsed = time.monotonic() - began
        print('%d frames in %.1f s of show from %d ms to %d ms (%.1f frames/s)' %
              (frames, (t - start) / 1000.0, start, t, frames / elapsed))
        if frames < 2 * seconds:
            print('FAIL: fewer than 2 frames a second were drawn')
            failures += 1
        if not start + (seconds - 5) * 1000 <= t <= start + (seconds + 5) * 1000:
            print('FAIL: the show time did not follow the clock')
            failures += 1
        shot = chromium.png_rgb(b.screenshot())[2]
        if shot.count(b'\xff\xff\xff') * 3 == len(shot):
            print('FAIL: the live frame is blank')
            failures += 1
        b.key('Escape', 'Escape', 27)
        b.wait_for(state_is('ended'), timeout=30)
        b.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')
        last = one_line_card(chromium.png_rgb(b.screenshot())[2])
        silent = b.evaluate("window.velmoraSound().showMs() === null")
        print('Escape ended the show; the last frame %s; the sound %s' %
              ('shows one line (the name)' if last else 'is not one line on white',
               'stopped' if silent else 'plays on'))
        failures += not last or not silent
        failures += console_failures(b)
    server.close()
    return failures


def test_nowebgl(page):
    server = chromium.Server(page)
    with browser(webgl=False) as b:
        b.navigate(server.url())
        state = b.wait_for(state_is('nowebgl', 'waiting'), timeout=120)
        text = b.evaluate("document.getElementById('message').hidden ? '' : "
                          "document.getElementById('message').textContent")
        canvas_hidden = b.evaluate("document.getElementById('show').hidden")
    server.close()
    print('state %s, canvas hidden %s, message: %s' % (state, canvas_hidden, text))
    if state != 'nowebgl' or not canvas_hidden or 'WebGL' not in (text or '') or '\n' in text:
        print('FAIL: the page without WebGL does not say so in one line')
        return 1
    return 0


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    what, page = argv[1], argv[2]
    if what == 'files':
        failures = test_files(page)
    elif what == 'stills' and len(argv) == 4:
        failures = test_stills(page, argv[3])
    elif what == 'live':
        failures = test_live(page)
    elif what == 'nowebgl':
        failures = test_nowebgl(page)
    else:
        print(__doc__)
        return 2
    print('%s: %s' % (what, 'passed' if failures == 0 else '%d failures' % failures))
    return 0 if failures == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
