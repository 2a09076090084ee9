"""A typed port name: "COMn" (n from 1 to 16) opens COMn; any other text
opens no port and says so once in the results pane. The port list tells
which device a COM number stands for. A typed baud rate: a rate of the list
is the line's speed; any other text opens no port and says so once."""

import os

from harness import check, expect, frame


def type_into(con, name, text):
    con.focus(name)
    con.keys("ctrl+a")
    con.type(text)
    con.wait_for(lambda: con[name].text == text, f"the list {name} to show {text!r}")


def type_port(con, text):
    type_into(con, "ComboBox1", text)


def started_without_a_port(con, told, otherwise):
    """The protocol ran on as for a port that cannot be opened: the reason
    told once, the Status frame shown as sent, and the simulator on COM1
    never opened (`otherwise` says what the operator would have had)."""
    con.wait_line("Memo1", told)
    con.wait_for(lambda: any(l.startswith("Tx : 02 30 30 53") for l in con.lines("Memo4")),
                 "the Status frame shown as sent")
    expect(con.lines("Memo1").count(told) == 1, f"the results pane: {con.lines('Memo1')}")
    events = [text for _, way, text in con.sim.events() if way == "--"]
    expect(not any("opened" in e for e in events) and con.device.received() == [],
           f"{otherwise}: {con.sim.received()} {events}")


def silent(device, frame_):
    pass


@check(sim=[], com=12)
def typed_com12_opens_com12(con):
    type_port(con, "COM12")
    device = os.readlink(con.sim.link)
    con.wait_for(lambda: con["ComboBox1"].hint == f"COM12: {device}",
                 f"the port list's tooltip to read 'COM12: {device}'")
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    expect(con.device.received_frames()[:1] == [frame("S0000")],
           f"the device on COM12 received {con.sim.received()}")


@check
def a_port_name_that_is_no_com_port_opens_nothing_and_says_so(con):
    # The simulator on COM1 would catch a wrong opening.
    device = os.readlink(con.sim.link)
    con.focus("ComboBox1")
    con.wait_for(lambda: con["ComboBox1"].hint == f"COM1: {device}",
                 f"the port list's tooltip to read 'COM1: {device}'")
    type_port(con, "XYZ")
    con.click("StartBtn")
    con.wait_for(lambda: con["EndBtn"].enabled, "the protocol to start")
    told = 'No port opened: "XYZ" is not a port (COM1 to COM16)'
    started_without_a_port(con, told, "COM1 was opened instead")


@check(device=silent)
def a_typed_baud_rate_of_the_list_is_the_line_speed(con):
    type_into(con, "ComboBox2", "19200")
    con.click("StartBtn")
    con.wait_for(lambda: con.device.received_frames()[:1] == [frame("S0000")],
                 "the Status frame to reach the device")
    expect(con.device.line_speed() == 19200,
           f"the line runs at {con.device.line_speed()} bits per second, not the typed 19200")
    expect(con.lines("Memo1") == [], f"the results pane: {con.lines('Memo1')}")


@check
def a_typed_baud_rate_outside_the_list_opens_nothing_and_says_so(con):
    type_into(con, "ComboBox2", "57600")
    con.click("StartBtn")
    con.wait_for(lambda: con["EndBtn"].enabled, "the protocol to start")
    told = ('No port opened: "57600" is not a baud rate '
            '(1200, 2400, 4800, 9600, 19200, 38400)')
    started_without_a_port(con, told, "COM1 was opened at another rate")
