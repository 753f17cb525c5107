#include "EventLog.h"

#include "Settings.h"
#include "StrUtils.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <stdexcept>

using namespace zelvar::platform;

QStringList EventLogLines;
int SavedScreenCursor = crDefault;

namespace {

QString eventLogFileName()
{
    return BaseFolder + QStringLiteral("TELO.EVT");
}

// The time stamp of an entry in the format given now. A script writes entries by the
// thousand a second: the stamp is formatted once per second and format, not per entry.
QString eventStamp()
{
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    thread_local QString lastDate;
    thread_local QString lastTime;
    thread_local qint64 lastSecond = -1;
    thread_local QString lastStamp;
    // The two formats are compared as they stand: no joined copy for every entry.
    if (second == lastSecond && OptFormatDate == lastDate && OptFormatTime == lastTime) return lastStamp;
    const QString format = OptFormatDate + u' ' + OptFormatTime;
    lastStamp = FormatDateTime(format, Now());
    // A format with milliseconds is formatted every time.
    const bool millis = format.contains(u'z', Qt::CaseInsensitive);
    lastSecond = millis ? -1 : second;
    lastDate = OptFormatDate;
    lastTime = OptFormatTime;
    return lastStamp;
}

// Only the newest EventLogMaxLines lines are ever saved: older ones are let go once
// twice that many are held, so a long run of statements does not grow the list
// without end.
void addEventLine(const QString& line)
{
    EventLogLines.prepend(line);
    if (EventLogLines.size() > 2 * EventLogMaxLines) EventLogLines.resize(EventLogMaxLines);
}

} // namespace

void WriteEventLog(int kind, const QString& tag, const QString& message)
{
    // The date format is read at each call, so a changed option takes effect at once.
    const QString stamp = eventStamp();
    const QString text = RemoveLineBreaks(message);
    QString line;
    line.reserve(stamp.size() + 2 * tag.size() + text.size() + 8);
    line.append(stamp).append(u'\t');
    if (kind >= 0 && kind <= 9)
        line.append(QChar(u'0' + kind));
    else
        line.append(QString::number(kind));
    line.append(u'\t');
    line.append(tag).append(u'\t').append(tag).append(u'\t').append(text);
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(
            app, [line] { addEventLine(line); }, Qt::QueuedConnection);
    else
        addEventLine(line);
}

void LoadEventLog()
{
    QFile f(eventLogFileName());
    if (!f.exists() || !zelvar::platform::openRegularFile(f)) return;
    // Split by hand: a regular expression matches nothing in a text that holds the
    // escape characters of bytes that are not Shift-JIS, and the file became one line.
    const QString text = fromSjis(f.readAll());
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    // An event line has its five fields; anything else (a damaged or foreign file)
    // is not shown and not written back.
    QStringList events;
    qsizetype dropped = 0;
    for (QString& line : lines) {
        if (line.count(u'\t') >= 4 && !line.contains(QChar(0)))
            events << std::move(line);
        else if (!line.trimmed().isEmpty())
            ++dropped;
    }
    EventLogLines = events;
    if (dropped > 0)
        WriteEventLog(
            1, QStringLiteral("イベント読込"),
            QStringLiteral("イベントログ ( %1 ) の %2 行はイベントの形をしていないため読み飛ばしました。")
                .arg(eventLogFileName(), QString::number(dropped)));
}

void SaveEventLog()
{
    QByteArray bytes;
    const qsizetype n = qMin<qsizetype>(EventLogLines.size(), EventLogMaxLines);
    for (qsizetype i = 0; i < n; ++i) {
        bytes += toSjis(EventLogLines[i]);
        bytes += "\r\n";
    }
    // Whole or not at all, as the settings file: a process ended midway keeps the
    // old log.
    zelvar::platform::replaceFileContents(eventLogFileName(), bytes, false);
}

void ShowMsg(const QString& text, int kind)
{
    switch (kind) {
    case 1:
        messageBox(text, QStringLiteral("エラー"), MB_OK | MB_ICONERROR);
        break;
    case 2:
        messageBox(text, QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        break;
    default:
        messageBox(text, QStringLiteral("情報"), MB_OK | MB_ICONINFORMATION);
        break;
    }
}

int ConfirmYesNo(const QString& text)
{
    return messageBox(text, QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION) == IDYES ? IDYES : IDNO;
}

void BeginWaitCursor(int cursor)
{
    SavedScreenCursor = screenCursor();
    setScreenCursor(cursor);
}

void EndWaitCursor()
{
    setScreenCursor(SavedScreenCursor);
}
