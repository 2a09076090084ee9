"""A technician's session against the simulator: dispensing, single-bill
stepping with its pause, the two polls with the watchdog, the auto test,
the panes, and a log that survives kill -9."""

import re

from harness import check, expect, frame

STEP = frame("B0001")


def started(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")


def replace_text(con, name, text):
    """Empties a field with Backspace and types `text`, as a person does."""
    con.focus(name)
    con.keys("End", *["BackSpace"] * (len(con[name].text) + 1))
    if text:
        con.type(text)
    con.wait_for(lambda: con[name].text == text, f"{name} to show {text!r}")


@check(sim=["--jam-after", "3"])
def out_bill_reports_the_bills_and_a_jam(con):
    started(con)
    replace_text(con, "EdiOutBill", "2")
    con.click("OutBtn")
    con.wait_line("Memo1", ">> OutBill = 2")
    # The next dispense jams after one bill.
    replace_text(con, "EdiOutBill", "3")
    con.click("OutBtn")
    con.wait_line("Memo1", "Jam 1 or Jam 2")
    con.wait_line("Memo1", ">> OutBill = 1;   -2  bills during being dispensed")
    con.click("StatusBtn")
    con.wait_line("Memo1", "Error...2")
    con.click("ClearBKBtn")
    con.wait_line("Memo1", ">> Clear Error message...OK")
    expect([f for f in con.device.received_frames() if f[3:4] == b"B"] ==
           [frame("B0002"), frame("B0003")], f"dispense frames: {con.sim.received()}")


@check(sim=["--bill-ms", "100"])
def out_bill_one_steps_bill_by_bill_with_the_pause(con):
    started(con)
    replace_text(con, "Edit1", "400")
    replace_text(con, "EdiOutBill", "3")
    con.click("OutBtnStep")
    con.wait_for(lambda: con.device.received_frames().count(STEP) == 3, "three single-bill steps")
    want = ["Out Bill...OK", "2", "Out Bill...OK", "1", "Out Bill...OK"]
    con.wait_for(lambda: con.lines("Memo1")[-5:] == want, f"Memo1 to end {want}")
    # From each count reply to the next step: the pause of 400 ms.
    events = con.sim.events()
    counts = [t for t, way, text in events if way == "->" and "'b'" in text]
    steps = [t for t, way, text in events if way == "<-" and text.startswith(STEP.hex(" ").upper())]
    gaps = [round(s - c, 3) for c, s in zip(counts, steps[1:])]
    expect(len(gaps) == 2 and all(0.38 <= g < 1.4 for g in gaps),
           f"from count reply to next step: {gaps} s, not 0.4 s")
    expect(not con.boxes(), f"a box opened: {con.boxes()}")


def answer_status_twice(device, f):
    if f[3:8] == b"S0000" and device.answered < 2:
        device.answered += 1
        device.send(frame(b"sr000"))


@check(device=answer_status_twice)
def status_poll_records_and_its_watchdog_stops_it(con):
    con.device.answered = 0
    started(con)  # the first answer
    con.click("Button2")
    con.wait_for(lambda: con["Button2"].caption == "2 seconds Status - Stop",
                 "the poll button to read '2 seconds Status - Stop'")
    # One tick answered, then silence: the watchdog ends the poll.
    con.wait_line("Memo4", "x" * 22, timeout=15)
    expect(con["Button2"].caption == "2 seconds Status - Stop",
           f"after the watchdog the poll button reads {con['Button2'].caption!r}")
    ticks = [l for l in con.lines("Memo4") if re.fullmatch(r"\S+ \S+( [AP]M)?", l)]
    # One tick answered; the first unanswered one arms the watchdog, which
    # fires 6 s later, after two or three more.
    expect(len(ticks) in (4, 5), f"{len(ticks)} poll ticks before the watchdog: {ticks}")
    record = con.record_lines()
    expect(record[0] == "Rx:114" and record[1:3] == [ticks[0], "Rx:114"] and
           record[3:] == ticks[1:], f"the record file holds {record}")
    sent = con.device.received_frames().count(frame("S0000"))
    expect(sent == 1 + len(ticks), f"{sent} Status frames for {len(ticks)} ticks")
    # Two clicks to poll again: the first only resets the caption.
    con.click("Button2")
    con.wait_for(lambda: con["Button2"].caption == "2 seconds Status - Start", "the caption reset")
    con.click("Button2")
    con.wait_for(lambda: con.device.received_frames().count(frame("S0000")) > sent,
                 "the poll to send again", timeout=4)


@check(sim=["--dip", "0110000011"])
def live_poll_paints_the_lamps_every_second(con):
    started(con)
    con.click("Button1")
    con.wait_for(lambda: con["Button1"].caption == "Stop", "the live poll button to read Stop")
    want = [None if c == "x" else ("ON" if c == "1" else "OFF") for c in "0110000011"]
    con.wait_for(lambda: con.lamps() == want, f"lamps {want}")
    polls = frame("X0000")
    con.wait_for(lambda: con.device.received_frames().count(polls) >= 3,
                 "three live polls", timeout=4)
    con.click("Button1")
    con.wait_for(lambda: con["Button1"].caption == "DIP SWITCH", "the button to read DIP SWITCH")
    stopped = con.device.received_frames().count(polls)
    con.click("StatusBtn")  # a later answer shows no poll went out meanwhile
    con.wait_for(lambda: con.lines("Memo1").count("Ready...") == 2, "the second status answer")
    expect(con.device.received_frames().count(polls) <= stopped + 1,
           "the live poll went on after Stop")


@check(sim=["--motor-speed", "0"])
def auto_test_fills_the_test_panel(con):
    started(con)
    con.click("BtnTest")
    want = {"lblMOTOR": "ERROR", "lblLIR": "512", "lblRIR": "498", "lblENC": "OK",
            "lblDISPLAY": "Sended", "lblCOUNTER": "Sended"}
    con.wait_for(lambda: all(con[n].caption.endswith(v) for n, v in want.items()),
                 f"the test panel to show {want}")
    steps = [f for f in con.device.received_frames() if f[3:8] in
             [f"{i}0000".encode() for i in range(6)]]
    expect(steps == [frame(f"{i}0000") for i in range(6)],
           f"the self-test steps sent: {[s.hex(' ') for s in steps]}")


@check
def a_click_on_a_pane_empties_it_and_debug_shows_the_dump(con):
    started(con)
    con.click("Debug")
    con.wait_for(lambda: con["Memo3"].visible, "the debug pane to show")
    con.click("BillCountBtn")
    con.wait_line("Memo1", ">> Total Count = 0")
    con.wait_for(lambda: any("63 30 30 30 30" in l for l in con.lines("Memo3")),
                 "the hex dump of the count reply in the debug pane")
    for pane in ("Memo1", "Memo2", "Memo4", "Memo3"):
        others = {p: con.lines(p) for p in ("Memo1", "Memo2", "Memo3", "Memo4") if p != pane}
        con.mouse_click(pane)
        con.wait_for(lambda: con.lines(pane) == [], f"a click on {pane} to empty it")
        changed = [p for p, lines in others.items() if con.lines(p) != lines]
        expect(not changed, f"a click on {pane} also changed {changed}")
    con.click("StatusBtn")
    con.wait_line("Memo3", re.compile(r"02 30 30 73 72 .*"))
    con.click("Debug")
    con.wait_for(lambda: not con["Memo3"].visible, "the debug pane to hide")
    expect(con.lines("Memo3") != [], "hiding the debug pane emptied it")


@check
def debug_turned_without_a_click_shows_and_writes_the_dump(con):
    # An assistive tool's Toggle and the space bar turn the box without a
    # mouse click; the pane and the dump follow what the box shows.
    started(con)
    for turn, way in ((lambda: con.toggle("Debug"), "the accessible Toggle"),
                      (lambda: (con.focus("Debug"), con.keys("space")), "the space bar")):
        turn()
        con.wait_for(lambda: con["Debug"].checked, f"{way} to check Debug")
        con.wait_for(lambda: con["Memo3"].visible, f"the debug pane to show after {way}")
        con.mouse_click("Memo3")
        con.wait_for(lambda: con.lines("Memo3") == [], "a click on the debug pane to empty it")
        con.click("BillCountBtn")
        con.wait_for(lambda: any("63 30 30 30 30" in l for l in con.lines("Memo3")),
                     f"the hex dump of the count reply in the debug pane after {way}")
        dump = con.lines("Memo3")
        turn()
        con.wait_for(lambda: not con["Debug"].checked, f"{way} to uncheck Debug")
        con.wait_for(lambda: not con["Memo3"].visible, f"the debug pane to hide after {way}")
        counts = len(con.lines("Memo1"))
        con.click("BillCountBtn")
        con.wait_for(lambda: len(con.lines("Memo1")) > counts, "the count reply")
        expect(con.lines("Memo3") == dump,
               f"the dump went on after {way} unchecked Debug: {con.lines('Memo3')}")


@check
def kill_9_leaves_every_line_in_the_log(con):
    started(con)
    for name in ("BillCountBtn", "PwBtn", "TestBtn"):
        con.click(name)
    con.wait_line("Memo1", re.compile(r">> Test Count = \d+"))
    shown = con.lines("Memo4")
    con.kill()
    lines = con.log_lines()  # every line whole, CR LF
    expect(lines[:1] == ["=" * 19] and lines[2] == "=" * 19, f"the log starts {lines[:3]}")
    expect(lines[3:] == shown, f"the log after kill -9 holds {lines[3:]}, the traffic pane "
           f"showed {shown}")


@check
def exit_closes_the_console(con):
    started(con)
    con.click("Exitbtn")
    con.wait_for(lambda: con.proc.poll() is not None, "the console to close")
    expect(con.proc.returncode == 0, f"the console ended with {con.proc.returncode}")
    expect(con.log_lines()[-1].startswith("Rx : "), f"the log ends {con.log_lines()[-2:]}")


@check(sim=["--bill-ms", "50"])
def stepping_pause_is_bounded_and_leaves_the_window_working(con):
    replace_text(con, "Edit1", "")
    con.type("99999x")  # a fifth digit and a letter are refused
    con.wait_for(lambda: con["Edit1"].text == "9999", "the pause field to hold 9999")
    replace_text(con, "Edit1", "2500")
    started(con)
    replace_text(con, "EdiOutBill", "2")
    con.click("OutBtnStep")
    con.wait_for(lambda: any("'b'" in text for _, way, text in con.sim.events() if way == "->"),
                 "the first bill's count reply")
    # During the pause the window answers: a Status click is sent and its
    # answer shown before the next bill goes out.
    con.click("StatusBtn")
    con.wait_for(lambda: con.lines("Memo1").count("Ready...") == 2,
                 "the Status answer during the pause", timeout=2)
    expect(con.device.received_frames().count(STEP) == 1,
           "the second bill went out before the pause was over")
    con.wait_for(lambda: con.device.received_frames().count(STEP) == 2,
                 "the second bill after the pause", timeout=5)
