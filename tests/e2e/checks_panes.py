"""A pane full of lines scrolls as the operator asks: its scroll bar's arrows,
page area and slider, the wheel and the keys move it, and the bar is drawn
where it stands. A pane's bar repaints only when what it draws changes, so
the check also sees it drawn the same after a trip away and back."""

from harness import check, expect, frame, pixels, xdotool

TOTAL_42 = frame("c0042")


def silent(device, received):
    pass


def counts(con):
    return con.lines("Memo1").count(">> Total Count = 42")


def scroll_bar(con, pane):
    """The accessible vertical scroll bar of a pane."""
    import pyatspi

    def find(acc):
        for child in acc:
            if child is None:
                continue
            if child.getRole() == pyatspi.ROLE_SCROLL_BAR:
                _, _, w, h = extents(child)
                if h > w:
                    return child
            found = find(child)
            if found is not None:
                return found
        return None

    bar = find(con[pane].acc)
    expect(bar is not None, f"{pane} shows no vertical scroll bar")
    return bar


def value(bar):
    return int(bar.queryValue().currentValue)


def maximum(bar):
    return int(bar.queryValue().maximumValue)


def extents(acc):
    import pyatspi

    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def bar_pixels(bar):
    x, y, w, h = extents(bar)
    return pixels([(x + i, y + j) for j in range(h) for i in range(w)])


def xdotool_click(x, y, button=1):
    xdotool("mousemove", "--sync", x, y, "click", button)


def xdotool_drag(x, y0, y1):
    xdotool("mousemove", "--sync", x, y0, "mousedown", "1")
    steps = 8
    for i in range(1, steps + 1):
        xdotool("mousemove", "--sync", x, y0 + (y1 - y0) * i // steps)
    xdotool("mouseup", "1")


@check(device=silent)
def a_full_pane_scrolls_by_its_bar_the_wheel_and_the_keys(con):
    con.click("StartBtn")
    con.wait_for(lambda: con.device.received_frames()[:1] == [frame("S0000")],
                 "the Status frame to reach the device")
    # Unasked replies, three at a time, until the results pane holds many
    # screenfuls.
    for shown in range(3, 121, 3):
        con.device.send(TOTAL_42 * 3)
        con.wait_for(lambda: counts(con) == shown, f"{shown} counts in the results pane")
    bar = scroll_bar(con, "Memo1")
    con.wait_for(lambda: maximum(bar) > 50 and value(bar) == maximum(bar),
                 "the results pane scrolled to its end")
    end = maximum(bar)
    at_end = bar_pixels(bar)
    x, y, w, h = extents(bar)
    middle = x + w // 2

    def moved(what, expected):
        con.wait_for(lambda: value(bar) == expected,
                     f"{what}: the pane at line {expected} (it is at {value(bar)})")

    # The slider stands at the bottom, just above the down arrow: dragged to
    # the top, the pane shows its first line.
    xdotool_drag(middle, y + h - w - 4, y + 2)
    moved("the slider dragged to the top", 0)
    expect(bar_pixels(bar) != at_end, "the scroll bar looks as it did at the end")
    # The down arrow, then the page area below the slider.
    xdotool_click(middle, y + h - w // 2)
    moved("the down arrow", 1)
    xdotool_click(middle, y + h - w - 2)
    con.wait_for(lambda: value(bar) > 2, "a page down from the page area below the slider")
    page = value(bar) - 1
    expect(page > 1, f"a page down moved the pane {page} lines")
    # The wheel over the pane, three lines a notch.
    before = value(bar)
    px, py = con["Memo1"].centre()
    xdotool_click(px, py, button=5)
    moved("a notch of the wheel down", before + 3)
    # The page keys, with the focus in the pane, as far as its end.
    con.focus("Memo1")
    before = value(bar)
    con.keys("Next")
    moved("Page Down", before + page)
    con.keys(*["Next"] * (end // page + 1))
    moved("Page Down to the end", end)
    con.wait_for(lambda: bar_pixels(bar) == at_end,
                 "the scroll bar drawn at the end as it was before the trip")
    con.keys("Prior")
    moved("Page Up", end - page)
    # The next reply brings the pane back to its end.
    con.device.send(TOTAL_42)
    con.wait_for(lambda: counts(con) == 121, "the 121st count in the results pane")
    moved("the next reply", end + 1)

