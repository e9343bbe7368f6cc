"""The block that starts the program: run as the clerk on the test display,
its window seen open on the application the block names, and closed with
"konec" as a clerk closes it."""
import os
import pathlib
import re
import subprocess
import time

from guide.shell import Failure, expect

MAIN_TITLE = "Varnok05 - evidence a revize nároku kreditu"


def on_display(o, *command):
    return subprocess.run(list(command), capture_output=True, text=True, env={**os.environ, "DISPLAY": o.display})


def read(path):
    return pathlib.Path(path).read_text(encoding="utf-8", errors="replace") if os.path.exists(path) else ""


def program_logged(o, block, blocks):
    program = re.search(r"\./varnok05 (\d+) \d+", block.text)
    target = re.search(r"2> ~/(\S+)", block.text)
    expect(program and target, "the block no longer starts ./varnok05 with a company and year into ~/a log")
    ico = program.group(1)
    log = os.path.join(o.clerk_home, target.group(1))
    if os.path.exists(log):
        os.remove(log)
    process = o.shell.start_as_clerk(block)
    try:
        window = None
        for _ in range(150):
            found = on_display(o, "xdotool", "search", "--name", f"^{MAIN_TITLE}$").stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.2)
        expect(window, "the program opened no window")
        for _ in range(100):
            if "SQL> start transaction" in read(log):
                break
            time.sleep(0.2)
        text = read(log)
        expect(f'SQL> select * from zadost_kredit where ico = "{ico}"' in text and "SQL> start transaction" in text,
               f"{log} does not show the application opened:\n{text[-2000:]}")
        box = on_display(o, "xdotool", "search", "--onlyvisible", "--name", "^Varnok05$").stdout.split()
        on_display(o, "import", "-window", "root", os.path.join(o.work, "program.png"))
        expect(not box, f"a message box is up (see {o.work}/program.png)")
        # "konec" at the bottom right, as a clerk closes it.
        for _ in range(2):
            geometry = dict(l.split("=") for l in on_display(o, "xdotool", "getwindowgeometry", "--shell", window).stdout.split())
            on_display(o, "xdotool", "mousemove", "--window", window, str(int(geometry["WIDTH"]) - 65),
                    str(int(geometry["HEIGHT"]) - 30), "click", "1")
            try:
                status = process.wait(timeout=15)
                break
            except subprocess.TimeoutExpired:
                continue
        else:
            raise Failure("the program's window stays open after 'konec'")
        expect(status == 0, f"the block ended with exit status {status}")
        bad = [l for l in text.split("\n") if l and not l.startswith("SQL> ")]
        expect(not bad, f"{log} holds lines other than SQL statements: {bad[:3]}")
    finally:
        if process.poll() is None:
            pid = on_display(o, "xdotool", "getwindowpid", window).stdout.strip() if window else ""
            if pid:
                subprocess.run(["kill", pid])
            process.wait(timeout=30)
