#include "components/TextOpenDialog.h"

#include "components/FormDescReader.h"
#include "components/ShellComponents.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

std::optional<QString> ExtOfFilter(const QString& filter, int index)
{
    if (index < 1) return std::nullopt;
    // Behind the (2 x index - 1)-th bar lies the pattern part of the filter.
    qsizetype pos = -1;
    for (int n = 0; n < 2 * index - 1; ++n) {
        pos = filter.indexOf(QLatin1Char('|'), pos + 1);
        if (pos < 0) return std::nullopt;
    }
    QString pattern = filter.mid(pos + 1);
    pattern = pattern.left(pattern.indexOf(QLatin1Char('|')) < 0 ? pattern.size()
                                                                 : pattern.indexOf(QLatin1Char('|')));
    const qsizetype semi = pattern.indexOf(QLatin1Char(';'));
    if (semi >= 0) pattern = pattern.left(semi);
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : pattern.mid(dot);
}

QStringList QtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return result;
}

// --- TExtChangeOpenDialog ----------------------------------------------------------

TExtChangeOpenDialog::TExtChangeOpenDialog(QObject* owner) : QObject(owner) {}

bool TExtChangeOpenDialog::Execute()
{
    if (AutoExtChange) {
        const auto ext = ExtOfFilter(Filter, FilterIndex);
        if (ext && !ext->isEmpty()) DefaultExt = ext->mid(1);
    }
    auto* ownerWidget = qobject_cast<QWidget*>(parent());
    QFileDialog dialog(ownerWidget ? ownerWidget->window() : nullptr, Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setFileMode(MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("ファイルの場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("開く(&O)"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    const QStringList filters = QtNameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(qBound(1, FilterIndex, int(filters.size())) - 1));
    }
    if (!DefaultExt.contains(QLatin1Char('*'))) dialog.setDefaultSuffix(DefaultExt);
    if (!InitialDir.isEmpty()) dialog.setDirectory(InitialDir);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (!ShowPlacesBar)
        if (auto* bar = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) bar->hide();

    // The dialog shows (and reports) each filter by its caption alone.
    QStringList captions;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        captions << parts[i];
    connect(&dialog, &QFileDialog::filterSelected, this, [this, captions](const QString& shown) {
        const qsizetype i = captions.indexOf(shown);
        if (i < 0) return;
        FilterIndex = int(i) + 1;
        if (AutoExtChange) DoTypeChange();
    });
    connect(&dialog, &QFileDialog::currentChanged, this,
            [this](const QString& path) { DoSelectionChange(path); });

    zelvar::components::fitFileDialog(dialog);
    dialog_ = &dialog;
    DoShow();
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    DoClose();
    dialog_ = nullptr;
    if (chosen) {
        FileName = dialog.selectedFiles().first();
        Files = dialog.selectedFiles();
    }
    return chosen;
}

void TExtChangeOpenDialog::DoTypeChange()
{
    const auto ext = ExtOfFilter(Filter, FilterIndex);
    if (!ext || !dialog_) return;
    if (auto* edit = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QString name = edit->text().trimmed();
        if (name.isEmpty()) {
            name = QStringLiteral("*") + *ext;
        } else {
            // The extension of the last path element is replaced.
            const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot > slash) name.truncate(dot);
            name += *ext;
        }
        edit->setText(name);
    }
    DefaultExt = ext->mid(1);
    dialog_->setDefaultSuffix(DefaultExt.contains(QLatin1Char('*')) ? QString() : DefaultExt);
}

// --- TEnhOpenDialog ----------------------------------------------------------------

void TEnhOpenDialog::DoShow()
{
    auto* grid = qobject_cast<QGridLayout*>(Dialog()->layout());
    if (!grid) return;
    extraPanel_ = new QFrame(Dialog());
    extraPanel_->setObjectName(QStringLiteral("ExtraPanel"));
    extraPanel_->setFrameStyle(QFrame::NoFrame);
    extraPanel_->setMinimumHeight(180);
    grid->addWidget(extraPanel_, grid->rowCount(), 0, 1, grid->columnCount());
}

void TEnhOpenDialog::DoClose()
{
    delete extraPanel_;
}

// --- TTextOpenDialog ---------------------------------------------------------------

void TTextOpenDialog::SetPreview(bool value)
{
    preview_ = value;
    if (check_) check_->setChecked(value);
}

void TTextOpenDialog::DoShow()
{
    TEnhOpenDialog::DoShow();
    if (!ExtraPanel()) return;
    auto* layout = new QVBoxLayout(ExtraPanel());
    layout->setContentsMargins(5, 2, 5, 5);
    check_ = new QCheckBox(QStringLiteral("内容をプレビューする(&P)"), ExtraPanel());
    check_->setObjectName(QStringLiteral("chkPreview"));
    check_->setChecked(preview_);
    memo_ = new QPlainTextEdit(ExtraPanel());
    memo_->setObjectName(QStringLiteral("memPreview"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    memo_->setFont(font);
    layout->addWidget(check_);
    layout->addWidget(memo_, 1);
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        preview_ = on;
        UpdatePreview();
    });
}

void TTextOpenDialog::DoClose()
{
    delete memo_;
    delete check_;
    TEnhOpenDialog::DoClose();
}

void TTextOpenDialog::DoSelectionChange(const QString& path)
{
    selected_ = path;
    UpdatePreview();
}

QString TTextOpenDialog::PreviewText(const QString& path)
{
    QFile file(path);
    if (!zelvar::platform::openRegularFile(file)) return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("dfm") || suffix == QLatin1String("~df") || suffix == QLatin1String("~dfm")) {
        bytes = file.readAll();
        if (auto text = zelvar::components::formDescToText(bytes)) bytes = *text;
    } else {
        bytes = file.read(PreviewSize + 1); // one more, to see a character cut in two
    }
    return zelvar::platform::decodeTextHead(bytes, PreviewSize);
}

void TTextOpenDialog::UpdatePreview()
{
    if (!memo_) return;
    memo_->clear();
    if (!check_ || !check_->isChecked()) return;
    if (selected_.contains(QLatin1Char('*')) || selected_.contains(QLatin1Char('?'))) return;
    const QFileInfo info(selected_);
    if (!info.isFile()) return;
    memo_->setPlainText(PreviewText(selected_));
}
