#include "ExecProc.h"

#include "core/DataModule.h"
#include "core/DbPackages.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIErrors.h"
#include "oci/OCIStoredProc.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

using zelvar::core::fieldInt;
using zelvar::core::fieldText;
using zelvar::core::prepareReader;
using zelvar::core::runReader;

namespace {

const QString kOutputHint = QStringLiteral("※ DBMS_OUTPUTパッケージを利用したデバッグ情報を表示します。");

TArgumentsInfo readArgument(const TOCIQuery& q, bool withOverload)
{
    TArgumentsInfo a;
    if (withOverload) a.Overload = fieldText(q, QStringLiteral("OVERLOAD"));
    a.Position = fieldInt(q, QStringLiteral("POSITION"));
    a.Sequence = fieldInt(q, QStringLiteral("SEQUENCE"));
    a.ArgumentName = fieldText(q, QStringLiteral("ARGUMENT_NAME"));
    a.DataType = fieldText(q, QStringLiteral("DATA_TYPE"));
    a.DefaultValue = fieldText(q, QStringLiteral("DEFAULT_VALUE"));
    a.InOut = fieldText(q, QStringLiteral("IN_OUT"));
    a.DataLevel = fieldInt(q, QStringLiteral("DATA_LEVEL"));
    a.DataLength = fieldInt(q, QStringLiteral("DATA_LENGTH"));
    a.DataPrecision = fieldInt(q, QStringLiteral("DATA_PRECISION"));
    a.DataScale = fieldInt(q, QStringLiteral("DATA_SCALE"));
    a.TypeOwner = fieldText(q, QStringLiteral("TYPE_OWNER"));
    a.TypeName = fieldText(q, QStringLiteral("TYPE_NAME"));
    a.TypeSubname = fieldText(q, QStringLiteral("TYPE_SUBNAME"));
    return a;
}

QString quoted(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

TfrmExec::TfrmExec(QWidget* owner, const QString& objectOwner, const QString& objectName, int objectType)
    : TfrmBaseClassMDIForm(owner), FOwnerName(objectOwner), FObjectName(objectName), FObjectType(objectType)
{
    setObjectName(QStringLiteral("frmExec"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlButtons = new QWidget(body);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(2, 2, 2, 2);
    btnGo = new QPushButton(QStringLiteral("実行(&G)"), pnlButtons);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    btnDebug = new QPushButton(QStringLiteral("デバッグ(&D)"), pnlButtons);
    btnDebug->setObjectName(QStringLiteral("btnDebug"));
    btnClose = new QPushButton(QStringLiteral("終了(&E)"), pnlButtons);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    InpOwnerName = new QLineEdit(pnlButtons);
    InpOwnerName->setObjectName(QStringLiteral("InpOwnerName"));
    InpOwnerName->setEnabled(false);
    InpObjectName = new QLineEdit(pnlButtons);
    InpObjectName->setObjectName(QStringLiteral("InpObjectName"));
    InpObjectName->setEnabled(false);
    InpOwnerName->setMinimumWidth(100);
    InpObjectName->setMinimumWidth(160);
    buttons->addWidget(btnGo);
    buttons->addWidget(btnDebug);
    buttons->addWidget(btnClose);
    buttons->addWidget(new QLabel(QStringLiteral("所有者："), pnlButtons));
    buttons->addWidget(InpOwnerName, 1);
    buttons->addWidget(new QLabel(QStringLiteral("名前："), pnlButtons));
    buttons->addWidget(InpObjectName, 2);
    layout->addWidget(pnlButtons);

    pnlObj = new QWidget(body);
    pnlObj->setObjectName(QStringLiteral("pnlObj"));
    auto* members = new QHBoxLayout(pnlObj);
    members->setContentsMargins(4, 2, 4, 2);
    members->addWidget(new QLabel(QStringLiteral("PROCEDURE/FUNCTION："), pnlObj));
    cmbProcFunc = new QComboBox(pnlObj);
    cmbProcFunc->setObjectName(QStringLiteral("cmbProcFunc"));
    members->addWidget(cmbProcFunc, 1);
    pnlObj->setVisible(false);
    layout->addWidget(pnlObj);

    HSplit = new QSplitter(Qt::Vertical, body);
    HSplit->setObjectName(QStringLiteral("HSplit"));
    ParamGrid = new QTableWidget(0, 2, HSplit);
    ParamGrid->setObjectName(QStringLiteral("ParamGrid"));
    ParamGrid->setHorizontalHeaderLabels({QStringLiteral("パラメータ"), QStringLiteral("値")});
    ParamGrid->horizontalHeader()->setStretchLastSection(true);
    ParamGrid->verticalHeader()->setVisible(false);
    ParamGrid->setColumnWidth(0, 260);
    auto* outputPanel = new QWidget(HSplit);
    auto* outputLayout = new QVBoxLayout(outputPanel);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->addWidget(new QLabel(QStringLiteral("デバッグ情報："), outputPanel));
    txtOutput = new QPlainTextEdit(outputPanel);
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setPlainText(QStringLiteral("\n") + kOutputHint);
    outputLayout->addWidget(txtOutput);
    outputPanel->setMinimumHeight(50);
    HSplit->setCollapsible(1, false);
    layout->addWidget(HSplit, 1);
    setWidget(body);

    connect(btnGo, &QPushButton::clicked, this, [this] { btnGoClick(); });
    connect(btnDebug, &QPushButton::clicked, this, &TfrmExec::btnDebugClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cmbProcFunc, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { cmbProcFuncCloseUp(); });

    setWindowIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    setWindowTitle(QStringLiteral("ストアドプログラムの実行 - ") + FOwnerName + QLatin1Char('.') +
                   FObjectName);
    resize(680, 450);
    if (OptSaveWinInfo) {
        try {
            LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), QStringLiteral("Exec"));
        } catch (const std::exception&) {
            // an unreadable placement file leaves the default placement
        }
    }
    FormCreate();
}

TfrmExec::~TfrmExec()
{
    if (!OptSaveWinInfo) return;
    try {
        SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), QStringLiteral("Exec"));
    } catch (const std::exception& e) {
        // no exception may leave a destructor: the placement is lost, the reason logged
        WriteEventLog(2, QStringLiteral("Exec"), QString::fromLocal8Bit(e.what()));
    }
}

