// The controls that the dialogs are made of, in the look of dialogs.qss. Each gets its control id
// as object name and belongs to the layout that it is put into. Texts are never read as markup.
#pragma once

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <initializer_list>
#include <optional>

#include "platform/secret.h"

namespace keystead::ui {

constexpr int kNoId = 0;

/// Names a look in dialogs.qss.
using Role = const char*;
namespace role {
constexpr Role kPlain = "";
constexpr Role kAlert = "alert";
constexpr Role kBusy = "busy";
constexpr Role kDigest = "digest";
constexpr Role kFooter = "footer";
constexpr Role kHeading = "heading";
constexpr Role kLink = "link";
constexpr Role kNote = "note";
constexpr Role kPanel = "panel";
constexpr Role kPrimary = "primary";
constexpr Role kStrong = "strong";
constexpr Role kTabs = "tabs";
constexpr Role kTip = "tip";
}  // namespace role

void setRole(QWidget& widget, Role role);

template <typename Widget>
Widget* named(Widget* widget, int id, Role role = role::kPlain) {
    if (id != kNoId) {
        widget->setObjectName(QString::number(id));
    }
    setRole(*widget, role);
    return widget;
}

/// Gives a window the look and the icon of all our windows, and keeps it in front of the browser.
/// Qt's own texts, such as those of the file dialog, in Korean; applyTheme() calls it too. Call it
/// before Qt makes a window that shows them.
void useKoreanQtTexts();
void applyTheme(QWidget& window);

/// One of icons/, by its name without the extension.
QIcon icon(const char* name);

/// Shows an icon, sharp at any scale.
class IconView final : public QWidget {
public:
    IconView(const char* name, int size);

    void setIcon(const char* name);

private:
    void paintEvent(QPaintEvent* event) override;

    QIcon icon_;
};

/// An edit whose text is wiped when it is emptied or destroyed.
class SecretEdit final : public QLineEdit {
public:
    explicit SecretEdit(int id, EchoMode echo = Password);
    ~SecretEdit() override;

    platform::SecretString secret() const;
    void wipe();
};

/// Rows of a label and its field, at the end of `parent`, which owns the form.
class Form final : public QGridLayout {
public:
    explicit Form(QBoxLayout& parent);

    void addRow(const QString& label, QWidget* field);
};

void allowDigitsOnly(QLineEdit& edit);

/// Wraps its lines.
QLabel* paragraph(const QString& text, Role role = role::kPlain, int id = kNoId);
QLabel* caption(const QString& text, Role role = role::kPlain, int id = kNoId);
/// Shows a digest in groups; the user can select and copy it.
QLabel* digestLabel(std::string_view digest, int id);
QPushButton* button(const QString& text, int id, Role role = role::kPlain);
QComboBox* comboBox(int id);
/// Adds the bar, with a rule beneath it, to `layout`.
QTabBar* addTabs(QBoxLayout& layout, std::initializer_list<const char*> titles, int id);

void orderTabs(std::initializer_list<QWidget*> controls);

struct Column {
    const char* title;
    int width;
};

/// Whole rows, one selected at a time. The last column takes the rest of the width. `name` is what
/// a screen reader calls it; it reads the column titles without the blanks that lead some.
QTreeWidget* table(const QString& name, std::initializer_list<Column> columns, int id);
void selectFirstRow(QTreeWidget& table);
std::optional<size_t> selectedRow(const QTreeWidget& table);

}  // namespace keystead::ui
