"""The "Time Out" box and the error display are modal for the operator, but
the line goes on while they are shown: replies are read and decoded, the
stepping carries on, the polls send, and no frame waits for the OK."""

import time

from harness import Unstaged, check, expect, frame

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


@check(sim=["--delay", "3400"])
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


@check(sim=["--bill-ms", "1200"])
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


@check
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


# Inside the transmission of a frame: the console pauses 30 ms before a
# frame's first byte, then lets the window run between bytes, so a reply
# that arrives during that pause is read and decoded inside the
# transmission. The device below learns the live poll's rhythm and sends a
# count reply into the pause before a live-poll frame; its decoding (the
# count field is empty) raises the error display there.
LIVE_POLL = frame("X0000")


def count_reply_into_the_live_polls_pause(device, f):
    if f[3:8] == b"S0000":
        device.send(frame(b"sr000"))
    elif f == LIVE_POLL:
        device.send(frame(b"x\x03\xff00"))
        starts = [t for (t, _), g in zip(device.frame_times, device.frames) if g == LIVE_POLL]
        if device.armed and len(starts) >= 3:
            device.armed = False
            period = starts[-1] - starts[-2]
            # The pause before the next frame's first byte ends at about
            # starts[-1] + period; aim at its middle.
            due = starts[-1] + period - 0.015
            device.send_later(due - time.monotonic(), frame(b"b0001"))


@check(device=count_reply_into_the_live_polls_pause)
def error_display_inside_a_transmission_holds_no_frame(con):
    started(con)
    count_field(con, "")
    for attempt in range(3):
        con.device.armed = True
        if con["Button1"].caption != "Stop":
            con.click("Button1")  # the live poll, every second
        box = con.wait_box(timeout=6)
        expect(box.text == "'' is not a valid integer value",
               f"the error display says {box.text!r}")
        sent_at = [t for t, data in con.device.sent if data[3:4] == b"b"][-1]
        later = [start for start in con.device.frame_starts if start > sent_at]
        polls = con.device.received_frames().count(LIVE_POLL)
        inside = bool(later) and later[0] - sent_at < 0.030
        if inside or attempt == 2:
            break
        box.ok()  # the count came outside the pause (a slow machine): again
        con.wait_for(lambda: not con.boxes(), "the error display to close")
    if not inside:
        raise Unstaged("the count reply never landed inside a transmission (a loaded machine)")
    con.wait_for(lambda: con.device.received_frames().count(LIVE_POLL) >= polls + 2,
                 "two live polls sent while the error display is open", timeout=4)
    con.wait_for(lambda: con.lines("Memo2")[-1:] == ["Rx : 02 30 30 78 03 FF 30 30 3C 03 "],
                 "the live poll's answers read while the error display is open", timeout=2)
    box.ok()


# The Time Out box inside a transmission: the step gets no answer; 20 ms
# before its timeout falls due the device sends an unasked self-test answer,
# whose decoding sends the next self-test step; the timeout falls due during
# the pause before that frame's first byte and fires between its bytes.
SELF_TEST = {b"1": 512, b"2": 498, b"3": 36, b"4": 0, b"5": 0}
TIME_OUT_MS = 3000


def self_test_answer(code, value):
    return frame(code + b"00" + bytes([value >> 8, value & 0xFF]))


def self_test_into_the_step_timeout(device, f):
    if f[3:8] == b"S0000":
        device.send(frame(b"sr000"))
    elif f == STEP:
        # The step's timer starts when its transmission ends, 10 ms after
        # the last byte.
        device.due = device.frame_times[-1][1] + 0.010 + TIME_OUT_MS / 1000
        device.send_later(device.due - 0.020 - time.monotonic(), self_test_answer(b"0", 1480))
    elif f[4:8] == b"0000" and f[3:4] in SELF_TEST:
        device.send(self_test_answer(f[3:4], SELF_TEST[f[3:4]]))


@check(device=self_test_into_the_step_timeout)
def time_out_box_inside_a_transmission_holds_no_frame(con):
    started(con)
    count_field(con, "1")
    for attempt in range(3):
        con.click("OutBtnStep")
        box = con.wait_box("Time Out", timeout=5)
        expect(box.text == "1 bills does not out", f"the Time Out box says {box.text!r}")
        # The next frame begun after the unasked answer: the second step,
        # whose pause the timeout must fall into.
        answered = [t for t, data in con.device.sent if data[3:4] == b"0"][-1]
        later = [t for t in con.device.frame_starts if t > answered]
        inside = bool(later) and 0 <= later[0] - con.device.due <= 0.030
        if inside or attempt == 2:
            break
        box.ok()  # the timeout fell outside the pause (a slow machine): again
        con.wait_for(lambda: not con.boxes(), "the Time Out box to close")
    if not inside:
        raise Unstaged("the timeout never fell inside a transmission (a loaded machine)")
    steps = [frame(f"{i}0000") for i in range(1, 6)]
    con.wait_for(lambda: [f for f in con.device.received_frames() if f in steps][-5:] == steps,
                 "the self test to go on to its last step while the Time Out box is open",
                 timeout=3)
    con.wait_for(lambda: con["lblCOUNTER"].caption.endswith("Sended"),
                 "the test panel to fill while the Time Out box is open", timeout=3)
    box.ok()
