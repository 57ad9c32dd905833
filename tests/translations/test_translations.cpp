// The English translation file: current with the tr() texts of the
// sources, every text with a finished English, and built into the file the
// set-up installs.
#include "screentexts.h"
#include "workdir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// Upper bound on the update script's run. If it times out, waitForFinished returns false and the
// test stops.
constexpr int kRefreshTimeoutMs = 60000;

const QString kSourceFile = QStringLiteral(MOULD_SOURCE_DIR "/translations/tr_en.ts");

// One translatable text as read from the .ts XML, with its context taken from the enclosing
// context's name element.
struct Message {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty
};

// Reads start elements flatly rather than as a tree. The context is the latest name element, a
// message element resets the fields, and the message is appended only when its translation element
// is read. A message without a translation element is therefore never listed. The reader assumes
// source comes before translation. An unreadable file adds a non-fatal failure and returns an
// empty list.
QList<Message> readMessages(const QString &file)
{
    QList<Message> messages;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << qPrintable(file);
        return messages;
    }
    QXmlStreamReader xml(&in);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = Message{context, QString(), QString(), QString()};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            messages << message;
        }
    }
    // A malformed file is reported, but the messages read so far are still returned.
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    return messages;
}

QByteArray contents(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

using Translations = WorkDirTest;

TEST_F(Translations, theFileIsCurrentWithTheSourcesTrTexts)
{
    // The update script runs on a copy in the work directory, so the committed file is only
    // compared, never rewritten.
    const QString copy = path(QStringLiteral("tr_en.ts"));
    ASSERT_TRUE(QFile::copy(kSourceFile, copy)) << qPrintable(kSourceFile);
    QProcess refresh;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUPDATE"), QStringLiteral(MOULD_LUPDATE));
    refresh.setProcessEnvironment(environment);
    refresh.setProcessChannelMode(QProcess::MergedChannels);
    refresh.start(QStringLiteral(MOULD_SOURCE_DIR "/scripts/update-translations.sh"), {copy});
    // Both asserts stop the test before comparing if the script hangs or fails. The merged output
    // explains a nonzero exit.
    ASSERT_TRUE(refresh.waitForFinished(kRefreshTimeoutMs));
    ASSERT_EQ(refresh.exitCode(), 0) << refresh.readAll().toStdString();
    // Texts are keyed as "context: source", so the same source in two contexts counts twice.
    QStringList committed, current;
    for (const Message &m : readMessages(kSourceFile))
        committed << m.context + QStringLiteral(": ") + m.source;
    for (const Message &m : readMessages(copy))
        current << m.context + QStringLiteral(": ") + m.source;
    for (const QString &text : qAsConst(current))
        EXPECT_TRUE(committed.contains(text)) << "new in the sources: " << text.toStdString();
    for (const QString &text : qAsConst(committed))
        EXPECT_TRUE(current.contains(text)) << "gone from the sources: " << text.toStdString();
    // Byte equality also catches changes the key lists miss, such as differing translations or
    // other content the script rewrites.
    EXPECT_TRUE(contents(copy) == contents(kSourceFile))
        << "translations/tr_en.ts is stale: run scripts/update-translations.sh, translate what it adds and commit it";
}

TEST_F(Translations, everyTextHasAFinishedEnglishTranslation)
{
    const QList<Message> messages = readMessages(kSourceFile);
    EXPECT_FALSE(messages.isEmpty());
    for (const Message &m : messages) {
        const std::string where = (m.context + QStringLiteral(": ") + m.source).toStdString();
        EXPECT_TRUE(m.type.isEmpty()) << where << " is " << m.type.toStdString();
        EXPECT_FALSE(m.translation.trimmed().isEmpty()) << where;
        EXPECT_FALSE(holdsCjk(m.translation)) << where << " -> " << m.translation.toStdString();
        // Every placeholder of the source is filled in the English too.
        for (int n = 1; n <= 9; ++n) {
            // "%%1".arg(n) replaces the "%1" after the literal percent sign, so n = 3 gives "%3".
            const QString placeholder = QStringLiteral("%%1").arg(n);
            // Presence must match both ways. For example, a source "%1 / %2" whose English lacks
            // "%2" fails.
            EXPECT_EQ(m.source.contains(placeholder), m.translation.contains(placeholder)) << where;
        }
    }
}

TEST_F(Translations, theBuiltFileCarriesEveryTranslation)
{
    QTranslator built;
    ASSERT_TRUE(built.load(ShippedEnglish::file())) << qPrintable(ShippedEnglish::file());
    for (const Message &m : readMessages(kSourceFile)) {
        // The UTF-8 arrays are kept in named variables so the constData pointers stay valid during
        // translate().
        const QByteArray context = m.context.toUtf8();
        const QByteArray source = m.source.toUtf8();
        EXPECT_EQ(built.translate(context.constData(), source.constData()), m.translation)
            << context.constData() << ": " << source.constData();
    }
}

}  // namespace
