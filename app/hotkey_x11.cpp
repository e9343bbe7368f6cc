// System-wide hot keys on X11: a key grab on the root window through XCB,
// delivered by a native event filter on the user-interface thread.
#include "app/hotkey.h"

#include "common/error.h"
#include "common/messages.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace varnok {

namespace {

// Windows' "not supported": the platform offers no system-wide keys.
constexpr int kNotSupported = 50;
constexpr xcb_keysym_t kNumLockSym = 0xff7f; // XK_Num_Lock

// This is used when there is no X connection. Every grab throws the not-supported system error
// naming the platform, and release has nothing to undo.
class RefusingBackend : public HotKeyBackend {
public:
    void grab(Qt::KeyboardModifiers, Qt::Key, std::function<void()>) override {
        throw Error(
            systemErrorMessage(kNotSupported, msg::format(msg::Id::HotKeyUnsupported,
                                                          {QGuiApplication::platformName()})));
    }
    void release() override {}
};

// Only F1–F35, A–Z and 0–9 are mapped, and letters give their lowercase keysym. For example,
// Qt::Key_F10 gives XK_F1 + 9. Any other key gives 0, which keycodeOf returns unchanged and grab
// then refuses.
xcb_keysym_t keysymOf(Qt::Key key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + (key - Qt::Key_F1); // XK_F1
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    return 0;
}

// Owns the grabs it made on the root window and is its own native event filter, so a matching
// press reaches the callback through Qt's event dispatch. The destructor releases whatever is
// still grabbed.
class X11Backend : public HotKeyBackend, public QAbstractNativeEventFilter {
public:
    X11Backend(xcb_connection_t *c, xcb_window_t root) : m_c(c), m_root(root) {}
    ~X11Backend() override { release(); }

