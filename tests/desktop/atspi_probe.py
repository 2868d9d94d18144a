#!/usr/bin/python3
"""What a screen reader's client sees of the running viewer, over AT-SPI.

usage: atspi_probe.py caret-line EXPECTED      waits until the text area's caret line reads EXPECTED
       atspi_probe.py focus ROLE[,ROLE...]     waits until the focused object has one of the roles
       atspi_probe.py showing ROLE             waits until an object of the role shows
       atspi_probe.py contrast SCREEN.ppm MIN  the contrast of every caption shown, on a screenshot

Each command waits for its state (up to 20 seconds) and exits 0 once it holds, 1 if it never
does, printing what it last saw.
"""
import sys
import time

import pyatspi

TIMEOUT_S = 20
CAPTION_ROLES = {"label", "menu item", "push button", "check box", "text", "page tab"}


def viewer():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "tirview":
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 20:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def text_area(app):
    for node in walk(app):
        if node.getRoleName() == "text" and node.name == "Записи":
            return node
    return None


def caret_line(app):
    area = text_area(app)
    if area is None:
        return None
    text = area.queryText()
    line, _, _ = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
    return line.rstrip("\n")


def focused_role(app):
    for node in walk(app):
        if node.getState().contains(pyatspi.STATE_FOCUSED) and showing(node):
            return node.getRoleName()
    return None


def showing_roles(app):
    return {node.getRoleName() for node in walk(app) if showing(node)}


def wait_for(read, holds, what):
    deadline = time.monotonic() + TIMEOUT_S
    seen = None
    while time.monotonic() < deadline:
        try:
            app = viewer()
            seen = read(app) if app is not None else None
        except Exception as error:  # the tree changes under a walk while windows come and go
            seen = f"({error})"
        if holds(seen):
            print(f"{what}: {seen!r}")
            return 0
        time.sleep(0.1)
    print(f"{what}: never held; last seen {seen!r}")
    return 1


# --- Contrast on a screenshot -------------------------------------------------------------------

def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def luminance(rgb):
    def linear(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def caption_contrast(image, box):
    """The background is the region's commonest colour, the ink the colour that stands out from
    it most among those that cover a few pixels (a glyph's core, not one stray pixel of its
    smoothing)."""
    width, height, pixels = image
    x, y, w, h = box
    counts = {}
    for row in range(max(0, y), min(height, y + h)):
        start = (row * width + max(0, x)) * 3
        stop = (row * width + min(width, x + w)) * 3
        line = pixels[start:stop]
        for i in range(0, len(line), 3):
            rgb = (line[i], line[i + 1], line[i + 2])
            counts[rgb] = counts.get(rgb, 0) + 1
    if not counts:
        return None, None, 0.0
    background = max(counts, key=counts.get)
    inks = [c for c, n in counts.items() if n >= 3 and c != background]
    if not inks:
        return background, None, 1.0
    ink = max(inks, key=lambda c: ratio(c, background))
    return background, ink, ratio(ink, background)


def captions(app):
    for node in walk(app):
        if node.getRoleName() not in CAPTION_ROLES or not showing(node):
            continue
        name = node.name
        if node.getRoleName() == "text":
            name = name or "(text)"
        if not name:
            continue
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width < 4 or box.height < 4:
            continue
        yield node.getRoleName(), name, (box.x, box.y, box.width, box.height)


def contrast(path, minimum):
    image = read_ppm(path)
    app = viewer()
    if app is None:
        print("no viewer on the accessibility bus")
        return 1
    worst = None
    count = 0
    for role, name, box in captions(app):
        background, ink, value = caption_contrast(image, box)
        count += 1
        verdict = "ok  " if value >= minimum else "LOW "
        print(f"  {verdict}{value:5.2f}:1 {role} {name!r} ink {ink} on {background}")
        if worst is None or value < worst:
            worst = value
    if count == 0:
        print("no caption found")
        return 1
    print(f"{count} captions, the lowest contrast {worst:.2f}:1")
    return 0 if worst >= minimum else 1


def main(argv):
    if len(argv) == 3 and argv[1] == "caret-line":
        expected = argv[2]
        return wait_for(caret_line, lambda seen: seen == expected, "caret line")
    if len(argv) == 3 and argv[1] == "focus":
        roles = set(argv[2].split(","))
        return wait_for(focused_role, lambda seen: seen in roles, "focused")
    if len(argv) == 3 and argv[1] == "showing":
        role = argv[2]
        return wait_for(lambda app: role if role in showing_roles(app) else None,
                        lambda seen: seen == role, "showing")
    if len(argv) == 4 and argv[1] == "contrast":
        return contrast(argv[2], float(argv[3]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
