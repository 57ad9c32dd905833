/*
 * Walks the update server's directory pages from a root address and collects, for each product
 * folder, the program packages found under its version folder. read() starts the walk, and fetch()
 * loads each page through get(), which waits in a local event loop for the reply or a timeout.
 * fetch() then either records packages or goes down into folders. Package names and their full
 * addresses are kept side by side per product, so urlOf() can turn a chosen name back into an
 * address. `reachable` reports whether the server could be reached.
 */
#include "settings/updatelibrary.h"

#include "settings/updateindex.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace {

// A transport failure (refused, unreachable, timed out), as opposed to an
// answer the server gave (404 and the like): Qt numbers those from 100 on.
constexpr int kFirstServerError = 100;

// The outcome of one page request. When neither flag is set, the server answered with an error,
// such as a 404.
struct Fetched {
    bool answered = false;   // finished without error
    bool unreachable = false;
    QString body;
};

// Blocks the caller until the reply finishes or timeoutMs passes.
Fetched get(const QString &url, int timeoutMs)
{
    Fetched result;
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // The reply is declared after the manager, so it is destroyed first, when the function
    // returns.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    // User input is held back while waiting, so the operator cannot act on the interface in the
    // middle of a request.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Still unfinished means the timer ended the loop; the request is aborted and counted as a
    // transport failure.
    if (!reply->isFinished()) {
        qInfo("update library: %s did not answer within %d ms", qUtf8Printable(url), timeoutMs);
        reply->abort();
        result.unreachable = true;
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qInfo("update library: %s: %s", qUtf8Printable(url), qUtf8Printable(reply->errorString()));
        // Only codes below 100, which are transport failures, mark the server unreachable. A
        // server error such as 404 leaves both flags false.
        result.unreachable = reply->error() < kFirstServerError;
        return result;
    }
    result.answered = true;
    result.body = QString::fromUtf8(reply->readAll());
    return result;
}

}  // namespace

UpdateLibrary::UpdateLibrary(QString rootUrl)
    : root(std::move(rootUrl))
{
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
}

void UpdateLibrary::read()
{
    // Each read starts from an empty list, so products from an earlier read do not remain.
    productColumns.clear();
    if (root.isEmpty()) {
        qInfo("update library: no server address is set");
        reachable = false;
        return;
    }
    // The root is read at depth 0 with column -1, meaning the page belongs to no product yet.
    reachable = true;
    fetch(root, 0, -1);
}

// A root listing folders "A" and "R83" adds column 0 named "A" and fetches root/A/ at depth 1. If
// that page lists "R83", root/A/R83/ is fetched at depth 2 for column 0, and its packages are
// stored with addresses root/A/R83/<name>. This holds while depth + 1 stays below kMaxDepth.
void UpdateLibrary::fetch(const QString &url, int depth, int column)
{
    const Fetched page = get(url, kPageTimeoutMs);
    // A transport failure clears `reachable`, and any later answered page sets it again. A server
    // error changes neither, so the flag shows the last page that either answered or failed to
    // connect.
    if (page.unreachable)
        reachable = false;
    if (!page.answered)
        return;
    reachable = true;
    const std::optional<UpdateIndex::Page> entries = UpdateIndex::parsePage(page.body);
    if (!entries)
        return;
    if (!entries->packages.isEmpty()) {
        // Packages on the root page are ignored.
        if (column < 0)
            return;  // packages belong to a product
        for (const QString &name : entries->packages) {
            productColumns[column].names << name;
            productColumns[column].urls << url + name;
        }
        return;
    }
    // The walk stops at kMaxDepth; a page that is too deep is only logged when it lists folders.
    if (depth + 1 >= kMaxDepth) {
        if (!entries->folders.isEmpty())
            qInfo("update library: %s lies too deep; its folders are not read", qUtf8Printable(url));
        return;
    }
    for (const QString &folder : entries->folders) {
        // A version folder is followed only inside a product, and it keeps that product's column.
        if (folder == QLatin1String(UpdateIndex::kVersionFolder)) {
            if (column >= 0)
                fetch(url + folder + QLatin1Char('/'), depth + 1, column);
        } else if (depth == 0 && !folder.contains(QLatin1Char(UpdateIndex::kNotProductMark))) {
            // Only the root page creates products, each skipping names that contain
            // kNotProductMark. The new column's index is size() - 1, taken right after append.
            productColumns.append(Column{folder, {}, {}});
            fetch(root + folder + QLatin1Char('/'), depth + 1, productColumns.size() - 1);
        }
    }
}

// Names and addresses are appended in pairs, so the same index matches them. If a name is listed
// under more than one product, the first product's address is returned; an unknown name gives an
// empty string.
QString UpdateLibrary::urlOf(const QString &name) const
{
    for (const Column &column : productColumns) {
        const int at = column.names.indexOf(name);
        if (at >= 0)
            return column.urls.at(at);
    }
    return QString();
}
