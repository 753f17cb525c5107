#include "objecteditors/ObjectDialogs.h"

#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zelvar::objecteditors {

void registerAnalyzeAndDropDialogs()
{
    zelvar::shell::WindowClass analyze;
    analyze.showModal = [](const zelvar::shell::WindowArgs& a) {
        TfrmSetAnalyze dialog(a.owner);
        const int result = dialog.exec();
        if (result == 1 && a.editedLines) *a.editedLines = dialog.Choice();
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmSetAnalyze"), std::move(analyze));

    zelvar::shell::WindowClass drop;
    drop.showModal = [](const zelvar::shell::WindowArgs& a) {
        TfrmDropObjectDlg dialog(a.owner, a.typeCode, a.flag);
        const int result = dialog.exec();
        if (result == 1 && a.editedLines) *a.editedLines = dialog.CheckedBoxes();
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmDropObjectDlg"), std::move(drop));
}

} // namespace zelvar::objecteditors

TfrmSetAnalyze::TfrmSetAnalyze(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSetAnalyze"));
    setWindowTitle(QStringLiteral("統計情報"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    v->setSizeConstraint(QLayout::SetFixedSize);
    gbMethod = new QGroupBox(QStringLiteral(" 収集方法の指定 "), this);
    gbMethod->setObjectName(QStringLiteral("gbMethod"));
    auto* g = new QVBoxLayout(gbMethod);
    rbCompute = new QRadioButton(QStringLiteral("正確な統計を収集する"), gbMethod);
    rbCompute->setObjectName(QStringLiteral("rbCompute"));
    rbCompute->setProperty("tag", 1);
    rbCompute->setChecked(true);
    rbEstimate = new QRadioButton(QStringLiteral("推定の統計を収集する"), gbMethod);
    rbEstimate->setObjectName(QStringLiteral("rbEstimate"));
    rbEstimate->setProperty("tag", 2);
    g->addWidget(rbCompute);
    g->addWidget(rbEstimate);

    pnlSample = new QWidget(gbMethod);
    pnlSample->setObjectName(QStringLiteral("pnlSample"));
    auto* grid = new QGridLayout(pnlSample);
    grid->setContentsMargins(20, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("サンプル数："), pnlSample), 0, 0, Qt::AlignRight);
    InpSample = new TNumberEdit(pnlSample);
    InpSample->setObjectName(QStringLiteral("InpSample"));
    InpSample->SetMin(0);
    InpSample->SetMax(2147483647.0L);
    InpSample->SetLimitOptions(loMax | loMin);
    InpSample->SetLimit(true);
    InpSample->SetReturnNext(true);
    InpSample->setMinimumWidth(100);
    grid->addWidget(InpSample, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("推定方法："), pnlSample), 1, 0, Qt::AlignRight);
    // The unit buttons are a group of their own, apart from the method buttons.
    auto* units = new QWidget(pnlSample);
    auto* u = new QHBoxLayout(units);
    u->setContentsMargins(0, 0, 0, 0);
    rbRows = new QRadioButton(QStringLiteral("行数"), units);
    rbRows->setObjectName(QStringLiteral("rbRows"));
    rbRows->setChecked(true);
    rbPercent = new QRadioButton(QStringLiteral("%"), units);
    rbPercent->setObjectName(QStringLiteral("rbPercent"));
    u->addWidget(rbRows);
    u->addWidget(rbPercent);
    u->addStretch(1);
    grid->addWidget(units, 1, 1);
    g->addWidget(pnlSample);
    pnlSample->hide();
    v->addWidget(gbMethod);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(rbCompute, &QRadioButton::toggled, this, [this](bool on) {
        if (on) pnlSample->hide();
    });
    connect(rbEstimate, &QRadioButton::toggled, this, [this](bool on) {
        if (on) pnlSample->show();
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TfrmSetAnalyze::btnOKClick()
{
    const int sample = InpSample->text().trimmed().remove(QLatin1Char(',')).toInt();
    if (rbEstimate->isChecked() && rbPercent->isChecked() && (sample < 1 || sample > 99)) {
        ShowMsg(QStringLiteral("サンプル数は、1 ～ 99 の範囲で指定して下さい！"), 2);
        return;
    }
    done(1);
}

QStringList TfrmSetAnalyze::Choice() const
{
    if (rbCompute->isChecked()) return {QStringLiteral("COMPUTE")};
    const int sample = InpSample->text().trimmed().remove(QLatin1Char(',')).toInt();
    return {QStringLiteral("ESTIMATE"), QString::number(sample),
            rbRows->isChecked() ? QStringLiteral("ROWS") : QStringLiteral("PERCENT")};
}

TfrmDropObjectDlg::TfrmDropObjectDlg(QWidget* owner, int typeCode, bool severalObjects) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDropObjectDlg"));
    setWindowTitle(QStringLiteral("オブジェクトの削除の確認"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    v->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    lblMessage = new QLabel(QStringLiteral("選択されたオブジェクトを、削除してよいですか？"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    top->addWidget(lblMessage, 1);
    v->addLayout(top);

    gbOptions = new QGroupBox(QStringLiteral(" 削除オプションの指定 "), this);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    auto* g = new QVBoxLayout(gbOptions);
    cbDropError = new QCheckBox(QStringLiteral("削除時のエラーを無視する"), gbOptions);
    cbDropError->setObjectName(QStringLiteral("cbDropError"));
    cbCascade1 = new QCheckBox(gbOptions);
    cbCascade1->setObjectName(QStringLiteral("cbCascade1"));
    cbCascade1->setChecked(true);
    cbCascade2 = new QCheckBox(gbOptions);
    cbCascade2->setObjectName(QStringLiteral("cbCascade2"));
    cbCascade2->setChecked(true);
    // A hidden box leaves no gap: the boxes below it move up into its place.
    g->addWidget(cbDropError);
    g->addWidget(cbCascade1);
    g->addWidget(cbCascade2);
    v->addWidget(gbOptions);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("はい(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("いいえ(&N)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });

    FormCreate(typeCode, severalObjects);
    btnCancel->setDefault(true);
    btnCancel->setFocus();
}

void TfrmDropObjectDlg::FormCreate(int typeCode, bool severalObjects)
{
    QApplication::beep();
    cbDropError->setChecked(OptIgnoreDropErrors);
    cbDropError->setVisible(severalObjects);
    QString first, second;
    switch (typeCode) {
    case 0:
        first = QStringLiteral("表の参照整合性制約を全て削除する ( CASCADE CONSTRAINTS オプション )");
        if (Server10OrLater) {
            second = QStringLiteral("ごみ箱に移動する ( PURGE オプション )");
            cbCascade2->setChecked(OptUseRecyclebin);
        }
        break;
    case 10:
        first = QStringLiteral("他の型を参照する型を削除する ( FORCE オプション )");
        break;
    case 14:
        first = QStringLiteral("従属する表を全て削除する ( INCLUDING TABLES オプション )");
        second =
            QStringLiteral("従属する表の参照整合性制約を全て削除する ( CASCADE CONSTRAINTS オプション )");
        break;
    case 21:
        first = QStringLiteral("制約に依存する、すべての制約の削除 ( CASCADE オプション )");
        break;
    case 30:
        first = QStringLiteral("従属するオブジェクトを全て削除する ( CASCADE オプション )");
        break;
    case 31:
        first = QStringLiteral("DEFAULTプロファイルを自動的に割当てる( CASCADE オプション )");
        break;
    case 40:
        first = QStringLiteral("従属するオブジェクトを全て削除する ( INCLUDING CONTENTS句 )");
        second = QStringLiteral("従属する表の参照整合性制約を全て削除する ( CASCADE CONSTRAINTS句 )");
        break;
    default:
        break;
    }
    cbCascade1->setText(first);
    cbCascade1->setVisible(!first.isEmpty());
    cbCascade2->setText(second);
    cbCascade2->setVisible(!second.isEmpty());
    gbOptions->setVisible(severalObjects || !first.isEmpty() || !second.isEmpty());
}

QStringList TfrmDropObjectDlg::CheckedBoxes() const
{
    QStringList names;
    for (const QCheckBox* box : {cbCascade1, cbCascade2, cbDropError})
        if (box->isChecked()) names << box->objectName();
    return names;
}
