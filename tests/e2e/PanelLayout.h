#pragma once

#include <QRect>
#include <QString>

#include <map>

// Where the panel's controls lie, in its client area.
inline QRect ControlRect(const QString& name) {
  static const std::map<QString, QRect> controls{
      {QStringLiteral("KKl1"), {8, 48, 97, 25}},
      {QStringLiteral("KKl2"), {8, 88, 97, 25}},
      {QStringLiteral("KKl3"), {64, 152, 57, 49}},
      {QStringLiteral("KKl4"), {64, 248, 57, 49}},
      {QStringLiteral("KKl6"), {8, 200, 57, 49}},
      {QStringLiteral("KKl8"), {120, 200, 57, 49}},
      {QStringLiteral("ComLed1"), {104, 48, 17, 17}},
      {QStringLiteral("ComLed2"), {104, 88, 20, 20}},
      {QStringLiteral("KlWyl"), {136, 48, 73, 65}},
      {QStringLiteral("Ustawienia"), {136, 120, 73, 25}},
      {QStringLiteral("Informacja"), {136, 152, 73, 25}},
      {QStringLiteral("Koniec"), {136, 272, 73, 25}},
  };
  return controls.at(name);
}
