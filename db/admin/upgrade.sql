-- Varnok05: brings an existing (older) database up to what the program
-- needs, without dropping or changing anything else (the one index it
-- drops is the interim one it added itself):
--
--   1. the tables zadost_kredit, adresar, adresarbor and dealertopc in the
--      InnoDB engine (transactions: "rollback" must undo);
--   2. an index on zadost_kredit (rok), which the generation of a new
--      year's application reads by;
--   3. the unique key zadost_kredit (ico, rok): one application per company
--      and year. Added only when no company has two applications of one
--      year; otherwise a plain index on (ico, rok), which the opening reads
--      by, and the list of those applications (merge them by hand, then run
--      this file again: the unique key then replaces that plain index);
--   4. the table zadost_kredit_historie, the change history that the
--      program writes with every change it makes (created when missing);
--   5. the table zadost_kredit_posledni_zmena, the last change of each
--      application, which the program writes beside the history and the
--      company chooser shows (created when missing, and filled from the
--      history: the newest entry of each application).
--
-- Every step looks first and does nothing when it is done already, so the
-- file can be run any number of times. No row of the applications, the
-- companies or the history is changed. Run it as an
-- administrator in the program's database while nobody works with the
-- program (converting a table copies it):
--
--   mariadb varnok_ram < /opt/varnok05/sql/upgrade.sql
--
-- Each step prints one line; the duplicates follow as a table. Statements
-- end with ';' at a line's end, so a plain loader can split them there.

SET NAMES utf8;

-- 1. InnoDB, table by table (views and missing tables are left alone).
SET @upg_table = 'zadost_kredit';
SET @upg_convert = (SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = @upg_table AND TABLE_TYPE = 'BASE TABLE' AND ENGINE <> 'InnoDB');
SET @upg_sql = IF(@upg_convert > 0, CONCAT('ALTER TABLE `', @upg_table, '` ENGINE=InnoDB'), 'DO 0');
SELECT CONCAT(@upg_table, IF(@upg_convert > 0, ': převedena na InnoDB', ': beze změny')) AS `upgrade`;
PREPARE upg_stmt FROM @upg_sql;
EXECUTE upg_stmt;
DEALLOCATE PREPARE upg_stmt;

SET @upg_table = 'adresar';
SET @upg_convert = (SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = @upg_table AND TABLE_TYPE = 'BASE TABLE' AND ENGINE <> 'InnoDB');
SET @upg_sql = IF(@upg_convert > 0, CONCAT('ALTER TABLE `', @upg_table, '` ENGINE=InnoDB'), 'DO 0');
SELECT CONCAT(@upg_table, IF(@upg_convert > 0, ': převedena na InnoDB', ': beze změny')) AS `upgrade`;
PREPARE upg_stmt FROM @upg_sql;
EXECUTE upg_stmt;
DEALLOCATE PREPARE upg_stmt;

SET @upg_table = 'adresarbor';
SET @upg_convert = (SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = @upg_table AND TABLE_TYPE = 'BASE TABLE' AND ENGINE <> 'InnoDB');
SET @upg_sql = IF(@upg_convert > 0, CONCAT('ALTER TABLE `', @upg_table, '` ENGINE=InnoDB'), 'DO 0');
SELECT CONCAT(@upg_table, IF(@upg_convert > 0, ': převedena na InnoDB', ': beze změny')) AS `upgrade`;
PREPARE upg_stmt FROM @upg_sql;
EXECUTE upg_stmt;
DEALLOCATE PREPARE upg_stmt;

SET @upg_table = 'dealertopc';
SET @upg_convert = (SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = @upg_table AND TABLE_TYPE = 'BASE TABLE' AND ENGINE <> 'InnoDB');
SET @upg_sql = IF(@upg_convert > 0, CONCAT('ALTER TABLE `', @upg_table, '` ENGINE=InnoDB'), 'DO 0');
SELECT CONCAT(@upg_table, IF(@upg_convert > 0, ': převedena na InnoDB', ': beze změny')) AS `upgrade`;
PREPARE upg_stmt FROM @upg_sql;
EXECUTE upg_stmt;
DEALLOCATE PREPARE upg_stmt;

