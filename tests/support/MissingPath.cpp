/*
 * Builds the path through a subfolder that is not created here, in a temporary folder made on the
 * first call and shared by later calls.
 */
#include "MissingPath.h"

#include <QFile>
#include <QTemporaryDir>

QString missingPath(const QString& name) {
  static const QTemporaryDir folder = [] {
    QTemporaryDir made;
    QFile::setPermissions(made.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    return made;
  }();
  return folder.path() + QStringLiteral("/missing/") + name;
}
