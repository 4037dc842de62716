// A window title shown exactly as given: Qt reads "[*]" in a title as the place of its modified
// marker and drops it, and shows "[*][*]" as "[*]", so every "[*]" of a name is doubled.
#pragma once

#include <QString>
#include <QWidget>

namespace sablewren {

inline void SetTitleAsItIs(QWidget& window, QString title) {
  window.setWindowTitle(title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

}  // namespace sablewren
