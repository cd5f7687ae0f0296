#!/usr/bin/env python3
"""A working day on the installed station, on a desktop with a window manager.

A station folder is made from the build (scripts/make-station.sh), the program is started from
it on a virtual X screen under openbox, and xdotool drives it the way an operator does: login
with the initial password and a new one, a still by F4 and one by the tab bar's button, the
image list's device window, a second start of the program on the same station folder (it says so
and ends; the station runs on), the template selector's text sent by Esc, a name in the patient
panel (seen on the screen), the report's header typed with Tab between its boxes, save, print (to
PDF: the machine has no printer), the case browser, the settings opened and closed without a
change, the page scrolled to its foot by the wheel and a caption there clicked and double-clicked
(the page stays), F6 (the new report shows its top), the stored examination opened from the case
browser and closed with its tab's cross, F7 with two F4 right after it (a still each), the
report in front (报告样式 switched, two examinations opened and closed, one opened again from
病历速查, Tab five times out of the pane, typing and F7, then a box of the page shown typed into
and saved), the question about the opened examination's edits over its page (opening it again,
its tab's close cross), quit. Then the files and the database are read: what was typed is in the
examination that was shown, never in the other one.

The screen is read with ImageMagick's import, which sees every window.

Every wait polls for a condition with a deadline: the machine may be loaded.

usage: desktop_road.py REPO BUILD_DIR
"""
import datetime
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

WAIT = 90            # seconds for a window or a file to appear
MAIN = '^医学影像图文工作站$'
NAME = '张三丰'         # three characters: the width of most names on the opened examination's tab
PASSWORD = 'road2026'
SELECTED = 'SELONCE'


class Failure(Exception):
    pass


STEP = ['the start']


def begin(text):
    """The road's next step: said as it begins, and named again if the road fails in it."""
    STEP[0] = text
    print(text)


def failed(why):
    print('FAIL in the step "%s":\n%s' % (STEP[0], why))


def twips(n):
    return n // 15


class Desktop:
    def __init__(self, work, width, height):
        self.work = work
        self.width, self.height = width, height
        self.procs = []
        self.env = dict(os.environ)
        for k in ('QT_QPA_PLATFORM', 'WAYLAND_DISPLAY', 'ES_PRINT_PDF'):
            self.env.pop(k, None)
        self.env['HOME'] = os.path.join(work, 'home')
        os.makedirs(self.env['HOME'], exist_ok=True)
        self.env.setdefault('LANG', 'C.UTF-8')
        self.keyed = set()          # characters given a key of their own

    def spawn(self, args, log, **kw):
        out = open(os.path.join(self.work, log), 'wb')
        # In the test's own process group, so that whatever ends the test ends them too.
        p = subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def start(self):
        # A free display number, chosen by the server itself.
        r, w = os.pipe()
        self.spawn(['Xvfb', '-displayfd', str(w), '-screen', '0',
                    '%dx%dx24' % (self.width, self.height), '-nolisten', 'tcp'],
                   'xvfb.log', pass_fds=(w,))
        os.close(w)
        number = b''
        deadline = time.time() + WAIT
        while not number.endswith(b'\n'):
            if time.time() > deadline:
                raise Failure('Xvfb did not start')
            chunk = os.read(r, 16)
            if not chunk:
                raise Failure('Xvfb ended at start')
            number += chunk
        os.close(r)
        self.env['DISPLAY'] = ':' + number.decode().strip()
        self.spawn(['openbox'], 'openbox.log')
        self.until(lambda: 'window id' in self.x(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'],
                                                 check=False), 'the window manager')

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def x(self, args, check=True):
        r = subprocess.run(args, env=self.env, capture_output=True, timeout=60)
        if check and r.returncode != 0:
            raise Failure('%s: %s' % (' '.join(args), r.stderr.decode(errors='replace')))
        return r.stdout.decode(errors='replace')

    def xdo(self, *args):
        return self.x(['xdotool'] + [str(a) for a in args])

    def until(self, condition, what, timeout=WAIT):
        deadline = time.time() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.time() > deadline:
                raise Failure('waited %d s for %s' % (timeout, what))
            time.sleep(0.2)

    def windows(self, name):
        out = self.x(['xdotool', 'search', '--onlyvisible', '--name', name], check=False)
        return [int(w) for w in out.split()]

    def window(self, name, timeout=WAIT):
        return self.until(lambda: self.windows(name), 'a window named %s' % name, timeout)[0]

    def gone(self, name, timeout=WAIT):
        self.until(lambda: not self.windows(name), 'the window %s to close' % name, timeout)

    def toplevels(self):
        """Every window shown, named or not (a list dropped down has no name)."""
        out = self.x(['xdotool', 'search', '--onlyvisible', '--class', '.'], check=False)
        return [int(w) for w in out.split()]

    def titles(self):
        out = self.x(['xdotool', 'search', '--onlyvisible', '--name', '.'], check=False)
        return {int(w): self.x(['xdotool', 'getwindowname', w], check=False).strip()
                for w in out.split()}

    def geometry(self, wid):
        out = self.xdo('getwindowgeometry', '--shell', wid)
        g = dict(line.split('=') for line in out.split())
        return int(g['X']), int(g['Y']), int(g['WIDTH']), int(g['HEIGHT'])

    def activate(self, wid):
        self.xdo('windowactivate', '--sync', wid)

    def click(self, wid, x, y):
        self.xdo('mousemove', '--window', wid, x, y)
        self.xdo('click', 1)

    def keys(self, *keys):
        self.xdo('key', '--clearmodifiers', *keys)

    def type(self, text):
        self.give_keys(text)
        self.xdo('type', '--delay', 60, text)

    def give_keys(self, text):
        """Characters the keyboard lacks get keys of their own for the whole run. Left to
        xdotool, each is put on a spare key only while it is typed: a station slow to read its
        keys reads the keyboard again after the key is taken back, and the character is lost."""
        wanted = [c for c in dict.fromkeys(text) if ord(c) > 127 and c not in self.keyed]
        if not wanted:
            return
        free = [int(line.split()[1]) for line in self.x(['xmodmap', '-pke']).splitlines()
                if line.split('=')[-1].strip() == '']
        if len(free) < len(wanted) + 1:     # one stays spare for xdotool's own use
            raise Failure('no free keys for %r' % ''.join(wanted))
        for c, code in zip(wanted, reversed(free)):
            self.x(['xmodmap', '-e', 'keycode %d = U%04X U%04X' % (code, ord(c), ord(c))])
            self.keyed.add(c)

    def screen(self, keep=None):
        """The screen as rows of (r, g, b) tuples. ImageMagick's import reads every window;
        xwd shows the inside of each Qt window opened after the first one black on Xvfb.
        keep: a file name in the work folder that also gets the picture."""
        data = subprocess.run(['import', '-window', 'root', '-depth', '8', 'ppm:-'], env=self.env,
                              capture_output=True, check=True, timeout=60).stdout
        # P6, width, height, maximum value, each followed by one white-space byte.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pixels = data[pos + 1:]
        if fields[0] != b'P6' or fields[3] != b'255':
            raise Failure('screen read as %r' % fields)
        width, height = int(fields[1]), int(fields[2])
        if keep and os.environ.get('ES_KEEP'):
            with open(os.path.join(self.work, keep), 'wb') as f:
                f.write(data)
        line = width * 3
        return [[tuple(pixels[y * line + x:y * line + x + 3]) for x in range(0, line, 3)]
                for y in range(height)]


