#include "settings/updateindex.h"

#include <QDomDocument>
#include <QDomElement>

namespace UpdateIndex {
namespace {

const char *const kExtensions[] = {"gz", "tar", "rar"};

// The body's text cut at every "/" and every line end, empty pieces kept.
QStringList tokens(const QString &text)
{
    QStringList result;
    for (const QString &part : text.split(QLatin1Char('/')))
        result << part.split(QStringLiteral("\r\n"));
    return result;
}

// A token's name through its last package extension; the columns after it
// are cut away. Empty when the token holds no package extension.
QString packageCut(const QString &token)
{
    QString longest;
    for (const char *extension : kExtensions) {
        const QString dotted = QLatin1Char('.') + QLatin1String(extension);
        const int at = token.lastIndexOf(dotted);
        if (at < 0)
            continue;
        const QString cut = token.left(at + dotted.size());
        if (cut.size() > longest.size())
            longest = cut;
    }
    return longest;
}

void readBody(const QDomElement &body, Page &page)
{
    const QStringList t = tokens(body.text());
    // The last token is never an entry: its columns would follow it.
    for (int i = 0; i + 1 < t.size(); ++i) {
        const QString cut = packageCut(t.at(i));
        if (!cut.isEmpty() && isProgramPackage(cut))
            page.packages << cut;
    }
    if (!page.packages.isEmpty())
        return;
    for (int k = 0; k + 2 < t.size(); ++k) {
        if (!t.at(k).isEmpty() && t.at(k + 1).startsWith(QLatin1Char(' ')))
            page.folders << t.at(k);
    }
}

}  // namespace

bool isProgramPackage(const QString &name)
{
    return name.startsWith(QLatin1String(kVersionFolder)) || name.startsWith(QStringLiteral("r83"));
}

QString packageSuffix(const QString &name)
{
    int first = -1;
    for (const char *extension : kExtensions) {
        const int at = name.indexOf(QLatin1String(extension));
        if (at > 0 && (first < 0 || at < first))
            first = at;
    }
    return first < 0 ? QString() : name.mid(first - 1);
}

std::optional<Page> parsePage(const QString &html)
{
    QString text = html;
    text.remove(QStringLiteral("<hr>"));
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, false, &message, &line, &column)) {
        qInfo("Error: Parse error at line %d, column %d: %s", line, column, qUtf8Printable(message));
        return std::nullopt;
    }
    Page page;
    for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("body")) {
            readBody(child, page);
            if (!page.packages.isEmpty())
                break;
        }
    }
    return page;
}

}  // namespace UpdateIndex
