/*
 * Shows the update server's library as columns, one per product and at most kColumns, each with
 * package buttons paged in fixed steps and its own previous and next buttons. openLibrary reads
 * the library first and opens the dialog only when the network answered; the dialog keeps a
 * reference to that library. Each column owns a QButtonGroup whose ids are indexes into the
 * column's names and urls, and pages holds each column's current page. hidePage and showPage lay
 * out and reveal the page that pages points at. A package click turns its group id into a URL,
 * asks, downloads with a progress box and reports the outcome.
 */
#include "settings/versiondownloaddialog.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/dialogs/dialogarea.h"
#include "settings/maintenancepaths.h"
#include "base/jobprogress.h"
#include "settings/packagedownload.h"
#include "widgets/dialogs/progressbox.h"
#include "widgets/sharedstyles.h"
#include "widgets/dialogs/tipbox.h"
#include "settings/updateindex.h"
#include "widgets/dialogs/warnbox.h"

#include <QButtonGroup>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Shown through the translator, as every screen text.
constexpr char kTitleText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "版本库");
constexpr char kExitText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "退出");
constexpr char kPreviousText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "上一页");
constexpr char kNextText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "下一页");
constexpr char kDownloadQuestion[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "是否开始下载该版本?");
constexpr char kDownloadingText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "下载中...");
constexpr char kDownloadedText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "下载成功\n重启后自动更新");
constexpr char kDownloadFailedText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "下载失败");
constexpr char kNetworkDownText[] = QT_TRANSLATE_NOOP("VersionDownloadDialog", "网络异常无法访问");

constexpr int kLargeAreaWidth = 1024;
constexpr int kLargeWidthPx = 1280;
constexpr int kLargeHeightPx = 960;
constexpr int kSmallWidthPx = 700;
constexpr int kSmallHeightPx = 500;
constexpr int kTitleHeightPx = 60;
constexpr int kTitleFontPt = 32;
constexpr int kColumnTitleFontPt = 20;
constexpr int kExitWidthPx = 150;
constexpr int kExitHeightPx = 50;
constexpr int kExitMarginPx = 5;
constexpr int kPackageWidthPx = 200;
constexpr int kPackageHeightPx = 50;
constexpr int kPackageTopPx = 180;
constexpr int kPackageStepPx = 80;
constexpr int kColumnTitleTopPx = 100;
constexpr int kPageButtonWidthPx = 100;
constexpr int kPageButtonHeightPx = 50;
constexpr int kPageButtonBottomPx = 100;

}  // namespace

