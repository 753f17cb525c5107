/*
 * Asks for a maximum row count in a small modal dialog whose box is filled from the ini file on
 * construction and stored there on destruction, so the last value comes up the next time.
 */
#include "browser/FetchDialog.h"

#include "components/NumberEdit.h"
#include "core/Settings.h"
#include "core/SettingsValues.h"
#include "platform/IniFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString section = QStringLiteral("LastTimeValue");
const QString key = QStringLiteral("Fetch");
} // namespace

TfrmFetch::TfrmFetch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFetch"));
    setWindowTitle(QStringLiteral("行数"));
    // The flags ask for a title without a close button, leaving OK and Esc to end the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("フェッチする最大行数："), this));
    InpFetch = new TNumberEdit(this);
    InpFetch->setObjectName(QStringLiteral("InpFetch"));
    InpFetch->SetMin(0);
    // The largest value of a 32-bit int, which is the type the destructor converts the text to.
    InpFetch->SetMax(2147483647.0L);
    InpFetch->SetLimitOptions(loMax | loMin);
    InpFetch->SetLimit(true);
    row->addWidget(InpFetch);
    v->addLayout(row);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    v->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    int value = 1000;
    zelvar::core::withConfigIni([&](TCustomIniFile& ini) { value = ini.ReadInteger(section, key, 1000); });
    InpFetch->setText(QString::number(value));
}

TfrmFetch::~TfrmFetch()
{
    // An empty box stores 0: no limit, as the window takes it.
    const int value = InpFetch->text().trimmed().toInt();
    // An exception leaving a destructor would end the program, so a failed write is dropped.
    try {
        zelvar::core::writeConfigIni([&](TCustomIniFile& ini) { ini.WriteInteger(section, key, value); });
    } catch (const std::exception&) {
    }
}

namespace zelvar::browser {

QString askFetchLimit(QWidget* parent)
{
    TfrmFetch dialog(parent);
    // Esc answers like OK.
    dialog.exec();
    // The text is taken before the dialog is destroyed, and that destruction then stores the
    // value.
    return dialog.InpFetch->text();
}

} // namespace zelvar::browser
