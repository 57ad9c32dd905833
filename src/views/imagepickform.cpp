/*
 * Builds a frameless, stay-on-top image browser for the teaching panel: a top part of exclusive
 * button groups for picture source, camera and detection type, and below it a list of template
 * files or record pictures. A click in any group marks the chosen button through a "choose"
 * property, stores the choice in the source widget, emits a change signal and rebuilds the list; a
 * list click emits the template number or the row index. connectImageBrowser wires those signals
 * to the DrawROIWidget slots, and the panel's shownChanged back to follow, which sets all three
 * choices without emitting. selectSource, selectCamera and selectDetect click buttons in code, so
 * they take the same path as a touch.
 */
#include "views/imagepickform.h"

#include "views/cameraviewhost.h"
#include "views/drawroiwidget.h"
#include "params/systemparam.h"
#include "views/teachinghost.h"
#include "stations/templatefiles.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// Sizes in pixels; the list is narrower than the form so it fits inside the side margins.
constexpr int kFormWidthPx = 420;
constexpr int kListWidthPx = 400;
// The browser's height is the primary screen's height less this amount, and never less than one
// button's height.
constexpr int kHeightBelowScreenPx = 60;
constexpr int kButtonWidthPx = 120;
constexpr int kButtonHeightPx = 40;
// Buttons are laid out three to a row under each group's title.
constexpr int kButtonsPerRow = 3;
constexpr int kGridSpacingPx = 20;
constexpr int kSideMarginPx = 10;
constexpr int kTopMarginPx = 20;
// Dynamic property read by the style sheet's QPushButton[choose=true] rule, which paints the
// chosen button.
constexpr char kChooseProperty[] = "choose";
// Format of the modification time shown after each template file name.
constexpr char kTimeFormat[] = "yyyy-MM-dd hh.mm.ss";

constexpr char kSourceStyle[] =
    "QWidget{background-color:#313131;outline:0px;border:none;}"
    "QLabel{color: #2687F2;font-size: 16px;font-family: SimHei}"
    "QPushButton{background-color:#313131;color:white;font-size:16px;text-align:center;"
    "padding-left:5px;padding-right:5px;border:1px solid #707070;}"
    "QPushButton:hover,QPushButton:pressed{background-color:#F24C3F;}"
    "QPushButton[choose=true]{background-color:#2687F2;}";
constexpr char kListStyle[] =
    "QWidget{background-color:#313131;outline:0px;border:none;}"
    "QListView{background-color: #1E1E1E;color: white;font-size: 16px;}"
    "QListView::item{height: 40px;padding-left: 20px;}";

// The usual Qt way for a QWidget subclass with its own paintEvent to draw its style-sheet
// background.
void paintStyled(QWidget *widget)
{
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

// Detection button texts by machine type: two for the standard machine, four (left and right) for
// two-colour and rotary-table machines, none otherwise, which leaves the detection group empty.
QStringList detectNames(int machineType)
{
    if (machineType == MachineStandard)
        return {ImagePickForm_Source::tr("成品检测"), ImagePickForm_Source::tr("模腔检测")};
    if (machineType == MachineTwoColour || machineType == MachineRotaryTable)
        return {ImagePickForm_Source::tr("左成品检测"), ImagePickForm_Source::tr("左模腔检测"),
                ImagePickForm_Source::tr("右成品检测"), ImagePickForm_Source::tr("右模腔检测")};
    return {};
}

}  // namespace

// --- list model ---

imageInfoListModel::imageInfoListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int imageInfoListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : texts.size();
}

QVariant imageInfoListModel::data(const QModelIndex &index, int role) const
{
    // Only the display role gives text; rows outside the list give an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= texts.size() || role != Qt::DisplayRole)
        return QVariant();
    return texts.at(index.row());
}

void imageInfoListModel::setRows(const QStringList &rows)
{
    // The whole list is replaced inside a model reset, so attached views drop the old rows.
    beginResetModel();
    texts = rows;
    endResetModel();
}

// --- source buttons ---