    void grab(Qt::KeyboardModifiers modifiers, Qt::Key key,
              std::function<void()> pressed) override {
        // Any earlier grab is dropped first, so grabbing a new combination leaves no old grab
        // behind.
        release();
        m_keycode = keycodeOf(keysymOf(key));
        if (!m_keycode)
            throw Error(systemErrorMessage(kNotSupported, msg::text(msg::Id::HotKeyNoKey)));
        // Alt becomes Mod1 and Meta becomes Mod4; Qt modifiers not tested here add nothing to the
        // mask.
        m_mods = 0;
        if (modifiers & Qt::ShiftModifier)
            m_mods |= XCB_MOD_MASK_SHIFT;
        if (modifiers & Qt::ControlModifier)
            m_mods |= XCB_MOD_MASK_CONTROL;
        if (modifiers & Qt::AltModifier)
            m_mods |= XCB_MOD_MASK_1;
        if (modifiers & Qt::MetaModifier)
            m_mods |= XCB_MOD_MASK_4;
        // The grab matches the modifiers exactly, so the combination is also
        // grabbed with NumLock and CapsLock on.
        const uint16_t numLock = numLockMask();
        // This is kept so that nativeEventFilter strips the same lock bits before it compares.
        m_ignored = uint16_t(numLock | XCB_MOD_MASK_LOCK);
        // Four grabs are made: with no lock, NumLock, CapsLock, and both. For example, with
        // NumLock on Mod2, Shift+Ctrl+F10 is grabbed as Shift|Control, then plus Mod2, then plus
        // Lock, then plus Mod2|Lock.
        for (uint16_t extra : {uint16_t(0), numLock, uint16_t(XCB_MOD_MASK_LOCK), m_ignored}) {
            xcb_void_cookie_t cookie =
                xcb_grab_key_checked(m_c, 1, m_root, m_mods | extra, m_keycode, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC);
            // The checked request waits for the server's answer, so a refusal is known here.
            // XCB_ACCESS means another client already holds the combination.
            if (xcb_generic_error_t *e = xcb_request_check(m_c, cookie)) {
                const int code = e->error_code;
                free(e);
                // The grabs already made in this loop are in m_grabbed and are undone before
                // throwing.
                release();
                throw Error(systemErrorMessage(
                    code,
                    msg::text(code == XCB_ACCESS ? msg::Id::HotKeyTaken : msg::Id::HotKeyFailed)));
            }
            // Each mask the server accepted is recorded, so release ungrabs exactly these.
            m_grabbed.push_back(m_mods | extra);
        }
        m_pressed = std::move(pressed);
        // The filter is installed only after every grab succeeded.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // Calling this more than once is harmless: a second call finds m_grabbed empty and sends
    // nothing to the server.
    void release() override {
        // Without the application its X connection is gone, and the server
        // dropped the grabs with it.
        if (!QCoreApplication::instance()) {
            m_grabbed.clear();
            return;
        }
        QCoreApplication::instance()->removeNativeEventFilter(this);
        // m_keycode still holds the grabbed key, because grab calls release before it assigns a
        // new keycode.
        for (uint16_t mods : m_grabbed)
            xcb_ungrab_key(m_c, m_keycode, m_root, mods);
        // xcb_ungrab_key only queues requests; the flush sends them now.
        if (!m_grabbed.empty())
            xcb_flush(m_c);
        m_grabbed.clear();
    }

    // Returning true consumes the press, so Qt does not deliver it any further.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        auto *ev = static_cast<xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client; masking it off accepts such key
        // presses too, while releases never match.
        if ((ev->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
        // Modifier bits only (the state also carries mouse buttons), without
        // the locks the grab ignores.
        const uint16_t mods = key->state & 0xff & ~m_ignored;
        // For example, Ctrl+F10 pressed with NumLock on Mod2 gives state Control|Mod2. Removing
        // m_ignored leaves Control, which equals m_mods.
        if (key->detail != m_keycode || mods != m_mods)
            return false;
        if (m_pressed)
            m_pressed();
        return true;
    }

private:
    // The modifier that NumLock sets: usually Mod2, but the keyboard
    // mapping decides.
    uint16_t numLockMask() {
        // This is zero when no key produces NumLock; the loop below is then skipped and Mod2 is
        // assumed.
        const xcb_keycode_t numLock = keycodeOf(kNumLockSym);
        uint16_t mask = 0;
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr);
        if (!reply)
            return XCB_MOD_MASK_2;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        // The modifier map has eight rows of keycodes_per_modifier keycodes, and the row index is
        // the mask bit. For example, NumLock found in row 4 gives 1<<4, which is Mod2.
        for (int mod = 0; mod < 8 && numLock && !mask; ++mod)
            for (int i = 0; i < perModifier; ++i)
                if (codes[mod * perModifier + i] == numLock) {
                    mask = uint16_t(1u << mod);
                    break;
                }
        free(reply);
        return mask ? mask : uint16_t(XCB_MOD_MASK_2);
    }

    // Fetches the whole keyboard mapping on each call and returns the lowest keycode whose keysyms
    // include sym, or 0 when none do.
    xcb_keycode_t keycodeOf(xcb_keysym_t sym) {
        if (!sym)
            return 0;
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        // The mapping covers exactly min_keycode..max_keycode; for example, 8..255 requests 248
        // keycodes.
        const xcb_keycode_t first = setup->min_keycode, last = setup->max_keycode;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, first, uint8_t(last - first + 1)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int k = 0; k <= last - first && !found; ++k)
            for (int j = 0; j < per; ++j)
                if (syms[k * per + j] == sym) {
                    found = xcb_keycode_t(first + k);
                    break;
                }
        free(reply);
        return found;
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root;
    xcb_keycode_t m_keycode = 0;
    uint16_t m_mods = 0;
    // This starts as Mod2|Lock and is replaced by grab once the actual NumLock mask is known.
    uint16_t m_ignored = XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK;
    // Holds the exact masks the server accepted; an empty list means there is nothing to ungrab.
    std::vector<uint16_t> m_grabbed;
    std::function<void()> m_pressed;
};

} // namespace

// GlobalHotKey calls this on its first activation. The result grabs on the first screen's root
// window when there is a real xcb connection.
std::unique_ptr<HotKeyBackend> createHotKeyBackend() {
    // Only the xcb platform has a real X connection (the offscreen platform
    // may offer the interface without one).
    auto *x11 = qGuiApp && QGuiApplication::platformName() == QStringLiteral("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    // A null connection or a setup without a screen falls through to the refusing backend. The
    // failure then shows up as a grab error on activation.
    if (xcb_connection_t *c = x11 ? x11->connection() : nullptr) {
        if (const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data)
            return std::make_unique<X11Backend>(c, screen->root);
    }
    return std::make_unique<RefusingBackend>();
}

} // namespace varnok
