// GBK byte handling, settings files and the program directory.
#include "common/gbk.h"
#include "common/inifile.h"
#include "common/programdir.h"
#include "common/validity.h"
#include "coresupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One gbk::mid case: `from` and `length` count GBK bytes, where each Chinese or full-width
// character takes two bytes and each ASCII character one.
struct MidCase
{
    const char *text;
    int from;
    int length;
    const char *expected;
};

TEST(Gbk, SlicesByBytePositions)
{
    // Chinese characters and full-width signs count two bytes, ASCII one.
    const MidCase cases[] = {
        {"卡号:12345678\r", 6, 8, "12345678"},
        {"卡片内码:ABCDEF01   有效期：2015年05月09日", 10, 8, "ABCDEF01"},
        {"卡片内码:ABCDEF01   有效期：2015年05月09日", 29, 14, "2015年05月09日"},
        {"状态: 挂失   卡号: 00123456", 20, 8, "00123456"},
        {"abc", 2, 10, "bc"},
        {"abc", 4, 1, ""},
        {"abc", 0, 2, ""},
        {"", 1, 1, ""},
    };
    // `from` is a one-based byte position. In the first case 卡号 takes 4 bytes and the colon 1, so
    // byte 6 is the first digit. In the third case, 卡片内码: (9) + ABCDEF01 (8) + three spaces + 有效期
    // (6) + a full-width colon (2) reach 28, so the date starts at 29 and is 4+2+2+2+2+2 = 14
    // bytes long. A length running past the end is cut short ("abc" from 2 for 10 gives "bc"),
    // while a start of 0 or one beyond the end gives empty text.
    for (const auto &c : cases) {
        // The case text and start position are streamed after the check so a failing case can be
        // told apart from the others.
        EXPECT_EQ(gbk::mid(QString::fromUtf8(c.text), c.from, c.length),
                  QString::fromUtf8(c.expected))
            << c.text << " from " << c.from;
    }
}

TEST(Gbk, DecodingNeverLosesABytePosition)
{
    // Bytes that are not valid GBK each stand for one character of one byte, so the byte
    // positions of what follows them stay where they were.
    for (const QByteArray &bytes : {QByteArray("\x81"), QByteArray("AB\x81"),
                                    QByteArray("\x81"
                                               "1"),
                                    QByteArray("\xff"),
                                    QByteArray("\x81"
                                               "0\x81"),
                                    QByteArray("\x80\xfe"), QByteArray("\xa1\xa1\x81")}) {
        // Decoding and then measuring must give back exactly the number of input bytes, so byte
        // positions taken from the raw data still hold in the decoded QString.
        const QString text = gbk::decode(bytes);
        EXPECT_EQ(gbk::byteLength(text), bytes.size()) << bytes.toHex().constData();
    }
    // The ASCII characters before a stray byte decode unchanged.
    EXPECT_EQ(gbk::decode(QByteArray("AB\x81")).left(2), QStringLiteral("AB"));
    // Encoding then decoding a mix of two-byte characters and an ASCII colon returns the same
    // text.
    EXPECT_EQ(gbk::decode(gbk::encode(QStringLiteral("卡片内码:"))), QStringLiteral("卡片内码:"));
}

TEST(Gbk, MeasuresAndLimitsBytes)
{
    // Ten Chinese characters take 20 bytes, and the ASCII comma and exclamation mark add one each,
    // giving 22. The next line swaps in a full-width comma of two bytes, giving 23.
    EXPECT_EQ(gbk::byteLength(QStringLiteral("发行器通讯正常,请读卡!")), 22);
    EXPECT_EQ(gbk::byteLength(QStringLiteral("发行器通讯正常，请读卡!")), 23);
    // Seven ASCII spaces plus one two-byte character give 9.
    EXPECT_EQ(gbk::byteLength(QStringLiteral("       此")), 9);
    // A limit that falls inside a character keeps only whole characters.
    EXPECT_EQ(gbk::limitBytes(QStringLiteral("张三丰abc"), 5), QStringLiteral("张三"));
    // Here the limit lands on a character boundary: ab (2) + 张 (2) = 4, so 张 fits exactly.
    EXPECT_EQ(gbk::limitBytes(QStringLiteral("ab张三"), 4), QStringLiteral("ab张"));
    // This line and the next pin the two-byte GBK form of one character in both directions.
    EXPECT_EQ(gbk::encode(QStringLiteral("卡")), QByteArray("\xBF\xA8"));
    EXPECT_EQ(gbk::decode(QByteArray("\xBF\xA8")), QStringLiteral("卡"));
}

