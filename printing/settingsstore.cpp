/*
 * Opens the per-user settings of Varnok05 and enters the given group, so every key read or written
 * through the store lies inside that group.
 */
#include "printing/settingsstore.h"

namespace varnok::report {

SettingsStore::SettingsStore(const QString &group)
    : m_settings(QStringLiteral("Varnok05"), QStringLiteral("Varnok05")) {
    m_settings.beginGroup(group);
}

QVariant SettingsStore::value(const QString &key, const QVariant &fallback) const {
    return m_settings.value(key, fallback);
}

void SettingsStore::setValue(const QString &key, const QVariant &value) {
    m_settings.setValue(key, value);
}

} // namespace varnok::report
