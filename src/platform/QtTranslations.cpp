#include "QtTranslations.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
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

// The file list of a file dialog with its size, kind and date columns in Japanese: the
// file system model writes them in the user's locale ("771 bytes", "SQL code",
// "18 Dec 2026").
class JapaneseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        switch (index.column()) {
        case 1:
            if (info.isDir()) return QString();
            return info.size() < 1024 ? QStringLiteral("%1 バイト").arg(info.size())
                                      : japanese.formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat);
        case 2:
            if (info.isFile()) return kindOf(info);
            return QIdentityProxyModel::data(index, role);
        default:
            return japanese.toString(files->lastModified(source), QStringLiteral("yyyy/MM/dd HH:mm"));
        }
    }

private:
    // The kind of a file in Japanese, as the MIME database names it for that language.
    static QString kindOf(const QFileInfo& info)
    {
        static QHash<QString, QString> kinds;
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        auto it = kinds.constFind(type.name());
        if (it != kinds.constEnd()) return *it;
        // The database answers in the default locale's language.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        QString kind = type.comment();
        QLocale::setDefault(previous);
        if (kind.isEmpty()) kind = type.name();
        kinds.insert(type.name(), kind);
        return kind;
    }
};

// Gives each file dialog the Japanese columns when it is first shown.
class FileDialogWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched);
                dialog && !dialog->property("zelvarJapaneseColumns").toBool()) {
                dialog->setProperty("zelvarJapaneseColumns", true);
                dialog->setProxyModel(new JapaneseFileColumns(dialog));
                fitTexts(dialog);
                // Again once the dialog's views are settled and whenever a folder's files are
                // listed (the dialog may set its columns from its saved state then).
                QTimer::singleShot(0, dialog, [dialog] { fitTexts(dialog); });
                if (auto* files = dialog->findChild<QFileSystemModel*>())
                    connect(files, &QFileSystemModel::directoryLoaded, dialog, [dialog] { fitTexts(dialog); });
            }
        return false;
    }

private:
    // The columns and the places list wide enough for their Japanese texts.
    static void fitTexts(QFileDialog* dialog)
    {
        if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            const QFontMetrics fm = view->fontMetrics();
            const int pad = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin) + 16;
            const QString widest[] = {QString(), QStringLiteral("1023 バイト"), QStringLiteral("SQL コード ファイル"),
                                      QStringLiteral("2026/12/31 23:59")};
            // No column narrower than the widest of these texts, whatever sizes the dialog
            // restores from its saved state.
            int least = 0;
            for (int column = 1; column < 4; ++column)
                least = std::max(least, fm.horizontalAdvance(widest[column]) + pad);
            view->header()->setMinimumSectionSize(least);
            for (int column = 1; column < 4; ++column)
                if (view->header()->sectionSize(column) < least) view->header()->resizeSection(column, least);
        }
        auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
        auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
        if (places && splitter && splitter->count() == 2) {
            const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8;
            const QList<int> sizes = splitter->sizes();
            if (sizes.size() == 2 && sizes[0] < wanted && sizes[1] > wanted)
                splitter->setSizes({wanted, sizes[0] + sizes[1] - wanted});
        }
    }
};

} // namespace

void installJapaneseFileDialogs(QCoreApplication& app)
{
    const QString name = QStringLiteral("zelvarFileDialogWatcher");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* watcher = new FileDialogWatcher(&app);
    watcher->setObjectName(name);
    app.installEventFilter(watcher);
}

bool installQtTranslations(QCoreApplication& app)
{
    installJapaneseFileDialogs(app);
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
