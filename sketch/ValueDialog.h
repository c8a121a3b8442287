// The small dialog that asks for the axis value at a calibration point: one
// line of text, OK and Cancel. A hook answers it instead of a user (tests, or
// a scripted run): with no hook the modal dialog is shown.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace sketch {

// Receives the dialog's title and label; nothing means "cancelled".
using ValueDialogHook = std::function<std::optional<QString>(const QString& title, const QString& label)>;
ValueDialogHook& valueDialogHook();

// The text typed, or nothing when cancelled.
std::optional<QString> askValue(QWidget* parent, const QString& title, const QString& label);

}  // namespace sketch