TEST(Gbk, ExternalTextIsUtf8WhenValidElseGbk)
{
    const QString text = QStringLiteral("停车场管理");
    // Bytes that are valid UTF-8 are read as UTF-8.
    EXPECT_EQ(gbk::decodeExternal(text.toUtf8()), text);
    // GBK bytes of the same text are not taken as UTF-8 here, so the GBK reading is used.
    EXPECT_EQ(gbk::decodeExternal(gbk::encode(text)), text);
    // A leading UTF-8 byte order mark does not appear in the decoded text.
    EXPECT_EQ(gbk::decodeExternal(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
}

// Fixture that puts raw bytes, in whatever encoding a case needs, into a settings file inside a
// temporary directory.
class IniFileTest : public ::testing::Test
{
protected:
    // Every call rewrites the same System.ini. The QFile is closed when `f` leaves scope at the
    // return, so the bytes are on disk before the caller opens the path.
    QString write(const QByteArray &bytes)
    {
        const QString p = dir.filePath(QStringLiteral("System.ini"));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsGbkAndUtf8Files)
{
    const QString body =
        QStringLiteral("[title]\r\nTitleName=远距离停车场\r\n[GS]\r\nGSName=某某科技\r\n");
    // The same body is written once as GBK and once as UTF-8, with CRLF line ends; both must read
    // back the same values.
    for (const QByteArray &bytes : {gbk::encode(body), body.toUtf8()}) {
        const IniFile ini(write(bytes));
        EXPECT_EQ(ini.readString(QStringLiteral("title"), QStringLiteral("TitleName")),
                  QStringLiteral("远距离停车场"));
        EXPECT_EQ(ini.readString(QStringLiteral("GS"), QStringLiteral("GSName")),
                  QStringLiteral("某某科技"));
        // A section that is not in the file gives a null QString, the same as a missing key.
        EXPECT_EQ(ini.readString(QStringLiteral("WZ"), QStringLiteral("WZName")), QString());
    }
}

TEST_F(IniFileTest, MissingFileAndKeysGiveDefaults)
{
    const IniFile ini(dir.filePath(QStringLiteral("none.ini")));
    // A missing file is not an error: every read falls back to its default.
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Top"), 100), 100);
    EXPECT_FALSE(ini.readBool(QStringLiteral("Form"), QStringLiteral("InitMax"), false));
    // Top=5 comes before any section header, so it is not part of [Form]; Width=abc is not an
    // integer. Both reads therefore return the default passed in.
    const IniFile garbage(write("Top=5\n[Form]\nWidth=abc\n"));
    EXPECT_EQ(garbage.readInteger(QStringLiteral("Form"), QStringLiteral("Width"), 500), 500);
    EXPECT_EQ(garbage.readInteger(QStringLiteral("Form"), QStringLiteral("Top"), 100), 100);
}

TEST_F(IniFileTest, RoundTripKeepsOtherSectionsAndValues)
{
    const QString p = write("[Other]\nKeep=1\n[Form]\nTop=7\n");
    IniFile ini(p);
    // Writes change only this object until save(); the fresh `back` object below proves the values
    // reached the file.
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("Top"), 42);
    ini.writeBool(QStringLiteral("Form"), QStringLiteral("InitMax"), true);
    ini.writeString(QStringLiteral("Form"), QStringLiteral("Caption"),
                    QStringLiteral("甲_Velmora V1.6"));
    ASSERT_TRUE(ini.save());
    const IniFile back(p);
    EXPECT_EQ(back.readInteger(QStringLiteral("Form"), QStringLiteral("Top"), 0), 42);
    EXPECT_TRUE(back.readBool(QStringLiteral("Form"), QStringLiteral("InitMax"), false));
    EXPECT_EQ(back.readString(QStringLiteral("Form"), QStringLiteral("Caption")),
              QStringLiteral("甲_Velmora V1.6"));
    // A section that was never written to survives the save unchanged.
    EXPECT_EQ(back.readString(QStringLiteral("Other"), QStringLiteral("Keep")),
              QStringLiteral("1"));
}

// A file edited by hand may name a section twice (in any case): a value written goes where it
// is read from, the first of them, and reads back so after saving.
TEST_F(IniFileTest, AValueWrittenToASectionNamedTwiceReadsBack)
{
    const QString p = write("[Backup]\nKeep=5\n[backup]\nFailureShown=2026-12-10\n");
    IniFile ini(p);
    // Section names match without regard to case, so BACKUP, backup and Backup all reach the first
    // of the two sections.
    ini.writeInteger(QStringLiteral("BACKUP"), QStringLiteral("Keep"), 7);
    ini.writeString(QStringLiteral("Backup"), QStringLiteral("MaxMB"), QStringLiteral("500"));
    // The written value is already visible before saving, read under yet another spelling of the
    // section name.
    EXPECT_EQ(ini.readInteger(QStringLiteral("backup"), QStringLiteral("Keep"), 0), 7);
    ASSERT_TRUE(ini.save());
    const IniFile back(p);
    EXPECT_EQ(back.readInteger(QStringLiteral("Backup"), QStringLiteral("Keep"), 0), 7);
    EXPECT_EQ(back.readInteger(QStringLiteral("Backup"), QStringLiteral("MaxMB"), 0), 500);
}

TEST_F(IniFileTest, SaveReportsAnUnwritableFile)
{
    const QString p = dir.filePath(QStringLiteral("blocked"));
    // A directory at the file's path means save() cannot open the file for writing, and it reports
    // this by returning false.
    ASSERT_TRUE(QDir().mkpath(p)); // a folder where the file should be
    IniFile ini(p);
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("Top"), 1);
    EXPECT_FALSE(ini.save());
}

TEST(ProgramDir, OptionBeatsEnvironmentBeatsExecutableFolder)
{
    QTemporaryDir a, b;
    // `a` is given by option and `b` by the environment, so each step shows which source won.
    qputenv("VELMORA_DIR", b.path().toUtf8());
    EXPECT_EQ(programdir::init({QStringLiteral("velmora"), QStringLiteral("--dir"), a.path()}),
              QDir(a.path()).absolutePath());
    // Without --dir the environment variable wins over the executable's folder.
    EXPECT_EQ(programdir::init({QStringLiteral("velmora")}), QDir(b.path()).absolutePath());
    qunsetenv("VELMORA_DIR");
    // With neither option nor environment variable set, the executable's folder is used, made
    // absolute.
    EXPECT_EQ(programdir::init({QStringLiteral("velmora")}),
              QDir(QCoreApplication::applicationDirPath()).absolutePath());
    // setRoot sets the root directly. path() then joins a relative path with backslashes onto the
    // absolute root, using forward slashes.
    programdir::setRoot(a.path());
    EXPECT_EQ(programdir::path(QStringLiteral("Data\\Data.mdb")),
              QDir(a.path()).absolutePath() + QStringLiteral("/Data/Data.mdb"));
}

// A directory a group shares (set-group-ID) lets the group read and write what the program
// makes there; any other keeps it to the user. A missing directory is treated as private.
TEST(ProgramDir, FilesInAGroupsDirectoryAreTheGroupsToo)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path());
    const struct
    {
        mode_t mode;
        unsigned mask;
    } cases[] = {{02770, 007}, {0700, 077}, {0770, 077}, {02700, 007}};
    for (const auto &c : cases) {
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        EXPECT_EQ(programdir::creationMask(dir.path()), c.mask) << std::oct << c.mode;
    }
    // A path that does not exist gets the private mask 077.
    EXPECT_EQ(programdir::creationMask(dir.path() + QStringLiteral("/missing")), 077u);
    ::chmod(path.constData(), 0700);
}

} // namespace

