"""The "Time Out" box and the error display are modal for the operator, but
the line goes on while they are shown: replies are read and decoded, the
stepping carries on, the polls send, and no frame waits for the OK."""

import re
import time

from harness import check, expect, frame

XFAIL_BOXES = "the console stops reading the port while a box is open (issue 13, item 3)"
STEP = frame("B0001")


def started(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")


def count_field(con, text):
    con.focus("EdiOutBill")
    con.keys("ctrl+a", "BackSpace", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace")
    if text:
        con.type(text)
    con.wait_for(lambda: con["EdiOutBill"].text == text, f"the count field to show {text!r}")


def expect_centred(con, box):
    bx, by, bw, bh = box.extents()
    wx, wy, ww, wh = con.window_extents()
    dx, dy = bx + bw / 2 - (wx + ww / 2), by + bh / 2 - (wy + wh / 2)
    # Within a small margin: the toolkit leaves room for a title bar.
    expect(abs(dx) < 60 and abs(dy) < 60,
           f"the box {box.title!r} is not centred over the console: {dx:+.0f}, {dy:+.0f} px")


def status_frames(con):
    return con.device.received_frames().count(frame("S0000"))


@check(sim=["--delay", "3400"],
       xfail="a box of an inactive console opens in the screen's middle (issue 13, item 3)")
def time_out_box_lets_a_late_count_carry_the_stepping_on(con):
    # Every answer comes 3.4 s late: the step times out, then its count
    # arrives while the box is open and must send the next step.
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...", timeout=10)
    count_field(con, "2")
    con.click("OutBtnStep")
    con.deactivate()  # the technician has gone to another window
    box = con.wait_box("Time Out", timeout=5)
    expect(box.text == "2 bills does not out", f"the Time Out box says {box.text!r}")
    expect_centred(con, box)
    con.wait_line("Memo1", "1", timeout=3)
    con.wait_for(lambda: con.device.received_frames().count(STEP) == 2,
                 "the second step sent while the first box is open", timeout=3)
    second = con.wait_for(lambda: len(con.boxes()) == 2 and con.boxes()[-1],
                          "a second Time Out box for the second step", timeout=5)
    expect(second.text == "1 bills does not out", f"the second box says {second.text!r}")
    for b in con.boxes():
        b.ok()
    con.wait_for(lambda: not con.boxes(), "the boxes to close")


@check(sim=["--bill-ms", "1200"], xfail=XFAIL_BOXES)
def error_display_from_a_count_reply_leaves_the_status_poll_running(con):
    started(con)
    count_field(con, "2")
    con.click("Button2")  # the status poll, every two seconds
    con.click("OutBtn")
    con.wait_for(lambda: frame("B0002") in con.device.received_frames(), "Out Bill at the device")
    count_field(con, "")  # emptied while the bills go out
    box = con.wait_box(timeout=5)
    expect(box.text == "'' is not a valid integer value", f"the error display says {box.text!r}")
    expect_centred(con, box)
    polled = status_frames(con)
    ready = con.lines("Memo1").count("Ready...")
    con.wait_for(lambda: status_frames(con) >= polled + 2 and
                 con.lines("Memo1").count("Ready...") >= ready + 2,
                 "two status polls sent and answered while the error display is open",
                 timeout=6)
    box.ok()
    con.wait_for(lambda: not con.boxes(), "the error display to close")


@check(xfail=XFAIL_BOXES)
def error_display_from_a_click_leaves_the_live_poll_running(con):
    started(con)
    # Pasted text is not filtered: the count field can hold a letter.
    con.focus("Edit1")
    con.set_text("Edit1", "4a")
    con.focus("Edit1")
    con.keys("ctrl+a", "ctrl+c")
    count_field(con, "")
    con.context_menu("EdiOutBill", "p")
    con.wait_for(lambda: con["EdiOutBill"].text == "4a", "the count field to show 4a")
    con.click("Button1")  # the live DIP poll, every second
    con.click("OutBtn")
    box = con.wait_box(timeout=5)
    expect(box.text == "'4a' is not a valid integer value",
           f"the error display says {box.text!r}")
    polls = con.device.received_frames().count(frame("X0000"))
    con.wait_for(lambda: con.device.received_frames().count(frame("X0000")) >= polls + 2,
                 "two live polls sent while the error display is open", timeout=4)
    expect(not any(f[3:4] == b"B" for f in con.device.received_frames()),
           "a dispense command went out for '4a'")
    box.ok()
