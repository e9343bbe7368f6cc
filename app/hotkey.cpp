/*
 * Keeps one key combination and a handler. Switching on parses the combination, creates the
 * platform backend on first use and has it grab the key, with presses forwarded to the handler.
 * Switching off and destruction release the grab.
 */
#include "app/hotkey.h"

#include "common/error.h"
#include "common/messages.h"

#include <QKeySequence>

namespace varnok {

QString systemErrorMessage(int code, const QString &text) {
    return msg::explained(msg::text(msg::Id::HotKeyRefused),
                          msg::format(msg::Id::SystemError, {QString::number(code), text}));
}

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent) {}

GlobalHotKey::~GlobalHotKey() {
    if (m_backend)
        m_backend->release();
}

void GlobalHotKey::setKey(const QString &combination) {
    m_key = combination;
}

void GlobalHotKey::setActive(bool active) {
    if (active == m_active)
        return;
    if (!active) {
        if (m_backend)
            m_backend->release();
        m_active = false;
        return;
    }
    const QKeySequence sequence = QKeySequence::fromString(m_key, QKeySequence::PortableText);
    if (sequence.isEmpty())
        throw Error(msg::format(msg::Id::InvalidHotKey, {m_key}));
    // Only the first chord of a multi-chord sequence is grabbed.
    const QKeyCombination combo = sequence[0];
    if (!m_backend)
        m_backend = createHotKeyBackend();
    // The handler is read when the key is pressed, so a handler set after activation still takes
    // effect.
    m_backend->grab(combo.keyboardModifiers(), combo.key(), [this] {
        if (m_handler)
            m_handler();
    });
    // This is reached only when grab did not throw, so a refused key leaves the hot key inactive.
    m_active = true;
}

} // namespace varnok
