#include "LibraryEditor.h"

#include "EditorCommon.h"

#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include "components/ShellComponents.h"
#include "core/EventLog.h"
#include "core/ObjectDefinitions.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/StatementExec.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zelvar::objecteditors;

namespace zelvar::objecteditors {

namespace {

const QString libraryFilter = QStringLiteral("プログラム (*.EXE)|*.EXE|ダイナミック・リンク・ライブラリ "
                                             "(*.DLL)|*.DLL|共有ライブラリ (*.so)|*.so;*.so.*|"
                                             "すべてのファイル (*.*)|*.*");

// The filter as Qt writes it: "text (patterns)" entries separated by ";;"; the patterns of
// Windows programs also match their lower-case names.
QStringList qtFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int k = 0; k + 1 < parts.size(); k += 2) {
        QString text = parts[k];
        const int open = text.indexOf(QLatin1Char('('));
        if (open > 0) text = text.left(open).trimmed();
        QStringList patterns = parts[k + 1].split(QLatin1Char(';'));
        for (const QString& p : parts[k + 1].split(QLatin1Char(';')))
            if (p.toLower() != p && !patterns.contains(p.toLower())) patterns << p.toLower();
        out << QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' ')));
    }
    return out;
}

std::function<QString(QFileDialog&)>& dialogRunner()
{
    static std::function<QString(QFileDialog&)> run = [](QFileDialog& d) {
        zelvar::components::fitFileDialog(d);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                             : QString();
    };
    return run;
}

} // namespace

std::function<QString(QFileDialog&)> setLibraryFileDialogRunner(std::function<QString(QFileDialog&)> runner)
{
    auto old = dialogRunner();
    dialogRunner() = std::move(runner);
    return old;
}

QStringList buildLibraryStatement(const QString& owner, const QString& name, const QString& path,
                                  bool replace)
{
    return {QStringLiteral("%1 LIBRARY %2")
                .arg(replace ? QStringLiteral("CREATE OR REPLACE") : QStringLiteral("CREATE"),
                     QualifyObjectName(owner, name)),
            QStringLiteral("AS ") + sqlLiteral(path)};
}

void registerLibraryEditor()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmCreateLibrary>();
    cls.keysOf = [](QWidget* w) { return zelvar::shell::subClassFormKeys(w); };
    cls.create = [](const zelvar::shell::WindowArgs& a) -> QWidget* {
        return new TfrmCreateLibrary(a.owner, a.objectOwner, a.objectName, a.mode);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCreateLibrary"), std::move(cls));
}

} // namespace zelvar::objecteditors

TfrmCreateLibrary::TfrmCreateLibrary(QWidget* owner, const QString& objectOwner, const QString& objectName,
                                     const QString& mode)
    : TfrmSubClassMDIForm(owner, objectOwner, objectName, 20, mode)
{
    setObjectName(QStringLiteral("frmCreateLibrary"));
    EditorToolBar bar = buildEditorToolBar(this);
    btnCompile = bar.btnCompile;
    btnSql = bar.btnSql;
    btnGrant = addToolBarButton(bar, QStringLiteral("btnGrant"), QStringLiteral("権限の付与(&G)..."),
                                QStringLiteral("オブジェクト権限の付与"));
    zelvar::shell::bindCommandTargets(btnGrant, {QStringLiteral("TfrmGrantObject")});

    auto* panel = new QWidget(ClientPanel);
    panel->setObjectName(QStringLiteral("pnlInput"));
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("外部プログラム名："), panel), 0, 0);
    InpProgram = new QLineEdit(panel);
    InpProgram->setObjectName(QStringLiteral("InpProgram"));
    InpProgram->setMinimumWidth(320);
    grid->addWidget(InpProgram, 0, 1);
    btnFolderDialog4 = new QPushButton(QStringLiteral("参照... "), panel);
    btnFolderDialog4->setObjectName(QStringLiteral("btnFolderDialog4"));
    grid->addWidget(btnFolderDialog4, 0, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    bar.body->addWidget(panel, 1);

    connect(InpProgram, &QLineEdit::textChanged, this, [this] {
        FSaved = false;
        UpdateCommandStates();
    });
    connect(InpOwnerName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    connect(InpObjectName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    connect(InpObjectName, &QLineEdit::textChanged, this, [this] { UpdateCommandStates(); });
    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnSql, &QPushButton::clicked, this, [this] { btnSqlClick(); });
    connect(btnFolderDialog4, &QPushButton::clicked, this, [this] { btnFolderDialog4Click(); });
    connect(btnGrant, &QPushButton::clicked, this, [this] {
        runObjectDialog(QStringLiteral("TfrmGrantObject"), this, FOwnerName, FObjectName, 20);
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 34);
    });
    FormCreate();
    resize(560, 160);
    show();
}

void TfrmCreateLibrary::showEvent(QShowEvent* event)
{
    TfrmSubClassMDIForm::showEvent(event);
    if (FSetUp) return;
    FSetUp = true;
    SetUpForMode();
}

void TfrmCreateLibrary::SetUpForMode()
{
    if (FMode == QLatin1String("N")) {
        InpOwnerName->setText(FOwnerName);
        InpOwnerName->setEnabled(true);
        InpObjectName->setEnabled(true);
        UpdateCommandStates();
        InpObjectName->setFocus();
    } else {
        LoadFromDictionary();
        if (FMode == QLatin1String("C"))
            InpObjectName->setFocus();
        else
            InpProgram->setFocus();
    }
    if (ReadOnlyLogon) {
        InpOwnerName->setEnabled(false);
        InpObjectName->setEnabled(false);
    }
}

