/*
 * Edits one sequence in a window whose mode decides what compiling does: "N" starts a new
 * sequence, "C" starts one from the values of another, and "E" changes an existing one.
 * LoadFromDictionary fills the fields and keeps the stored state in FLoaded, against which changes
 * are detected and ALTER clauses chosen. Compiling builds a CREATE or an ALTER, or drops and
 * creates again when the last number was edited. After success the window goes over to "E" and
 * reads the sequence again, so the next comparison starts from what the database holds.
 */
#include "SequenceEditor.h"

#include "EditorCommon.h"

#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zelvar::objecteditors;

namespace zelvar::objecteditors {

namespace {

bool cacheIsOff(const QString& cache)
{
    bool ok = false;
    const qlonglong n = cache.trimmed().toLongLong(&ok);
    // Only a number of zero or less switches the cache off: "0" gives NOCACHE and "20" gives CACHE
    // 20. Text that is no 64-bit number is not treated as off, so it goes into the CACHE clause
    // unchanged and the database decides about it.
    return ok && n <= 0;
}

QString cacheClause(const QString& cache)
{
    return cacheIsOff(cache) ? QStringLiteral("NOCACHE") : QStringLiteral("CACHE ") + cache;
}

// The object privileges granted on a sequence, as GRANT statements that give them again.
QList<QStringList> sequenceGrants(const QString& owner, const QString& name)
{
    QList<QStringList> grants;
    zelvar::core::runReader(2, QStringLiteral("ｼｰｹﾝｽ権限取得(SELECT)"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(q,
                                    QStringLiteral("/* Zelvar */ SELECT GRANTEE, PRIVILEGE, GRANTABLE\r\n"
                                                   "FROM ALL_TAB_PRIVS\r\n"
                                                   "WHERE TABLE_SCHEMA = :OWNER AND TABLE_NAME = :NAME"),
                                    {QStringLiteral("OWNER"), QStringLiteral("NAME")}, {owner, name});
        q.Open();
        while (!q.Eof()) {
            // The three values are passed to one arg() call, which fills the places in a single
            // pass. A name that itself contains "%3" is therefore not expanded again.
            QString line = QStringLiteral("GRANT %1 ON %2 TO %3")
                               .arg(zelvar::core::fieldText(q, QStringLiteral("PRIVILEGE")),
                                    DoubleQuoteStr(owner) + QLatin1Char('.') + DoubleQuoteStr(name),
                                    QuoteObjectName(zelvar::core::fieldText(q, QStringLiteral("GRANTEE"))));
            // The right to pass the privilege on is part of the grant and would be lost if the
            // statement were repeated without this clause.
            if (zelvar::core::fieldText(q, QStringLiteral("GRANTABLE")) == QLatin1String("YES"))
                line += QStringLiteral(" WITH GRANT OPTION");
            // Each grant becomes a statement list of its own, because ExecuteStatements is given
            // one statement as a list of lines.
            grants << QStringList{line};
            q.Next();
        }
    });
    return grants;
}

// One value of the sequence as text (a NUMBER of up to 28 digits); "-1" after an error.
QString sequenceValue(const QString& owner, const QString& name, const QString& pseudo, const QString& tag)
{
    // The value is preset so that a query which never reaches the assignment returns "-1" and not
    // an empty text.
    QString value = QStringLiteral("-1");
    zelvar::core::runReader(2, tag, [&](TOCIQuery& q) {
        // The owner, the name and the pseudo column are put into the text because SQL allows bind
        // variables for values but not for identifiers. TO_CHAR keeps long numbers exact, as they
        // never pass through a machine number type.
        zelvar::core::prepareReader(q,
                                    QStringLiteral("/* Zelvar */ SELECT TO_CHAR(%1.%2.%3) FROM DUAL")
                                        .arg(DoubleQuoteStr(owner), DoubleQuoteStr(name), pseudo),
                                    {}, {});
        q.Open();
        value = q.Fields(0)->AsString();
    });
    return value;
}

} // namespace

// Every clause is written out, defaults included, so the result does not depend on FLoaded. The
// window's initial values give INCREMENT BY 1, START WITH 1, NOMAXVALUE, NOMINVALUE, NOCYCLE,
// CACHE 20 and NOORDER after the first line.
QStringList buildSequenceCreate(const SequenceInputs& in)
{
    return {
        QStringLiteral("%1 SEQUENCE %2").arg(QStringLiteral("CREATE"), QualifyObjectName(in.owner, in.name)),
        QStringLiteral("INCREMENT BY ") + in.incrementBy,
        QStringLiteral("START WITH ") + in.startWith,
        in.noMaxValue ? QStringLiteral("NOMAXVALUE") : QStringLiteral("MAXVALUE ") + in.maxValue,
        in.noMinValue ? QStringLiteral("NOMINVALUE") : QStringLiteral("MINVALUE ") + in.minValue,
        in.cycle ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"),
        cacheClause(in.cache),
        in.order ? QStringLiteral("ORDER") : QStringLiteral("NOORDER")};
}

// Only the clauses that differ from the loaded state are added: with cache 20 loaded and 50
// entered, the result is the ALTER SEQUENCE line and "CACHE 50". A changed start value is left
// out, because the window handles it by creating the sequence again. With no difference just the
// first line remains, which is no complete statement, so callers have to make sure that something
// has changed.
QStringList buildSequenceAlter(const SequenceInputs& in, const TSequenceInfo& loaded)
{
    QStringList out{
        QStringLiteral("%1 SEQUENCE %2").arg(QStringLiteral("ALTER"), QualifyObjectName(in.owner, in.name))};
    if (in.incrementBy != loaded.IncrementBy) out << QStringLiteral("INCREMENT BY ") + in.incrementBy;
    // The number and the check box are compared separately. Clearing NOMAXVALUE without touching
    // the number still counts as a change and writes the number out as an explicit limit.
    if (in.maxValue != loaded.MaxValue || in.noMaxValue != loaded.MaxValueIsDefault)
        out << (in.noMaxValue ? QStringLiteral("NOMAXVALUE") : QStringLiteral("MAXVALUE ") + in.maxValue);
    if (in.minValue != loaded.MinValue || in.noMinValue != loaded.MinValueIsDefault)
        out << (in.noMinValue ? QStringLiteral("NOMINVALUE") : QStringLiteral("MINVALUE ") + in.minValue);
    if (in.cycle != loaded.Cycle) out << (in.cycle ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"));
    if (in.cache != loaded.CacheSize) out << cacheClause(in.cache);
    if (in.order != loaded.Order) out << (in.order ? QStringLiteral("ORDER") : QStringLiteral("NOORDER"));
    return out;
}

void registerSequenceEditor()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmCreateSequence>();
    cls.keysOf = [](QWidget* w) { return zelvar::shell::subClassFormKeys(w); };
    // The window shows itself at the end of its constructor, so it only has to be created and
    // returned here.
    cls.create = [](const zelvar::shell::WindowArgs& a) -> QWidget* {
        return new TfrmCreateSequence(a.owner, a.objectOwner, a.objectName, a.mode);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCreateSequence"), std::move(cls));
}

} // namespace zelvar::objecteditors

TfrmCreateSequence::TfrmCreateSequence(QWidget* owner, const QString& objectOwner, const QString& objectName,
                                       const QString& mode)
    : TfrmSubClassMDIForm(owner, objectOwner, objectName, 13, mode)
{
    setObjectName(QStringLiteral("frmCreateSequence"));
    EditorToolBar bar = buildEditorToolBar(this);
    btnCompile = bar.btnCompile;
    btnSql = bar.btnSql;
    btnGrant = addToolBarButton(bar, QStringLiteral("btnGrant"), QStringLiteral("権限の付与(&G)..."),
                                QStringLiteral("オブジェクト権限の付与"));
    zelvar::shell::bindCommandTargets(btnGrant, {QStringLiteral("TfrmGrantObject")});

    pnlInput = new QWidget(ClientPanel);
    pnlInput->setObjectName(QStringLiteral("pnlInput"));
    auto* grid = new QGridLayout(pnlInput);
    auto edit = [&](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, pnlInput);
        e->setObjectName(QString::fromLatin1(name));
        // The limit counts characters and matches the 28 digits a sequence value can have. It
        // applies to the read-only current value as well, since that field is made by the same
        // helper.
        e->setMaxLength(28);
        e->setMinimumWidth(240);
        return e;
    };
    auto label = [&](const QString& text) { return new QLabel(text, pnlInput); };
    lblStartWith = label(QStringLiteral("   初期値："));
    lblStartWith->setObjectName(QStringLiteral("lblStartWith"));
    InpStartWith = edit("InpStartWith", QStringLiteral("1"));
    InpIncrementBy = edit("InpIncrementBy", QStringLiteral("1"));
    InpMinValue = edit("InpMinValue", QStringLiteral("1"));
    cbNoMinValue = new QCheckBox(QStringLiteral("NOMINVALUE"), pnlInput);
    cbNoMinValue->setObjectName(QStringLiteral("cbNoMinValue"));
    cbNoMinValue->setChecked(true);
    InpMaxValue = edit("InpMaxValue", QStringLiteral("999999999999999999999999999"));
    cbNoMaxValue = new QCheckBox(QStringLiteral("NOMAXVALUE"), pnlInput);
    cbNoMaxValue->setObjectName(QStringLiteral("cbNoMaxValue"));
    cbNoMaxValue->setChecked(true);
    InpCache = edit("InpCache", QStringLiteral("20"));
    cbCycle = new QCheckBox(QStringLiteral("サイクル"), pnlInput);
    cbCycle->setObjectName(QStringLiteral("cbCycle"));
    cbOrder = new QCheckBox(QStringLiteral("順序の保証"), pnlInput);
    cbOrder->setObjectName(QStringLiteral("cbOrder"));
    lblCurrValue = label(QStringLiteral("現在値："));
    lblCurrValue->setObjectName(QStringLiteral("lblCurrValue"));
    InpCurrValue = edit("InpCurrValue", QStringLiteral("（不明）"));
    InpCurrValue->setReadOnly(true);
    btnInc = new QPushButton(QStringLiteral("加算(&I)"), pnlInput);
    btnInc->setObjectName(QStringLiteral("btnInc"));

