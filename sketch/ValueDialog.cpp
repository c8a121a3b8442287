/*
 * Gets one line of text from the hook when one is set, otherwise from a modal dialog that blocks
 * until closed.
 */
#include "sketch/ValueDialog.h"

#include <QInputDialog>

namespace sketch {

ValueDialogHook& valueDialogHook()
{
    // Built on first call, so it is ready even during static initialisation.
    static ValueDialogHook hook;
    return hook;
}

std::optional<QString> askValue(QWidget* parent, const QString& title, const QString& label)
{
    if (valueDialogHook())
        return valueDialogHook()(title, label);
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ValueDialog"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

}  // namespace sketch
