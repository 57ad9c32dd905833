/*
 * Turns the export tool's argument list into an ExportOptions, reading the options in turn and
 * stopping at the first problem with its reason written to `error`. timeOf converts the two -t
 * texts through StoredTimeReader into QDateTime values. The value lambda advances the shared
 * index, so an option's values are consumed and never read again as options. A repeated option
 * overwrites the earlier value.
 */
#include "exportoptions.h"

#include "results/storedtime.h"

namespace {

std::optional<QDateTime> timeOf(const QString &text)
{
    StoredTimeReader reader;
    // Nothing when the reader cannot turn the text into milliseconds since the epoch; otherwise
    // the result is a QDateTime of that instant in local time.
    const std::optional<qint64> ms = reader.msSinceEpoch(text);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms);
}

}  // namespace

std::optional<ExportOptions> parseExportOptions(const QStringList &arguments, QString *error)
{
    ExportOptions options;
    bool haveTime = false;
    bool haveFolder = false;
    bool haveWork = false;
    // Takes the argument after `i` as the option's value and moves `i` onto it, so the loop's ++i
    // skips it. At the end of the list it sets `error` and gives nothing. Example: for {"-dir",
    // "out/"} with i = 0 it returns "out/" and leaves i = 1.
    auto value = [&](int &i, const QString &option) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(option);
            return std::nullopt;
        }
        return arguments.at(++i);
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (option == QLatin1String("-t")) {
            const std::optional<QString> start = value(i, option);
            // The end is read only when a start was found, so a lone "-t" reports its missing
            // value once; for "-t a b -dir x" both reads leave i on "b".
            const std::optional<QString> end = start ? value(i, option) : std::nullopt;
            // `end` is empty whenever `start` was, and the lambda has already set `error`.
            if (!end)
                return std::nullopt;
            const std::optional<QDateTime> from = timeOf(*start);
            const std::optional<QDateTime> to = timeOf(*end);
            if (!from || !to) {
                *error = QStringLiteral("-t: \"%1\" \"%2\" are not times of the form yyyy-MM-dd hh:mm:ss.zzz")
                             .arg(*start, *end);
                return std::nullopt;
            }
            options.query.start = *from;
            options.query.end = *to;
            haveTime = true;
        } else if (option == QLatin1String("-c") || option == QLatin1String("-d")) {
            const std::optional<QString> text = value(i, option);
            if (!text)
                return std::nullopt;
            bool ok = false;
            const int number = text->toInt(&ok);
            // Accepts -1 and every number from 0 up; "-2" or "abc" fail, and so does text outside
            // int's range, because toInt then reports failure.
            if (!ok || number < -1) {
                *error = QStringLiteral("%1: \"%2\" is not -1 or a number from 0").arg(option, *text);
                return std::nullopt;
            }
            (option == QLatin1String("-c") ? options.query.camera : options.query.detect) = number;
        } else if (option == QLatin1String("-dir") || option == QLatin1String("-w")
                   || option == QLatin1String("-detail")) {
            const std::optional<QString> text = value(i, option);
            if (!text)
                return std::nullopt;
            // An explicit empty -detail value stores an empty description, the same as leaving
            // -detail out.
            if (option == QLatin1String("-dir")) {
                options.outputFolder = *text;
                haveFolder = true;
            } else if (option == QLatin1String("-w")) {
                options.workingFolder = *text;
                haveWork = true;
            } else {
                options.description = *text;
            }
        } else {
            *error = QStringLiteral("unknown argument \"%1\"").arg(option);
            return std::nullopt;
        }
    }
    // Checked only after the whole list, so the options may come in any order.
    if (!haveTime || !haveFolder || !haveWork) {
        *error = QStringLiteral("-t, -dir and -w are needed");
        return std::nullopt;
    }
    return options;
}
