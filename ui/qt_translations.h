// Qt's own texts (the buttons and labels of its file and folder dialogs) in the interface language.
#pragma once

namespace kestrum::ui {

// Installs Qt's translations for the user's interface language into the application; true when they
// were found (English needs none). Called once, after the application object exists.
bool LoadQtTranslations();

} // namespace kestrum::ui
