#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

// The pack's translation: a catalogue "locale/<LANG>/comport.txt" beside the program, lines of
// "English text=translation". Without one (none is shipped) the English text stands.

// The text in the catalogue of this run, loaded once on first use.
QString comText(const char* english);

// A value of LANG that can only name a folder inside "locale": letters, digits and "_.@-",
// not starting with "." and without "..".
bool isSafeLocaleName(QStringView lang);

// The catalogue files to try for lang, most specific first ("pl_PL.UTF-8", "pl_PL", "pl");
// none when lang is not safe.
QStringList catalogueFilesFor(const QString& programDir, const QString& lang);

QHash<QString, QString> parseCatalogue(const QByteArray& contents);
