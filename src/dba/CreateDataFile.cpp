// The data file dialog.
#include "dba/CreateDataFile.h"

#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectLookups.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "core/StorageAdmin.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace zelvar::dba;

using namespace zelvar::core;

namespace {

// The box has no entry for bytes: no selection stands for them, as unitOf and setUnit expect. A
// new box starts on MB, since adding items selects the first.
QComboBox* unitBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
    return box;
}

TNumberEdit* numberEdit(QWidget* parent, const char* name)
{
    auto* edit = new TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(120);
    return edit;
}

// The unit box's text, empty when nothing is chosen (bytes).
QString unitOf(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

// The text must match an entry exactly, including its case.
void setUnit(QComboBox* box, const QString& unit)
{
    box->setCurrentIndex(box->findText(unit)); // -1 (no choice) for bytes
}

} // namespace

// Builds the controls, fills the tablespace list and connects the signals last, so that setting
// the first values triggers no handler. What depends on the mode or the file is left to FormShow,
// which runs when the dialog is first shown.
TfrmCreateDataFile::TfrmCreateDataFile(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCreateDataFile"));
    setWindowTitle(QStringLiteral("データファイルを追加 -"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    auto* lblFile = new QLabel(QStringLiteral("ファイル名(&F)："), this);
    InpFileName = new QLineEdit(this);
    InpFileName->setObjectName(QStringLiteral("InpFileName"));
    InpFileName->setMinimumWidth(380);
    lblFile->setBuddy(InpFileName);
    auto* lblTs = new QLabel(QStringLiteral("表領域(&T)："), this);
    cmbTableSpace = new QComboBox(this);
    cmbTableSpace->setObjectName(QStringLiteral("cmbTableSpace"));
    cmbTableSpace->setMaxVisibleItems(20);
    lblTs->setBuddy(cmbTableSpace);
    top->addWidget(lblFile, 0, 0);
    top->addWidget(InpFileName, 0, 1);
    top->addWidget(lblTs, 1, 0);
    top->addWidget(cmbTableSpace, 1, 1);
    layout->addLayout(top);

    rgOnline = new QGroupBox(QStringLiteral(" 状態(&L) "), this);
    rgOnline->setObjectName(QStringLiteral("rgOnline"));
    auto* stateRow = new QHBoxLayout(rgOnline);
    rgOnline0 = new QRadioButton(QStringLiteral("オンライン"), rgOnline);
    rgOnline1 = new QRadioButton(QStringLiteral("オフライン"), rgOnline);
    rgOnline0->setChecked(true);
    stateRow->addWidget(rgOnline0);
    stateRow->addWidget(rgOnline1);
    stateRow->addStretch(1);
    layout->addWidget(rgOnline);

    gbxSize = new QGroupBox(QStringLiteral(" サイズ "), this);
    auto* sizeGrid = new QGridLayout(gbxSize);
    InpBYTES = numberEdit(gbxSize, "InpBYTES");
    InpBYTES->SetValue(5);
    cmbBytes = unitBox(gbxSize, "cmbBytes");
    cbReuse = new QCheckBox(QStringLiteral("既存ファイルを再利用する(&R)"), gbxSize);
    cbReuse->setObjectName(QStringLiteral("cbReuse"));
    lblReuse = new QLabel(QStringLiteral("※ファイルの内容は､失われますので注意してください！"), gbxSize);
    lblReuse->setObjectName(QStringLiteral("lblReuse"));
    lblReuse->setStyleSheet(QStringLiteral("color: red"));
    lblReuse->hide();
    sizeGrid->addWidget(InpBYTES, 0, 0);
    sizeGrid->addWidget(cmbBytes, 0, 1);
    sizeGrid->addWidget(cbReuse, 0, 2);
    sizeGrid->addWidget(lblReuse, 1, 0, 1, 3);
    sizeGrid->setColumnStretch(3, 1);
    layout->addWidget(gbxSize);

    cbAutoExtend = new QCheckBox(QStringLiteral("自動拡張を有効とする(&E)"), this);
    cbAutoExtend->setObjectName(QStringLiteral("cbAutoExtend"));
    layout->addWidget(cbAutoExtend);
    gbxNext = new QGroupBox(this);
    gbxNext->setObjectName(QStringLiteral("gbxNext"));
    auto* nextGrid = new QGridLayout(gbxNext);
    lblNEXT = new QLabel(QStringLiteral("増分値(&N)："), gbxNext);
    InpNEXT = numberEdit(gbxNext, "InpNEXT");
    cmbNext = unitBox(gbxNext, "cmbNext");
    lblNEXT->setBuddy(InpNEXT);
    nextGrid->addWidget(lblNEXT, 0, 0);
    nextGrid->addWidget(InpNEXT, 0, 1);
    nextGrid->addWidget(cmbNext, 0, 2);
    gbxMax = new QGroupBox(QStringLiteral(" 最大値 "), gbxNext);
    gbxMax->setObjectName(QStringLiteral("gbxMax"));
    auto* maxGrid = new QGridLayout(gbxMax);
    rbUnlimited = new QRadioButton(QStringLiteral("無制限(&U)"), gbxMax);
    rbUnlimited->setObjectName(QStringLiteral("rbUnlimited"));
    rbValue = new QRadioButton(QStringLiteral("値(&V)："), gbxMax);
    rbValue->setObjectName(QStringLiteral("rbValue"));
    InpMAXEXTENTS = numberEdit(gbxMax, "InpMAXEXTENTS");
    cmbMaxExtents = unitBox(gbxMax, "cmbMaxExtents");
    maxGrid->addWidget(rbUnlimited, 0, 0);
    maxGrid->addWidget(rbValue, 1, 0);
    maxGrid->addWidget(InpMAXEXTENTS, 1, 1);
    maxGrid->addWidget(cmbMaxExtents, 1, 2);
    nextGrid->addWidget(gbxMax, 1, 0, 1, 4);
    nextGrid->setColumnStretch(3, 1);
    layout->addWidget(gbxNext);

    auto* buttons = new QHBoxLayout;
    btnSQL = new QPushButton(QStringLiteral("ＳＱＬ表示(&S)..."), this);
    btnSQL->setObjectName(QStringLiteral("btnSQL"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnAPPLY = new QPushButton(QStringLiteral("適用(&A)"), this);
    btnAPPLY->setObjectName(QStringLiteral("btnAPPLY"));
    // The state of this button doubles as the mark for unsaved changes: OK, the SQL display and
    // closing the dialog all look at it.
    btnAPPLY->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnSQL);
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnAPPLY, btnClose, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // the tablespaces a data file can be added to
    QStringList names;
    if (GetTablespaceNames(names, true)) cmbTableSpace->addItems(names);

    // Shared by the edits and combo boxes. Text edits signal changes made by code as well, which
    // is why UpdateApplyButton does nothing while FLoading is set.
    auto changed = [this] { UpdateApplyButton(); };
    connect(InpFileName, &QLineEdit::textChanged, this, changed);
    for (TNumberEdit* e : {InpBYTES, InpNEXT, InpMAXEXTENTS})
        connect(e, &QLineEdit::textChanged, this, changed);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so loading
    // values does not fire it.
    for (QComboBox* b : {cmbTableSpace, cmbBytes, cmbNext, cmbMaxExtents})
        connect(b, QOverload<int>::of(&QComboBox::activated), this, changed);
    // A click is likewise not signalled by setChecked; FormShow has to call
    // UpdateAutoExtendControls itself after filling the radio buttons.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{rgOnline0, rgOnline1, rbUnlimited, rbValue})
        connect(b, &QAbstractButton::clicked, this, [this] {
            UpdateAutoExtendControls();
            UpdateApplyButton();
        });
    // Unlike a click, toggled also fires when setValues changes the box.
    connect(cbAutoExtend, &QCheckBox::toggled, this, [this] {
        UpdateAutoExtendControls();
        UpdateApplyButton();
    });
    // Shows the warning that the file's contents will be lost just while reuse is chosen.
    connect(cbReuse, &QCheckBox::toggled, this, [this](bool on) {
        lblReuse->setVisible(on);
        UpdateApplyButton();
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAPPLY, &QPushButton::clicked, this, [this] { btnAPPLYClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnSQL, &QPushButton::clicked, this, [this] { btnSQLClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 106);
    });
}

void TfrmCreateDataFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can receive several show events. Loading at the first one alone keeps later ones
    // from overwriting what the user has typed.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Fills the controls from one record. Tablespace and reuse are not among them; the caller selects
// the tablespace itself. Checking one radio button clears its neighbour, so setting the chosen one
// is enough.
void TfrmCreateDataFile::setValues(const DataFileValues& v)
{
    InpFileName->setText(v.file);
    InpBYTES->SetValue(double(v.size));
    setUnit(cmbBytes, v.sizeUnit);
    (v.state == 1 ? rgOnline1 : rgOnline0)->setChecked(true);
    cbAutoExtend->setChecked(v.autoExtend);
    InpNEXT->SetValue(double(v.next));
    setUnit(cmbNext, v.nextUnit);
    (v.unlimited ? rbUnlimited : rbValue)->setChecked(true);
    InpMAXEXTENTS->SetValue(double(v.max));
    setUnit(cmbMaxExtents, v.maxUnit);
}

// Loads the dialog for its mode: "N" starts with an empty definition, "C" copies the values of
// FFileName for a new file, and the remaining case edits that file. FLoaded becomes the state that
// later changes are measured against. btnAPPLYClick runs it again after a successful change, so it
// has to set up the controls for the new mode completely.
void TfrmCreateDataFile::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps the signals raised by filling the controls from switching the Apply button on half way
    // through.
    FLoading = true;
    // 0 means not known yet; for an existing file the size is then fetched through the tablespace
    // named in its definition.
    FBlockSize = FTablespaceName.isEmpty() ? 0 : GetTablespaceBlockSize(FTablespaceName);
    QString extension, folder;
    GetDefaultDatafileLocation(extension, folder);
    // Reset first, so that a definition that cannot be read leaves default values to compare with
    // and not those of an earlier load.
    FLoaded = DataFileValues();
    if (FMode == QLatin1String("N")) {
        setWindowTitle(QStringLiteral("新規データファイル"));
        rgOnline->hide();
        DataFileValues v;
        v.file = folder + extension;
        v.sizeUnit = v.nextUnit = v.maxUnit = QStringLiteral("MB");
        setValues(v);
        // Puts the cursor between folder and extension, where the name is to be typed: after a
        // folder of 5 characters it stands at 5.
        InpFileName->setCursorPosition(int(folder.size()));
        cmbTableSpace->setCurrentIndex(FTablespaceName.isEmpty() ? 0
                                                                 : cmbTableSpace->findText(FTablespaceName));
        FLoaded.file.clear();
    } else {
        TDataFileDefInfo def;
        if (GetDatafileDefinition(FFileName, def)) {
            if (FBlockSize == 0) FBlockSize = GetTablespaceBlockSize(def.TablespaceName);
            // Needs the block size, so the lookup above has to come first.
            FLoaded = DataFileValuesOf(def, FBlockSize);
            setValues(FLoaded);
            cmbTableSpace->setCurrentIndex(cmbTableSpace->findText(def.TablespaceName));
            lblReuse->hide();
        }
        if (FMode == QLatin1String("C")) {
            setWindowTitle(QStringLiteral("新規データファイル"));
            const QString source = FLoaded.file;
            const qsizetype dot = source.lastIndexOf(QLatin1Char('.'));
            // A dot counts as the start of an extension just when it lies behind the folder. In
            // /u01/app.d/data the last dot is at 8, inside the folder, so the extension is empty.
            // With neither dot nor folder the test is -1 > -1, which is false as well.
            const QString ext = dot > ServerFolderOf(source).size() - 1 ? source.mid(dot) : QString();
            InpFileName->setText(ServerFolderOf(source) + ext);
            // Four characters from the end is the place before an extension such as .dbf:
            // /u01/.dbf has 9 characters and the cursor goes to 5. The lower limit of 0 covers
            // shorter texts.
            InpFileName->setCursorPosition(std::max(0, int(InpFileName->text().size()) - 4));
            cmbTableSpace->setEnabled(true);
            rgOnline->hide();
            cbReuse->show();
            // The copied values stay as the state to compare with, but without the name, because
            // the new file does not exist yet.
            FLoaded.file.clear();
        } else {
            setWindowTitle(QStringLiteral("データファイルの編集 - %1").arg(FFileName));
            // An existing file keeps its name and tablespace here, so both are shown but locked.
            // Reuse concerns creating a file and is hidden, which also makes Values() ignore it.
            InpFileName->setEnabled(false);
            cmbTableSpace->setEnabled(false);
            rgOnline->show();
            cbReuse->hide();
        }
    }
    FLoading = false;
    // Called after loading because the radio buttons raise no click when set by code, and the box
    // raises no toggle when its state stays the same.
    UpdateAutoExtendControls();
    // Freshly loaded values count as unchanged. This has to be set directly, as UpdateApplyButton
    // was held back during loading.
    btnAPPLY->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

// The maximum can be typed just when automatic extension is on and the value button is chosen;
// with the unlimited button chosen its edit and unit stay disabled although the rest of the group
// is enabled.
void TfrmCreateDataFile::UpdateAutoExtendControls()
{
    const bool on = cbAutoExtend->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblNEXT, InpNEXT, cmbNext, gbxMax, rbUnlimited, rbValue})
        w->setEnabled(on);
    InpMAXEXTENTS->setEnabled(on && rbValue->isChecked());
    cmbMaxExtents->setEnabled(on && rbValue->isChecked());
}

// Collects the controls into the record that the script builders and the change test work on.
// Numbers are cut to whole units, and an empty tablespace or unit text stands for no selection.
DataFileValues TfrmCreateDataFile::Values() const
{
    DataFileValues v;
    v.tablespace = cmbTableSpace->currentIndex() < 0 ? QString() : cmbTableSpace->currentText();
    v.file = InpFileName->text();
    v.size = qint64(InpBYTES->Value());
    v.sizeUnit = unitOf(cmbBytes);
    // A tick counts only while the box can be seen, so one left over from creating a file has no
    // effect once the dialog has gone over to editing. The visibility test also means that this
    // must be called while the dialog is shown.
    v.reuse = cbReuse->isChecked() && cbReuse->isVisible();
    v.state = rgOnline1->isChecked() ? 1 : 0;
    v.autoExtend = cbAutoExtend->isChecked();
    v.next = qint64(InpNEXT->Value());
    v.nextUnit = unitOf(cmbNext);
    v.unlimited = rbUnlimited->isChecked();
    v.max = qint64(InpMAXEXTENTS->Value());
    v.maxUnit = unitOf(cmbMaxExtents);
    return v;
}

// Compares the controls with FLoaded each time instead of remembering that something was typed.
void TfrmCreateDataFile::UpdateApplyButton()
{
    if (FLoading) return;
    btnAPPLY->setEnabled(DataFileChanged(Values(), FLoaded));
}

// Editing needs both the new and the loaded values to write ALTER statements; a new or copied file
// is described by the current values alone. Nothing is executed here.
QStringList TfrmCreateDataFile::BuildScript() const
{
    if (FMode == QLatin1String("E")) return BuildAlterDataFileScript(Values(), FLoaded);
    return BuildCreateDataFileScript(Values());
}

// Checks the input, runs the script and reports the result. False means that a check or the script
// failed, and the callers then leave the dialog open with the user's input in it.
bool TfrmCreateDataFile::ExecuteChanges()
{
    if (InpFileName->text().isEmpty()) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("ファイル名")), 2);
        InpFileName->setFocus();
        return false;
    }
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。"),
                2);
        return false;
    }
    // Not tested when editing, where the box is locked and the user could not make a choice.
    if (FMode != QLatin1String("E") && cmbTableSpace->currentIndex() < 0) {
        // a tablespace that takes no data files (a temporary one) is not in the list
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("表領域")), 2);
        cmbTableSpace->setFocus();
        return false;
    }
    const QString tag = QStringLiteral("ALTER DATABASE");
    const QString message = (FMode == QLatin1String("E") ? QStringLiteral("%1 (%2) を変更しました")
                                                         : QStringLiteral("%1 (%2) を作成しました"))
                                .arg(QStringLiteral("データファイル"), InpFileName->text());
    if (!ExecuteScript(BuildScript(), tag, 2, FStatements)) return false;
    zelvar::shell::reportCompiled(this, tag, message);
    return true;
}

