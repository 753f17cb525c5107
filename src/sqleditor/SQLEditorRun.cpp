// Running the editor's script statement by statement on the result's query.
#include "sqleditor/SQLEditor.h"

#include "components/DirMonitor.h"

#include "shell/CommonFrameDBGrid.h"

#include "components/DataSourceEx.h"
#include "components/EditorEx.h"
#include "core/DataModule.h"
#include "core/DbPackages.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SqlHistory.h"
#include "core/StatementExec.h"
#include "core/StrUtils.h"
#include "oci/OCIBreakDialog.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "sqleditor/SubstitutionVariables.h"

#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <exception>
#include <vector>

using namespace zelvar::platform;

namespace {

// The editor's text with its line ends as "\n".
QString plainText(const TEditorEx* view)
{
    QString text = view->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QStringList textLines(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Whether a statement's lines hold comments only, as IsCommentOnly answers for the lines
// joined. Most statements answer on their first line, without the joined copy: a first line
// without line breaks that does not start with "--" (and is not the one empty line, which
// counts as no line) is not a comment.
bool commentOnlyLines(const QStringList& lines)
{
    if (!lines.isEmpty()) {
        const QString& first = lines.first();
        if (!first.startsWith(QLatin1String("--")) && !(lines.size() == 1 && first.isEmpty()) &&
            !first.contains(QLatin1Char('\r')) && !first.contains(QLatin1Char('\n')))
            return false;
    }
    return IsCommentOnly(lines.join(QStringLiteral("\r\n")));
}

// Line and column (both from 0) of a character offset of a "\n" text.
void lineIndexOf(const QString& text, int offset, int& line, int& index)
{
    line = 0;
    int start = 0;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            ++line;
            start = i + 1;
        }
    }
    index = offset - start;
}

} // namespace

namespace zelvar::sqleditor {

QString historyStamp()
{
    return FormatDateTime(OptFormatDate + QLatin1Char(' ') + OptFormatTime, Now());
}

} // namespace zelvar::sqleditor

QString TfrmSQLEditor::GetSQLText(TEditorEx* view) const
{
    if (OptSelSqlExecute && view->hasSelectedText()) {
        QString text = view->selectedText();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    }
    return plainText(view);
}

bool TfrmSQLEditor::IsDdlKind(int kind)
{
    return kind == 5 || kind == 6 || kind == 7;
}

namespace {

// Whether the upper-case ASCII word stands at i of the line, in either case (also inside
// another word). Each character is compared with its ASCII upper case: the words looked for
// have no letter that another character folds to.
bool asciiWordAt(const QChar* d, qsizetype i, qsizetype size, QLatin1StringView word)
{
    const qsizetype n = word.size();
    if (size - i < n) return false;
    for (qsizetype k = 0; k < n; ++k) {
        char16_t c = d[i + k].unicode();
        if (c >= u'a' && c <= u'z') c -= 32;
        if (c != char16_t(word[k].unicode())) return false;
    }
    return true;
}

// Whether DBMS_OUTPUT may be on in the session though no editor's button turned it on:
// set after user code that can turn it on ran with the button up, cleared when an editor
// turned it off. The session is shared by all editor windows.
std::atomic<bool> userOutputMayBeOn{false};

// Whether the statement names the DBMS_OUTPUT package (in any case).
bool mentionsDbmsOutput(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QChar* d = line.constData();
        const qsizetype size = line.size();
        for (qsizetype i = 0; i < size; ++i)
            if ((d[i].unicode() | 0x20) == u'd' && asciiWordAt(d, i, size, QLatin1StringView("DBMS_OUTPUT")))
                return true;
    }
    return false;
}

} // namespace

