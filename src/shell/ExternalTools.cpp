#include "shell/ExternalTools.h"

#include "shell/Main.h"
#include "shell/MainMenu.h"
#include "shell/ToolDialogs.h"

#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"
#include "platform/MessageBox.h"
#include "platform/TextFiles.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

QString trimBlanks(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString ExpandLoginMacros(const QString& text, bool keepPassword)
{
    static const QRegularExpression macro(QStringLiteral("%telo(user|pass|server|mode)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString mode = CurrentConnectMode;
    const bool normal = mode.isEmpty() || mode.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0;
    QString result;
    qsizetype done = 0;
    // One pass over the text: a value put in (a password holding "%telo...") is never
    // taken for a macro itself.
    auto it = macro.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(done, m.capturedStart() - done);
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("user"))
            result += CurrentUser;
        else if (name == QLatin1String("pass"))
            result += keepPassword ? m.captured(0) : CurrentPassword;
        else if (name == QLatin1String("server"))
            result += ServerNameOf(CurrentServer);
        else if (!normal)
            result += QStringLiteral(" AS ") + mode.toUpper();
        done = m.capturedEnd();
    }
    result += text.mid(done);
    return trimBlanks(result);
}

namespace zelvar::shell {

ToolStarter& toolStarter()
{
    static ToolStarter starter;
    return starter;
}

EditLineAsker& editLineAsker()
{
    static EditLineAsker asker;
    return asker;
}

void LaunchTool(QWidget* owner, const QString& file, const QString& parameters, const QString& folder,
                int showCommand)
{
    if (toolStarter()) {
        toolStarter()(file, parameters, folder, showCommand);
        return;
    }
    // The parameters may carry the password: nothing about the start is logged or shown.
    ShellExecuteWait(owner, file, parameters, folder, showCommand);
}

void RunTool(QWidget* owner, int toolIndex)
{
    if (ToolList.isEmpty() || toolIndex < 0 || toolIndex >= ToolList.size()) return;
    const std::shared_ptr<TToolInfo> tool = ToolList[toolIndex];
    if (tool->editLine == QLatin1String("1")) {
        // The dialog shows every macro replaced but the password's, which is put in
        // only at the start.
        QString line = ExpandLoginMacros(tool->parameters, true);
        bool ok = false;
        if (editLineAsker()) {
            ok = editLineAsker()(owner, line);
        } else {
            TfrmEditLine dialog(owner, line);
            ok = dialog.exec() == QDialog::Accepted;
            line = dialog.InpParameters->text();
        }
        if (!ok) return;
        LaunchTool(owner, tool->file, ExpandLoginMacros(line), tool->directory, tool->showCommand);
        return;
    }
    LaunchTool(owner, tool->file, ExpandLoginMacros(tool->parameters), tool->directory, tool->showCommand);
}

// --- desktop launcher -------------------------------------------------------------------

std::function<QString()>& desktopFolder()
{
    static std::function<QString()> folder = [] { return GetSpecialFolder(CSIDL_DESKTOPDIRECTORY); };
    return folder;
}

std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

namespace {

// The keys of the [Desktop Entry] group of a .desktop file.
QMap<QString, QString> desktopEntry(const QString& fileName)
{
    QMap<QString, QString> keys;
    QFile file(fileName);
    if (!zelvar::platform::openRegularFile(file)) return keys;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

bool isDesktopEntry(const QString& path)
{
    return path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

int startProgram(const QString& program, const QStringList& args, const QString& folder)
{
    QString path = program;
    if (!program.contains(u'/')) path = QStandardPaths::findExecutable(program);
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists()) return 2;
    if (!fi.isFile() || !fi.isExecutable()) return 5;
    return QProcess::startDetached(fi.absoluteFilePath(), args, folder) ? 33 : 5;
}

} // namespace

QString DesktopEntryCommand(const QString& fileName)
{
    const QString exec = desktopEntry(fileName).value(QStringLiteral("Exec"));
    QString command;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'%' && i + 1 < exec.size()) {
            if (exec[i + 1] == u'%') command += u'%';
            ++i; // a field code (%f, %U, %i, ...) stands for nothing here
            continue;
        }
        command += exec[i];
    }
    return command.simplified();
}

QList<DesktopItem> DesktopItems()
{
    QList<DesktopItem> items;
    const QString folder = desktopFolder() ? desktopFolder()() : QString();
    if (folder.isEmpty()) return items;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    const QString localName = QStringLiteral("Name[%1]").arg(QLocale::system().name().section(u'_', 0, 0));
    for (const QFileInfo& fi : entries) {
        DesktopItem item;
        item.path = fi.absoluteFilePath();
        item.caption = fi.fileName();
        GetSmallFileIcon(item.path, item.icon);
        if (fi.isFile() && isDesktopEntry(item.path)) {
            const QMap<QString, QString> keys = desktopEntry(item.path);
            if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
                keys.value(QStringLiteral("NoDisplay")) == QLatin1String("true"))
                continue;
            const QString name = keys.value(QStringLiteral("Name[ja]"),
                                            keys.value(localName, keys.value(QStringLiteral("Name"))));
            if (!name.isEmpty()) item.caption = name;
            const QString icon = keys.value(QStringLiteral("Icon"));
            if (!icon.isEmpty()) {
                const QIcon themed = QFileInfo(icon).isAbsolute() ? QIcon(icon) : QIcon::fromTheme(icon);
                if (!themed.isNull()) item.icon = themed;
            }
        }
        items << item;
    }
    return items;
}