void TfrmCreateDataFile::btnOKClick()
{
    // With Apply disabled there is nothing to write, so the dialog closes without running a
    // statement. If the changes fail it stays open.
    if (btnAPPLY->isEnabled() && !ExecuteChanges()) return;
    accept();
}

void TfrmCreateDataFile::btnAPPLYClick()
{
    if (!ExecuteChanges()) return;
    // The file now exists, so the dialog turns into an editor for it. Name, tablespace and mode
    // must be set before FormShow, which reads the definition back by them and makes it the new
    // state to compare with.
    FFileName = InpFileName->text();
    FTablespaceName = cmbTableSpace->currentText();
    FMode = QStringLiteral("E");
    FormShow();
    // Enables the button again if the controls still differ from what was read back.
    UpdateApplyButton();
}

void TfrmCreateDataFile::btnSQLClick()
{
    if (InpFileName->text().isEmpty()) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("ファイル名")), 2);
        InpFileName->setFocus();
        return;
    }
    // An unchanged file has no ALTER statements to show, so the statement that would create it is
    // shown instead. With changes pending the display matches what Apply would run.
    const QStringList script = FMode == QLatin1String("E") && !btnAPPLY->isEnabled()
                                   ? BuildCreateDataFileScript(Values())
                                   : BuildScript();
    if (frmMain) frmMain->ShowScriptDialog(FUserName, FFileName, -1, script);
}

// QDialog's own handler calls reject() for a visible dialog, so closing the window leads to the
// same question as the Cancel button.
void TfrmCreateDataFile::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

// Asks about unsaved changes before closing. Yes goes through btnOKClick, which closes the dialog
// itself or leaves it open after a failure; cancel keeps it open; the remaining answer drops the
// changes. With a read-only logon there is no question, because ExecuteChanges would refuse to
// write anyway.
void TfrmCreateDataFile::reject()
{
    if (btnAPPLY->isEnabled() && !ReadOnlyLogon && frmMain) {
        int button = 0;
        if (frmMain->AskCompileChanges(windowTitle(), button)) {
            btnOKClick();
            return;
        }
        if (button == zelvar::platform::IDCANCEL) return; // the dialog stays
    }
    QDialog::reject();
}
