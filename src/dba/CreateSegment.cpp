// The rollback segment dialog.
#include "dba/CreateSegment.h"

#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/PrivilegeActions.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "core/StorageAdmin.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace zelvar::dba;
using namespace zelvar::core;

namespace {

// Runs a modal dialog that reads a rollback segment from the dictionary, lets the user change its
// storage and state, and turns the controls into a script to execute. FormShow fills the controls
// according to FMode and keeps the values read in FLoaded. Values() gathers the controls again,
// and comparing the two drives the Apply button. The enabled state of btnAPPLY doubles as the
// "something to save" flag that OK, Cancel, the SQL view and BuildScript consult. FLoading must be
// true while code fills the controls, because their signals could otherwise enable that button.
QComboBox* createSegmentUnitBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The order matters: FormShow and loadDefinition select KB by its index, 1.
    box->addItems({QStringLiteral("MB"), QStringLiteral("KB"), QStringLiteral("B")});
    return box;
}

TNumberEdit* createSegmentNumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(120);
    return edit;
}

// Gives an empty text when nothing is selected (index -1), so Values() can pass on "no unit"
// without inventing one.
QString createSegmentUnitOf(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

const QString kCreateSegmentReadOnly =
    QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。");

} // namespace

// Builds the widgets first and connects their signals last, so defaults set on the way, such as
// the checked rbValue, run no handler. Whatever depends on the mode waits for FormShow, because
// SetMode and SetSegmentName can only be called on the finished object.
TfrmCreateSegment::TfrmCreateSegment(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCreateSegment"));
    setWindowTitle(QStringLiteral("新規ロールバック・セグメント - "));
    auto* layout = new QVBoxLayout(this);
    pnlSegmentName = new QWidget(this);
    pnlSegmentName->setObjectName(QStringLiteral("pnlSegmentName"));
    auto* nameRow = new QGridLayout(pnlSegmentName);
    nameRow->setContentsMargins(0, 0, 0, 0);
    auto* lblName = new QLabel(QStringLiteral("セグメント名(&N)："), pnlSegmentName);
    InpSegmentName = new QLineEdit(pnlSegmentName);
    InpSegmentName->setObjectName(QStringLiteral("InpSegmentName"));
    InpSegmentName->setMinimumWidth(260);
    lblName->setBuddy(InpSegmentName);
    nameRow->addWidget(lblName, 0, 0);
    nameRow->addWidget(InpSegmentName, 0, 1);
    layout->addWidget(pnlSegmentName);

    auto* top = new QGridLayout;
    auto* lblTs = new QLabel(QStringLiteral("表領域(&T)："), this);
    cmbTableSpace = new QComboBox(this);
    cmbTableSpace->setObjectName(QStringLiteral("cmbTableSpace"));
    cmbTableSpace->setMaxVisibleItems(20);
    lblTs->setBuddy(cmbTableSpace);
    cbPublic = new QCheckBox(QStringLiteral("パブリック(&P)"), this);
    cbPublic->setObjectName(QStringLiteral("cbPublic"));
    top->addWidget(lblTs, 0, 0);
    top->addWidget(cmbTableSpace, 0, 1);
    top->addWidget(cbPublic, 0, 2);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    rgOnline = new QGroupBox(QStringLiteral(" 状態(&T) "), this);
    rgOnline->setObjectName(QStringLiteral("rgOnline"));
    auto* stateRow = new QHBoxLayout(rgOnline);
    rgOnline0 = new QRadioButton(QStringLiteral("オンライン"), rgOnline);
    rgOnline1 = new QRadioButton(QStringLiteral("オフライン"), rgOnline);
    rgOnline0->setChecked(true);
    stateRow->addWidget(rgOnline0);
    stateRow->addWidget(rgOnline1);
    stateRow->addStretch(1);
    layout->addWidget(rgOnline);

    auto* extents = new QGroupBox(QStringLiteral(" エクステント "), this);
    auto* grid = new QGridLayout(extents);
    InpINITIAL = createSegmentNumberEdit(extents, "InpINITIAL");
    InpNEXT = createSegmentNumberEdit(extents, "InpNEXT");
    InpPCTINCREASE = createSegmentNumberEdit(extents, "InpPCTINCREASE");
    // This edit and cmbPctincrease carry the OPTIMAL size, not a percentage: loadDefinition fills
    // them from OPTSIZE and Values() reads them into optimal and optimalUnit.
    InpPCTINCREASE->setToolTip(QStringLiteral("OPTIMAL"));
    InpMINEXTENTS = createSegmentNumberEdit(extents, "InpMINEXTENTS");
    cmbInitial = createSegmentUnitBox(extents, "cmbInitial");
    cmbNext = createSegmentUnitBox(extents, "cmbNext");
    cmbPctincrease = createSegmentUnitBox(extents, "cmbPctincrease");
    const std::pair<const char*, QWidget*> rows[] = {{"INITIAL：", InpINITIAL},
                                                     {"NEXT：", InpNEXT},
                                                     {"OPTIMAL：", InpPCTINCREASE},
                                                     {"MINEXTENTS：", InpMINEXTENTS}};
    // Runs parallel to rows. MINEXTENTS is a count and has no unit, so its entry is null and the
    // loop leaves the third column empty.
    QComboBox* units[] = {cmbInitial, cmbNext, cmbPctincrease, nullptr};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[r].first), extents), r, 0);
        grid->addWidget(rows[r].second, r, 1);
        if (units[r]) grid->addWidget(units[r], r, 2);
    }
    auto* maximum = new QGroupBox(QStringLiteral(" 最大値 "), extents);
    auto* maxGrid = new QGridLayout(maximum);
    rbUnlimited = new QRadioButton(QStringLiteral("無制限(&U)"), maximum);
    rbUnlimited->setObjectName(QStringLiteral("rbUnlimited"));
    rbValue = new QRadioButton(QStringLiteral("値(&V)："), maximum);
    rbValue->setObjectName(QStringLiteral("rbValue"));
    rbValue->setChecked(true);
    InpMAXEXTENTS = createSegmentNumberEdit(maximum, "InpMAXEXTENTS");
    maxGrid->addWidget(rbUnlimited, 0, 0);
    maxGrid->addWidget(rbValue, 1, 0);
    maxGrid->addWidget(InpMAXEXTENTS, 1, 1);
    grid->addWidget(maximum, 4, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    layout->addWidget(extents);

    auto* buttons = new QHBoxLayout;
    btnSQL = new QPushButton(QStringLiteral("ＳＱＬ表示(&S)..."), this);
    btnSQL->setObjectName(QStringLiteral("btnSQL"));
    btnShrink = new QPushButton(QStringLiteral("最適サイズに縮小(&Z)"), this);
    btnShrink->setObjectName(QStringLiteral("btnShrink"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnAPPLY = new QPushButton(QStringLiteral("適用(&A)"), this);
    btnAPPLY->setObjectName(QStringLiteral("btnAPPLY"));
    // Nothing has been edited yet. From here on the button is switched by the two lambdas below,
    // the radio handlers and FormShow.
    btnAPPLY->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnSQL);
    buttons->addWidget(btnShrink);
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnAPPLY, btnClose, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // the tablespaces a rollback segment can live in
    QStringList names;
    if (GetTablespaceNames(names, true)) cmbTableSpace->addItems(names);

    // the name, INITIAL, MINEXTENTS and the public box enable Apply at once; the
    // values an existing segment may change go through the change test
    auto direct = [this] {
        if (!FLoading) btnAPPLY->setEnabled(true);
    };
    auto changed = [this] { UpdateApplyButton(); };
    // setText fires textChanged again, so typing "ab" runs this handler a second time with "AB",
    // which already matches and goes straight to direct(). setText also moves the cursor to the
    // end, so the position is saved and put back; otherwise typing in the middle of a name would
    // jump.
    connect(InpSegmentName, &QLineEdit::textChanged, this, [this, direct] {
        const QString upper = InpSegmentName->text().toUpper();
        if (upper != InpSegmentName->text()) {
            const int at = InpSegmentName->cursorPosition();
            InpSegmentName->setText(upper);
            InpSegmentName->setCursorPosition(at);
        }
        direct();
    });
    connect(InpINITIAL, &QLineEdit::textChanged, this, direct);
    connect(InpMINEXTENTS, &QLineEdit::textChanged, this, direct);
    connect(cbPublic, &QCheckBox::clicked, this, direct);
    // activated comes only from a user's choice, so the setCurrentIndex calls made while loading
    // do not reach this handler.
    connect(cmbInitial, QOverload<int>::of(&QComboBox::activated), this, direct);
    for (TNumberEdit* e : {InpNEXT, InpPCTINCREASE, InpMAXEXTENTS})
        connect(e, &QLineEdit::textChanged, this, changed);
    for (QComboBox* b : {cmbNext, cmbPctincrease})
        connect(b, QOverload<int>::of(&QComboBox::activated), this, changed);
    for (QRadioButton* b : {rgOnline0, rgOnline1})
        connect(b, &QAbstractButton::clicked, this, changed);
    // Switching between the two buttons toggles both, so this runs twice per change. Each run
    // works from the current state of rbValue, which makes the repetition harmless.
    for (QRadioButton* b : {rbUnlimited, rbValue})
        connect(b, &QAbstractButton::toggled, this, [this] {
            InpMAXEXTENTS->setEnabled(rbValue->isChecked());
            UpdateApplyButton();
        });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAPPLY, &QPushButton::clicked, this, [this] { btnAPPLYClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnSQL, &QPushButton::clicked, this, [this] { btnSQLClick(); });
    connect(btnShrink, &QPushButton::clicked, this, [this] { btnShrinkClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 104);
    });
}

