#!/usr/bin/env python3
"""Writes the SVG sources of the whole skin into resources/art/svg/.

Ids and sizes come from resources/ImageTable.h (its kImages rows), so the
artwork cannot drift from what the program and the tests expect: an id in the
table without a drawing here, or a drawing for an id the table lacks, stops
the run. One palette below feeds every image.

Most images are drawn once in 1x units and rendered at 1x and 2x. Where 1x
needs hand-placed pixels (the main-menu label), a separate "@2x" source is
written as well and render.sh prefers it for the 2x file.

How each image is used decides how it is drawn: strips that the program
stretches carry structure only across the stretch; bitmaps are copied without
transparency, so each paints the background of the row it sits on.
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "ImageTable.h")
OUT = os.path.join(HERE, "svg")

# ---------------------------------------------------------------- palette --
OUTLINE = "#8a96a5"      # one-pixel window outline against the desktop
CHROME = "#dce2e9"       # caption row, tab strip, window frame
CHIP = "#e7ebf0"         # unselected tab
TOOLBAR = "#f2f4f7"      # selected tab and navigation row, one surface
FIELD = "#ffffff"        # address and search fields (the edit boxes are white)
LINE = "#6c7a89"         # the tab strip's own bottom line colour, carried on
SEPARATOR = "#c8d0d9"    # between the navigation row and the page
INK = "#34404e"          # glyphs
INK_SOFT = "#5d6a79"     # secondary glyphs
INK_OFF = "#b0b9c3"      # disabled glyphs
HOVER_ON_CHROME = "#ccd4de"
PRESS_ON_CHROME = "#b9c3cf"
HOVER_ON_TOOLBAR = "#e0e5ec"
PRESS_ON_TOOLBAR = "#d4e1f6"   # pressed faces take a tint of the accent
CLOSE_HOT = "#cdd4dd"
ACCENT = "#2f6fdb"
ACCENT_DEEP = "#2459b8"
DANGER = "#d9443f"       # close-window hover, by long convention red
DANGER_DEEP = "#b5332f"
WHITE = "#ffffff"
LAKE = "#1ea3b5"         # the program mark's water
RED_MARK = "#d9443f"     # Chinese web search mark
ORANGE_MARK = "#f07b1c"  # shopping search mark
PAGE_BG = TOOLBAR        # generated pages sit on the toolbar surface

# ------------------------------------------------------------ svg helpers --


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}</svg>\n')


def rect(x, y, w, h, fill, rx=0):
    if rx:
        return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}"/>\n'
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" '
            f'shape-rendering="crispEdges"/>\n')


def stroke(d, colour, width, cap="round"):
    return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="{cap}" stroke-linejoin="round"/>\n')


def fill_path(d, colour):
    return f'<path d="{d}" fill="{colour}"/>\n'


def group(dx, dy, body):
    return f'<g transform="translate({dx} {dy})">\n{body}</g>\n'


def top_rounded(x, y, w, h, r):
    """A shape with rounded top corners and a square bottom (tabs)."""
    return (f"M{x} {y + h}V{y + r}A{r} {r} 0 0 1 {x + r} {y}H{x + w - r}"
            f"A{r} {r} 0 0 1 {x + w} {y + r}V{y + h}Z")


def mix(a, b):
    pa = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    pb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{(x + y) // 2:02x}" for x, y in zip(pa, pb))


def pixels(rows, colour, x0=0, y0=0):
    """Hand-placed pixels: '#' is ink; horizontal runs become one rectangle."""
    out = ""
    for y, row in enumerate(rows):
        x = 0
        while x < len(row):
            if row[x] == "#":
                end = x
                while end < len(row) and row[end] == "#":
                    end += 1
                out += rect(x0 + x, y0 + y, end - x, 1, colour)
                x = end
            else:
                x += 1
    return out


# ---------------------------------------------------------------- glyphs --
# Toolbar glyphs live in a 16 x 16 box; strokes are 1.75 units so that they
# read at 1x and stay even at 2x.
GLYPH_WIDTH = 1.75


def glyph_back(c):
    return stroke("M13 8H3.5M7.5 3.5L3 8l4.5 4.5", c, GLYPH_WIDTH)


def glyph_forward(c):
    return stroke("M3 8h9.5M8.5 3.5L13 8l-4.5 4.5", c, GLYPH_WIDTH)


def glyph_stop(c):
    return stroke("M4 4l8 8M12 4l-8 8", c, GLYPH_WIDTH)


def glyph_refresh(c):
    cx, cy, r = 8, 8.5, 5.25
    start, end = math.radians(0), math.radians(-95)   # clockwise from start to end
    sx, sy = cx + r * math.cos(start), cy + r * math.sin(start)
    ex, ey = cx + r * math.cos(end), cy + r * math.sin(end)
    arc = f"M{sx:.2f} {sy:.2f}A{r} {r} 0 1 1 {ex:.2f} {ey:.2f}"
    # Arrowhead at the end, pointing along the clockwise tangent.
    tx, ty = -math.sin(end), math.cos(end)
    nx, ny = math.cos(end), math.sin(end)
    tip = (ex + tx * 3.2, ey + ty * 3.2)
    b1 = (ex + nx * 2.9, ey + ny * 2.9)
    b2 = (ex - nx * 2.9, ey - ny * 2.9)
    head = f"M{tip[0]:.2f} {tip[1]:.2f}L{b1[0]:.2f} {b1[1]:.2f}L{b2[0]:.2f} {b2[1]:.2f}Z"
    return stroke(arc, c, GLYPH_WIDTH) + fill_path(head, c)


def glyph_home(c):
    return (stroke("M2.5 8.25L8 3l5.5 5.25", c, GLYPH_WIDTH)
            + stroke("M4.5 7v6.5h7V7", c, GLYPH_WIDTH)
            + rect(7, 10, 2, 3.5, c))


def star_path(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        r = outer if i % 2 == 0 else inner
        pts.append(f"{cx + r * math.cos(a):.2f} {cy + r * math.sin(a):.2f}")
    return "M" + "L".join(pts) + "Z"


def glyph_star(c, filled=False):
    d = star_path(8, 8.6, 6.9, 2.9)
    if filled:
        return f'<path d="{d}" fill="{c}" stroke="{c}" stroke-width="1.5" stroke-linejoin="round"/>\n'
    return stroke(d, c, 1.5)


def glyph_magnifier(c, width=1.9):
    return (f'<circle cx="6.75" cy="6.75" r="4.25" fill="none" stroke="{c}" '
            f'stroke-width="{width}"/>\n' + stroke("M10 10l3.75 3.75", c, width + 0.4))


def glyph_chevron(c, x, y, w=7, h=3.5, width=1.5):
    return stroke(f"M{x} {y}l{w / 2} {h}l{w / 2} {-h}", c, width)


def glyph_plus(c):
    return stroke("M8 3v10M3 8h10", c, GLYPH_WIDTH)


def glyph_bin(c):
    return (stroke("M3.5 5h9", c, 1.5)
            + stroke("M6.25 4.75v-1.5h3.5v1.5", c, 1.25)
            + stroke("M5 5.5l.75 8.25h4.5L11 5.5", c, 1.5)
            + stroke("M7 7.5v4M9 7.5v4", c, 1))


# ------------------------------------------------------------- the marks --


def program_mark():
    """Tarnel: a mountain tarn in a disc - a peak over still water."""
    return (
        '<defs><clipPath id="disc"><circle cx="8" cy="8" r="7.5"/></clipPath></defs>\n'
        f'<circle cx="8" cy="8" r="7.5" fill="{ACCENT}"/>\n'
        f'<g clip-path="url(#disc)">{rect(0, 10.5, 16, 6, LAKE)}</g>\n'
        + fill_path("M2.5 10.5L6.5 4.5l2 2.75 1.5-1.75 3.5 5Z", WHITE)
        + rect(5, 12, 6, 1, WHITE))


def page_icon():
    return (fill_path("M3.5 1.5h6l3 3v10h-9Z", WHITE)
            + f'<path d="M3.5 1.5h6l3 3v10h-9Z" fill="none" stroke="#7b8794" '
              f'stroke-linejoin="round"/>\n'
            + f'<path d="M9.5 1.5v3h3" fill="none" stroke="#7b8794" stroke-linejoin="round"/>\n'
            + rect(5, 7, 5, 1, "#aab4bf") + rect(5, 9, 6, 1, "#aab4bf")
            + rect(5, 11, 4, 1, "#aab4bf"))


def web_search_mark():
    """Engine 0, a general web search: a globe."""
    return (f'<circle cx="8" cy="8" r="7" fill="{ACCENT}"/>\n'
            f'<ellipse cx="8" cy="8" rx="3" ry="6.5" fill="none" stroke="{WHITE}"/>\n'
            + rect(1, 7, 14, 1, WHITE) + rect(2, 4, 12, 1, WHITE) + rect(2, 10, 12, 1, WHITE))


def chinese_search_mark():
    """Engine 1, a Chinese web search: a lens on a red tile."""
    return (rect(0.5, 0.5, 15, 15, RED_MARK, rx=3.5)
            + group(1, 1, glyph_magnifier(WHITE, 1.8)))


def padlock(body_colour, shackle_colour, open_shackle=False):
    """A padlock in the 16-unit box: its shackle, raised when open."""
    shackle = ("M5 7.5V5a3 3 0 0 1 6 0" if open_shackle else "M5 7.5V5a3 3 0 0 1 6 0v2.5")
    return (stroke(shackle, shackle_colour, 1.6, cap="butt")
            + rect(3, 7.5, 10, 7, body_colour, rx=1.5)
            + rect(7.25, 9.75, 1.5, 2.5, WHITE, rx=0.75))


def secure_mark():
    """The address box's mark for a page over https whose certificate passed."""
    return padlock(INK_SOFT, INK_SOFT)