bool TfrmSQLEditor::IsPlSqlBlockText(const QStringList& lines)
{
    // Line by line and in one pass over each line for the three words, without an
    // upper-case copy of the text: asked for every statement.
    bool begin = false, end = false;
    for (const QString& line : lines) {
        const QChar* d = line.constData();
        const qsizetype size = line.size();
        for (qsizetype i = 0; i < size; ++i) {
            switch (d[i].unicode() | 0x20) { // ASCII lower case for letters
            case u'd':
                if (asciiWordAt(d, i, size, QLatin1StringView("DECLARE"))) return true;
                break;
            case u'b':
                begin = begin || asciiWordAt(d, i, size, QLatin1StringView("BEGIN"));
                break;
            case u'e':
                end = end || asciiWordAt(d, i, size, QLatin1StringView("END"));
                break;
            default:
                break;
            }
        }
    }
    return begin && end;
}

bool TfrmSQLEditor::IsTextChangedSinceHistory(const QStringList& lines) const
{
    if (LastHistoryText.isEmpty()) return true;
    if (lines == LastHistoryText) return false;
    const auto flat = [](const QStringList& l) {
        return TrimSpaces(RemoveLineBreaks(l.join(QStringLiteral("\r\n"))));
    };
    return flat(lines) != flat(LastHistoryText);
}

void TfrmSQLEditor::QueryGoExecute(QObject*)
{
    TEditorEx* view = ActiveEditor();
    if (view->length() == 0) return;

    const bool monitor1 = FolderMonitor1 && FolderMonitor1->Active();
    const bool monitor2 = FolderMonitor2 && FolderMonitor2->Active();
    if (FolderMonitor1) FolderMonitor1->SetActive(false);
    if (FolderMonitor2) FolderMonitor2->SetActive(false);
    const auto resumeMonitors = [&] {
        if (FolderMonitor1) FolderMonitor1->SetActive(monitor1);
        if (FolderMonitor2) FolderMonitor2->SetActive(monitor2);
    };

    ShowDoneDialog = true;
    ErrorCount = 0;
    btnEdit->setChecked(true);
    // The whole text is read once: it is the script too unless a selection runs.
    FRunText = plainText(view);
    FSearchFrom = 0;
    const bool wholeText = !(OptSelSqlExecute && view->hasSelectedText());
    ScriptLines = textLines(wholeText ? FRunText : GetSQLText(view));
    // Whether the view's text changed during the run (a substitution shown in it, an edit):
    // unchanged, the lines of the whole text read at the start are the lines for the history.
    struct TextWatch {
        bool changed = false;
        QMetaObject::Connection connection;
        ~TextWatch() { QObject::disconnect(connection); }
    } textWatch;
    textWatch.connection =
        connect(view, &QsciScintilla::textChanged, this, [changed = &textWatch.changed] { *changed = true; });
    const int line = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    view->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, line);
    RunEditorTag = view->property("Tag").toInt();

    struct EndRun {
        QString& text;
        ~EndRun() { text = QString(); }
    } endRun{FRunText};
    try {
        // The main window does not close under the run; a close breaks it instead.
        zelvar::oci::RunScope running;
        // One wait cursor for the whole run: the statements' own ones then change nothing.
        struct RunCursor {
            int before = screenCursor();
            RunCursor() { setScreenCursor(crHourGlass); }
            ~RunCursor() { setScreenCursor(before); }
        } runCursor;
        TOCIDatabase* db = dmMain ? dmMain->DB : nullptr;
        if (db && db->Connected() && !db->InTransaction() && btnTransaction->isChecked())
            db->StartTransaction();
        SplitScript(ScriptLines, Statements);
        // Several statements: the status follows them at most every 50 ms, and shows the
        // last one when the run ends.
        struct StatusRun {
            TfrmSQLEditor* editor;
            explicit StatusRun(TfrmSQLEditor* e) : editor(e)
            {
                if (editor) editor->beginStatusCoalescing();
            }
            ~StatusRun()
            {
                if (editor) editor->endStatusCoalescing();
            }
        } statusRun(Statements.size() > 1 ? this : nullptr);
        // Past the first completion dialog, statements that need nothing of this thread run
        // on the worker in turn, reported here as they end.
        const auto total = static_cast<qsizetype>(Statements.size());
        const bool batches = !DebugMode && total > 1;
        for (qsizetype i = 0; i < total; ++i) {
            if (zelvar::oci::stopRequested()) break;
            if (batches && !ShowDoneDialog) {
                bool endRun = false;
                i = RunStatementBatch(i, endRun);
                if (endRun || i >= total || zelvar::oci::stopRequested()) break;
            }
            const TScriptStatement& statement = Statements.at(static_cast<size_t>(i));
            CurrentStatement.clear();
            if (DebugMode) {
                messageBox(statement.Lines.join(QStringLiteral("\r\n")), QStringLiteral("Zelvar"), MB_OK,
                           this);
                continue;
            }
            CurrentStatement = statement.Lines;
            if (commentOnlyLines(CurrentStatement)) continue;
            uint8_t kind = 0;
            QStringList macros;
            const bool ran = ExecuteStatement(CurrentStatement, macros, statement.IsBlock ? 1 : 0, kind);
            LastStatementKind = kind;
            if (ran) {
                ReportStatementSuccess();
            } else if (!AskContinueAfterError()) {
                break;
            }
        }
    } catch (const zelvar::sqleditor::EBindAborted&) {
        // The variables dialog was cancelled: the run ends silently.
        resumeMonitors();
        UpdateCommandStates();
        return;
    } catch (...) {
        // Anything but a database error ends the whole run: no summary, no history.
        resumeMonitors();
        UpdateCommandStates();
        throw;
    }

    if (Statements.size() > 1 && !zelvar::oci::stopRequested())
        ShowMsg(QStringLiteral("ＳＱＬを実行しました。 (エラー: %1 件)").arg(ErrorCount), 0);

    const QStringList viewLines = ErrorCount != 0                   ? QStringList()
                                  : wholeText && !textWatch.changed ? ScriptLines
                                                                    : textLines(plainText(view));
    if (ErrorCount == 0 && IsTextChangedSinceHistory(viewLines)) {
        LastHistoryText = viewLines;
        try {
            SaveSqlLog(zelvar::sqleditor::historyStamp(), CurrentUser + QLatin1Char('@') + CurrentServer,
                       viewLines);
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()), 1);
        }
    }
    resumeMonitors();
    UpdateCommandStates();
}

