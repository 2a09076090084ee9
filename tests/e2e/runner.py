"""Runs the end-to-end checks, each in a process of its own with its own
X display, D-Bus session and accessibility bus.

    tests/e2e/run                  every check, two at a time
    tests/e2e/run -k lamps         the checks whose module:name contains "lamps"
    tests/e2e/run -j 1 --keep      one at a time, keep every check's folder
    tests/e2e/run --list

The last line is the summary: "N passed, N failed" (with expected failures,
unexpected passes and skipped checks when there are any; a check is skipped
when a loaded machine missed the timing it stages). The exit status is 1 when a
check failed.
"""

import argparse
import concurrent.futures
import glob
import importlib
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402

CHECK_TIMEOUT = 120  # seconds for one check, start and end included
RUNNING = set()  # the checks' process groups, ended if the runner is stopped


def load_checks():
    for path in sorted(glob.glob(os.path.join(HERE, "checks_*.py"))):
        importlib.import_module(os.path.splitext(os.path.basename(path))[0])
    return list(harness.CHECKS)


def run_child(check_id, result_path, keep):
    """In the child: run one check and write its result."""
    checks = {c.id: c for c in load_checks()}
    status, message = harness.run_one(checks[check_id], keep)
    with open(result_path, "w") as f:
        json.dump({"status": status, "message": message}, f)


def run_isolated(chk, keep):
    """In the runner: one check in a process of its own."""
    fd, result_path = tempfile.mkstemp(prefix="rm460-e2e-result-")
    os.close(fd)
    start = time.monotonic()
    command = [sys.executable, os.path.abspath(__file__),
               "--one", chk.id, "--result", result_path] + (["--keep"] if keep else [])
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True, text=True, errors="replace")
    RUNNING.add(proc.pid)
    try:
        output, _ = proc.communicate(timeout=CHECK_TIMEOUT)
        with open(result_path) as f:
            result = json.load(f) if os.path.getsize(result_path) else None
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        output, _ = proc.communicate()
        result = {"status": "failed", "message": f"the check did not end within {CHECK_TIMEOUT} s"}
    finally:
        RUNNING.discard(proc.pid)
        os.unlink(result_path)
    if result is None:
        result = {"status": "failed", "message": "the check's process ended without a result:\n"
                  + output[-2000:]}
    result["seconds"] = time.monotonic() - start
    return chk, result


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-k", dest="pattern", default="")
    parser.add_argument("-j", dest="jobs", type=int, default=2)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--one", help=argparse.SUPPRESS)
    parser.add_argument("--result", help=argparse.SUPPRESS)
    args = parser.parse_args()

    if args.one:
        run_child(args.one, args.result, args.keep)
        return 0

    checks = [c for c in load_checks() if args.pattern in c.id]
    if args.list:
        for c in checks:
            print(c.id + (f"  (expected to fail: {c.xfail})" if c.xfail else ""))
        return 0
    if not checks:
        print("no check matches")
        return 1

    # The checks run in sessions of their own (so that a hung one can be
    # ended whole); a stopped runner ends them too.
    def stop(signum, _frame):
        for pid in list(RUNNING):
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        sys.exit(128 + signum)

    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)

    counts = {"passed": 0, "failed": 0, "xfailed": 0, "xpassed": 0, "skipped": 0}
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(run_isolated, c, args.keep) for c in checks]
        for future in concurrent.futures.as_completed(futures):
            chk, result = future.result()
            status = result["status"]
            if chk.xfail and status != "skipped":
                status = "xfailed" if status == "failed" else "xpassed"
            counts[status] += 1
            label = {"passed": "ok", "failed": "FAILED", "xfailed": "expected failure",
                     "xpassed": "UNEXPECTED PASS", "skipped": "skipped"}[status]
            print(f"{label}: {chk.id} ({result['seconds']:.1f} s)", flush=True)
            if status in ("failed", "skipped") or (status == "xfailed" and result["message"]):
                for line in result["message"].rstrip().splitlines():
                    print("    " + line)
            if chk.xfail:
                print(f"    (marked: {chk.xfail})")
    summary = f"{counts['passed']} passed, {counts['failed']} failed"
    if counts["xfailed"]:
        summary += f", {counts['xfailed']} expected failures"
    if counts["skipped"]:
        summary += f", {counts['skipped']} skipped"
    if counts["xpassed"]:
        summary += f", {counts['xpassed']} unexpected passes (turn them on)"
    print(f"{summary} in {time.monotonic() - start:.0f} s")
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