def plain_mark():
    """For a page over plain http: the padlock open."""
    return padlock(INK_OFF, INK_OFF, open_shackle=True)


def certificate_passed_mark():
    """For a page whose certificate warning was clicked through: the
    padlock struck through in red."""
    return padlock(INK_SOFT, INK_SOFT) + stroke("M2 15L14 1", WHITE, 3.2) \
        + stroke("M2 15L14 1", DANGER, 1.6)


def shopping_mark():
    """Engine 2, a shopping search: a carrier bag."""
    return (stroke("M5.5 6V4.5a2.5 2.5 0 0 1 5 0V6", "#b65410", 1.4)
            + fill_path("M2.5 6h11l-.8 8.5H3.3Z", ORANGE_MARK)
            + stroke("M6 9.5q2 2 4 0", WHITE, 1.2))


# ---------------------------------------------------------- window edges --

def full(w, h, colour):
    return rect(0, 0, w, h, colour)


# ------------------------------------------------------- caption buttons --
# Faces: normal (row background), hover, pressed. The caption row is CHROME.

CAPTION_FACES = {
    "normal": (CHROME, CHROME, INK),
    "hover": (CHROME, HOVER_ON_CHROME, INK),
    "pressed": (CHROME, PRESS_ON_CHROME, INK),
}


