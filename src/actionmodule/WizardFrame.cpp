#include "actionmodule/WizardFrame.h"

#include "actionmodule/CatalogueQueries.h"
#include "actionmodule/DumpkitHost.h"
#include "actionmodule/ExportParameters.h"

#include "components/ConsoleRunner.h"
#include "core/FileUtils.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace zelvar::dumpkit {

namespace {

void outputProc(void* obj, const QString& chunk)
{
    static_cast<WizardFrame*>(obj)->AppendLog(chunk);
}

} // namespace

QWidget* buildWizardHeader(QWidget* owner, QLabel*& title, QLabel*& explanation, int explanationHeight)
{
    auto* header = new QWidget(owner);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    title = new QLabel(header);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    explanation = new QLabel(header);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    explanation->setWordWrap(true);
    explanation->setMinimumHeight(explanationHeight);
    auto* picture = new QLabel(header);
    picture->setPixmap(owner->style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(40, 40));
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(title);
    headerText->addWidget(explanation);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->addLayout(headerText, 1);
    headerLayout->addWidget(picture, 0, Qt::AlignTop);
    return header;
}

QLabel* buildHintLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setIndent(24);
    return l;
}

void buildWizardButtons(QWidget* owner, QPushButton*& back, QPushButton*& next, QPushButton*& cancel,
                        QPushButton*& help)
{
    back = new QPushButton(QStringLiteral("< 戻る(&B)"), owner);
    back->setObjectName(QStringLiteral("btnBack"));
    next = new QPushButton(QStringLiteral("次へ(&N) >"), owner);
    next->setObjectName(QStringLiteral("btnNext"));
    next->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消(&C)"), owner);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    help = new QPushButton(QStringLiteral("ヘルプ(&H)"), owner);
    help->setObjectName(QStringLiteral("btnHelp"));
}

void ClassicOptionFields::apply(const ClassicToolOptions& o) const
{
    buffer->setText(o.buffer);
    recordLength->setText(o.recordLength);
    grants->setChecked(o.grants);
    indexes->setChecked(o.indexes);
    rows->setChecked(o.rows);
    constraints->setChecked(o.constraints);
}

void ClassicOptionFields::applyTrailing(const ClassicToolOptions& o) const
{
    background->setChecked(o.background);
    parDelete->setChecked(o.parDelete);
    logDelete->setChecked(o.logDelete);
    program->setText(o.program);
}

void ClassicOptionFields::readLeading(ClassicToolOptions& o) const
{
    o.buffer = buffer->text();
    o.recordLength = recordLength->text();
    o.grants = grants->isChecked();
    o.indexes = indexes->isChecked();
    o.rows = rows->isChecked();
    o.constraints = constraints->isChecked();
}

void ClassicOptionFields::readTrailing(ClassicToolOptions& o) const
{
    o.background = background->isChecked();
    o.parDelete = parDelete->isChecked();
    o.logDelete = logDelete->isChecked();
    o.program = program->text();
}

