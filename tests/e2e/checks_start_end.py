"""Start Protocol and End Protocol: enabled states, the title, the panes,
the lamps and the traffic log's banners."""

import re

from harness import check, expect, frame

STATUS = frame("S0000")

# Enabled while started, disabled when ended; the window opens ended.
PROTOCOL_CONTROLS = [
    "EndBtn", "ClearCtBtn", "ClearBKBtn", "ClearBKCtBtn", "DisableBtn", "EnableBtn",
    "StatusBtn", "ErrBtn", "CrErrBtn", "BillCountBtn", "OutBtn", "OutBtnStep", "TestBtn",
    "CalibBtn", "PwBtn", "DipBtn", "BtnTest", "Button1", "PowerOutBtn", "PwEnable",
    "PwDisable",
]
# Enabled while ended, disabled when started.
ENDED_ONLY = ["StartBtn", "ComboBox1", "ComboBox2"]
ALWAYS = ["Exitbtn", "Button2", "EdiOutBill", "Edi1th", "Edit1", "Debug"]


def enabled_states(con):
    return {name: con[name].enabled
            for name in PROTOCOL_CONTROLS + ENDED_ONLY + ALWAYS + ["Edi10th"]}


def expect_states(con, started):
    want = {name: started for name in PROTOCOL_CONTROLS}
    want.update({name: not started for name in ENDED_ONLY})
    want.update({name: True for name in ALWAYS})
    want["Edi10th"] = False
    got = enabled_states(con)
    wrong = [f"{n} ({con[n].caption or con[n].text!r}) is "
             f"{'enabled' if got[n] else 'disabled'}" for n in want if got[n] != want[n]]
    expect(not wrong, ("started" if started else "ended") + ": " + "; ".join(wrong))


@check
def start_and_end_switch_the_controls(con):
    expect_states(con, started=False)
    expect(con.caption() == "RM460 v1.8", f"the title reads {con.caption()!r}")
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    expect_states(con, started=True)
    # The version reply follows the status reply.
    con.wait_for(lambda: con.caption() == "RM460 1.80", "the title 'RM460 1.80'")
    expect(con.device.received_frames()[:1] == [STATUS],
           f"the device received {con.device.received()}")
    con.click("EndBtn")
    con.wait_for(lambda: not con["EndBtn"].enabled, "End Protocol to disable itself")
    expect_states(con, started=False)
    expect(con.lines("Memo1") == [] and con.lines("Memo2") == [],
           f"End Protocol left Memo1 {con.lines('Memo1')} Memo2 {con.lines('Memo2')}")
    expect(any(l.startswith("Tx : 02 30 30 53") for l in con.lines("Memo4")),
           f"End Protocol emptied the traffic pane: {con.lines('Memo4')}")


@check(sim=["--dip", "1000000001"])
def end_protocol_unlights_the_lamps_and_empties_the_title(con):
    con.click("StartBtn")
    con.click("DipBtn")
    con.wait_for(lambda: con.lamps() == ["ON"] + ["OFF"] * 8 + ["ON"],
                 "lamps 1 and 10 red, the others black")
    con.click("EndBtn")
    con.wait_for(lambda: con.lamps() == [None] * 10, "every lamp back to grey")
    expect(con.caption() == "", f"after End Protocol the title reads {con.caption()!r}")
    # The simulator sends its version again after the port is reopened.
    con.click("StartBtn")
    con.wait_for(lambda: con.caption() == "RM460 1.80", "the version in the title again")


@check
def each_start_writes_a_banner_and_the_frames_to_the_log(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    con.click("EndBtn")
    con.wait_for(lambda: con["StartBtn"].enabled, "Start Protocol enabled again")
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    con.click("EndBtn")
    con.wait_for(lambda: con["StartBtn"].enabled, "Start Protocol enabled again")
    lines = con.log_lines()
    stamp = re.compile(r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d")
    banners = [i for i in range(len(lines) - 2) if lines[i] == "=" * 19
               and stamp.fullmatch(lines[i + 1]) and lines[i + 2] == "=" * 19]
    expect(len(banners) == 2, f"two banners expected in the log: {lines}")
    for at in banners:
        expect(lines[at + 3] == "Tx : 02 30 30 53 30 30 30 30 75 03 ",
               f"the Status frame expected after the banner: {lines[at:at + 5]}")
        expect(any(l.startswith("Rx : 02 30 30 73 72") for l in lines[at + 3:at + 8]),
               f"the status reply expected in the log: {lines[at:at + 8]}")