def caption_face(w, h, state, glyph, danger=False):
    bg, plate, ink = CAPTION_FACES[state]
    if danger and state != "normal":
        plate, ink = (DANGER if state == "hover" else DANGER_DEEP), WHITE
    body = full(w, h, bg)
    if plate != bg:
        body += rect(0, 0, w, h, plate, rx=3)
    return body + glyph(w, ink)


def g_minimise(w, ink):
    cx = w // 2
    return rect(cx - 5, 8, 10, 1, ink)


def g_maximise(w, ink):
    x = w // 2 - 4
    return (f'<rect x="{x + .5}" y="4.5" width="8" height="8" fill="none" stroke="{ink}" '
            f'shape-rendering="crispEdges"/>\n')


def g_restore(w, ink):
    x = w // 2 - 4
    return (f'<rect x="{x + .5}" y="6.5" width="6" height="6" fill="none" stroke="{ink}" '
            f'shape-rendering="crispEdges"/>\n'
            f'<path d="M{x + 2.5} 6.5V4.5h6v6h-2" fill="none" stroke="{ink}" '
            f'shape-rendering="crispEdges"/>\n')


def g_close(w, ink):
    x = w // 2 - 4.5
    return stroke(f"M{x} 4l9 9M{x + 9} 4l-9 9", ink, 1.3, "butt")


