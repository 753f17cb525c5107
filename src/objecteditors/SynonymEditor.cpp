/*
 * Lets a user define a synonym in a form and turns the fields into a CREATE SYNONYM statement,
 * which is run or shown as a script. The mode string steers it: N starts from a target object, C
 * copies an existing synonym under a new name, E replaces a stored one. The first show fills the
 * fields through SetUpForMode, and later edits end in UpdateCommandStates. Compile and script
 * share CheckValues, Inputs and buildSynonymStatement. FLoading marks changes made by the code
 * itself, so that the combo handlers leave the fields alone meanwhile. A successful compile
 * switches the form to mode E and reloads it.
 */
#include "SynonymEditor.h"

#include "EditorCommon.h"

#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/StatementExec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

using namespace zelvar::objecteditors;

namespace {

// A combo box that reports when its list is about to drop down and when it closed. The
// toolkit also asks a combo box to hide its list whenever the box is hidden (the window
// hidden, moved into the MDI area, maximized): only a list that was open closes up.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    std::function<void()> onCloseUp;
    void showPopup() override
    {
        // The callback refills the list, so it has to run before the base class measures and shows
        // it.
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
        open_ = true;
    }
    void hidePopup() override
    {
        // The flag is cleared before the base call, so a hidePopup that is entered again from
        // there or from the callback finds the list closed and does not report twice.
        const bool wasOpen = open_;
        open_ = false;
        QComboBox::hidePopup();
        if (wasOpen && onCloseUp) onCloseUp();
    }

private:
    bool open_ = false;
};

// The stored name of a name the browser passed quoted ("Copy_DEPT" for a mixed-case table).
QString storedName(const QString& name)
{
    // The length test keeps a lone quote, which both starts and ends with a quote, from being cut.
    // Doubled quotes inside stand for one: "A""B" becomes A"B.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

// These texts are compared as they stand with the type names from the dictionary and in
// btnShowObjectClick, so they must not be translated or reworded.
const QStringList objectTypes = {QStringLiteral("TABLE"),     QStringLiteral("VIEW"),
                                 QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
                                 QStringLiteral("PACKAGE"),   QStringLiteral("TYPE"),
                                 QStringLiteral("SEQUENCE"),  QStringLiteral("SYNONYM")};

} // namespace

namespace zelvar::objecteditors {

// The result is both the start of the statement and the tag under which btnCompileClick runs and
// reports it. With both flags set it is CREATE OR REPLACE PUBLIC SYNONYM.
QString synonymVerb(bool replace, bool isPublic)
{
    QString verb = QStringLiteral("CREATE");
    if (replace) verb += QStringLiteral(" OR REPLACE");
    verb += isPublic ? QStringLiteral(" PUBLIC SYNONYM") : QStringLiteral(" SYNONYM");
    return verb;
}

QStringList buildSynonymStatement(const SynonymInputs& in, bool replace)
{
    // Oracle accepts no schema in front of a public synonym, so its name goes in alone and
    // in.owner is ignored; a private one is qualified with its owner.
    QString line = synonymVerb(replace, in.isPublic) + QLatin1Char(' ') +
                   (in.isPublic ? in.name : QualifyObjectName(in.owner, in.name)) + QStringLiteral(" FOR ") +
                   QualifyObjectName(in.targetOwner, in.targetName);
    // A link follows the target name after an @; without one the target is an object of the
    // connected database.
    if (!in.dbLink.isEmpty()) line += QLatin1Char('@') + in.dbLink;
    return {line};
}

void registerSynonymEditor()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmCreateSynonym>();
    cls.keysOf = [](QWidget* w) { return zelvar::shell::subClassFormKeys(w); };
    // The shell creates the window through this factory, so the arguments must stay in the order
    // the constructor takes them.
    cls.create = [](const zelvar::shell::WindowArgs& a) -> QWidget* {
        return new TfrmCreateSynonym(a.owner, a.objectOwner, a.objectName, a.mode);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCreateSynonym"), std::move(cls));
}

} // namespace zelvar::objecteditors

