"""A console left alone sleeps: no 10 ms poll while the line is quiet, and a
reply or a lost device still reaches the operator at once."""

import re
import time

from harness import check, expect


def started(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")


def main_thread_switches(con):
    with open(f"/proc/{con.proc.pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    return 0


def wait_idle(con):
    """Waits until the console's main thread has woken at most three times in
    a second (the plain poll wakes it a hundred times). The accessibility
    tree is not read meanwhile: every read wakes the console."""
    window = {"at": time.monotonic(), "count": main_thread_switches(con)}

    def quiet():
        now, count = time.monotonic(), main_thread_switches(con)
        if now - window["at"] < 1.0:
            return None
        rate = (count - window["count"]) / (now - window["at"])
        window.update(at=now, count=count)
        return rate <= 3.0

    con.wait_for(quiet, "the console to sleep (at most 3 wake-ups a second)", timeout=20)


@check
def an_idle_console_sleeps_and_shows_the_next_answer(con):
    started(con)
    wait_idle(con)
    con.click("BillCountBtn")
    con.wait_line("Memo1", re.compile(r">> Total Count = \d+"))
    wait_idle(con)  # and goes back to sleep


@check
def a_device_lost_while_the_console_sleeps_is_told_once(con):
    started(con)
    wait_idle(con)
    con.sim.stop()  # the pseudo-terminal's far side closes
    lost = con.wait_line("Memo1", re.compile(r"COM1 stopped working: .*"))
    wait_idle(con)
    lines = [line for line in con.lines("Memo1") if line.startswith("COM1 stopped working")]
    expect(lines == [lost], f"the loss was told {len(lines)} times: {lines}")
