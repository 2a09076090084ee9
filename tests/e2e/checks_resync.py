"""The console gets back in step with a damaged line by itself: a stray STX
on an idle line does not swallow the ACK that follows it, and a reply that
lost a byte does not cost the good reply right behind it."""

import threading

from harness import check, expect, frame, hexbytes

CLEAR_ERROR = frame("I0002")
TOTAL_COUNT = frame("C0000")
TOTAL_42 = frame("c0042")


def stray_stx_then_ack(device, received):
    if received == CLEAR_ERROR:
        device.send(b"\x02")
        # The ACK follows after the line was silent for longer than a frame
        # takes at 1200 baud (84 ms).
        threading.Timer(0.3, device.send, args=(b"\x06",)).start()


@check(device=stray_stx_then_ack)
def a_stray_stx_does_not_swallow_the_next_ack(con):
    con.click("StartBtn")
    con.click("ClearBKBtn")
    con.wait_line("Memo1", ">> Clear Error message...OK")
    expect(con.lines("Memo2") == ["Rx : 06"], f"Memo2 shows {con.lines('Memo2')}")
    con.wait_for(lambda: "Rx : 06" in con.log_lines(), "the ACK's line in the traffic log")


def damaged_then_good_reply(device, received):
    if received == TOTAL_COUNT:
        # The first answer lost its fifth byte; the same answer follows at once.
        device.send(TOTAL_42[:4] + TOTAL_42[5:] + TOTAL_42)


@check(device=damaged_then_good_reply)
def a_reply_that_lost_a_byte_does_not_cost_the_next(con):
    con.click("StartBtn")
    con.click("BillCountBtn")
    con.wait_line("Memo1", ">> Total Count = 42")
    want = "Rx : " + hexbytes(TOTAL_42) + " "
    expect(con.lines("Memo2") == [want], f"Memo2 shows {con.lines('Memo2')}")
    expect(con.lines("Memo1").count(">> Total Count = 42") == 1,
           f"Memo1 shows {con.lines('Memo1')}")
