"""Runs a command block of the guide as an administrator would type it, on
the test's stand-ins for an office's real things.

What the test cannot use for real, and what it uses instead (nothing else
in a block is changed):

- /opt/varnok05          the unpacked package ($DESTROOT/opt/varnok05)
- /tmp/                  the test's own directory for input files
- varnok_ram             a throwaway database on the test server
- @ucet = 'varnok'       a throwaway account
- '192.168.1.%'          the address the test connects from
- jana                   the test's clerk (a real account in group varnok05)
- sudo                   runs the command itself (the test runs as root)
- mariadb, mariadb-dump  the test server's own client, as the server's root
- dpkg-reconfigure varnok05
                         the package's postinst configure on the unpacked
                         tree (what dpkg-reconfigure runs)
- a block that starts the program runs as the clerk on the test display

Each command line of a block must succeed; a failure names the guide's line.
"""
import os
import re
import shlex
import subprocess


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Shell:
    def __init__(self, guide, office):
        self.guide = guide
        self.o = office

    def substitutions(self):
        o = self.o
        return [
            ("/opt/varnok05", o.root_prefix),
            ("/tmp/", o.inputs + "/"),
            (re.compile(r"\bvarnok_ram\b"), o.database),
            ("@ucet = 'varnok'", f"@ucet = '{o.account}'"),
            ("'192.168.1.%'", f"'{o.host}'"),
            (re.compile(r"\bjana\b"), o.clerk),
        ]

    def substitute(self, text):
        for old, new in self.substitutions():
            text = old.sub(new, text) if isinstance(old, re.Pattern) else text.replace(old, new)
        return text

    def prelude(self):
        o = self.o
        q = shlex.quote
        return "\n".join([
            "sudo() { \"$@\"; }",
            f"mariadb() {{ command mariadb --no-defaults {o.root_options()} \"$@\"; }}",
            f"mariadb-dump() {{ command mariadb-dump --no-defaults {o.root_options()} \"$@\"; }}",
            "dpkg-reconfigure() {",
            "  [ \"$*\" = varnok05 ] || { echo \"dpkg-reconfigure: only varnok05 here\" >&2; return 1; }",
            f"  DPKG_ROOT={q(o.destroot)} sh {q(o.postinst)} configure {q(o.version)}",
            "}",
            "",
        ])

    def script(self, block):
        """The block's command lines, each followed by a check of its exit
        status that names the guide's line."""
        lines = block.text.split("\n")
        out, i = ["__failed() { echo \"guide line $1: exit status $2\" >&2; exit \"$2\"; }"], 0
        while i < len(lines):
            first = i
            line = lines[i]
            while line.endswith("\\") and i + 1 < len(lines):
                i += 1
                line = line + "\n" + lines[i]
            i += 1
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            out.append("{ " + self.substitute(line) + "\n} || __failed %d $?" % (block.line + 1 + first))
        return "\n".join(out) + "\n"

    def environment(self, home):
        return {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "HOME": home}

    def run(self, block, stdin=None):
        """Runs a block as root in the test's working directory; returns
        its standard output."""
        o = self.o
        if block.language == "sql":
            command = ["mariadb", "--no-defaults", *shlex.split(o.root_options()), o.database]
            stdin = self.substitute(block.text)
        else:
            command = ["bash", "-c", self.prelude() + self.script(block)]
        done = subprocess.run(command, cwd=o.work, env=self.environment(o.root_home), input=stdin,
                              capture_output=True, text=True, timeout=120)
        self.log(block, done.stdout, done.stderr)
        if done.returncode != 0:
            raise Failure(f"the block failed (exit status {done.returncode}):\n{done.stderr.strip()}")
        return done.stdout

    def start_as_clerk(self, block):
        """Starts a block as the clerk, with the test display, in the
        background (it starts a window)."""
        o = self.o
        env = self.environment(o.clerk_home)
        env.update(DISPLAY=o.display, XDG_RUNTIME_DIR=o.clerk_runtime)
        command = ["runuser", "-u", o.clerk, "--", "env", "-i"]
        command += [f"{k}={v}" for k, v in env.items()]
        command += ["bash", "-c", self.script(block)]
        out = open(self.log_path(block), "w")
        return subprocess.Popen(command, cwd=o.work, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT)

    def log_path(self, block):
        return os.path.join(self.o.work, f"line-{block.line}.log")

    def log(self, block, stdout, stderr):
        with open(self.log_path(block), "a") as f:
            f.write(f"# {self.guide}:{block.line}\n{self.script(block)}# stdout\n{stdout}# stderr\n{stderr}")