TfrmCreateSynonym::TfrmCreateSynonym(QWidget* owner, const QString& objectOwner, const QString& objectName,
                                     const QString& mode)
    : TfrmSubClassMDIForm(owner, objectOwner, objectName, 15, mode)
{
    setObjectName(QStringLiteral("frmCreateSynonym"));
    EditorToolBar bar = buildEditorToolBar(this);
    btnCompile = bar.btnCompile;
    btnSql = bar.btnSql;
    btnShowObject = addToolBarButton(bar, QStringLiteral("btnShowObject"), QStringLiteral("参照(&V)..."),
                                     QStringLiteral("リンク元オブジェクトを開く"));
    // Stays off until UpdateCommandStates finds owner, type and name of a target filled in.
    btnShowObject->setEnabled(false);

    auto* panel = new QWidget(ClientPanel);
    panel->setObjectName(QStringLiteral("pnlInput"));
    auto* grid = new QGridLayout(panel);
    cbPublic = new QCheckBox(QStringLiteral("パブリック"), panel);
    cbPublic->setObjectName(QStringLiteral("cbPublic"));
    // Needed for the Enter key on the check box, which eventFilter turns into a move to the next
    // field.
    cbPublic->installEventFilter(this);
    // The member is a plain QComboBox pointer, so the local one is kept to reach the drop-down
    // callbacks further down.
    auto* owners = new DropDownCombo(panel);
    cmbTableOwner = owners;
    cmbTableOwner->setObjectName(QStringLiteral("cmbTableOwner"));
    cmbTableOwner->setEditable(true);
    cmbObjectType = new QComboBox(panel);
    cmbObjectType->setObjectName(QStringLiteral("cmbObjectType"));
    cmbObjectType->addItems(objectTypes);
    // Adding items selects the first one. Index -1 takes that back, so that no type counts as
    // chosen until the user or a lookup picks one.
    cmbObjectType->setCurrentIndex(-1);
    auto* names = new DropDownCombo(panel);
    cmbTableName = names;
    cmbTableName->setObjectName(QStringLiteral("cmbTableName"));
    cmbTableName->setEditable(true);
    auto* links = new DropDownCombo(panel);
    cmbDBLink = links;
    cmbDBLink->setObjectName(QStringLiteral("cmbDBLink"));
    cmbDBLink->setEditable(true);
    lblDBLink = new QLabel(QStringLiteral("ＤＢリンク："), panel);
    lblDBLink->setObjectName(QStringLiteral("lblDBLink"));
    for (QComboBox* c : {cmbTableOwner, cmbObjectType, cmbTableName, cmbDBLink})
        c->setMinimumWidth(240);
    grid->addWidget(cbPublic, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("スキーマ："), panel), 1, 0, Qt::AlignRight);
    grid->addWidget(cmbTableOwner, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("タイプ："), panel), 2, 0, Qt::AlignRight);
    grid->addWidget(cmbObjectType, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("オブジェクト："), panel), 3, 0, Qt::AlignRight);
    grid->addWidget(cmbTableName, 3, 1);
    grid->addWidget(lblDBLink, 4, 0, Qt::AlignRight);
    grid->addWidget(cmbDBLink, 4, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    bar.body->addWidget(panel, 1);

    // The target is reset when the owner list closes, not when the text changes; typing an owner
    // or setting it from code therefore keeps the target.
    owners->onCloseUp = [this] { cmbTableOwnerCloseUp(); };
    names->onDropDown = [this] { FillObjectNames(); };
    links->onDropDown = [this] { FillDbLinks(); };
    // The clicked signal comes from the user alone. With toggled, setChecked in LoadFromDictionary
    // would run the handler too and overwrite the owner just loaded.
    connect(cbPublic, &QCheckBox::clicked, this, [this] { cbPublicClick(); });
    // This signal also comes when code sets the index, which is why the handler looks at FLoading
    // before it clears anything.
    connect(cmbObjectType, &QComboBox::currentIndexChanged, this, [this] { cmbObjectTypeChange(); });
    for (QComboBox* c : {cmbTableOwner, cmbTableName, cmbDBLink})
        connect(c, &QComboBox::currentTextChanged, this, [this] {
            if (!FLoading) UpdateCommandStates();
        });
    connect(InpOwnerName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    connect(InpObjectName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    connect(InpObjectName, &QLineEdit::textChanged, this, [this] { UpdateCommandStates(); });
    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnSql, &QPushButton::clicked, this, [this] { btnSqlClick(); });
    connect(btnShowObject, &QPushButton::clicked, this, [this] { btnShowObjectClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 34);
    });

    GetUserNames(UserNameList);
    cmbTableOwner->addItems(UserNameList);
    // Filling the empty combo box puts its first user name in the edit field, so the owner is set
    // after the items.
    cmbTableOwner->setCurrentText(FOwnerName);
    FormCreate();
    resize(560, 300);
    // Showing the window can call showEvent at once and with it SetUpForMode, so the widgets and
    // connections must be complete by now.
    show();
}