// Show events can come more than once, for instance after the window was hidden. FShown limits the
// set-up to the first one, so a later event does not overwrite what the user has typed.
void TfrmCreateSegment::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Reads the segment named by FSegmentName into FLoaded and the controls. If there is no such row,
// or the query fails before its values are stored, FLoaded keeps the empty values FormShow gave
// it. An error goes to the event log and is not shown here. The outer join keeps a segment that
// has no V$ROLLSTAT row, and NVL then gives it an OPTIMAL of 0.
void TfrmCreateSegment::loadDefinition()
{
    auto q = newSessionQuery();
    try {
        q->SQL.SetText(QStringLiteral("/* Zelvar */ SELECT R.OWNER,R.TABLESPACE_NAME,R.INITIAL_EXTENT,\r\n"
                                      "  R.NEXT_EXTENT,R.PCT_INCREASE,R.MIN_EXTENTS,R.MAX_EXTENTS,\r\n"
                                      "  R.STATUS,NVL(V.OPTSIZE, 0) OPTSIZE\r\n"
                                      "FROM\r\n"
                                      "  SYS.DBA_ROLLBACK_SEGS R,V$ROLLSTAT V\r\n"
                                      "WHERE\r\n"
                                      "  R.SEGMENT_NAME=:SEGMENT_NAME AND R.SEGMENT_ID = V.USN(+)"));
        q->ParamByName(QStringLiteral("SEGMENT_NAME"))->SetAsString(FSegmentName);
        q->Open();
        if (q->Eof()) return;
        RollbackSegmentValues v;
        v.name = FSegmentName;
        // State 0 is online and 1 is offline, matching rgOnline0 and rgOnline1. Any status text
        // other than ONLINE counts as offline.
        v.state = q->FieldByName(QStringLiteral("STATUS"))->AsString() == QLatin1String("ONLINE") ? 0 : 1;
        v.isPublic = q->FieldByName(QStringLiteral("OWNER"))->AsString() == QLatin1String("PUBLIC");
        v.tablespace = q->FieldByName(QStringLiteral("TABLESPACE_NAME"))->AsString();
        v.initial = BytesToKiloBytes(q->FieldByName(QStringLiteral("INITIAL_EXTENT"))->AsFloat());
        v.next = BytesToKiloBytes(q->FieldByName(QStringLiteral("NEXT_EXTENT"))->AsFloat());
        v.optimal = BytesToKiloBytes(q->FieldByName(QStringLiteral("OPTSIZE"))->AsFloat());
        // The three sizes have just been converted from bytes, so the unit is KB; index 1 is
        // selected in the unit boxes below to agree. If the two differed, an untouched dialog
        // would hold other units than FLoaded.
        v.initialUnit = v.nextUnit = v.optimalUnit = QStringLiteral("KB");
        v.minExtents = q->FieldByName(QStringLiteral("MIN_EXTENTS"))->AsInteger();
        v.maxExtents = q->FieldByName(QStringLiteral("MAX_EXTENTS"))->AsInteger();
        FLoaded = v;
        InpSegmentName->setText(v.name);
        // findText gives -1 for a tablespace missing from the list, which leaves the box without a
        // selection.
        cmbTableSpace->setCurrentIndex(cmbTableSpace->findText(v.tablespace));
        cbPublic->setChecked(v.isPublic);
        (v.state == 0 ? rgOnline0 : rgOnline1)->setChecked(true);
        InpINITIAL->SetValue(v.initial);
        InpNEXT->SetValue(v.next);
        InpPCTINCREASE->SetValue(v.optimal);
        InpMINEXTENTS->SetValue(v.minExtents);
        InpMAXEXTENTS->SetValue(v.maxExtents);
        for (QComboBox* b : {cmbInitial, cmbNext, cmbPctincrease})
            b->setCurrentIndex(1);
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ｾｸﾞﾒﾝﾄ情報取得(SELECT)"), e.Message());
    }
}

