/*
 * Sets up the real window on a test database: a temporary directory holds bin/ with the caption
 * file, and varnok05.ini one level above. The current directory moves into bin/ for the fixture's
 * life, and each create() builds a fresh window whose statements a listener records.
 */
#include "tests/support/formfixture.h"

#include "app/state.h"
#include "common/codepage.h"
#include "ui/printbutton.h"

#include <QDir>
#include <QFile>

namespace varnok::test {

FormFixture::FormFixture(std::unique_ptr<TestDatabase> db)
    : m_db(db ? std::move(db) : std::make_unique<TestDatabase>()) {
    m_programDir = m_dir.path() + QStringLiteral("/bin/");
    QDir().mkpath(m_programDir);
    // The caption file is read from the current directory.
    m_oldCurrent = QDir::currentPath();
    QFile::copy(QStringLiteral(VARNOK_SOURCE_DIR "/resources/texty.txt"),
                m_programDir + QStringLiteral("texty.txt"));
    QDir::setCurrent(m_programDir);
    writeConfiguration();
    // The global application state is reset so an earlier test leaves nothing in it.
    state() = AppState();
    usePrintCodeLinkedIn();
}

FormFixture::~FormFixture() {
    destroy();
    QDir::setCurrent(m_oldCurrent);
}

void FormFixture::writeConfiguration(const QString &extraLines, const QString &otherSections) {
    QFile f(m_dir.path() + QStringLiteral("/varnok05.ini"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const ServerSettings &s = m_db->server();
    // %6 sits before the server keys; the .arg calls fill %1 to %3, then the port as %4, then the
    // name and the extra lines as %5 and %6.
    const QString text =
        QStringLiteral(
            "[LogOn]\r\n%6IP=%1\r\nPassword=%2\r\nUser=%3\r\nSQLport=%4\r\nDatabase=%5\r\n")
            .arg(s.host, s.password, s.user)
            .arg(s.port)
            .arg(m_db->name(), extraLines) +
        otherSections;
    QByteArray bytes;
    cp1250::encode(text, &bytes); // the file is Windows-1250, as the program reads it
    f.write(bytes);
}

TForm1 &FormFixture::create(const QStringList &args) {
    // Any earlier window goes first, and the statement list starts empty for the new one.
    destroy();
    statements.clear();
    m_form = std::make_unique<TForm1>(args, m_programDir);
    m_form->ZConnection1->addListener([this](const QString &sql) { statements << sql; });
    return *m_form;
}

void FormFixture::show() {
    m_form->show();
}

void FormFixture::destroy() {
    if (m_form) {
        m_form->hide();
        m_form.reset();
    }
}

} // namespace varnok::test
