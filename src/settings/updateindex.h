#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading one directory page of the update server. The server lists each
// entry on a line of the page's body text: a folder as its name, "/" and a
// blank; a file as its name followed by its date and size columns. Pages
// are XML once their "<hr>" tags are removed. No network here.
namespace UpdateIndex {

struct Page {
    QStringList packages;  // names of program packages, as listed
    QStringList folders;   // names of sub-folders, as listed
};

// The entries of a page; nothing when it is not well-formed (logged).
std::optional<Page> parsePage(const QString &html);

// Only packages of this program's version line are offered.
bool isProgramPackage(const QString &name);

// The package's ending, from its first "gz", "tar" or "rar" on, with the
// dot before it: ".tar.gz" for "R83x.tar.gz", ".rar" for "R83x.rar"; empty
// when there is none.
QString packageSuffix(const QString &name);

// The folder of a product's versions, and what marks a folder that is not a
// product (a version folder of another line).
constexpr char kVersionFolder[] = "R83";
constexpr char kNotProductMark = 'V';

}  // namespace UpdateIndex