void TfrmSQLEditor::ReportStatementSuccess()
{
    if (LastStatementKind == 1)
        ShowStatusIcon(true);
    else
        ShowStatus(0, QStringLiteral("ＳＱＬを実行しました。"));
}

bool TfrmSQLEditor::AskContinueAfterError()
{
    ShowStatus(2, QStringLiteral("ＳＱＬの実行に失敗しました！"));
    if (zelvar::oci::stopRequested()) return false; // the program is closing: no question
    if (Statements.size() < 2) return true;
    flushStatus();
    ShowPendingSessionErrors();
    return messageBox(QStringLiteral("処理を続行しますか？"), QStringLiteral("確認"),
                      MB_YESNO | MB_ICONQUESTION, this) == IDYES;
}

namespace {

using zelvar::sqleditor::StatementOutcome;

// A worker's run of statements stops after this long, so that this thread reports what it
// did and the window's events go on (its quick calls let them through every 50 ms).
constexpr qint64 kBatchSliceMs = 10;

// How the statements run on the worker.
struct WorkerRun {
    TOCIQuery* q;
    TOCIDatabase* db;
    TOCISysDbmsOutput* output;
    bool dbmsOutput; // the editor's button is down
    bool readOnly;   // a read-only logon runs queries only
    bool highResolution;
};

WorkerRun workerRun(TOCIQuery* q, TOCISysDbmsOutput* output, bool buttonDown, bool highResolution)
{
    return {q, q->Database(), output, buttonDown && output, ReadOnlyLogon, highResolution};
}

qint64 elapsedOf(const WorkerRun& w, const QElapsedTimer& timer)
{
    return w.highResolution ? timer.nsecsElapsed() / 1000 : timer.elapsed();
}

// The output the statement left, read right after it. With the button up the session holds
// lines only once some code of the user's turned the output on: a block, a call, or a
// statement naming the package. Until then there is nothing to read, and the read (a block
// run on the server, as costly as a short INSERT) is left out.
QStringList readOutput(const WorkerRun& w, bool mayEnableOutput, uint8_t kind)
{
    QStringList lines;
    if (!w.output) return lines;
    const bool userCode = mayEnableOutput || kind < 1 || kind > 7;
    if (!w.dbmsOutput && !userCode && !userOutputMayBeOn) return lines;
    QString line;
    double status = 0;
    for (;;) {
        w.output->GetLine(line, status);
        if (status == 1) break;
        lines << line;
    }
    if (w.dbmsOutput) {
        // Disabling clears the session's output whoever turned it on.
        w.output->Disable();
        userOutputMayBeOn = false;
    } else if (userCode) {
        userOutputMayBeOn = true;
    }
    return lines;
}

// On the worker, as one call: prepares the query's statement and, unless it is a query or
// the logon is read-only, executes it, reads its output and, but for a definition, commits.
// The session's work stays on one thread, and the GUI thread only reports.
void prepareAndRun(const WorkerRun& w, bool mayEnableOutput, StatementOutcome& o, bool& ran, bool& executed,
                   bool& committed)
{
    QElapsedTimer timer;
    timer.start();
    w.q->Prepare();
    o.parseTime = elapsedOf(w, timer);
    o.kind = static_cast<uint8_t>(w.q->StatementType());
    if (o.kind == 1 || w.readOnly) return;
    ran = true;
    if (w.dbmsOutput) w.output->Enable(OptBuffSize);
    timer.restart();
    w.q->ExecSQL();
    o.execTime = elapsedOf(w, timer);
    executed = true;
    o.output = readOutput(w, mayEnableOutput, o.kind);
    if (!TfrmSQLEditor::IsDdlKind(o.kind) && w.db) {
        w.db->TransactionManager().Commit();
        committed = true;
    }
}

// Execution runs through the break dialog. A call that outlasts its first wait keeps the
// events going; the window itself is not repainted until the call is back.
zelvar::oci::BreakDialogOptions breakOptions(QWidget* window)
{
    zelvar::oci::BreakDialogOptions options;
    options.slowCall = [window, updates = window->updatesEnabled()](bool slow) {
        window->setUpdatesEnabled(slow ? false : updates);
    };
    return options;
}

// Whether a statement may hold a substitution variable: a name is enclosed in two '$'.
bool mayHoldSubstitution(const QStringList& lines)
{
    qsizetype dollars = 0;
    for (const QString& line : lines)
        dollars += line.count(QLatin1Char('$'));
    return dollars >= 2;
}

// The query's data controls stay disabled while the worker uses it.
struct ControlsOff {
    TOCIQuery* q;
    explicit ControlsOff(TOCIQuery* query) : q(query) { q->DisableControls(); }
    ~ControlsOff() { q->EnableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;
};

} // namespace

void TfrmSQLEditor::BeginStatement(const QStringList& statement)
{
    ClearStatus();
    const QString statementText = statement.join(QLatin1Char('\n'));
    // Statements follow each other in the text: each is looked for after the one before,
    // so that a repeated statement is located where it stands and not at its first copy.
    qsizetype found = FRunText.indexOf(statementText, FSearchFrom);
    if (found < 0) found = FRunText.indexOf(statementText);
    if (found >= 0) FSearchFrom = found + statementText.size();
    StatementStart = static_cast<int>(found);
    StatementLength = static_cast<int>(statementText.size());

    if (PageResult->tabText(2) != QStringLiteral("メッセージ"))
        PageResult->setTabText(2, QStringLiteral("メッセージ"));
    if (FMessageImage != 208) {
        if (tabMessage->property("ImageIndex").toInt() != 208) tabMessage->setProperty("ImageIndex", 208);
        FMessageImage = 208;
    }
    clearOutput();
    ShowResultPane(false);
    RowsProcessed = 0;
    ResultCurrent = false;
}

bool TfrmSQLEditor::ExecuteStatement(const QStringList& statement, QStringList& macros, uint8_t isBlock,
                                     uint8_t& kind)
{
    const bool ownText = FRunText.isNull(); // called outside a run of QueryGoExecute
    if (ownText) {
        FRunText = plainText(ActiveEditor());
        FSearchFrom = 0;
    }
    BeginStatement(statement);

    TOCIQuery* q = FQuery;
    q->Close();
    q->DisableControls();
    BeginWaitCursor(crHourGlass);
    struct Restore {
        TOCIQuery* q;
        QString* ownText;
        ~Restore()
        {
            EndWaitCursor();
            q->EnableControls();
            if (ownText) *ownText = QString();
        }
    } restore{q, ownText ? &FRunText : nullptr};

    TOCIDatabase* db = q->Database();
    const zelvar::oci::BreakDialogOptions options = breakOptions(this);
    const auto guarded = [db, &options](const std::function<void()>& work) {
        zelvar::oci::runWithBreakDialog(db, work, options);
    };
    try {
        q->SQL.Assign(statement);
        q->Macros().Clear();
        macros.clear();
        VariableNames.clear();
        FindSubstitutionVariables(statement);
        // The variables dialog shows for substitution names, or for a statement's parameters.
        if (!VariableNames.isEmpty() || (!isBlock && q->Params().Count() > 0)) flushStatus();
        if (!ResultFrame->AskBindVariables(isBlock, BindValues, VariableNames))
            throw zelvar::sqleditor::EBindAborted();
        // Set again only when variables were put in: each new text is scanned for binds.
        // Without a substitution name among the values the text stays as it is.
        if (zelvar::sqleditor::hasSubstitutionValues(BindValues)) {
            const QString runText = ReplaceSubstitutionVariables(statement);
            if (runText != statement.join(QStringLiteral("\r\n"))) q->SQL.SetText(runText);
        }
        const WorkerRun w = workerRun(q, DbmsOutput.get(), btnDBMS_OUTPUT->isChecked(), HighResolutionTimer);
        const bool mayEnableOutput = isBlock || mentionsDbmsOutput(statement);

        // A query is opened by a call of its own.
        StatementOutcome o;
        bool ran = false, executed = false, committed = false;
        try {
            guarded([&] { prepareAndRun(w, mayEnableOutput, o, ran, executed, committed); });
        } catch (...) {
            kind = o.kind;
            if (executed) ++ChangeStatementCount;
            throw;
        }
        kind = o.kind;
        if (kind == 1) {
            if (w.dbmsOutput) DbmsOutput->Enable(OptBuffSize);
            QElapsedTimer timer;
            timer.start();
            guarded([q] { q->Open(); });
            o.execTime = elapsedOf(w, timer);
            o.output = readOutput(w, mayEnableOutput, kind);
        } else {
            if (!ran) {
                flushStatus();
                ShowMsg(
                    QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"),
                    2);
                return false;
            }
            ++ChangeStatementCount;
            if (kind >= 2 && kind <= 4) o.rows = q->RowsProcessed();
        }
        ReportStatementRan(statement, o);
        if (!committed && !IsDdlKind(kind) && db) db->TransactionManager().Commit();
        if (kind == 1) {
            QString file;
            const int exportKind = GetExportTag(statement, file);
            if (exportKind != 0 && !file.isEmpty()) exportResult(exportKind, file);
        }
        return true;
    } catch (const EDatabaseError& e) {
        ReportStatementError(e, statement);
        return false;
    }
}

void TfrmSQLEditor::ReportStatementRan(const QStringList& statement, const StatementOutcome& o)
{
    const uint8_t kind = o.kind;
    const QString kindName =
        (IsPlSqlBlockText(statement) && kind != 5) ? QStringLiteral("PL/SQL block") : StatementKindName(kind);
    AddOutputMessage(0, 0,
                     kindName + QStringLiteral(", parsed in ") + FormatElapsedTime(o.parseTime) +
                         QStringLiteral(", executed in ") + FormatElapsedTime(o.execTime),
                     kindName, 0);
    if (kind >= 2 && kind <= 4) {
        RowsProcessed = o.rows;
        static const char* const done[] = {"updated", "deleted", "inserted"};
        AddOutputMessage(
            0, 0, QString::number(RowsProcessed) + QLatin1String(" rows ") + QLatin1String(done[kind - 2]),
            kindName, 0);
    }
    for (const QString& line : o.output)
        AddOutputMessage(3, 0, line, QStringLiteral("DBMS_OUTPUT"), 0);
    ResultCurrent = true;

    if (kind == 1) {
        PageResult->setCurrentWidget(tabResultDataSheet);
        ShowResultTabs(true, false, true);
        ShowResultPane(true);
    } else {
        ShowResultTabs(false, false, true);
        PageResult->setCurrentWidget(tabMessage);
        if (ShowDoneDialog) {
            flushStatus();
            ShowDoneDialog = !zelvar::sqleditor::showDoneDialog(this, RowsProcessed, Statements.size() > 1);
        }
        if (Statements.size() == 1) ShowResultPane(true);
    }
}

void TfrmSQLEditor::ReportStatementError(const EDatabaseError& e, const QStringList& statement)
{
    ErrorPosition = GetParseErrorPosition(statement);
    QString text = e.Message();
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf >= 0) text.truncate(lf);
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    text += QStringLiteral(" (") + QString::number(ErrorPosition) + QLatin1Char(')');
    PageResult->setTabText(2, QStringLiteral("エラー・メッセージ"));
    tabMessage->setProperty("ImageIndex", 172);
    FMessageImage = 172;
    clearOutput();
    LocateErrorPosition(statement);
    AddOutputMessage(2, ErrorLine, text, StatementKindName(FQuery->StatementType()), ErrorColumn);
    ++ErrorCount;
    ShowStatus(2, QStringLiteral("ＳＱＬの実行に失敗しました！"));
    if (StatementStart >= 0) {
        const QString& whole = FRunText;
        int l1 = 0, i1 = 0, l2 = 0, i2 = 0;
        lineIndexOf(whole, StatementStart, l1, i1);
        lineIndexOf(whole, StatementStart + StatementLength, l2, i2);
        ActiveEditor()->setSelection(l1, i1, l2, i2);
    }
    ShowResultTabs(false, false, true);
    PageResult->setCurrentWidget(tabMessage);
    ShowResultPane(true);
}