-- 2. An index that begins with rok.
SET @upg_missing = (SELECT COUNT(*) = 0 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit' AND SEQ_IN_INDEX = 1 AND COLUMN_NAME = 'rok');
SET @upg_name = IF((SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit' AND INDEX_NAME = 'zadost_kredit_rok') = 0, 'zadost_kredit_rok', 'zadost_kredit_rok_v05');
SET @upg_sql = IF(@upg_missing, CONCAT('ALTER TABLE zadost_kredit ADD INDEX `', @upg_name, '` (rok)'), 'DO 0');
SELECT IF(@upg_missing, CONCAT('zadost_kredit: přidán index ', @upg_name, ' (rok)'), 'zadost_kredit: index na rok už je') AS `upgrade`;
PREPARE upg_stmt FROM @upg_sql;
EXECUTE upg_stmt;
DEALLOCATE PREPARE upg_stmt;

-- 3. The unique key on (ico, rok), or a plain index and the duplicates.
-- An index counts when its first two columns are ico and rok (either way
-- round); a unique one when those two are all its columns.
SET @upg_unique = (SELECT COUNT(*) FROM (SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit' AND NON_UNIQUE = 0 GROUP BY INDEX_NAME HAVING COUNT(*) = 2 AND SUM(COLUMN_NAME IN ('ico', 'rok')) = 2) u);
SET @upg_lookup = (SELECT COUNT(*) FROM (SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit' AND SEQ_IN_INDEX <= 2 GROUP BY INDEX_NAME HAVING COUNT(*) = 2 AND SUM(COLUMN_NAME IN ('ico', 'rok')) = 2) l);
SET @upg_duplicates = (SELECT COUNT(*) FROM (SELECT 1 FROM zadost_kredit GROUP BY ico, rok HAVING COUNT(*) > 1) d);
-- The plain index an earlier run added beside the duplicates: replaced by
-- the unique key once they are merged, so that an upgraded database has the
-- indexes of a new one.
SET @upg_interim = (SELECT COUNT(*) FROM (SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit' AND INDEX_NAME = 'zadost_kredit_ico_rok' AND NON_UNIQUE = 1 GROUP BY INDEX_NAME HAVING COUNT(*) = 2 AND SUM(SEQ_IN_INDEX = 1 AND COLUMN_NAME = 'ico') = 1 AND SUM(SEQ_IN_INDEX = 2 AND COLUMN_NAME = 'rok') = 1) i);
SET @upg_name = IF(@upg_interim > 0 OR (SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit' AND INDEX_NAME = 'zadost_kredit_ico_rok') = 0, 'zadost_kredit_ico_rok', 'zadost_kredit_ico_rok_v05');
SET @upg_sql = CASE
  WHEN @upg_unique > 0 AND @upg_interim > 0 THEN 'ALTER TABLE zadost_kredit DROP INDEX `zadost_kredit_ico_rok`'
  WHEN @upg_unique > 0 THEN 'DO 0'
  WHEN @upg_duplicates = 0 AND @upg_interim > 0 THEN 'ALTER TABLE zadost_kredit DROP INDEX `zadost_kredit_ico_rok`, ADD UNIQUE KEY `zadost_kredit_ico_rok` (ico, rok)'
  WHEN @upg_duplicates = 0 THEN CONCAT('ALTER TABLE zadost_kredit ADD UNIQUE KEY `', @upg_name, '` (ico, rok)')
  WHEN @upg_lookup = 0 THEN CONCAT('ALTER TABLE zadost_kredit ADD INDEX `', @upg_name, '` (ico, rok)')
  ELSE 'DO 0' END;
SELECT CASE
  WHEN @upg_unique > 0 AND @upg_interim > 0 THEN 'zadost_kredit: jedinečný klíč (ico, rok) už je; odebrán prozatímní index zadost_kredit_ico_rok'
  WHEN @upg_unique > 0 THEN 'zadost_kredit: jedinečný klíč (ico, rok) už je'
  WHEN @upg_duplicates = 0 AND @upg_interim > 0 THEN 'zadost_kredit: přidán jedinečný klíč zadost_kredit_ico_rok (ico, rok) místo prozatímního indexu'
  WHEN @upg_duplicates = 0 THEN CONCAT('zadost_kredit: přidán jedinečný klíč ', @upg_name, ' (ico, rok)')
  ELSE CONCAT('zadost_kredit: jedinečný klíč (ico, rok) NEPŘIDÁN: firmy níže mají více žádostí téhož roku (', @upg_duplicates, 'x); sloučte je a spusťte upgrade znovu', IF(@upg_lookup = 0, CONCAT('; zatím přidán index ', @upg_name, ' (ico, rok)'), '')) END AS `upgrade`;
PREPARE upg_stmt FROM @upg_sql;
EXECUTE upg_stmt;
DEALLOCATE PREPARE upg_stmt;

-- The applications entered more than once, with their ids (empty when
-- there are none or the unique key is in place).
SELECT ico, rok, COUNT(*) AS pocet, GROUP_CONCAT(id ORDER BY id) AS id FROM zadost_kredit WHERE @upg_unique = 0 AND @upg_duplicates > 0 GROUP BY ico, rok HAVING COUNT(*) > 1 ORDER BY ico, rok;

-- 4. The change history (written by scripts/gen_schema.py).
-- Created when missing; an existing history stays as it is.
SET @upg_missing = (SELECT COUNT(*) = 0 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit_historie');
-- The change history of the applications.
CREATE TABLE IF NOT EXISTS zadost_kredit_historie (
  id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  zadost_id INT NOT NULL,
  ico VARCHAR(20) DEFAULT NULL,
  rok INT DEFAULT NULL,
  kdy DATETIME(3) NOT NULL,
  ucet VARCHAR(64) NOT NULL,
  pocitac VARCHAR(64) NOT NULL,
  druh VARCHAR(12) NOT NULL,
  sloupec VARCHAR(64) NOT NULL,
  stara TEXT DEFAULT NULL,
  nova TEXT DEFAULT NULL,
  vypocet TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY zadost_kredit_historie_zadost (zadost_id, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_czech_ci;
SELECT IF(@upg_missing, 'zadost_kredit_historie: vytvořena (historie změn)', 'zadost_kredit_historie: beze změny') AS `upgrade`;

-- 5. The last change of each application, which the company chooser shows.
-- Created when missing and filled from the history; a later run brings
-- up to date what copies of the program without this table recorded
-- in the history meanwhile.
SET @upg_missing = (SELECT COUNT(*) = 0 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zadost_kredit_posledni_zmena');
-- The last change of each application.
CREATE TABLE IF NOT EXISTS zadost_kredit_posledni_zmena (
  zadost_id INT NOT NULL,
  kdy DATETIME(3) NOT NULL,
  ucet VARCHAR(64) NOT NULL,
  pocitac VARCHAR(64) NOT NULL,
  PRIMARY KEY (zadost_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_czech_ci;
INSERT INTO zadost_kredit_posledni_zmena (zadost_id, kdy, ucet, pocitac) SELECT h.zadost_id, h.kdy, h.ucet, h.pocitac FROM (SELECT zadost_id, MAX(id) AS id FROM zadost_kredit_historie GROUP BY zadost_id) n, zadost_kredit_historie h WHERE h.id = n.id ON DUPLICATE KEY UPDATE kdy = VALUES(kdy), ucet = VALUES(ucet), pocitac = VALUES(pocitac);
SET @upg_filled = ROW_COUNT();
SELECT CASE WHEN @upg_missing THEN CONCAT('zadost_kredit_posledni_zmena: vytvořena, naplněna z historie (žádostí: ', @upg_filled, ')') WHEN @upg_filled > 0 THEN 'zadost_kredit_posledni_zmena: doplněna z historie' ELSE 'zadost_kredit_posledni_zmena: beze změny' END AS `upgrade`;
-- End of steps 4 and 5.
