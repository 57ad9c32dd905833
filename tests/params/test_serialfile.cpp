// "SN.db" only mirrors the camera order, which start-up takes from the rows
// of the same names in "PARAM.db". A damaged mirror refused every later
// camera-order save in silence: it is kept aside with what it held, the
// operator is told, a new one is begun, and the order the program runs with
// is the one PARAM.db holds, never a default.
#include "damagedfiles.h"
#include "base/operatornotices.h"
#include "paramfixture.h"
#include "params/sqlitecheck.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <ostream>

namespace {

constexpr char kSerialFile[] = "SN.db";
constexpr char kStoredSerial[] = "SN-STORED-0042";

class DamagedSerialFile;

struct SerialDamage {
    const char *name;
    // Damages the file at `path`; false when it could not.
    std::function<bool(DamagedSerialFile &test, const QString &path)> damage;
    bool keptAside;  // the file held something worth keeping
};

class DamagedSerialFile : public ParamStoreTest, public ::testing::WithParamInterface<SerialDamage>
{
public:
    using ParamStoreTest::exec;
};

void PrintTo(const SerialDamage &c, std::ostream *os)
{
    *os << c.name;
}

bool grownAndDamaged(const QString &path, FileDamage damage)
{
    return growSqliteFile(path) && damageSqliteFile(path, damage);
}

const SerialDamage kDamages[] = {
    {"Empty", [](DamagedSerialFile &, const QString &path) { return QFile(path).resize(0); }, false},
    {"Cut", [](DamagedSerialFile &, const QString &path) { return grownAndDamaged(path, FileDamage::Cut); }, true},
    {"NotADatabase", [](DamagedSerialFile &, const QString &path) { return grownAndDamaged(path, FileDamage::NotADatabase); },
     true},
    {"DamagedInTheMiddle", [](DamagedSerialFile &, const QString &path) { return grownAndDamaged(path, FileDamage::Middle); },
     true},
    {"TableOfOtherColumns",
     [](DamagedSerialFile &test, const QString &) {
         test.exec(QStringLiteral("drop table sysparam"), {}, QString::fromLatin1(kSerialFile));
         test.exec(QStringLiteral("create table sysparam(slot integer, serial text, note text)"), {},
                   QString::fromLatin1(kSerialFile));
         return true;
     },
     true},
    {"RowsMissing",
     [](DamagedSerialFile &test, const QString &) {
         test.exec(QStringLiteral("delete from sysparam where name in ('serialNB2', 'serialNB6')"), {},
                   QString::fromLatin1(kSerialFile));
         return true;
     },
     true},
};


QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_P(DamagedSerialFile, IsKeptAsideToldAndBegunAnewWhileTheOrderComesFromTheParameterFile)
{
    const SerialDamage &c = GetParam();
    const QString file = path(kSerialFile);
    setRow(QStringLiteral("serialNB1"), QString::fromLatin1(kStoredSerial));
    ASSERT_TRUE(c.damage(*this, file)) << "the damage could not be made";
    const QByteArray damaged = bytesOf(file);
    const QByteArray parameters = bytesOf(path("PARAM.db"));
    OperatorNotices::instance().take();

    load();

    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(notices.first().contains(QLatin1String(kSerialFile))) << notices.first().toStdString();
    const QStringList copies = damagedCopiesOf(file);
    if (c.keptAside) {
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(bytesOf(copies.first()), damaged) << "kept as it was";
        EXPECT_TRUE(notices.first().contains(QFileInfo(copies.first()).fileName()));
    } else {
        EXPECT_TRUE(copies.isEmpty());
    }
    // The order the program runs with is the stored one, and PARAM.db is not
    // written.
    EXPECT_STREQ(manager->loaded().serials.serials.text[1], kStoredSerial);
    EXPECT_EQ(bytesOf(path("PARAM.db")), parameters);
    EXPECT_FALSE(readFile("host-commands.log").contains(QStringLiteral("reboot")));
    // The new mirror is sound and takes the next camera-order save.
    manager.reset();
    EXPECT_FALSE(checkSqliteFile(file).damaged);
    exec(QStringLiteral("insert into sysparam values('serialNB0', ?)"), {QString::fromLatin1(kStoredSerial)},
         QString::fromLatin1(kSerialFile));
    EXPECT_EQ(exec(QStringLiteral("select value from sysparam where name='serialNB0'"), {},
                   QString::fromLatin1(kSerialFile))
                  .toString(),
              QString::fromLatin1(kStoredSerial));
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedSerialFile, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<SerialDamage> &info) { return std::string(info.param.name); });

TEST_F(ParamStoreTest, ASoundSerialFileIsLeftAsItIsAndTellsNothing)
{
    const QByteArray before = bytesOf(path(kSerialFile));
    OperatorNotices::instance().take();
    load();
    manager.reset();
    EXPECT_EQ(bytesOf(path(kSerialFile)), before);
    EXPECT_TRUE(damagedCopiesOf(path(kSerialFile)).isEmpty());
    EXPECT_TRUE(OperatorNotices::instance().pending().isEmpty());
}

}  // namespace