qsizetype TfrmSQLEditor::RunStatementBatch(qsizetype from, bool& endRun)
{
    TOCIQuery* q = FQuery;
    TOCIDatabase* db = q->Database();
    const auto count = static_cast<qsizetype>(Statements.size());
    if (!db) return from;
    const WorkerRun w = workerRun(q, DbmsOutput.get(), btnDBMS_OUTPUT->isChecked(), HighResolutionTimer);
    const zelvar::oci::BreakDialogOptions options = breakOptions(this);
    q->Close();

    // Why the worker handed the run back.
    enum class Stop { End, Slice, ThisThread, Failed };
    struct Done {
        qsizetype index;
        bool skipped; // comment lines only
        StatementOutcome outcome;
    };
    std::vector<Done> done;
    while (from < count) {
        if (zelvar::oci::stopRequested()) return from;
        done.clear();
        qsizetype next = from;
        Stop stop = Stop::End;
        std::exception_ptr failure;
        StatementOutcome failed;
        bool failedExecuted = false;
        {
            ControlsOff controls(q);
            zelvar::oci::runWithBreakDialog(
                db,
                [&, statements = &Statements] {
                    QElapsedTimer slice;
                    slice.start();
                    for (; next < count; ++next) {
                        if (zelvar::oci::stopRequested()) {
                            stop = Stop::Slice;
                            return;
                        }
                        // A break waits for the next statement within the same call.
                        if (next > from && slice.elapsed() >= kBatchSliceMs &&
                            !zelvar::oci::breakRequested()) {
                            stop = Stop::Slice;
                            return;
                        }
                        const TScriptStatement& statement = statements->at(static_cast<size_t>(next));
                        if (commentOnlyLines(statement.Lines)) {
                            done.push_back({next, true, {}});
                            continue;
                        }
                        if (zelvar::oci::breakRequested()) {
                            // The break came between two statements: the next is cancelled as
                            // the server cancels one it runs, reported with its kind.
                            stop = Stop::Failed;
                            try {
                                q->SQL.Assign(statement.Lines);
                                q->Macros().Clear();
                                q->Prepare();
                                failed.kind = static_cast<uint8_t>(q->StatementType());
                            } catch (...) {
                                // Its own error would come after the break: the break is reported.
                            }
                            try {
                                db->RaiseNative(EOCINativeError(
                                    1013,
                                    QStringLiteral("ORA-01013: user requested cancel of current operation")));
                            } catch (...) {
                                failure = std::current_exception();
                            }
                            return;
                        }
                        if (mayHoldSubstitution(statement.Lines)) {
                            stop = Stop::ThisThread;
                            return;
                        }
                        q->SQL.Assign(statement.Lines);
                        q->Macros().Clear();
                        TOCIParams& params = q->Params();
                        if (!statement.IsBlock && params.Count() > 0) {
                            stop = Stop::ThisThread; // the variables dialog asks for them
                            return;
                        }
                        // The colon names of a block are no parameters.
                        for (int i = 0; i < params.Count(); ++i)
                            params[i]->Clear();
                        StatementOutcome o;
                        bool ran = false, executed = false, committed = false;
                        try {
                            prepareAndRun(w, statement.IsBlock || mentionsDbmsOutput(statement.Lines), o, ran,
                                          executed, committed);
                        } catch (...) {
                            failure = std::current_exception();
                            failed = std::move(o);
                            failedExecuted = executed;
                            stop = Stop::Failed;
                            return;
                        }
                        if (!ran) {
                            // A query shows its grid, a read-only logon its warning: run again
                            // on this thread, from the start.
                            q->Unprepare();
                            stop = Stop::ThisThread;
                            return;
                        }
                        if (o.kind >= 2 && o.kind <= 4) o.rows = q->RowsProcessed();
                        done.push_back({next, false, std::move(o)});
                    }
                },
                options);
        }

        // The reports of the statements done, as ExecuteStatement gives them.
        for (const Done& d : done) {
            const QStringList& lines = Statements.at(static_cast<size_t>(d.index)).Lines;
            CurrentStatement = lines;
            if (d.skipped) continue;
            BeginStatement(lines);
            VariableNames.clear();
            ++ChangeStatementCount;
            ReportStatementRan(lines, d.outcome);
            LastStatementKind = d.outcome.kind;
            ReportStatementSuccess();
        }
        switch (stop) {
        case Stop::End:
            return count;
        case Stop::Slice:
            from = next;
            break;
        case Stop::ThisThread:
            return next;
        case Stop::Failed: {
            const QStringList& lines = Statements.at(static_cast<size_t>(next)).Lines;
            CurrentStatement = lines;
            BeginStatement(lines);
            if (failedExecuted) ++ChangeStatementCount;
            try {
                std::rethrow_exception(failure);
            } catch (const EDatabaseError& e) {
                ReportStatementError(e, lines);
            }
            LastStatementKind = failed.kind;
            if (!AskContinueAfterError()) {
                endRun = true;
                return next + 1;
            }
            from = next + 1;
            break;
        }
        }
    }
    return from;
}

void TfrmSQLEditor::exportResult(int kind, const QString& file)
{
    try {
        ResultFrame->ExportToFile(kind, file);
    } catch (const std::exception& e) {
        flushStatus();
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
}
