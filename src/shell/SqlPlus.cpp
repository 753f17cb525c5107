#include "shell/SqlPlus.h"

#include "shell/ExternalTools.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include "components/ConsoleRunner.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"
#include "platform/TextCodec.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFile>
#include <QMdiArea>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {
// Output reaches the memo at most this often while the tool runs.
constexpr int kFlushMs = 50;
// Output waits in pieces of this many characters (64 KB), each a block the heap hands
// out again, rather than in one string that grows to the size of a whole pass.
constexpr qsizetype kPieceChars = 32 * 1024;
// Distance of a new console from the top left corner of the client area.
constexpr int kMargin = 30;
} // namespace

TfrmSQLPlus::TfrmSQLPlus(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmSQLPlus"));
    setWindowTitle(QStringLiteral("SQL*Plus"));
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    auto* root = new QVBoxLayout(client);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    pnlEditorButton = new QWidget(client);
    pnlEditorButton->setObjectName(QStringLiteral("pnlEditorButton"));
    auto* bar = new QHBoxLayout(pnlEditorButton);
    bar->setContentsMargins(2, 2, 2, 2);
    btnClose = new QToolButton(pnlEditorButton);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("終了(&E)"));
    btnSQLClear = new QToolButton(pnlEditorButton);
    btnSQLClear->setObjectName(QStringLiteral("btnSQLClear"));
    btnSQLClear->setText(QStringLiteral("クリア"));
    btnSQLClear->setToolTip(QStringLiteral("結果のクリア"));
    bar->addWidget(btnClose);
    bar->addWidget(btnSQLClear);
    bar->addStretch();
    root->addWidget(pnlEditorButton);
    mmSQLPlus = new QPlainTextEdit(client);
    mmSQLPlus->setObjectName(QStringLiteral("mmSQLPlus"));
    mmSQLPlus->setReadOnly(true);
    mmSQLPlus->setUndoRedoEnabled(false);
    mmSQLPlus->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmSQLPlus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("Noto Sans Mono CJK JP"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    mmSQLPlus->setFont(font);
    QPalette palette = mmSQLPlus->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
    mmSQLPlus->setPalette(palette);
    root->addWidget(mmSQLPlus, 1);
    setWidget(client);
    FFlushTimer = new QTimer(this);
    FFlushTimer->setSingleShot(true);
    connect(FFlushTimer, &QTimer::timeout, this, [this] {
        if (!FHoldOutput) flushOutput(false);
    });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnSQLClear, &QToolButton::clicked, this, [this] { btnSQLClearClick(); });
    FormCreate();
}

namespace {

// The console's icon: a prompt on a black screen, drawn here so that the window does
// not carry the toolkit's default icon.
QIcon consoleIcon()
{
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 32}) {
            QPixmap pm(size, size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal unit = size / 16.0;
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), unit));
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(0.5, 1.5, size - 1, size - 3), 1.5 * unit, 1.5 * unit);
            p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1.5 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3.5 * unit, 5 * unit), QPointF(6.5 * unit, 8 * unit),
                                      QPointF(3.5 * unit, 11 * unit)}));
            p.drawLine(QPointF(8 * unit, 11.5 * unit), QPointF(12.5 * unit, 11.5 * unit));
            result.addPixmap(pm);
        }
        return result;
    }();
    return icon;
}

} // namespace

void TfrmSQLPlus::FormCreate()
{
    setWindowIcon(consoleIcon());
    // The designed size, inside the main window's client area: the window opens at the
    // area's top left, no larger than the area leaves room for.
    QSize size(640, 420);
    if (QMdiArea* area = mdiArea()) {
        const QSize room = area->viewport()->size() - QSize(kMargin, kMargin);
        size = size.boundedTo(room).expandedTo(QSize(240, 160));
        resize(size);
        move(room.width() >= size.width() ? kMargin : 0, room.height() >= size.height() ? kMargin : 0);
    } else {
        resize(size);
    }
    TfrmBaseClassMDIForm::FormCreate();
}

void TfrmSQLPlus::btnSQLClearClick()
{
    FPieces.clear();
    FPending.clear();
    mmSQLPlus->clear();
}

void TfrmSQLPlus::appendOutput(const QString& chunk)
{
    if (!FPending.isEmpty() && FPending.size() + chunk.size() > kPieceChars) {
        // A full piece waits as it is; the next one starts in memory of the same size (the
        // pieces of the last pass, freed, are what the heap hands out again). A CR at its
        // end goes along, so that a CR LF stays one line end.
        const bool cr = FPending.endsWith(u'\r');
        if (cr) FPending.chop(1);
        FPieces.append(std::move(FPending));
        FPending = QString();
        FPending.reserve(kPieceChars);
        if (cr) FPending += u'\r';
    }
    FPending += chunk;
    if (FHoldOutput) return;
    if (!FLastFlush.isValid() || FLastFlush.elapsed() >= kFlushMs)
        flushOutput(false);
    else if (!FFlushTimer->isActive() && (!FPending.isEmpty() || !FPieces.isEmpty()))
        // A tool that goes quiet after a chunk still gets it shown.
        FFlushTimer->start(kFlushMs);
}

