#pragma once
// Japanese texts for Qt's own widgets and dialogs (context menus, file, print and
// page set-up dialogs, standard buttons), whatever the user's locale: the program
// speaks Japanese throughout.
class QCoreApplication;

namespace zelvar::platform {

// Loads Qt's Japanese catalogs from Qt's translations folder into the application
// (once; later calls do nothing). False when the catalogs are not installed: Qt's
// texts then stay English.
bool installQtTranslations(QCoreApplication& app);

} // namespace zelvar::platform
