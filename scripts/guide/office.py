"""The office the guide's administrator commands are tried on, and what the
test does around each block: the input the block reads, the state an
earlier installation left, and what the guide says the block does.

Each step finds its block by a pattern of the guide's text (the check fails
when a step finds none or two, so a rewritten block is not passed over),
reads what it needs from the guide's own text (company, year, ids, file
names) and checks what it can cheaply: exit status alone is the least.
Two commands the guide gives in its text run as well, beside their blocks:
the password set by hand and the restore of a backup.
"""
import glob
import gzip
import os
import pathlib
import re
import shlex
import subprocess
from dataclasses import dataclass
from typing import Callable

from guide.blocks import Block
from guide.shell import Failure, expect
from guide.window import program_logged

TABLES = ("zadost_kredit", "adresar", "adresarbor", "dealertopc")


@dataclass
class Office:
    guide: str
    source: str  # the source tree (the demo data)
    destroot: str  # the unpacked package
    prefix: str  # where the package installs
    deb: str
    postinst: str
    version: str
    work: str
    host: str
    port: str
    socket: str
    user: str
    password: str
    clerk: str
    clerk_home: str
    display: str
    database: str = "varnok_guide"
    account: str = "v05guide"

    def __post_init__(self):
        self.root_prefix = self.destroot + self.prefix
        self.bin = self.root_prefix + "/bin"
        self.ini = self.root_prefix + "/varnok05.ini"
        self.inputs = os.path.join(self.work, "tmp")
        self.root_home = os.path.join(self.work, "root")
        self.clerk_runtime = os.path.join(self.clerk_home, "run")
        # The office's order system, which fills the register.
        self.orders = self.database + "_objednavky"
        # The same exports as they come from Windows.
        self.windows = self.database + "_windows"
        self.account_password = None
        for d in (self.work, self.inputs, self.root_home):
            os.makedirs(d, exist_ok=True)

    def root_options(self):
        if self.socket:
            return f"--protocol=socket --socket={shlex.quote(self.socket)} --user=root"
        return (f"--host={shlex.quote(self.host)} --port={self.port} --user={shlex.quote(self.user)} "
                f"--password={shlex.quote(self.password)}")

    def sql(self, statements, database=None, stdin=None):
        """Runs statements as the server's root; the rows, tab-separated."""
        command = ["mariadb", "--no-defaults", *shlex.split(self.root_options()),
                   "--default-character-set=utf8mb4", "--batch", "--skip-column-names"]
        if statements:
            command += ["-e", statements]
        if database:
            command.append(database)
        done = subprocess.run(command, input=stdin, capture_output=True, timeout=120)
        if done.returncode != 0:
            raise Failure(f"the test's own SQL failed: {statements or '(file)'}\n"
                          f"{done.stderr.decode(errors='replace')}")
        return done.stdout.decode("utf-8")

    def value(self, statement, database=None):
        return self.sql(statement, database).strip()

    def as_clerk(self, *command):
        done = subprocess.run(["runuser", "-u", self.clerk, "--", *command], cwd=self.work,
                              capture_output=True, text=True, timeout=120,
                              env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "HOME": self.clerk_home})
        return done.returncode, done.stdout + done.stderr

    def cleanup(self):
        for db in (self.database, self.orders, self.windows):
            self.sql(f"DROP DATABASE IF EXISTS {db}")
        self.sql(f"DROP USER IF EXISTS '{self.account}'@'{self.host}'")


def mode(path):
    return subprocess.run(["stat", "-c", "%U:%G %a", path], capture_output=True, text=True).stdout.strip()


def find(pattern, text, what):
    m = re.search(pattern, text, re.M)
    expect(m, f"the guide no longer shows {what}")
    return m


def output_file(o, block, pattern):
    """The file a block's redirection wrote (a shell pattern of its name)."""
    names = sorted(glob.glob(os.path.join(o.work, pattern)), key=os.path.getmtime)
    expect(names, f"the block wrote no {pattern}")
    return names[-1]


