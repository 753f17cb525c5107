// The TKPROF wizard (placeholder while it is built).
#include <QWidget>

void ShowTraceWizard(QWidget*, int, int) {}