// Prepares the dialog for FMode: E edits FSegmentName, C loads it as a template for a new segment,
// and any other mode starts a new one. It runs on first show and again after a successful Apply,
// so it has to reset everything an earlier pass may have left, including the Apply button.
void TfrmCreateSegment::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FLoading = true;
    FLoaded = RollbackSegmentValues();
    const bool edit = FMode == QLatin1String("E");
    if (!edit) {
        setWindowTitle(QStringLiteral("新規ロールバック・セグメント"));
        if (FMode == QLatin1String("C")) {
            loadDefinition();
            // A copy needs a name of its own, so the source's name is dropped from both the
            // control and the baseline.
            InpSegmentName->clear();
            FLoaded.name.clear();
        } else {
            // Here FSegmentName holds a tablespace to preselect. An empty or unknown name falls
            // back to the first entry.
            const int at = FSegmentName.isEmpty() ? 0 : cmbTableSpace->findText(FSegmentName);
            cmbTableSpace->setCurrentIndex(at < 0 ? 0 : at);
            for (QComboBox* b : {cmbInitial, cmbNext, cmbPctincrease})
                b->setCurrentIndex(1);
        }
        btnShrink->hide();
        InpSegmentName->setReadOnly(false);
    } else {
        setWindowTitle(QStringLiteral("ロールバック・セグメントの編集 - %1").arg(FSegmentName));
        loadDefinition();
        btnShrink->show();
    }
    // These are settled when the segment is created. Editing leaves NEXT, OPTIMAL, MAXEXTENTS and
    // the state open, the same controls that go through UpdateApplyButton.
    for (QWidget* w : std::initializer_list<QWidget*>{pnlSegmentName, cmbTableSpace, cbPublic, InpINITIAL,
                                                      cmbInitial, InpMINEXTENTS})
        w->setEnabled(!edit);
    InpMAXEXTENTS->setEnabled(rbValue->isChecked());
    FLoading = false;
    // After an Apply the button is still enabled from the edit just saved, and the handlers
    // ignored the load, so it must be cleared explicitly.
    btnAPPLY->setEnabled(false);
    if (!edit) InpSegmentName->setFocus();
    QApplication::restoreOverrideCursor();
}