TEST(CardValidity, OneStoredFormThatOrdersLikeTheDate)
{
    const struct
    {
        const char *text;
        QDate date; // invalid: not a stored validity
    } cases[] = {
        {"2026年03月01日", QDate(2026, 3, 1)},
        {"2000年01月01日", QDate(2000, 1, 1)},
        {"2099年12月31日", QDate(2099, 12, 31)},
        {"2026年3月1日", {}},
        {"2026年02月30日", {}},
        {"2026-03-01", {}},
        {"2026年03月01日 ", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Only the zero-padded year-month-day form naming a real date is accepted. Unpadded
        // fields, 30 February, dashes, a trailing space and empty text all give no value.
        const std::optional<Validity> read = Validity::fromText(text);
        EXPECT_EQ(read.has_value(), c.date.isValid()) << c.text;
        if (!read)
            continue;
        EXPECT_EQ(read->date(), c.date) << c.text;
        // The text is written back exactly as it was read.
        EXPECT_EQ(read->text(), text) << "written back as read";
        // Four year digits, three two-byte characters and two two-digit fields make 4 + 6 + 4 = 14
        // bytes.
        EXPECT_EQ(gbk::byteLength(text), 14) << "the card tab's fixed field width";
    }
    // The text compares as the dates do, also across months and years of different lengths.
    const QDate dates[] = {QDate(2009, 12, 31), QDate(2010, 1, 1), QDate(2010, 1, 9),
                           QDate(2010, 1, 10), QDate(2010, 10, 1), QDate(2099, 12, 31)};
    // Every ordered pair is checked, each date with itself included. 2010-01-09 against 2010-01-10
    // would compare the wrong way if the day were not padded to two digits.
    for (const QDate &a : dates)
        for (const QDate &b : dates)
            EXPECT_EQ(Validity(a).text() < Validity(b).text(), a < b) << a.toString().toStdString();
}

TEST(CardValidity, ACardHasExpiredTheDayAfterItsLastDay)
{
    const QDate today(2026, 3, 1);
    // A validity whose last day was yesterday has passed; on the last day itself it has not.
    EXPECT_TRUE(Validity::hasPassed(QStringLiteral("2026年02月28日"), today));
    EXPECT_FALSE(Validity::hasPassed(QStringLiteral("2026年03月01日"), today));
    EXPECT_FALSE(Validity::hasPassed(QStringLiteral("2027年01月01日"), today));
    // Empty text counts as passed.
    EXPECT_TRUE(Validity::hasPassed(QString(), today)) << "no validity at all";
}
