#pragma once
// What the module's tool wizards share: the white header, the four pages behind the
// Back/Next/Cancel/Help buttons, the connection user, the program field, the
// two-list object page, the log page, the foreground run with its Escape question and
// the background run's announcement.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

namespace zelvar::dumpkit {

struct ClassicToolOptions;

// The white header of a wizard: lblTitle, lblExplanation (at least explanationHeight
// high) and the picture.
QWidget* buildWizardHeader(QWidget* owner, QLabel*& title, QLabel*& explanation, int explanationHeight);
// The indented, wrapped explanation under a mode button.
QLabel* buildHintLabel(const QString& text, QWidget* parent);
// btnBack, btnNext (the default button), btnCancel and btnHelp, in that order.
void buildWizardButtons(QWidget* owner, QPushButton*& back, QPushButton*& next, QPushButton*& cancel,
                        QPushButton*& help);

// The option fields that the classic export and import wizards share.
struct ClassicOptionFields {
    QLineEdit *buffer, *recordLength;
    QCheckBox *grants, *indexes, *rows, *constraints;
    QCheckBox *background, *parDelete, *logDelete;
    QLineEdit* program;
    // Buffer to Constraints into the fields (what "既定値に戻す" restores).
    void apply(const ClassicToolOptions& options) const;
    // Background to Program into the fields.
    void applyTrailing(const ClassicToolOptions& options) const;
    // The fields' values: Buffer to Constraints, then Background to Program.
    void readLeading(ClassicToolOptions& options) const;
    void readTrailing(ClassicToolOptions& options) const;
};

class WizardFrame : public QDialog {
public:
    struct PageText {
        QString title, explanation;
    };
    // toolWord: "エクスポート" or "インポート"; tag: the event-log tag of the runs.
    // A data-pump wizard enables the user labels with the fields and does not focus the
    // user field on the choice.
    WizardFrame(const QString& objectName, const QString& caption, const QString& toolWord,
                const QString& tag, int helpContext, bool dataPump, QWidget* parent);
    ~WizardFrame() override;

    // The start line of a run in the event log.
    virtual void OutputStartEvent() = 0;
    // The background run's announcement: the start line, then, when the background box
    // is checked, the note and the end of the wizard.
    void AnnounceBackgroundRun();
    // The appending output routine of the foreground run.
    void AppendLog(const QString& chunk);
    int currentPage() const;

    int FMode = 2;
    QStringList AllObjectList;
    QString ParFile, LogFile;

    // The controls, named as in the form.
    QStackedWidget* PageControl = nullptr;
    QLabel *lblTitle = nullptr, *lblExplanation = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;
    QListWidget *lbxAllObject = nullptr, *lbxSelObject = nullptr;
    QPushButton *btnAllAdd = nullptr, *btnAddItem = nullptr, *btnDeleteItem = nullptr,
                *btnAllDelete = nullptr;
    QCheckBox* cbxAllUser = nullptr;
    QRadioButton *rbLogonUser = nullptr, *rbUserSpecify = nullptr;
    QLabel *lblUser = nullptr, *lblPass = nullptr;
    QLineEdit *InpUser = nullptr, *InpPass = nullptr;
    QCheckBox *cbxBackground = nullptr, *cbxParDelete = nullptr;
    QLineEdit* InpProgram = nullptr;
    QPushButton* btnProgram = nullptr;
    QPlainTextEdit* LogText = nullptr;

protected:
    // Puts the wizard's three pages and the log page behind the buttons (page 1 shown).
    void addPages(QWidget* modePage, QWidget* objectPage, QWidget* optionPage);
    // Puts a button of the wizard's own left of the standard ones.
    void addLeadingButton(QPushButton* button);
    // The page of the two sorted object lists with the move buttons and cbxAllUser.
    QWidget* buildObjectListPage(const QString& selectedCaption);
    QGroupBox* buildUserGroup(QWidget* parent);
    // The heading and the program row.
    void addProgramRows(QVBoxLayout* layout, QWidget* parent, const QString& heading);

    // Pages 1 to 4; the explanation of page 4 is the frame's own.
    virtual PageText pageText(int page) const = 0;
    // Pages 1 to 3: what the wizard sets on the page before the button states.
    virtual void pageShown(int page) {}
    virtual void updateButtons() = 0;
    virtual void nextOnPage(int page) = 0;
    virtual void backClicked() = 0;
    // The first showing: settings and lists read when the wizard is shown.
    virtual void formShow() {}

    void showPage(int tag);
    void pageChanged();
    // The move buttons' states (when the page has the two lists).
    void updateMoveButtons();
    // The catalogue candidates shown in lbxAllObject, less those already selected.
    void fillAllObjects();
    void moveSelected(QListWidget* from, QListWidget* to);
    // Reads the tables again: of every owner when cbxAllUser is checked.
    void allUserClicked();
    void userChoiceClicked();
    void programClicked();

    struct Field {
        QLineEdit* edit;
        QString name;
        bool checked;
        // The page shown before the field is focused (0: the field is on the current page).
        int page = 0;
    };
    // The first empty checked field is named in the not-set message and focused.
    bool validateFields(const QList<Field>& fields);
    // The logon text of the tool: the logon user's or the specified one.
    QString toolLogonString() const;
    // The tool's owner-only parameter file: the logon first, then the lines. Raises an
    // error when it cannot be written.
    QString writeRunFile(const QStringList& lines) const;
    // Hands the run to the host; without the host's announcement no run was started
    // and the run's file goes at once. Page 4 is shown.
    void handToHost(const std::function<void()>& call, const QString& runFile);
    // The foreground run on page 4; the run's file goes when it ends. Page 4 then tells
    // whether the run succeeded, and the event log has its outcome. True when it did.
    // A program that cannot be started raises EConsoleStartError after the wizard has
    // gone back to page 3 and the failure is in the event log.
    bool runForeground(const QString& commandLine, const QString& runFile);
    // A classic tool's run for the dump file: the backups of the parameter and log files
    // that are kept, the kept parameter file (without the logon), then the run through
    // the host (hostRun, when the background box is checked) or on page 4, after which a
    // log file not kept goes.
    void runClassicTool(const QString& dumpFile, const QStringList& lines, const ClassicToolOptions& options,
                        bool (*hostRun)(const QString& commandLine, const QString& parameterFile,
                                        const QString& logFile, bool keepParameterFile, bool keepLogFile));

    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* buttonRow_ = nullptr;
    QString caption_, toolWord_, tag_;
    int helpContext_ = 0;
    bool dataPump_ = false;
    bool running_ = false;
    bool closeAfterRun_ = false;
    bool announced_ = false;
    bool shownOnce_ = false;
};

void centreOverActiveWindow(QWidget* window);

// Shows the wizard modally as OnMenuClick does, centred over the active window, kept in
// its instance reference while it is open, then frees it.
template <class Wizard> void showWizardModal()
{
    // The wizard belongs to the module: a host window as its parent could take it
    // away while it is shown.
    auto* wizard = new Wizard(nullptr);
    centreOverActiveWindow(wizard);
    Wizard::instance() = wizard;
    wizard->exec();
    delete wizard;
}

// Label text with its CR LF shown as line breaks.
QString shownText(const QString& s);

} // namespace zelvar::dumpkit
