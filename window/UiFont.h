// The font of the analysis program's windows: Tahoma 8 pt where it exists;
// otherwise a narrow sans serif about as wide, so that the texts of both
// interface languages fit the controls laid out for Tahoma.
#pragma once

#include <QFont>
#include <QFontDatabase>

namespace ui {

inline QFont interfaceFont()
{
    static const bool hasTahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"));
    return hasTahoma ? QFont(QStringLiteral("Tahoma"), 8) : QFont(QStringLiteral("DejaVu Sans Condensed"), 7);
}

}  // namespace ui
