"""A small model of src/demo.cpp's five demonstrations, statement by statement, as C++ runs them:
what each call does to the PC and to the points, what each local and each heap cell holds at
every call (nothing written yet: unset), and the line of the call. It is written from the
lesson's source for the tests, never from a recording, and a recording of the real program (the
terminal's or the page's) is compared with it line by line once both are put in the same words:
every address as what it is the address of (`&point3+6`, the heap's blocks `B0`, `B1`, ... in
the order the demonstration makes them, `0x0`), every other address `?` (garbage).

    expected(source_text, pointer_bytes, key) -> {demonstration: [line, ...]}
    recorded(trace_text) -> {demonstration: [line, ...]}
    differences(expected, recorded) -> [text, ...]   (empty: they agree)
"""

import re

_HEX = re.compile(r"0x[0-9a-f]+")


class _Demonstration:
    """One run of a demonstration: its lines of the trace as the model makes them."""

    def __init__(self, model, name, locals_):
        self.model = model
        self.name = name
        self.out = ["begin " + name]
        self.locals = locals_  # (name, type, bytes, elements, element_bytes, holds)
        self.values = {}  # "i", "point4[3]": None (unset), an int, or a symbol ("B2", "0x0")
        self.blocks = []  # [bytes, array, cells (for an array of pointers)]
        self.objects = {}  # symbol -> [x, y, color], None for unset
        self.last = {}  # what a read wrote last, by name
        self.line = 0
        for name_, type_, bytes_, elements, _, _ in locals_:
            self.out.append(f"variable {name_} {type_} &{name_} {bytes_}")
            for k in range(elements or 1):
                self.values[f"{name_}[{k}]" if elements else name_] = None

    # ---- what a step writes: its line, then what changed in the storage ----
    def step(self, line):
        if line != self.line:
            self.out.append(f"line demo.cpp {line}")
            self.line = line
        self.read()

    def _held(self, key, value):
        shown = "unset" if value is None else str(value)
        if key not in self.last or self.last[key] != shown:
            self.last[key] = shown
            self.out.append(f"holds {key} {shown}")

    def read(self):
        reached = []
        for name_, _, _, elements, _, holds in self.locals:
            if holds == "nothing":
                continue
            for k in range(elements or 1):
                key = f"{name_}[{k}]" if elements else name_
                value = self.values[key]
                self._held(key, value)
                if holds == "addresses" and isinstance(value, str) and value.startswith("B"):
                    reached.append(int(value[1:]))
        for b in reached:
            for k, cell in enumerate(self.blocks[b][2]):
                self._held(f"B{b}[{k}]", cell)

    # ---- the lesson's operations ----
    def new(self, line, bytes_, array=False, cells=0):
        self.step(line)
        self.blocks.append([bytes_, array, [None] * cells])
        symbol = f"B{len(self.blocks) - 1}"
        self.out.append(f"{'new[]' if array else 'new'} {bytes_} {symbol}")
        return symbol

    def delete(self, line, symbol, array=False):
        self.step(line)
        self.out.append(f"{'delete[]' if array else 'delete'} {symbol}")

    def construct(self, line, obj, *args):
        self.step(line)
        self.out.append(" ".join(["cpoint", obj, "cpoint"] + [str(a) for a in args]))
        members = [None, None, None]
        for k, a in enumerate(args):
            members[k] = a
        self.objects[obj] = members
        self._members(obj)

    def _members(self, obj):
        shown = ["unset" if v is None else str(v) for v in self.objects[obj]]
        self.out.append(" ".join(["members", obj] + shown))

    def call(self, line, obj, member, *args):
        self.step(line)
        self.out.append(" ".join(["cpoint", obj, member] + [str(a) for a in args]))
        p = self.objects[obj]
        before = list(p)
        if member == "setxy":
            p[0], p[1] = args
        elif member == "setcolor":
            p[2] = args[0]
        elif member == "swapxy":
            p[0], p[1] = p[1], p[0]
        elif member == "draw":
            self.out.append(f"pixel {p[0]} {p[1]} {p[2]}")
        if p != before:
            self._members(obj)

    def get(self, line, obj, member):
        self.step(line)
        value = self.objects[obj][{"getx": 0, "gety": 1, "getcolor": 2}[member]]
        self.out.append(f"cpoint {obj} {member} = {value}")
        return value

    def move_by_ten(self, line, obj):
        """setxy(getx() + 10, gety() + 10)"""
        x = self.get(line, obj, "getx")
        y = self.get(line, obj, "gety")
        self.call(line, obj, "setxy", x + 10, y + 10)

    def per_point(self, lines, obj, i):
        """The eight steps every point of items 3 to 5 goes through."""
        self.call(lines["setcolor(5)"], obj, "setcolor", 5)
        self.call(lines["setxy(100"], obj, "setxy", 100 + 20 * i, 200 + 20 * i)
        self.call(lines["draw();"], obj, "draw")
        self.call(lines["setcolor(2)"], obj, "setcolor", 2)
        self.move_by_ten(lines["getx()"], obj)
        self.call(lines["draw(); 2"], obj, "draw")
        self.call(lines["swapxy()"], obj, "swapxy")
        self.call(lines["draw(); 3"], obj, "draw")

    def graph(self, line):
        self.step(line)
        self.out += ["graphics 640 480", "bkcolor 6"]

    def getch(self, line):
        self.step(line)
        self.out.append(f"key {self.model.key}")

    def closegraph(self, line):
        self.step(line)
        self.out.append("text 80 25")

    def end(self):
        self.read()
        self.out.append("end " + self.name)
        return self.out