def read_gzip(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def inline(o, pattern, what):
    """A command the guide gives in its text, not in a block: the line
    before it (a block's commands start on the line after its fence) and
    the command."""
    with open(o.guide, encoding="utf-8") as f:
        text = f.read()
    m = find(pattern, text, what)
    return text[:m.start()].count("\n"), m.group(1)


def holds(saved, ident):
    """A saved file holds the application's row."""
    with open(saved, encoding="utf-8") as f:
        text = f.read()
    expect(re.search(rf"INSERT INTO `zadost_kredit` VALUES\s*\({ident},", text), f"{saved} does not hold application {ident}")


def indexes(o, database):
    return o.sql(f"""SELECT index_name, non_unique, GROUP_CONCAT(column_name ORDER BY seq_in_index)
        FROM information_schema.statistics WHERE table_schema = '{database}' AND table_name = 'zadost_kredit'
        GROUP BY index_name, non_unique ORDER BY index_name""")


# --- the steps, in the guide's order ------------------------------------------


def installed_package(o, block, blocks):
    name = os.path.basename(o.deb)
    expect(f"./{name}" in block.text, f"the guide installs another file than the package built, {name}")
    expect(o.prefix == "/opt/varnok05", f"the package installs into {o.prefix}, the guide says /opt/varnok05")


def groups(user):
    return subprocess.run(["id", "-nG", user], capture_output=True, text=True).stdout.split()


def outside_group(o, block, blocks):
    expect("varnok05" not in groups(o.clerk), f"the clerk {o.clerk} is in the group varnok05 already")


def in_group(o, block, blocks, out):
    expect("varnok05" in groups(o.clerk), f"adduser did not add {o.clerk} to varnok05")


def utf8_configuration(o, block, blocks):
    # The configuration as an editor on Debian saves it: UTF-8, with the
    # password of the account the guide creates further on.
    account = next(b for b in blocks if "account.sql" in b.text and b.is_commands)
    o.account_password = find(r"@heslo = '([^']*)'", account.text, "the account's password").group(1)
    with open(o.ini, "w", encoding="utf-8") as f:
        f.write(f"[LogOn]\nIP={o.host}\nSQLport={o.port}\nDatabase={o.database}\n"
                f"User={o.account}\nPassword={o.account_password}\n")
    o.ini_mode = mode(o.ini)
    # "varnok05-kontrola soubor uložený v UTF-8 pozná a vypíše tento příkaz"
    status, out = o.as_clerk(o.bin + "/varnok05-kontrola")
    expect(status == 1, f"the check passed a configuration saved in UTF-8:\n{out}")
    shown = out.replace(o.root_prefix, "/opt/varnok05")
    command = " ".join(block.text.split())
    expect(command in shown, f"the check does not print the guide's command {command!r}:\n{out}")


def converted_configuration(o, block, blocks, out):
    data = pathlib.Path(o.ini).read_bytes()
    expect(o.account_password.encode("cp1250") in data, "the configuration is not in Windows-1250 after iconv")
    expect(mode(o.ini) == o.ini_mode, f"iconv and cat changed the configuration's owner or mode: {mode(o.ini)}")


def files_deleted(o, block, blocks):
    for f in ("zadost.fr3", "zadost.pdf"):
        if os.path.exists(os.path.join(o.bin, f)):
            os.remove(os.path.join(o.bin, f))


def files_restored(o, block, blocks, out):
    for f in ("zadost.fr3", "zadost.pdf"):
        path = os.path.join(o.bin, f)
        expect(os.path.isfile(path), f"dpkg-reconfigure did not restore {f}")
        expect(mode(path) == "root:varnok05 664", f"the restored {f} is {mode(path)}")
    pristine = pathlib.Path(o.root_prefix + "/share/puvodni/zadost.fr3").read_bytes()
    expect(pathlib.Path(o.bin + "/zadost.fr3").read_bytes() == pristine, "zadost.fr3 is not the package's template")


def no_database(o, block, blocks):
    o.cleanup()


def database_created(o, block, blocks, out):
    got = o.value(f"""SELECT default_character_set_name, default_collation_name FROM information_schema.schemata
        WHERE schema_name = '{o.database}'""")
    expect(got == "utf8mb4\tutf8mb4_czech_ci", f"the database has {got!r}")


def tables_created(o, block, blocks, out):
    got = o.value(f"SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables "
                  f"WHERE table_schema = '{o.database}'").split(",")
    for t in TABLES:
        expect(t in got, f"create.sql made no table {t} ({got})")


LOAD = re.compile(r"LOAD DATA LOCAL INFILE '([^']+)' INTO TABLE (\w+) CHARACTER SET (\w+) "
                  r"FIELDS TERMINATED BY '(.)' IGNORE 1 LINES \(([^)]*)\)")


def exports_written(o, block, blocks):
    # The order system's export: the demo register, in the columns, the
    # separator and the encoding the guide's statements read.
    o.sql(f"DROP DATABASE IF EXISTS {o.orders}; CREATE DATABASE {o.orders} "
          "CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci")
    o.sql(None, o.orders, pathlib.Path(o.root_prefix + "/sql/create.sql").read_bytes())
    o.sql(None, o.orders, pathlib.Path(os.path.join(o.source, "db/demo.sql")).read_bytes())
    loads = LOAD.findall(block.text)
    expect(len(loads) == 3, "the block no longer loads three exports")
    for path, table, charset, separator, columns in loads:
        expect(charset == "cp1250", f"{table}: the export is read as {charset}")
        names = [c.strip() for c in columns.split(",")]
        rows = o.sql(f"SELECT {', '.join(names)} FROM {table} ORDER BY 1", o.orders)
        # A missing value as LOAD DATA reads it: \N.
        rows = "\n".join(separator.join("\\N" if v == "NULL" else v for v in row.split("\t"))
                         for row in rows.rstrip("\n").split("\n"))
        text = separator.join(names) + "\n" + rows + "\n"
        with open(o.inputs + path[len("/tmp"):], "wb") as f:
            f.write(text.encode("cp1250"))


def exports_loaded(o, block, blocks, out):
    arrived(o, block, o.database)
    # The sentence below the block: a Windows export (CR LF) loads the same
    # with LINES TERMINATED BY '\r\n' right after FIELDS TERMINATED BY.
    o.sql(f"DROP DATABASE IF EXISTS {o.windows}; CREATE DATABASE {o.windows} "
          "CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci")
    o.sql(None, o.windows, pathlib.Path(o.root_prefix + "/sql/create.sql").read_bytes())
    for path, *_ in LOAD.findall(block.text):
        export = pathlib.Path(o.inputs + path[len("/tmp"):])
        export.with_suffix(".crlf").write_bytes(export.read_bytes().replace(b"\n", b"\r\n"))
    command = re.sub(r"\bvarnok_ram\b", o.windows, block.text).replace(".csv'", ".crlf'")
    command = re.sub(r"(FIELDS TERMINATED BY '.' )", r"\1LINES TERMINATED BY '\\r\\n' ", command)
    o.shell.run(Block(block.line, "sh", command))
    arrived(o, block, o.windows)


def arrived(o, block, database):
    for path, table, charset, separator, columns in LOAD.findall(block.text):
        rows = int(o.value(f"SELECT COUNT(*) FROM {table}", o.orders))
        missing = o.value(f"""SELECT COUNT(*) FROM (SELECT {columns} FROM {o.orders}.{table}
            EXCEPT SELECT {columns} FROM {database}.{table}) x""")
        expect(rows > 0 and missing == "0" and o.value(f"SELECT COUNT(*) FROM {table}", database) == str(rows),
               f"{database}.{table}: {missing} of the export's {rows} rows did not arrive as they were")


def mistaken_application(o, block, blocks):
    ico, year = find(r"ico = '(\d+)' AND rok = (\d+)", block.text, "the company and year").groups()
    ident = find(r'id = (\d+)"', block.text, "the id").group(1)
    o.sql(f"INSERT INTO zadost_kredit SELECT * FROM {o.orders}.zadost_kredit", o.database)
    # Generated by mistake: the company's newest application copied into
    # the next year.
    o.sql(f"""DELETE FROM zadost_kredit WHERE (ico = '{ico}' AND rok = {year}) OR id = {ident};
        CREATE TEMPORARY TABLE chyba SELECT * FROM zadost_kredit WHERE ico = '{ico}' ORDER BY rok DESC LIMIT 1;
        UPDATE chyba SET id = {ident}, rok = {year};
        INSERT INTO zadost_kredit SELECT * FROM chyba""", o.database)


def application_removed(o, block, blocks, out):
    ico, year = find(r"ico = '(\d+)' AND rok = (\d+)", block.text, "the company and year").groups()
    ident = find(r'id = (\d+)"', block.text, "the id").group(1)
    expect(re.search(rf"^{ident}\t{ico}\t{year}\t", out, re.M), f"the SELECT did not show application {ident}:\n{out}")
    saved = os.path.join(o.work, find(r"> (\S+\.sql)", block.text, "the saved file").group(1))
    holds(saved, ident)
    expect(o.value(f"SELECT COUNT(*) FROM zadost_kredit WHERE id = {ident}", o.database) == "0",
           f"application {ident} is still there")
    # The saved file puts it back.
    o.sql(None, o.database, pathlib.Path(saved).read_bytes())
    expect(o.value(f"SELECT rok FROM zadost_kredit WHERE id = {ident}", o.database) == year,
           f"{saved} does not restore application {ident}")
    o.sql(f"DELETE FROM zadost_kredit WHERE id = {ident}", o.database)


def duplicates(blocks):
    """The company, year and ids of the application entered twice, as the
    guide shows them in the upgrade's output."""
    upgrade = next(b for b in blocks if b.is_commands and re.search(r"/sql/upgrade\.sql", b.text))
    expect(upgrade.output is not None, "the guide shows no output of upgrade.sql")
    m = find(r"^(\d+)\t(\d+)\t2\t(\d+),(\d+)$", upgrade.output.text, "the duplicates' row")
    return m.groups()


def older_database(o, block, blocks):
    # As an older installation left it: MyISAM without keys besides the
    # primary ones, no change history, one application entered twice.
    ico, year, first, second = duplicates(blocks)
    o.sql("""ALTER TABLE zadost_kredit DROP INDEX zadost_kredit_ico_rok, DROP INDEX zadost_kredit_rok, ENGINE=MyISAM;
        ALTER TABLE adresar ENGINE=MyISAM; ALTER TABLE adresarbor ENGINE=MyISAM; ALTER TABLE dealertopc ENGINE=MyISAM;
        DROP TABLE zadost_kredit_historie""", o.database)
    top = int(o.value("SELECT MAX(id) FROM zadost_kredit", o.database))
    o.sql(f"""UPDATE zadost_kredit SET id = {top + 1} WHERE id = {first};
        UPDATE zadost_kredit SET id = {top + 2} WHERE id = {second};
        UPDATE zadost_kredit SET id = {first} WHERE ico = '{ico}' AND rok = {year};
        CREATE TEMPORARY TABLE druha SELECT * FROM zadost_kredit WHERE id = {first};
        UPDATE druha SET id = {second}, pozn_duvod = 'zadáno podruhé';
        INSERT INTO zadost_kredit SELECT * FROM druha""", o.database)


def backup_before_upgrade(o, block, blocks, out):
    second = duplicates(blocks)[3]
    dump = read_gzip(output_file(o, block, find(r"> (\S+\.gz)", block.text, "the backup's name").group(1)
                                 .replace("varnok_ram", o.database)))
    expect(f"CREATE DATABASE /*!32312 IF NOT EXISTS*/ `{o.database}`" in dump and re.search(rf"[(]{second},'", dump),
           "the backup before the upgrade lacks the database or its rows")


def upgrade_output(o, block, blocks, out):
    lines = out.split("\n")
    for line in block.output.text.strip().split("\n"):
        expect(line in lines, f"upgrade.sql does not print the guide's line {line!r}; it printed:\n{out}")


def side_by_side(o, block, blocks, out):
    for ident in find(r"id IN \((\d+), (\d+)\)", block.text, "the ids").groups():
        expect(re.search(rf"^\s*id: {ident}$", out, re.M), f"the \\G listing lacks id {ident}:\n{out}")


def duplicate_removed(o, block, blocks, out):
    ident = find(r'id = (\d+)"', block.text, "the id").group(1)
    saved = os.path.join(o.work, find(r"> (\S+\.sql)", block.text, "the saved file").group(1))
    holds(saved, ident)
    expect(o.value(f"SELECT COUNT(*) FROM zadost_kredit WHERE id = {ident}", o.database) == "0",
           f"application {ident} is still there")
    # "Pak upgrade.sql spusťte znovu": the unique key, the indexes of a new
    # database.
    upgrade = next(b for b in blocks if b.is_commands and re.search(r"/sql/upgrade\.sql", b.text))
    o.shell.run(upgrade)
    expect(indexes(o, o.database) == indexes(o, o.orders),
           f"after the second upgrade the indexes are\n{indexes(o, o.database)}not those of a new database\n"
           f"{indexes(o, o.orders)}")


def no_account(o, block, blocks):
    o.sql(f"DROP USER IF EXISTS '{o.account}'@'{o.host}'")


def account_created(o, block, blocks, out):
    expect(f"GRANT SELECT, INSERT, UPDATE, DELETE ON `{o.database}`.`zadost_kredit` TO `{o.account}`@`{o.host}`"
           in out, f"account.sql granted otherwise:\n{out}")
    # The password set by hand, as the guide gives it beside the script
    # (the account in it is the test's): the check further on logs in with
    # it from the configuration in Windows-1250.
    line, command = inline(o, r"`(printf \"SET PASSWORD FOR [^`]*)`", "the password set by hand")
    command = re.sub(r"'varnok'@'[^']*'", f"'{o.account}'@'{o.host}'", command)
    o.sql(f"SET PASSWORD FOR '{o.account}'@'{o.host}' = PASSWORD('jiné')")
    o.shell.run(Block(line, "sh", command + "\n"))
    # "S jinou @sit ale založí druhý účet; ten starý pak odstraňte": the
    # script run again for another network, then the guide's DROP USER of
    # the account of the old network (here the new one stands for it, so
    # that the account the later steps use stays).
    other = "10.9.8.%"
    o.shell.run(Block(block.line, "sh", block.text.replace("'192.168.1.%'", f"'{other}'")))
    expect(o.value(f"SELECT COUNT(*) FROM mysql.user WHERE user = '{o.account}'") == "2",
           "account.sql with another @sit made no second account")
    line, command = inline(o, r"odstraňte, např\. `(sudo mariadb -e \"DROP USER [^`]*)`", "the old account dropped")
    command = re.sub(r"'varnok'@'[^']*'", f"'{o.account}'@'{other}'", command)
    o.shell.run(Block(line, "sh", command + "\n"))
    expect(o.value(f"SELECT host FROM mysql.user WHERE user = '{o.account}'") == o.host,
           "DROP USER as the guide gives it did not leave just the account of the current network")


def check_passed(o, block, blocks, out):
    lines = out.strip().split("\n")
    expect(not [l for l in lines if l.startswith("✗")], f"the check has ✗ lines:\n{out}")
    expect(lines[-1].startswith("Vše v pořádku"), f"the check's last line is {lines[-1]!r}")
    expect(f"✓ Konfigurace: {o.ini} (server {o.host}:{o.port}, databáze {o.database}, uživatel {o.account})"
           in lines, f"no ✓ line of the configuration:\n{out}")
    expect([l for l in lines if l.startswith(f"✓ Zápis do adresáře programu {o.bin} ")
            and l.endswith(f"uživatel {o.clerk}")], f"no ✓ line of the program directory:\n{out}")
    # The advice for a configuration the clerk cannot read, as the text
    # below names it: broken each way, the check gives the command, and
    # the command as the guide names it (on the file) mends it.
    stat = os.stat(o.ini)
    for fragment, breaks in (("chgrp varnok05", ["chgrp", "root", o.ini]),
                             ("chmod 640", ["chmod", "600", o.ini])):
        line, command = inline(o, rf"`({re.escape(fragment)})`", fragment)
        subprocess.run(breaks, check=True)
        code, told = o.as_clerk(o.bin + "/varnok05-kontrola")
        expect(code != 0 and f"{command} {o.ini}" in told,
               f"with {' '.join(breaks)} the check does not advise {command!r}:\n{told}")
        o.shell.run(Block(line, "sh", f"{command} /opt/varnok05/varnok05.ini\n"))
        code, told = o.as_clerk(o.bin + "/varnok05-kontrola")
        expect(code == 0, f"after {command} the check still fails:\n{told}")
    expect(os.stat(o.ini).st_mode == stat.st_mode and os.stat(o.ini).st_gid == stat.st_gid,
           "the configuration's group or mode is not as before")


def backup_restored(o, block, blocks, out):
    path = output_file(o, block, f"{o.database}-????-??-??.sql.gz")
    rows = o.value("SELECT COUNT(*) FROM zadost_kredit", o.database)
    # The restore as the guide gives it below the block, of this backup,
    # into a server that has lost the database.
    o.sql(f"DROP DATABASE {o.database}")
    line, command = inline(o, r"Obnova: `(zcat [^`]*)`", "the restore")
    command = re.sub(r"varnok_ram-\S+\.sql\.gz", os.path.basename(path), command)
    o.shell.run(Block(line, "sh", command + "\n"))
    expect(o.value("SELECT COUNT(*) FROM zadost_kredit", o.database) == rows, "the restored backup lacks rows")


def files_archived(o, block, blocks, out):
    path = output_file(o, block, "varnok05-*-????-??-??.tar.gz")
    names = subprocess.run(["tar", "tzf", path], capture_output=True, text=True).stdout.split()
    for f in ("varnok05.ini", "bin/zadost.fr3", "bin/texty.txt"):
        expect((o.root_prefix + "/" + f).lstrip("/") in names, f"{path} lacks {f}: {names}")


@dataclass
class Step:
    pattern: str
    before: Callable | None = None
    after: Callable | None = None
    window: Callable | None = None  # runs the block itself, as the clerk
    marked: Callable | None = None  # checks what it can of a marked block


STEPS = [
    Step(r"^apt install ", marked=installed_package),
    Step(r"^adduser jana varnok05", outside_group, in_group),
    Step(r"^iconv -f UTF-8", utf8_configuration, converted_configuration),
    Step(r"^dpkg-reconfigure varnok05", files_deleted, files_restored),
    Step(r"CREATE DATABASE", no_database, database_created),
    Step(r"< /opt/varnok05/sql/create\.sql", None, tables_created),
    Step(r"LOAD DATA LOCAL INFILE", exports_written, exports_loaded),
    Step(r"WHERE ico = '\d+' AND rok = \d+", mistaken_application, application_removed),
    Step(r"--lock-tables", older_database, backup_before_upgrade),
    Step(r"^sudo mariadb varnok_ram < /opt/varnok05/sql/upgrade\.sql", None, upgrade_output),
    Step(r"\\G", None, side_by_side),
    Step(r"\Asudo mariadb-dump --no-create-info", None, duplicate_removed),
    Step(r"account\.sql", no_account, account_created),
    Step(r"^runuser -u jana -- /opt/varnok05/bin/varnok05-kontrola", None, check_passed),
    Step(r"--single-transaction", None, backup_restored),
    Step(r"^tar czf ", None, files_archived),
    Step(r"VARNOK05_SQL_LOG=1 \./varnok05 ", window=program_logged),
]


def steps_of(blocks):
    """Each command block's step (or None); the problems of steps that find
    no block or more than one."""
    found, problems = {}, []
    for step in STEPS:
        hits = [b for b in blocks if b.is_commands and re.search(step.pattern, b.text, re.M)]
        if len(hits) != 1:
            problems.append(f"the step /{step.pattern}/ finds {len(hits)} command blocks, not one")
            continue
        if (step.marked is not None) == hits[0].runs:
            problems.append(f"line {hits[0].line}: the step /{step.pattern}/ expects the block "
                            + ("marked" if step.marked else "run"))
        found[hits[0].line] = step
    return found, problems
