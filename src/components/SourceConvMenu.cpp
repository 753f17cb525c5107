#include "components/SourceConvMenu.h"

#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SourceTemplates.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QMenu>

namespace zelvar::components {

void BuildSourceConvMenu(QMenu* menu, std::function<QString()> selection)
{
    menu->clear();
    QStringList sections;
    {
        TMemIniFile ini(BaseFolder + QStringLiteral("TELO.CPY"));
        ini.ReadSections(sections);
    }
    for (int i = 0; i < sections.size(); ++i) {
        QAction* a = menu->addAction(sections[i]);
        a->setData(i);
        const QString name = sections[i];
        QObject::connect(a, &QAction::triggered, menu, [selection, name] {
            try {
                CopyAsSourceCode(selection ? selection() : QString(), name);
            } catch (const std::exception& e) {
                ShowMsg(QString::fromUtf8(e.what()), 1);
            }
        });
    }
}

} // namespace zelvar::components
