// The report a test engineer opens, read in a real browser: Test All on every simulated profile
// and on fault boards, each keeping its record, then korvextest-records report over the folder,
// opened by headless Chromium (Debian's chromium; skipped when it is not installed) and its board
// pages printed through --pdf and read back by pdftoppm.
//
// KORVEX_REPORT_SHOTS=FOLDER keeps the screenshots of a board page and of the line report there
// (scripts/check-report retakes the README's).
#include "StationOnSim.h"

#include "app/MainUnit.h"
#include "app/PanelTable.h"
#include "records/ReportCommand.h"
#include "records/ReportRecords.h"
#include "records/ReportSite.h"
#include "records/ReportSvg.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/RecordFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A4's width at the browser's 96 pixels an inch.
constexpr int A4Width = 794;

struct TBoardRun {
    const char* Host;
    const char* Serial;
};

// Every profile, and boards whose faults fail input, calibration, output and digital tests.
const TBoardRun Boards[] = {
    {"sim-64", "RPT0001"},
    {"sim-128", "RPT0002"},
    {"sim-16", "RPT0003"},
    {"sim-64nd", "RPT0004"},
    {"sim-64/ain-offset:5=0.5", "RPT0005"},
    {"sim-64nd/ref:0.85", "RPT0006"},
    {"sim-64/dac-gain:1=8", "RPT0007"},
    {"sim-16/dio-stuck0:3", "RPT0008"},
};

class Browser {
public:
    Browser() : Program(QStandardPaths::findExecutable(QStringLiteral("chromium"))) { }
    bool Present() const { return !Program.isEmpty(); }

    // Headless, as root allows it, with nothing reaching the network; a fresh profile each run, so
    // that a browser still closing never takes the next run's page.
    QByteArray Run(const QStringList& what, const QString& file)
    {
        QTemporaryDir profile;
        QProcess p;
        p.start(Program,
                QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                            QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                            QStringLiteral("--disable-background-networking"),
                            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                            QStringLiteral("--hide-scrollbars"), QStringLiteral("--user-data-dir=") + profile.path()}
                    + what + QStringList{QUrl::fromLocalFile(file).toString()});
        EXPECT_TRUE(p.waitForFinished(120000)) << "chromium did not end";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }
    QString Dom(const QString& file, int width = A4Width)
    {
        return QString::fromUtf8(
            Run({QStringLiteral("--window-size=%1,1123").arg(width), QStringLiteral("--dump-dom")}, file));
    }
    QImage Screenshot(const QString& file, const QString& png, int height)
    {
        Run({QStringLiteral("--window-size=%1,%2").arg(A4Width).arg(height), QStringLiteral("--screenshot=") + png},
            file);
        return QImage(png);
    }

private:
    QString Program;
};

QStringList Matches(const QString& text, const QString& pattern)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

// The page's DOM after load, in a window A4 wide, and what of it reaches past the window's width,
// measured by the browser that laid it out: a copy of the page with a script that writes the widest
// elements into the DOM.
struct TLoaded {
    QString Dom;
    QString Overflowing; // "none", else the first few elements
};

TLoaded Load(Browser& browser, const QString& page)
{
    const QString probe = page.chopped(5) + QStringLiteral(".probe.html");
    QFile::remove(probe);
    EXPECT_TRUE(QFile::copy(page, probe));
    QFile f(probe);
    EXPECT_TRUE(f.open(QIODevice::Append));
    f.write(
        "<script>const w = document.documentElement.clientWidth; const wide = [];"
        "for (const e of document.querySelectorAll('body *')) {"
        "  if (e.getBoundingClientRect().right > w + 0.5) wide.push(e.tagName + ' ' + e.textContent.slice(0, 40)); }"
        "document.body.setAttribute('data-overflowing', wide.length ? wide.slice(0, 5).join(' | ') : 'none');"
        "document.body.setAttribute('data-width', w);</script>");
    f.close();
    const QString dom = browser.Dom(probe);
    QFile::remove(probe);
    const QStringList width = Matches(dom, QStringLiteral("data-width=\"(\\d+)\""));
    EXPECT_EQ(width.value(0).toInt(), A4Width) << "the window is A4 wide";
    return {dom, Matches(dom, QStringLiteral("data-overflowing=\"([^\"]*)\"")).value(0)};
}