ImagePickForm_Source::ImagePickForm_Source(const SystemParam &settings, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(kFormWidthPx);
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    setStyleSheet(QString::fromLatin1(kSourceStyle));

    auto *grid = new QGridLayout(this);
    grid->setSpacing(kGridSpacingPx);
    grid->setContentsMargins(kSideMarginPx, kTopMarginPx, kSideMarginPx, kTopMarginPx);
    // row counts grid rows as groups are added, so each group starts below the previous one.
    int row = 0;
    // Adds a title row, then the buttons in an exclusive group whose ids equal their index, three
    // per row, and returns the label and the group; names must be at least as long as texts.
    const auto addGroup = [&](const QString &label, const QString &groupName, const QStringList &names,
                              const QStringList &texts) {
        auto *title = new QLabel(label, this);
        grid->addWidget(title, row++, 0);
        auto *group = new QButtonGroup(this);
        group->setObjectName(groupName);
        group->setExclusive(true);
        for (int i = 0; i < texts.size(); ++i) {
            auto *button = new QPushButton(texts.at(i), this);
            button->setObjectName(names.at(i));
            button->setFixedSize(kButtonWidthPx, kButtonHeightPx);
            button->setProperty(kChooseProperty, false);
            group->addButton(button, i);
            grid->addWidget(button, row + i / kButtonsPerRow, i % kButtonsPerRow);
        }
        // Rows used are rounded up: 5 buttons take (5+2)/3 = 2 rows, 3 take 1.
        row += (texts.size() + kButtonsPerRow - 1) / kButtonsPerRow;
        return std::make_pair(title, group);
    };

    // These ids become sourceWidget->source and are compared with the Source constants, so this
    // order has to follow those values.
    sourceGroup = addGroup(tr("·图片类型"), QStringLiteral("sourcegroup"),
                           {QStringLiteral("source_temp"), QStringLiteral("source_ontime"),
                            QStringLiteral("source_last_ng"), QStringLiteral("source_record_ok"),
                            QStringLiteral("source_record_ng")},
                           {tr("模板"), tr("实时画面"), tr("最近NG"), tr("OK记录"), tr("NG记录")})
                      .second;

    // One button per camera, ids 0..cameras-1, then 全部相机 with id equal to the camera count, the
    // value the panel uses for all cameras.
    const int cameras = currentViewState().cameraCount;
    QStringList cameraNames;
    QStringList cameraTexts;
    for (int i = 0; i < cameras; ++i) {
        cameraNames << QStringLiteral("camera_btn_%1").arg(i);
        cameraTexts << tr("%1号相机").arg(i + 1);
    }
    cameraNames << QStringLiteral("camera_btn_all");
    cameraTexts << tr("全部相机");
    cameraGroup = addGroup(tr("·相机"), QStringLiteral("cameragroup"), cameraNames, cameraTexts).second;

    const QStringList detectTexts = detectNames(settings.machineType);
    QStringList detectObjectNames;
    for (int i = 0; i < detectTexts.size(); ++i)
        detectObjectNames << QStringLiteral("detect_%1").arg(i);
    // The detection label and group are kept so showPartsFor can hide them while the live picture
    // is chosen.
    const auto detectParts = addGroup(tr("·检测类型"), QStringLiteral("detectgroup"), detectObjectNames, detectTexts);
    detectLabel = detectParts.first;
    detectGroup = detectParts.second;
}

void ImagePickForm_Source::paintEvent(QPaintEvent *)
{
    paintStyled(this);
}

// --- file list ---

ImagePickForm_List::ImagePickForm_List(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(kFormWidthPx);
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    setStyleSheet(QString::fromLatin1(kListStyle));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSideMarginPx, kTopMarginPx, kSideMarginPx, kTopMarginPx);
    view = new QListView(this);
    view->setObjectName(QStringLiteral("imageInfoListView"));
    view->setFixedWidth(kListWidthPx);
    // The list only shows entries; rows cannot be edited.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model = new imageInfoListModel(this);
    view->setModel(model);
    layout->addWidget(view);
}

void ImagePickForm_List::paintEvent(QPaintEvent *)
{
    paintStyled(this);
}

// --- the browser ---

ImagePickForm::ImagePickForm(const SystemParam &settings, QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a height of 1080 is assumed.
    const int screenHeight = screen ? screen->geometry().height() : 1080;
    setFixedSize(kFormWidthPx, qMax(kButtonHeightPx, screenHeight - kHeightBelowScreenPx));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sourceWidget = new ImagePickForm_Source(settings, this);
    listWidget = new ImagePickForm_List(this);
    layout->addWidget(sourceWidget, 0, Qt::AlignTop);
    layout->addWidget(listWidget);

    // Each group click marks its button, stores the id, emits the change and rebuilds the list;
    // for the source group onSourceClicked does all but the marking.
    connect(sourceWidget->sourceGroup, &QButtonGroup::idClicked, this, [this](int id) {
        groupTouched(sourceWidget->sourceGroup, id);
        onSourceClicked(id);
    });
    connect(sourceWidget->cameraGroup, &QButtonGroup::idClicked, this, [this](int id) {
        groupTouched(sourceWidget->cameraGroup, id);
        sourceWidget->camera = id;
        emit cameraChange(id);
        rebuildList();
    });
    connect(sourceWidget->detectGroup, &QButtonGroup::idClicked, this, [this](int id) {
        groupTouched(sourceWidget->detectGroup, id);
        sourceWidget->detect = id;
        emit detectChange(id);
        rebuildList();
    });
    // A list click emits imageChange only for rows that map to a value; entryValue returns -1
    // otherwise.
    connect(listWidget->view, &QListView::clicked, this, [this](const QModelIndex &index) {
        const int value = entryValue(index.row());
        if (value >= 0)
            emit imageChange(value);
    });
}

