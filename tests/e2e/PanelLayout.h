#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <map>

// Where the panel's controls lie, in its client area.
inline QRect controlRect(const QString& name) {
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

// A point of the screen away from every window of the program, where the pointer rests so that no
// button shows its hover face.
inline const QPoint Parking(1010, 750);

// xdotool's words for moving the pointer to a point of the screen.
inline QStringList moveTo(const QPoint& point) {
  return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}

// A frame as a session shows it ("00 00 00 00 00 FF 00 00"), with the given slots on.
inline QString frameWith(std::initializer_list<int> on = {}) {
  QByteArray frame(8, '\0');
  for (const int slot : on) frame[slot] = char(0xFF);
  return QString::fromLatin1(frame.toHex(' ').toUpper());
}
