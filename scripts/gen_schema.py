#!/usr/bin/env python3
"""Writes the permanent tables of the program twice:

- db/schema.sql for the tests and the demo: drops each table first, so a
  database starts empty;
- db/admin/create.sql for an office's administrator: creates only the
  tables that do not exist yet and never drops or changes one.

The change history's tables are also written into their steps of
db/admin/upgrade.sql (between the marker lines), so that an older database
gets exactly the tables a new one has.

The application table has long families of numbered columns; they are
generated here so that no row number is missed. Run it after a change and
commit both files:  python3 scripts/gen_schema.py
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE_OPTIONS = "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_czech_ci"

# Company data, the same in the address book and in an application.
COMPANY = [
    ("nazevpodni", "VARCHAR(100)"),
    ("ulicecislo", "VARCHAR(100)"),
    ("posta", "VARCHAR(60)"),
    ("psc", "VARCHAR(10)"),
    ("kod_platce", "VARCHAR(20)"),
]
COMPANY_REST = [
    ("partner", "VARCHAR(100)"),
    # A dealer code in the address book; "name/code" in an application.
    ("dealer", "VARCHAR(100)"),
    ("telefon", "VARCHAR(40)"),
    ("emailobj", "VARCHAR(100)"),
]


def nn(r):
    return "%02d" % r


def application_columns():
    cols = [("ico", "VARCHAR(20)"), ("rok", "INT")]
    cols += COMPANY + [("kod_par", "VARCHAR(20)")] + COMPANY_REST
    cols += [
        ("zem_puda_vlast", "INT"),
        ("zem_puda_najem", "INT"),
        ("zem_puda_celkem", "INT"),
        ("plateb_moralka", "VARCHAR(100)"),
        ("financ_situace", "VARCHAR(100)"),
        ("dosav_spoluprace", "VARCHAR(100)"),
    ]
    cols += [("prodej" + nn(i), "INT") for i in range(1, 12)]
    cols += [("prodej%s_min" % nn(i), "INT") for i in range(1, 12)]
    cols += [("prodejce", "INT"), ("prodejce_min", "INT")]
    # Product rows: the totalled families stop at row 19, yield and price
    # go on to row 20.
    for r in range(1, 21):
        n = nn(r)
        if r <= 19:
            cols.append(("prod%s_hekt" % n, "INT"))
        cols.append(("prod%s_nahe" % n, "DECIMAL(10,2)"))
        if r <= 19:
            cols.append(("prod%s_celk" % n, "INT"))
        cols.append(("prod%s_cena" % n, "INT"))
        if r <= 19:
            cols += [("prod%s_suma" % n, "INT"), ("plan%s_pv" % n, "INT"), ("plan" + n, "INT")]
    cols += [(c, "INT") for c in ("prodce_hekt", "prodce_celk", "prodce_suma", "plance_pv", "plance")]
    cols += [(c, "INT") for c in ("zavazky", "prodej", "prodej_min", "pohledavky", "nakup",
                                  "nakup_min", "produkce", "zajisteni", "zajisteni2",
                                  "zadost", "zadost_min")]
    cols += [
        ("kredit", "DECIMAL(12,2)"),
        ("pozn_zajisteni", "TEXT"),
        ("pozn_duvod", "TEXT"),
        ("priznani", "DATE"),
    ]
    return cols


def table(name, comment, lines, replace):
    body = ",\n".join("  " + l for l in lines)
    if replace:
        head = "DROP TABLE IF EXISTS %s;\nCREATE TABLE %s" % (name, name)
    else:
        head = "CREATE TABLE IF NOT EXISTS %s" % name
    return "-- %s\n%s (\n%s\n) %s;\n" % (comment, head, body, TABLE_OPTIONS)


HISTORY = "zadost_kredit_historie"
LAST_CHANGE = "zadost_kredit_posledni_zmena"
UPGRADE_BEGIN = "-- 4. The change history (written by scripts/gen_schema.py)."
UPGRADE_END = "-- End of steps 4 and 5."


def history_lines():
    """One entry per changed column of an application, written by the
    program in the same transaction as the change; the program's account
    may only add and read entries."""
    return [
        "id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT",
        # The application, also after it was deleted: no foreign key.
        "zadost_id INT NOT NULL",
        "ico VARCHAR(20) DEFAULT NULL",
        "rok INT DEFAULT NULL",
        # The server's clock, with milliseconds.
        "kdy DATETIME(3) NOT NULL",
        # The operating system's account and the machine's name.
        "ucet VARCHAR(64) NOT NULL",
        "pocitac VARCHAR(64) NOT NULL",
        # ulozeni, slouceni (a save over another clerk's save), generovani,
        # objednavky (kreditnavi of adresarbor).
        "druh VARCHAR(12) NOT NULL",
        "sloupec VARCHAR(64) NOT NULL",
        # The values as the server stored them, as text; NULL is NULL.
        "stara TEXT DEFAULT NULL",
        "nova TEXT DEFAULT NULL",
        # 1: computed (or copied) by the program, 0: typed by the clerk.
        "vypocet TINYINT(1) NOT NULL DEFAULT 0",
        "PRIMARY KEY (id)",
        # The window lists one application newest first; the chooser takes
        # the newest entry of each application.
        "KEY %s_zadost (zadost_id, id)" % HISTORY,
    ]


def last_change_lines():
    """The newest change of each application, as its newest history entry
    has it: one row per application, written by the program in the same
    transaction as the entries, so that the company chooser reads the last
    changes in one join instead of looking into the history per
    application."""
    return [
        "zadost_id INT NOT NULL",
        "kdy DATETIME(3) NOT NULL",
        "ucet VARCHAR(64) NOT NULL",
        "pocitac VARCHAR(64) NOT NULL",
        "PRIMARY KEY (zadost_id)",
    ]


# The newest entry of every application; an application whose row differs
# is brought up to date, one that agrees is left alone.
LAST_CHANGE_FILL = (
    "INSERT INTO %s (zadost_id, kdy, ucet, pocitac) SELECT h.zadost_id, h.kdy, h.ucet, "
    "h.pocitac FROM (SELECT zadost_id, MAX(id) AS id FROM %s GROUP BY zadost_id) n, %s h "
    "WHERE h.id = n.id ON DUPLICATE KEY UPDATE kdy = VALUES(kdy), ucet = VALUES(ucet), "
    "pocitac = VALUES(pocitac);" % (LAST_CHANGE, HISTORY, HISTORY))


def missing(name):
    return ("SET @upg_missing = (SELECT COUNT(*) = 0 FROM information_schema.TABLES WHERE "
            "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%s');" % name)


def upgrade_step():
    create = table(HISTORY, "The change history of the applications.", history_lines(),
                   False).rstrip("\n")
    create_last = table(LAST_CHANGE, "The last change of each application.",
                        last_change_lines(), False).rstrip("\n")
    return "\n".join([
        UPGRADE_BEGIN,
        "-- Created when missing; an existing history stays as it is.",
        missing(HISTORY),
        create,
        "SELECT IF(@upg_missing, '%s: vytvořena (historie změn)', '%s: beze změny') AS `upgrade`;"
        % (HISTORY, HISTORY),
        "",
        "-- 5. The last change of each application, which the company chooser shows.",
        "-- Created when missing and filled from the history; a later run brings",
        "-- up to date what copies of the program without this table recorded",
        "-- in the history meanwhile.",
        missing(LAST_CHANGE),
        create_last,
        LAST_CHANGE_FILL,
        "SET @upg_filled = ROW_COUNT();",
        "SELECT CASE WHEN @upg_missing THEN CONCAT('%s: vytvořena, naplněna z historie "
        "(žádostí: ', @upg_filled, ')') WHEN @upg_filled > 0 THEN '%s: doplněna z historie' "
        "ELSE '%s: beze změny' END AS `upgrade`;"
        % (LAST_CHANGE, LAST_CHANGE, LAST_CHANGE),
        UPGRADE_END,
    ]) + "\n"


def write_upgrade():
    path = ROOT / "db" / "admin" / "upgrade.sql"
    text = path.read_text(encoding="utf-8")
    begin, end = text.find(UPGRADE_BEGIN), text.find(UPGRADE_END)
    if begin >= 0 and end >= 0:
        text = text[:begin] + upgrade_step() + text[end + len(UPGRADE_END) + 1:]
    else:
        text = text.rstrip("\n") + "\n\n" + upgrade_step()
    path.write_text(text, encoding="utf-8")


def main():
    app = ["id INT NOT NULL AUTO_INCREMENT"]
    app += ["%s %s DEFAULT NULL" % c for c in application_columns()]
    # The opening looks a row up by (ico, rok), the generation the year's
    # first applications by rok.
    app += ["PRIMARY KEY (id)", "UNIQUE KEY zadost_kredit_ico_rok (ico, rok)",
            "KEY zadost_kredit_rok (rok)"]

    adresar = ["ico VARCHAR(20) NOT NULL", "kodpar VARCHAR(20) DEFAULT NULL"]
    adresar += ["%s %s DEFAULT NULL" % c for c in COMPANY + COMPANY_REST]
    adresar += ["PRIMARY KEY (ico)"]

    dealers = ["dealer VARCHAR(20) NOT NULL", "jmeno VARCHAR(60) DEFAULT NULL",
               "PRIMARY KEY (dealer)"]

    orders = [
        "ico VARCHAR(20) NOT NULL",
        "kreditnavi INT DEFAULT NULL",
        "splatnost INT NOT NULL DEFAULT 14",
        "sleva DECIMAL(5,2) NOT NULL DEFAULT 0.00",
        "PRIMARY KEY (ico)",
    ]

    def tables(replace):
        return [
            table("zadost_kredit", "One credit application per company and year.", app, replace),
            table("adresar", "Company address book, read when an application is generated.",
                  adresar, replace),
            table("dealertopc", "Dealer codes and names.", dealers, replace),
            table("adresarbor",
                  "Company order data; kreditnavi receives the requested amount on save.",
                  orders, replace),
            table(HISTORY, "The change history of the applications: who changed which "
                  "column, when, from what to what.", history_lines(), replace),
            table(LAST_CHANGE, "The last change of each application, as its newest history "
                  "entry has it (the company chooser shows it).", last_change_lines(), replace),
        ]

    generated = [
        "-- Generated by scripts/gen_schema.py: edit the generator, not this file.",
        "-- Statements end with ';' at a line's end, so a plain loader can split",
        "-- them there.",
        "",
    ]
    tests = [
        "-- Permanent tables of Varnok05 for the tests and the demo. DROPS EVERY",
        "-- TABLE FIRST: never load it into an office's database (that is what",
        "-- db/admin/create.sql is for).",
    ]
    office = [
        "-- Varnok05: the tables of the program, for an office's database. Creates",
        "-- only the tables that do not exist yet; an existing table, its rows and",
        "-- its definition stay as they are (db/admin/upgrade.sql brings an older",
        "-- one up to date). Safe to load again.",
        "--",
        "--   mariadb varnok_ram < /opt/varnok05/sql/create.sql",
    ]
    (ROOT / "db" / "schema.sql").write_text(
        "\n".join(tests + generated + tables(True)), encoding="utf-8")
    (ROOT / "db" / "admin").mkdir(exist_ok=True)
    (ROOT / "db" / "admin" / "create.sql").write_text(
        "\n".join(office + generated + tables(False)), encoding="utf-8")
    write_upgrade()


if __name__ == "__main__":
    main()
