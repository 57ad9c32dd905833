#include "fuzztargets.h"

#include "settings/updateindex.h"

namespace {

// A listed name is one entry of the page: no path separator, no line end.
bool oneEntry(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QStringLiteral("\r\n"));
}

}  // namespace

int fuzzUpdateIndex(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const std::optional<UpdateIndex::Page> page = UpdateIndex::parsePage(html);
    if (!page)
        return 0;
    for (const QString &name : page->packages) {
        FUZZ_CHECK(oneEntry(name));
        FUZZ_CHECK(UpdateIndex::isProgramPackage(name));
        FUZZ_CHECK(!UpdateIndex::packageSuffix(name).isEmpty());
    }
    for (const QString &name : page->folders)
        FUZZ_CHECK(oneEntry(name));
    // Packages are offered, folders only looked into when there are none.
    FUZZ_CHECK(page->packages.isEmpty() || page->folders.isEmpty());
    return 0;
}