    int row = 0;
    grid->addWidget(lblStartWith, row, 0, Qt::AlignRight);
    grid->addWidget(InpStartWith, row++, 1);
    grid->addWidget(label(QStringLiteral("増   分：")), row, 0, Qt::AlignRight);
    grid->addWidget(InpIncrementBy, row++, 1);
    grid->addWidget(label(QStringLiteral("最小値：")), row, 0, Qt::AlignRight);
    grid->addWidget(InpMinValue, row, 1);
    grid->addWidget(cbNoMinValue, row++, 2);
    grid->addWidget(label(QStringLiteral("最大値：")), row, 0, Qt::AlignRight);
    grid->addWidget(InpMaxValue, row, 1);
    grid->addWidget(cbNoMaxValue, row++, 2);
    grid->addWidget(label(QStringLiteral("キャッシュサイズ：.")), row, 0, Qt::AlignRight);
    grid->addWidget(InpCache, row++, 1);
    grid->addWidget(cbCycle, row++, 1);
    grid->addWidget(cbOrder, row++, 1);
    grid->addWidget(lblCurrValue, row, 0, Qt::AlignRight);
    grid->addWidget(InpCurrValue, row, 1);
    grid->addWidget(btnInc, row++, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
    bar.body->addWidget(pnlInput, 1);

    // textChanged also fires when code sets a text, so loading has to raise FLoading to keep
    // InputChange quiet. The check boxes below use clicked, which setChecked does not emit.
    for (QLineEdit* e : {InpStartWith, InpIncrementBy, InpMinValue, InpMaxValue, InpCache})
        connect(e, &QLineEdit::textChanged, this, [this] { InputChange(); });
    for (QCheckBox* c : {cbNoMinValue, cbNoMaxValue, cbCycle, cbOrder})
        connect(c, &QCheckBox::clicked, this, [this] { InputChange(); });
    connect(InpOwnerName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    connect(InpObjectName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    // In the modes other than "E" the name alone decides whether compiling is possible, so the
    // buttons follow each keystroke and do not wait for the field to be left.
    connect(InpObjectName, &QLineEdit::textChanged, this, [this] { UpdateCommandStates(); });
    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnSql, &QPushButton::clicked, this, [this] { btnSqlClick(); });
    connect(btnInc, &QPushButton::clicked, this, [this] { btnIncClick(); });
    // The dialog gets the stored names and not the field texts. UpdateCommandStates enables the
    // button only in mode "E", where both name the same sequence.
    connect(btnGrant, &QPushButton::clicked, this, [this] {
        runObjectDialog(QStringLiteral("TfrmGrantObject"), this, FOwnerName, FObjectName, 13);
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 34);
    });
    // Both limit boxes start ticked, and this first call disables the two number fields to match.
    InputChange();
    FSaved = false;
    FormCreate();
    resize(560, 380);
    // Showing comes last because it leads to showEvent and SetUpForMode, which use the widgets and
    // connections made above.
    show();
}

void TfrmCreateSequence::showEvent(QShowEvent* event)
{
    TfrmSubClassMDIForm::showEvent(event);
    // The window is set up on its first show only; a later show would otherwise reload the
    // sequence and discard unsaved input. btnCompileClick calls SetUpForMode directly when it
    // wants a reload.
    if (FSetUp) return;
    FSetUp = true;
    SetUpForMode();
}

void TfrmCreateSequence::ShowCurrentValueRow(bool on)
{
    // The row belongs to a sequence that exists, so it is visible in mode "E" and hidden while a
    // new one is being entered.
    lblCurrValue->setVisible(on);
    InpCurrValue->setVisible(on);
    btnInc->setVisible(on);
}

void TfrmCreateSequence::SetUpForMode()
{
    if (FMode == QLatin1String("N")) {
        InpOwnerName->setText(FOwnerName);
        ShowCurrentValueRow(false);
        UpdateCommandStates();
        InpObjectName->setFocus();
    } else if (FMode == QLatin1String("C")) {
        // The values of the source sequence are taken over but its name is not, so the focus goes
        // to the empty name field.
        LoadFromDictionary();
        InpObjectName->setFocus();
    } else {
        LoadFromDictionary();
        setWindowTitle(GetWindowCaption());
        InpStartWith->setFocus();
    }
    // In mode "E" the field holds the last number of the sequence and not a start value, so its
    // label changes with the mode.
    lblStartWith->setText(FMode == QLatin1String("E") ? QStringLiteral("最終番号：")
                                                      : QStringLiteral("   初期値："));
    // The lock is applied after loading, because LoadFromDictionary sets the enabled state of the
    // name fields again.
    if (ReadOnlyLogon) {
        InpOwnerName->setEnabled(false);
        InpObjectName->setEnabled(false);
        pnlInput->setEnabled(false);
    }
}

void TfrmCreateSequence::LoadFromDictionary()
{
    // When the sequence cannot be read, the fields and FLoaded stay as they are and only the
    // buttons are brought up to date.
    if (!GetSequenceInfo(FOwnerName, FObjectName)) {
        UpdateCommandStates();
        return;
    }
    // This copy is the baseline for IsChanged, LastNumberChanged and buildSequenceAlter, so it
    // must be taken in the same step as the fields are filled.
    FLoaded = SequenceDefinition;
    // Each setText below can fire InputChange. While the flag is up, InputChange does not reset
    // FSaved or judge the buttons by half-filled fields.
    FLoading = true;
    InpOwnerName->setText(FOwnerName);
    const bool edit = FMode == QLatin1String("E");
    InpOwnerName->setEnabled(!edit);
    InpObjectName->setEnabled(!edit);
    // A copy begins without a name, which keeps compiling disabled until the user enters one.
    InpObjectName->setText(edit ? FObjectName : QString());
    ShowCurrentValueRow(edit);
    InpMinValue->setText(FLoaded.MinValue);
    cbNoMinValue->setChecked(FLoaded.MinValueIsDefault);
    InpMaxValue->setText(FLoaded.MaxValue);
    cbNoMaxValue->setChecked(FLoaded.MaxValueIsDefault);
    InpIncrementBy->setText(FLoaded.IncrementBy);
    InpCache->setText(FLoaded.CacheSize);
    cbCycle->setChecked(FLoaded.Cycle);
    cbOrder->setChecked(FLoaded.Order);
    // Editing a sequence whose last number is 41 shows 41, and leaving it alone permits an ALTER.
    // A copy starts again at 1 wherever its source stands.
    InpStartWith->setText(edit ? FLoaded.LastNumber : QStringLiteral("1"));
    // This cannot be left to InputChange: setChecked emits no clicked, and textChanged stays
    // silent when the new text equals the old one.
    InpMinValue->setEnabled(!cbNoMinValue->isChecked());
    InpMaxValue->setEnabled(!cbNoMaxValue->isChecked());
    FLoading = false;
    // The name field updated the buttons in the middle of loading; this call settles them with all
    // fields in place.
    UpdateCommandStates();
}

void TfrmCreateSequence::InputChange()
{
    // These two lines run even during loading, because they depend on nothing but the check boxes.
    InpMinValue->setEnabled(!cbNoMinValue->isChecked());
    InpMaxValue->setEnabled(!cbNoMaxValue->isChecked());
    if (FLoading) return;
    FSaved = false;
    UpdateCommandStates();
}

void TfrmCreateSequence::ObjectEditExit()
{
    // An existing sequence keeps its owner and name, so leaving these fields has no effect in mode
    // "E".
    if (FMode == QLatin1String("E")) return;
    FSaved = false;
    setWindowTitle(QStringLiteral("新規%1 - %2.%3")
                       .arg(QStringLiteral("シーケンス"), InpOwnerName->text(), InpObjectName->text()));
    InpOwnerName->setText(FOwnerName);
    ShowCurrentValueRow(false);
    UpdateCommandStates();
}

bool TfrmCreateSequence::LastNumberChanged() const
{
    // This decides between ALTER and creating again. It has a meaning only in mode "E", and the
    // callers check the mode first, because elsewhere the field holds a start value.
    return InpStartWith->text() != FLoaded.LastNumber;
}

bool TfrmCreateSequence::IsChanged() const
{
    // A sequence that does not exist yet has no baseline, so a name is enough to make it worth
    // compiling.
    if (FMode != QLatin1String("E")) return !InpObjectName->text().isEmpty();
    // The comparison is by text and not by number: "020" against a loaded "20" counts as a change.
    // Restoring the original text makes the field unchanged again.
    return InpMinValue->text() != FLoaded.MinValue ||
           cbNoMinValue->isChecked() != FLoaded.MinValueIsDefault ||
           InpMaxValue->text() != FLoaded.MaxValue ||
           cbNoMaxValue->isChecked() != FLoaded.MaxValueIsDefault || LastNumberChanged() ||
           InpIncrementBy->text() != FLoaded.IncrementBy || InpCache->text() != FLoaded.CacheSize ||
           cbCycle->isChecked() != FLoaded.Cycle || cbOrder->isChecked() != FLoaded.Order;
}

void TfrmCreateSequence::UpdateCommandStates()
{
    const bool edit = FMode == QLatin1String("E");
    // The compile button has to be set first, because the idle test below reads its state as the
    // answer to whether edits are pending.
    btnCompile->setEnabled(!ReadOnlyLogon && IsChanged());
    // An existing sequence can always be shown as SQL, while a new one needs both an owner and a
    // name for its first line.
    zelvar::shell::setCommandEnabled(
        btnSql, edit || (!InpOwnerName->text().isEmpty() && !InpObjectName->text().isEmpty()));
    // Granting and incrementing act on the stored sequence, so they wait until no edit is pending.
    // The logon is tested separately, since a read-only logon also disables compiling and would
    // otherwise look idle.
    const bool idle = !ReadOnlyLogon && edit && !btnCompile->isEnabled();
    zelvar::shell::setCommandEnabled(btnGrant, idle);
    btnInc->setEnabled(idle);
}

bool TfrmCreateSequence::CheckValues()
{
    if (InpObjectName->text().isEmpty()) {
        ShowMsg(QStringLiteral("%1名が指定されていません！").arg(QStringLiteral("シーケンス")), 2);
        InpObjectName->setFocus();
        return false;
    }
    // Only empty fields are refused here. Whether a text is a valid number, or the minimum lies
    // below the maximum, is left to the database. The focus goes to the first empty field.
    for (QLineEdit* e : {InpStartWith, InpIncrementBy, InpMinValue, InpMaxValue, InpCache}) {
        if (e->text().isEmpty()) {
            ShowMsg(QStringLiteral("値が、正しく設定されていません。"), 2);
            e->setFocus();
            return false;
        }
    }
    return true;
}

SequenceInputs TfrmCreateSequence::Inputs() const
{
    // The texts are taken as typed, without trimming, so that the builders see the same strings
    // that IsChanged compares.
    SequenceInputs in;
    in.owner = InpOwnerName->text();
    in.name = InpObjectName->text();
    in.startWith = InpStartWith->text();
    in.incrementBy = InpIncrementBy->text();
    in.minValue = InpMinValue->text();
    in.maxValue = InpMaxValue->text();
    in.cache = InpCache->text();
    in.noMinValue = cbNoMinValue->isChecked();
    in.noMaxValue = cbNoMaxValue->isChecked();
    in.cycle = cbCycle->isChecked();
    in.order = cbOrder->isChecked();
    return in;
}

bool TfrmCreateSequence::btnCompileClick()
{
    // False is returned when a value is missing, the logon is read-only, the user declines
    // creating the sequence again, or a statement fails. CloseQuery hands this method on as the
    // compile action, so the result matters outside the button too.
    if (!CheckValues()) return false;
    if (refuseReadOnlyLogon()) return false;
    FOwnerName = InpOwnerName->text();
    FObjectName = InpObjectName->text();
    QString tag, resultText;
    QList<QStringList> grantsToRestore;
    if (FMode != QLatin1String("E")) {
        tag = QStringLiteral("CREATE SEQUENCE");
        resultText = QStringLiteral("%1 (%2) を作成しました").arg(QStringLiteral("シーケンス"), FObjectName);
        FStatementList = buildSequenceCreate(Inputs());
    } else if (LastNumberChanged()) {
        const int answer = zelvar::platform::messageBox(
            QStringLiteral(
                "最終番号が変更されました。シーケンスが再作成されます。\r\n実行してもいいですか？"),
            QStringLiteral("確認"), zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION, this);
        if (answer != zelvar::platform::IDYES) return false;
        // the privileges go with the dropped sequence: they are read first and given again
        grantsToRestore = sequenceGrants(FOwnerName, FObjectName);
        QString verb;
        // The drop follows both the user's consent and the reading of the grants, since neither
        // would be of use afterwards.
        if (!DropObject(13, FOwnerName, FObjectName, false, false, false, verb)) return false;
        tag = QStringLiteral("CREATE SEQUENCE");
        resultText = QStringLiteral("%1 (%2) を作成しました").arg(QStringLiteral("シーケンス"), FObjectName);
        // START WITH now carries the edited last number: 41 changed to 100 makes the new sequence
        // begin at 100.
        FStatementList = buildSequenceCreate(Inputs());
    } else {
        tag = QStringLiteral("ALTER SEQUENCE");
        resultText = QStringLiteral("%1 (%2) を変更しました").arg(QStringLiteral("シーケンス"), FObjectName);
        FStatementList = buildSequenceAlter(Inputs(), FLoaded);
    }
    if (!ExecuteStatements(FStatementList, tag, 2)) return false;
    // The grants can run only now, because they name a sequence that has to exist. The list is
    // empty unless the sequence was created again.
    for (const QStringList& grant : grantsToRestore)
        ExecuteStatements(grant, QStringLiteral("GRANT"), 2);
    reportCompiled(this, tag, resultText);
    // The mode is tested before it changes below, so this applies only to a window that has just
    // created its first sequence.
    if (FMode != QLatin1String("E") && frmMain) frmMain->UnregisterTaskBarItem(this);
    FMode = QStringLiteral("E");
    zelvar::shell::refreshObjectListWhenNewest();
    // Reading the sequence again renews FLoaded. The fields then match the baseline, which
    // disables compiling and enables granting and incrementing.
    SetUpForMode();
    // InputChange sets the flag back to false, so it is raised after the fields have been
    // refilled.
    FSaved = true;
    return true;
}

void TfrmCreateSequence::btnSqlClick()
{
    if (!CheckValues()) return;
    // An ALTER is shown only when there are changes that it can express. An unchanged sequence, a
    // new one, or one with an edited last number is shown as a full CREATE. Nothing is executed
    // here.
    const bool alter = FMode == QLatin1String("E") && IsChanged() && !LastNumberChanged();
    QStringList lines = alter ? buildSequenceAlter(Inputs(), FLoaded) : buildSequenceCreate(Inputs());
    // The slash on its own line is what makes SQL*Plus run the statement before it.
    lines << QStringLiteral("/");
    if (frmMain) frmMain->ShowScriptDialog(InpOwnerName->text(), InpObjectName->text(), 13, lines);
}

void TfrmCreateSequence::btnIncClick()
{
    if (refuseReadOnlyLogon()) return;
    // The order matters: Oracle defines CURRVAL only after NEXTVAL has been used in the same
    // session. The call uses up one number of the sequence, and its result is dropped because the
    // next query reads the same value.
    sequenceValue(FOwnerName, FObjectName, QStringLiteral("NEXTVAL"), QStringLiteral("次の値を取得(SELECT)"));
    InpCurrValue->setText(sequenceValue(FOwnerName, FObjectName, QStringLiteral("CURRVAL"),
                                        QStringLiteral("現在値を取得(SELECT)")));
    // NEXTVAL can move the last number in the dictionary, so the field and the baseline are both
    // read again.
    LoadFromDictionary();
}

bool TfrmCreateSequence::CloseQuery()
{
    // The window closes without a question when there is nothing to compile or the input has been
    // saved. A read-only logon cannot compile, so it is not asked either.
    if (ReadOnlyLogon || !btnCompile->isEnabled() || FSaved) return true;
    return askCloseCompile(
        this, [this] { return btnCompileClick(); }, FSaved);
}

void TfrmCreateSequence::closeEvent(QCloseEvent* event)
{
    if (!CloseQuery()) {
        // Ignoring the event keeps the window open. The base class sees the event only after
        // closing has been agreed.
        event->ignore();
        return;
    }
    TfrmSubClassMDIForm::closeEvent(event);
}
