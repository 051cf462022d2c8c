/*
 * Turns English texts into the user's language when a catalogue is found. The first comText call
 * has loadCatalogue pass LANG through isSafeLocaleName into a list of candidate paths, and the
 * first of them that opens is parsed. Later calls are only hash lookups that fall back to the
 * English text.
 */
#include "ComTexts.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QHash<QString, QString> loadCatalogue() {
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString lang = qEnvironmentVariable("LANG");
  for (const QString& path : catalogueFilesFor(programDir, lang)) {
    QFile file(path);
    // The first file that opens ends the search, however few entries it has: catalogues are not
    // merged.
    if (file.open(QIODevice::ReadOnly)) return parseCatalogue(file.readAll());
  }
  return {};
}

}  // namespace

QString comText(const char* english) {
  static const QHash<QString, QString> catalogue = loadCatalogue();
  const QString text = QString::fromUtf8(english);
  return catalogue.value(text, text);
}

bool isSafeLocaleName(QStringView lang) {
  if (lang.isEmpty() || lang.startsWith(u'.') || lang.contains(u"..")) return false;
  for (const QChar c : lang) {
    const char16_t u = c.unicode();
    const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                         (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '@' || u == '-';
    if (!allowed) return false;
  }
  return true;
}

QStringList catalogueFilesFor(const QString& programDir, const QString& lang) {
  if (!isSafeLocaleName(lang)) return {};
  QStringList names{lang};
  // "de_DE@euro" has no dot, so it is the second cut that leaves "de_DE".
  const QString noCodeset = lang.section(u'.', 0, 0).section(u'@', 0, 0);
  if (!noCodeset.isEmpty() && !names.contains(noCodeset)) names << noCodeset;
  const QString language = noCodeset.section(u'_', 0, 0);
  if (!language.isEmpty() && !names.contains(language)) names << language;
  QStringList files;
  for (const QString& name : names)
    files << programDir + QStringLiteral("/locale/") + name + QStringLiteral("/comport.txt");
  return files;
}

QHash<QString, QString> parseCatalogue(const QByteArray& contents) {
  QHash<QString, QString> catalogue;
  for (const QString& line : QString::fromUtf8(contents).split(u'\n')) {
    const QString entry = line.endsWith(u'\r') ? line.chopped(1) : line;
    const qsizetype equals = entry.indexOf(u'=');
    // An entry with nothing after the "=" is skipped too, so its English text shows instead of a
    // blank.
    if (entry.startsWith(u'#') || equals <= 0 || equals == entry.size() - 1) continue;
    catalogue.insert(entry.left(equals), entry.mid(equals + 1));
  }
  return catalogue;
}
