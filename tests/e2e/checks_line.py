"""The line itself: a device that stops taking the console's output, and a
device that is unplugged and plugged back (rm460-sim's --stall-after and
--unplug-after)."""

import re

from harness import Unstaged, check, expect

STALLED = "COM1 does not take output: frames are logged but not sent until it does"
RESUMED = "COM1 takes output again"
STATUS_TX = "Tx : 02 30 30 53 30 30 30 30 75 03 "


def sim_note(con, start):
    """The simulator's first note that begins with `start`, or None."""
    for _, way, text in con.sim.events():
        if way == "--" and text.startswith(start):
            return text
    return None


@check(sim=["--stall-after", "1500", "--stall-ms", "6000"])
def a_stalled_line_is_told_once_and_output_resumes_by_itself(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    note = con.wait_for(lambda: sim_note(con, "stalled"), "the simulator to stall")
    if "cannot be held" in note:
        raise Unstaged("the simulator may not hold an exclusive port's output here: " + note)
    con.click("StatusBtn")
    con.wait_line("Memo1", STALLED)
    # The window goes on taking clicks at once; each frame is shown and
    # logged but not written.
    for _ in range(2):
        logged = con.log_lines().count(STATUS_TX)
        shown = con.lines("Memo4").count(STATUS_TX)
        con.click("StatusBtn")
        con.wait_for(lambda: con.log_lines().count(STATUS_TX) == logged + 1
                     and con.lines("Memo4").count(STATUS_TX) == shown + 1,
                     "the Status frame in the traffic log and pane", timeout=1.5)
    con.wait_line("Memo1", RESUMED, timeout=10)
    expect(con.lines("Memo1").count(STALLED) == 1, f"Memo1 shows {con.lines('Memo1')}")
    statuses = sum(1 for f in con.device.received_frames() if f[3:4] == b"S")
    con.click("StatusBtn")
    con.wait_for(lambda: sum(1 for f in con.device.received_frames() if f[3:4] == b"S")
                 == statuses + 1, "the next Status frame to reach the device")
    con.wait_for(lambda: con.lines("Memo1")[-1:] == ["Ready..."], "Ready... after the stall")


@check(sim=["--unplug-after", "1500", "--replug-ms", "1500"])
def an_unplugged_device_plugged_back_works_after_end_and_start(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    con.wait_line("Memo1", re.compile(r"COM1 stopped working: .+"))
    con.wait_for(lambda: sim_note(con, "plugged back"), "the device to be plugged back")
    expect(len([l for l in con.lines("Memo1") if l.startswith("COM1 stopped working")]) == 1,
           f"Memo1 shows {con.lines('Memo1')}")
    con.click("EndBtn")
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    con.wait_for(lambda: con.caption() == "RM460 1.80", "the version in the title again")
    expect(con.lines("Memo1") == ["Ready..."], f"Memo1 shows {con.lines('Memo1')}")
