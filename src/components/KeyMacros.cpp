#include "components/KeyMacros.h"

#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "platform/TextFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace zelvar::components;

TfrmMacro::TfrmMacro(QWidget* owner, int mode) : QDialog(owner), FMode(mode)
{
    setObjectName(QStringLiteral("frmMacro"));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    lblMacroName = new QLabel(QStringLiteral("マクロ名(&M)："), this);
    InpMacroName = new QLineEdit(this);
    InpMacroName->setObjectName(QStringLiteral("InpMacroName"));
    lblMacroName->setBuddy(InpMacroName);
    row->addWidget(lblMacroName);
    row->addWidget(InpMacroName, 1);
    root->addLayout(row);
    lbxMacro = new QListWidget(this);
    lbxMacro->setObjectName(QStringLiteral("lbxMacro"));
    lbxMacro->setSortingEnabled(true);
    root->addWidget(lbxMacro, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCANCEL->setObjectName(QStringLiteral("btnCANCEL"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCANCEL);
    root->addLayout(buttons);
    resize(300, 260);
    connect(lbxMacro, &QListWidget::itemClicked, this, [this] { lbxMacroClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void TfrmMacro::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmMacro::FormShow()
{
    setWindowTitle(FMode == 1 ? QStringLiteral("マクロの読込み") : QStringLiteral("マクロの保存"));
    ListMacroFiles();
    if (lbxMacro->count() > 0) InpMacroName->setText(lbxMacro->item(0)->text());
}

void TfrmMacro::ListMacroFiles()
{
    lbxMacro->clear();
    const QDir dir(macroFolderPath());
    if (!dir.exists()) return;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(QLatin1Char('.'))) continue;
        if (!name.endsWith(QLatin1String(".MAC"), Qt::CaseInsensitive)) continue;
        lbxMacro->addItem(name);
    }
}

void TfrmMacro::lbxMacroClick()
{
    if (QListWidgetItem* i = lbxMacro->currentItem()) InpMacroName->setText(i->text());
}

bool TfrmMacro::FormCloseQuery()
{
    const QString name = InpMacroName->text();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (name.isEmpty() || (dot >= 0 && name.mid(dot + 1) != QLatin1String("MAC"))) {
        ShowMsg(QStringLiteral("マクロ名が不正です！"), 2);
        InpMacroName->setFocus();
        return false;
    }
    if (dot < 0) InpMacroName->setText(name + QStringLiteral(".MAC"));
    return true;
}

void TfrmMacro::btnOKClick()
{
    if (!FormCloseQuery()) return;
    setProperty("ModalResult", mrOk);
    accept();
}

namespace zelvar::components {

QString macroFolderPath()
{
    return IncludeBackslash(OptMacroFolder);
}

void playEditorMacro(TEditorEx* view)
{
    if (view->MacroRecording() || view->MacroText().isEmpty()) return;
    view->beginUndoAction();
    view->PlayMacro();
    view->endUndoAction();
}

bool saveEditorMacro(QWidget* owner, TEditorEx* view)
{
    TfrmMacro dialog(owner, 2);
    if (runModal(dialog) != mrOk) return false;
    const QString path = macroFolderPath() + dialog.InpMacroName->text();
    // Written beside the old file and renamed into place: a failed write keeps the old macro.
    try {
        zelvar::platform::saveFileBytes(path, view->MacroText().toUtf8());
    } catch (const zelvar::platform::EInOutError&) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ に書き込めません。").arg(path), 1);
        return false;
    }
    return true;
}

bool loadEditorMacro(QWidget* owner, TEditorEx* view)
{
    TfrmMacro dialog(owner, 1);
    if (runModal(dialog) != mrOk) return false;
    const QString path = macroFolderPath() + dialog.InpMacroName->text();
    // Far more than any recording gives: a larger file (or one that never ends) is no macro
    // and is not read whole.
    constexpr qint64 kMaxMacroFileBytes = 4 << 20;
    QFile file(path);
    QByteArray bytes;
    if (zelvar::platform::openRegularFile(file)) bytes = file.read(kMaxMacroFileBytes + 1);
    if (!file.isOpen() || bytes.size() > kMaxMacroFileBytes ||
        !view->SetMacroText(QString::fromUtf8(bytes))) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、読み込めません。").arg(path), 1);
        return false;
    }
    return true;
}

QMenu* buildMacroMenu(QWidget* window, QMenu* popup, MacroMenuHandlers handlers)
{
    QMenu* macro = popup->addMenu(QStringLiteral("マクロ"));
    macro->setObjectName(QStringLiteral("Macro1"));
    macro->menuAction()->setObjectName(QStringLiteral("Macro1"));
    const auto add = [macro](const char* name, const QString& text, std::function<void()> run) {
        QAction* a = macro->addAction(text);
        a->setObjectName(QLatin1String(name));
        QObject::connect(a, &QAction::triggered, macro, [run = std::move(run)] {
            if (run) run();
        });
        return a;
    };
    QAction* rec = add("BeginRec1", QStringLiteral("キー操作の記録開始(&R)"), handlers.record);
    rec->setCheckable(true);
    rec->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    QAction* play = add("Execute1", QStringLiteral("キー操作の再生"), handlers.play);
    play->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    add("SaveToFile1", QStringLiteral("キー操作の保存..."), handlers.save);
    add("LoadFromFile1", QStringLiteral("キー操作の読込み..."), handlers.load);
    // The menu shows the two keys; the window's own actions take them anywhere in it.
    for (QAction* a : {rec, play})
        a->setShortcutContext(Qt::WidgetShortcut);
    const auto key = [window](const QKeySequence& keys, std::function<void()> run) {
        auto* a = new QAction(window);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(a, &QAction::triggered, window, [run = std::move(run)] {
            if (run) run();
        });
        window->addAction(a);
    };
    key(QKeySequence(Qt::SHIFT | Qt::Key_F1), handlers.record);
    key(QKeySequence(Qt::SHIFT | Qt::Key_F2), handlers.play);
    return macro;
}

void updateMacroMenu(QMenu* macro, bool recording, bool held)
{
    if (!macro) return;
    const bool shown = macro->menuAction()->isVisible();
    auto* rec = macro->findChild<QAction*>(QStringLiteral("BeginRec1"));
    rec->setChecked(recording);
    rec->setText(recording ? QStringLiteral("キー操作の記録終了(&R)")
                           : QStringLiteral("キー操作の記録開始(&R)"));
    rec->setToolTip(recording ? QStringLiteral("キー操作の記録終了") : QStringLiteral("キー操作の記録開始"));
    macro->findChild<QAction*>(QStringLiteral("Execute1"))->setEnabled(shown && !recording && held);
    macro->findChild<QAction*>(QStringLiteral("SaveToFile1"))->setEnabled(shown && !recording && held);
    macro->findChild<QAction*>(QStringLiteral("LoadFromFile1"))->setEnabled(shown && !recording);
}

} // namespace zelvar::components