void TfrmSQLPlus::flushOutput(bool last)
{
    FLastFlush.start();
    // A CR at the very end waits for what follows it while the tool runs: with an LF it
    // is one line end, which two separate insertions would make two lines.
    const bool holdCr = !last && FPending.endsWith(u'\r');
    if (holdCr) FPending.chop(1);
    if (!FPending.isEmpty() || !FPieces.isEmpty()) {
        // One edit of the document for all that came since the last pass: its layout and
        // the view take in the new lines once.
        QTextCursor cursor(mmSQLPlus->document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (const QString& piece : std::as_const(FPieces))
            cursor.insertText(piece);
        cursor.insertText(FPending);
        cursor.endEditBlock();
        FPieces.clear();
        FPending.truncate(0);
        mmSQLPlus->verticalScrollBar()->setValue(mmSQLPlus->verticalScrollBar()->maximum());
    }
    if (holdCr) FPending += u'\r';
}

void AppendConsoleOutput(void* obj, const QString& chunk)
{
    static_cast<TfrmSQLPlus*>(obj)->appendOutput(chunk);
}

namespace zelvar::shell {

QString sqlToolInput(const QString& scriptPath)
{
    const QString logon = ExpandLoginMacros(
        QStringLiteral("%telouser/\"%telopass\"") +
        (ServerNameOf(CurrentServer).isEmpty() ? QString() : QStringLiteral("@%teloserver")) +
        QStringLiteral("%telomode"));
    return QStringLiteral("CONNECT ") + logon + QLatin1Char('\n') + QStringLiteral("@\"") + scriptPath +
           QStringLiteral("\"\n");
}

} // namespace zelvar::shell

void TfrmSQLPlus::RunSqlToolScript(const QString& scriptPath)
{
    if (FRunning) return;
    FRunning = true;
    FAbort = false;
    FHoldOutput = !OptResultShow;
    FLastFlush.invalidate();
    if (FHoldOutput) mmSQLPlus->setUpdatesEnabled(false);
    if (frmMain) frmMain->installEventFilter(this);
    ConsoleAbortOption abort;
    abort.abortRequested = &FAbort;
    abort.askAbort = [] { return true; };
    bool started = false;
    auto finish = [&] {
        FRunning = false;
        if (frmMain) frmMain->removeEventFilter(this);
        FHoldOutput = false;
        flushOutput(true);
        FPieces = QStringList();
        FPending = QString();
        mmSQLPlus->setUpdatesEnabled(true);
    };
    try {
        // The logon and the script call go in the encoding the tool reads.
        const QByteArray input = zelvar::components::encodeConsoleText(
            zelvar::shell::sqlToolInput(scriptPath),
            zelvar::components::consoleEncoding(QProcessEnvironment::systemEnvironment()));
        RunConsoleProgram(OptSqlPlusPath, {QStringLiteral("/nolog")}, input, &AppendConsoleOutput, this,
                          &abort);
        started = true;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    mmSQLPlus->moveCursor(QTextCursor::End);
    mmSQLPlus->ensureCursorVisible();
    if (started) QFile::remove(scriptPath);
    // A close asked for during the run happens now that the tool has ended.
    if (FCloseAfterRun) QTimer::singleShot(0, this, [this] { close(); });
    if (FCloseMainAfterRun && frmMain) {
        QPointer<TfrmMain> main = frmMain;
        QTimer::singleShot(0, main, [main] {
            if (main) main->close();
        });
    }
}

void TfrmSQLPlus::closeEvent(QCloseEvent* event)
{
    if (FRunning) {
        // The tool ends first; the window goes once the run has returned, so that no
        // output is written into a destroyed window.
        FAbort = true;
        FCloseAfterRun = true;
        event->ignore();
        return;
    }
    TfrmBaseClassMDIForm::closeEvent(event);
}

bool TfrmSQLPlus::eventFilter(QObject* watched, QEvent* event)
{
    if (FRunning && watched == frmMain && event->type() == QEvent::Close) {
        FAbort = true;
        FCloseMainAfterRun = true;
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

namespace zelvar::shell {

void registerSqlPlusWindow()
{
    WindowClass cls;
    cls.isInstance = instanceOf<TfrmSQLPlus>();
    cls.create = [](const WindowArgs& args) -> QWidget* { return new TfrmSQLPlus(args.owner); };
    cls.operations[QStringLiteral("RunSqlToolScript")] = [](QWidget* w, const WindowArgs& args) {
        auto* console = windowAs<TfrmSQLPlus>(w);
        if (!console) return;
        try {
            console->RunSqlToolScript(args.text);
        } catch (const EConsoleStartError& e) {
            ShowMsg(e.Message(), 1);
        }
    };
    registerWindowClass(QStringLiteral("TfrmSQLPlus"), std::move(cls));
}

} // namespace zelvar::shell
