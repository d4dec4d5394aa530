/*
 * Makes the controls that dialogs are put together from, and gives windows their style. The makers
 * pass a new widget through named(), which sets its role and perhaps its object name, and leave it
 * to a layout to own. The style sheet and icons come from compiled-in resources, which
 * applyTheme() registers first, so it must run before icon() is used elsewhere.
 */
#include "keystead/ui/controls.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTranslator>

#include "keystead/ui/text.h"
#include "platform/code_page.h"

// The linker drops the resources of a static library unless something refers to them. The macro
// does not work inside a namespace.
static void linkResources() {
    Q_INIT_RESOURCE(keystead_ui);
}

namespace keystead::ui {
namespace {

constexpr QSize kRowIconSize(20, 20);

/// The selection shows which row is current; the style's focus frame would only smear it.
class RowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

private:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

}  // namespace

void setRole(QWidget& widget, Role role) {
    // The style sheet matches this property when Qt polishes the widget, so a role changed after
    // that shows only once the style is polished anew.
    widget.setProperty("role", role);
}

// Without Qt's translations on the machine its texts stay English.
void useKoreanQtTexts() {
    // Static because the application does not own an installed translator. The load runs once per
    // process, and a failure is not tried again.
    static QTranslator translator;
    static const bool loaded = translator.load(QLocale(QLocale::Korean), "qtbase", "_",
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Each application, as a host may make several in turn, needs it installed anew.
    if (loaded && !qApp->property("koreanQtTexts").toBool()) {
        QCoreApplication::installTranslator(&translator);
        // The mark goes away with its application; while it stands, further windows do not install
        // the translator twice.
        qApp->setProperty("koreanQtTexts", true);
    }
}

void applyTheme(QWidget& window) {
    linkResources();
    useKoreanQtTexts();
    if (QFile sheet(":/keystead/dialogs.qss"); sheet.open(QFile::ReadOnly)) {
        window.setStyleSheet(sheet.readAll());
    }
    window.setWindowIcon(icon("shield"));
    // Adds to the flags already set, so a window must call setWindowFlags(), which replaces them
    // all, before applyTheme().
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Closing one of ours must not end a host that has no window of its own.
    window.setAttribute(Qt::WA_QuitOnClose, false);
}

QIcon icon(const char* name) {
    return QIcon(QString(":/keystead/icons/%1.svg").arg(name));
}

IconView::IconView(const char* name, int size) {
    setFixedSize(size, size);
    setIcon(name);
}

void IconView::setIcon(const char* name) {
    icon_ = icon(name);
    update();
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    icon_.paint(&painter, rect());
}

SecretEdit::SecretEdit(int id, EchoMode echo) {
    named(this, id);
    setEchoMode(echo);
    // Comes after setEchoMode(), which rewrites this hint itself and would clear it for an echo
    // that shows the text.
    setInputMethodHints(inputMethodHints() | Qt::ImhSensitiveData);
    setContextMenuPolicy(Qt::NoContextMenu);
}

SecretEdit::~SecretEdit() {
    wipe();
}

platform::SecretString SecretEdit::secret() const {
    QByteArray utf8 = text().toUtf8();
    const auto size = static_cast<size_t>(utf8.size());
    auto secret = platform::secretFromUtf8({utf8.constData(), size});
    // The UTF-8 bytes are a second plain copy of the text, so they are overwritten once
    // secretFromUtf8() has read them.
    platform::wipe(utf8.data(), size);
    return secret;
}

void SecretEdit::wipe() {
    // The copy shares the edit's own buffer, which Qt offers no other way to overwrite.
    const QString shared = text();
    // constData() keeps the string shared, where data() on a non-const string would detach and
    // wipe a fresh copy. The length is in bytes: 8 characters make 16. With an input mask text()
    // would return a new string instead of the shared one.
    platform::wipe(const_cast<QChar*>(shared.constData()),
                   static_cast<size_t>(shared.size()) * sizeof(QChar));
    // Only after the wipe, since setText() lets go of the old buffer.
    setText({});
}

Form::Form(QBoxLayout& parent) {
    parent.addLayout(this);
    setContentsMargins(0, 4, 0, 0);
    setHorizontalSpacing(16);
    setVerticalSpacing(10);
    setColumnStretch(1, 1);
}

void Form::addRow(const QString& label, QWidget* field) {
    // Each row adds two items, so with 4 items present the next row is 2. Adding to the grid in
    // another way would upset this count.
    const int row = count() / 2;
    QLabel* name = caption(label);
    addWidget(name, row, 0);
    addWidget(field, row, 1);
    name->setBuddy(field);
}

void allowDigitsOnly(QLineEdit& edit) {
    edit.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), &edit));
}

QLabel* caption(const QString& text, Role role, int id) {
    auto* label = named(new QLabel, id, role);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* paragraph(const QString& text, Role role, int id) {
    QLabel* label = caption(text, role, id);
    label->setWordWrap(true);
    return label;
}

QLabel* digestLabel(std::string_view digest, int id) {
    QLabel* label = caption(GroupDigestText(digest), role::kDigest, id);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* button(const QString& text, int id, Role role) {
    return named(new QPushButton(text), id, role);
}

QComboBox* comboBox(int id) {
    auto* box = named(new QComboBox, id);
    box->setIconSize(kRowIconSize);
    // The default delegate ignores the style sheet.
    box->setItemDelegate(new RowDelegate(box));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

QTabBar* addTabs(QBoxLayout& layout, std::initializer_list<const char*> titles, int id) {
    auto* tabs = named(new QTabBar, id);
    // The frame around the bar carries the rule, across the full width, instead of the bar's own
    // line.
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    for (const char* title : titles) {
        tabs->addTab(title);
    }
    auto* frame = named(new QFrame, kNoId, role::kTabs);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(tabs, 0, Qt::AlignLeft);
    layout.addWidget(frame);
    return tabs;
}

void orderTabs(std::initializer_list<QWidget*> controls) {
    // For a, b, c this links a to b, then b to c. The controls must already be in one window.
    for (QWidget* previous = nullptr; QWidget * control : controls) {
        if (previous) {
            QWidget::setTabOrder(previous, control);
        }
        previous = control;
    }
}

QTreeWidget* table(const QString& name, std::initializer_list<Column> columns, int id) {
    auto* list = named(new QTreeWidget, id);
    list->setAccessibleName(name);
    list->setRootIsDecorated(false);
    list->setItemDelegate(new RowDelegate(list));
    list->setUniformRowHeights(true);
    list->setIconSize(kRowIconSize);
    list->setColumnCount(static_cast<int>(columns.size()));
    for (int index = 0; const Column& column : columns) {
        list->headerItem()->setText(index, column.title);
        list->headerItem()->setData(index, Qt::AccessibleTextRole, QString(column.title).trimmed());
        // Last of the three calls because it moves index on.
        list->setColumnWidth(index++, column.width);
    }
    return list;
}

void selectFirstRow(QTreeWidget& table) {
    // An empty table yields a null item, which leaves nothing selected.
    table.setCurrentItem(table.topLevelItem(0));
}

std::optional<size_t> selectedRow(const QTreeWidget& table) {
    const auto selected = table.selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    // A child item would give -1 and so a huge size_t; the tables must stay flat.
    return static_cast<size_t>(table.indexOfTopLevelItem(selected.front()));
}

}  // namespace keystead::ui