RollbackSegmentValues TfrmCreateSegment::Values() const
{
    RollbackSegmentValues v;
    v.name = InpSegmentName->text();
    v.tablespace = cmbTableSpace->currentText();
    v.isPublic = cbPublic->isChecked();
    v.state = rgOnline1->isChecked() ? 1 : 0;
    // The cast drops any fraction: 1.5 typed here becomes 1.
    v.initial = qint64(InpINITIAL->Value());
    v.initialUnit = createSegmentUnitOf(cmbInitial);
    v.next = qint64(InpNEXT->Value());
    v.nextUnit = createSegmentUnitOf(cmbNext);
    v.optimal = qint64(InpPCTINCREASE->Value());
    v.optimalUnit = createSegmentUnitOf(cmbPctincrease);
    v.minExtents = qint64(InpMINEXTENTS->Value());
    v.unlimited = rbUnlimited->isChecked();
    v.maxExtents = qint64(InpMAXEXTENTS->Value());
    return v;
}

// Compares the controls with FLoaded, so setting a value back to what was loaded can disable the
// button again, unlike the direct lambda, which only enables it.
void TfrmCreateSegment::UpdateApplyButton()
{
    if (FLoading) return;
    btnAPPLY->setEnabled(SegmentChanged(Values(), FLoaded));
}

