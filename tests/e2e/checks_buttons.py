"""Every command button: the frame that reaches the dispenser and what the
results pane shows for its answer."""

from harness import check, expect, frame

# Button, command field, what Memo1 shows for the answer (None: an ACK that
# shows the text of the last command that chose one).
BUTTONS = [
    ("StatusBtn", "S0000", ["Ready..."]),
    ("PowerOutBtn", "60000", None),
    ("BillCountBtn", "C0000", [">> Total Count = 1"]),
    ("TestBtn", "T0000", [">> Test Count = 1"]),
    ("ClearCtBtn", "I0001", [">> Clear Account ...OK"]),
    ("ClearBKBtn", "I0002", [">> Clear Error message...OK"]),
    ("ClearBKCtBtn", "I0003", [">> Clear Account and Error message...OK"]),
    ("DisableBtn", "K1010", [">> Disable Key ...OK"]),
    ("EnableBtn", "K0000", [">> Enable Key...OK"]),
    ("ErrBtn", "R0000", [label + "    0" for label in (
        "-Double Bill", "-Over 9999", "-MOTOR Error", "-IR_LEFT START Error",
        "-IR_RIGHT START Error", "-IR_LEFT Calibration Error", "-IR_RIGHT Calibration Error",
        "-IR Working Error", "-Calibreation IR Error",
        "-IR Left & Right different more than 20 Error", "-IR Right Dirty Error",
        "-IR Left Dirty Error")]),
    ("CrErrBtn", "U0000", [">> Clear Error Record...OK"]),
    ("CalibBtn", "A0000", [">> Calibration IR...OK"]),
    ("PwBtn", "P0000", [">> Password is", "1 2 3"]),
    ("PwEnable", "71000", [">> Password Enable...OK"]),
    ("PowerOutBtn", "60000", None),
    ("PwDisable", "70000", [">> Password Disable...OK"]),
    ("OutBtn", "B0001", ["Out Bill ...OK", ">> OutBill = 1"]),
    ("PowerOutBtn", "60000", None),
]


# The device refuses changes while its motor runs (a Powerful Out Bill, one
# bill's time): short bills keep that out of the next click's way.
@check(sim=["--bill-ms", "20"])
def every_command_button_sends_its_frame_and_shows_the_answer(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    last_ack = "Out Bill ...OK"  # nothing has chosen an ACK text yet
    problems = []
    for name, field, shown in BUTTONS:
        if shown is None:
            shown = [last_ack]
        elif shown[0].endswith("OK"):
            last_ack = shown[0]
        sent_before = len(con.device.received_frames())
        lines_before = len(con.lines("Memo1"))
        caption = con[name].caption
        con.click(name)
        try:
            con.wait_for(lambda: con.lines("Memo1")[lines_before:lines_before + len(shown)]
                         == shown, f"{shown} after a click on {caption!r}")
        except AssertionError:
            problems.append(f"{caption!r}: Memo1 shows {con.lines('Memo1')[lines_before:]}")
        received = con.device.received_frames()[sent_before:]
        if received[:1] != [frame(field)]:
            problems.append(f"{caption!r} sent {[f.hex(' ') for f in received]}, "
                            f"not {frame(field).hex(' ')}")
    expect(not problems, "; ".join(problems))
