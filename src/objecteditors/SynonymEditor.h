#pragma once
// TfrmCreateSynonym: creates a private or public synonym for an object of a schema,
// optionally over a database link, creates one like an existing synonym, or replaces one.
#include "shell/SubClassMDIForm.h"

#include "core/ObjectDefinitions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace zelvar::objecteditors {

struct SynonymInputs {
    QString owner, name; // the synonym
    bool isPublic = false;
    QString targetOwner, targetName, dbLink;
};
// The verb: CREATE [OR REPLACE] [PUBLIC] SYNONYM.
QString synonymVerb(bool replace, bool isPublic);
// The one-line statement.
QStringList buildSynonymStatement(const SynonymInputs& in, bool replace);
void registerSynonymEditor();

} // namespace zelvar::objecteditors

class TfrmCreateSynonym : public TfrmSubClassMDIForm {
public:
    TfrmCreateSynonym(QWidget* owner, const QString& objectOwner, const QString& objectName,
                      const QString& mode);

    TSynonymInfo FLoaded;
    QList<TDBLinkInfo> FDbLinks;

    QCheckBox* cbPublic;
    QComboBox* cmbTableOwner;
    QComboBox* cmbObjectType;
    QComboBox* cmbTableName;
    QLabel* lblDBLink;
    QComboBox* cmbDBLink;
    QPushButton* btnCompile;
    QPushButton* btnSql;
    QPushButton* btnShowObject;

    void SetUpForMode();
    void PrefillTarget();
    void LoadFromDictionary();
    bool IsChanged() const;
    void UpdateCommandStates();
    bool CheckValues();
    zelvar::objecteditors::SynonymInputs Inputs() const;
    bool btnCompileClick();
    void btnSqlClick();
    void btnShowObjectClick();
    void cbPublicClick();
    void cmbTableOwnerCloseUp();
    void cmbObjectTypeChange();
    void FillObjectNames();
    void FillDbLinks();
    bool CloseQuery() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ObjectEditExit();
    bool FSetUp = false;
    bool FLoading = false;
    bool FCloseAnswered = false;
};
