"""The command blocks of the guide's administrator part.

A command block is a fenced block in the language sh (or bash, shell) or
sql between the heading "## Pro správce" and the next second-level
heading. A block that only a real office machine can run (it installs into
the system, needs systemd or the distribution's own server) carries a
marker on the line right before its fence, invisible when the guide is
rendered:

    <!-- jen-na-serveru: instaluje balíček do systému -->

Every other command block is run by the package test, so every command in
it must be one the test knows how to run (COMMANDS) and every absolute path
it names must lie where the test can put the real thing (PATHS).
"""
import re
import shlex
from dataclasses import dataclass, field

PART = "## Pro správce"
SHELL = {"sh", "bash", "shell"}
SQL = {"sql"}
MARKER = re.compile(r"^<!--\s*jen-na-serveru:\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^```\s*([A-Za-z0-9_-]*)\s*$")

# The commands the package test runs, and how (the runner gives each its
# stand-in where the real one cannot be used).
COMMANDS = {
    "sudo": "runs the command (the test runs as root)",
    "mariadb": "the test server's client, as the server's root",
    "mariadb-dump": "the test server's dump, as the server's root",
    "dpkg-reconfigure": "the package's postinst configure on the unpacked tree",
    "runuser": "runs the command as the test's clerk",
    "adduser": "adds the test's clerk (an account made for it) to the group",
    "cd": "",
    "cat": "",
    "iconv": "",
    "gzip": "",
    "zcat": "",
    "tar": "",
    "date": "",
    "hostname": "",
    "/opt/varnok05/bin/varnok05-kontrola": "the unpacked check",
    "./varnok05-kontrola": "the unpacked check",
    "./varnok05": "the unpacked program, as the clerk on the test display",
    "./varnok05-vyber": "the unpacked chooser, as the clerk on the test display",
}
# Commands that take another command after their own options.
PREFIXES = {"sudo": None, "runuser": "--"}
# Absolute paths a run block may name: the test puts them under its own
# directories.
PATHS = ("/opt/varnok05/", "/tmp/")
ABSOLUTE = re.compile(r"(?<![\w.~$%@:-])/[A-Za-z][\w./%-]*")
SEPARATORS = {"|", "||", "&&", ";", "&", "(", "$("}
REDIRECTIONS = {">", ">>", "<", ">&", "<<<"}


# Commands the part names in its text (`…`) rather than in a block: a span
# that begins with one of these words, or is one of these SQL statements.
INLINE_WORDS = {"sudo", "systemctl", "apt", "apt-get", "delgroup", "deluser", "adduser", "chmod",
                "chgrp", "chown", "mariadb", "mariadb-dump", "dpkg-reconfigure", "runuser", "zcat",
                "printf", "tar", "iconv"}
INLINE_SQL = re.compile(r"^(CREATE|DROP|ALTER|GRANT|REVOKE|SET|DELETE|UPDATE|INSERT|LOAD)\s+"
                        r"(USER|TABLE|DATABASE|PASSWORD|FROM|INTO|DATA)\b")
# Those the package test runs itself (scripts/guide/office.py, each with
# the text around it).
INLINE_RUN = [re.compile(p) for p in (r'^printf "SET PASSWORD ', r"^zcat ", r'^sudo mariadb -e "DROP USER ',
                                       r"^chgrp varnok05$", r"^chmod 640$")]
# Those only a real office machine runs, and why.
INLINE_OFFICE = [
    (re.compile(r"^apt (remove|purge)\b"), "odebere balíček ze systému; test balíček do systému neinstaluje"),
    (re.compile(r"^delgroup\b"), "zruší skupinu systému"),
    (re.compile(r"^systemctl\b"), "řídí službu databázového serveru distribuce; test má vlastní server"),
    (re.compile(r"^CREATE USER\b"), "ruční založení účtu na MySQL 8, které test nemá"),
]


@dataclass
class Block:
    line: int  # the line of the opening fence, from 1
    language: str
    text: str
    marked: str | None = None  # the marker's reason
    output: "Block | None" = None  # the plain block that follows it, if any
    problems: list = field(default_factory=list)

    @property
    def runs(self):
        return self.marked is None

    @property
    def is_commands(self):
        return self.language in SHELL or self.language in SQL


