#pragma once
// TfrmReference ("SQLリファレンス"): the MDI child that browses the SQL reference of
// TELO.REF: a version list, the topic tree of the chosen version (group headings
// and topics) and the page of the chosen topic. Pages in the program folder are
// shown in the window; a page on the web opens in the user's browser.
#include "BaseClassMDIForm.h"

#include <QString>

class QComboBox;
class QSplitter;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmReference : public TfrmBaseClassMDIForm {
    Q_OBJECT
public:
    explicit TfrmReference(QWidget* owner = nullptr);
    ~TfrmReference() override;

    // Image indexes of the tree's nodes.
    enum { imgRoot = 0, imgHeading = 3, imgTopic = 4 };

    QWidget* pnlLeft;
    QComboBox* cmbOraVer;
    QTreeWidget* RefTree;
    QSplitter* HSplit;
    QTextBrowser* wbbrwsrRef;
    QToolButton* btnEnd;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void LoadTopics(const QString& category);
    void cmbOraVerCloseUp();
    void RefTreeChange(QTreeWidgetItem* node);
    void HSplitMoved();
    // Opens a page location: a file of the program folder (relative to it) in the
    // window, an address on the web in the user's browser; empty shows a blank page.
    void Navigate(const QString& page);

    QString VersionKey() const { return FVersionKey; }
    int SelectedIndex() const { return FSelectedIndex; }
    // How often the topics were loaded (each load rebuilds the tree).
    int TopicLoads() const { return FTopicLoads; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FVersionKey;
    int FSelectedIndex = -1;
    int FTopicLoads = 0;
    bool FShown = false;
};

namespace zelvar::shell {

// The version key of a server's version text: its first four characters.
QString referenceVersionKey(const QString& versionText);
// The server's version text the window reads; GetOracleVersion unless replaced.
std::function<QString()>& referenceServerVersion();
// Registers TfrmReference with the window openers.
void registerReferenceWindow();

} // namespace zelvar::shell