VersionDownloadDialog::VersionDownloadDialog(const UpdateLibrary &library, QWidget *parent)
    : QDialog(parent)
    , library(library)
{
    setObjectName(QStringLiteral("versionDownloadDialog"));
    // An area wider than 1024 gets the 1280×960 dialog; otherwise, e.g. at exactly 1024, the
    // 700×500 one.
    const bool large = DialogAreaWidth > kLargeAreaWidth;
    const int w = large ? kLargeWidthPx : kSmallWidthPx;
    const int h = large ? kLargeHeightPx : kSmallHeightPx;
    setFixedSize(w, h);
    // Centred in the dialog area: an area of width W places the left edge at W/2 − w/2.
    move(DialogAreaWidth / 2 - w / 2, DialogAreaHeight / 2 - h / 2);
    // Laid out inside the page rather than as a window of its own.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);

    auto *title = new QLabel(tr(kTitleText), this);
    title->setObjectName(QStringLiteral("labLibraryTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(QFont(QStringLiteral("SimHei"), kTitleFontPt));
    title->setStyleSheet(QStringLiteral("color: rgb(0, 255, 255); background: transparent;"));
    title->setGeometry(0, 0, w, kTitleHeightPx);

    pBtnExit = new ColorButton(tr(kExitText), this, ColorButton::kBlue);
    pBtnExit->setGeometry(w - kExitWidthPx - kExitMarginPx, kExitMarginPx, kExitWidthPx, kExitHeightPx);
    // Exit accepts the dialog; the caller ignores exec()'s result.
    connect(pBtnExit, &QPushButton::clicked, this, &VersionDownloadDialog::acceptDialog);

    previousGroup = new QButtonGroup(this);
    nextGroup = new QButtonGroup(this);
    const QVector<UpdateLibrary::Column> &columns = library.columns();
    // Products past kColumns get no column; the count is logged once.
    const int shownColumns = std::min<int>(columns.size(), kColumns);
    if (columns.size() > kColumns)
        qInfo("version library: %d products, the first %d are shown", int(columns.size()), kColumns);
    const int columnWidth = w / kColumns;
    for (int c = 0; c < shownColumns; ++c) {
        auto *heading = new QLabel(columns.at(c).product, this);
        heading->setAlignment(Qt::AlignCenter);
        heading->setFont(QFont(QStringLiteral("SimHei"), kColumnTitleFontPt));
        heading->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); background: transparent;"));
        // The heading is centred at w/6 + c·columnWidth, the same centre showPage gives the
        // buttons: for w = 1280 and c = 0 its left edge is 213 − 100 = 113.
        heading->setGeometry(w / 6 + c * columnWidth - kPackageWidthPx / 2, kColumnTitleTopPx, kPackageWidthPx,
                             kPackageHeightPx);

        auto *group = new QButtonGroup(this);
        const QStringList &names = columns.at(c).names;
        // Button id i is the package's index in names and urls; all start hidden so only showPage
        // reveals a page.
        for (int i = 0; i < names.size(); ++i) {
            auto *button = new ColorButton(names.at(i), this, ColorButton::kBlue);
            button->hide();
            group->addButton(button, i);
        }
        // The buttonClicked overload that passes the button is used, because slotDownloadVersion
        // looks up the button's group and id.
        connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
                &VersionDownloadDialog::slotDownloadVersion);
        versionGroups << group;
        // The page entry has to exist before showPage(c), which reads pages.at(c).
        pages << 0;
        showPage(c);

        auto *previous = new ColorButton(tr(kPreviousText), this, ColorButton::kBlue);
        // Previous is centred at w/12 and next at w/4 from the column start, framing the w/6
        // centre: for w = 1280, c = 0, about 106, 320 and 213.
        previous->setGeometry(w / 12 + c * columnWidth - kPageButtonWidthPx / 2, h - kPageButtonBottomPx,
                              kPageButtonWidthPx, kPageButtonHeightPx);
        auto *next = new ColorButton(tr(kNextText), this, ColorButton::kBlue);
        next->setGeometry(c * columnWidth + w / 4 - kPageButtonWidthPx / 2, h - kPageButtonBottomPx, kPageButtonWidthPx,
                          kPageButtonHeightPx);
        // The button id is the column, so idClicked hands the slots the column number.
        previousGroup->addButton(previous, c);
        nextGroup->addButton(next, c);
    }
    connect(previousGroup, &QButtonGroup::idClicked, this, &VersionDownloadDialog::slotToLastPage);
    connect(nextGroup, &QButtonGroup::idClicked, this, &VersionDownloadDialog::slotToNextPage);
    applyDarkStyle(this);
}

void VersionDownloadDialog::openLibrary(QWidget *page, QPushButton *versionButton)
{
    // The version button stays disabled while the library is read and the dialog or warning is
    // open, and is enabled again either way.
    if (versionButton)
        versionButton->setEnabled(false);
    // The library is a local and the dialog holds a reference to it, so the dialog has to finish
    // inside this scope, as the modal exec() does.
    UpdateLibrary library(updateServerUrl());
    library.read();
    if (library.networkOk()) {
        VersionDownloadDialog dialog(library, page);
        dialog.exec();
    } else {
        Warnbox box(page);
        box.setText(tr(kNetworkDownText));
        box.exec();
    }
    if (versionButton)
        versionButton->setEnabled(true);
}

void VersionDownloadDialog::acceptDialog()
{
    accept();
}

int VersionDownloadDialog::pageCount(int column) const
{
    const int buttons = versionGroups.at(column)->buttons().size();
    // Rounds up: 7 buttons at 3 a page give (7 + 2) / 3 = 3 pages; a column without packages has
    // 0.
    return (buttons + kButtonsPerPage - 1) / kButtonsPerPage;
}

void VersionDownloadDialog::showPage(int column)
{
    QButtonGroup *group = versionGroups.at(column);
    const int first = pages.at(column) * kButtonsPerPage;
    for (int k = 0; k < kButtonsPerPage; ++k) {
        QAbstractButton *button = group->button(first + k);
        // Ids run from 0 without gaps, so the first missing id marks the end of a short last page.
        if (!button)
            break;
        // Placed from width() each time a page is shown.
        button->setGeometry(width() / 6 + column * (width() / kColumns) - kPackageWidthPx / 2,
                            kPackageTopPx + kPackageStepPx * k, kPackageWidthPx, kPackageHeightPx);
        button->show();
    }
}