def colours(rows, x0, y0, x1, y1):
    return {p for row in rows[y0:y1] for p in row[x0:x1]}


def band(rows, x0, y0, x1, y1):
    return [row[x0:x1] for row in rows[y0:y1]]


CYAN = (0, 255, 255)     # a record value box with the focus, in the patient panel and the report


def runs(row, colour, x0, x1, length):
    """The places where a run of at least length pixels of colour starts in row[x0:x1]."""
    found, start = [], None
    for x in range(x0, x1 + 1):
        if x < x1 and row[x] == colour:
            start = x if start is None else start
        else:
            if start is not None and x - start >= length:
                found.append((start, x - start))
            start = None
    return found


def cyan_box(rows, x0, y0, x1, y1):
    """A focused value box (a run of cyan 20 pixels long) within the rectangle, or None."""
    for y in range(max(0, y0), min(len(rows), y1)):
        hit = runs(rows[y], CYAN, max(0, x0), min(len(rows[y]), x1), 20)
        if hit:
            return hit[0][0], y
    return None


PAGE_WIDTH, PAGE_HEIGHT = 753, 1097
FOOT_LINE = 975          # the installed template's lowest thick line (3 rows), near the page's foot
HEAD_LINE = 96           # and its highest, under the title


def page_lines(rows, left, top, bottom, paper=(255, 255, 255)):
    """The template's full-width lines seen on the page between top and bottom: (first row,
    thickness) of each run of rows whose band from 40 to 713 is (nearly) all drawn."""
    found, start = [], None
    for y in range(top, bottom + 1):
        drawn = y < bottom and sum(1 for p in rows[y][left + 40:left + 713] if p != paper) >= 640
        if drawn and start is None:
            start = y
        elif not drawn and start is not None:
            found.append((start, y - start))
            start = None
    return found


def first_dark(rows, x0, y0, x1, y1):
    """The leftmost group of dark pixels in the rectangle (columns without a gap of more than
    two pixels) as its bounding box (left, top, right, bottom), or None."""
    columns = {}
    for y in range(max(0, y0), min(len(rows), y1)):
        for x in range(max(0, x0), min(len(rows[y]), x1)):
            if max(rows[y][x]) < 90:
                columns.setdefault(x, []).append(y)
    if not columns:
        return None
    xs = sorted(columns)
    right = xs[0]
    for x in xs[1:]:
        if x - right > 3:
            break
        right = x
    ys = [y for x in xs if x <= right for y in columns[x]]
    return xs[0], min(ys), right, max(ys)