class _Lines:
    """The line numbers of a function's statements, found by their text: `lines["draw();"]` is
    the first line of the body that holds it, `lines["draw(); 2"]` the second, `lines["draw();
    -1"]` the last."""

    def __init__(self, source_text, function):
        self.body = []
        inside = False
        for number, text in enumerate(source_text.split("\n"), start=1):
            if text.startswith(f"void {function}() {{"):
                inside = True
            elif inside and text == "}":
                break
            elif inside:
                self.body.append((number, text))
        assert self.body, f"no function {function}"

    def __getitem__(self, key):
        text, _, nth = key.rpartition(" ")
        if not nth.lstrip("-").isdigit():
            text, nth = key, "1"
        found = [n for n, line in self.body if text in line]
        k = int(nth)
        assert found and len(found) >= abs(k), f"no line {k} holds {text!r}"
        return found[k - 1 if k > 0 else k]


def expected(source_text, pointer_bytes, key):
    model = type("Model", (), {"key": key})()
    p = pointer_bytes
    out = {}

    L = _Lines(source_text, "sluchai1")
    d = _Demonstration(model, "sluchai1", [("point1", "cpoint", 6, 0, 6, "nothing")])
    d.construct(L["cpoint point1(20, 20, 4)"], "&point1", 20, 20, 4)
    d.graph(L["graph()"])
    d.call(L["point1.draw()"], "&point1", "draw")
    d.call(L["setxy(100, 100)"], "&point1", "setxy", 100, 100)
    d.call(L["setcolor(5)"], "&point1", "setcolor", 5)
    d.call(L["point1.draw() 2"], "&point1", "draw")
    d.move_by_ten(L["getx()"], "&point1")
    d.call(L["point1.draw() 3"], "&point1", "draw")
    d.getch(L["getch() -1"])
    d.closegraph(L["closegraph() -1"])
    out["sluchai1"] = d.end()

    L = _Lines(source_text, "sluchai2")
    d = _Demonstration(model, "sluchai2", [("point2", "cpoint*", p, 0, p, "address")])
    b = d.new(L["new (std::nothrow) cpoint(20, 20, 4)"], 6)
    d.construct(L["new (std::nothrow) cpoint(20, 20, 4)"], b, 20, 20, 4)
    d.values["point2"] = b
    d.graph(L["graph()"])
    d.call(L["point2->draw()"], b, "draw")
    d.call(L["setxy(100, 100)"], b, "setxy", 100, 100)
    d.call(L["setcolor(5)"], b, "setcolor", 5)
    d.call(L["point2->draw() 2"], b, "draw")
    d.move_by_ten(L["getx()"], b)
    d.call(L["point2->draw() 3"], b, "draw")
    d.delete(L["delete point2"], b)
    d.getch(L["getch() -1"])
    d.closegraph(L["closegraph() -1"])
    out["sluchai2"] = d.end()

    def point_lines(L, prefix):
        return {
            "setcolor(5)": L[prefix + "setcolor(5)"], "setxy(100": L[prefix + "setxy(100"],
            "draw();": L[prefix + "draw();"], "setcolor(2)": L[prefix + "setcolor(2)"],
            "getx()": L[prefix + "getx()"], "draw(); 2": L[prefix + "draw(); 2"],
            "swapxy()": L[prefix + "swapxy()"], "draw(); 3": L[prefix + "draw(); 3"],
        }

    L = _Lines(source_text, "sluchai3")
    d = _Demonstration(model, "sluchai3", [("i", "int16_t", 2, 0, 2, "signed_number"),
                                           ("point3", "cpoint[10]", 60, 10, 6, "nothing")])
    for k in range(10):
        d.construct(L["cpoint point3[10]"], f"&point3+{6 * k}" if k else "&point3")
    d.graph(L["graph()"])
    lines = point_lines(L, "point3[i].")
    for i in range(10):
        d.values["i"] = i
        d.per_point(lines, f"&point3+{6 * i}" if i else "&point3", i)
    d.values["i"] = 10
    d.getch(L["getch() -1"])
    d.closegraph(L["closegraph() -1"])
    out["sluchai3"] = d.end()

    L = _Lines(source_text, "sluchai4")
    d = _Demonstration(model, "sluchai4", [("i", "int16_t", 2, 0, 2, "signed_number"),
                                           ("point4", "cpoint*[10]", 10 * p, 10, p, "address")])
    d.graph(L["graph()"])
    lines = point_lines(L, "point4[i]->")
    made = []
    for i in range(10):
        d.values["i"] = i
        b = d.new(L["new (std::nothrow) cpoint(2, 20, 4)"], 6)
        d.construct(L["new (std::nothrow) cpoint(2, 20, 4)"], b, 2, 20, 4)
        d.values[f"point4[{i}]"] = b
        made.append(b)
        d.per_point(lines, b, i)
    for i in range(10):
        d.values["i"] = i
        d.delete(L["delete point4[i]"], made[i])
    d.values["i"] = 10
    d.getch(L["getch() -1"])
    d.closegraph(L["closegraph() -1"])
    out["sluchai4"] = d.end()

    L = _Lines(source_text, "sluchai5")
    d = _Demonstration(model, "sluchai5", [("i", "int16_t", 2, 0, 2, "signed_number"),
                                           ("j", "int16_t", 2, 0, 2, "signed_number"),
                                           ("point5", "cpoint**", p, 0, p, "addresses")])
    d.graph(L["graph()"])
    array = d.new(L["new (std::nothrow) cpoint*[10]"], 10 * p, array=True, cells=10)
    d.values["point5"] = array
    made = []
    for j in range(10):
        d.values["j"] = j
        b = d.new(L["point5[j] = new (std::nothrow) cpoint;"], 6)
        d.construct(L["point5[j] = new (std::nothrow) cpoint;"], b)
        d.blocks[0][2][j] = b
        made.append(b)
    d.values["j"] = 10
    lines = point_lines(L, "point5[i]->")
    for i in range(10):
        d.values["i"] = i
        d.per_point(lines, made[i], i)
    for i in range(10):
        d.values["i"] = i
        d.delete(L["delete point5[i]"], made[i])
    d.values["i"] = 10
    d.delete(L["delete[] point5; -1"], array, array=True)
    d.getch(L["getch() -1"])
    d.closegraph(L["closegraph() -1"])
    out["sluchai5"] = d.end()
    return out