void VersionDownloadDialog::hidePage(int column)
{
    QButtonGroup *group = versionGroups.at(column);
    const int first = pages.at(column) * kButtonsPerPage;
    for (int k = 0; k < kButtonsPerPage; ++k) {
        if (QAbstractButton *button = group->button(first + k))
            button->hide();
    }
}

void VersionDownloadDialog::slotToLastPage(int id)
{
    // Ids outside the existing columns are ignored.
    if (id < 0 || id >= versionGroups.size())
        return;
    hidePage(id);
    // On the first page the index stays at 0, and the same page is shown again.
    if (pages[id] > 0)
        --pages[id];
    showPage(id);
}

void VersionDownloadDialog::slotToNextPage(int id)
{
    if (id < 0 || id >= versionGroups.size())
        return;
    hidePage(id);
    // With 0 pages, 0 + 1 < 0 is false, so an empty column never advances.
    if (pages[id] + 1 < pageCount(id))
        ++pages[id];
    showPage(id);
}

void VersionDownloadDialog::setVersionButtonsEnabled(bool enabled)
{
    // The exit button is disabled too, so the dialog cannot be closed while the question or the
    // download is open; the page buttons stay usable.
    pBtnExit->setEnabled(enabled);
    for (QButtonGroup *group : qAsConst(versionGroups)) {
        for (QAbstractButton *button : group->buttons())
            button->setEnabled(enabled);
    }
}

void VersionDownloadDialog::slotDownloadVersion(QAbstractButton *button)
{
    const QString name = button->text();
    // The URL of this column's package: two products may list the same name.
    QString url;
    // A button belongs to one group only, so id() is non-negative just in its own column; that
    // column's URL is used even when another product lists the same name.
    for (int c = 0; c < versionGroups.size() && url.isEmpty(); ++c) {
        const int id = versionGroups.at(c)->id(button);
        if (id >= 0)
            url = library.columns().at(c).urls.value(id);
    }
    setVersionButtonsEnabled(false);
    tipbox question(2, this, tipbox::kDefaultWidthPx, tipbox::kDefaultHeightPx);
    question.setText(tr(kDownloadQuestion));
    // run() returns its outcome before the progress box is closed; a refused question skips the
    // download entirely.
    if (question.exec() == QDialog::Accepted) {
        JobProgress progress;
        ProgressBox progressBox(&progress, this, tipbox::kDefaultWidthPx, tipbox::kDefaultHeightPx);
        progressBox.setText(tr(kDownloadingText));
        progressBox.show();
        const PackageDownload::Outcome outcome =
            PackageDownload().run(QUrl(url), UpdateIndex::packageSuffix(name), &progress);
        progressBox.close();
        if (outcome.ok)
            qInfo("package %s downloaded as %s", qUtf8Printable(name), qUtf8Printable(outcome.package));
        else
            qWarning("package %s not downloaded: %s", qUtf8Printable(name), qUtf8Printable(outcome.failure));
        tipbox result(1, this, tipbox::kDefaultWidthPx, tipbox::kDefaultHeightPx);
        // On success the saved package path follows the success text on its own line.
        result.setText(outcome.ok ? tr(kDownloadedText) + QLatin1Char('\n') + tr("已保存为 %1").arg(outcome.package)
                                  : tr(kDownloadFailedText));
        result.exec();
    }
    // Re-enabled whether the operator agreed or not.
    setVersionButtonsEnabled(true);
}

QStringList VersionDownloadDialog::shownPackages(int column) const
{
    QStringList shown;
    // An unknown column yields an empty list.
    if (column < 0 || column >= versionGroups.size())
        return shown;
    for (QAbstractButton *button : versionGroups.at(column)->buttons()) {
        // isHidden rather than isVisible, so the current page is reported even while the dialog
        // itself is not shown.
        if (!button->isHidden())
            shown << button->text();
    }
    return shown;
}

QAbstractButton *VersionDownloadDialog::packageButton(const QString &name, int column) const
{
    // A negative column searches all columns and returns the first match in column order.
    for (int c = 0; c < versionGroups.size(); ++c) {
        if (column >= 0 && c != column)
            continue;
        for (QAbstractButton *button : versionGroups.at(c)->buttons()) {
            if (button->text() == name)
                return button;
        }
    }
    return nullptr;
}

QAbstractButton *VersionDownloadDialog::previousButton(int column) const
{
    // Null for a column that has no button.
    return previousGroup->button(column);
}

QAbstractButton *VersionDownloadDialog::nextButton(int column) const
{
    return nextGroup->button(column);
}

QAbstractButton *VersionDownloadDialog::exitButton() const
{
    return pBtnExit;
}
