/*
 * Explains why the current user cannot read a file shared through group varnok05. The checks run
 * in order: the group exists, the file belongs to it, the group may read it, the process holds the
 * group (then a directory blocks the path), and the account database lists the user (then a new
 * login is needed). Each message names the administrator's command. Nothing is advised for a
 * missing, non-regular or readable file.
 */
#include "app/readaccess.h"

#include <QDir>
#include <QFile>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnok {

namespace {

const char kGroup[] = "varnok05";

std::vector<gid_t> processGroups() {
    // getgroups(0, nullptr) only counts the groups; the second call fills exactly that many. If it
    // fails, only the effective group is left.
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? n : 0);
    if (n > 0 && ::getgroups(n, groups.data()) < 0)
        groups.clear();
    // The effective group may be missing from the supplementary list, so it is added here.
    groups.push_back(::getegid());
    return groups;
}

// The groups the account database gives the user now: a membership added
// after the login is there, not in the process.
bool memberInDatabase(const char *user, gid_t primary, gid_t group) {
    // When 64 entries are too few, getgrouplist stores the needed count in n, and one retry is
    // made with that size.
    int n = 64;
    std::vector<gid_t> groups(n);
    if (::getgrouplist(user, primary, groups.data(), &n) < 0) {
        groups.resize(n);
        if (::getgrouplist(user, primary, groups.data(), &n) < 0)
            return false;
    }
    groups.resize(n);
    for (gid_t g : groups)
        if (g == group)
            return true;
    return false;
}

} // namespace

QString readAccessAdvice(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(name.constData(), R_OK) == 0)
        return {};
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(path));
    const struct group *shared = ::getgrnam(kGroup);
    const struct passwd *pw = ::getpwuid(::geteuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    if (!shared)
        return QStringLiteral("skupina varnok05 neexistuje (založí ji instalace balíčku: "
                              "dpkg-reconfigure varnok05).");
    if (st.st_gid != shared->gr_gid) {
        const struct group *g = ::getgrgid(st.st_gid);
        return QStringLiteral("soubor patří skupině %1, ne varnok05: chgrp varnok05 %2 a "
                              "chmod 640 %2.")
            .arg(g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid), shown);
    }
    // The owner's bits decide for the owner, so an owned file without S_IRUSR is refused even when
    // S_IRGRP is set. For example, mode 0240 prints "240".
    if (!(st.st_mode & S_IRGRP) || (st.st_uid == ::geteuid() && !(st.st_mode & S_IRUSR)))
        return QStringLiteral("skupina varnok05 soubor číst nesmí (práva %1): chmod 640 %2.")
            .arg(QString::number(st.st_mode & 07777, 8), shown);
    // At this point the file is in varnok05 and group-readable, and the process holds the group.
    // Only a directory on the path can still deny access.
    for (gid_t g : processGroups())
        if (g == shared->gr_gid)
            return QStringLiteral("přístup brání adresář nad souborem: každý adresář cesty %1 "
                                  "musí skupině varnok05 dovolit vstup (chmod g+x).")
                .arg(shown);
    if (pw && memberInDatabase(pw->pw_name, pw->pw_gid, shared->gr_gid))
        return QStringLiteral("uživatel %1 je ve skupině varnok05 až od svého přihlášení: musí "
                              "se odhlásit a znovu přihlásit.")
            .arg(user);
    return QStringLiteral("uživatel %1 není ve skupině varnok05: adduser %1 varnok05, pak se "
                          "musí odhlásit a znovu přihlásit.")
        .arg(user);
}

} // namespace varnok
