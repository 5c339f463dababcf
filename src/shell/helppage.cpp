#include "shell/helppage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace helppage {

Outcome installIfMissing(const QString &dir, QString *error)
{
    const QString target = QDir(dir).filePath(QStringLiteral("Help"));
    if (QFileInfo::exists(QDir(target).filePath(QStringLiteral("index.htm"))))
        return Outcome::AlreadyThere;
    const QString shipped = QStringLiteral(":/help");
    QDirIterator it(shipped, QDir::Files, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString dest = target + source.mid(shipped.size());
        any = true;
        if (QFileInfo::exists(dest))
            continue;
        // Written, not copied: a copy would take the resource's own mode (readable by all),
        // while a new file takes the one the program directory gives what the program creates.
        QFile in(source);
        QFile out(dest);
        const bool written = QDir().mkpath(QFileInfo(dest).absolutePath()) &&
                             in.open(QIODevice::ReadOnly) && out.open(QIODevice::NewOnly) &&
                             out.write(in.readAll()) == in.size() && out.flush();
        if (!written) {
            if (out.isOpen()) {
                out.close();
                out.remove();
            }
            if (error)
                *error = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(dest));
            return Outcome::Failed;
        }
    }
    if (!any && error)
        *error = QStringLiteral("the program carries no help page");
    return any ? Outcome::Written : Outcome::Failed;
}

} // namespace helppage