void TfrmExec::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    if (FShownOnce) return;
    FShownOnce = true;
    InpOwnerName->setText(FOwnerName);
    InpObjectName->setText(FObjectName);
    if (FObjectType != 8 && FObjectType != 9) {
        ReadArguments();
    } else if (ReadMembers()) {
        pnlObj->setVisible(true);
        cmbProcFunc->clear();
        for (const TExecMember& m : FMembers)
            cmbProcFunc->addItem(m.Name);
        if (!FMembers.isEmpty()) {
            cmbProcFunc->setCurrentIndex(0);
            FMemberName = FMembers.first().Name;
            ReadMemberArguments(FOwnerName, FObjectName, FMembers.first().Overload, FMemberName);
        }
    }
    FillGrid();
}

bool TfrmExec::ReadArguments()
{
    FArguments.clear();
    return runReader(2, QStringLiteral("引数一覧取得"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT OVERLOAD,POSITION,SEQUENCE,ARGUMENT_NAME,\r\n"
                           "DATA_TYPE,DEFAULT_VALUE,IN_OUT,DATA_LEVEL,DATA_LENGTH,\r\n"
                           "DATA_PRECISION, DATA_SCALE, TYPE_OWNER, TYPE_NAME,TYPE_SUBNAME\r\n"
                           "FROM SYS.ALL_ARGUMENTS\r\n"
                           "WHERE OWNER=:OWNER AND (PACKAGE_NAME IS NULL OR PACKAGE_NAME=OBJECT_NAME) AND\r\n"
                           "OBJECT_NAME=:OBJECT_NAME AND SEQUENCE > 0 ORDER BY SEQUENCE"),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT_NAME")}, {FOwnerName, FObjectName});
        q.Open();
        for (; !q.Eof(); q.Next())
            FArguments.append(readArgument(q, true));
    });
}

