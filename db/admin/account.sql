-- Varnok05: the database account of the program, with exactly the rights
-- the program needs in its database, and no others:
--
--   zadost_kredit   SELECT, INSERT, UPDATE   (applications: opened,
--                                             generated, saved)
--                   DELETE                   (only a failed generation on
--                                             tables that cannot roll back
--                                             takes its new row away again)
--   adresar         SELECT                   (companies: the chooser, the
--   dealertopc      SELECT                    generation; dealer names)
--   adresarbor      SELECT (ico, kreditnavi), UPDATE (kreditnavi)
--                                            (the credit into the order data)
--   the database    CREATE TEMPORARY TABLES  (the generation works in a
--                                             temporary table of its own)
--   zadost_kredit_historie  SELECT, INSERT (the change history: entries
--                                             are added and read, never
--                                             changed or deleted; granted
--                                             only where the table exists,
--                                             run this file again after
--                                             upgrade.sql created it)
--   zadost_kredit_posledni_zmena  SELECT, INSERT, UPDATE (the last change
--                                             of each application, kept
--                                             beside the history for the
--                                             company chooser; granted
--                                             only where the table exists)
--
-- No other row may be deleted, no table created, altered or dropped. Rights the
-- account had before are taken away first, so running it again for an
-- existing account leaves it with these rights only.
--
-- Three variables say whose account it is, set before the file is read:
--   @ucet   the user name (default varnok)
--   @sit    the host part: where the clerks' computers connect from, e.g.
--           '192.168.1.%' for the office network, 'pc-jana.kancelar.local'
--           for one computer; required, there is no default
--   @heslo  the password; required
--
--   mariadb --init-command="SET @sit = '192.168.1.%', @heslo = 'Křeček'" \
--       varnok_ram < /opt/varnok05/sql/account.sql
--
-- The client must be told the character set of the terminal (the mariadb
-- client takes it from the locale; UTF-8 on Debian): the password is
-- stored as the program sends it, in Windows-1250, so that a password with
-- Czech letters works with varnok05.ini written in Windows-1250. Run it
-- as an administrator (root) in the program's database. Statements end
-- with ';' at a line's end, so a plain loader can split them there.

SET NAMES utf8;
SET @acc_user = IFNULL(@ucet, 'varnok');
SET @acc_missing = CASE
  WHEN DATABASE() IS NULL THEN 'Není vybrána databáze programu: spusťte skript v ní (mariadb varnok_ram ...).'
  WHEN @sit IS NULL OR @sit = '' THEN 'Chybí @sit: odkud se počítače referentů připojují, např. SET @sit = ''192.168.1.%''.'
  WHEN @heslo IS NULL OR @heslo = '' THEN 'Chybí @heslo: heslo účtu, např. SET @heslo = ''...''.'
  WHEN @acc_user = '' THEN 'Prázdné jméno účtu @ucet.'
  ELSE NULL END;
SET @acc_sql = IF(@acc_missing IS NULL, 'DO 0', CONCAT('SIGNAL SQLSTATE ''45000'' SET MESSAGE_TEXT = ', QUOTE(@acc_missing)));
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

-- A client may go on after an error (the mariadb client's source command
-- does): every statement below does nothing unless the checks passed.
SET @acc_ok = @acc_missing IS NULL;
SET @acc_account = CONCAT(QUOTE(@acc_user), '@', QUOTE(@sit));
SET @acc_db = CONCAT('`', REPLACE(DATABASE(), '`', '``'), '`');
-- The hash of the password's Windows-1250 bytes, which the program sends.
SET @acc_hash = PASSWORD(CONVERT(@heslo USING cp1250));

SET @acc_sql = IF(@acc_ok, CONCAT('CREATE USER IF NOT EXISTS ', @acc_account, ' IDENTIFIED BY PASSWORD ', QUOTE(@acc_hash)), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('ALTER USER ', @acc_account, ' IDENTIFIED BY PASSWORD ', QUOTE(@acc_hash)), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('REVOKE ALL PRIVILEGES, GRANT OPTION FROM ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('GRANT SELECT, INSERT, UPDATE, DELETE ON ', @acc_db, '.zadost_kredit TO ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('GRANT SELECT ON ', @acc_db, '.adresar TO ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('GRANT SELECT ON ', @acc_db, '.dealertopc TO ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('GRANT SELECT (ico, kreditnavi), UPDATE (kreditnavi) ON ', @acc_db, '.adresarbor TO ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('GRANT CREATE TEMPORARY TABLES ON ', @acc_db, '.* TO ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_history = (SELECT COUNT(*) > 0 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit_historie');
SET @acc_sql = IF(@acc_ok AND @acc_history, CONCAT('GRANT SELECT, INSERT ON ', @acc_db, '.zadost_kredit_historie TO ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_last_change = (SELECT COUNT(*) > 0 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit_posledni_zmena');
SET @acc_sql = IF(@acc_ok AND @acc_last_change, CONCAT('GRANT SELECT, INSERT, UPDATE ON ', @acc_db, '.zadost_kredit_posledni_zmena TO ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;

SET @acc_sql = IF(@acc_ok, CONCAT('SHOW GRANTS FOR ', @acc_account), 'DO 0');
PREPARE acc_stmt FROM @acc_sql;
EXECUTE acc_stmt;
DEALLOCATE PREPARE acc_stmt;
