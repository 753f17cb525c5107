#pragma once
// Help: one viewer window over the HTML pages shipped in the program folder's
// "help" folder. The help file is the contents page (help/contents.html); beside it
// lie the keyword index (keywords.html) and one page per context number
// (context-<number>.html). Commands: 0 contents, 2 index, 15 the page of a context
// number. A command whose page is missing does nothing.
//
// Controls carry their help context as a property; the F1 key of a window asks
// the control with the focus, or its nearest parent with a context.
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace zelvar::platform {

enum HelpCommand { HH_DISPLAY_TOPIC = 0, HH_DISPLAY_INDEX = 2, HH_HELP_CONTEXT = 15 };

// The page a command opens for the help file; empty when the command is unknown or
// its page is missing.
QString helpPagePath(const QString& helpFile, int command, int data);
// Whether the help pages are there (the contents page exists).
bool helpPagesAvailable(const QString& helpFile);
// Shows the command's page in the help viewer (created on first use, brought
// forward afterwards); nothing when the page is missing.
void HtmlHelp(QWidget* window, const QString& helpFile, int command, int data);

// The help context of a control (0: none).
void setHelpContext(QWidget* control, int context);
// The context of the control or of its nearest parent that has one; 0 when none does.
int helpContextOf(const QWidget* control);

// The help viewer window: a tool row (contents, index, back, forward) over the pages.
class THelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewer(QWidget* parent = nullptr);
    // Shows the page (a local file) and remembers the help file's contents and index.
    void ShowPage(const QString& helpFile, const QString& page);

    QToolButton* btnContents;
    QToolButton* btnIndex;
    QToolButton* btnBack;
    QToolButton* btnForward;
    QTextBrowser* HelpBrowser;

private:
    void openLink(const QUrl& url);
    QString FHelpFile;
};

// The viewer while it is open (tests, screenshots); nullptr otherwise.
THelpViewer* helpViewer();

} // namespace zelvar::platform
