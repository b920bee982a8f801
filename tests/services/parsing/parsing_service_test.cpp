#include "services/parsing/parsing_service.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

ParsedFields parse(const QString &text)
{
    return ParsingService().parse(text);
}

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

std::optional<QString> opt(const char16_t *text)
{
    return text ? std::optional<QString>(s(text)) : std::nullopt;
}

QDateTime localMidnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime);
}

TEST(ParsingService, EmptyTextGivesNothing)
{
    EXPECT_EQ(parse(QString()), ParsedFields());
    EXPECT_EQ(parse(QStringLiteral(" \n\t ")), ParsedFields());
}

TEST(ParsingService, Codes)
{
    struct Case {
        const char16_t *text;
        const char16_t *codes;
        const char16_t *type;
    };
    const Case cases[] = {
        {u"99213 A1234 450", u"99213, A1234, 450", u"CPT"},
        {u"450 A1234 99213", u"99213, A1234, 450", u"CPT"}, // five digits first, then letter codes
        {u"see A1234", u"A1234", u"HCPCS"},
        {u"DRG 450", u"450", u"DRG"},
        {u"99213 and 99213 again, 450 450", u"99213, 450", u"CPT"}, // no repeats
        {u"Springfield, IL 62704", nullptr, nullptr}, // a ZIP code after its state is no code
        {u"a1234 A12345 01234 _123 1234", nullptr, nullptr}, // case-sensitive, exact widths, \b
        {u"\uFF19\uFF19\uFF12\uFF11\uFF13 \u0664\u0665\u0660", nullptr, nullptr}, // \d is ASCII only
        {u"N\u00E999213", u"99213", u"CPT"}, // \b treats non-ASCII letters as non-word
        {u"045 99213", u"99213, 045", u"CPT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.text).toStdString());
        const ParsedFields p = parse(s(c.text));
        EXPECT_EQ(p.codes(), opt(c.codes));
        EXPECT_EQ(p.codeType(), opt(c.type));
    }
}

TEST(ParsingService, Amount)
{
    struct Case {
        const char16_t *text;
        std::optional<qint64> cents;
    };
    const Case cases[] = {
        {u"Total $1,250.00 and 35.50", 125000},
        {u"Total 1250.00 and 35.50", 125000}, // a figure is never read in pieces
        {u"12345", std::nullopt}, // not written as money
        {u"1234", std::nullopt},
        {u"19.99", 1999},
        {u"0.005", std::nullopt}, // runs on into another digit
        {u"$ 1,234.5", std::nullopt}, // one decimal is not a decimal part, nor a figure's end
        {u"no numbers here", std::nullopt},
        {u"100,000,000,000,000,000 and 5.00", 500}, // cents beyond 64 bits are passed over
        {u"92,233,720,368,547,758.07", std::nullopt}, // beyond any bill
        {u"$99,999,999.99", 9999999999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.text).toStdString());
        EXPECT_EQ(parse(s(c.text)).amountCents(), c.cents);
    }
    EXPECT_EQ(parse(QStringLiteral("1") + QStringLiteral(",000").repeated(200)).amountCents(), std::nullopt);
}

TEST(ParsingService, ServiceDate)
{
    struct Case {
        const char16_t *text;
        QDateTime date;
    };
    const Case cases[] = {
        {u"DATE: 03/15/24", localMidnight(2024, 3, 15)},
        {u"Date of service: 03/15/24", localMidnight(2024, 3, 15)}, // pattern 3
        {u"2024-03-15", localMidnight(2024, 3, 15)},
        {u"13/15/2024", QDateTime()},
        {u"date:3-15/2024", localMidnight(2024, 3, 15)}, // mixed separators
        {u"DATE: 02/31/2024", localMidnight(2024, 3, 2)}, // day overflow rolls into March
        {u"Printed 01/02/2023. DATE: 03/15/24", localMidnight(2024, 3, 15)}, // the label wins
        {u"DATE: 13/15/2024 then 04/01/2023", QDateTime()}, // only each pattern's first match
        {u"UPDATE: 03/15/24", localMidnight(2024, 3, 15)},
        {u"DATE: 3/15/099", localMidnight(2099, 3, 15)},
        {u"12/31/99", localMidnight(2099, 12, 31)},
        {u"03/15/0000", localMidnight(-1, 3, 15)}, // year 0 is 1 BC
        {u"2024-1-5 ", localMidnight(2024, 1, 5)},
        {u"2024-01-015", QDateTime()},
        {u"DATE:\u00A003/15/024", localMidnight(2024, 3, 15)}, // \s includes no-break space
        {u"DATE:\uFEFF\u20283/15/24", localMidnight(2024, 3, 15)},
        {u"\uFF10\uFF13/15/2024", QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.text).toStdString());
        const auto date = parse(s(c.text)).detectedDate();
        if (c.date.isValid()) {
            ASSERT_TRUE(date);
            EXPECT_EQ(*date, c.date);
            EXPECT_EQ(date->timeSpec(), Qt::LocalTime);
        } else {
            EXPECT_FALSE(date);
        }
    }
    EXPECT_EQ(ParsedFields::formatDateTime(*parse(QStringLiteral("03/15/0000")).detectedDate()),
        QStringLiteral("0000-03-15T00:00:00.000"));
}