# Hand-placed 11 x 11 pixels for the label at 1x, where outline text blurs.
MENU_LABEL = [
    [".....#.....",
     "......#....",
     ".#########.",
     ".....#.....",
     ".....#.....",
     ".....#.....",
     "..#######..",
     ".....#.....",
     ".....#.....",
     ".....#.....",
     "###########"],
    ["...#...#...",
     "###########",
     "...#...#...",
     ".########..",
     ".#..#...#..",
     "..#..#.#...",
     "###########",
     ".....#.....",
     "....###....",
     "..##.#.##..",
     "##...#...##"],
    ["..#.....#..",
     "...#...#...",
     ".#########.",
     ".#...#...#.",
     ".#########.",
     ".#...#...#.",
     ".#########.",
     ".....#.....",
     "###########",
     ".....#.....",
     ".....#....."],
]


def menu_face(state, hires):
    bg, plate, ink = CAPTION_FACES[state]
    body = full(72, 21, bg)
    if plate != bg:
        body += rect(0, 0, 72, 21, plate, rx=3)
    body += group(4, 2.5, program_mark())
    if hires:
        body += (f'<text x="24" y="15" font-family="WenQuanYi Micro Hei" font-size="12" '
                 f'fill="{ink}">主菜单</text>\n')
    else:
        for i, glyph in enumerate(MENU_LABEL):
            body += pixels(glyph, ink, 24 + 12 * i, 5)
    return body + glyph_chevron(INK_SOFT, 62, 9, 6, 3, 1.5)


# ----------------------------------------------------------------- tabs --
# A tab is 28 rows; row 27 is the strip's bottom line, which the selected tab
# opens into the navigation row below. The selected tab is drawn L..R-1 as
# left piece (5 visible columns), stretched middle and right piece; its shape
# leaves one column of strip on each side, so neighbours never touch.

SEL_TOP, CHIP_TOP, TAB_H = 1, 3, 28


def selected_tab(w, shape_x, shape_w):
    clip = top_rounded(shape_x, SEL_TOP, shape_w, TAB_H - SEL_TOP, 4)
    return (full(w, TAB_H, CHROME) + rect(0, TAB_H - 1, w, 1, LINE)
            + f'<clipPath id="tab"><path d="{clip}"/></clipPath>\n'
            + f'<g clip-path="url(#tab)">\n'
            + rect(shape_x, 0, shape_w, TAB_H, TOOLBAR)
            + rect(shape_x, SEL_TOP, shape_w, 2, ACCENT)
            + '</g>\n')


def unselected_tab(w, shape_x, shape_w):
    return (full(w, TAB_H, CHROME) + rect(0, TAB_H - 1, w, 1, LINE)
            + fill_path(top_rounded(shape_x, CHIP_TOP, shape_w, TAB_H - 1 - CHIP_TOP, 3), CHIP))


def close_box(w, h, bg, cross_top, ink, plate=None):
    body = full(w, h, bg)
    if plate:
        body += rect(1, cross_top - 4, 15, 15, plate, rx=3.5)
    return body + stroke(f"M5 {cross_top}l7 7M12 {cross_top}l-7 7", ink, 1.3, "butt")


def new_tab_face(state):
    plate = {"normal": None, "hover": HOVER_ON_CHROME, "pressed": PRESS_ON_CHROME}[state]
    body = full(34, 26, CHROME) + rect(0, 25, 34, 1, LINE)
    if plate:
        body += rect(5, 2, 24, 21, plate, rx=4)
    return body + group(9, 4.5, glyph_plus(INK))


# ------------------------------------------------------- navigation row --
# Back and forward overlap by four columns in the row's layout, so each keeps
# its plate and glyph clear of the shared columns.

NAV_FACES = {
    "normal": (None, INK),
    "hover": (HOVER_ON_TOOLBAR, INK),
    "pressed": (PRESS_ON_TOOLBAR, ACCENT),
    "disabled": (None, INK_OFF),
}


