#pragma once

#include "views/cameraviewhost.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QListView;
struct SystemParam;

// The rows of the image browser's list.
class imageInfoListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit imageInfoListModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void setRows(const QStringList &rows);
    const QStringList &rows() const { return texts; }

private:
    QStringList texts;
};

// The upper part of the browser: the source, camera and position buttons.
class ImagePickForm_Source : public QWidget
{
    Q_OBJECT
public:
    // The position buttons follow the machine type of `settings`.
    explicit ImagePickForm_Source(const SystemParam &settings, QWidget *parent = nullptr);

    int source = 0;
    int camera = 0;
    int detect = 0;
    QLabel *detectLabel = nullptr;
    QButtonGroup *sourceGroup = nullptr;
    QButtonGroup *cameraGroup = nullptr;
    QButtonGroup *detectGroup = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The lower part: the list of template or record files.
class ImagePickForm_List : public QWidget
{
    Q_OBJECT
public:
    explicit ImagePickForm_List(QWidget *parent = nullptr);

    QListView *view = nullptr;
    imageInfoListModel *model = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The image browser of the teaching page: the operator chooses the image
// source, the camera, the detection position and one template or record
// file; the choices leave as signals for the teaching panel, which loads and
// shows the picture.
class ImagePickForm : public QWidget
{
    Q_OBJECT
public:
    // `settings`: the active parameter record.
    explicit ImagePickForm(const SystemParam &settings, QWidget *parent = nullptr);

    // Click button i of a group as a touch would (nothing when i is not a
    // button of it).
    void selectSource(int index);
    void selectCamera(int index);
    void selectDetect(int index);

    // The entries now listed.
    QStringList entries() const;
    // What a list row stands for: for templates the sample number in the
    // file's name (names sort as text, so "template10" comes before
    // "template2"; -1 for a name without a number), for records the row.
    int entryValue(int row) const;

public slots:
    // Shows the choices of the teaching panel (source, camera, position)
    // without announcing them again, and lists that camera's files.
    void follow(int source, int camera, int detect);

signals:
    void sourceChange(int index);
    void cameraChange(int index);
    void detectChange(int index);
    // Templates: the sample number of the touched file; records: its row.
    void imageChange(int index);

private:
    void groupTouched(QButtonGroup *group, int id);
    void onSourceClicked(int id);
    // The position buttons and the list hidden for the live picture.
    void showPartsFor(int source);
    void rebuildList();

    ImagePickForm_Source *sourceWidget = nullptr;
    ImagePickForm_List *listWidget = nullptr;
    QStringList listedFiles;  // file names of the rows, in list order
};

class DrawROIWidget;
// The browser's choices go to the teaching panel, and the panel's choices
// (its own, and what it made of the browser's) come back to the browser,
// so that both show the same camera, position and source.
void connectImageBrowser(ImagePickForm *browser, DrawROIWidget *panel);
