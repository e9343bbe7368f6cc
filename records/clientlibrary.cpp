#include "records/clientlibrary.h"

#include "common/error.h"
#include "common/messages.h"

#include <dlfcn.h>

namespace varnok {

ClientLibrary::~ClientLibrary() {
    if (handle)
        dlclose(handle);
}

namespace {

template <class T> bool resolve(void *handle, const char *name, T *target) {
    *target = reinterpret_cast<T>(dlsym(handle, name));
    return *target != nullptr;
}

bool resolveAll(ClientLibrary &l) {
    void *h = l.handle;
    return resolve(h, "mysql_init", &l.init) && resolve(h, "mysql_options", &l.options) &&
           resolve(h, "mysql_real_connect", &l.real_connect) &&
           resolve(h, "mysql_close", &l.close) && resolve(h, "mysql_real_query", &l.real_query) &&
           resolve(h, "mysql_store_result", &l.store_result) &&
           resolve(h, "mysql_free_result", &l.free_result) &&
           resolve(h, "mysql_num_fields", &l.num_fields) &&
           resolve(h, "mysql_fetch_fields", &l.fetch_fields) &&
           resolve(h, "mysql_fetch_row", &l.fetch_row) &&
           resolve(h, "mysql_fetch_lengths", &l.fetch_lengths) &&
           resolve(h, "mysql_field_count", &l.field_count) &&
           resolve(h, "mysql_errno", &l.error_no) && resolve(h, "mysql_error", &l.error) &&
           resolve(h, "mysql_real_escape_string", &l.real_escape_string) &&
           resolve(h, "mysql_insert_id", &l.insert_id) &&
           resolve(h, "mysql_affected_rows", &l.affected_rows) &&
           resolve(h, "mysql_more_results", &l.more_results) &&
           resolve(h, "mysql_next_result", &l.next_result) &&
           resolve(h, "mysql_send_query", &l.send_query) &&
           resolve(h, "mysql_read_query_result", &l.read_query_result) &&
           resolve(h, "mysql_warning_count", &l.warning_count) &&
           resolve(h, "mysql_thread_id", &l.thread_id) &&
           // Optional: only MariaDB's library hands out its socket.
           (resolve(h, "mysql_get_socket", &l.get_socket) || true) &&
           (resolve(h, "mariadb_get_infov", &l.get_infov) || true);
}

// The client library and its TLS chain (libssl, libcrypto) bind thousands
// of symbols among themselves at the opening. Searched first in their own
// dependencies they are found at once instead of after the fifty libraries
// of the window (a tenth of a start's instructions). The sanitizers'
// runtimes refuse that order, as it would bypass their malloc.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kOwnScopeFirst = 0;
#else
constexpr int kOwnScopeFirst = RTLD_DEEPBIND;
#endif

} // namespace

std::shared_ptr<ClientLibrary> ClientLibrary::load(const QStringList &names) {
    for (const QString &name : names) {
        void *h = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | kOwnScopeFirst);
        if (!h)
            continue;
        auto lib = std::make_shared<ClientLibrary>();
        lib->handle = h;
        lib->fileName = name;
        if (resolveAll(*lib))
            return lib;
    }
    throw SqlError(msg::explained(
        msg::text(msg::Id::NoClientLibrary),
        msg::format(msg::Id::NoClientLibraryOriginal, {names.join(QStringLiteral(", "))})));
}

} // namespace varnok
