// Qt's own texts (file dialogs, message boxes' buttons, the print dialog) in
// the interface's language.
#pragma once

namespace ui {

// Installs Qt's Russian translation while russian holds, and removes it
// again otherwise; calling it twice with the same value changes nothing.
// Without the translation files the standard dialogs simply stay English.
void useQtTranslations(bool russian);
// Whether the last call asked for Russian (the file dialogs follow it).
bool qtTranslationsRussian();

}  // namespace ui