TEST(ParsingService, Description)
{
    struct Case {
        const char16_t *text;
        const char16_t *description;
    };
    const Case cases[] = {
        {u"no keyword at all", nullptr},
        {u"3mri", u"Mri"}, // glued to a digit: fallback
        {u"follow up consultation", u"Follow Up Consultation"},
        {u"Patient had knee surgery today.", u"Patient Had Knee Surgery"},
        {u"yesterday the patient underwent knee surgery", u"The Patient Underwent Knee Surgery"}, // 30-char reach
        {u"follow\u00A0up consultation", u"Follow\u00A0up Consultation"}, // \s includes U+00A0; split on spaces only
        {u"CT scan of abdomen", u"Ct Scan"},
        {u"X-RAY", u"X-ray"},
        {u"surgery3", u"Surgery"},
        {u"LAB WORK", u"Lab Work"},
        {u"testing", u"Testing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.text).toStdString());
        EXPECT_EQ(parse(s(c.text)).description(), opt(c.description));
    }
    // Longer than 50 characters: the next keyword's phrase or the fallback applies.
    EXPECT_EQ(
        parse(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa surgery bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")).description(),
        QStringLiteral("Surgery"));
}

TEST(ParsingService, Provider)
{
    QString emoji240, emoji245;
    for (int i = 0; i < 245; ++i)
        (i < 240 ? emoji240 : emoji245) += QStringLiteral("\U0001F600");
    emoji245 = emoji240 + emoji245;

    struct Case {
        QString text;
        const char16_t *provider;
    };
    const Case cases[] = {
        // 1: labelled
        {s(u"PROVIDER: Springfield Clinic\n123 Main St\nMercy General Hospital"), u"Springfield Clinic"},
        {s(u"PROVIDER: Springfield Clinic\nBilling Office\n12 Main St"), u"Springfield Clinic\nBilling Office"},
        {s(u"Billed by: Springfield Clinic.,\n"), u"Springfield Clinic"},
        {s(u"PROVIDER: Springfield Clinic"), u"Springfield Clinic"}, // $ at the very end
        {s(u"PROVIDER: Springfield Clinic\r\n"), u"Springfield Clinic"},
        {s(u"PROVIDER: Springfield Clinic\u2028Billing\n"), u"Springfield Clinic\u2028Billing"},
        {s(u"PROVIDER:\uFEFFSpringfield Clinic\uFEFF\n"), u"Springfield Clinic"},
        {s(u"PROVIDER: \u017Fpringfield Clinic\n"), u"pringfield Clinic"}, // long s does not fold to S
        {s(u"PROVIDER: \u212Aelvin Clinic\n"), u"elvin Clinic"}, // Kelvin sign does not fold to K
        // 2: women's and children's
        {s(u"KK Women\u2019s and Children\u2019s Hospital"), u"KK Women's and Children's Hospital"},
        {s(u"K K WOMEN\u00E2\u20AC\u2122S AND CHILDREN'S hospital"), u"K K Women's AND Children's hospital"},
        {s(u"KK Women's & Children's Hospital"), u"KK Women's Children's Hospital"}, // "&" after a space has no \b
        {s(u"KK ") + QStringLiteral("x ").repeated(110) + s(u"Women's and Children's Hospital"),
            u"Women's and Children's Hospital"}, // beyond 200 characters
        // 3: assembled, facility word once
        {s(u"Dr Smith Springfield General Hospital"), u"Dr Smith Springfield General Hospital"},
        {s(u"St RB Mary Hospital"), u"St Mary Hospital"},
        {emoji240 + s(u"St RB Mary Hospital"), u"St Mary Hospital"},
        {emoji245 + s(u"St RB Mary Hospital"), u"St RB Mary Hospital"}, // window counts UTF-16 units
        // 4: name with facility word
        {s(u"Springfield Family Practice"), u"Springfield Family Practice"},
        {s(u"ABC Group"), nullptr},
        // 5: doctor
        {s(u"Seen by Dr John Smith, MD today"), u"John Smith, MD"},
        {s(u"Dr John Smith2"), u"John"},
        {s(u"Dr Smith2"), nullptr},
        {s(u"Doctor Mary Lee."), u"Mary Lee"},
        {s(u"Dr Smith , MD"), u"Smith , MD"},
        {s(u"Dr. Smith, Donald"), u"Smith"},
        // 6: header line
        {s(u"Abc Clinic"), u"Abc Clinic"},
        {s(u"A Clinic"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parse(c.text).provider(), opt(c.provider));
    }
}

// A provider's statement as Tesseract reads it: its identifiers, phone, ZIP codes and street
// numbers have the shape of codes, its statement and due dates come before the date of service,
// and its provider stands in the letterhead without a label.
TEST(ParsingService, StatementFieldsAreNotTakenFromItsOtherNumbersAndDates)
{
    const QString statement = QStringLiteral(
        "Brookside Pediatrics   STATEMENT\n4417 Alder Street   Statement date 09/02/2024\n"
        "Springfield, OR 97477 Account No NO-55821\nPhone (541) 555-0143 Due date 09/30/2024\n"
        "Guarantor: Alana Hartley, 92 Fern Court, Springfield, OR 97478\nClaim #: 4410-99821\n"
        "Service date 08/05/2024\nCPT 99392 Preventive visit, age 1-4 210.00\nCPT 73560 X-ray of knee, 3 views 96.00\n"
        "Total charges 306.00\nAmount due $96.00\n");
    const ParsedFields p = parse(statement);
    EXPECT_EQ(p.codes(), QStringLiteral("99392, 73560"));
    EXPECT_EQ(p.codeType(), QStringLiteral("CPT"));
    EXPECT_EQ(p.detectedDate(), localMidnight(2024, 8, 5));
    EXPECT_EQ(p.provider(), QStringLiteral("Brookside Pediatrics"));
    // The bill's own amount due comes with the reading that gets the page's words.
    EXPECT_FALSE(p.amountDueCents());
    EXPECT_EQ(ParsingService().parse(statement, {}).amountDueCents(), 9600);
}

TEST(ParsingService, ASumOfMoneyIsNeverACode)
{
    EXPECT_EQ(parse(QStringLiteral("CPT 99213\nAmount Due: $434.56")).codes(), QStringLiteral("99213"));
    EXPECT_EQ(parse(QStringLiteral("Payment received -148.00\nRev code 450 charge 1,250.00 and $96")).codes(),
        QStringLiteral("450"));
    EXPECT_EQ(parse(QStringLiteral("Charges 12345.67")).codes(), std::nullopt);
}

TEST(ParsingService, ANumberReadAsACodeIsNeverAnAmount)
{
    // Without a labelled total, the charges of the service lines add up to the amount.
    EXPECT_EQ(
        parse(QStringLiteral("CPT 99392 Preventive visit 210.00\nCPT 73560 X-ray of knee 96.00")).amountCents(), 30600);
    EXPECT_EQ(parse(QStringLiteral("HCPCS J7325 injection 38.00")).amountCents(), 3800);
    // A ZIP code is no money either.
    EXPECT_EQ(parse(QStringLiteral("Springfield, IL 62704 fee 35.50")).amountCents(), 3550);
}

TEST(ParsingService, DateOfServiceLabelsWinOverOtherDates)
{
    const struct {
        const char *text;
        QDateTime date;
    } cases[] = {
        {"Statement Date: 07/25/2024\nDate of Service Description CPT Charges\n06/18/2024 MRI lumbar spine 72148 "
         "1,850.00",
            localMidnight(2024, 6, 18)},
        {"Printed 01/02/2023\nDOS: 03/15/24", localMidnight(2024, 3, 15)},
        {"DATE 08/20/24\nClaims between 08/12/2024 and 08/14/2024", localMidnight(2024, 8, 12)},
        {"Due date 09/30/2024\nServices From 08/12/24 Thru 08/14/24", localMidnight(2024, 8, 12)},
        {"Statement date 09/02/2024", QDateTime()}, // a statement date is never the service's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = parse(QString::fromLatin1(c.text)).detectedDate();
        EXPECT_EQ(date.value_or(QDateTime()), c.date);
    }
}

TEST(ParsingService, LetterheadNamesTheProviderOnlyWhenNoLineIsLabelled)
{
    EXPECT_EQ(parse(QStringLiteral("VALLEY IMAGING CENTER\n2290 Orchard Parkway")).provider(),
        QStringLiteral("VALLEY IMAGING CENTER"));
    EXPECT_EQ(parse(QStringLiteral("Brookside Pediatrics\nProvider: Dr. Ana Ruiz Clinic\n")).provider(),
        QStringLiteral("Dr. Ana Ruiz Clinic"));
    // A heading that is not a name.
    EXPECT_FALSE(parse(QStringLiteral("Statement for physical therapy\n")).provider());
}

TEST(ParsingService, LoneSurrogatesAndNulsAreHarmless)
{
    const QString text = QString(QChar(0xD800)) + QStringLiteral("PROVIDER: Springfield Clinic\n") + QChar(0xDC00)
        + QChar(0) + QStringLiteral("DATE: 03/15/24 99213 $1,250.00");
    const ParsedFields p = parse(text);
    EXPECT_EQ(p.provider(), QStringLiteral("Springfield Clinic"));
    EXPECT_EQ(p.detectedDate(), localMidnight(2024, 3, 15));
    EXPECT_EQ(p.codes(), QStringLiteral("99213, 250"));
    EXPECT_EQ(p.amountCents(), 125000);
}

// Hostile inputs must finish (ctest's timeout bounds them) and stay sensible; their speed is measured
// by the benchmark.
TEST(ParsingService, HostileInputsFinish)
{
    QRandomGenerator rng(11);
    QString letters(1 << 20, Qt::Uninitialized);
    for (QChar &c : letters) {
        const quint32 r = rng.bounded(60u);
        c = r < 26 ? QChar(u'a' + r) : r < 52 ? QChar(u'A' + r - 26) : QChar(u' ');
    }
    QString digits(1 << 20, Qt::Uninitialized);
    for (QChar &c : digits)
        c = QChar(u'0' + rng.bounded(10u));
    QString lines;
    for (int i = 0; i < 10000; ++i)
        lines += QStringLiteral("line %1 of the scan\n").arg(i);
    QByteArray junk(1 << 20, '\0');
    for (char &b : junk)
        b = char(rng.bounded(256u));

    EXPECT_FALSE(parse(letters).amountCents());
    EXPECT_FALSE(parse(digits).amountCents()); // no figure is written as money
    EXPECT_FALSE(parse(lines).amountCents());
    parse(QString::fromUtf8(junk));
    EXPECT_FALSE(parse(QStringLiteral(" ").repeated(1 << 20)).provider());
    EXPECT_FALSE(parse(QStringLiteral("Dr ").repeated(1 << 18)).provider());
    EXPECT_FALSE(parse(QStringLiteral("date ").repeated(1 << 18)).detectedDate());
    EXPECT_EQ(parse(QStringLiteral("Ab ").repeated(1 << 18) + QStringLiteral("Clinic")).provider(),
        QStringLiteral("Ab ").repeated(20) + QStringLiteral("Clinic"));
}

// The command-line tool, as a user runs it.
class ParseCommand : public ::testing::Test {
protected:
    struct Result {
        int code;
        QByteArray out, err;
    };
    Result run(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        // A private runtime folder keeps Qt's warning about a missing one out of stderr.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TALLYWICK_CLI_PATH), QStringList {QStringLiteral("parse")} + args);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    QTemporaryDir dir;
    QTemporaryDir runtime;
};

TEST_F(ParseCommand, FileAndStandardInputGiveTheSameCompactLine)
{
    const QByteArray text
        = "PROVIDER: Springfield Clinic\nDATE: 03/15/24\nCPT 99213\nTotal $185.00\nOffice consultation\n";
    const QString path = dir.filePath(QStringLiteral("bill.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const QByteArray expected
        = "{\"provider\":\"Springfield Clinic\",\"codeType\":\"CPT\",\"codes\":\"99213\",\"amountCents\":18500,"
          "\"detectedDate\":\"2024-03-15T00:00:00.000\",\"description\":\"Office Consultation\",\"visitName\":null}\n";
    for (const Result &r : {run({path}), run({}, text)}) {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(ParseCommand, InvalidUtf8IsReadWithReplacementCharacters)
{
    const Result r = run({}, QByteArray("\xff\xfePROVIDER: Springfield Clinic\n\xc0 Caf\xc3\xa9 scan \xed\xa0\x80"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
        QByteArray("{\"provider\":\"Springfield Clinic\",\"codeType\":null,\"codes\":null,\"amountCents\":null,"
                   "\"detectedDate\":null,\"description\":\"Scan\",\"visitName\":null}\n"));
}

TEST_F(ParseCommand, UnreadableFileFails)
{
    for (const QString &path : {dir.filePath(QStringLiteral("missing.txt")), dir.path()}) {
        const Result r = run({path});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("Cannot read file: ")) << r.err.constData();
        EXPECT_TRUE(r.err.contains(path.toUtf8()));
    }
}

} // namespace