void TfrmCreateSynonym::showEvent(QShowEvent* event)
{
    TfrmSubClassMDIForm::showEvent(event);
    // The set-up belongs to the first show. A window that is hidden and shown again keeps what the
    // user has typed.
    if (FSetUp) return;
    FSetUp = true;
    SetUpForMode();
}

// Runs at the first show and again after a successful compile, by then in mode E. The focus goes
// to the first field the user is likely to fill: the name for a new synonym or a copy, the check
// box or target owner for an existing one.
void TfrmCreateSynonym::SetUpForMode()
{
    if (FMode == QLatin1String("N")) {
        PrefillTarget();
        InpObjectName->setFocus();
    } else {
        LoadFromDictionary();
        if (FMode == QLatin1String("C"))
            InpObjectName->setFocus();
        else if (cbPublic->isEnabled())
            cbPublic->setFocus();
        else
            cmbTableOwner->setFocus();
    }
    // Comes last because LoadFromDictionary enables the name fields again in mode C.
    if (ReadOnlyLogon) {
        InpOwnerName->setEnabled(false);
        InpObjectName->setEnabled(false);
    }
}

void TfrmCreateSynonym::PrefillTarget()
{
    InpOwnerName->setText(CurrentUser);
    if (!FObjectName.isEmpty()) {
        // Setting the type fires cmbObjectTypeChange, which would clear the name and link if
        // FLoading were not set.
        FLoading = true;
        cmbTableOwner->setCurrentText(FOwnerName);
        // The dictionary holds names without quotes, so both the type lookup and the field use the
        // bare name.
        const QString target = storedName(FObjectName);
        QString typeName;
        GetObjectTypeName(FOwnerName, target, typeName);
        // A type that is not in the list gives index -1, which leaves the type open and Compile
        // disabled.
        cmbObjectType->setCurrentIndex(cmbObjectType->findText(typeName));
        cmbTableName->setCurrentText(target);
        FLoading = false;
    }
    // The combo signals were muted during the fill, so the buttons are brought up to date once
    // here.
    UpdateCommandStates();
}

void TfrmCreateSynonym::LoadFromDictionary()
{
    // If the synonym is not found, the fields stay as they are and only the buttons are refreshed.
    if (!GetSynonymInfo(FOwnerName, FObjectName)) {
        UpdateCommandStates();
        return;
    }
    // This copy is the baseline IsChanged compares the fields with in mode E.
    FLoaded = SynonymDefinition;
    FLoading = true;
    InpOwnerName->setText(FOwnerName);
    const bool edit = FMode == QLatin1String("E");
    // In mode E owner and name identify the synonym to replace and are locked. In mode C both are
    // open and the name starts empty, so that a new one has to be entered.
    InpOwnerName->setEnabled(!edit);
    InpObjectName->setEnabled(!edit);
    InpObjectName->setText(edit ? FObjectName : QString());
    cbPublic->setChecked(FLoaded.IsPublic);
    // Private and public synonyms are separate objects in Oracle, so replacing one cannot turn it
    // into the other.
    cbPublic->setEnabled(false);
    cmbTableOwner->setCurrentText(FLoaded.TableOwner);
    cmbObjectType->setCurrentIndex(cmbObjectType->findText(FLoaded.ObjectType));
    cmbTableName->setCurrentText(FLoaded.TableName);
    cmbDBLink->setCurrentText(FLoaded.DbLink);
    FLoading = false;
    UpdateCommandStates();
}

// While the box is checked, the owner field shows PUBLIC and is locked; the statement then leaves
// the owner out. Unchecking brings FOwnerName back.
void TfrmCreateSynonym::cbPublicClick()
{
    if (cbPublic->isChecked()) {
        InpOwnerName->setText(QStringLiteral("PUBLIC"));
        InpOwnerName->setEnabled(false);
    } else {
        InpOwnerName->setText(FOwnerName);
        InpOwnerName->setEnabled(true);
    }
    UpdateCommandStates();
}

bool TfrmCreateSynonym::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbPublic && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmbTableOwner->setFocus();
            // Returning true consumes the key, so the check box does not see it.
            return true;
        }
    }
    return TfrmSubClassMDIForm::eventFilter(watched, event);
}

void TfrmCreateSynonym::cmbTableOwnerCloseUp()
{
    // Muted so that the resets below do not each run a handler; the direct call at the end then
    // does the remaining work once.
    FLoading = true;
    cmbObjectType->setCurrentIndex(-1);
    cmbTableName->clear();
    cmbTableName->setCurrentText(QString());
    cmbDBLink->clear();
    cmbDBLink->setCurrentText(QString());
    FLoading = false;
    cmbObjectTypeChange();
}

