#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The Windows build that the tests under Wine run (scripts/build-windows makes it).

inline const QString WindowsBuildFolder = QStringLiteral(WINDOWS_BUILD);

// One of the tests' own Windows programs at the top of the build folder.
inline QString windowsProgram(const char* name) {
  return WindowsBuildFolder + u'/' + QString::fromLatin1(name) + QStringLiteral(".exe");
}

// Where the tests' own programs find their DLLs: Qt's and the compiler's runtime.
inline QStringList windowsDllFolders() {
  QFile list(WindowsBuildFolder + QStringLiteral("/dll-folders.txt"));
  if (!list.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
