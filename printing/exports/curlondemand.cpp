// The libcurl functions the e-mail export uses, opening libcurl (and its
// TLS, Kerberos, LDAP and SSH chain, some twenty libraries) only when a
// mail is sent instead of with the print code. Without the library
// curl_easy_init gives nullptr, which the export reports.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <dlfcn.h>

namespace {

void *library() {
    static void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <class F> F real(const char *name) {
    void *h = library();
    return h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
}

#define VARNOK_CURL(name) static const auto f = real<decltype(&::name)>(#name)

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    VARNOK_CURL(curl_global_init);
    return f ? f(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init(void) {
    VARNOK_CURL(curl_easy_init);
    return f ? f() : nullptr;
}

// Every option's value is one long, pointer or curl_off_t, all passed
// alike; it is handed on as it came.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...) {
    VARNOK_CURL(curl_easy_setopt);
    va_list args;
    va_start(args, option);
    void *value = va_arg(args, void *);
    va_end(args);
    return f ? f(curl, option, value) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_perform(CURL *curl) {
    VARNOK_CURL(curl_easy_perform);
    return f ? f(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL *curl) {
    VARNOK_CURL(curl_easy_cleanup);
    if (f)
        f(curl);
}

const char *curl_easy_strerror(CURLcode code) {
    VARNOK_CURL(curl_easy_strerror);
    return f ? f(code) : "libcurl is not available";
}

curl_slist *curl_slist_append(curl_slist *list, const char *text) {
    VARNOK_CURL(curl_slist_append);
    return f ? f(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list) {
    VARNOK_CURL(curl_slist_free_all);
    if (f)
        f(list);
}

curl_mime *curl_mime_init(CURL *easy) {
    VARNOK_CURL(curl_mime_init);
    return f ? f(easy) : nullptr;
}

void curl_mime_free(curl_mime *mime) {
    VARNOK_CURL(curl_mime_free);
    if (f)
        f(mime);
}

curl_mimepart *curl_mime_addpart(curl_mime *mime) {
    VARNOK_CURL(curl_mime_addpart);
    return f ? f(mime) : nullptr;
}

CURLcode curl_mime_data(curl_mimepart *part, const char *data, size_t size) {
    VARNOK_CURL(curl_mime_data);
    return f ? f(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_type(curl_mimepart *part, const char *type) {
    VARNOK_CURL(curl_mime_type);
    return f ? f(part, type) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_encoder(curl_mimepart *part, const char *encoding) {
    VARNOK_CURL(curl_mime_encoder);
    return f ? f(part, encoding) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filename(curl_mimepart *part, const char *filename) {
    VARNOK_CURL(curl_mime_filename);
    return f ? f(part, filename) : CURLE_FAILED_INIT;
}

} // extern "C"
