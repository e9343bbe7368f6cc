#include "records/opening.h"

#include "common/error.h"
#include "common/messages.h"
#include "records/history.h"
#include "records/query.h"

namespace varnok::opening {

namespace {

QString quoted(ZConnection &c, const QString &value) {
    return c.doubleQuoted(value);
}

QString nn(int row) {
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

// Prices or yields of the year's first application that has them:
// statement 7 or 10 of the generation (suffix "_cena" or "_nahe").
QStringList firstOfYear(const QString &suffix, const QString &year) {
    auto cols = [&suffix](int from, int to) {
        QStringList names;
        for (int r = from; r <= to; ++r)
            names << QStringLiteral("prod") + nn(r) + suffix;
        return names.join(QStringLiteral(", "));
    };
    return {QStringLiteral("create temporary table _zadost_kredit select rok, ") + cols(1, 4) +
                u',',
            cols(5, 10) + u',',
            cols(11, 14) + u',',
            cols(15, 20),
            QStringLiteral("from zadost_kredit where"),
            QStringLiteral("rok = ") + year + QStringLiteral(" and prod01") + suffix +
                QStringLiteral(" <> 0 order by id limit 0,1")};
}

// Copies them into the new row: statement 8 or 11.
QStringList copyOfYear(const QString &suffix, const QString &ico, const QString &year) {
    QStringList lines{QStringLiteral("update zadost_kredit, _zadost_kredit set")};
    for (int r = 1; r <= 20; ++r) {
        const QString col = QStringLiteral("prod") + nn(r) + suffix;
        lines << QStringLiteral(" zadost_kredit.") + col + QStringLiteral(" = _zadost_kredit.") +
                     col + (r < 20 ? QStringLiteral(",") : QString());
    }
    lines << QStringLiteral(" where zadost_kredit.ico = ") + ico +
                 QStringLiteral(" and zadost_kredit.rok = ") + year +
                 QStringLiteral(" and zadost_kredit.rok = _zadost_kredit.rok");
    return lines;
}

// Seconds a generation waits for another clerk's generation of the same
// company and year: it takes a moment, so a longer wait means that clerk's
// program hangs.
constexpr int kGenerationLockSeconds = 30;

// The lock's name: database, company and year. Servers take 64 characters;
// a longer name is cut, which at worst makes two generations of different
// companies wait for each other. The company number is compared as the
// table compares it (case and trailing blanks do not count), while lock
// names are compared byte for byte: "cz123" and "CZ123 " get one lock. The
// number is brought to that form here, so the statement of an ordinary
// number stays as it always was.
QString lockName(ZConnection &c, const QString &ico, const QString &year) {
    QString company = ico.toUpper();
    while (!company.isEmpty() && company.back() == u' ')
        company.chop(1);
    return QStringLiteral("left(concat(\"varnok05/\", database(), \"/\", %1, \"/\", %2), 64)")
        .arg(quoted(c, company), quoted(c, year));
}

// The rows one generation inserted: their ids, consecutive from the first
// (one insert statement on a table locked for it).
struct Inserted {
    qulonglong first = 0, count = 0;
};

QString idRange(const Inserted &rows) {
    return rows.count == 1 ? QStringLiteral("id = %1").arg(rows.first)
                           : QStringLiteral("id between %1 and %2")
                                 .arg(rows.first)
                                 .arg(rows.first + rows.count - 1);
}

// Whether the rows are still there after the rollback: zadost_kredit
// itself cannot roll back (MyISAM, Aria). Told by the table's engine, not
// by a warning of the rollback, which a temporary table of another engine
// gives too; a server that cannot say is asked for the rows themselves.
bool keptAfterRollback(ZQuery &q, const Inserted &rows) {
    try {
        q.close();
        q.sql().clear();
        q.sql() << QStringLiteral(
            "select e.transactions from information_schema.tables t join "
            "information_schema.engines e on e.engine = t.engine where t.table_schema = "
            "database() and t.table_name = 'zadost_kredit'");
        q.open();
        const bool known = !q.isEmpty();
        const bool transactional =
            known && q.field(0).asString().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        q.close();
        if (known)
            return !transactional;
    } catch (const SqlError &) {
    }
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select count(*) from zadost_kredit where ") + idRange(rows);
    q.open();
    const bool kept = !q.isEmpty() && q.field(0).asInteger() > 0;
    q.close();
    return kept;
}

// Ends the generation's transaction without its rows. Rows a table that
// cannot roll back kept are deleted by their ids, never by company and
// year, which may match another clerk's row. True when rows were deleted.
bool undoGeneration(ZQuery &q, const Inserted &rows, bool inTransaction) {
    ZConnection &c = *q.connection();
    if (c.transactionOpen())
        runStatement(q, QStringLiteral("rollback"));
    if (rows.count == 0 || (inTransaction && !keptAfterRollback(q, rows)))
        return false;
    runStatement(q, QStringLiteral("delete from zadost_kredit where ") + idRange(rows));
    return c.affectedRows() > 0;
}

const QString kNotTransactional = msg::text(msg::Id::GenerationNotTransactional);

const QString kNoUniqueKeyOnCluster = msg::text(msg::Id::NoUniqueKeyOnCluster);

const QString kNoTemporaryTablesInTransaction = msg::text(msg::Id::GenerationNoTemporaryTables);

// On a cluster the generation's lock holds on one node only: the unique
// key on (ico, rok) is what keeps two nodes from making two rows.
void requireUniqueKeyOnCluster(ZQuery &q) {
    if (!q.connection()->onCluster())
        return;
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral(
        "select count(*) from (select index_name from information_schema.statistics where "
        "table_schema = database() and table_name = 'zadost_kredit' and non_unique = 0 group "
        "by index_name having count(*) = 2 and sum(lower(column_name) in ('ico', 'rok')) = 2) k");
    q.open();
    const bool unique = !q.isEmpty() && q.field(0).asInteger() > 0;
    q.close();
    if (!unique)
        throw SqlError(kNoUniqueKeyOnCluster);
}

Generation generateLocked(ZQuery &q, const QString &ico, const QString &year,
                          const CompleteRow &complete, bool mayRepeat) {
    ZConnection &c = *q.connection();
    // Fresh: no transaction is open here, or it reads committed rows (and,
    // on a cluster, waits for every node's acknowledged commits).
    endStaleSnapshot(q);
    selectRow(q, ico, year);
    const bool exists = !q.isEmpty();
    q.close();
    if (exists)
        return Generation::Existing;

    const bool inTransaction = !c.refusesTemporaryTablesInTransactions();
    const std::vector<GenerationStep> plan =
        generationPlan(generation(c, ico, year), inTransaction, complete || history::kept(c));
    Inserted rows;
    try {
        for (const GenerationStep &step : plan) {
            if (step.completeRow) {
                // The copied sales, prices and yields leave totals and the
                // credit summary behind them; the row is committed only
                // once its figures agree with its inputs.
                selectRow(q, ico, year);
                try {
                    if (!q.isEmpty() && complete)
                        complete(q);
                    history::recordGeneration(q);
                } catch (const SqlError &) {
                    throw;
                } catch (const Error &e) {
                    throw SqlError(e.message());
                }
                q.close();
                continue;
            }
            if (!step.insertsRow) {
                runStatement(q, step.statement);
                continue;
            }
            try {
                runStatement(q, step.statement);
            } catch (const SqlError &e) {
                if (!isDuplicateRow(e))
                    throw;
                // A unique key on company and year: either a row came
                // meanwhile from outside the program, or the company is
                // listed twice.
                undoGeneration(q, rows, inTransaction);
                selectRow(q, ico, year);
                const bool came = !q.isEmpty();
                q.close();
                return came ? Generation::Existing : Generation::ListedTwice;
            }
            rows = {c.lastInsertId(), c.affectedRows()};
            if (rows.count != 1) {
                undoGeneration(q, rows, inTransaction);
                return rows.count == 0 ? Generation::NotInAddressBook : Generation::ListedTwice;
            }
        }
    } catch (const SqlError &e) {
        if (isCertificationConflict(c, e)) {
            // Another node committed first: its row is opened, as when
            // another clerk generated it; a conflict over something else
            // (the company's dealer name in another year's row) is
            // repeated once.
            bool came = false;
            try {
                undoGeneration(q, rows, inTransaction);
                selectRow(q, ico, year);
                came = !q.isEmpty();
                q.close();
            } catch (const SqlError &) {
                throw e;
            }
            if (came)
                return Generation::Existing;
            if (mayRepeat)
                return generateLocked(q, ico, year, complete, false);
        }
        bool deleted = false;
        bool verified = false, kept = false;
        try {
            deleted = undoGeneration(q, rows, inTransaction);
            // A lost connection is taken up again by a new session, whose
            // rollback undoes nothing: whatever the old session wrote to
            // tables that cannot roll back is still there.
            selectRow(q, ico, year);
            kept = !q.isEmpty();
            q.close();
            verified = true;
        } catch (const SqlError &) {
        }
        if (!verified || kept)
            throw SqlError(msg::format(msg::Id::GenerationFailed,
                                       {year, e.message(),
                                        msg::text(kept ? msg::Id::GenerationFailedKept
                                                       : msg::Id::GenerationFailedUnverified)}),
                           e.code());
        const QString why = !deleted        ? QString()
                            : inTransaction ? kNotTransactional
                                            : kNoTemporaryTablesInTransaction;
        throw SqlError(msg::format(msg::Id::GenerationFailedUndone, {year, e.message(), why}),
                       e.code());
    }
    return Generation::Generated;
}

} // namespace

std::vector<GenerationStep> generationPlan(const std::vector<QStringList> &statements,
                                           bool inTransaction, bool completeRow) {
    std::vector<GenerationStep> plan;
    if (inTransaction)
        plan.push_back({{QStringLiteral("start transaction")}});
    for (size_t i = 0; i < statements.size(); ++i)
        plan.push_back({statements[i], i == 0});
    if (completeRow)
        plan.push_back({{}, false, true});
    if (inTransaction)
        plan.push_back({{QStringLiteral("commit")}});
    return plan;
}

Generation generate(ZQuery &q, const QString &ico, const QString &year,
                    const CompleteRow &complete) {
    ZConnection &c = *q.connection();
    const QString name = lockName(c, ico, year);
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select get_lock(%1, %2)").arg(name).arg(kGenerationLockSeconds);
    q.open();
    const bool locked = !q.isEmpty() && q.field(0).asInteger() == 1;
    q.close();
    if (!locked && c.lastStatementCancelled())
        throw SqlError(msg::format(msg::Id::GenerationWaitCancelled, {ico, year}));
    if (!locked)
        throw SqlError(msg::format(msg::Id::GenerationBusy,
                                   {ico, year, QString::number(kGenerationLockSeconds)}));
    Generation outcome;
    try {
        requireUniqueKeyOnCluster(q);
        outcome = generateLocked(q, ico, year, complete, true);
    } catch (...) {
        try {
            runStatement(q, QStringLiteral("do release_lock(") + name + u')');
        } catch (const SqlError &) {
            // Gone with the connection, which releases it.
        }
        throw;
    }
    runStatement(q, QStringLiteral("do release_lock(") + name + u')');
    return outcome;
}

QString rowSelect(ZConnection &c, const QString &ico, const QString &year) {
    return QStringLiteral("select * from zadost_kredit where ico = ") + quoted(c, ico) +
           QStringLiteral(" and rok = ") + quoted(c, year);
}

QString previousYear(const QString &year) {
    return QString::number(toIntOrThrow(year) - 1);
}

std::vector<QStringList> generation(ZConnection &c, const QString &icoText,
                                    const QString &yearText) {
    const QString ico = quoted(c, icoText);
    const QString year = quoted(c, yearText);
    const QString previous = quoted(c, previousYear(yearText));
    const QString drop = QStringLiteral("drop temporary table if exists _zadost_kredit");

    std::vector<QStringList> s;
    s.push_back({QStringLiteral(
                     "insert into zadost_kredit (ico, kod_par, nazevpodni, ulicecislo, posta, psc, "
                     "kod_platce, partner, dealer, telefon, emailobj, rok)"),
                 QStringLiteral(
                     "select ico, kodpar, nazevpodni, ulicecislo, posta, psc, kod_platce, partner, "
                     "dealer, telefon, emailobj, ") +
                     year,
                 QStringLiteral("from adresar where ico = ") + ico});
    s.push_back(
        {QStringLiteral(
             "update zadost_kredit, dealertopc set zadost_kredit.dealer = "
             "concat(dealertopc.jmeno, \"/\", zadost_kredit.dealer) where zadost_kredit.ico = ") +
         ico + QStringLiteral(" and zadost_kredit.dealer = dealertopc.dealer")});
    s.push_back({drop});
    s.push_back(
        {QStringLiteral("create temporary table _zadost_kredit select ico, prodej01, prodej02, "
                        "prodej03, prodej04,"),
         QStringLiteral(
             "prodej05, prodej06, prodej07, prodej08, prodej09, prodej10, prodej11, prodejce "
             "from zadost_kredit where"),
         QStringLiteral("ico = ") + ico + QStringLiteral(" and rok = ") + previous});
    QStringList sales{
        QStringLiteral("update zadost_kredit, _zadost_kredit set zadost_kredit.prodej01_min = "
                       "_zadost_kredit.prodej01,")};
    for (int r = 2; r <= 11; ++r)
        sales
            << QStringLiteral(" zadost_kredit.prodej%1_min = _zadost_kredit.prodej%1,").arg(nn(r));
    sales << QStringLiteral(" zadost_kredit.prodejce_min = _zadost_kredit.prodejce");
    sales << QStringLiteral(" where zadost_kredit.ico = ") + ico +
                 QStringLiteral(" and zadost_kredit.rok = ") + year +
                 QStringLiteral(" and zadost_kredit.ico = _zadost_kredit.ico");
    s.push_back(sales);
    s.push_back({drop});
    s.push_back(firstOfYear(QStringLiteral("_cena"), year));
    s.push_back(copyOfYear(QStringLiteral("_cena"), ico, year));
    s.push_back({drop});
    s.push_back(firstOfYear(QStringLiteral("_nahe"), year));
    s.push_back(copyOfYear(QStringLiteral("_nahe"), ico, year));
    s.push_back({drop});
    return s;
}

void selectRow(ZQuery &q, const QString &ico, const QString &year) {
    q.close();
    q.sql().clear();
    q.sql() << rowSelect(*q.connection(), ico, year);
    q.open();
}

void runStatement(ZQuery &q, const QStringList &lines) {
    q.close();
    q.sql().clear();
    q.sql() << lines;
    q.execSQL();
}

void endStaleSnapshot(ZQuery &q) {
    const ZConnection &c = *q.connection();
    // A cluster node waits for the commits the cluster acknowledged only
    // before a statement outside a transaction (and at "start
    // transaction"): a read inside a running one may miss another node's
    // commit of a moment ago.
    if (c.connected() && (!c.readsCommitted() || c.onCluster()) && c.transactionOpen() &&
        !c.transactionHasWrites())
        runStatement(q, QStringLiteral("rollback"));
}

bool isDuplicateRow(const SqlError &e) {
    return e.code() == 1062; // ER_DUP_ENTRY
}

void runStatement(ZQuery &q, const QString &line) {
    runStatement(q, QStringList{line});
}

} // namespace varnok::opening