// The columns right of the page's body, in a screenshot A4 wide: nothing drawn there.
int InkRightOfBody(const QImage& shot)
{
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = shot.width() - 30; x < shot.width(); ++x)
            ink += QColor(shot.pixel(x, y)).lightness() < 250 ? 1 : 0;
    return ink;
}

// Pixels close to a colour.
int PixelsLike(const QImage& image, QColor colour, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                        + std::abs(c.blue() - colour.blue())
                    < 30
                ? 1
                : 0;
        }
    return count;
}

class ReportInBrowser : public TestAllOnSim {
protected:
    QTemporaryDir Temp;
    QString Dir = Temp.path() + QStringLiteral("/results");
    QString Out = Temp.path() + QStringLiteral("/site");
};

TEST_F(ReportInBrowser, EveryBoardLinkedFailuresFirstEveryMeasurementShownWithinA4)
{
    Browser browser;
    if (!browser.Present())
        GTEST_SKIP() << "chromium is not installed: the report's browser check needs Debian's chromium "
                        "(scripts/run-tests and scripts/check-report install it)";
    {
        StationOnSim station;
        KeepResultsRecord(station.Windows, Dir, QStringLiteral("libKorvexDrv.so"));
        for (const TBoardRun& b : Boards) {
            const QString host = QLatin1String(b.Host);
            SCOPED_TRACE(b.Host);
            ASSERT_TRUE(station.Connect(host, false));
            TStationOperator::TBench bench = BenchFor(host);
            bench.Barcode.replace(Serial, QLatin1String(b.Serial));
            ASSERT_FALSE(station.TestAll(bench)->TimedOut);
            Controls(*station.Form).DisconnectButton->click();
        }
    }
    // A damaged record and a foreign document: named and skipped.
    for (const auto& [name, bytes] : std::map<QString, QByteArray>{{QStringLiteral("cut.json"), "{\"schema\": \"korv"},
                                                                   {QStringLiteral("other.json"), "[1, 2]"}}) {
        QFile f(Dir + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    QString errors;
    const bool pdf = !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
    QStringList arguments{QStringLiteral("report"), Dir, QStringLiteral("--out"), Out};
    if (pdf)
        arguments << QStringLiteral("--pdf");
    ASSERT_EQ(ReportCommand(arguments, none, errors), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("cut.json: skipped, not JSON"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("other.json: skipped, not a KorvexTest record")))
        << errors.toStdString();

    const TReportFolder folder = IndexRecords(Dir, {});
    ASSERT_EQ(folder.Files.size(), std::size(Boards));
    const TLoaded line = Load(browser, Out + QStringLiteral("/index.html"));
    const QString& index = line.Dom;
    const QStringList links = Matches(index, QStringLiteral("<a class=\"board\" href=\"([^\"]+)\""));
    EXPECT_EQ(links.size(), qsizetype(std::size(Boards)));
    EXPECT_TRUE(index.contains(QStringLiteral("cut.json: skipped")));
    EXPECT_TRUE(index.contains(QStringLiteral("<svg"))) << "the line report's plots are drawn in the page";
    EXPECT_EQ(line.Overflowing, QStringLiteral("none"));

    bool shotTaken = false;
    for (const TReportFile& file : folder.Files) {
        TReportSession s;
        QString why;
        ASSERT_TRUE(ReadReportSession(file, s, why)) << why.toStdString();
        SCOPED_TRACE(s.Host.toStdString());
        const QString relative = QStringLiteral("boards/%1.html").arg(s.RunId);
        EXPECT_TRUE(links.contains(relative)) << "linked from the line report";
        const QString page = Out + u'/' + relative;
        const TLoaded loaded = Load(browser, page);
        const QString& dom = loaded.Dom;
        // The verdict first, then the failed tests (every test with a failed attempt), then all.
        const qsizetype banner = dom.indexOf(QStringLiteral("id=\"verdict\""));
        const qsizetype failed = dom.indexOf(QStringLiteral("<section id=\"failed\">"));
        const qsizetype all = dom.indexOf(QStringLiteral("<section id=\"all\">"));
        ASSERT_TRUE(banner > 0 && failed > banner && all > failed);
        EXPECT_TRUE(dom.indexOf(QStringLiteral(">%1 — ").arg(s.Verdict), banner) < dom.indexOf(u'<', banner + 20));
        QStringList failedTitles;
        qsizetype measurements = 0;
        for (const TReportTest& t : s.Tests) {
            if (t.Outcome == u"FAIL")
                failedTitles << t.Title.toHtmlEscaped();
            for (const TReportAttempt& a : t.Attempts)
                measurements += qsizetype(a.Measurements.size());
        }
        const QString titles = QStringLiteral("<h3 class=\"test-title\">(.*?) — ");
        EXPECT_EQ(Matches(dom.mid(failed, all - failed), titles), failedTitles);
        EXPECT_EQ(Matches(dom.mid(all), titles).size(), qsizetype(EntryCount)) << "every test in panel order";
        EXPECT_EQ(Matches(dom.mid(all), QStringLiteral("(<tr class=\"measurement\">)")).size(), measurements);
        EXPECT_EQ(s.Verdict == u"FAIL", !failedTitles.isEmpty());
        EXPECT_EQ(loaded.Overflowing, QStringLiteral("none"));

        // What a person sees, A4 wide: nothing drawn right of the page's body.
        const QImage shot = browser.Screenshot(page, Temp.path() + QStringLiteral("/board.png"), 1600);
        ASSERT_EQ(shot.width(), A4Width);
        EXPECT_EQ(InkRightOfBody(shot), 0);

        if (pdf) {
            // The printed page, read back: the banner's colour across its top, the tables' header grey.
            QProcess p;
            p.start(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                     page.chopped(5) + QStringLiteral(".pdf"), Temp.path() + QStringLiteral("/printed")});
            ASSERT_TRUE(p.waitForFinished(60000));
            const QImage printed(Temp.path() + QStringLiteral("/printed.png"));
            ASSERT_FALSE(printed.isNull());
            const QColor bannerColour = s.Verdict == u"PASS" ? QColor(0x1a, 0x7f, 0x37) : QColor(0xc6, 0x28, 0x28);
            const QRect top(0, 0, printed.width(), printed.height() / 8);
            EXPECT_GT(PixelsLike(printed, bannerColour, top), printed.width() * 10) << "the banner";
            EXPECT_GT(PixelsLike(printed, QColor(0xee, 0xee, 0xee), printed.rect()), printed.width() * 2)
                << "the tables";
        }
        const QString shots = qEnvironmentVariable("KORVEX_REPORT_SHOTS");
        if (!shots.isEmpty() && !shotTaken && s.Verdict == u"FAIL") {
            EXPECT_TRUE(browser.Screenshot(page, shots + QStringLiteral("/report-board.png"), 1400).width() > 0);
            shotTaken = true;
        }
    }
    const QString shots = qEnvironmentVariable("KORVEX_REPORT_SHOTS");
    if (!shots.isEmpty()) {
        const QImage line
            = browser.Screenshot(Out + QStringLiteral("/index.html"), shots + QStringLiteral("/report-line.png"), 1400);
        EXPECT_FALSE(line.isNull());
    }
}

// The yield per day where first-pass and final yield are alike every day (no board passed only on a
// retest), as a person sees it: both lines and their points can be told apart, neither hidden
// under the other.
TEST_F(ReportInBrowser, YieldPerDayShowsBothYieldsWhereTheyAreAlike)
{
    Browser browser;
    if (!browser.Present())
        GTEST_SKIP() << "chromium is not installed: the report's browser check needs Debian's chromium "
                        "(scripts/run-tests and scripts/check-report install it)";
    const std::vector<TDayYield> days{{QStringLiteral("2026-12-14"), 10, 9, 9},
                                      {QStringLiteral("2026-12-15"), 8, 6, 6},
                                      {QStringLiteral("2026-12-16"), 12, 12, 12}};
    const QString page = Temp.path() + QStringLiteral("/yield.html");
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<!DOCTYPE html><html><body style=\"margin:0\">" + YieldSvg(days).toUtf8() + "</body></html>");
    f.close();
    const QImage shot = browser.Screenshot(page, Temp.path() + QStringLiteral("/yield.png"), 400);
    ASSERT_FALSE(shot.isNull());
    // The plot's own area, above its legend (whose colour squares are there whatever is drawn).
    const QRect plot(0, 0, 600, 185);
    EXPECT_GT(PixelsLike(shot, QColor(0xb2, 0x6a, 0x00), plot), 150) << "first-pass yield";
    EXPECT_GT(PixelsLike(shot, QColor(0x1a, 0x7f, 0x37), plot), 150) << "final yield";
}

} // namespace