void FillDesktopMenu(QMenu* menu, QWidget* owner)
{
    menu->clear();
    for (const DesktopItem& item : DesktopItems()) {
        QAction* action = menu->addAction(item.icon, item.caption);
        const QString path = item.path;
        QObject::connect(action, &QAction::triggered, menu, [owner, path] { RunShellFile(owner, path); });
    }
}

int OpenShellPath(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists()) return 2;
    if (!fi.isReadable()) return 5;
    if (fi.isFile() && isDesktopEntry(path)) {
        const QMap<QString, QString> keys = desktopEntry(path);
        if (keys.value(QStringLiteral("Type")) == QLatin1String("Link")) {
            const QString url = keys.value(QStringLiteral("URL"));
            return !url.isEmpty() && urlOpener()(QUrl(url)) ? 42 : 31;
        }
        QStringList args = QProcess::splitCommand(DesktopEntryCommand(path));
        if (args.isEmpty()) return 31;
        const QString program = args.takeFirst();
        QString folder = keys.value(QStringLiteral("Path"));
        if (folder.isEmpty()) folder = QDir::homePath();
        return startProgram(program, args, folder);
    }
    if (fi.isFile() && fi.isExecutable()) return startProgram(fi.absoluteFilePath(), {}, fi.absolutePath());
    return urlOpener()(QUrl::fromLocalFile(fi.absoluteFilePath())) ? 42 : 31;
}

QString ShellErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("The operating system is out of memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied access to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred.");
    case 27:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE transactions "
                              "were being processed.");
    case 31:
        return QStringLiteral("There is no application associated with the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QString();
    }
}

void RunShellFile(QWidget* owner, const QString& path)
{
    const QString text = ShellErrorText(OpenShellPath(path));
    if (!text.isEmpty()) platform::messageBox(text, QString(), platform::MB_OK, owner);
}

void installExternalTools()
{
    externalToolRunner() = [](TfrmMain& form, int toolIndex) { RunTool(&form, toolIndex); };
    menuCommand(QStringLiteral("fDiskTop")) = [](TfrmMain& form) {
        const QPoint at = QCursor::pos();
        auto* menu = form.findChild<QMenu*>(QStringLiteral("pmDiskTop"));
        if (!menu) {
            menu = new QMenu(&form);
            menu->setObjectName(QStringLiteral("pmDiskTop"));
        }
        FillDesktopMenu(menu, &form);
        menu->popup(at);
    };
}

} // namespace zelvar::shell
