/*
 * Builds and names the controls that the options pages share and wraps the two dialogs those pages
 * open. A builder gives its control a Qt parent, which owns it, and an object name by which it can
 * be looked up later. Clicks in the radio group and double clicks on the label reach a page
 * through callbacks, which are skipped while empty. The two choosers live in static variables and
 * are returned by reference, so an assignment through that reference changes what later calls run.
 */
#include "SetupPagesCommon.h"

#include "components/ShellComponents.h"
#include "core/EventLog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zelvar::shell::setup {

TRadioGroup::TRadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), FGroup(new QButtonGroup(this))
{
    setObjectName(name);
    auto* box = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The item's position is the button's id, and ItemIndex and SetItemIndex work with that
        // id.
        FGroup->addButton(button, i);
        box->addWidget(button);
    }
    // idClicked comes from a click and not from setChecked, so SetItemIndex does not run OnClick.
    connect(FGroup, &QButtonGroup::idClicked, this, [this] {
        if (OnClick) OnClick();
    });
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

// An index without a button, such as -1, clears the group. Qt does not let the checked button of
// an exclusive group be unchecked, so exclusivity is lifted around the loop.
void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = FGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: every button up.
    FGroup->setExclusive(false);
    for (QAbstractButton* b : FGroup->buttons())
        b->setChecked(false);
    FGroup->setExclusive(true);
}

void TDblClickLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLabel::mouseDoubleClickEvent(e);
    if (OnDblClick) OnDblClick();
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox* choiceList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QSpinBox* spinEdit(QWidget* parent, const char* name, int min, int max)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // Set before a page loads its value: a new QSpinBox goes from 0 to 99 and would cut a loaded
    // 120 to 99.
    s->setRange(min, max);
    return s;
}

QLabel* label(QWidget* parent, const QString& text, const char* name)
{
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

QGroupBox* groupBox(QWidget* parent, const QString& title, const char* name)
{
    auto* g = new QGroupBox(title, parent);
    if (name) g->setObjectName(QLatin1String(name));
    return g;
}

FileChooser& fileChooser()
{
    static FileChooser chooser = [](QWidget* owner, const QString& title, const QString& start,
                                    const QString& filter) {
        return QFileDialog::getOpenFileName(owner, title, start, filter);
    };
    return chooser;
}

FolderChooser& folderChooser()
{
    static FolderChooser chooser = [](QWidget*, const QString& title, const QString& start) {
        TFolderDialog dialog;
        dialog.Title = title;
        dialog.InitialDir = start;
        return dialog.Execute() ? dialog.FolderName() : QString();
    };
    return chooser;
}

void showFileNotFound(const QString& fileName)
{
    ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(fileName), 2);
}

void onActivated(QComboBox* box, std::function<void(int)> fn)
{
    QObject::connect(box, &QComboBox::activated, box, std::move(fn));
}

} // namespace zelvar::shell::setup
