#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The update server's library: the root page lists product folders, a
// product's page its version folder, and that folder's page the packages.
// Each page is fetched over HTTP with a short time-out in a local event
// loop, so the interface thread keeps serving the mould cycle meanwhile.
class UpdateLibrary
{
public:
    struct Column {
        QString product;
        QStringList names;  // packages, as listed
        QStringList urls;   // their full URLs, in step with names
    };

    static constexpr int kPageTimeoutMs = 1000;
    // Root, product, version folder: deeper pages are never read, so a
    // server whose folders lead into each other cannot keep us walking.
    static constexpr int kMaxDepth = 3;

    explicit UpdateLibrary(QString rootUrl);

    // Reads the whole tree again.
    void read();

    // False when there is no server address, or the last page that was
    // answered or timed out (in reading order) was not reachable: the
    // library is unavailable.
    bool networkOk() const { return reachable; }
    const QVector<Column> &columns() const { return productColumns; }
    // The URL of a listed package; empty when none is listed by that name.
    QString urlOf(const QString &name) const;

private:
    void fetch(const QString &url, int depth, int column);

    QString root;
    bool reachable = false;
    QVector<Column> productColumns;
};
