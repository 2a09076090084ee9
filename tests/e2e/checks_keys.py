"""Keys on buttons: the space bar does not fire the buttons bound to the
key-down handler and does fire the others; a space press that produced no
click swallows the next guarded click; a held Enter presses once."""

from harness import check, expect, frame

STATUS, POWER_OUT = frame("S0000"), frame("60000")


def started(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")


def sent_after(con, count):
    return con.device.received_frames()[count:]


@check
def space_bar_does_not_fire_a_bound_button(con):
    started(con)
    before = len(con.device.received_frames())
    con.focus("StatusBtn")
    con.keys("space")
    # The next click goes through: the space's own click used the latch.
    con.click("PowerOutBtn")
    con.wait_for(lambda: POWER_OUT in sent_after(con, before), "Powerful Out Bill at the device")
    expect(STATUS not in sent_after(con, before),
           "the space bar on 'Status' sent a Status frame")


@check
def space_bar_fires_the_unbound_buttons(con):
    started(con)
    for name, field in [("PowerOutBtn", "60000"), ("PwEnable", "71000"),
                        ("PwDisable", "70000"), ("OutBtnStep", "B0001")]:
        before = len(con.device.received_frames())
        con.focus(name)
        con.keys("space")
        con.wait_for(lambda: frame(field) in sent_after(con, before),
                     f"the space bar on {con[name].caption!r} to send {field}")
    before = len(con.device.received_frames())
    con.focus("Button1")
    con.keys("space")
    con.wait_for(lambda: con["Button1"].caption == "Stop",
                 "the space bar on the live poll's 'DIP SWITCH' to start it")
    con.focus("Button2")
    con.keys("space")
    con.wait_for(lambda: con["Button2"].caption == "2 seconds Status - Stop",
                 "the space bar on '2 seconds Status - Start' to start the poll")


@check
def a_space_press_without_its_click_swallows_the_next_guarded_click(con):
    started(con)
    before = len(con.device.received_frames())
    con.focus("StatusBtn")
    con.key_down("space")
    con.focus("Edit1")  # the press leaves the button: no click comes
    con.key_up("space")
    con.click("PowerOutBtn")  # swallowed
    con.click("BillCountBtn")
    con.wait_for(lambda: frame("C0000") in sent_after(con, before), "Total Count at the device")
    got = sent_after(con, before)
    expect(POWER_OUT not in got and STATUS not in got,
           f"after a space press on 'Status' without a click, the next click was not "
           f"swallowed: the device got {[f.hex(' ') for f in got]}")


@check(sim=["--bill-ms", "600"])
def held_enter_presses_a_button_once(con):
    # The display repeats a held key: a held digit types more than one.
    con.set_text("Edit1", "")
    con.focus("Edit1")
    con.key_down("1")
    try:
        con.wait_for(lambda: len(con["Edit1"].text) >= 3, "a held key to repeat")
    finally:
        con.key_up("1")
    started(con)
    con.focus("EdiOutBill")
    con.keys("End", "BackSpace", "2")
    con.wait_for(lambda: con["EdiOutBill"].text == "2", "the count field to show 2")
    before = len(con.device.received_frames())
    con.focus("OutBtn")
    con.key_down("Return")
    def bills():
        return [f for f in sent_after(con, before) if f[3:4] == b"B"]

    try:
        # Held while two bills go out: longer than the repeat's delay.
        con.wait_for(lambda: len(bills()) > 1 or
                     any(l.startswith(">> OutBill = ") for l in con.lines("Memo1")),
                     "the count reply while Enter is held", timeout=5)
    finally:
        con.key_up("Return")
    expect(len(bills()) == 1, f"a held Enter on 'Out Bill 1~100' sent {len(bills())} dispense "
           "commands")
