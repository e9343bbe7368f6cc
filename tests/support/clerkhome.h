#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

namespace varnok::test {

// A clerk's home for the time of a test: HOME points at <dir>/home, which
// holds an empty documents folder; the old environment comes back at the
// end.
class ClerkHome {
public:
    explicit ClerkHome(const QString &dir)
        : m_home(dir + QStringLiteral("/home")), m_oldHome(qgetenv("HOME")),
          m_oldConfig(qgetenv("XDG_CONFIG_HOME")) {
        QDir().mkpath(documents());
        qputenv("HOME", m_home.toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~ClerkHome() {
        qputenv("HOME", m_oldHome);
        if (!m_oldConfig.isEmpty())
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    ClerkHome(const ClerkHome &) = delete;
    ClerkHome &operator=(const ClerkHome &) = delete;

    QString documents() const { return m_home + QStringLiteral("/Documents"); }

private:
    QString m_home;
    QByteArray m_oldHome, m_oldConfig;
};

} // namespace varnok::test