bool TfrmExec::ReadMembers()
{
    FMembers.clear();
    return runReader(2, QStringLiteral("ﾌﾟﾛｼｰｼﾞｬ･ﾌｧﾝｸｼｮﾝ一覧取得"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT OBJECT_NAME,OVERLOAD\r\nFROM ALL_ARGUMENTS\r\n"
                                     "WHERE OWNER=:OWNER AND PACKAGE_NAME=:PACKAGE_NAME\r\n"
                                     "GROUP BY OBJECT_NAME,OVERLOAD"),
                      {QStringLiteral("OWNER"), QStringLiteral("PACKAGE_NAME")}, {FOwnerName, FObjectName});
        q.Open();
        for (; !q.Eof(); q.Next())
            FMembers.append(
                {fieldText(q, QStringLiteral("OBJECT_NAME")), fieldText(q, QStringLiteral("OVERLOAD"))});
    });
}

bool TfrmExec::ReadMemberArguments(const QString& owner, const QString& package, const QString& overload,
                                   const QString& member)
{
    FArguments.clear();
    return runReader(2, QStringLiteral("引数(ﾊﾟｯｹｰｼﾞ･ｵﾌﾞｼﾞｪｸﾄ)一覧取得"), [&](TOCIQuery& q) {
        QString sql = QStringLiteral("/* Zelvar */ SELECT POSITION,SEQUENCE,ARGUMENT_NAME,\r\n"
                                     "  DATA_TYPE,DEFAULT_VALUE,IN_OUT,DATA_LEVEL,DATA_LENGTH,\r\n"
                                     "  DATA_PRECISION,DATA_SCALE,TYPE_OWNER,TYPE_NAME,TYPE_SUBNAME\r\n"
                                     "FROM\r\n"
                                     "  ALL_ARGUMENTS WHERE OWNER=:1 AND PACKAGE_NAME=:2 AND\r\n"
                                     "  OBJECT_NAME=:3 AND SEQUENCE > 0");
        QStringList names{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        QStringList values{owner, package, member};
        if (!overload.isEmpty()) {
            sql += QStringLiteral("\r\n  AND OVERLOAD=:4");
            names << QStringLiteral("4");
            values << overload;
        }
        sql += QStringLiteral("\r\nORDER BY SEQUENCE");
        prepareReader(q, sql, names, values);
        q.Open();
        for (; !q.Eof(); q.Next())
            FArguments.append(readArgument(q, false));
    });
}

void TfrmExec::FillGrid()
{
    ParamGrid->setRowCount(0);
    ParamGrid->setEnabled(!FArguments.isEmpty());
    ParamGrid->setRowCount(int(FArguments.size()));
    for (int r = 0; r < FArguments.size(); ++r) {
        const TArgumentsInfo& a = FArguments.at(r);
        auto* caption = new QTableWidgetItem(
            QStringLiteral("%1 (%2) / %3")
                .arg(a.ArgumentName.isEmpty() ? QStringLiteral("RESULT") : a.ArgumentName, a.DataType,
                     a.InOut));
        caption->setFlags(Qt::ItemIsEnabled);
        ParamGrid->setItem(r, 0, caption);
        ParamGrid->setItem(r, 1, new QTableWidgetItem(QString()));
    }
}

void TfrmExec::cmbProcFuncCloseUp()
{
    const int index = cmbProcFunc->currentIndex();
    if (index < 0 || index >= FMembers.size()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FMemberName = FMembers.at(index).Name;
    ReadMemberArguments(FOwnerName, FObjectName, FMembers.at(index).Overload, FMemberName);
    FillGrid();
    QApplication::restoreOverrideCursor();
}

QString TfrmExec::CallName() const
{
    // Qualified and quoted, so that the program of this owner runs whatever the session's
    // schema and however the names are spelt.
    QString name = quoted(FOwnerName) + QLatin1Char('.') + quoted(FObjectName);
    if (FObjectType == 8 || FObjectType == 9) name += QLatin1Char('.') + quoted(FMemberName);
    return name;
}

bool TfrmExec::btnGoClick()
{
    if (!dmMain) return false;
    auto output = std::make_unique<TOCISysDbmsOutput>();
    output->SetDatabaseName(dmMain->DB->DatabaseName());
    TOCIStoredProc proc;
    proc.SetDatabaseName(dmMain->DB->DatabaseName());
    QStringList lines;
    try {
        proc.SetStoredProcName(CallName());
        // The parameters as the dictionary describes them, passed and read back as text; their
        // declared types let the server choose the overload picked here.
        proc.Params().Clear();
        proc.ClearDeclaredTypes();
        for (const TArgumentsInfo& a : FArguments) {
            TParamType type = ptInput;
            if (a.ArgumentName.isEmpty())
                type = ptResult;
            else if (a.InOut == QLatin1String("OUT"))
                type = ptOutput;
            else if (a.InOut == QLatin1String("IN/OUT"))
                type = ptInputOutput;
            TOCIParam* p = proc.Params().CreateParam(
                ftString, a.ArgumentName.isEmpty() ? QStringLiteral("RESULT") : a.ArgumentName, type);
            p->Size = 4000;
            proc.SetDeclaredType(p->Name, a.DataType);
        }
        for (int r = 0; r < ParamGrid->rowCount() && r < proc.Params().Count(); ++r) {
            TOCIParam* p = proc.Params().Items(r);
            const QString value = ParamGrid->item(r, 1) ? ParamGrid->item(r, 1)->text() : QString();
            if (p->ParamType == ptInput || p->ParamType == ptInputOutput) {
                if (value.isEmpty())
                    p->Clear();
                else
                    p->SetAsString(value);
            }
        }
        proc.PrepareProc();
        output->Enable(OptBuffSize > 0 ? OptBuffSize : 20000);
        proc.ExecSQL();
        lines << QStringLiteral("<< DBMS_OUTPUT VALUES >>");
        for (;;) {
            QString line;
            double status = 1;
            output->GetLine(line, status);
            if (status == 1) break;
            if (!line.isEmpty()) lines << line;
        }
        lines << QString() << QStringLiteral("<< PARAMETER VALUES >>");
        for (int i = 0; i < proc.Params().Count(); ++i) {
            const TOCIParam* p = proc.Params().Items(i);
            lines << QStringLiteral("%1 : %2").arg(p->Name, p->AsString());
        }
        output->Disable();
    } catch (const EDatabaseError& e) {
        try {
            output->Disable();
        } catch (const EDatabaseError&) {
        }
        ShowMsg(e.Message(), 1);
        return false;
    }
    txtOutput->setUpdatesEnabled(false);
    txtOutput->setPlainText(lines.join(QLatin1Char('\n')));
    txtOutput->setUpdatesEnabled(true);
    ShowMsg(QStringLiteral("プログラムを実行しました｡"), 0);
    return true;
}

void TfrmExec::btnDebugClick()
{
    if (frmMain)
        frmMain->ShowNotAvailableMessage();
    else
        ShowMsg(QStringLiteral("この機能は、現在のバージョンではご使用になれません！"), 2);
}

namespace zelvar::objecteditors {

void registerExecWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmExec>();
    cls.keysOf = [](QWidget* w) {
        zelvar::shell::WindowKeys keys;
        if (auto* form = zelvar::shell::windowAs<TfrmExec>(w)) {
            keys.owner = form->FOwnerName;
            keys.name = form->FObjectName;
            keys.typeCode = form->FObjectType;
        }
        return keys;
    };
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        auto* window = new TfrmExec(args.owner, args.objectOwner, args.objectName, args.typeCode);
        window->show();
        return window;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmExec"), std::move(cls));
}

} // namespace zelvar::objecteditors