def recorded(trace_text):
    """The demonstrations of a recording, each in the model's words."""
    out = {}
    current = None
    for line in trace_text.split("\n"):
        words = line.split()
        if not words:
            continue
        if words[0] == "begin":
            current = {"name": words[1], "lines": [], "locals": [], "blocks": []}
        if current is None:
            continue
        if words[0] == "variable":
            current["locals"].append((words[1], int(words[3], 16), int(words[4])))
        elif words[0] in ("new", "new[]"):
            current["blocks"].append((int(words[2], 16), int(words[1])))
        current["lines"].append(_named(line, current))
        if words[0] == "end":
            out[current["name"]] = current["lines"]
            current = None
    return out


def _named(line, demonstration):
    def name(match):
        value = int(match.group(0), 16)
        if value == 0:
            return "0x0"
        for local, start, size in demonstration["locals"]:
            if start <= value < start + size:
                return f"&{local}" + (f"+{value - start}" if value != start else "")
        for k, (start, size) in enumerate(demonstration["blocks"]):
            if start <= value < start + size:
                return f"B{k}" + (f"+{value - start}" if value != start else "")
        return "?"
    return _HEX.sub(name, line)


def _getters_in_order(lines):
    """Two getters of one line in the order the compiler chose, put in one order."""
    lines = list(lines)
    for k in range(len(lines) - 1):
        a, b = lines[k].split(), lines[k + 1].split()
        if (len(a) == 5 and len(b) == 5 and a[0] == b[0] == "cpoint" and a[1] == b[1]
                and a[3] == b[3] == "=" and a[2] == "gety" and b[2] == "getx"):
            lines[k], lines[k + 1] = lines[k + 1], lines[k]
    return lines


def differences(expected_by_name, recorded_by_name):
    found = []
    for name, want in expected_by_name.items():
        got = recorded_by_name.get(name)
        if got is None:
            found.append(f"{name}: not in the recording")
            continue
        want, got = _getters_in_order(want), _getters_in_order(got)
        for k in range(max(len(want), len(got))):
            w = want[k] if k < len(want) else "(nothing)"
            g = got[k] if k < len(got) else "(nothing)"
            if w != g:
                found.append(f"{name}, line {k + 1} of its part: expected {w!r}, recorded {g!r}")
                break
    return found
