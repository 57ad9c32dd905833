#pragma once

#include "settings/updatelibrary.h"

#include <QDialog>
#include <QVector>

class ColorButton;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;

// The version library: the update server's packages as buttons, one column
// per product, seven to a page with previous and next page buttons. A
// press asks, downloads the package (PackageDownload) and tells how it
// went; the program applies nothing itself.
class VersionDownloadDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kButtonsPerPage = 7;
    static constexpr int kColumns = 3;

    // Built on a library already read; laid out inside `parent`.
    VersionDownloadDialog(const UpdateLibrary &library, QWidget *parent = nullptr);

    // What the version button of the advanced page does: reads the library
    // from MOULD_UPDATE_URL and runs the dialog, or warns that the network
    // is unavailable. `versionButton` is disabled meanwhile.
    static void openLibrary(QWidget *page, QPushButton *versionButton = nullptr);

    // The buttons of column `column` now shown.
    QStringList shownPackages(int column) const;
    // The button of a package; in `column` only, unless it is -1.
    QAbstractButton *packageButton(const QString &name, int column = -1) const;
    QAbstractButton *previousButton(int column) const;
    QAbstractButton *nextButton(int column) const;
    QAbstractButton *exitButton() const;
    int currentPage(int column) const { return pages.value(column); }

public slots:
    void acceptDialog();
    void slotToLastPage(int id);
    void slotToNextPage(int id);
    void slotDownloadVersion(QAbstractButton *button);

private:
    void setVersionButtonsEnabled(bool enabled);
    void showPage(int column);
    void hidePage(int column);
    int pageCount(int column) const;

    const UpdateLibrary &library;
    ColorButton *pBtnExit = nullptr;
    QVector<QButtonGroup *> versionGroups;
    QVector<int> pages;
    QButtonGroup *previousGroup = nullptr;
    QButtonGroup *nextGroup = nullptr;
};
