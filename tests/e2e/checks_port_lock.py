"""The serial programs' lock files (LCK..<device> holding a process ID): a
port locked by a running process is refused and the results pane says so;
the console holds the lock while started and takes over a stale one."""

import os

from harness import check, expect


def lock_file(con):
    """The lock file of the device behind COM1 (a pseudo-terminal here)."""
    device = os.path.realpath(con.sim.link)
    name = "LCK.." + device[len("/dev/"):].replace("/", "_")
    return os.path.join(con.machine["RM460_TEST_LOCK_DIR"], name)


def write_lock(path, pid):
    with open(path, "w") as f:
        f.write("%10d\n" % pid)


def read_lock(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return None


@check
def a_port_locked_by_a_running_process_is_refused_and_said_so(con):
    lock = lock_file(con)
    write_lock(lock, os.getpid())  # this check runs: a live owner
    con.click("StartBtn")
    told = (f"COM1 ({con.sim.link}) cannot be opened: {con.sim.link}: "
            f"in use by process {os.getpid()} (lock file {lock})")
    con.wait_line("Memo1", told)
    expect(con.device.received() == [], f"the locked port was written: {con.sim.received()}")
    expect(read_lock(lock) == "%10d\n" % os.getpid(), f"the lock changed: {read_lock(lock)!r}")


@check
def the_console_holds_the_lock_while_started_and_takes_over_a_stale_one(con):
    lock = lock_file(con)
    # A process that has ended: the simulator's own ID is live, so make one.
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)
    write_lock(lock, pid)
    con.click("StartBtn")
    con.wait_line("Memo1", "Ready...")
    expect(read_lock(lock) == "%10d\n" % con.proc.pid,
           f"the lock holds {read_lock(lock)!r}, not the console's {con.proc.pid}")
    con.click("EndBtn")
    con.wait_for(lambda: read_lock(lock) is None, "End Protocol to remove the lock file")
