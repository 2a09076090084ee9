"""A typed port name: "COMn" (n from 1 to 16) opens COMn; any other text
opens no port and says so once in the results pane."""

from harness import check, expect, frame

XFAIL_PORTS = "a typed port name that is no item opens COM1 (issue 13, item 4)"


def type_port(con, text):
    con.focus("ComboBox1")
    con.keys("ctrl+a")
    con.type(text)
    con.wait_for(lambda: con["ComboBox1"].text == text, f"the port list to show {text!r}")


@check(sim=[], com=12, xfail=XFAIL_PORTS)
def typed_com12_opens_com12(con):
    type_port(con, "COM12")
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    expect(con.device.received_frames()[:1] == [frame("S0000")],
           f"the device on COM12 received {con.sim.received()}")


@check(xfail=XFAIL_PORTS)
def a_port_name_that_is_no_com_port_opens_nothing_and_says_so(con):
    # The simulator on COM1 would catch a wrong opening.
    type_port(con, "XYZ")
    con.click("StartBtn")
    con.wait_for(lambda: con["EndBtn"].enabled, "the protocol to start")
    con.wait_for(lambda: any("XYZ" in l for l in con.lines("Memo1")),
                 "a line in the results pane about the port 'XYZ'")
    con.wait_for(lambda: any(l.startswith("Tx : 02 30 30 53") for l in con.lines("Memo4")),
                 "the Status frame shown as sent")
    told = [l for l in con.lines("Memo1") if "XYZ" in l]
    expect(len(told) == 1, f"the results pane tells of 'XYZ' {len(told)} times: {told}")
    events = [text for _, way, text in con.sim.events() if way == "--"]
    expect(not any("opened" in e for e in events) and con.device.received() == [],
           f"COM1 was opened instead: {con.sim.received()} {events}")