class Road:
    def __init__(self, repo, build, work, width, height):
        self.repo, self.build, self.work = repo, build, work
        self.desk = Desktop(work, width, height)
        self.station = os.path.join(work, 'station')
        self.main = None
        self.known = set()

    # ---- the station's folder and its start ----

    def install(self):
        env = dict(os.environ, BUILD_DIR=self.build)
        subprocess.run(['bash', os.path.join(self.repo, 'scripts/make-station.sh'), self.station],
                       env=env, check=True, stdout=subprocess.DEVNULL, timeout=600)
        # No camera here: the built-in test picture, as scripts/run-station.sh chooses it.
        # A click on a template entry goes to the template selector.
        with open(os.path.join(self.station, 'set_info/set.ini'), 'ab') as f:
            f.write('\r\n[视频设备]\r\nvalue=test\r\n[选择器]\r\nsel=1\r\n'.encode('gbk'))

    def start(self):
        self.proc = self.desk.spawn([os.path.join(self.station, 'examstation')], 'station.log',
                                    cwd=self.desk.env['HOME'])

    def second_start(self):
        """The program started again on the same folder while the station is out of sight
        (minimised): it says so, the station comes forward, and after the answer the second
        one ends with the station running on, in front."""
        desk = self.desk
        desk.xdo('windowminimize', self.main)
        desk.until(lambda: self.main not in desk.windows(MAIN), 'the station minimised')
        second = desk.spawn([os.path.join(self.station, 'examstation')], 'second.log',
                            cwd=desk.env['HOME'])

        def said():
            with open(os.path.join(self.work, 'second.log'), errors='replace') as f:
                return '工作站程序已经在运行' in f.read()

        def box():
            if second.poll() is not None:
                raise Failure('the second start ended without its message (exit %s)' % second.returncode)
            found = [w for w, t in desk.titles().items() if w not in self.known and not self.is_main(w, t)]
            return said() and found and found[0]
        wid = desk.until(box, "the second start's message")
        desk.until(lambda: self.main in desk.windows(MAIN), 'the station to come forward')
        desk.activate(wid)
        desk.keys('Return')
        try:
            second.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise Failure('the second start did not end after its message was answered')
        if second.returncode != 1:
            raise Failure('the second start ended with %d' % second.returncode)
        self.alive()
        desk.until(lambda: desk.x(['xdotool', 'getactivewindow'], check=False).strip() == str(self.main),
                   'the station active again')

    def selector_escape(self, marker):
        """The template pane (选项 → 其它 → 模板词库), an entry clicked into the template
        selector, the marker typed into its findings, and one Esc with the selector focused."""
        desk = self.desk
        self.click(self.group_button(1995, 1410))
        desk.until(self.menu_open, 'the option menu')
        # 报告设计, 系统设置, 项目字典, 用户设置, 更改密码, 其它 → 历史病历浏览器, 系统安全备份记录,
        # 图像列表, 模板词库
        desk.keys('Down', 'Down', 'Down', 'Down', 'Down', 'Down', 'Right', 'Down', 'Down', 'Down', 'Return')
        # The pane's tree opens on its first class, selected: its first entry is the next row.
        client = self.client_on_screen()
        last = [None]

        def settled():      # the docks are laid out again as the pane comes in: two looks agree
            now = selected_row(desk.screen(), client)
            same, last[0] = now == last[0], now
            return now if same else None
        left, bottom = desk.until(settled, 'the template tree')
        self.click((left + 90, bottom + 8))
        selector = desk.window('^模板选取器$')
        self.known.add(selector)
        desk.activate(selector)
        desk.click(selector, 300, 150)       # its findings box
        desk.keys('ctrl+a')
        desk.type(marker)
        desk.keys('Escape')
        desk.activate(selector)
        desk.keys('alt+F4')
        desk.gone('^模板选取器$')

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure('the station ended (exit %s); its log:\n%s' % (self.proc.returncode, self.log()))

    def log(self):
        with open(os.path.join(self.work, 'station.log'), errors='replace') as f:
            return f.read()[-4000:]

    def answer_boxes(self, until, what, timeout=WAIT):
        """Presses Enter on each message box that comes up until the condition holds and the
        boxes answered have gone (on a busy machine the station takes the key a while after it
        was sent: what the test does next must not reach a box still open); the number of boxes
        answered."""
        answered = []

        def step():
            shown = {}
            if self.proc.poll() is None:
                shown = self.desk.titles()
                for wid, title in shown.items():
                    if wid not in self.known:
                        print('  box %r: Enter' % title)
                        self.known.add(wid)
                        self.desk.x(['xdotool', 'windowactivate', '--sync', str(wid)], check=False)
                        self.desk.x(['xdotool', 'key', '--clearmodifiers', 'Return'], check=False)
                        answered.append(wid)
            if until(len(answered)) and not any(w in shown for w in answered):
                return True
            self.alive()
            return False
        self.desk.until(step, what, timeout)
        return len(answered)

    def printed(self, folder, before):
        """The PDF of a print and the box that names it."""
        pdfs = lambda: [f for f in new_files(folder, before) if f.endswith('.pdf')]
        self.answer_boxes(lambda n: pdfs() and n >= 1, 'the printed PDF and its message')
        return os.path.join(folder, pdfs()[0])

    def login(self):
        begin('login')
        w = self.desk.window('^登陆$')
        self.desk.activate(w)
        self.desk.type('869')
        self.desk.keys('Return')
        # The initial password must be replaced at the first login: every password box that
        # follows gets the new one; any other box (a notice of the start) gets Enter.
        self.known.add(w)
        asked = []

        def in_station():
            self.alive()
            for wid, title in self.desk.titles().items():
                if wid in self.known or self.is_main(wid, title):
                    continue
                self.known.add(wid)
                self.desk.activate(wid)
                if '密码' in title:
                    print('  %r: the new password' % title)
                    asked.append(wid)
                    self.desk.type(PASSWORD)
                else:
                    print('  box %r: Enter' % title)
                self.desk.keys('Return')
            return [w for w in self.desk.windows(MAIN) if self.is_main(w)]
        self.desk.until(in_station, 'the main window after the login')
        if not asked:
            raise Failure('the first login asked for no new password')
        self.main = [w for w in self.desk.windows(MAIN) if self.is_main(w)][0]
        self.known.add(self.main)
        self.answer_boxes(lambda n: self.maximised(), 'the main window maximised')

    def menu_open(self):
        """A popup of the station is on the screen (it bypasses the window manager)."""
        out = self.desk.x(['xdotool', 'search', '--onlyvisible', '--class', 'examstation'], check=False)
        return any('Override Redirect State: yes' in self.desk.x(['xwininfo', '-id', w], check=False)
                   for w in out.split())

    def is_main(self, wid, title=None):
        """The main window, told from the message boxes that bear the same title by its size."""
        if title is not None and not title.startswith('医学影像图文工作站'):
            return False
        try:
            return self.desk.geometry(wid)[2] > self.desk.width // 2
        except Failure:
            return False

    def above_main(self, wid):
        """The window is stacked above the main window."""
        out = self.desk.x(['xprop', '-root', '_NET_CLIENT_LIST_STACKING'], check=False)
        ids = [int(v, 16) for v in out.split('#')[-1].replace(',', ' ').split()]
        return wid in ids and self.main in ids and ids.index(wid) > ids.index(self.main)

    def main_clicked_stays_behind(self, wid, what):
        """The operator clicks the main window's title bar: a window it owns stays in front."""
        self.desk.xdo('mousemove', self.desk.width // 2, 5)
        self.desk.xdo('click', 1)
        self.desk.until(lambda: self.desk.x(['xdotool', 'getactivewindow'], check=False).strip()
                        == str(self.main), 'the main window to be active')
        if not self.above_main(wid):
            raise Failure('%s went behind the main window' % what)

    def maximised(self):
        state = self.desk.x(['xprop', '-id', str(self.main), '_NET_WM_STATE'], check=False)
        return '_NET_WM_STATE_MAXIMIZED_VERT' in state

    # ---- places on the main window (client coordinates), from the controls' design ----

    def size(self):
        return self.desk.geometry(self.main)[2:]

    # The tab bar lies across the top of the window: its buttons at their design places, the
    # right-hand group 50 twips from its right end.
    def tab_button(self, left, top=585, width=1455, height=465):
        return twips(left) + twips(width) // 2, twips(top) + twips(height) // 2

    def group_button(self, left, width):
        w, _ = self.size()
        group = w - twips(5595) - twips(50)
        return group + twips(left) + twips(width) // 2, twips(45) + twips(495) + twips(420) // 2

    def tab(self, index):
        left = (90, 1755, 3465)[index]
        return twips(left) + twips(1620) // 2, twips(450) + twips(225) + twips(465) // 2

    # The button bar at the bottom, 600 twips high, its buttons 90 twips from its top.
    def bar_button(self, left, width=1185):
        _, h = self.size()
        return twips(left) + twips(width) // 2, h - twips(600) + twips(90) + twips(420) // 2

    # The image list's bottom row, above the button bar: its buttons end at the window's right.
    def image_list_button(self, from_right):
        w, h = self.size()
        return w - from_right, h - twips(600) - 11

    # The template pane, docked under the image list 3700 twips wide above the button bar: its
    # "字" button at the left of its bottom row.
    def symbol_button(self):
        w, h = self.size()
        return w - 207, h - 84

    def click(self, point):
        self.desk.activate(self.main)
        self.desk.click(self.main, *point)

    def hot_key(self, key):
        self.desk.activate(self.main)
        self.desk.keys(key)

    # ---- what is on the screen ----

    def buttons_shown(self):
        """The tab bar's buttons and the button bar are drawn: their bands are not one colour.
        The screen, or None with what is missing printed."""
        rows = self.desk.screen()
        x0, y0, w, h = self.client_on_screen()
        bands = {
            'tab bar report buttons': (twips(5175), twips(585), twips(11400), twips(1050)),
            'tab bar right-hand group': (w - twips(5595), twips(495), w - twips(600), twips(960)),
            'button bar': (0, h - twips(600), w, h),
        }
        for what, (a, b, c, d) in bands.items():
            n = len(colours(rows, x0 + a, y0 + b, x0 + c, y0 + d))
            if n < 8:
                print('  %s: %d colours on the screen where its buttons are' % (what, n))
                return None
        return rows

    def client_on_screen(self):
        return self.window_on_screen(self.main)

    def window_on_screen(self, wid):
        out = self.desk.x(['xwininfo', '-id', str(wid)])
        info = {}
        for line in out.splitlines():
            if ':' in line:
                k, v = line.split(':', 1)
                info[k.strip()] = v.strip()
        return (int(info['Absolute upper-left X']), int(info['Absolute upper-left Y']),
                int(info['Width']), int(info['Height']))

    def chrome(self):
        """The tab bar and the button bar as drawn, once two looks agree: what a change of
        the station's colours would change."""
        last = [None]
        w, h = self.size()
        self.desk.xdo('mousemove', '--window', self.main, w // 3, h // 2)   # no button hovered

        def settled():
            rows = self.desk.until(self.buttons_shown, "the station's buttons")
            x0, y0, w, h = self.client_on_screen()
            now = (band(rows, x0, y0, x0 + w, y0 + twips(1155)),
                   band(rows, x0, y0 + h - twips(600), x0 + w, y0 + h))
            same, last[0] = now == last[0], now
            return now if same else None
        return self.desk.until(settled, 'the screen to settle')

    def page_on_screen(self, rows, colour=(255, 255, 255)):
        """The top left corner of the report page on the screen: the page is white (an opened
        examination's grey), 753 pixels wide, its first rows blank; the most common left end
        of long runs of its colour is its left."""
        x0, y0, w, h = self.client_on_screen()
        starts = {}
        for y in range(y0 + twips(1155), y0 + h - twips(600)):
            for start, length in runs(rows[y], colour, x0, x0 + w, 400):
                starts.setdefault(start, []).append((y, length))
        if not starts:
            return None
        left = max(starts, key=lambda x: len(starts[x]))
        tops = [y for y, length in starts[left] if length >= 700]
        return (left, min(tops)) if tops else None

    def header_box(self, name):
        """A point inside the value box of a header field of the report in front, its page at
        the top, right of its caption."""
        left, top = self.desk.until(lambda: self.page_on_screen(self.desk.screen()), 'the report page on the screen')
        fx, fy, fw = template_field(self.station, '内镜报告', name)
        return left + fx + fw - 12, top + fy + 9

    def type_header(self, fields):
        """The report in front, a click into its 姓名 box, then each value typed with Tab
        between them: (field, value) pairs of the installed template's header. The box of each
        field is seen on the page with the focus (cyan) before its value is typed."""
        desk = self.desk
        self.click(self.tab(1))
        left, top = desk.until(lambda: self.page_on_screen(desk.screen()), 'the report page on the screen')
        for i, (name, value) in enumerate(fields):
            fx, fy, fw = template_field(self.station, '内镜报告', name)
            x, y = left + fx + fw - 12, top + fy + 9      # inside the value box, right of its caption
            if i == 0:
                shot = desk.screen('header-0.ppm')
                # The page brought in front may already hold the keyboard in its first box.
                if shot[y][x] not in ((224, 224, 224), CYAN):
                    raise Failure('no record value box at %d,%d of the screen: %r' % (x, y, shot[y][x]))
                desk.xdo('mousemove', x, y)
                desk.xdo('click', 1)
            else:
                desk.keys('Tab')
            desk.until(lambda: desk.screen('header-%d.ppm' % i)[y][x] == CYAN,
                       'the %s box focused on the screen' % name)
            if i == 0:
                desk.keys('ctrl+a')
                # xdotool maps a character the keyboard lacks to a spare key for each press: the
                # first such press may come before the program has read the new map, and is
                # lost. Typed once to let it read one, then typed over.
                desk.type(value)
                desk.keys('ctrl+a')
            desk.type(value)


    # ---- the report page ----

    def page_place(self):
        """The page's left and the viewport's top and bottom on the screen, seen with the page
        at its top: its first rows are blank, and its left column is white down to the
        viewport's end."""
        desk = self.desk
        left, top = desk.until(lambda: self.page_on_screen(desk.screen()), 'the report page on the screen')
        rows = desk.screen()
        bottom = top
        while bottom < len(rows) and rows[bottom][left + 1] == (255, 255, 255):
            bottom += 1
        return left, top, bottom

    def page_top(self, place, keep=None):
        """Where the page's top lies on the screen now (above the viewport when scrolled), from
        the lowest thick line of the template in sight: the head line lies at most its own
        height below the viewport's top, the foot line further down."""
        left, top, bottom = place
        lines = [l for l in page_lines(self.desk.screen(keep), left, top, bottom) if l[1] == 3]
        if not lines:
            raise Failure('no line of the template is seen on the page')
        first, _ = lines[-1]
        return first - (FOOT_LINE if first - top > HEAD_LINE else HEAD_LINE)

    def scroll_to_foot(self, place):
        """The mouse wheel over the page until it goes no further; the page's top on the
        screen then."""
        left, top, bottom = place
        desk = self.desk
        desk.xdo('mousemove', left + PAGE_WIDTH // 2, (top + bottom) // 2)
        desk.xdo('click', '--repeat', 60, '--delay', 15, 5)
        last = [None]

        def settled():
            now = self.page_top(place)
            same, last[0] = now == last[0], now
            return same and now is not None and now < top
        desk.until(settled, 'the page scrolled by the wheel')
        return last[0]

    def page_clicks(self):
        """With the focus in 姓名 and the page scrolled to its foot by the wheel, a click on the
        caption 检查医师 leaves the page where it is; a double-click on it opens its settings
        (项目内容设置), nothing else, and the page stays."""
        desk = self.desk
        self.click(self.tab(1))
        place = self.page_place()
        left, top, bottom = place
        fx, fy, fw = template_field(self.station, '内镜报告', '姓名')
        x, y = left + fx + fw - 12, top + fy + 9
        desk.xdo('mousemove', x, y)
        desk.xdo('click', 1)
        desk.until(lambda: desk.screen()[y][x] == CYAN, 'the 姓名 box focused')
        page = self.scroll_to_foot(place)
        cx, cy, _ = template_field(self.station, '内镜报告', '检查医师')
        at = left + cx + 20, page + cy + 9
        if not top < at[1] < bottom:
            raise Failure('the caption 检查医师 is not in sight at the foot of the page (%d)' % at[1])
        desk.xdo('mousemove', *at)
        desk.xdo('click', 1)
        self.page_stays(place, page, 'a click on the caption 检查医师')
        before = set(desk.titles())
        desk.xdo('click', '--repeat', 2, '--delay', 80, 1)
        settings = desk.window('^项目内容设置$')
        self.known.add(settings)
        self.page_stays(place, page, 'a double-click on the caption 检查医师')
        others = [t for w, t in desk.titles().items() if w not in before and w != settings]
        if others:
            raise Failure('the double-click on 检查医师 opened %r too' % others)
        desk.activate(settings)
        desk.keys('alt+F4')
        desk.gone('^项目内容设置$')
        self.page_stays(place, page, 'the settings closed')
        return place

    def page_stays(self, place, page, what):
        for _ in range(5):      # it stays: looked at a few times
            now = self.page_top(place, 'page.ppm')
            if now != page:
                raise Failure('%s moved the page from %d to %d on the screen' % (what, page, now))
            time.sleep(0.2)

    # ---- the opened examination's tab ----

    def opened_tab_cross(self, rows):
        """The close cross of the opened examination's tab on the screen, as (left, top, right,
        bottom), or None: the first dark mark right of the tab's left end in the band of the
        tab's top, above its caption."""
        x0, y0, _, _ = self.client_on_screen()
        top = y0 + twips(450) + twips(225)
        # Looked for inside the tab only (the report buttons right of it are dark-edged too),
        # and only once the tab is drawn: its caption marked red, the selected tab's colour.
        cross = first_dark(rows, x0 + twips(3465), top + 1, x0 + twips(6000), top + 11)
        if cross is None:
            return None
        if (255, 0, 0) not in colours(rows, x0 + twips(3465), top, cross[0], top + twips(465)):
            return None
        return cross

    def opened_tab_gone(self, rows):
        """The strip is white where the opened examination's tab was."""
        x0, y0, _, _ = self.client_on_screen()
        top = y0 + twips(450) + twips(225)
        return colours(rows, x0 + twips(3465), top, x0 + twips(5100) - 4, top + twips(465)) == {(255, 255, 255)}

    def open_and_close_stored(self, number):
        """The stored examination opened from the case browser (a double-click on its row), its
        tab seen with the close cross on the screen, and closed with the cross."""
        desk = self.desk
        self.click(self.group_button(675, 1275))
        browser = desk.window('^病历管理$')
        self.known.add(browser)
        desk.activate(browser)
        bx, by, bw, bh = self.window_on_screen(browser)
        # The grid's first row, below its header.
        grid = twips(135), twips(540)
        desk.xdo('mousemove', bx + grid[0] + 40, by + grid[1] + 36)
        desk.xdo('click', '--repeat', 2, '--delay', 80, 1)
        cross = desk.until(lambda: self.opened_tab_cross(desk.screen('opened-tab.ppm')),
                           "the close cross of the opened examination's tab on the screen")
        if self.desk.windows('^病历管理$'):
            desk.activate(browser)
            desk.keys('alt+F4')
            desk.gone('^病历管理$')
        x0, y0, _, _ = self.client_on_screen()
        left, top, right, bottom = cross
        print('  the cross at %d-%d of the %d-pixel screen' % (left - x0, right - x0, desk.width))
        self.click(((left + right) // 2 - x0, (top + bottom) // 2 - y0))
        desk.until(lambda: self.opened_tab_gone(desk.screen('closed-tab.ppm')),
                   "the opened examination's tab closed by its cross")


    # ---- the report in front ----

    def quick_value_box(self, rows):
        """A point inside the quick-search pane's value box (light cyan, 198 pixels wide) on the
        screen, or None."""
        x0, y0, w, h = self.client_on_screen()
        for y in range(y0 + twips(1155), y0 + h - twips(600)):
            found = runs(rows[y], (192, 255, 255), x0, x0 + w, 150)
            if found:
                return found[0][0] + 30, y + 8
        return None

    def quick_search(self, name):
        """病历速查 shown, name typed into its value box, Enter: the examination opened."""
        desk = self.desk
        self.click(self.bar_button(225))          # 病历速查
        x, y = desk.until(lambda: self.quick_value_box(desk.screen()), "the quick-search pane's value box")
        desk.xdo('mousemove', x, y)
        desk.xdo('click', 1)
        desk.keys('ctrl+a')
        # Typed once to let the program read the keys xdotool maps, then typed over.
        desk.type(name)
        desk.keys('ctrl+a')
        desk.type(name)
        desk.keys('Return')

    def tab_out_of_quick_search(self, name, shot, stored):
        """The steps the fault was met by: the current report's 报告样式 switched to the other
        template, the first row of the case browser opened and closed twice, the examination of
        name opened from the quick-search pane (病历速查, 姓名, Enter), then Tab five times and
        typing 'TABBED', F7, until stored(boxes answered) holds. The screen is kept as shot."""
        desk = self.desk
        self.click(self.tab(1))
        _, h = self.size()
        # The list drops down as a window of its own, and is gone once its choice is taken.
        before = set(desk.toplevels())
        self.click((twips(5130) + twips(2800) // 2, h - twips(600) + twips(135) + twips(360) // 2))
        drop = desk.until(lambda: set(desk.toplevels()) - before, 'the 报告样式 list dropped down')
        desk.keys('Down', 'Return')
        desk.until(lambda: not (set(desk.toplevels()) & drop), 'the 报告样式 list closed by its choice')
        for _ in range(2):
            self.open_and_close_stored(None)
        self.quick_search(name)
        desk.until(lambda: self.opened_tab_cross(desk.screen()), "the opened examination's tab")
        desk.until(lambda: self.page_on_screen(desk.screen(), (224, 224, 224)),
                   "the opened examination's page on the screen")
        desk.keys(*['Tab'] * 5)
        desk.screen(shot)
        desk.type('TABBED')
        desk.keys('F7')
        self.answer_boxes(stored, 'the save of F7')
        self.click(self.bar_button(225))          # the pane put away again

    def question_over_opened_page(self, name):
        """The opened examination's 年龄 typed into, 当前报告 clicked, then name searched in
        病历速查 again: the question about the opened examination's edits stands over its
        (grey) page, and 取消 (Esc) brings the current (white) page back."""
        desk = self.desk
        grey = (224, 224, 224)
        left, top = desk.until(lambda: self.page_on_screen(desk.screen(), grey),
                               "the opened examination's page on the screen")
        fx, fy, fw = template_field(self.station, '内镜报告', '年龄')
        desk.xdo('mousemove', left + fx + fw - 12, top + fy + 9)
        desk.xdo('click', 1)
        desk.type('Q')
        self.click(self.tab(1))
        desk.until(lambda: self.page_on_screen(desk.screen()), 'the current page in front')
        self.quick_search(name)
        self.cancel_question_over_opened_page('the question about the opened examination', 'question.ppm')
        desk.until(lambda: self.page_on_screen(desk.screen()), 'the current page in front again after 取消')
        self.click(self.bar_button(225))          # the pane put away again

    def cancel_question_over_opened_page(self, what, shot):
        """The question what comes up over the opened examination's (grey) page, the screen
        kept as shot, and is answered 取消 (Esc)."""
        desk = self.desk
        box = desk.until(lambda: [w for w, t in desk.titles().items() if w not in self.known and not self.is_main(w, t)],
                         what)[0]
        self.known.add(box)
        desk.until(lambda: self.page_on_screen(desk.screen(shot), (224, 224, 224)),
                   "the opened examination's page under " + what)
        desk.activate(box)
        desk.keys('Escape')
        desk.until(lambda: box not in desk.titles(), what + ' answered 取消')

    def cross_asks_over_opened_page(self):
        """The opened examination still holds what was typed into it: its tab's cross clicked
        from the current page. The question stands over its (grey) page, and 取消 (Esc) leaves
        its tab open with that page in front."""
        desk = self.desk
        grey = (224, 224, 224)
        # The cross is found while its tab is selected, then clicked from the current page.
        self.click(self.tab(2))
        left, top, right, bottom = desk.until(lambda: self.opened_tab_cross(desk.screen()),
                                              "the close cross of the opened examination's tab")
        self.click(self.tab(1))
        desk.until(lambda: self.page_on_screen(desk.screen()), 'the current page in front')
        x0, y0, _, _ = self.client_on_screen()
        self.click(((left + right) // 2 - x0, (top + bottom) // 2 - y0))
        self.cancel_question_over_opened_page("the close cross's question about the opened examination",
                                              'cross-question.ppm')
        desk.until(lambda: self.page_on_screen(desk.screen(), grey) and self.opened_tab_cross(desk.screen()),
                   "the opened examination's page and tab still there after 取消")

    def type_into_opened_page(self, field, text):
        """A click into a header box of the opened examination's page (grey), text typed at
        its end, F7."""
        desk = self.desk
        grey = (224, 224, 224)
        left, top = desk.until(lambda: self.page_on_screen(desk.screen(), grey),
                               "the opened examination's page on the screen")
        # The keyboard scrolled the page: the wheel brings its top back, until two looks agree.
        desk.xdo('mousemove', left + PAGE_WIDTH // 2, top + 200)
        desk.xdo('click', '--repeat', 60, '--delay', 15, 4)
        last = [None]

        def settled():
            now = desk.screen()
            same, last[0] = now == last[0], now
            return same
        desk.until(settled, 'the page scrolled to its top')
        left, top = self.page_on_screen(last[0], grey)
        # The page's top from its head line, the first line under the title.
        lines = page_lines(last[0], left, top, top + 300, grey)
        if not lines:
            raise Failure("no line of the template is seen on the opened examination's page")
        top = lines[0][0] - HEAD_LINE
        fx, fy, fw = template_field(self.station, '内镜报告', field)
        x, y = left + fx + fw - 12, top + fy + 9
        desk.xdo('mousemove', x, y)
        desk.xdo('click', 1)
        desk.until(lambda: desk.screen()[y][x] == CYAN, 'the %s box of the opened page focused' % field)
        desk.keys('End')
        desk.type(text)
        desk.keys('F7')


def selected_row(rows, client):
    """The left end and the bottom of the selected row of the template tree (client
    coordinates): the highest row with a long run of one bluish colour in the lower right of
    the window."""
    def bluish(p):
        return p[2] > p[0] + 60 and p[2] > p[1] + 20
    x0, y0, w, h = client
    for y in range(y0 + h // 3, y0 + h):
        row = rows[y]
        run = 0
        for x in range(x0 + w * 3 // 4, x0 + w):
            if bluish(row[x]) and row[x] == row[x - 1]:
                run += 1
                if run >= 60:
                    bottom = y     # the row's colour runs from light to dark
                    while bottom + 1 < y0 + h and bluish(rows[bottom + 1][x]):
                        bottom += 1
                    left = next(i for i in range(x0 + w * 3 // 4, x) if bluish(row[i]))
                    return left - x0, bottom - y0
            else:
                run = 0
    return None


def exam_dir(station, number):
    today = datetime.date.today()
    return os.path.join(station, '%d-%d' % (today.year, today.month), number)


def read_ini(path):
    with open(path, 'rb') as f:
        return f.read()


def row_text(db, number):
    """Every value of the examination's row, as one text."""
    con = sqlite3.connect('file:%s?mode=ro' % db, uri=True, timeout=5)
    try:
        return ' '.join(str(v) for r in con.execute('select * from zhu where 标识号=?', (number,))
                        for v in r if v is not None)
    finally:
        con.close()


def report_files_text(folder):
    """The report files of an examination folder (layouts and bodies), as one text (empty when
    there is none)."""
    out = b''
    for f in os.listdir(folder) if os.path.isdir(folder) else []:
        if f.endswith('.rtf') or f.endswith('_report.ini'):
            with open(os.path.join(folder, f), 'rb') as rtf:
                out += rtf.read()
    return out.decode('latin-1')


def read_columns(db, number, columns):
    con = sqlite3.connect('file:%s?mode=ro' % db, uri=True, timeout=5)
    try:
        return con.execute('select %s from zhu where 标识号=?' % ', '.join(columns), (number,)).fetchone()
    finally:
        con.close()


def template_field(station, template, name):
    """LEFT, TOP and WIDTH (caption and value box) of a record field of an installed template."""
    with open(os.path.join(station, 'rpt_template', template + '.ini'), 'rb') as f:
        lines = f.read().decode('gbk').splitlines()
    keys, section = {}, None
    for line in lines:
        line = line.strip()
        if line.startswith('['):
            section = line.strip('[]').lower()
        elif section == 'field' and '=' in line:
            k, v = line.split('=', 1)
            keys[k.strip().upper()] = v.strip()
    n = next(k[4:] for k, v in keys.items() if k.startswith('NAME') and v == name)
    return int(keys['LEFT' + n]), int(keys['TOP' + n]), int(keys['WIDTH' + n])


def read_row(db, number):
    try:
        con = sqlite3.connect('file:%s?mode=ro' % db, uri=True, timeout=5)
        try:
            return con.execute('select 姓名 from zhu where 标识号=?', (number,)).fetchall()
        finally:
            con.close()
    except sqlite3.Error:
        return None


def pdf_text(path):
    return subprocess.run(['pdftotext', '-layout', path, '-'], capture_output=True, check=True,
                          timeout=120).stdout.decode(errors='replace')


def new_files(folder, before):
    if not os.path.isdir(folder):
        return []
    return sorted(set(os.listdir(folder)) - set(before))


def run(road):
    desk = road.desk
    road.install()
    desk.start()
    road.start()
    road.login()
    station = road.station
    number = '1'
    images = os.path.join(exam_dir(station, number), 'image')

    begin('the buttons are on the screen')
    desk.until(road.buttons_shown, "the station's buttons drawn on the screen")

    begin('capture: F4, then the tab bar\'s 采图')
    road.hot_key('F4')
    desk.until(lambda: os.path.exists(os.path.join(images, '0.bmp')), 'the still of F4')
    road.click(road.tab_button(9945))
    desk.until(lambda: os.path.exists(os.path.join(images, '1.bmp')), 'the still of 采图')

    begin('the image list\'s USB设备图像: its window stays in front')
    road.click(road.image_list_button(44))
    # No device folder is set yet: the window comes with a notice of the same title.
    both = desk.until(lambda: len(desk.windows('^外部设备图像$')) >= 2 and desk.windows('^外部设备图像$'),
                      'the device window and its notice')
    device = max(both, key=lambda w: desk.geometry(w)[2])
    road.known.add(device)
    road.answer_boxes(lambda n: n >= 1, 'the notice answered')
    road.main_clicked_stays_behind(device, 'the device image window')
    desk.activate(device)
    desk.keys('alt+F4')
    desk.gone('^外部设备图像$')

    begin('a second start on the same folder: its message, then it ends; the station runs on')
    road.second_start()

    begin('the template selector: one Esc sends its text once')
    road.selector_escape(SELECTED)

    begin('the patient: 信息录入, a name; the panel is seen on the screen')
    road.click(road.bar_button(1455))
    panel = desk.window('^病人信息---当前$')
    road.known.add(panel)
    desk.activate(panel)
    # The panel's rows lie 29 px apart; 姓名 is the third.
    desk.click(panel, 200, 20 + 29 * 2)
    desk.type('PANEL')
    # A window opened after the main window, as drawn: its name box is cyan with the focus.
    px, py, pw, ph = road.window_on_screen(panel)
    desk.until(lambda: cyan_box(desk.screen('panel.ppm'), px + 150, py + 20 + 29 * 2 - 12,
                                px + pw, py + 20 + 29 * 2 + 12),
               "the patient panel's focused name box on the screen")
    desk.keys('Tab')
    road.main_clicked_stays_behind(panel, 'the patient panel')
    road.click(road.bar_button(1455))     # the panel put away: the report is in sight
    desk.gone('^病人信息---当前$')

    begin('the report header typed with Tab: 姓名, 性别, 年龄, 检查号')
    road.type_header([('姓名', NAME), ('性别', 'F'), ('年龄', '30'), ('检查号', 'R123')])

    begin('save: F7')
    road.hot_key('F7')
    db = os.path.join(station, 'kv.mdb')

    road.answer_boxes(lambda n: read_row(db, number), 'the saved row')
    if read_row(db, number) != [(NAME,)]:
        raise Failure('row of examination %s: %r' % (number, read_row(db, number)))
    header = read_columns(db, number, ['性别', '年龄', '检查号', '诊断意见'])
    if header != ('F', '30', 'R123', None) and header != ('F', '30', 'R123', ''):
        raise Failure('the header typed with Tab was saved as 性别, 年龄, 检查号, 诊断意见 = %r' % (header,))
    if '\t' in row_text(db, number):
        raise Failure('a Tab was saved in the row: %r' % row_text(db, number))
    sent = row_text(db, number).count(SELECTED)
    if sent != 1:
        raise Failure("the selector's text is in the saved row %d times" % sent)

    begin('print: F8 (to PDF)')
    prints = os.path.join(station, 'print')
    before = os.listdir(prints) if os.path.isdir(prints) else []
    road.hot_key('F8')
    first = road.printed(prints, before)
    first_text = pdf_text(first)
    if NAME not in first_text:
        raise Failure('the printed report lacks the name:\n' + first_text)

    begin('case browser: 病历管理')
    road.click(road.group_button(675, 1275))
    browser = desk.window('^病历管理$')
    road.known.add(browser)
    road.main_clicked_stays_behind(browser, 'the case browser')
    # Its button folds it away and brings it back.
    road.click(road.group_button(675, 1275))
    desk.gone('^病历管理$')
    road.click(road.group_button(675, 1275))
    browser = desk.window('^病历管理$')
    road.known.add(browser)
    # 常用 → 报表 opens the case-list printer, maximised: it stays in front when the main window
    # is brought forward (its title bar is under the printer).
    begin('case list: 常用 → 报表')
    width = desk.geometry(browser)[2]
    desk.click(browser, width - 190, 18)
    desk.click(browser, width - 170, 80)
    lister = desk.window('^病历报表$')
    road.known.add(lister)
    desk.activate(road.main)
    if not road.above_main(lister):
        raise Failure('the case-list printer went behind the main window')
    desk.activate(lister)
    desk.keys('alt+F4')
    desk.gone('^病历报表$')
    desk.activate(browser)
    desk.keys('alt+F4')
    desk.gone('^病历管理$')

    begin('settings: 选项 → 系统设置, closed without a change')
    road.click(road.tab(1))      # the report in front, as the operator sees it while writing
    ini = os.path.join(station, 'set_info/set.ini')
    ini_before = read_ini(ini)
    chrome_before = road.chrome()
    road.click(road.group_button(1995, 1410))
    desk.until(road.menu_open, 'the option menu')
    desk.keys('Down', 'Down', 'Return')      # 报告设计, 系统设置
    settings = desk.window('^设置$')
    desk.activate(settings)
    desk.keys('alt+F4')
    desk.gone('^设置$')
    if read_ini(ini) != ini_before:
        raise Failure('closing the settings changed set.ini')
    chrome_after = road.chrome()
    if chrome_after != chrome_before:
        moved = [(b, y, x) for b in range(2) for y, row in enumerate(chrome_before[b])
                 for x, p in enumerate(row) if chrome_after[b][y][x] != p]
        raise Failure('closing the settings changed the colours of the station: %d pixels, '
                      'the first (bar, row, column) %s' % (len(moved), moved[:3]))

    begin('print again: the same report')
    before = os.listdir(prints)
    road.hot_key('F8')
    second = road.printed(prints, before)
    if pdf_text(second) != first_text:
        raise Failure('the report printed after the settings differs:\n%s\n----\n%s'
                      % (first_text, pdf_text(second)))

    begin('the page stays where the operator looks: the caption 检查医师 at its foot clicked, double-clicked')
    place = road.page_clicks()

    begin('F6 with the page scrolled to its foot: the new report shows the top of its page')
    second = '2'

    def new_report_at_top(_):
        try:
            at_top = road.page_top(place, 'new-report.ppm') == place[1]
        except Failure:
            at_top = False
        return at_top and os.path.isdir(exam_dir(station, second))
    road.hot_key('F6')
    road.answer_boxes(new_report_at_top, 'the new report at the top of its page')
    # The keyboard is in the new page's first box, its focus drawn.
    x, y = road.header_box('姓名')
    desk.until(lambda: desk.screen()[y][x] == CYAN, 'the 姓名 box of the new report focused by F6 itself')

    begin('the stored examination of %s: opened from the case browser, closed with its cross' % NAME)
    road.open_and_close_stored(number)
    # The new report is back as it was left: at the top of its page.
    road.page_stays(place, place[1], 'the stored examination opened and closed')

    begin('F7 then F4 twice at once: a still for each F4, also one pressed during the save')
    x, y = road.header_box('姓名')
    desk.xdo('mousemove', x, y)
    desk.xdo('click', 1)
    desk.until(lambda: desk.screen()[y][x] == CYAN, 'the 姓名 box of the new report focused')
    desk.type('TWO')
    desk.activate(road.main)
    desk.keys('F7', 'F4', 'F4')
    second_images = os.path.join(exam_dir(station, second), 'image')
    road.answer_boxes(lambda n: read_row(db, second) == [('TWO',)]
                      and len([f for f in os.listdir(second_images) if f.endswith('.bmp')]) >= 2,
                      'the second examination saved with two stills')
    time.sleep(1)
    stills = sorted(f for f in os.listdir(second_images) if f.endswith('.bmp'))
    if stills != ['0.bmp', '1.bmp']:
        raise Failure('the stills of F4 F4 after F7: %s' % stills)

    begin('the report in front: 报告样式 switched, two examinations opened and closed, %s opened '
          'from 病历速查, Tab five times, typing, F7' % NAME)
    # Five Tabs may end in a date box: there the save refuses the text and says so in a box.
    road.tab_out_of_quick_search(NAME, 'front-tabbed.ppm', lambda n: 'TABBED' in row_text(db, number)
                                 or 'TABBED' in report_files_text(exam_dir(station, number))
                                 or (n >= 1 and '“TABBED”不是日期' in road.log()))
    begin('typing into the page shown (its 年龄), F7')
    road.type_into_opened_page('年龄', 'FRONT')
    road.answer_boxes(lambda n: 'FRONT' in ((read_columns(db, number, ['年龄']) or ('',))[0] or ''),
                      "the text typed into the opened page saved in examination %s" % number)

    begin('a question about the opened examination stands over its page; 取消 shows the current page again')
    road.question_over_opened_page(NAME)

    begin("its tab's close cross asks about what was typed over its page; 取消 keeps it open")
    road.cross_asks_over_opened_page()

    begin('quit: 退出')
    road.click(road.group_button(3450, 1410))
    road.answer_boxes(lambda n: road.proc.poll() is not None, 'the station to end')
    if road.proc.returncode != 0:
        raise Failure('the station ended with %d' % road.proc.returncode)

    begin('what was typed is in the examination that was shown, never in the other one')
    for text in ('TABBED', 'FRONT', '\t'):
        if text in row_text(db, second):
            raise Failure('%r typed while examination %s was shown is saved in examination %s: %r'
                          % (text, number, second, row_text(db, second)))
    if '\t' in row_text(db, number):
        raise Failure('a Tab was saved in examination %s: %r' % (number, row_text(db, number)))
    if 'TABBED' in report_files_text(exam_dir(station, second)):
        raise Failure('TABBED is in a report file of examination %s' % second)

    begin('the files')
    exam = exam_dir(station, number)
    for f in ('image/0.bmp', 'image/1.bmp'):
        if os.path.getsize(os.path.join(exam, f)) == 0:
            raise Failure('empty still ' + f)
    layouts = [f for f in os.listdir(exam) if f.endswith('.ini')]
    if not layouts:
        raise Failure('no report layout in the examination folder: %s' % os.listdir(exam))
    # The day's copy of the database, taken at the quit of a run that saved.
    copy = os.path.join(station, 'save365', '%d.mdb' % datetime.date.today().day)
    if not os.path.exists(copy) or read_row(copy, number) != [(NAME,)]:
        raise Failure('the database copy %s lacks the examination' % copy)
    counter = read_ini(ini).decode('gbk')
    if '当前=3' not in counter.replace(' ', ''):
        raise Failure('the examination counter did not advance')


def title_bar_top(desk, wid):
    """The top of a window's title bar on the screen: its inside less the frame's top."""
    out = desk.x(['xprop', '-id', str(wid), '_NET_FRAME_EXTENTS'], check=False)
    top = int(out.split('=')[1].split(',')[2]) if '=' in out else 0
    info = desk.x(['xwininfo', '-id', str(wid)])
    inside = [int(line.split(':')[1]) for line in info.splitlines() if 'Absolute upper-left Y' in line][0]
    return inside - top


def second_run(road):
    """The next morning: the symbol palette left at the top of the screen the day before opens
    again with its title bar on the screen."""
    desk = road.desk
    ini = os.path.join(road.station, 'set_info/set.ini')
    text = read_ini(ini).decode('gbk')
    if '[常用字符位置]' in text:
        raise Failure('set.ini already holds a place of the symbol palette')
    with open(ini, 'ab') as f:
        f.write('\r\n[常用字符位置]\r\nleft=3000\r\ntop=0\r\n'.encode('gbk'))
    begin('second run: the login with the new password')
    road.known = set()
    road.start()
    w = desk.window('^登陆$')
    road.known.add(w)
    desk.activate(w)
    desk.type(PASSWORD)
    desk.keys('Return')
    desk.until(lambda: road.alive() or [m for m in desk.windows(MAIN) if road.is_main(m)],
               'the main window after the second login')
    road.main = [m for m in desk.windows(MAIN) if road.is_main(m)][0]
    road.known.add(road.main)
    road.answer_boxes(lambda n: road.maximised(), 'the main window maximised')
    begin('the symbol palette at its stored place')
    road.click(road.tab(1))
    road.click(road.symbol_button())
    palette = desk.window('^常用字符$')
    desk.until(lambda: '=' in desk.x(['xprop', '-id', str(palette), '_NET_FRAME_EXTENTS'], check=False),
               'the palette framed')
    top = title_bar_top(desk, palette)
    if top < 0:
        raise Failure('the symbol palette opened with its title bar above the screen (%d)' % top)
    desk.activate(palette)
    desk.keys('alt+F4')
    desk.gone('^常用字符$')
    road.click(road.group_button(3450, 1410))
    road.answer_boxes(lambda n: road.proc.poll() is not None, 'the station to end')


def main():
    repo, build = sys.argv[1], sys.argv[2]
    # ES_ROAD_SCREEN=1920x1080 runs the road on a larger screen; ES_KEEP=1 keeps the work folder
    # with the screens the road read (panel.ppm, header-<n>.ppm).
    width, height = (int(v) for v in os.environ.get('ES_ROAD_SCREEN', '1366x768').split('x'))
    # Each line as it is said, in order with what goes to stderr: a run ended by its limit
    # still shows the step it was in.
    sys.stdout.reconfigure(line_buffering=True)
    work = tempfile.mkdtemp(prefix='es-desktop-')
    road = Road(repo, build, work, width, height)

    def stopped(*_):
        failed('stopped from outside (SIGTERM: the test\'s time limit)')
        sys.exit(2)
    signal.signal(signal.SIGTERM, stopped)
    ok = False
    try:
        run(road)
        second_run(road)
        ok = True
        print('PASS')
    except Exception as e:
        # A command that failed or hung (xdotool, import) is named with its whole traceback.
        failed(e if isinstance(e, Failure) else traceback.format_exc())
        try:
            shot = os.path.join(work, 'failure.png')
            subprocess.run(['import', '-window', 'root', shot], env=road.desk.env, timeout=30)
            print('screen kept in', shot)
        except Exception:
            pass
    finally:
        road.desk.stop()
        if ok and not os.environ.get('ES_KEEP'):
            shutil.rmtree(work, ignore_errors=True)
        else:
            print('work folder kept:', work)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