void ImagePickForm::groupTouched(QButtonGroup *group, int id)
{
    // Setting a dynamic property does not restyle a widget by itself, so each button is unpolished
    // and polished again for the choose rule to take effect.
    for (QAbstractButton *button : group->buttons()) {
        button->setProperty(kChooseProperty, group->id(button) == id);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    sourceWidget->update();
}

void ImagePickForm::showPartsFor(int source)
{
    // The detection row and the file list are hidden when the live picture is chosen and shown
    // again only when leaving it; between other sources nothing changes. This reads the stored
    // source, so it must run before the new one is stored.
    const bool live = source == SourceLive;
    if (live || sourceWidget->source == SourceLive) {
        sourceWidget->detectLabel->setVisible(!live);
        for (QAbstractButton *button : sourceWidget->detectGroup->buttons())
            button->setVisible(!live);
        listWidget->setVisible(!live);
    }
}

void ImagePickForm::onSourceClicked(int id)
{
    showPartsFor(id);
    sourceWidget->source = id;
    emit sourceChange(id);
    rebuildList();
}

void ImagePickForm::follow(int source, int camera, int detect)
{
    // Takes the panel's state without emitting change signals, since groupTouched only marks
    // buttons; the list is then rebuilt for that state.
    showPartsFor(source);
    sourceWidget->source = source;
    sourceWidget->camera = camera;
    sourceWidget->detect = detect;
    groupTouched(sourceWidget->sourceGroup, source);
    groupTouched(sourceWidget->cameraGroup, camera);
    groupTouched(sourceWidget->detectGroup, detect);
    rebuildList();
}

void connectImageBrowser(ImagePickForm *browser, DrawROIWidget *panel)
{
    QObject::connect(browser, &ImagePickForm::sourceChange, panel, &DrawROIWidget::SlotChangeSource);
    QObject::connect(browser, &ImagePickForm::cameraChange, panel, &DrawROIWidget::SlotChangeCamera);
    QObject::connect(browser, &ImagePickForm::detectChange, panel, &DrawROIWidget::SlotChangeDetect);
    QObject::connect(browser, &ImagePickForm::imageChange, panel, &DrawROIWidget::SlotTempList);
    QObject::connect(panel, &DrawROIWidget::shownChanged, browser, &ImagePickForm::follow);
}

namespace {

void clickIn(QButtonGroup *group, int index)
{
    // Out-of-range indexes are ignored; click() emits idClicked, so a choice made in code runs the
    // same handlers as a touch.
    if (index < 0 || index >= group->buttons().size())
        return;
    if (QAbstractButton *button = group->button(index))
        button->click();
}

}  // namespace

void ImagePickForm::selectSource(int index)
{
    clickIn(sourceWidget->sourceGroup, index);
}

void ImagePickForm::selectCamera(int index)
{
    clickIn(sourceWidget->cameraGroup, index);
}

void ImagePickForm::selectDetect(int index)
{
    clickIn(sourceWidget->detectGroup, index);
}

QStringList ImagePickForm::entries() const
{
    return listWidget->model->rows();
}

int ImagePickForm::entryValue(int row) const
{
    // For templates the row maps to the number templateIndexFromName takes from the listed file
    // name; for records the row itself is the value.
    if (row < 0 || row >= listedFiles.size())
        return -1;
    return sourceWidget->source == SourceTemplate ? templateIndexFromName(listedFiles.at(row)) : row;
}

void ImagePickForm::rebuildList()
{
    QStringList rows;
    // listedFiles is rebuilt in step with rows, so a row index finds its file; sources other than
    // templates and records leave both empty.
    listedFiles.clear();
    const int source = sourceWidget->source;
    if (source == SourceTemplate) {
        const CameraViewState state = currentViewState();
        // The template folder comes from the panel's shown camera and taught position, not from
        // this browser's camera choice.
        const QDir folder(cameraFolder(state.shownCamera, state.teachDetect));
        const QFileInfoList files =
            folder.entryInfoList({QStringLiteral("template*.bmp")}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            listedFiles << file.fileName();
            rows << file.fileName() + QLatin1Char(' ')
                    + file.lastModified().toString(QString::fromLatin1(kTimeFormat));
        }
    } else if (source == SourceOkRecords || source == SourceNgRecords) {
        TeachingHost *host = teachingHost();
        // The record folder comes from the host for the browser's own camera and detection choice;
        // without a host the path is empty.
        const QString path =
            host ? host->alarmFolder(sourceWidget->camera, sourceWidget->detect, source == SourceOkRecords)
                 : QString();
        for (const QFileInfo &file : recordPictures(path)) {
            listedFiles << file.fileName();
            rows << file.fileName();
        }
    }
    listWidget->model->setRows(rows);
    listWidget->view->update();
}
