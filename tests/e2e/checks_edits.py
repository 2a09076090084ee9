"""The edit fields edit as any desktop field does: the cursor, the
selection, Backspace and Delete where the cursor is, undo, the context
menu's paste and text set by an assistive tool; the digit filter still sees
every typed character first. The window logic uses exactly what the field
shows."""

from harness import check, expect, frame

# (text before, gestures, text after). A one-character item that is no key
# name is typed; "menu:u" chooses the context menu's item with that letter
# (u Undo, t Cut, c Copy, p Paste); the rest are X key names.
GESTURES = [
    ("1", ["End", "2"], "12"),
    ("1", ["Home", "9"], "91"),
    ("123", ["End", "shift+Left", "9"], "129"),
    ("123", ["Home", "shift+End", "4"], "4"),
    ("123", ["End", "Left", "BackSpace"], "13"),
    ("123", ["Home", "Delete"], "23"),
    ("12", ["End", "3", "menu:u"], "12"),
    ("123", ["End", "shift+Left", "menu:t", "Home", "menu:p"], "312"),
]
# Where no filter stands between keys and field, the control keys of
# select all and undo work too.
CONTROL_KEYS = [
    ("12", ["ctrl+a", "7"], "7"),
    ("12", ["End", "3", "ctrl+z"], "12"),
]
# The digit filter of the count and ID fields sees every typed character:
# letters, signs and blanks are swallowed wherever the cursor is, and so
# are the control characters of Ctrl+A, Ctrl+Z and the clipboard keys.
FILTERED = [
    ("1", ["End", "a", "minus", "space", "plus"], "1"),
    ("13", ["End", "Left", "x", "2"], "123"),
    ("12", ["End", "ctrl+a", "3"], "123"),
    ("12", ["End", "3", "ctrl+z"], "123"),
    ("12", ["Home", "shift+End", "ctrl+x", "ctrl+v"], "12"),
]


def run_gestures(con, name, table):
    wrong = []
    for before, keys, after in table:
        con.set_text(name, before)
        con.wait_for(lambda: con[name].text == before, f"{name} to show {before!r}")
        con.focus(name)
        for key in keys:
            if key.startswith("menu:"):
                con.context_menu(name, key[5:])
            elif len(key) == 1:
                con.type(key)
            else:
                con.keys(key)
        try:
            con.wait_for(lambda: con[name].text == after, "", timeout=1)
        except AssertionError:
            wrong.append(f"{before!r} + {' '.join(keys)} shows {con[name].text!r}, "
                         f"not {after!r}")
    expect(not wrong, f"{name}: " + "; ".join(wrong))


def paste_from_menu(con, name, copied, before, after):
    """Copies `copied` with the menu, then pastes it behind `before`."""
    con.set_text(name, copied)
    con.focus(name)
    con.keys("End", "shift+Home")
    con.context_menu(name, "c")
    con.set_text(name, before)
    con.focus(name)
    con.keys("End")
    con.context_menu(name, "p")  # Paste
    con.wait_for(lambda: con[name].text == after,
                 f"{name} to show {after!r} after pasting {copied!r} from its menu")


@check
def bill_count_field_edits_and_out_bill_sends_what_it_shows(con):
    run_gestures(con, "EdiOutBill", GESTURES + FILTERED + [
        ("123", ["End", "4", "5"], "1234"),  # at most four characters
    ])
    # The context menu's paste is not filtered.
    paste_from_menu(con, "EdiOutBill", "4a", "1", "14a")
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    # Typed over a selection, then set by an assistive tool: Out Bill sends
    # what the field shows each time.
    con.set_text("EdiOutBill", "9")
    con.focus("EdiOutBill")
    con.keys("End", "shift+Home")
    con.type("2")
    con.wait_for(lambda: con["EdiOutBill"].text == "2", "the count field to show 2")
    con.click("OutBtn")
    con.wait_for(lambda: frame("B0002") in con.device.received_frames(),
                 "Out Bill for 2 bills at the device")
    con.set_text("EdiOutBill", "3")
    con.click("OutBtn")
    con.wait_for(lambda: frame("B0003") in con.device.received_frames(),
                 "Out Bill for 3 bills at the device (the field shows 3)")


@check
def id_field_edits_and_frames_carry_the_id_it_shows(con):
    run_gestures(con, "Edi1th", GESTURES + FILTERED)
    con.set_text("Edi1th", "0")  # the simulator's ID, 00
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    con.set_text("Edi1th", "5")
    con.focus("Edi1th")
    con.keys("End", "BackSpace")
    con.type("7")
    con.wait_for(lambda: con["Edi1th"].text == "7", "the ID field to show 7")
    con.click("StatusBtn")
    con.wait_for(lambda: frame("S0000", "07") in con.device.received_frames(),
                 "a Status frame for the ID 07 at the device")
    con.set_text("Edi1th", "4")
    con.click("StatusBtn")
    con.wait_for(lambda: frame("S0000", "04") in con.device.received_frames(),
                 "a Status frame for the ID 04 (set by an assistive tool)")


@check
def pause_field_edits(con):
    # Digits only, four at most (0 to 9999 ms); the editing keys work as in
    # any field.
    run_gestures(con, "Edit1", GESTURES + CONTROL_KEYS + [
        ("1", ["End", "a", "minus", "space"], "1"),
        ("200", ["End", "0", "5", "0"], "2000"),
    ])


@check
def port_list_field_edits(con):
    run_gestures(con, "ComboBox1", [
        ("COM1", ["End", "2"], "COM12"),
        ("COM1", ["Home", "9"], "9COM1"),
        ("COM12", ["ctrl+a", "7"], "7"),
        ("COM3", ["End", "shift+Left", "9"], "COM9"),
        ("COM3", ["End", "BackSpace"], "COM"),
        ("COM3", ["Home", "Delete"], "OM3"),
        ("COM1", ["End", "2", "ctrl+z"], "COM1"),
    ])
    paste_from_menu(con, "ComboBox1", "COM", "", "COM")


@check
def baud_rate_list_field_edits(con):
    run_gestures(con, "ComboBox2", GESTURES + CONTROL_KEYS)
    paste_from_menu(con, "ComboBox2", "96", "1", "196")
