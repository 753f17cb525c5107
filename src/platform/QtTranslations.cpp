#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zelvar::platform {

namespace {

// The text editor's context menu (context "QsciScintilla") has no Japanese catalog;
// its entries are the same texts as Qt's own text-edit menu, so that catalog answers.
class EditorMenuTranslator : public QTranslator {
public:
    EditorMenuTranslator(const QTranslator& qt, QObject* parent) : QTranslator(parent), qt_(qt) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QsciScintilla") != 0) return {};
        return qt_.translate("QWidgetTextControl", sourceText, disambiguation, n);
    }

private:
    const QTranslator& qt_;
};

} // namespace

bool installQtTranslations(QCoreApplication& app)
{
    const QString name = QStringLiteral("zelvarQtCatalog");
    if (app.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return true;
    auto* catalog = new QTranslator(&app);
    catalog->setObjectName(name);
    // qt_ja pulls in the catalogs of every installed Qt module (qtbase, ...).
    if (!catalog->load(QStringLiteral("qt_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalog;
        return false;
    }
    QCoreApplication::installTranslator(catalog);
    QCoreApplication::installTranslator(new EditorMenuTranslator(*catalog, &app));
    return true;
}

} // namespace zelvar::platform