QString shownText(const QString& s)
{
    QString t = s;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

void centreOverActiveWindow(QWidget* window)
{
    if (QWidget* over = QApplication::activeWindow())
        window->move(over->frameGeometry().center() - window->rect().center());
}

WizardFrame::WizardFrame(const QString& objectName, const QString& caption, const QString& toolWord,
                         const QString& tag, int helpContext, bool dataPump, QWidget* parent)
    : QDialog(parent), caption_(caption), toolWord_(toolWord), tag_(tag), helpContext_(helpContext),
      dataPump_(dataPump)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    QWidget* header = buildWizardHeader(this, lblTitle, lblExplanation, 48);

    PageControl = new QStackedWidget(this);

    buildWizardButtons(this, btnBack, btnNext, btnCancel, btnHelp);
    auto* buttons = new QHBoxLayout;
    buttonRow_ = buttons;
    buttons->addStretch(1);
    for (QPushButton* b : {btnBack, btnNext, btnCancel, btnHelp})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(PageControl, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    resize(600, 520);

    connect(btnBack, &QPushButton::clicked, this, [this] { backClicked(); });
    connect(btnNext, &QPushButton::clicked, this, [this] {
        try {
            if (currentPage() == 4)
                hostPrintPreview(toolWord_ + QStringLiteral("・ログの内容"), LogText->toPlainText());
            else
                nextOnPage(currentPage());
        } catch (const std::exception& e) {
            platform::messageBox(QString::fromStdString(e.what()), windowTitle(), platform::MB_ICONERROR,
                                 this);
        } catch (...) {
            platform::messageBox(QStringLiteral("予期しないエラーが発生しました。"), windowTitle(),
                                 platform::MB_ICONERROR, this);
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { hostShowHelp(helpContext_); });
    qApp->installEventFilter(this);
}

WizardFrame::~WizardFrame()
{
    if (qApp) qApp->removeEventFilter(this);
}

void WizardFrame::addPages(QWidget* modePage, QWidget* objectPage, QWidget* optionPage)
{
    PageControl->addWidget(modePage);
    PageControl->addWidget(objectPage);
    PageControl->addWidget(optionPage);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabLog"));
    LogText = new QPlainTextEdit(page);
    LogText->setObjectName(QStringLiteral("LogText"));
    LogText->setReadOnly(true);
    LogText->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(LogText);
    PageControl->addWidget(page);
    PageControl->setCurrentIndex(0);
}

void WizardFrame::addLeadingButton(QPushButton* button)
{
    buttonRow_->insertWidget(0, button);
}

QWidget* WizardFrame::buildObjectListPage(const QString& selectedCaption)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabObjectSelect"));
    auto makeList = [page](const char* name) {
        auto* l = new QListWidget(page);
        l->setObjectName(QLatin1String(name));
        l->setSortingEnabled(true);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return l;
    };
    lbxAllObject = makeList("lbxAllObject");
    lbxSelObject = makeList("lbxSelObject");
    auto makeButton = [page](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnAllAdd = makeButton("btnAllAdd", QStringLiteral("全て追加(&L)"));
    btnAddItem = makeButton("btnAddItem", QStringLiteral("追加(&A)"));
    btnDeleteItem = makeButton("btnDeleteItem", QStringLiteral("削除(&D)"));
    btnAllDelete = makeButton("btnAllDelete", QStringLiteral("全て削除(&X)"));
    cbxAllUser = new QCheckBox(QStringLiteral("全てのユーザーを含める"), page);
    cbxAllUser->setObjectName(QStringLiteral("cbxAllUser"));

    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton* b : {btnAllAdd, btnAddItem, btnDeleteItem, btnAllDelete})
        moves->addWidget(b);
    moves->addStretch(1);
    auto* grid = new QGridLayout(page);
    auto* allLabel = new QLabel(QStringLiteral("選択可能なオブジェクト(&O)："), page);
    allLabel->setBuddy(lbxAllObject);
    auto* selLabel = new QLabel(selectedCaption, page);
    selLabel->setBuddy(lbxSelObject);
    grid->addWidget(allLabel, 0, 0);
    grid->addWidget(selLabel, 0, 2);
    grid->addWidget(lbxAllObject, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(lbxSelObject, 1, 2);
    grid->addWidget(cbxAllUser, 2, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    connect(btnAllAdd, &QPushButton::clicked, this, [this] {
        lbxSelObject->clear();
        lbxSelObject->addItems(AllObjectList);
        lbxAllObject->clear();
        updateButtons();
    });
    connect(btnAllDelete, &QPushButton::clicked, this, [this] {
        lbxAllObject->clear();
        lbxAllObject->addItems(AllObjectList);
        lbxSelObject->clear();
        updateButtons();
    });
    connect(btnAddItem, &QPushButton::clicked, this, [this] { moveSelected(lbxAllObject, lbxSelObject); });
    connect(btnDeleteItem, &QPushButton::clicked, this, [this] { moveSelected(lbxSelObject, lbxAllObject); });
    connect(lbxAllObject, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(lbxAllObject, lbxSelObject); });
    connect(lbxSelObject, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(lbxSelObject, lbxAllObject); });
    connect(cbxAllUser, &QCheckBox::clicked, this, [this] { allUserClicked(); });
    return page;
}

QGroupBox* WizardFrame::buildUserGroup(QWidget* parent)
{
    auto* gbxUser = new QGroupBox(QStringLiteral(" 接続ユーザの指定(&U) "), parent);
    gbxUser->setObjectName(QStringLiteral("gbxUser"));
    rbLogonUser = new QRadioButton(QStringLiteral("ログオン・ユーザ"), gbxUser);
    rbLogonUser->setObjectName(QStringLiteral("rbLogonUser"));
    rbLogonUser->setChecked(true);
    rbUserSpecify = new QRadioButton(QStringLiteral("ユーザを指定"), gbxUser);
    rbUserSpecify->setObjectName(QStringLiteral("rbUserSpecify"));
    InpUser = new QLineEdit(gbxUser);
    InpUser->setObjectName(QStringLiteral("InpUser"));
    InpPass = new QLineEdit(gbxUser);
    InpPass->setObjectName(QStringLiteral("InpPass"));
    InpPass->setEchoMode(QLineEdit::Password);
    lblUser = new QLabel(QStringLiteral("ユーザＩＤ："), gbxUser);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblPass = new QLabel(QStringLiteral("パスワード："), gbxUser);
    lblPass->setObjectName(QStringLiteral("lblPass"));
    InpUser->setEnabled(false);
    InpPass->setEnabled(false);
    if (dataPump_) {
        lblUser->setEnabled(false);
        lblPass->setEnabled(false);
    }
    auto* userGrid = new QGridLayout(gbxUser);
    userGrid->addWidget(rbLogonUser, 0, 0);
    userGrid->addWidget(rbUserSpecify, 0, 1);
    userGrid->addWidget(lblUser, 1, 0);
    userGrid->addWidget(InpUser, 1, 1);
    userGrid->addWidget(lblPass, 1, 2);
    userGrid->addWidget(InpPass, 1, 3);
    connect(rbLogonUser, &QRadioButton::clicked, this, [this] { userChoiceClicked(); });
    connect(rbUserSpecify, &QRadioButton::clicked, this, [this] { userChoiceClicked(); });
    return gbxUser;
}

void WizardFrame::addProgramRows(QVBoxLayout* layout, QWidget* parent, const QString& heading)
{
    layout->addWidget(new QLabel(heading, parent));
    auto* programRow = new QHBoxLayout;
    InpProgram = new QLineEdit(parent);
    InpProgram->setObjectName(QStringLiteral("InpProgram"));
    btnProgram = new QPushButton(QStringLiteral("参照... "), parent);
    btnProgram->setObjectName(QStringLiteral("btnProgram"));
    btnProgram->setToolTip(QStringLiteral("参照"));
    programRow->addWidget(new QLabel(QStringLiteral("プログラム名："), parent));
    programRow->addWidget(InpProgram, 1);
    programRow->addWidget(btnProgram);
    layout->addLayout(programRow);
    connect(btnProgram, &QPushButton::clicked, this, [this] { programClicked(); });
}

int WizardFrame::currentPage() const
{
    return PageControl->currentIndex() + 1;
}

void WizardFrame::showPage(int tag)
{
    PageControl->setCurrentIndex(tag - 1);
    pageChanged();
}

void WizardFrame::pageChanged()
{
    const int page = currentPage();
    const PageText t = pageText(page);
    lblTitle->setText(t.title);
    lblExplanation->setText(shownText(
        page == 4 ? QStringLiteral("実行結果が、逐次下に表示されています。尚、実行中は画面を閉じないで下さい。\r\n"
                                   "処理を中断する場合は「Esc」ボタンを押して下さい。")
                  : t.explanation));
    btnBack->setVisible(page == 2 || page == 3);
    btnNext->setText(page <= 2   ? QStringLiteral("次へ(&N) >")
                     : page == 3 ? QStringLiteral("完了")
                                 : QStringLiteral("ログの印刷(&P)"));
    if (page == 4) {
        btnCancel->setText(QStringLiteral("閉じる(&C)"));
        LogText->setFocus();
        return;
    }
    pageShown(page);
    updateButtons();
}

void WizardFrame::updateMoveButtons()
{
    if (!lbxAllObject) return;
    btnAllAdd->setEnabled(lbxAllObject->count() > 0);
    btnAddItem->setEnabled(lbxAllObject->count() > 0);
    btnDeleteItem->setEnabled(lbxSelObject->count() > 0);
    btnAllDelete->setEnabled(lbxSelObject->count() > 0);
}

void WizardFrame::fillAllObjects()
{
    QSet<QString> selected;
    for (int i = 0; i < lbxSelObject->count(); ++i)
        selected.insert(lbxSelObject->item(i)->text());
    for (const QString& entry : AllObjectList)
        if (!selected.contains(entry)) lbxAllObject->addItem(entry);
}

void WizardFrame::moveSelected(QListWidget* from, QListWidget* to)
{
    const QList<QListWidgetItem*> items = from->selectedItems();
    for (QListWidgetItem* item : items) {
        to->addItem(item->text());
        delete from->takeItem(from->row(item));
    }
    updateButtons();
}

void WizardFrame::allUserClicked()
{
    lbxAllObject->clear();
    QStringList list;
    if (GetOwnerTables(list, cbxAllUser->isChecked() ? QString() : logon().user)) {
        AllObjectList = list;
        fillAllObjects();
    }
    updateButtons();
}

void WizardFrame::userChoiceClicked()
{
    const bool specify = rbUserSpecify->isChecked();
    InpUser->setEnabled(specify);
    InpPass->setEnabled(specify);
    if (dataPump_) {
        lblUser->setEnabled(specify);
        lblPass->setEnabled(specify);
    } else {
        InpUser->setFocus();
    }
}

void WizardFrame::programClicked()
{
    const QString current = InpProgram->text();
    QFileDialog dialog(this, QStringLiteral("ファイルの参照"), FileDirOrHostDir(current),
                       QStringLiteral("プログラム (*)"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(FileNameOrEmpty(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = dialog.selectedFiles().first();
    if (QFileInfo::exists(chosen)) {
        InpProgram->setText(chosen);
        InpProgram->selectAll();
    } else {
        hostShowMessage(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(FileNameOrEmpty(chosen)), 2);
    }
    InpProgram->setFocus();
}

bool WizardFrame::validateFields(const QList<Field>& fields)
{
    for (const Field& f : fields) {
        if (!f.checked || !f.edit->text().isEmpty()) continue;
        hostShowMessage(QStringLiteral("「%1」 が、設定されていません！").arg(f.name), 2);
        if (f.page > 0 && f.page != currentPage()) showPage(f.page);
        f.edit->setFocus();
        return false;
    }
    return true;
}

QString WizardFrame::toolLogonString() const
{
    const LogonCopy& l = logon();
    return rbUserSpecify->isChecked() ? BuildLogonString(InpUser->text(), InpPass->text(), l.server)
                                      : BuildLogonString(l.user, l.password, l.server, l.mode);
}

QString WizardFrame::writeRunFile(const QStringList& lines) const
{
    const QString runFile =
        writePrivateFile(QDir::tempPath(), parameterFileBytes(toolParameterLines(toolLogonString(), lines)));
    if (runFile.isEmpty())
        throw std::runtime_error(QStringLiteral("パラメータ・ファイルを作成できません。").toStdString());
    return runFile;
}

void WizardFrame::handToHost(const std::function<void()>& call, const QString& runFile)
{
    announced_ = false;
    call();
    if (!announced_) QFile::remove(runFile);
    showPage(4);
}

bool WizardFrame::runForeground(const QString& commandLine, const QString& runFile)
{
    OutputStartEvent();
    btnNext->setEnabled(false);
    btnCancel->setEnabled(false);
    showPage(4);
    running_ = true;
    QStringList words = components::splitToolCommandLine(commandLine);
    const QString program = words.isEmpty() ? QString() : words.takeFirst();
    ConsoleAbortOption abort;
    abort.abortRequested = &escapeRequested();
    abort.askAbort = [] { return hostConfirm(QStringLiteral("処理を中止しますか?")); };
    ConsoleRunResult result;
    try {
        result = RunConsoleProgram(program, words, QByteArray(), &outputProc, this, &abort);
    } catch (const EConsoleStartError& e) {
        running_ = false;
        QFile::remove(runFile);
        // Nothing ran: back on the page that starts the run, where the program can be
        // corrected; the caller shows the reason.
        hostWriteEventLog(
            2, tag_, toolWord_ + QStringLiteral("が失敗しました！\r\n") + QString::fromStdString(e.what()));
        btnNext->setEnabled(true);
        btnCancel->setEnabled(true);
        showPage(3);
        throw;
    } catch (...) {
        running_ = false;
        QFile::remove(runFile);
        throw;
    }
    running_ = false;
    QFile::remove(runFile);
    const bool ok = result.succeeded();
    if (ok) {
        hostWriteEventLog(0, tag_, toolWord_ + QStringLiteral("が完了しました。"));
        lblTitle->setText(toolWord_ + QStringLiteral("が、終了しました。"));
    } else {
        hostWriteEventLog(2, tag_,
                          toolWord_ + QStringLiteral("が失敗しました！\r\n") + runFailureReason(result));
        lblTitle->setText(toolWord_ + QStringLiteral("が失敗しました！ ") + runFailureReason(result));
    }
    lblExplanation->setText(shownText(
        QStringLiteral("ログ・ファイルの内容を確認し、「閉じる」ボタンを押して下さい。\r\n"
                       "ログ・ファイルの内容を印刷する場合は、「ログの印刷」ボタンを押して下さい。")));
    btnNext->setEnabled(true);
    btnCancel->setEnabled(true);
    if (closeAfterRun_) reject();
    return ok;
}

void WizardFrame::runClassicTool(const QString& dumpFile, const QStringList& lines,
                                 const ClassicToolOptions& options,
                                 bool (*hostRun)(const QString&, const QString&, const QString&, bool, bool))
{
    LogFile = exportLogFile(dumpFile);
    ParFile = exportParameterFile(dumpFile);
    if (options.parDelete) RenameToBackup(ParFile);
    if (options.logDelete) RenameToBackup(LogFile);
    // The kept parameter file holds no logon; the tool reads its own owner-only copy
    // that starts with the logon and goes when the run ends.
    if (options.parDelete && !writeWholeFile(ParFile, parameterFileBytes(lines)))
        throw std::runtime_error(
            QStringLiteral("ファイル ｢%1｣ に書き込めません。").arg(ParFile).toStdString());
    const QString runFile = writeRunFile(lines);
    const QString commandLine = toolCommandLine(options.program, runFile);
    if (options.background) {
        // The host deletes the run's file when the tool ends (keep flag 0).
        handToHost([&] { hostRun(commandLine, runFile, LogFile, false, options.logDelete); }, runFile);
        return;
    }
    // The log of a failed run is kept for the user to read.
    if (runForeground(commandLine, runFile) && !options.logDelete) QFile::remove(LogFile);
}

void WizardFrame::AnnounceBackgroundRun()
{
    OutputStartEvent();
    if (!cbxBackground->isChecked()) return;
    announced_ = true;
    hostShowMessage(
        QStringLiteral("%1を開始しました。\r\n%2の終了は、［セッション情報］画面で確認することができます。")
            .arg(toolWord_, toolWord_),
        0);
    done(QDialog::Rejected);
}

void WizardFrame::AppendLog(const QString& chunk)
{
    QThread::msleep(5);
    QCoreApplication::processEvents();
    if (chunk.isEmpty()) return;
    QTextCursor cursor = LogText->textCursor();
    cursor.movePosition(QTextCursor::End);
    LogText->setTextCursor(cursor);
    LogText->insertPlainText(chunk);
    // Inserting does not scroll: the view follows the output so that the tool's latest
    // lines, and at the end its closing status line, are the ones on the page.
    LogText->ensureCursorVisible();
}

void WizardFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        formShow();
    }
    setWindowTitle(caption_ + QStringLiteral(" - ") + logon().user);
}

void WizardFrame::reject()
{
    // A close during the foreground run takes effect once the run has ended.
    if (running_) {
        closeAfterRun_ = true;
        return;
    }
    QDialog::reject();
}

bool WizardFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            // Escape asks the foreground run to stop; it never closes the wizard.
            escapeRequested().store(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zelvar::dumpkit
