#!/usr/bin/env python3
"""Draws the widget kit's icons and the working-folder images as PNG files.

Only the standard library is used, so the pictures can be redrawn on any
machine: `python3 resources/make_icons.py` rewrites resources/icons/ and
resources/workfolder/. Shapes are sampled 4 x 4 per pixel for smooth edges.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUPERSAMPLE = 4


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.px = [[background for _ in range(width)] for _ in range(height)]

    def shape(self, inside, colour):
        """Blends `colour` over every pixel by the share of its samples for
        which inside(x, y) holds (x, y in pixel units)."""
        n = SUPERSAMPLE
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                            hits += 1
                if hits:
                    self.blend(x, y, colour, hits / (n * n))

    def blend(self, x, y, colour, coverage):
        r, g, b, a = colour
        alpha = a / 255.0 * coverage
        dr, dg, db, da = self.px[y][x]
        dalpha = da / 255.0
        out = alpha + dalpha * (1 - alpha)
        if out <= 0:
            return
        mix = lambda s, d: int(round((s * alpha + d * dalpha * (1 - alpha)) / out))
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), int(round(out * 255)))

    def save(self, path):
        write_png(path, self.width, self.height, self.px)


# --- shape helpers ---------------------------------------------------------

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def thick_line(x0, y0, x1, y1, half_width):
    dx, dy = x1 - x0, y1 - y0
    length_sq = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length_sq))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# --- colours ---------------------------------------------------------------

WHITE = (255, 255, 255, 255)
BLUE = (38, 135, 242, 255)
GREY = (204, 204, 204, 255)
DARK = (53, 61, 69, 255)
YELLOW = (255, 193, 7, 255)
GREEN = (0, 200, 83, 255)
RED = (242, 76, 63, 255)


# --- the pictures -----------------------------------------------------------

def warn(path):
    c = Canvas(120, 108)
    c.shape(polygon([(60, 4), (116, 104), (4, 104)]), YELLOW)
    c.shape(polygon([(60, 20), (102, 96), (18, 96)]), (38, 46, 52, 255))
    c.shape(rounded_rect(54, 40, 66, 78, 5), YELLOW)
    c.shape(circle(60, 87, 6), YELLOW)
    c.save(path)


def close(path):
    c = Canvas(60, 60)
    c.shape(union(thick_line(18, 18, 42, 42, 3.2), thick_line(42, 18, 18, 42, 3.2)), WHITE)
    c.save(path)


def hide_icon(path):
    # Arrow pointing left: folds the zoom bar away.
    c = Canvas(50, 70)
    c.shape(rounded_rect(2, 2, 48, 68, 6), (60, 60, 60, 200))
    c.shape(polygon([(34, 14), (34, 56), (12, 35)]), (0, 255, 0, 255))
    c.save(path)


def show_icon(path):
    # Arrow pointing right: unfolds the zoom bar.
    c = Canvas(50, 70)
    c.shape(rounded_rect(2, 2, 48, 68, 6), (60, 60, 60, 200))
    c.shape(polygon([(16, 14), (16, 56), (38, 35)]), (0, 255, 0, 255))
    c.save(path)


def bold_left_arrow(path):
    # The camera panel's button that folds the result table away.
    c = Canvas(24, 32)
    c.shape(polygon([(18, 3), (18, 29), (4, 16)]), WHITE)
    c.save(path)


def down_arrow(path):
    c = Canvas(30, 24)
    c.shape(polygon([(3, 5), (27, 5), (15, 20)]), (80, 80, 80, 255))
    c.save(path)


def checked(path):
    c = Canvas(48, 48)
    c.shape(rounded_rect(2, 2, 46, 46, 6), BLUE)
    c.shape(union(thick_line(12, 25, 20, 34, 3), thick_line(20, 34, 36, 14, 3)), WHITE)
    c.save(path)


def unchecked(path):
    c = Canvas(48, 48)
    c.shape(rounded_rect(2, 2, 46, 46, 6), (153, 153, 153, 255))
    c.shape(rounded_rect(6, 6, 42, 42, 4), (30, 30, 30, 255))
    c.save(path)


def radio_off(path):
    c = Canvas(64, 64)
    c.shape(ring(32, 32, 29, 24), (189, 189, 189, 255))
    c.save(path)


def radio_on(path):
    c = Canvas(64, 64)
    c.shape(ring(32, 32, 29, 24), BLUE)
    c.shape(circle(32, 32, 14), BLUE)
    c.save(path)


def slider_filled(path):
    c = Canvas(200, 24)
    c.shape(rounded_rect(0, 4, 200, 20, 6), (90, 49, 255, 255))
    c.shape(rect(0, 6, 200, 9), (150, 130, 255, 160))
    c.save(path)


def slider_groove(path):
    c = Canvas(200, 24)
    c.shape(rounded_rect(0, 4, 200, 20, 6), (110, 110, 110, 255))
    c.shape(rounded_rect(1, 5, 199, 19, 5), (225, 225, 225, 255))
    c.save(path)


def slider_handle(path):
    c = Canvas(20, 60)
    c.shape(rounded_rect(0, 0, 20, 60, 4), (193, 204, 208, 255))
    c.shape(rect(8, 8, 12, 52), (120, 130, 140, 255))
    c.save(path)


def edit_box(path):
    c = Canvas(160, 100)
    c.shape(rounded_rect(0, 0, 160, 100, 10), (30, 30, 30, 255))
    c.shape(rounded_rect(4, 4, 156, 96, 8), (70, 70, 70, 255))
    c.save(path)


def arrow_left(path):
    c = Canvas(60, 60)
    c.shape(circle(30, 30, 28), BLUE)
    c.shape(polygon([(38, 14), (38, 46), (16, 30)]), WHITE)
    c.save(path)


def arrow_right(path):
    c = Canvas(60, 60)
    c.shape(circle(30, 30, 28), BLUE)
    c.shape(polygon([(22, 14), (22, 46), (44, 30)]), WHITE)
    c.save(path)


def calendar_arrow(pointing_left, colour):
    # A chevron for the calendar's month buttons; blue while hovered.
    def draw(path):
        c = Canvas(24, 24)
        tip, back = (8, 16) if pointing_left else (16, 8)
        c.shape(union(thick_line(back, 5, tip, 12, 1.6), thick_line(tip, 12, back, 19, 1.6)), colour)
        c.save(path)
    return draw


def background(path):
    c = Canvas(64, 64, (38, 46, 52, 255))
    c.save(path)


def title_strip(path):
    c = Canvas(64, 60, (53, 61, 69, 255))
    c.shape(rect(0, 57, 64, 60), BLUE)
    c.save(path)


def separator(path):
    c = Canvas(64, 4)
    c.shape(rect(0, 1, 64, 3), (120, 120, 120, 255))
    c.save(path)


# --- menu column icons (white on the buttons' grey) --------------------------

MENU_SIZE = 40


def _rotated_rect(cx, cy, half_w, half_h, angle):
    ca, sa = math.cos(angle), math.sin(angle)
    corners = [(-half_w, -half_h), (half_w, -half_h), (half_w, half_h), (-half_w, half_h)]
    return polygon([(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in corners])


def menu_start(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(ring(20, 20, 18, 15.5), WHITE)
    c.shape(polygon([(15, 11), (15, 29), (29, 20)]), WHITE)
    c.save(path)


def menu_stop(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(ring(20, 20, 18, 15.5), WHITE)
    c.shape(rounded_rect(13, 13, 27, 27, 2), WHITE)
    c.save(path)


def menu_system(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    teeth = [_rotated_rect(20, 20, 3.2, 17, i * math.pi / 4) for i in range(4)]
    body = union(circle(20, 20, 12.5), *teeth)
    c.shape(lambda x, y: body(x, y) and (x - 20) ** 2 + (y - 20) ** 2 > 5.5 ** 2, WHITE)
    c.save(path)


def menu_retrain(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)

    def arc(x, y):
        d = (x - 20) ** 2 + (y - 20) ** 2
        if not (12.5 ** 2 <= d <= 16 ** 2):
            return False
        a = math.degrees(math.atan2(y - 20, x - 20)) % 360
        return not (330 <= a or a <= 20) and not (150 <= a <= 200)
    c.shape(arc, WHITE)
    c.shape(polygon([(31, 12), (38, 22), (26, 21)]), WHITE)
    c.shape(polygon([(9, 28), (2, 18), (14, 19)]), WHITE)
    c.save(path)


def menu_roi(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    dash = []
    for i in range(6):
        t0 = 6 + i * 5
        dash += [rect(t0, 7, t0 + 3, 9), rect(t0, 31, t0 + 3, 33), rect(7, t0, 9, t0 + 3), rect(31, t0, 33, t0 + 3)]
    c.shape(union(*dash), WHITE)
    for hx, hy in ((8, 8), (32, 8), (8, 32), (32, 32)):
        c.shape(rect(hx - 3.5, hy - 3.5, hx + 3.5, hy + 3.5), BLUE)
    c.save(path)


def menu_statistics(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(union(rect(4, 34, 36, 36), rect(4, 4, 6, 36)), WHITE)
    for x0, top in ((10, 22), (18, 12), (26, 17)):
        c.shape(rect(x0, top, x0 + 6, 33), WHITE)
    c.save(path)


def menu_temperature(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(union(rect(4, 34, 36, 36), rect(4, 4, 6, 36)), WHITE)
    points = [(8, 28), (14, 20), (20, 24), (26, 11), (34, 16)]
    c.shape(union(*[thick_line(a[0], a[1], b[0], b[1], 1.6) for a, b in zip(points, points[1:])]), YELLOW)
    c.save(path)


def _camera(c):
    c.shape(rounded_rect(3, 11, 37, 34, 4), WHITE)
    c.shape(rounded_rect(13, 6, 27, 13, 2), WHITE)
    c.shape(circle(20, 22, 8), (79, 89, 99, 255))
    c.shape(circle(20, 22, 5), WHITE)


def menu_cavity_manual(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    _camera(c)
    c.save(path)


def menu_product_manual(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    _camera(c)
    c.shape(rect(29, 25, 39, 35), GREEN)
    c.save(path)


# The teaching panel's buttons, in the menu's size and line weight.

def _outline_rect(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def teach_rectangle(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(_outline_rect(6, 9, 34, 31, 2.5), WHITE)
    c.save(path)


def teach_circle(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(ring(20, 20, 14, 11.5), WHITE)
    c.save(path)


def teach_polygon(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    points = [(8, 30), (12, 9), (30, 6), (34, 24), (20, 34)]
    c.shape(union(*[thick_line(a[0], a[1], b[0], b[1], 1.3) for a, b in zip(points, points[1:] + points[:1])]), WHITE)
    for px, py in points:
        c.shape(circle(px, py, 2.6), BLUE)
    c.save(path)


def teach_gesture(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    points = [(6 + i * 1.4, 20 + 9 * math.sin(i / 3.2)) for i in range(21)]
    c.shape(union(*[thick_line(a[0], a[1], b[0], b[1], 1.4) for a, b in zip(points, points[1:])]), WHITE)
    c.shape(circle(points[-1][0], points[-1][1], 3), BLUE)
    c.save(path)


def teach_copy(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(_outline_rect(5, 5, 24, 24, 2), GREY)
    c.shape(rect(14, 14, 35, 35), (79, 89, 99, 255))
    c.shape(_outline_rect(14, 14, 35, 35, 2.5), WHITE)
    c.save(path)


def _cross(cx, cy, half, w):
    return union(thick_line(cx - half, cy - half, cx + half, cy + half, w),
                 thick_line(cx - half, cy + half, cx + half, cy - half, w))


def teach_delete_selected(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(_outline_rect(4, 6, 28, 28, 2), WHITE)
    c.shape(_cross(29, 29, 6, 1.8), RED)
    c.save(path)


def teach_delete_all(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(_outline_rect(3, 3, 19, 17, 1.8), WHITE)
    c.shape(_outline_rect(13, 11, 29, 25, 1.8), WHITE)
    c.shape(_cross(29, 29, 6, 1.8), RED)
    c.save(path)


def teach_last_page(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(polygon([(27, 8), (27, 32), (11, 20)]), WHITE)
    c.save(path)


def teach_next_page(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(polygon([(13, 8), (13, 32), (29, 20)]), WHITE)
    c.save(path)


def _picture(c):
    c.shape(_outline_rect(4, 7, 30, 29, 2), WHITE)
    c.shape(polygon([(7, 26), (14, 16), (19, 22), (23, 18), (28, 26)]), WHITE)


def teach_delete_template(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    _picture(c)
    c.shape(_cross(31, 30, 5.5, 1.8), RED)
    c.save(path)


def teach_add_template(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    _picture(c)
    c.shape(union(rect(29, 24, 32, 38), rect(23.5, 29.5, 37.5, 32.5)), GREEN)
    c.save(path)


def teach_skip_mould(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(ring(20, 20, 16, 13.5), WHITE)
    c.shape(thick_line(9, 31, 31, 9, 1.6), WHITE)
    c.save(path)


def teach_live_template(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)
    c.shape(union(thick_line(6, 13, 30, 13, 1.5), thick_line(10, 27, 34, 27, 1.5)), WHITE)
    c.shape(polygon([(28, 7), (36, 13), (28, 19)]), WHITE)
    c.shape(polygon([(12, 21), (4, 27), (12, 33)]), WHITE)
    c.save(path)


def teach_recheck(path):
    c = Canvas(MENU_SIZE, MENU_SIZE)

    def arc(x, y):
        d = (x - 20) ** 2 + (y - 20) ** 2
        if not (12 ** 2 <= d <= 15 ** 2):
            return False
        a = math.degrees(math.atan2(y - 20, x - 20)) % 360
        return not (300 <= a <= 345)
    c.shape(arc, WHITE)
    c.shape(polygon([(29, 4), (37, 14), (25, 15)]), WHITE)
    c.save(path)


ICONS = {
    "Warn.png": warn,
    "Close.png": close,
    "hide.png": hide_icon,
    "show.png": show_icon,
    "down-arrow.png": down_arrow,
    "Checked.png": checked,
    "Unchecked.png": unchecked,
    "RadioBox1.png": radio_off,
    "RadioBox2.png": radio_on,
    "slideru.png": slider_filled,
    "sliderd.png": slider_groove,
    "slidert.png": slider_handle,
    "Arrow2Left.png": calendar_arrow(True, (102, 102, 102, 255)),
    "Arrow2Left_hovered.png": calendar_arrow(True, BLUE),
    "Arrow2Right.png": calendar_arrow(False, (102, 102, 102, 255)),
    "Arrow2Right_hovered.png": calendar_arrow(False, BLUE),
    "Arrow2LeftBold.png": bold_left_arrow,
    "StartStop.png": menu_start,
    "Stop.png": menu_stop,
    "SetSystem.png": menu_system,
    "Retrain.png": menu_retrain,
    "SetROI.png": menu_roi,
    "Statistics.png": menu_statistics,
    "TemperatureChart.png": menu_temperature,
    "CavityManual.png": menu_cavity_manual,
    "ProductManual.png": menu_product_manual,
    "Rectangle.png": teach_rectangle,
    "Circle.png": teach_circle,
    "Polygon.png": teach_polygon,
    "DrawGestureArea.png": teach_gesture,
    "CopyArea.png": teach_copy,
    "DeleteSelect.png": teach_delete_selected,
    "DeleteAll.png": teach_delete_all,
    "LastPage.png": teach_last_page,
    "NextPage.png": teach_next_page,
    "DeleteTemp.png": teach_delete_template,
    "AddTemplate.png": teach_add_template,
    "DoNotDetectTemp.png": teach_skip_mould,
    "RealTime2Temp.png": teach_live_template,
    "Retest.png": teach_recheck,
}

# --- settings page button icons (white on the buttons' blue) ----------------

BUTTON_ICON = 32


def _arc(cx, cy, outer, inner, start, end):
    """A ring segment from angle `start` to `end` (degrees, clockwise from +x)."""
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if not (inner ** 2 <= d <= outer ** 2):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (start <= a <= end) if start <= end else (a >= start or a <= end)
    return inside


def _circular_arrow(c, clockwise):
    c.shape(_arc(16, 16, 13, 10, 40, 320) if clockwise else _arc(16, 16, 13, 10, 220, 140), WHITE)
    if clockwise:
        c.shape(polygon([(22, 1), (31, 9), (20, 12)]), WHITE)
    else:
        c.shape(polygon([(10, 1), (1, 9), (12, 12)]), WHITE)


def button_resume(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    _circular_arrow(c, False)
    c.save(path)


def button_restore(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    _circular_arrow(c, False)
    c.shape(rect(14, 9, 17, 17), WHITE)
    c.shape(rect(14, 15, 22, 18), WHITE)
    c.save(path)


def button_reset(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    _circular_arrow(c, True)
    c.shape(circle(16, 16, 3.5), WHITE)
    c.save(path)


def button_exposure(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(circle(16, 16, 7), WHITE)
    rays = [_rotated_rect(16 + 12 * math.cos(i * math.pi / 4), 16 + 12 * math.sin(i * math.pi / 4), 1.3, 3,
                          i * math.pi / 4 + math.pi / 2) for i in range(8)]
    c.shape(union(*rays), WHITE)
    c.save(path)


def button_display(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    frame = rounded_rect(2, 4, 30, 23, 2)
    c.shape(lambda x, y: frame(x, y) and not rect(5, 7, 27, 20)(x, y), WHITE)
    c.shape(union(rect(14, 23, 18, 27), rect(9, 27, 23, 30)), WHITE)
    c.save(path)


def button_camera_switch(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(rounded_rect(2, 9, 30, 27, 3), WHITE)
    c.shape(rounded_rect(10, 5, 22, 10, 2), WHITE)
    c.shape(circle(16, 18, 6), BLUE)
    c.shape(polygon([(13, 14), (13, 22), (20, 18)]), WHITE)
    c.save(path)


def button_backup(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(union(rect(3, 20, 6, 29), rect(26, 20, 29, 29), rect(3, 26, 29, 29)), WHITE)
    c.shape(union(rect(14, 8, 18, 23), polygon([(8, 10), (16, 2), (24, 10)])), WHITE)
    c.save(path)


def button_export(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(union(rect(3, 4, 6, 29), rect(3, 4, 16, 7), rect(3, 26, 16, 29)), WHITE)
    c.shape(union(rect(10, 14, 24, 18), polygon([(22, 8), (30, 16), (22, 24)])), WHITE)
    c.save(path)


def button_update(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(union(rect(3, 20, 6, 29), rect(26, 20, 29, 29), rect(3, 26, 29, 29)), WHITE)
    c.shape(union(rect(14, 2, 18, 16), polygon([(8, 14), (16, 22), (24, 14)])), WHITE)
    c.save(path)


def button_delete(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(union(rect(4, 6, 28, 9), rect(12, 2, 20, 6)), WHITE)
    body = polygon([(7, 11), (25, 11), (23, 30), (9, 30)])
    c.shape(lambda x, y: body(x, y) and not (rect(12, 14, 14, 27)(x, y) or rect(18, 14, 20, 27)(x, y)), WHITE)
    c.save(path)


def button_shutoff(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(_arc(16, 17, 13, 10, 300, 240), WHITE)
    c.shape(rounded_rect(14.5, 1, 17.5, 16, 1.5), WHITE)
    c.save(path)


def button_modify_time(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    c.shape(ring(16, 16, 14, 11), WHITE)
    c.shape(union(thick_line(16, 16, 16, 8, 1.5), thick_line(16, 16, 22, 19, 1.5)), WHITE)
    c.save(path)


def button_calibrate(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    # Narrower than the others: on the 150-pixel button it stands beside a
    # two-line text.
    c.shape(ring(13, 16, 8.5, 6.5), WHITE)
    c.shape(union(rect(12, 3, 14, 11), rect(12, 21, 14, 29), rect(0, 15, 8, 17), rect(18, 15, 26, 17)), WHITE)
    c.shape(circle(13, 16, 1.8), WHITE)
    c.save(path)


def button_version(path):
    c = Canvas(BUTTON_ICON, BUTTON_ICON)
    for top in (4, 12, 20):
        c.shape(polygon([(16, top), (30, top + 5), (16, top + 10), (2, top + 5)]), WHITE)
        c.shape(polygon([(16, top + 2.5), (25, top + 5), (16, top + 7.5), (7, top + 5)]), BLUE)
    c.shape(polygon([(16, 22), (30, 27), (16, 32), (2, 27)]), WHITE)
    c.save(path)


SETTINGS_ICONS = {
    "Resume.png": button_resume,
    "Exposure.png": button_exposure,
    "Display.png": button_display,
    "CameraSwitch.png": button_camera_switch,
    "Backup.png": button_backup,
    "Restore.png": button_restore,
    "Delete.png": button_delete,
    "Export.png": button_export,
    "Update.png": button_update,
    "Shutoff.png": button_shutoff,
    "ModifyTime.png": button_modify_time,
    "Calibrate.png": button_calibrate,
    "Reset.png": button_reset,
    "Version.png": button_version,
}


WORKFOLDER = {
    "edit.png": edit_box,
    "left.png": arrow_left,
    "right.png": arrow_right,
    "background.png": background,
    "title.png": title_strip,
    "line.png": separator,
}


def main():
    for name, draw in ICONS.items():
        draw(os.path.join(HERE, "icons", name))
    for name, draw in SETTINGS_ICONS.items():
        draw(os.path.join(HERE, "icons", name))
    for name, draw in WORKFOLDER.items():
        draw(os.path.join(HERE, "workfolder", name))


if __name__ == "__main__":
    main()