void TfrmCreateSynonym::cmbObjectTypeChange()
{
    // The previous value is restored at the end instead of false, because this handler also runs
    // in the middle of a load that has set the flag itself.
    const bool wasLoading = FLoading;
    FLoading = true;
    // A name and link chosen for another type no longer fit after the user changes it. During a
    // load they are kept.
    if (!wasLoading) {
        cmbTableName->clear();
        cmbTableName->setCurrentText(QString());
        cmbDBLink->clear();
        cmbDBLink->setCurrentText(QString());
    }
    // A link cannot be given for a target of type SYNONYM; Inputs leaves out the text of the
    // disabled field.
    const bool links = cmbObjectType->currentText() != QLatin1String("SYNONYM");
    lblDBLink->setEnabled(links);
    cmbDBLink->setEnabled(links);
    FLoading = wasLoading;
    if (!FLoading) UpdateCommandStates();
}

// Queried at each drop-down, so the list follows the owner and type as they stand at that moment.
void TfrmCreateSynonym::FillObjectNames()
{
    QStringList names;
    GetObjectNames(cmbTableOwner->currentText(), cmbObjectType->currentText(), names);
    const QString text = cmbTableName->currentText();
    // clear() would report an empty text and the new items the first name. The typed text is put
    // back unchanged, so the handlers need not hear of it.
    const QSignalBlocker block(cmbTableName);
    cmbTableName->clear();
    cmbTableName->addItems(names);
    cmbTableName->setCurrentText(text);
}

void TfrmCreateSynonym::FillDbLinks()
{
    FDbLinks.clear();
    // The links are looked up for the target's schema, not for the owner of the synonym.
    GetDbLinks(cmbTableOwner->currentText(), FDbLinks);
    const QString text = cmbDBLink->currentText();
    const QSignalBlocker block(cmbDBLink);
    cmbDBLink->clear();
    for (const TDBLinkInfo& link : FDbLinks)
        cmbDBLink->addItem(link.DbLink);
    cmbDBLink->setCurrentText(text);
}

void TfrmCreateSynonym::ObjectEditExit()
{
    if (FMode == QLatin1String("E")) return;
    setWindowTitle(QStringLiteral("新規シノニム - %1.%2").arg(InpOwnerName->text(), InpObjectName->text()));
    PrefillTarget();
}

bool TfrmCreateSynonym::IsChanged() const
{
    // Outside mode E there is no baseline, so a name is enough to count as changed. In mode E the
    // synonym's own owner and name are locked and need no comparison.
    if (FMode != QLatin1String("E")) return !InpObjectName->text().isEmpty();
    return cbPublic->isChecked() != FLoaded.IsPublic || cmbTableOwner->currentText() != FLoaded.TableOwner ||
           cmbObjectType->currentText() != FLoaded.ObjectType ||
           cmbTableName->currentText() != FLoaded.TableName || cmbDBLink->currentText() != FLoaded.DbLink;
}

// Compile needs a writable logon, a complete target and a change. CloseQuery reads the state of
// that button as its sign of unsaved work, so a new condition here also decides whether closing
// asks.
void TfrmCreateSynonym::UpdateCommandStates()
{
    const bool complete = !cmbTableOwner->currentText().isEmpty() && cmbObjectType->currentIndex() >= 0 &&
                          !cmbTableName->currentText().isEmpty();
    const bool edit = FMode == QLatin1String("E");
    btnCompile->setEnabled(!ReadOnlyLogon && complete && IsChanged());
    // The script runs nothing, so a read-only logon may use it. Outside mode E the owner and name
    // of the synonym suffice here, and CheckValues looks for a missing target when the button is
    // clicked.
    zelvar::shell::setCommandEnabled(
        btnSql,
        (complete && edit) || (!edit && !InpOwnerName->text().isEmpty() && !InpObjectName->text().isEmpty()));
    btnShowObject->setEnabled(!cmbTableOwner->currentText().isEmpty() &&
                              !cmbObjectType->currentText().isEmpty() &&
                              !cmbTableName->currentText().isEmpty());
}

// Stops at the first empty field, reports it and puts the focus there. The type is not checked, as
// it does not appear in the statement.
bool TfrmCreateSynonym::CheckValues()
{
    if (InpObjectName->text().isEmpty()) {
        ShowMsg(QStringLiteral("%1名が指定されていません！").arg(QStringLiteral("シノニム")), 2);
        InpObjectName->setFocus();
        return false;
    }
    for (QComboBox* c : {cmbTableOwner, cmbTableName}) {
        if (c->currentText().isEmpty()) {
            ShowMsg(QStringLiteral("値が、正しく設定されていません。"), 2);
            c->setFocus();
            return false;
        }
    }
    return true;
}

