#!/usr/bin/env python3
"""The commands of the guide's administrator part, tried.

  guide_commands.py check <guide>
      Lists the command blocks of the part "Pro správce" and fails when a
      block is neither one the package test runs nor marked as one only a
      real office server can run (<!-- jen-na-serveru: … --> before it).
      Needs no server.

  guide_commands.py run <guide> --deb <.deb> --destroot <dir> --prefix <dir>
                       --work <dir> --clerk <user> --clerk-home <dir>
      Runs every unmarked block, in the guide's order, on the unpacked
      package and the test server (VARNOK05_TEST_HOST, _PORT, _USER,
      _PASSWORD, _SOCKET) with the test display (VARNOK05_TEST_DISPLAY), as
      root; the clerk is a real account in the group varnok05. A failure
      names the guide's line. scripts/guide/shell.py lists what stands in
      for an office's real things.
"""
import argparse
import os
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from guide import blocks as guideblocks  # noqa: E402
from guide.office import Office, steps_of  # noqa: E402
from guide.shell import Failure, Shell  # noqa: E402


def review(guide):
    """The blocks, their steps, and every reason the test could not stand
    behind them."""
    blocks, stray = guideblocks.read(guide)
    problems = [f"{guide}:{line}: a marker that stands before no command block" for line in stray]
    for block in blocks:
        if block.marked is not None and not block.is_commands:
            problems.append(f"{guide}:{block.line}: a marker before a block that is no command block")
        problems += [f"{guide}:{block.line}: {p}" for p in guideblocks.problems(block)]
    problems += [f"{guide}:{line}: names the command {span!r} in its text, which the package test does not run: "
                 "run it there (scripts/guide/office.py, INLINE_RUN) or name why only an office can "
                 "(INLINE_OFFICE in scripts/guide/blocks.py)"
                 for line, span in guideblocks.inline_commands(guide, blocks)]
    steps, step_problems = steps_of(blocks)
    problems += [f"{guide}: {p}" for p in step_problems]
    return blocks, steps, problems


def check(guide):
    blocks, steps, problems = review(guide)
    for block in blocks:
        if block.is_commands:
            how = f"jen na serveru: {block.marked}" if not block.runs else "runs in the package test"
            print(f"{guide}:{block.line}: {block.language}: {how}")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


def run(guide, args):
    blocks, steps, problems = review(guide)
    if problems:
        for p in problems:
            print(p, file=sys.stderr)
        return 1
    os.makedirs(args.work, exist_ok=True)
    control = os.path.join(args.work, "control")
    subprocess.run(["dpkg-deb", "-e", args.deb, control], check=True)
    version = subprocess.run(["dpkg-deb", "-f", args.deb, "Version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    env = os.environ
    office = Office(guide=guide, source=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                    destroot=args.destroot, prefix=args.prefix, deb=args.deb,
                    postinst=os.path.join(control, "postinst"), version=version, work=args.work,
                    host=env.get("VARNOK05_TEST_HOST") or "127.0.0.1", port=env["VARNOK05_TEST_PORT"],
                    socket=env.get("VARNOK05_TEST_SOCKET", ""), user=env.get("VARNOK05_TEST_USER", ""),
                    password=env.get("VARNOK05_TEST_PASSWORD", ""), clerk=args.clerk,
                    clerk_home=args.clerk_home, display=env["VARNOK05_TEST_DISPLAY"])
    shell = Shell(guide, office)
    office.shell = shell
    ran = marked = 0
    try:
        for block in blocks:
            if not block.is_commands:
                continue
            step = steps.get(block.line)
            try:
                if not block.runs:
                    if step and step.marked:
                        step.marked(office, block, blocks)
                    marked += 1
                    print(f"guide: {guide}:{block.line}: jen na serveru ({block.marked})", file=sys.stderr)
                    continue
                if step and step.before:
                    step.before(office, block, blocks)
                if step and step.window:
                    step.window(office, block, blocks)
                else:
                    out = shell.run(block)
                    if step and step.after:
                        step.after(office, block, blocks, out)
                ran += 1
                print(f"guide: {guide}:{block.line}: ok", file=sys.stderr)
            except Exception as e:
                if not isinstance(e, (Failure, subprocess.TimeoutExpired)):
                    traceback.print_exc()
                print(f"guide: FAIL: {guide}:{block.line}: {e}\n(log: {shell.log_path(block)})", file=sys.stderr)
                return 1
    finally:
        office.cleanup()
    print(f"guide: {ran} command blocks of the administrator part ran, {marked} only on a real server",
          file=sys.stderr)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["check", "run"])
    parser.add_argument("guide")
    for option in ("--deb", "--destroot", "--prefix", "--work", "--clerk", "--clerk-home"):
        parser.add_argument(option)
    args = parser.parse_args()
    if args.action == "check":
        return check(args.guide)
    missing = [o for o in ("deb", "destroot", "prefix", "work", "clerk", "clerk_home") if not getattr(args, o)]
    if missing:
        parser.error("run needs --" + ", --".join(m.replace("_", "-") for m in missing))
    return run(args.guide, args)


if __name__ == "__main__":
    sys.exit(main())
