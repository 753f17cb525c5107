#pragma once
// Japanese texts for Qt's own widgets and dialogs (context menus, file, print and
// page set-up dialogs, standard buttons), whatever the user's locale: the program
// speaks Japanese throughout.
class QCoreApplication;

namespace zelvar::platform {

// Loads Qt's Japanese catalogs from Qt's translations folder into the application
// (once; later calls do nothing). False when the catalogs are not installed: Qt's
// texts then stay English. Every file dialog also shows its files' sizes, kinds and
// dates in Japanese (the catalogs do not hold those: they follow the user's locale).
bool installQtTranslations(QCoreApplication& app);
// The Japanese columns of the file dialogs alone (installQtTranslations installs them).
void installJapaneseFileDialogs(QCoreApplication& app);

} // namespace zelvar::platform