// In edit mode a disabled Apply button means no changes and gives an empty script. The other modes
// build the full CREATE script whatever the button says.
QStringList TfrmCreateSegment::BuildScript() const
{
    if (FMode == QLatin1String("E"))
        return btnAPPLY->isEnabled() ? BuildAlterSegmentScript(Values(), FLoaded) : QStringList();
    return BuildCreateSegmentScript(Values());
}

bool TfrmCreateSegment::validName()
{
    if (!InpSegmentName->text().isEmpty()) return true;
    ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("セグメント名")), 2);
    InpSegmentName->setFocus();
    return false;
}

// Checks the name and the read-only logon before building anything. A false result means nothing
// was reported as done, and both OK and Apply then leave the dialog open with the user's input.
bool TfrmCreateSegment::ExecuteChanges()
{
    if (!validName()) return false;
    if (ReadOnlyLogon) {
        ShowMsg(kCreateSegmentReadOnly, 2);
        return false;
    }
    const bool edit = FMode == QLatin1String("E");
    const QString tag =
        edit ? QStringLiteral("ALTER ROLLBACK SEGMENT") : QStringLiteral("CREATE ROLLBACK SEGMENT");
    const QString message =
        (edit ? QStringLiteral("%1 (%2) を変更しました") : QStringLiteral("%1 (%2) を作成しました"))
            .arg(QStringLiteral("ロールバック・セグメント"), InpSegmentName->text());
    if (!ExecuteScript(BuildScript(), tag, 2, FStatements)) return false;
    zelvar::shell::reportCompiled(this, tag, message);
    return true;
}

void TfrmCreateSegment::btnOKClick()
{
    // With Apply disabled there is nothing to save, so OK just closes; if execution fails, the
    // dialog stays open.
    if (btnAPPLY->isEnabled() && !ExecuteChanges()) return;
    accept();
}

// Turns the dialog into an editor of the segment just saved. The name and mode must be set before
// FormShow, which uses them to read the segment back and make it the new baseline.
void TfrmCreateSegment::btnAPPLYClick()
{
    if (!ExecuteChanges()) return;
    FSegmentName = InpSegmentName->text();
    FMode = QStringLiteral("E");
    FormShow();
    InpSegmentName->setReadOnly(true);
}

void TfrmCreateSegment::btnSQLClick()
{
    if (!validName()) return;
    // Unlike BuildScript, an edited segment without changes shows its CREATE script here, so the
    // view is not empty.
    const QStringList script = FMode == QLatin1String("E") && btnAPPLY->isEnabled()
                                   ? BuildAlterSegmentScript(Values(), FLoaded)
                                   : BuildCreateSegmentScript(Values());
    if (frmMain) frmMain->ShowScriptDialog(FUserName, FSegmentName, -1, script);
}

void TfrmCreateSegment::btnShrinkClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(kCreateSegmentReadOnly, 2);
        return;
    }
    if (ConfirmYesNo(QStringLiteral("ロールバック･セグメントを、最適サイズに縮小します｡")) !=
        zelvar::platform::IDYES)
        return;
    // Acts at once on the database, apart from the Apply cycle. The clause is built from the
    // current controls, including values not yet applied.
    if (AlterRollbackSegment(InpSegmentName->text(), ShrinkClause(Values())))
        ShowMsg(QStringLiteral("ロールバック･セグメントを、最適サイズに縮小しました｡"), 0);
}

// Cancel, Escape and closing the window all arrive here. Pending changes prompt a question: yes
// goes through btnOKClick, which keeps the dialog open if saving fails, cancel stays, and any
// other answer drops the changes. No question is asked under a read-only logon, where saving would
// be refused anyway.
void TfrmCreateSegment::reject()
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
