#!/usr/bin/env python3
"""What makes a command block of the guide's administrator part one the
package test runs, one marked for a real server only, or a fault: a table
of small guides, each read as the real one is."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))

from guide import blocks  # noqa: E402

HEAD = "# Příručka\n\n## Pro referenta\n\n```sh\nrm -rf /\n```\n\n## Pro správce\n\n"

# (name, administrator part, problems expected: parts of their texts)
CASES = [
    ("known commands run", "```sh\nsudo mariadb varnok_ram < /opt/varnok05/sql/create.sql\n```\n", []),
    ("an unknown command", "```sh\nsystemctl restart mariadb\n```\n", ["runs systemctl"]),
    ("an unknown command marked", "<!-- jen-na-serveru: restartuje server -->\n```sh\nsystemctl restart mariadb\n```\n",
     []),
    ("a marker without a reason", "<!-- jen-na-serveru: -->\n```sh\nsystemctl restart mariadb\n```\n",
     ["gives no reason"]),
    ("after a pipe", "```sh\nsudo mariadb-dump x | gzip | nc host 9 > a.gz\n```\n", ["runs nc"]),
    ("after sudo", "```sh\nsudo systemctl stop mariadb\n```\n", ["runs systemctl"]),
    ("after runuser's --", "```sh\nrunuser -u jana -- rm -rf /opt/varnok05\n```\n", ["runs rm"]),
    ("inside $( )", "```sh\ntar czf v-$(rm -f x).tgz /opt/varnok05/varnok05.ini\n```\n", ["runs rm"]),
    ("after && and an assignment", "```sh\ncd /opt/varnok05/bin && X=1 ./varnok05 1 2 2> ~/a.log; reboot\n```\n",
     ["runs reboot"]),
    ("a continued line", "```sh\nsudo mariadb --init-command=\"SET @a = 'b'\" \\\n    varnok_ram < /opt/varnok05/sql/account.sql\n```\n",
     []),
    ("a path the test cannot give", "```sh\nsudo mariadb < /etc/mysql/debian.cnf\n```\n", ["names /etc/mysql/debian.cnf"]),
    ("a path inside SQL", "```sh\nsudo mariadb -e \"LOAD DATA LOCAL INFILE '/home/jana/a.csv' INTO TABLE t\"\n```\n",
     ["names /home/jana/a.csv"]),
    ("SQL blocks run on the database", "```sql\nDELETE FROM zadost_kredit WHERE id = 1;\n```\n", []),
    ("output and settings are no commands", "```\n✓ a\n```\n\n```ini\n[LogOn]\nIP=/x\n```\n", []),
]


def review(part):
    with tempfile.NamedTemporaryFile("w", suffix=".md", delete=False) as f:
        f.write(HEAD + part + "\n## Dále\n\n```sh\nshutdown now\n```\n")
    try:
        found, stray = blocks.read(f.name)
    finally:
        os.unlink(f.name)
    problems = [f"stray marker on line {line}" for line in stray]
    for b in found:
        problems += blocks.problems(b)
    return found, problems


class GuideBlocks(unittest.TestCase):
    def test_cases(self):
        for name, part, expected in CASES:
            with self.subTest(name):
                _, problems = review(part)
                self.assertEqual(len(problems), len(expected), problems)
                for want, got in zip(expected, problems):
                    self.assertIn(want, got)

    def test_only_the_administrator_part(self):
        found, _ = review("```sh\niconv -f UTF-8 -t WINDOWS-1250 a\n```\n")
        self.assertEqual([b.text for b in found], ["iconv -f UTF-8 -t WINDOWS-1250 a\n"])
        self.assertEqual(found[0].line, 11)

    def test_a_marker_before_no_block(self):
        _, problems = review("<!-- jen-na-serveru: nic -->\nText.\n\n```sh\nsystemctl start mariadb\n```\n")
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("stray marker on line 11", problems[0])

    def test_the_output_follows_its_command(self):
        found, _ = review("```sh\nsudo mariadb varnok_ram < a.sql\n```\n\nVypíše:\n\n```\nupgrade\n```\n")
        self.assertEqual(found[0].output.text, "upgrade\n")

    def test_commands_named_in_the_text(self):
        part = ("Spusťte `systemctl start mariadb` (jen server), zálohu obnoví `zcat z.sql.gz | sudo mariadb`,\n"
                "část bloku `sudo mariadb varnok_ram` se spustí, právo `CREATE TEMPORARY TABLES` není příkaz,\n"
                "ale `chown root soubor` a `DROP TABLE zadost_kredit` test nespouští.\n\n"
                "```sh\nsudo mariadb varnok_ram < /opt/varnok05/sql/create.sql\n# `chown nikdo x`\n```\n")
        with tempfile.NamedTemporaryFile("w", suffix=".md", delete=False) as f:
            f.write(HEAD + part + "\n## Dále\n\n`chown root jinde`\n")
        try:
            found, _ = blocks.read(f.name)
            unaccounted = blocks.inline_commands(f.name, found)
        finally:
            os.unlink(f.name)
        self.assertEqual(unaccounted, [(13, "chown root soubor"), (13, "DROP TABLE zadost_kredit")])


if __name__ == "__main__":
    unittest.main()