def nav_face(w, h, state, glyph, plate_x, plate_w, plate_y=1, plate_h=21, glyph_y=3):
    plate, ink = NAV_FACES[state]
    body = full(w, h, TOOLBAR)
    if plate:
        body += rect(plate_x, plate_y, plate_w, plate_h, plate, rx=4)
    return body + group(plate_x + plate_w / 2 - 8, glyph_y, glyph(ink))


def bookmark_face(pressed):
    body = full(31, 25, TOOLBAR)
    if pressed:
        body += rect(3, 1, 25, 23, PRESS_ON_TOOLBAR, rx=4)
        return body + group(7.5, 4, glyph_star(ACCENT, filled=True))
    return body + group(7.5, 4, glyph_star(INK))


# ---------------------------------------------------------------- images --

def art():
    """Drawings by (kind, id); each value maps a scale tag to an SVG body."""
    b = {}
    # Stretched strips and edges.
    b[216] = full(18, 28, CHROME) + rect(0, 0, 18, 1, OUTLINE)
    b[231] = full(3, 29, CHROME) + rect(0, 28, 3, 1, LINE)
    b[233] = full(3, 35, TOOLBAR) + rect(0, 34, 3, 1, SEPARATOR)
    # The rebar behind the three rows: their profiles stacked (28 + 28 + 35).
    b[232] = (full(2, 91, CHROME) + rect(0, 0, 2, 1, OUTLINE) + rect(0, 55, 2, 1, LINE)
              + rect(0, 56, 2, 35, TOOLBAR) + rect(0, 90, 2, 1, SEPARATOR))
    b[240] = full(3, 20, ACCENT)
    b[242] = full(3, 25, FIELD)
    b[244] = full(8, 8, CHROME) + rect(0, 0, 1, 8, OUTLINE)
    b[245] = full(8, 8, CHROME) + rect(7, 0, 1, 8, OUTLINE)
    b[246] = full(2, 8, CHROME) + rect(1, 0, 1, 8, OUTLINE)
    b[249] = full(4, 8, CHROME) + rect(0, 7, 4, 1, OUTLINE)

    # Tabs: the shape runs from column 1 of the left piece to two columns
    # before the right edge of the right piece's tab.
    b[135] = selected_tab(7, 1, 40)
    b[136] = selected_tab(10, -20, 50)
    b[137] = selected_tab(6, -40, 45)
    b[141] = unselected_tab(6, 1, 40)
    b[142] = unselected_tab(10, -20, 50)
    b[143] = unselected_tab(7, -40, 45)
    b[139] = close_box(17, 16, TOOLBAR, 4, INK_SOFT)
    b[260] = close_box(17, 18, CHIP, 5, INK_SOFT)
    # Hot close box: drawn on selected and unselected tabs alike, so its
    # corners take the colour halfway between them.
    b[140] = close_box(17, 16, mix(TOOLBAR, CHIP), 4, INK, CLOSE_HOT)
    b[145] = new_tab_face("normal")
    b[147] = new_tab_face("hover")
    b[149] = new_tab_face("pressed")
    b[254] = full(20, 23, CHROME) + group(2, 4.5, glyph_bin(INK_SOFT))

    # Caption row.
    for ident, state in ((154, "normal"), (155, "hover"), (153, "pressed")):
        b[ident] = {"1x": menu_face(state, False), "2x": menu_face(state, True)}
    for ident, state in ((163, "normal"), (164, "hover"), (156, "pressed")):
        b[ident] = caption_face(32, 17, state, g_minimise)
    for ident, state in ((169, "normal"), (170, "hover"), (168, "pressed")):
        b[ident] = caption_face(31, 17, state, g_maximise)
    for ident, state in ((157, "normal"), (158, "hover"), (159, "pressed")):
        b[ident] = caption_face(31, 17, state, g_restore)
    for ident, state in ((160, "normal"), (161, "hover"), (162, "pressed")):
        b[ident] = caption_face(31, 17, state, g_close, danger=True)

    # Navigation row buttons: plates 24 wide, glyphs centred on them.
    for ident, state in ((190, "normal"), (188, "hover"), (189, "pressed"), (257, "disabled")):
        b[ident] = nav_face(30, 23, state, glyph_back, 1, 24)
    for ident, state in ((175, "normal"), (173, "hover"), (174, "pressed"), (258, "disabled")):
        b[ident] = nav_face(29, 23, state, glyph_forward, 4, 24)
    for ident, state in ((187, "normal"), (185, "hover"), (186, "pressed"), (300, "disabled")):
        b[ident] = nav_face(29, 23, state, glyph_stop, 2, 24)
    for ident, state in ((181, "normal"), (179, "hover"), (180, "pressed")):
        b[ident] = nav_face(29, 23, state, glyph_refresh, 2, 24)
    for ident, state in ((234, "normal"), (255, "hover"), (256, "pressed")):
        b[ident] = nav_face(29, 23, state, glyph_home, 2, 24)
    b[236] = bookmark_face(False)
    b[191] = bookmark_face(True)

    # The fields: the address box ends in its drop-down; the search box
    # starts with the engine chooser (the engine icon is painted at 5,5 by
    # the program) and ends in the search button.
    b[225] = full(25, 25, FIELD) + glyph_chevron(INK_SOFT, 8.5, 11, 7, 3.5)
    b[235] = (full(35, 25, FIELD) + glyph_chevron(INK_SOFT, 24, 11.5, 5, 2.5, 1.3)
              + rect(32, 6, 1, 13, "#dde2e8"))
    b[237] = full(48, 25, ACCENT) + group(16.5, 4.5, glyph_magnifier(WHITE))

    icons = {
        128: program_mark(),
        144: page_icon(),
        250: chinese_search_mark(),
        252: web_search_mark(),
        253: shopping_mark(),
        301: secure_mark(),
        302: plain_mark(),
        303: certificate_passed_mark(),
    }
    return b, icons


