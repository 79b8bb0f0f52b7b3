"""Headless Chromium driven over its DevTools pipe, a local server for the page, and PNG
pixels: what the page's tests and benchmark share. Python's standard library only."""

import base64
import functools
import http.server
import json
import select
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib

# WebGL without a GPU: ANGLE over SwiftShader (plain --use-gl=swiftshader gives none).
WEBGL_FLAGS = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader']


class ChromiumMissing(Exception):
    """Chromium is not installed or does not start at all."""


def find_chromium():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        path = shutil.which(name)
        if path:
            return path
    return None


class Server:
    """The page's directory over HTTP on 127.0.0.1, on a free port, in a thread."""

    def __init__(self, directory):
        handler = functools.partial(QuietHandler, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=''):
        return 'http://127.0.0.1:%d/index.html%s' % (self.port, query)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.js': 'text/javascript'})

    def log_message(self, *args):
        pass


class Browser:
    """One headless Chromium with one page, commanded over --remote-debugging-pipe."""

    def __init__(self, width=640, height=480, flags=(), webgl=True):
        exe = find_chromium()
        if exe is None:
            raise ChromiumMissing('chromium is not installed (scripts/install-deps.sh --web)')
        self.profile = tempfile.mkdtemp(prefix='velmora-chromium-')
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        # The pipe's ends become fds 3 and 4 in the child, the only ones without
        # close-on-exec (Python opens every other descriptor so).
        def child_fds():
            r, w = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(r, 3)
            os.dup2(w, 4)

        args = [exe, '--headless=new', '--no-sandbox', '--hide-scrollbars',
                '--remote-debugging-pipe', '--user-data-dir=' + self.profile,
                '--window-size=%d,%d' % (width, height), '--no-first-run',
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                '--disable-backgrounding-occluded-windows',
                '--autoplay-policy=no-user-gesture-required']
        args += WEBGL_FLAGS if webgl else ['--disable-webgl', '--disable-3d-apis']
        args += list(flags)
        self.log = tempfile.TemporaryFile()
        try:
            self.proc = subprocess.Popen(args + ['about:blank'], stdin=subprocess.DEVNULL,
                                         stdout=self.log, stderr=self.log,
                                         close_fds=False, preexec_fn=child_fds,
                                         start_new_session=True)
        except OSError as e:
            raise ChromiumMissing('chromium does not start: %s' % e)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b''
        self.next_id = 0
        self.events = []
        self.session = None
        try:
            target = self.call('Target.createTarget', {'url': 'about:blank'}, timeout=60)
        except (OSError, TimeoutError, EOFError) as e:
            self.close()
            raise ChromiumMissing('chromium does not answer: %s' % e)
        attached = self.call('Target.attachToTarget',
                             {'targetId': target['targetId'], 'flatten': True})
        self.session = attached['sessionId']
        for domain in ('Page', 'Runtime', 'Log'):
            self.call(domain + '.enable')
        # The window's size is the page's viewport, whatever headless makes of the window.
        self.call('Emulation.setDeviceMetricsOverride', {'width': width, 'height': height,
                                                         'deviceScaleFactor': 1, 'mobile': False})

    def chromium_log(self):
        self.log.seek(0)
        return self.log.read().decode('utf-8', 'replace')

    def _send(self, message):
        data = json.dumps(message).encode() + b'\0'
        while data:
            data = data[os.write(self.to_chrome, data):]

    def _receive(self, deadline):
        while b'\0' not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError('no answer from chromium')
            ready, _, _ = select.select([self.from_chrome], [], [], 0.5)
            if ready:
                chunk = os.read(self.from_chrome, 1 << 20)
                if not chunk:
                    raise EOFError('chromium closed its pipe')
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, params=None, timeout=120):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if self.session is not None:
            message['sessionId'] = self.session
        self._send(message)
        deadline = time.monotonic() + timeout
        while True:
            answer = self._receive(deadline)
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise RuntimeError('%s: %s' % (method, answer['error']))
                return answer.get('result', {})
            if 'method' in answer:
                self.events.append(answer)

    def pump(self, seconds):
        """Collects events for a while."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                answer = self._receive(deadline)
            except TimeoutError:
                return
            if 'method' in answer:
                self.events.append(answer)

    def evaluate(self, expression, timeout=120):
        result = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                'awaitPromise': True}, timeout=timeout)
        if 'exceptionDetails' in result:
            raise RuntimeError('%s: %s' % (expression, result['exceptionDetails']))
        return result['result'].get('value')

    def navigate(self, url):
        self.call('Page.navigate', {'url': url})

    def wait_for(self, expression, timeout=120, poll=0.1):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            self.pump(poll)
        raise TimeoutError('%s still false after %d s' % (expression, timeout))

    def set_size(self, width, height):
        """The viewport's size from now on, as a window resized to it."""
        self.call('Emulation.setDeviceMetricsOverride', {'width': width, 'height': height,
                                                         'deviceScaleFactor': 1, 'mobile': False})

    def before_load(self, source):
        """A script run in every page loaded from now on, before the page's own."""
        self.call('Page.addScriptToEvaluateOnNewDocument', {'source': source})

    def slow_link(self, bytes_per_second, latency_ms=50):
        """Every download at most this fast from now on."""
        self.call('Network.enable')
        self.call('Network.emulateNetworkConditions', {
            'offline': False, 'latency': latency_ms, 'downloadThroughput': bytes_per_second,
            'uploadThroughput': bytes_per_second})

    def double_click(self, x, y):
        for count in (1, 2):
            for kind in ('mousePressed', 'mouseReleased'):
                self.call('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y,
                                                       'button': 'left', 'clickCount': count})

    def move_mouse(self, x, y):
        self.call('Input.dispatchMouseEvent', {'type': 'mouseMoved', 'x': x, 'y': y})

    def screenshot(self):
        data = self.call('Page.captureScreenshot', {'format': 'png'})['data']
        return base64.b64decode(data)

    def click(self, x, y):
        for kind in ('mousePressed', 'mouseReleased'):
            self.call('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y,
                                                   'button': 'left', 'clickCount': 1})

    def key(self, key, code, keycode):
        for kind in ('keyDown', 'keyUp'):
            self.call('Input.dispatchKeyEvent', {'type': kind, 'key': key, 'code': code,
                                                 'windowsVirtualKeyCode': keycode})

    def console_errors(self):
        """Console errors, uncaught exceptions and failed loads seen so far."""
        errors = []
        for e in self.events:
            p = e.get('params', {})
            if e['method'] == 'Runtime.consoleAPICalled' and p.get('type') in ('error', 'assert'):
                errors.append(' '.join(str(a.get('value', a.get('description', '')))
                                       for a in p.get('args', [])))
            elif e['method'] == 'Runtime.exceptionThrown':
                d = p.get('exceptionDetails', {})
                errors.append(d.get('exception', {}).get('description', d.get('text', '')))
            elif e['method'] == 'Log.entryAdded' and p.get('entry', {}).get('level') == 'error':
                errors.append(p['entry'].get('text', ''))
        return errors

    def close(self):
        try:
            if self.proc.poll() is None:
                os.killpg(self.proc.pid, 15)
                try:
                    self.proc.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(self.proc.pid, 9)
                    self.proc.wait()
        except (ProcessLookupError, AttributeError):
            pass
        for fd in (self.to_chrome, self.from_chrome):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()


def png_rgb(data):
    """(width, height, RGB bytes) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG file')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError('PNG of depth %d, colour type %d, interlace %d' % (depth, colour, interlace))
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b''.join(rows)
    if channels == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3] = pixels[0::4]
        rgb[1::3] = pixels[1::4]
        rgb[2::3] = pixels[2::4]
        pixels = bytes(rgb)
    return width, height, pixels


def mean_abs_difference(a, b):
    """Mean absolute difference of two same-sized RGB pictures, in 255ths."""
    if len(a) != len(b):
        raise ValueError('pictures of different sizes')
    total = sum(abs(x - y) for x, y in zip(a, b))
    return total / len(a)
