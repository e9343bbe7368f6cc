#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

namespace varnok::report {

// The report engine's settings store, one per user (Qt's user settings
// of "Varnok05"): the e-mail export keeps its mail settings there, the
// preview and the designer their zoom and the like. One group per user of
// the store.
class SettingsStore {
public:
    explicit SettingsStore(const QString &group);

    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);

private:
    QSettings m_settings;
};

} // namespace varnok::report
