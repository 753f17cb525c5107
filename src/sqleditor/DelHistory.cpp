#include "sqleditor/DelHistory.h"

#include "core/EventLog.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zelvar::platform;

TfrmDelHistory::TfrmDelHistory(QWidget* owner, const QStringList& history) : QDialog(owner), FHistory(history)
{
    setObjectName(QStringLiteral("frmDelHistory"));
    setWindowTitle(QStringLiteral("読込履歴削除"));
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 1);
    auto* label = new QLabel(QStringLiteral("読込履歴(&S)"), this);
    left->addWidget(label);
    lbHistory = new QListWidget(this);
    lbHistory->setObjectName(QStringLiteral("lbHistory"));
    lbHistory->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    label->setBuddy(lbHistory);
    mmHistory = new QPlainTextEdit(QStringLiteral("登録がありません"), this);
    mmHistory->setObjectName(QStringLiteral("mmHistory"));
    mmHistory->setReadOnly(true);
    left->addWidget(lbHistory, 1);
    left->addWidget(mmHistory, 1);
    mmHistory->hide();
    auto* buttons = new QVBoxLayout;
    root->addLayout(buttons);
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btnDelItem = button("btnDelItem", QStringLiteral("削除(&D)"));
    btnDelAllItem = button("btnDelAllItem", QStringLiteral("全て削除(&Z)"));
    buttons->addStretch();
    btnClose = button("btnClose", QStringLiteral("終了"));
    btnHelp = button("btnHelp", QStringLiteral("ヘルプ(&H)"));
    btnDelItem->setProperty("Tag", 1);
    btnDelAllItem->setProperty("Tag", 2);
    connect(btnDelItem, &QPushButton::clicked, this, [this] { btnDelItemClick(1); });
    connect(btnDelAllItem, &QPushButton::clicked, this, [this] { btnDelItemClick(2); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 82);
    });
    fillList();
    resize(520, 300);
}

void TfrmDelHistory::fillList()
{
    lbHistory->clear();
    int widest = 0;
    const QFontMetrics metrics(lbHistory->font());
    for (const QString& file : std::as_const(FHistory)) {
        auto* item = new QListWidgetItem(file, lbHistory);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        widest = std::max(widest, metrics.horizontalAdvance(file));
    }
    // The list scrolls sideways as far as the widest entry and a margin.
    lbHistory->setProperty("ScrollExtent", widest + 20);
}

void TfrmDelHistory::btnDelItemClick(int tag)
{
    if (tag == 2)
        for (int i = 0; i < lbHistory->count(); ++i)
            lbHistory->item(i)->setCheckState(Qt::Checked);
    bool any = false;
    for (int i = 0; i < lbHistory->count() && !any; ++i)
        any = lbHistory->item(i)->checkState() == Qt::Checked;
    if (!any) {
        ShowMsg(QStringLiteral("削除する項目がありません。"), 2);
        return;
    }
    if (messageBox(QStringLiteral("選択された項目を削除します。よろしいですか？"), QStringLiteral("確認"),
                   MB_YESNO | MB_ICONWARNING, this) != IDYES)
        return;
    QStringList kept;
    for (int i = 0; i < lbHistory->count(); ++i)
        if (lbHistory->item(i)->checkState() != Qt::Checked) kept << FHistory.value(i);
    FHistory = kept;
    fillList();
    if (FHistory.isEmpty()) {
        lbHistory->hide();
        mmHistory->show();
    }
}