SynonymInputs TfrmCreateSynonym::Inputs() const
{
    SynonymInputs in;
    in.owner = InpOwnerName->text();
    in.name = InpObjectName->text();
    in.isPublic = cbPublic->isChecked();
    in.targetOwner = cmbTableOwner->currentText();
    in.targetName = cmbTableName->currentText();
    in.dbLink = cmbDBLink->isEnabled() ? cmbDBLink->currentText() : QString();
    return in;
}

// Returns true only after the statement has run, which CloseQuery's prompt uses to learn whether
// the work was saved.
bool TfrmCreateSynonym::btnCompileClick()
{
    if (!CheckValues()) return false;
    if (refuseReadOnlyLogon()) return false;
    // LoadFromDictionary looks the synonym up by these two members, so they take the entered names
    // before the reload.
    FOwnerName = InpOwnerName->text();
    FObjectName = InpObjectName->text();
    // Taken before FMode changes below; the verb and the task bar step depend on the mode at the
    // time of the click.
    const bool edit = FMode == QLatin1String("E");
    const QString tag = synonymVerb(edit, cbPublic->isChecked());
    const QString resultText =
        QStringLiteral("%1 (%2) を作成しました").arg(QStringLiteral("シノニム"), FObjectName);
    // Outside mode E the statement has no OR REPLACE, so Oracle rejects a name already in use and
    // the existing synonym is not overwritten.
    FStatementList = buildSynonymStatement(Inputs(), edit);
    // On failure the mode and the fields stay, and the user can correct them and compile again.
    if (!ExecuteStatements(FStatementList, tag, 2)) return false;
    reportCompiled(this, tag, resultText);
    if (!edit && frmMain) frmMain->RenameTaskBarItem(this, InpObjectName->text());
    FMode = QStringLiteral("E");
    setWindowTitle(InpOwnerName->text() + QLatin1Char('.') + InpObjectName->text());
    zelvar::shell::refreshObjectListWhenNewest();
    // Reloads the stored definition as the new baseline, so that IsChanged turns false and Compile
    // goes off.
    SetUpForMode();
    return true;
}

void TfrmCreateSynonym::btnSqlClick()
{
    if (!CheckValues()) return;
    QStringList lines = buildSynonymStatement(Inputs(), FMode == QLatin1String("E"));
    // A slash on its own line makes SQL*Plus run the statement before it.
    lines << QStringLiteral("/");
    if (frmMain) frmMain->ShowScriptDialog(InpOwnerName->text(), InpObjectName->text(), 15, lines);
}

void TfrmCreateSynonym::btnShowObjectClick()
{
    // With a link the target lies in another database, where the editors of this connection cannot
    // open it.
    if (cmbDBLink->isEnabled() && !cmbDBLink->currentText().isEmpty()) {
        ShowMsg(QStringLiteral(
                    "データベース・リンクを使用したシノニムは、\r\nオブジェクトを参照することはできません！"),
                2);
        return;
    }
    if (!frmMain) return;
    const QString owner = cmbTableOwner->currentText();
    const QString name = cmbTableName->currentText();
    const QString type = cmbObjectType->currentText();
    const int code = ObjectTypeCodeOf(type);
    if (type == QLatin1String("TABLE") || type == QLatin1String("VIEW"))
        frmMain->OpenTableView(owner, name, true);
    else if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION") ||
             type == QLatin1String("PACKAGE"))
        frmMain->OpenStoredProgramEditor(owner, name, code);
    else if (type == QLatin1String("SEQUENCE"))
        frmMain->OpenSequenceEditor(owner, name);
    else if (type == QLatin1String("SYNONYM"))
        frmMain->OpenSynonymEditor(owner, name);
}

bool TfrmCreateSynonym::CloseQuery()
{
    // Nothing is asked when there is nothing to save or no right to save it.
    if (FCloseAnswered || ReadOnlyLogon || !btnCompile->isEnabled()) return true;
    bool saved = false;
    if (!askCloseCompile(
            this, [this] { return btnCompileClick(); }, saved))
        return false;
    // the close that follows at once asks nothing more; a later one asks again
    FCloseAnswered = true;
    // A zero timer fires once control is back in the event loop, after the close in progress. With
    // this as its context it is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { FCloseAnswered = false; });
    return true;
}

void TfrmCreateSynonym::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the user cancels the prompt.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    TfrmSubClassMDIForm::closeEvent(event);
}