void TfrmCreateLibrary::LoadFromDictionary()
{
    if (!GetLibraryFileSpec(FOwnerName, FObjectName)) {
        UpdateCommandStates();
        return;
    }
    FLoaded = LibraryDefinition.FileSpec;
    const QSignalBlocker block(InpProgram);
    InpOwnerName->setText(FOwnerName);
    const bool edit = FMode == QLatin1String("E");
    InpOwnerName->setEnabled(!edit);
    InpObjectName->setEnabled(!edit);
    InpObjectName->setText(edit ? FObjectName : QString());
    InpProgram->setText(FLoaded);
    UpdateCommandStates();
}

void TfrmCreateLibrary::ObjectEditExit()
{
    if (FMode == QLatin1String("E")) return;
    FSaved = false;
    setWindowTitle(QStringLiteral("新規ライブラリ - %1.%2").arg(InpOwnerName->text(), InpObjectName->text()));
    InpOwnerName->setText(FOwnerName);
    InpOwnerName->setEnabled(true);
    InpObjectName->setEnabled(true);
    UpdateCommandStates();
}

bool TfrmCreateLibrary::IsChanged() const
{
    if (FMode != QLatin1String("E"))
        return !InpOwnerName->text().isEmpty() && !InpObjectName->text().isEmpty() &&
               !InpProgram->text().isEmpty();
    return InpProgram->text() != FLoaded;
}

void TfrmCreateLibrary::UpdateCommandStates()
{
    const bool edit = FMode == QLatin1String("E");
    btnCompile->setEnabled(!ReadOnlyLogon && IsChanged());
    zelvar::shell::setCommandEnabled(btnSql, edit || !InpProgram->text().isEmpty());
    zelvar::shell::setCommandEnabled(btnGrant, !ReadOnlyLogon && edit && !btnCompile->isEnabled());
}

bool TfrmCreateLibrary::CheckValues()
{
    if (InpObjectName->text().isEmpty()) {
        ShowMsg(QStringLiteral("%1名が指定されていません！").arg(QStringLiteral("ライブラリ")), 2);
        InpObjectName->setFocus();
        return false;
    }
    if (InpProgram->text().isEmpty()) {
        ShowMsg(QStringLiteral("外部プログラム名が指定されていません！"), 2);
        InpProgram->setFocus();
        return false;
    }
    return true;
}

bool TfrmCreateLibrary::btnCompileClick()
{
    if (!CheckValues()) return false;
    if (refuseReadOnlyLogon()) return false;
    FOwnerName = InpOwnerName->text();
    FObjectName = InpObjectName->text();
    const bool edit = FMode == QLatin1String("E");
    const QString tag = edit ? QStringLiteral("CREATE OR REPLACE LIBRARY") : QStringLiteral("CREATE LIBRARY");
    const QString resultText =
        QStringLiteral("%1 (%2) を%3")
            .arg(QStringLiteral("ライブラリ"), FObjectName,
                 edit ? QStringLiteral("変更しました") : QStringLiteral("作成しました"));
    FStatementList = buildLibraryStatement(FOwnerName, FObjectName, InpProgram->text(), edit);
    if (!ExecuteStatements(FStatementList, tag, 2)) return false;
    reportCompiled(this, tag, resultText);
    if (!edit && frmMain) frmMain->UnregisterTaskBarItem(this);
    FMode = QStringLiteral("E");
    zelvar::shell::refreshObjectListWhenNewest();
    SetUpForMode();
    FSaved = true;
    return true;
}

void TfrmCreateLibrary::btnSqlClick()
{
    if (!CheckValues()) return;
    QStringList lines = buildLibraryStatement(InpOwnerName->text(), InpObjectName->text(), InpProgram->text(),
                                              FMode == QLatin1String("E"));
    lines << QStringLiteral("/");
    if (frmMain) frmMain->ShowScriptDialog(InpOwnerName->text(), InpObjectName->text(), 20, lines);
}

void TfrmCreateLibrary::btnFolderDialog4Click()
{
    const QString path = InpProgram->text();
    QFileDialog dialog(this, QStringLiteral("外部プログラムの指定"), ExtractFileDirOrBase(path));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = qtFilters(libraryFilter);
    dialog.setNameFilters(filters);
    const int index = GetFilterIndexOfFile(path, libraryFilter);
    if (index >= 1 && index <= filters.size()) dialog.selectNameFilter(filters[index - 1]);
    dialog.selectFile(ExtractFileNameOrEmpty(path));
    const QString chosen = dialogRunner()(dialog);
    if (!chosen.isEmpty()) {
        if (QFileInfo::exists(chosen))
            InpProgram->setText(chosen);
        else
            ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(QFileInfo(chosen).fileName()),
                    2);
    }
    InpProgram->setFocus();
    InpProgram->selectAll();
}

bool TfrmCreateLibrary::CloseQuery()
{
    if (ReadOnlyLogon || !btnCompile->isEnabled() || FSaved) return true;
    return askCloseCompile(
        this, [this] { return btnCompileClick(); }, FSaved);
}

void TfrmCreateLibrary::closeEvent(QCloseEvent* event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    TfrmSubClassMDIForm::closeEvent(event);
}