def page_picture(glyph):
    """Header pictures of the generated pages: a 48-unit tile in the accent."""
    return (full(48, 48, PAGE_BG) + rect(4, 4, 40, 40, ACCENT, rx=10) + glyph)


def history_glyph():
    return (f'<circle cx="24" cy="24" r="11" fill="none" stroke="{WHITE}" stroke-width="3"/>\n'
            + stroke("M24 17v7.5l5 3", WHITE, 3))


def bookmark_glyph():
    return f'<path d="{star_path(24, 25, 13, 5.6)}" fill="{WHITE}" stroke="{WHITE}" ' \
           f'stroke-width="2.5" stroke-linejoin="round"/>\n'


def read_table():
    text = open(TABLE, encoding="utf-8").read()
    # The rows name their ids; the enums above them give the numbers.
    number = {name: int(value) for name, value in
              re.findall(r"^\s*(ID[BI]_\w+) = (\d+),", text, re.MULTILINE)}
    rows = re.findall(r"\{(\w+),\s*ImageKind::(Bitmap|Icon),\s*(\w+),\s*(\w+)\}", text)
    size = {"kIconSize": 16}
    table = {}
    for ident, kind, w, h in rows:
        w = size.get(w) or int(w)
        h = size.get(h) or int(h)
        table[(kind, number[ident])] = (w, h)
    if not table:
        raise SystemExit(f"no image rows found in {TABLE}")
    return table


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        f.write(text)


def main():
    table = read_table()
    bitmaps, icons = art()
    drawn = {("Bitmap", i) for i in bitmaps} | {("Icon", i) for i in icons}
    missing, extra = set(table) - drawn, drawn - set(table)
    if missing or extra:
        raise SystemExit(f"table and drawings differ: missing {sorted(missing)}, "
                         f"not in table {sorted(extra)}")
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        if name.endswith(".svg"):
            os.remove(os.path.join(OUT, name))
    for ident, body in bitmaps.items():
        w, h = table[("Bitmap", ident)]
        if isinstance(body, dict):
            write(f"{ident}.svg", svg(w, h, body["1x"]))
            write(f"{ident}@2x.svg", svg(w, h, body["2x"]))
        else:
            write(f"{ident}.svg", svg(w, h, body))
    for ident, body in icons.items():
        write(f"icon{ident}.svg", svg(16, 16, body))
    write("tarnel.svg", svg(16, 16, program_mark()))
    write("history.svg", svg(48, 48, page_picture(history_glyph())))
    write("bookmark.svg", svg(48, 48, page_picture(bookmark_glyph())))


if __name__ == "__main__":
    sys.exit(main())