def read(path):
    """The fenced blocks of the administrator part, in order, with the
    marker problems (a marker that stands before no command block)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index(PART)
    except ValueError:
        raise SystemExit(f"{path}: no heading '{PART}'")
    blocks, stray = [], []
    i = start + 1
    pending = None  # (line, reason) of a marker
    while i < len(lines) and not (lines[i].startswith("## ") or lines[i].startswith("# ")):
        m = MARKER.match(lines[i])
        f = FENCE.match(lines[i])
        if pending and not f:
            stray.append(pending[0])
            pending = None
        if m:
            pending = (i + 1, m.group(1))
        elif f:
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            block = Block(i + 1, f.group(1).lower(), "\n".join(lines[i + 1:end]) + "\n")
            if pending:
                block.marked = pending[1]
                pending = None
            blocks.append(block)
            i = end
        i += 1
    if pending:
        stray.append(pending[0])
    last = None
    for block in blocks:
        if block.is_commands:
            last = block
        elif last is not None and not block.language and last.output is None:
            last.output = block
    return blocks, stray


def inline_commands(path, blocks):
    """The commands the part gives in its text, outside blocks, that the
    package test neither runs (INLINE_RUN, or as part of a block it runs)
    nor leaves to an office (INLINE_OFFICE): (line, command) each."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = lines.index(PART)
    run_text = "\n".join(b.text for b in blocks if b.is_commands and b.runs)
    unaccounted, fenced = [], False
    for number in range(start + 1, len(lines)):
        line = lines[number]
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        if line.startswith("## ") or line.startswith("# "):
            break
        for span in re.findall(r"`([^`]+)`", line):
            span = span.strip()
            words = span.split()
            if len(words) < 2 or not (words[0] in INLINE_WORDS or INLINE_SQL.match(span)):
                continue
            if any(p.search(span) for p in INLINE_RUN) or any(p.search(span) for p, _ in INLINE_OFFICE):
                continue
            if span.replace("…", "").strip() in run_text:
                continue
            unaccounted.append((number + 1, span))
    return unaccounted


def commands(text):
    """The command words of a shell block: the first word of each simple
    command, also inside $( ) and after sudo and runuser's "--"."""
    text = text.replace("\\\n", " ")
    words = []
    for line in text.split("\n"):
        lexer = shlex.shlex(line.replace("$(", " $( "), posix=True, punctuation_chars="|&;()<>")
        lexer.whitespace_split = True
        lexer.commenters = "#"
        try:
            tokens = list(lexer)
        except ValueError as e:
            raise ValueError(f"cannot read {line!r}: {e}")
        at_start, skip, waiting_for = True, False, None
        for token in tokens:
            if skip:
                skip = False
                continue
            if token in REDIRECTIONS:
                skip = True
                continue
            if token in SEPARATORS or token == "$(":
                at_start, waiting_for = True, None
                continue
            if token == ")":
                continue
            if waiting_for is not None:
                if token == waiting_for:
                    at_start, waiting_for = True, None
                continue
            if at_start:
                if re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", token):
                    continue  # an assignment before the command
                words.append(token)
                at_start = False
                if token in PREFIXES:
                    waiting_for = PREFIXES[token]
                    at_start = waiting_for is None
    return words


def problems(block):
    """Why the package test could not run a command block as written."""
    found = []
    if not block.is_commands or not block.runs:
        if block.marked is not None and not block.marked:
            found.append("the marker gives no reason")
        return found
    for path in ABSOLUTE.findall(block.text):
        if not any(path == p.rstrip("/") or path.startswith(p) for p in PATHS):
            found.append(f"names {path}, which the test cannot give it")
    if block.language in SHELL:
        try:
            for word in commands(block.text):
                if word not in COMMANDS:
                    found.append(f"runs {word}, which the package test does not run: mark the block "
                                 "(<!-- jen-na-serveru: důvod -->) or teach scripts/guide to run it")
        except ValueError as e:
            found.append(str(e))
    return found
