/*
 * Shows Qt's own file dialog in the program's dark style. chooseFolder and chooseFile each build a
 * dialog on the stack, set its mode and filter, then call styleFileDialog, which must come after
 * the file mode because one label depends on it. chosen then runs the dialog modally and returns
 * the first selected path, or an empty string. Labels are translated under the "FileDialogs"
 * context. The size is read from the dialog-area globals at call time.
 */
#include "widgets/dialogs/filedialogs.h"

#include "widgets/dialogs/dialogarea.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>

namespace {

constexpr int kMarginWidthPx = 50;
constexpr int kMarginHeightPx = 100;
constexpr int kFontPointSize = 20;

// The colours of the message boxes' frame (title #353D45, body #262E34)
// and the settings pages' selection blue.
const char kFileDialogStyle[] =
    "QFileDialog{background-color: #262E34;}"
    "QFileDialog QWidget{color: #FFFFFF;}"
    "QFileDialog QLabel{background-color: transparent;}"
    "QFileDialog QListView, QFileDialog QTreeView{background-color: #353D45;border: 1px solid #707070;"
    "color: #FFFFFF;selection-background-color: #2687F2;selection-color: #FFFFFF;}"
    "QFileDialog QListView::item, QFileDialog QTreeView::item{min-height: 44px;}"
    "QFileDialog QHeaderView{background-color: #353D45;}"
    "QFileDialog QHeaderView::section{background-color: #353D45;color: #FFFFFF;border: 1px solid #707070;"
    "padding: 4px;}"
    "QFileDialog QLineEdit, QFileDialog QComboBox{background-color: #353D45;color: #FFFFFF;"
    "border: 1px solid #707070;min-height: 44px;padding: 0px 8px;}"
    "QFileDialog QComboBox QAbstractItemView{background-color: #353D45;color: #FFFFFF;"
    "selection-background-color: #2687F2;}"
    "QFileDialog QPushButton{background-color: #2687F2;color: #FFFFFF;border: none;min-height: 50px;"
    "min-width: 150px;}"
    "QFileDialog QPushButton:pressed{background-color: #FFC107;color: #2687F2;}"
    "QFileDialog QPushButton:disabled{background-color: #5A6570;color: #B0B0B0;}"
    "QFileDialog QToolButton{background-color: #353D45;border: 1px solid #707070;min-width: 44px;"
    "min-height: 44px;}"
    "QFileDialog QScrollBar:vertical{width: 30px;background: #262E34;}"
    "QFileDialog QScrollBar::handle:vertical{background: #B7B7B7;border-radius: 7px;min-height: 80px;}"
    "QFileDialog QScrollBar:horizontal{height: 30px;background: #262E34;}"
    "QFileDialog QScrollBar::handle:horizontal{background: #B7B7B7;border-radius: 7px;min-width: 80px;}";

// Must equal the context literal in the QT_TRANSLATE_NOOP marks below, or the extracted strings
// would not be found at lookup.
constexpr char kContext[] = "FileDialogs";

QString text(const char *source)
{
    return QCoreApplication::translate(kContext, source);
}

QString chosen(QFileDialog &dialog)
{
    // A cancel and an accepted empty selection both give an empty string, so callers cannot tell
    // the two apart.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void styleFileDialog(QFileDialog &dialog)
{
    // The labels and style sheet below apply to Qt's own widgets, which only exist when the native
    // dialog is not used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Names only, in the interface language: the detail columns would cut
    // the long dated folder names short.
    dialog.setViewMode(QFileDialog::List);
    dialog.setLabelText(QFileDialog::LookIn, text(QT_TRANSLATE_NOOP("FileDialogs", "位置：")));
    // The label is picked from the file mode as it is at this call, which is why the mode must be
    // set before.
    dialog.setLabelText(QFileDialog::FileName, dialog.fileMode() == QFileDialog::Directory
                                                   ? text(QT_TRANSLATE_NOOP("FileDialogs", "文件夹："))
                                                   : text(QT_TRANSLATE_NOOP("FileDialogs", "文件名：")));
    dialog.setLabelText(QFileDialog::FileType, text(QT_TRANSLATE_NOOP("FileDialogs", "类型：")));
    dialog.setLabelText(QFileDialog::Accept, text(QT_TRANSLATE_NOOP("FileDialogs", "选择")));
    dialog.setLabelText(QFileDialog::Reject, text(QT_TRANSLATE_NOOP("FileDialogs", "取消")));
    dialog.setFont(QFont(QStringLiteral("SimHei"), kFontPointSize));
    dialog.setStyleSheet(QString::fromLatin1(kFileDialogStyle));
    // With the default area this gives 1753 - 50 = 1703 by 1017 - 100 = 917 px.
    dialog.resize(DialogAreaWidth - kMarginWidthPx, DialogAreaHeight - kMarginHeightPx);
}

QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder)
{
    QFileDialog dialog(parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    // setOptions replaces the whole option set, so it has to run before styleFileDialog adds
    // DontUseNativeDialog.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    styleFileDialog(dialog);
    return chosen(dialog);
}

QString chooseFile(QWidget *parent, const QString &caption, const QString &folder, const QString &nameFilter)
{
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter);
    styleFileDialog(dialog);
    return chosen(dialog);
}
