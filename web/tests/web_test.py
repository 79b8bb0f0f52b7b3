#!/usr/bin/env python3
"""The web page's tests in headless Chromium (ctest label web).

  web_test.py files PAGE_DIR            the page's folder holds its four files, nothing
                                        else, small from any server
  web_test.py stills PAGE_DIR CAPTURE   ?t=MS against the capture's stills, every scene
                                        and overlap; repeated screenshots identical; a
                                        still follows the window's size
  web_test.py live PAGE_DIR             a live stretch of several scenes after a click
  web_test.py nowebgl PAGE_DIR          without WebGL the page says so in one line
  web_test.py loading PAGE_DIR          on a slow link: the card from the first paint, the
                                        download's progress, a click while loading kept
  web_test.py fullscreen PAGE_DIR       the button, F and a double-click; Escape leaves full
                                        screen first; the controls hide and come back
  web_test.py seeking PAGE_DIR          pause, the arrows' seeks (each exactly the still of
                                        its moment), replay after the end and after Escape
  web_test.py broken PAGE_DIR           missing or damaged files, an old browser, bad ?t= and
                                        ?start=: one line on the page
  web_test.py lostcontext PAGE_DIR      a lost WebGL context restored, live and in a still
  web_test.py sound PAGE_DIR SOUND_RENDER  the page's soundtrack is the native render's,
                                        mixed while the page goes on painting
  web_test.py same PAGE_DIR OLD_PAGE    stills identical to another build's, every scene

Exit status 77 (skipped) only when Chromium cannot start at all."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402

SKIP = 77
PAGE_FILES = ['index.html', 'loader.js', 'velmorashine.js.gz', 'velmorashine.wasm.gz']
ON_DISK_LIMIT = 150000  # bytes of the page's files as a plain server sends them
GZIPPED_LIMIT = 110000  # and as a server that gzips everything sends them
NEXT_MARK = 65536       # the 64k file's rule, a mark to reach, not a limit tested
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
    disk = gzipped = 0
    others = sorted(set(os.listdir(page)) - set(PAGE_FILES))
    if others:
        print('FAIL: %s holds more than the page: %s' % (page, ' '.join(others)))
        failures += 1
    for name in PAGE_FILES:
        path = os.path.join(page, name)
        if not os.path.isfile(path):
            print('FAIL: %s is missing' % path)
            failures += 1
            continue
        data = open(path, 'rb').read()
        packed = len(gzip.compress(data, 9))
        disk += len(data)
        gzipped += packed
        print('%-22s %8d bytes, %7d gzipped' % (name, len(data), packed))
    for what, size, limit in (('on disk', disk, ON_DISK_LIMIT), ('gzipped', gzipped, GZIPPED_LIMIT)):
        verdict = 'ok  ' if size <= limit else 'FAIL'
        failures += size > limit
        print('%s the page %s: %d bytes (limit %d; the 64k mark %d: %+d)' %
              (verdict, what, size, limit, NEXT_MARK, size - NEXT_MARK))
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
    failures += resized_still(server)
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


CONTROLS = (180, 70)  # the controls' corner, bottom right: the moment and full screen


def one_line_card(rgb, width=640, height=480):
    """True when the frame is white but for dark text in one row band across the middle
    (the controls' corner aside)."""
    def dark(y):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        if y >= height - CONTROLS[1]:
            row = row[:(width - CONTROLS[0]) * 3]
        return any(v < 128 for v in row)
    rows = [y for y in range(height) if dark(y)]
    return bool(rows) and rows[-1] - rows[0] < 30 and 200 < rows[0] and rows[-1] < 280


NEXT_FRAME = 'new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))'
CONTROLS_AWAY = ("document.getElementById('controls').classList.contains('away') && "
                 "getComputedStyle(document.getElementById('controls')).opacity === '0'")


def shot(b):
    """The window's pixels once the last frame drawn is on screen."""
    b.evaluate(NEXT_FRAME)
    return chromium.png_rgb(b.screenshot())[2]


def picture(b):
    """The picture alone: the controls hidden again after the last key or move."""
    b.wait_for(CONTROLS_AWAY, timeout=30)
    return shot(b)


def verdict(ok):
    return 'ok  ' if ok else 'FAIL'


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
        # the frame on screen read the show's clock, against that frame's show time. Their
        # median within 20 ms and each within 250 ms: under heavy load the audio output
        # itself may stall for a moment, which the frames then wait for.
        offs = []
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
            offs.append(off)
            verdict = 'ok  ' if abs(off) <= 250 and m['state'] == 'running' else 'FAIL'
            failures += verdict == 'FAIL'
            print('%s moment %d: the frame at %d ms, the sound heard then at %.1f ms: %+.1f ms '
                  '(Web Audio %s)' % (verdict, moment + 1, m['shown'], m['heard'], off, m['state']))
        if offs:
            median = sorted(offs)[len(offs) // 2]
            if abs(median) > 20:
                print('FAIL: the sound against the frames: median %+.1f ms, more than 20 ms' % median)
                failures += 1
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


def resized_still(server):
    """A still follows the window's size: loaded at 640x480 and then made 1280x960, it is
    the still loaded at 1280x960."""
    t = LARGE[0]
    with browser(width=1280, height=960) as b:
        direct = still(b, server, t)[2]
    with browser() as b:
        still(b, server, t)
        b.set_size(1280, 960)
        b.wait_for("document.getElementById('show').width === 1280", timeout=30)
        w, h, resized = chromium.png_rgb((b.evaluate(NEXT_FRAME), b.screenshot())[1])
        failures = console_failures(b)
    same = (w, h) == (1280, 960) and resized == direct
    print('%s %6d ms loaded at 640x480, then the window made 1280x960: %dx%d, %s the still '
          'loaded at 1280x960' % (verdict(same), t, w, h, 'identical to' if same else 'not'))
    return failures + (not same)


def test_loading(page):
    """On a link of 1.5 Mbit/s the card says "loading" from the first paint, with the
    .wasm's progress; a click while loading starts the show when it is ready."""
    server = chromium.Server(page)
    failures = 0
    with browser() as b:
        b.slow_link(187500)
        b.navigate(server.url())
        b.wait_for("window.velmoraState === 'loading' && "
                   "!document.getElementById('bar').hidden && "
                   "performance.getEntriesByType('paint').length > 0", timeout=60)
        early = b.evaluate("""(() => ({line: document.getElementById('line').textContent,
            bar: document.getElementById('bar').firstChild.style.width,
            paint: (performance.getEntriesByType('paint').find(e => e.name ===
                    'first-contentful-paint') || {}).startTime}))()""")
        card = one_line_card(shot(b))
        print('%s while the .wasm downloads: "%s", the bar at %s, the card %s; first paint '
              'with words at %s ms' % (verdict(card and early['line'] == 'loading'),
                                       early['line'], early['bar'],
                                       'one line on white' if card else 'not one line on white',
                                       early.get('paint') and '%.0f' % early['paint']))
        failures += not card or early['line'] != 'loading' or not early.get('paint') or not early['bar']
        b.click(320, 240)
        kept = b.evaluate("document.getElementById('line').textContent")
        state = b.wait_for(state_is('playing', 'ended', 'error', 'nowebgl'), timeout=300)
        times = b.evaluate('window.velmoraTimes')
        ok = state == 'playing' and 'loading' in kept
        print('%s a click while loading: "%s", then %s without another click (waiting at %.0f '
              'ms, playing at %.0f ms)' % (verdict(ok), kept, state, times.get('waiting', -1),
                                           times.get('playing', -1)))
        failures += not ok
        b.pump(2)
        t = b.evaluate('Module._webShowTime()')
        heard = b.evaluate('window.velmoraSound() && window.velmoraSound().showMs()')
        ok = t > 500 and heard is not None
        print('%s 2 s later the show is at %d ms, the sound at %s' % (verdict(ok), t, heard))
        failures += not ok
        failures += console_failures(b)
    # Without a slow link: when the card comes and when the show can start.
    with browser() as b:
        b.navigate(server.url())
        b.wait_for(state_is('waiting'), timeout=300)
        m = b.evaluate("""(() => ({paint: (performance.getEntriesByType('paint').find(e =>
            e.name === 'first-contentful-paint') || {}).startTime,
            waiting: window.velmoraTimes.waiting}))()""")
        print('here: the card at first paint %.0f ms, the show ready at %.0f ms' %
              (m['paint'], m['waiting']))
    server.close()
    return failures


FULLSCREEN = '!!document.fullscreenElement'


def test_fullscreen(page):
    server = chromium.Server(page)
    failures = 0

    def check(what, expression, want):
        nonlocal failures
        try:
            got = b.wait_for('(%s) === %s' % (expression, 'true' if want else 'false'),
                             timeout=10)
        except TimeoutError:
            got = False
        state = b.evaluate('window.velmoraState + (document.fullscreenElement ? '
                           '", full screen" : ", not full screen")')
        print('%s %s (%s)' % (verdict(got), what, state))
        failures += not got

    with browser() as b:
        b.navigate(server.url())
        b.wait_for(state_is('waiting'), timeout=300)
        visible = "!document.getElementById('fullscreen').hidden && " \
                  "!document.getElementById('controls').classList.contains('away')"
        check('the full-screen button shows on the waiting card', visible, True)
        box = b.evaluate("(() => { const r = document.getElementById('fullscreen')"
                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        b.click(*box)
        check('the button: full screen, the card still waiting', FULLSCREEN +
              " && window.velmoraState === 'waiting'", True)
        b.key('Escape', 'Escape', 27)
        check('Escape on the card in full screen: leaves full screen, the card stays',
              '!' + FULLSCREEN + " && window.velmoraState === 'waiting'", True)
        b.key('f', 'KeyF', 70)
        check('F: full screen', FULLSCREEN, True)
        b.key('f', 'KeyF', 70)
        check('F again: not full screen', '!' + FULLSCREEN, True)
        b.click(320, 240)
        b.wait_for(state_is('playing'), timeout=30)
        check('playing, the controls hide after a moment without the mouse',
              "document.getElementById('controls').classList.contains('away')", True)
        b.move_mouse(100, 100)
        check('the mouse moves: the controls show', visible, True)
        b.double_click(320, 240)
        check('a double-click: full screen, still playing',
              FULLSCREEN + " && window.velmoraState === 'playing'", True)
        b.key('Escape', 'Escape', 27)
        b.pump(0.6)
        check('Escape in full screen: leaves full screen, the show plays on',
              '!' + FULLSCREEN + " && window.velmoraState === 'playing'", True)
        b.double_click(320, 240)
        check('a double-click: full screen', FULLSCREEN, True)
        b.double_click(320, 240)
        check('a double-click again: not full screen, still playing',
              '!' + FULLSCREEN + " && window.velmoraState === 'playing'", True)
        b.pump(0.6)
        b.key('Escape', 'Escape', 27)
        check('Escape outside full screen: the show ends', "window.velmoraState === 'ended'", True)
        failures += console_failures(b)
    # Where the browser has no Fullscreen API (an iPhone's), no button.
    with browser() as b:
        b.before_load("for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled']) "
                      "Object.defineProperty(Document.prototype, name, {get: () => false});")
        b.navigate(server.url())
        b.wait_for(state_is('waiting'), timeout=300)
        check('without the Fullscreen API: no button',
              "getComputedStyle(document.getElementById('fullscreen')).display === 'none'", True)
    server.close()
    return failures


def sound_in_time(b):
    """The sound heard now, carried back to the frame on screen, against its show time."""
    return b.evaluate("""(() => { const s = window.velmoraSound(), c = window.velmoraLastClock();
        const heard = s ? s.showMs() : null, now = performance.now();
        return {shown: Module._webShowTime(), heard: heard === null ? null : heard - (now - c[1])}; })()""")


def test_seeking(page):
    """Pause and resume, the arrows' seeks back and on, each exactly the page's still of
    its moment, a seek past the end, and replay after the end and after Escape."""
    server = chromium.Server(page)
    failures = 0
    # (start, keys, what): from ?start=, paused, then the arrows; the moments land in
    # scene 8, scene 9 and 12 (whose pictures remember every earlier frame) and back
    # from 12 into 11 (from checkpoints kept as the show played).
    cases = [
        (150000, ['ArrowRight'], 'on from scene 8 into scene 9 (history)'),
        (226000, ['ArrowRight'], 'on within scene 12 (history)'),
        (226000, ['ArrowLeft', 'ArrowLeft'], 'back from scene 12 into scene 11 (history)'),
        (12000, ['ArrowLeft', 'ArrowLeft'], 'back past the start: 0'),
    ]
    seeks = []
    with browser() as b:
        stills = {}
        for start, keys, what in cases:
            b.navigate(server.url('?start=%d' % start))
            b.wait_for(state_is('waiting'), timeout=300)
            b.click(320, 240)
            b.wait_for(state_is('playing'), timeout=30)
            b.pump(1)
            b.key(' ', 'Space', 32)
            b.wait_for(state_is('paused'), timeout=10)
            paused = b.evaluate('Module._webShowTime()')
            b.pump(1)
            still_there = b.evaluate('Module._webShowTime()') == paused
            silent = b.evaluate('window.velmoraSound().showMs() === null')
            ok = still_there and silent
            print('%s paused at %d ms: the picture %s, the sound %s' %
                  (verdict(ok), paused, 'stays' if still_there else 'moves on',
                   'stopped' if silent else 'plays on'))
            failures += not ok
            for key in keys:
                began = time.monotonic()
                b.key(key, key, 37 if key == 'ArrowLeft' else 39)
                b.evaluate(NEXT_FRAME)
                seeks.append(time.monotonic() - began)
            at = b.evaluate('Module._webShowTime()')
            want = max(0, paused - 10000 * keys.count('ArrowLeft') + 10000 * keys.count('ArrowRight'))
            seen = picture(b)
            stills[at] = seen
            near = want - 20 <= at <= want
            print('%s %s: %d ms to %d ms (asked %d), %.0f ms from the key to the picture' %
                  (verdict(near), what, paused, at, want, 1000 * seeks[-1]))
            failures += not near
            ok = b.evaluate("window.velmoraState") == 'paused'
            b.key(' ', 'Space', 32)
            b.pump(1.5)
            m = sound_in_time(b)
            ok = ok and m['heard'] is not None and abs(m['heard'] - m['shown']) <= 20 and \
                m['shown'] > at
            print('%s resumed: the frame at %d ms, the sound %s' %
                  (verdict(ok), m['shown'], 'none' if m['heard'] is None else
                   'at %+.1f ms from it' % (m['heard'] - m['shown'])))
            failures += not ok
        for at, seen in stills.items():
            same = still(b, server, at)[2] == seen
            print('%s the seek to %d ms is %s the still ?t=%d' %
                  (verdict(same), at, 'identical to' if same else 'different from', at))
            failures += not same
        print('seeks: %.0f ms at most from the key to the picture on screen' % (1000 * max(seeks)))
        # Past the end, then a key plays it again; Escape, then a click plays it again.
        b.navigate(server.url('?start=238000'))
        b.wait_for(state_is('waiting'), timeout=300)
        b.key(' ', 'Space', 32)
        b.wait_for(state_is('playing'), timeout=30)
        b.key('ArrowRight', 'ArrowRight', 39)
        ended = b.wait_for(state_is('ended'), timeout=30) == 'ended'
        print('%s a seek past the end ends the show' % verdict(ended))
        failures += not ended
        for how, act, count in [('a key', lambda: b.key('a', 'KeyA', 65), 1),
                                ('a click', lambda: b.click(320, 240), 2)]:
            act()
            b.wait_for(state_is('playing'), timeout=30)
            b.pump(2)
            t = b.evaluate('Module._webShowTime()')
            ok = 500 < t < 5000 and not one_line_card(shot(b))
            print('%s after the end %s plays it again from the start: at %d ms 2 s later' %
                  (verdict(ok), how, t))
            failures += not ok
            b.key('Escape', 'Escape', 27)
            b.wait_for(state_is('ended'), timeout=30)
        failures += console_failures(b)
    server.close()
    return failures


def broken_copy(page, name, change):
    """A copy of the page with one of its files changed (None: removed)."""
    copy = tempfile.mkdtemp(prefix='velmora-broken-')
    for f in PAGE_FILES:
        shutil.copy(os.path.join(page, f), copy)
    path = os.path.join(copy, name)
    if change is None:
        os.unlink(path)
    else:
        data = open(path, 'rb').read()
        open(path, 'wb').write(change(data))
    return copy


def test_broken(page):
    """Every failure says so in one line, and the page shows nothing but that line."""
    cases = [
        # (what, file, change, query, script before the page's, words the line has)
        ('the .wasm missing', 'velmorashine.wasm.gz', None, '', '', 'velmorashine.wasm.gz could not be loaded (HTTP 404'),
        ('the .wasm cut short', 'velmorashine.wasm.gz', lambda d: d[:len(d) // 2], '', '', 'velmorashine.wasm.gz is damaged or incomplete'),
        ('the .wasm with a byte changed', 'velmorashine.wasm.gz', lambda d: d[:len(d) // 2] + bytes([d[len(d) // 2] ^ 0x55]) + d[len(d) // 2 + 1:], '', '', 'velmorashine.wasm.gz is damaged'),
        ('the .wasm overwritten', 'velmorashine.wasm.gz', lambda d: b'<html>not found</html>', '', '', 'velmorashine.wasm.gz is damaged'),
        ('the .js missing', 'velmorashine.js.gz', None, '', '', 'velmorashine.js.gz could not be loaded (HTTP 404'),
        ('the .js cut short', 'velmorashine.js.gz', lambda d: d[:len(d) // 2], '', '', 'velmorashine.js.gz is damaged or incomplete'),
        ('the loader missing', 'loader.js', None, '', '', 'loader.js could not be loaded'),
        ('a browser without WebAssembly', None, None, '', 'delete window.WebAssembly;', 'needs a newer browser: this one has no WebAssembly'),
        ('a browser without DecompressionStream', None, None, '', 'delete window.DecompressionStream;', 'needs a newer browser: this one has no DecompressionStream'),
        ('?t= not a number', None, None, '?t=12s', '', '?t=12s is not a moment of the show'),
        ('?t= past the end', None, None, '?t=300000', '', '?t=300000 is not a moment of the show'),
        ('?start= negative', None, None, '?start=-5', '', '?start=-5 is not a moment of the show'),
    ]
    failures = 0
    for what, name, change, query, script, words in cases:
        folder = broken_copy(page, name, change) if name else page
        server = chromium.Server(folder)
        with browser() as b:
            if script:
                b.before_load(script)
            b.navigate(server.url(query))
            try:
                b.wait_for(state_is('error', 'nowebgl'), timeout=120)
            except TimeoutError:
                pass
            seen = b.evaluate("""(() => { const m = document.getElementById('message');
                const shown = [...document.body.querySelectorAll('*')].filter(e =>
                    e.getClientRects().length > 0 && e.id !== 'message' &&
                    !['SCRIPT', 'HTML', 'BODY'].includes(e.tagName));
                return {state: window.velmoraState || '(none)', line: m.hidden ? '' : m.textContent,
                        visible: shown.map(e => e.id || e.tagName).join(' ')}; })()""")
        server.close()
        if name:
            shutil.rmtree(folder)
        ok = seen['state'] == 'error' and words in seen['line'] and '\n' not in seen['line'] \
            and not seen['visible']
        print('%s %s: state %s, the page says "%s"%s' %
              (verdict(ok), what, seen['state'], seen['line'],
               ', and shows %s too' % seen['visible'] if seen['visible'] else ''))
        failures += not ok
    return failures


# The extension is asked for while the context is there (a lost context offers none).
LOSE = ("(window.velmoraLose = window.velmoraLose || GLctx.getExtension('WEBGL_lose_context'))"
        ".loseContext()")
RESTORE = "window.velmoraLose.restoreContext()"
RESTORED = "!GLctx.isContextLost()"


def lose_and_restore(b, between=0.0):
    """Loses the page's WebGL context and asks for it back; False, said, when the
    browser does not give it back (the page did not keep it restorable)."""
    b.evaluate(LOSE)
    b.wait_for('GLctx.isContextLost()', timeout=10)
    b.pump(between)
    b.evaluate(RESTORE)
    try:
        b.wait_for(RESTORED, timeout=10)
        return True
    except TimeoutError:
        print('FAIL: the context was not restored within 10 s of restoreContext() '
              '(the page in state %s)' % b.evaluate('window.velmoraState'))
        return False


def test_lostcontext(page):
    """A lost context comes back: the live show draws on in time with its sound, a still
    is drawn again exactly."""
    server = chromium.Server(page)
    failures = 0
    with browser() as b:
        b.navigate(server.url('?start=60000'))
        b.wait_for(state_is('waiting'), timeout=300)
        b.click(320, 240)
        b.wait_for(state_is('playing'), timeout=30)
        b.pump(1)
        lost_at = b.evaluate('Module._webShowTime()')
        if not lose_and_restore(b, 1.5):
            return 1
        frames = b.evaluate('Module._webFrameCount()')
        # Five moments over 2.5 s: their median within 20 ms (under heavy load the audio
        # output itself may stall for a moment, which the frames then wait for).
        offs = []
        for moment in range(5):
            b.pump(0.5)
            m = sound_in_time(b)
            offs.append(None if m['heard'] is None else m['heard'] - m['shown'])
        more = b.evaluate('Module._webFrameCount()') - frames
        seen = picture(b)
        blank = seen.count(b'\xff\xff\xff') * 3 == len(seen) or seen.count(0) == len(seen)
        heard = [o for o in offs if o is not None]
        median = sorted(heard)[len(heard) // 2] if len(heard) == len(offs) else None
        ok = (b.evaluate('window.velmoraState') == 'playing' and median is not None and
              abs(median) <= 20 and more > 2 and not blank)
        print('%s live: lost at %d ms, restored; then the sound against the frame on screen '
              '%s ms (median %s), %d frames drawn, the picture %s' %
              (verdict(ok), lost_at, ' '.join('none' if o is None else '%+.1f' % o for o in offs),
               'none' if median is None else '%+.1f' % median, more,
               'blank' if blank else 'drawn'))
        failures += not ok
        t = 165500
        before = still(b, server, t)[2]
        if not lose_and_restore(b):
            return failures + 1
        after = shot(b)
        same = before == after
        print('%s the still at %d ms after a lost context: %s' %
              (verdict(same), t, 'identical' if same else 'different'))
        failures += not same
        errors = [e for e in b.console_errors() if 'CONTEXT_LOST' not in e]
        for e in errors:
            print('FAIL: console: %s' % e)
        failures += len(errors)
    server.close()
    return failures


def native_hash(render):
    """The native render's 245 s, hashed as the page hashes its AudioBuffer."""
    import array
    with tempfile.TemporaryDirectory(prefix='velmora-web-sound-') as work:
        raw = os.path.join(work, 'native.raw')
        subprocess.run([render, '--soundtrack', '245000', raw], check=True, stdout=subprocess.DEVNULL)
        samples = array.array('h', open(raw, 'rb').read())
    h = 0
    for v in samples:
        h = (h * 31 + v) & 0xffffffff
    return len(samples) // 2, h - (1 << 32) if h >= 1 << 31 else h


# Every animation frame's view of the mix, from the page's first script on.
FRAME_RECORDER = """window.velmoraFramesSeen = [];
(function frame() {
  var p = typeof VelmoraSound !== 'undefined' ? VelmoraSound.progress() : null;
  window.velmoraFramesSeen.push(p);
  requestAnimationFrame(frame);
})();"""

PAGE_HASH = """(() => { const s = window.velmoraSound();
  if (!s) return null;
  const l = s.buffer.getChannelData(0), r = s.buffer.getChannelData(1);
  let h = 0;
  for (let i = 0; i < l.length; i++) {
    h = (h * 31 + Math.round(l[i] * 32768)) | 0;
    h = (h * 31 + Math.round(r[i] * 32768)) | 0;
  }
  return [l.length, h]; })()"""


def test_sound(page, render):
    """The soundtrack the page mixes is the native render's, sample for sample, and while
    it is mixed the page paints frames and answers: frames and DevTools evaluations see the
    mix part done, which one blocking stretch of mixing never shows."""
    frames, expected = native_hash(render)
    server = chromium.Server(page)
    failures = 0
    with browser() as b:
        b.call('Page.addScriptToEvaluateOnNewDocument', {'source': FRAME_RECORDER})
        # A CPU slowed 4x, as a slow phone's: the mix takes longer, the page must still paint.
        b.call('Emulation.setCPUThrottlingRate', {'rate': 4})
        b.navigate(server.url())
        answered = []
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            state, progress = b.evaluate(
                "[window.velmoraState, typeof VelmoraSound !== 'undefined' ? VelmoraSound.progress() : null]")
            answered.append(progress)
            if state in ('waiting', 'failed', 'nowebgl'):
                break
        b.call('Emulation.setCPUThrottlingRate', {'rate': 1})
        def partway(p):
            return p is not None and 0 < p[0] < p[1]
        seen = b.evaluate('window.velmoraFramesSeen')
        painted = sum(1 for p in seen if partway(p))
        asked = sum(1 for p in answered if partway(p))
        ok = state == 'waiting' and painted >= 2 and asked >= 1
        failures += not ok
        print('%s the page is %s; while the soundtrack was mixed it painted %d frames and '
              'answered %d of %d evaluations' % ('ok  ' if ok else 'FAIL', state, painted, asked,
                                                 len(answered)))
        got = b.evaluate(PAGE_HASH)
        same = got == [frames, expected]
        failures += not same
        print('%s the page\'s soundtrack: %s; the native render: %d frames, hash %d' %
              ('ok  ' if same else 'FAIL', 'none' if got is None else '%d frames, hash %d' % tuple(got),
               frames, expected))
        failures += console_failures(b)
    server.close()
    return failures


# Every texture the page uploads: its size and a hash of its bytes.
UPLOAD_RECORDER = """window.velmoraUploads = [];
(function () {
  var upload = WebGL2RenderingContext.prototype.texImage2D;
  WebGL2RenderingContext.prototype.texImage2D = function () {
    // WebGL 2's (..., format, type, view, offset) form, as Emscripten calls it, or a view.
    var a = arguments, data = a[a.length - 1], h = 0;
    if (typeof data === 'number' && a.length === 10 && ArrayBuffer.isView(a[8])) {
      var channels = {0x1908: 4, 0x1907: 3, 0x1906: 1, 0x1909: 1}[a[6]] || 4;
      data = new Uint8Array(a[8].buffer, a[8].byteOffset + data * a[8].BYTES_PER_ELEMENT,
                            a[3] * a[4] * channels);
    }
    if (ArrayBuffer.isView(data)) {
      var bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
      for (var i = 0; i < bytes.length; i++) h = (h * 31 + bytes[i]) | 0;
      window.velmoraUploads.push([bytes.length, h]);
    }
    return upload.apply(this, arguments);
  };
})();"""


def waiting_card(b, server):
    """The textures uploaded and the waiting frame, its line drawn with the font."""
    b.navigate(server.url())
    b.wait_for(state_is('waiting', 'nowebgl', 'failed'), timeout=300)
    b.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')
    return b.evaluate('window.velmoraUploads'), chromium.png_rgb(b.screenshot())


def test_same(page, old_page):
    """The page's stills against another build's (the page before a change that must not
    change pictures): the font texture uploaded and the waiting frame drawn with it, then
    every scene and overlap, byte for byte."""
    new_server, old_server = chromium.Server(page), chromium.Server(old_page)
    failures = 0
    with browser() as b:
        b.call('Page.addScriptToEvaluateOnNewDocument', {'source': UPLOAD_RECORDER})
        new_uploads, new_card = waiting_card(b, new_server)
        old_uploads, old_card = waiting_card(b, old_server)
        same = bool(new_uploads) and new_uploads == old_uploads and new_card == old_card
        failures += not same
        print('%s the textures uploaded %s (%s), the waiting frames %s' %
              ('ok  ' if same else 'FAIL', 'the same' if new_uploads == old_uploads else 'differ',
               new_uploads, 'identical' if new_card == old_card else 'differ'))
        for t, what in MOMENTS:
            new = still(b, new_server, t)
            old = still(b, old_server, t)
            same = new == old
            differing = 0 if same else sum(1 for x, y in zip(new[2], old[2]) if x != y)
            failures += not same
            print('%s %6d ms (%s): %s' % ('ok  ' if same else 'FAIL', t, what,
                                         'identical' if same else '%d bytes differ' % differing),
                  flush=True)
        failures += console_failures(b)
    new_server.close()
    old_server.close()
    return failures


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
    elif what in ('nowebgl', 'loading', 'fullscreen', 'seeking', 'broken', 'lostcontext'):
        failures = globals()['test_' + what](page)
    elif what in ('sound', 'same') and len(argv) == 4:
        failures = globals()['test_' + what](page, argv[3])
    else:
        print(__doc__)
        return 2
    print('%s: %s' % (what, 'passed' if failures == 0 else '%d failures' % failures))
    return 0 if failures == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
