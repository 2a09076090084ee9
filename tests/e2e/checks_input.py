"""Text that comes into a field other than by plain keys: dragged with the
mouse from another field, or composed by an input method. The field takes it
as the fast tests of the Qt binding say (a drop is taken as it is; the digit
filter sees each character an input method gives), and the console then uses
exactly what the field shows."""

import os
import subprocess

from harness import check, expect, frame

HERE = os.path.dirname(os.path.abspath(__file__))


def started(con):
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")


def show(con, name, text):
    con.set_text(name, text)
    con.wait_for(lambda: con[name].text == text, f"{name} to show {text!r}")


@check
def text_dragged_between_fields_is_what_out_bill_sends(con):
    started(con)
    show(con, "EdiOutBill", "1")
    show(con, "Edit1", "2000")
    # The pause's last two zeros, dragged behind the count's 1.
    con.drag_text("Edit1", 2, 4, "EdiOutBill", 1)
    # (Whether the pause keeps its 00, a copy, or loses it, a move, is the
    # desktop's choice of drag action; the console uses what it shows.)
    con.wait_for(lambda: con["EdiOutBill"].text == "100",
                 "00 dragged from the pause field (2000) to the end of the count field (1)")
    con.click("OutBtn")
    con.wait_for(lambda: frame("B0100") in con.device.received_frames(),
                 "Out Bill for the 100 bills shown at the device")
    # A letter dropped into the count field is taken as it is (a drop is
    # no typing); Out Bill then reports the count as no number and sends
    # nothing.
    show(con, "Edit1", "X")  # as an assistive tool may set it
    sent = len(con.device.received_frames())
    con.drag_text("Edit1", 0, 1, "EdiOutBill", 0)
    con.wait_for(lambda: con["EdiOutBill"].text == "X100",
                 "the X dropped in front of the count")
    con.click("OutBtn")
    box = con.wait_box(timeout=5)
    expect(box.text == "'X100' is not a valid integer value",
           f"the error display says {box.text!r}")
    box.ok()
    expect(not any(f[3:4] == b"B" for f in con.device.received_frames()[sent:]),
           "a dispense command went out for 'X100'")


@check(env={"QT_IM_MODULE": "compose", "XCOMPOSEFILE": os.path.join(HERE, "compose"),
            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
def composed_text_passes_the_digit_filter_and_out_bill_sends_it(con):
    started(con)
    # A compose key on the keyboard map, as a desktop sets one (a key sent
    # with a symbol missing from the map would be mapped for a moment only).
    subprocess.run(["setxkbmap", "-option", "compose:ralt"], check=True)
    show(con, "EdiOutBill", "")
    con.focus("EdiOutBill")
    # Without the input method the keys would be typed one by one: "1" and
    # "2" taken, x and y refused.
    con.keys("Multi_key", "1", "2")
    con.type("7")  # a plain key after it: shown once the keys before it are done
    con.wait_for(lambda: con["EdiOutBill"].text.endswith("7"), "the typed 7 in the count field")
    expect(con["EdiOutBill"].text == "7",
           f"the composed ½ was not refused: the count field shows {con['EdiOutBill'].text!r}")
    con.keys("BackSpace", "Multi_key", "x", "y")
    con.wait_for(lambda: con["EdiOutBill"].text == "12",
                 "the composed 1a2 to show as 12 (the a refused by the digit filter)")
    con.click("OutBtn")
    con.wait_for(lambda: frame("B0012") in con.device.received_frames(),
                 "Out Bill for the 12 bills shown at the device")
