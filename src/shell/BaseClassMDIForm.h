#pragma once
// TfrmBaseClassMDIForm: the base of every MDI child window. It counts the open
// children in the main window, registers the child with the task bar, selects its
// tab when it is activated, frees it when it is closed, and loads and saves a
// window placement.
//
// A descendant builds its controls in its constructor and ends it with its own
// FormCreate, which ends with TfrmBaseClassMDIForm::FormCreate (that registers the
// caption it finds). A descendant's destruction handler calls
// TfrmBaseClassMDIForm::FormDestroy; the base destructor runs it when nobody did.
#include <QMdiSubWindow>

class TfrmBaseClassMDIForm : public QMdiSubWindow {
public:
    // Places the window in the main window's MDI area (when there is one); the
    // window frees itself when closed.
    explicit TfrmBaseClassMDIForm(QWidget* owner = nullptr);
    ~TfrmBaseClassMDIForm() override;

    // The placement last read by LoadFormPos.
    int FTop = 0;
    int FLeft = 0;
    int FHeight = 0;
    int FWidth = 0;

    void FormCreate();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    // Reads Top, Left, Height and Width (defaults 30, 30, 0, 0) from the section of
    // the INI file and applies them; a size of 0 takes the object browser's.
    void LoadFormPos(const QString& fileName, const QString& section);
    // Writes the window's Top, Left, Height and Width to the section and flushes the file.
    void SaveFormPos(const QString& fileName, const QString& section);
    // Asks the window's own questions about closing (unsaved text, pending edits)
    // without closing it; false when the user cancelled. The close that follows asks
    // nothing more about what was answered here.
    virtual bool CloseQuery() { return true; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FCreated = false;
    bool FClosed = false;
    bool FDestroyed = false;
};
