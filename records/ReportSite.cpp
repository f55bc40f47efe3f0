/*
 * Writes a static HTML site from test records: one page per session under boards/ and an
 * index.html with the line's yields, failures and measurement statistics. WriteReportSite drives
 * it: reading threads build each page with BoardPageHtml while the visitor writes the files and
 * keeps a compact summary per run. Once reading ends, the summaries are sorted by start, their
 * figures are dealt out to the measurements, and LineReportHtml renders the index last, so its
 * links point at pages already written. Row and Page take fragments that are already HTML.
 */
#include "ReportSite.h"

#include "LineStatistics.h"
#include "ReportSvg.h"
#include "station/TestOutcome.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtNumeric>

#include <algorithm>
#include <map>

namespace {

// A4 at its printed size; the screen shows the same width.
const QString Style = QStringLiteral(
    "<style>\n"
    "@page { size: A4; margin: 12mm; }\n"
    "body { font-family: sans-serif; font-size: 10pt; max-width: 186mm; margin: 0 auto; padding: 4px; }\n"
    "table { border-collapse: collapse; width: 100%; table-layout: fixed; margin: 4px 0; }\n"
    "th, td { border: 1px solid #999; padding: 2px 4px; text-align: left; overflow-wrap: anywhere; }\n"
    "th { background: #eee; }\n"
    "svg { max-width: 100%; height: auto; }\n"
    "svg.strip { width: 30mm; }\n"
    ".strip .a { stroke: #bbb; } .strip .b { fill: #d7ecd9; } .strip .l { stroke: #555; }\n"
    ".strip circle { fill: #000; } .strip circle.f { fill: #c62828; }\n"
    ".banner { padding: 6px 10px; font-size: 20pt; font-weight: bold; color: #fff; }\n"
    ".PASS { background: #1a7f37; } .FAIL { background: #c62828; } .other { background: #666; }\n"
    "td.PASS, td.FAIL, td.other { color: #fff; }\n"
    ".cpk-flag { background: #ffe08a; } .cpk-red { background: #c62828; color: #fff; }\n"
    ".sign { border: 1px solid #000; height: 22mm; margin-top: 6mm; padding: 2mm; }\n"
    ".hash { font-family: monospace; overflow-wrap: anywhere; }\n"
    "section.test, section.measurement { break-inside: avoid-page; }\n"
    "tr { break-inside: avoid; }\n"
    "@media print { * { print-color-adjust: exact; -webkit-print-color-adjust: exact; } a { color: inherit; } }\n"
    "</style>\n");

// title is plain text and gets escaped here; body must already be HTML. The three texts go into
// one arg call, which fills the markers in a single pass, so a percent sign and digit in a
// record's text are not taken for a marker.
QString Page(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width\">\n<title>%1</title>\n%2</head>\n"
                          "<body>\n%3</body>\n</html>\n")
        .arg(Html(title), Style, body);
}

// The result serves as a CSS class, so it is one of the two judged names or other; an interrupted
// session gets the grey of other.
QString VerdictClass(const QString& verdict)
{
    return verdict == OutcomeName(TOutcome::Pass) || verdict == OutcomeName(TOutcome::Fail) ? verdict
                                                                                            : QStringLiteral("other");
}

// Cells go in as they are: text from a record must come through Html or OrDash first.
QString Row(const QStringList& cells, bool header = false)
{
    const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
    QString row = QStringLiteral("<tr>");
    for (const QString& cell : cells)
        row += QStringLiteral("<%1>%2</%1>").arg(tag, cell);
    return row + QStringLiteral("</tr>\n");
}

// Returns HTML, already escaped, so the result must not go through Html again.
QString OrDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("—") : Html(text);
}

// True also for a test that passed on a retry: attempts FAIL then PASS with outcome PASS still
// count as failed. The board page's failed section and the line's failing tests both rest on this
// rule.
bool AnyAttemptFailed(const TReportTest& test)
{
    return test.Outcome == OutcomeName(TOutcome::Fail)
        || std::any_of(test.Attempts.begin(), test.Attempts.end(),
                       [](const TReportAttempt& a) { return a.Outcome == OutcomeName(TOutcome::Fail); });
}

QString TestSection(const TReportTest& test)
{
    QString html = QStringLiteral("<section class=\"test\">\n<h3 class=\"test-title\">%1 — <span class=\"outcome\">%2"
                                  "</span></h3>\n")
                       .arg(Html(test.Title), Html(test.Outcome));
    if (test.Attempts.empty())
        html += QStringLiteral("<p>Not run.</p>\n");
    for (size_t a = 0; a < test.Attempts.size(); ++a) {
        const TReportAttempt& attempt = test.Attempts[a];
        html += QStringLiteral("<p class=\"attempt\">Attempt %1 (%2): <b>%3</b>, %4 to %5</p>\n")
                    .arg(a + 1)
                    .arg(attempt.StartedBy == u"test_all" ? QStringLiteral("Test All") : QStringLiteral("single"),
                         Html(attempt.Outcome), OrDash(attempt.Start), OrDash(attempt.End));
        if (attempt.Measurements.empty())
            continue;
        // Style fixes the table layout, so these widths decide the columns whatever the text; the
        // seven add up to 100%.
        html += QStringLiteral("<table class=\"measurements\">\n<colgroup><col style=\"width:26%\"><col "
                               "style=\"width:16%\"><col style=\"width:6%\"><col style=\"width:11%\"><col "
                               "style=\"width:11%\"><col style=\"width:11%\"><col style=\"width:19%\"></colgroup>\n")
            + Row({QStringLiteral("Measurement"), QStringLiteral("Value"), QStringLiteral("Unit"),
                   QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("Outcome"),
                   QStringLiteral("Within limits")},
                  true);
        for (const TReportMeasurement& m : attempt.Measurements) {
            // The outcome is the record's own pass flag, not a fresh comparison with the limits.
            // The name doubles as the cell's class.
            const QString outcome = OutcomeName(m.Pass ? TOutcome::Pass : TOutcome::Fail);
            html += QStringLiteral("<tr class=\"measurement\"><td class=\"name\">%1</td><td>%2</td><td>%3</td>"
                                   "<td>%4</td><td>%5</td><td class=\"%6\">%6</td><td>%7</td></tr>\n")
                        .arg(Html(m.Name), qIsFinite(m.Value) ? Figure(m.Value) : QStringLiteral("unreadable"),
                             Html(m.Unit), Figure(m.Low), Figure(m.High), outcome,
                             StripSvg(m.Value, m.Low, m.High, m.Pass));
        }
        html += QStringLiteral("</table>\n");
    }
    return html + QStringLiteral("</section>\n");
}

// What the line report keeps of a session.
struct TLineSession {
    QString Start;
    QString Serial;
    QString Host;
    QString Model;
    QString Station;
    QString Verdict;
    // Titles of the tests for which AnyAttemptFailed holds, so one that passed on a retry is in
    // here too.
    QStringList Failed;
    // Relative to the output folder, so it serves both as the path to write and as the link in
    // index.html.
    QString Page;
    TYieldTests Tests;
};

// One measurement across the line, its values in time order.
struct TLineMeasurement {
    QString Test;
    QString Name;
    QString Unit;
    double Low = qQNaN();
    double High = qQNaN();
    std::vector<double> Values;
    QString FirstDay;
    QString LastDay;
};

// The run id becomes a file name only in the lower-case UUID form; other ids, such as an empty one
// or one with a slash, get a numbered name. An index of 4 gives boards/session-5.html.
QString PageName(const TReportSession& s, size_t index)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return QStringLiteral("boards/%1.html")
        .arg(uuid.match(s.RunId).hasMatch() ? s.RunId : QStringLiteral("session-%1").arg(index + 1));
}

// A plain write: the site is made again from the records at will, so no page is worth a sync.
bool WriteFile(const QString& path, const QByteArray& bytes, QString& error)
{
    QFile file(path);
    // Flushing here brings out errors that buffered writing would hide until the file closes, such
    // as a full disk. On success error is left as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0 || !file.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

std::vector<TYieldSession> YieldSessions(const std::vector<TLineSession>& sessions)
{
    std::vector<TYieldSession> result;
    result.reserve(sessions.size());
    for (const TLineSession& s : sessions)
        result.push_back({s.Serial, s.Host, s.Start, s.Verdict, s.Tests});
    return result;
}

// Only a pass or a fail counts as a result for the yield; an interrupted attempt, for one, says
// nothing about the board.
bool Judged(const QString& outcome)
{
    return outcome == OutcomeName(TOutcome::Pass) || outcome == OutcomeName(TOutcome::Fail);
}

QString YieldPercent(int part, int whole)
{
    // Percentage may give no number, and a dash then shows that there is none rather than 0%. A
    // value of 94 prints as 94.0%.
    const std::optional<double> p = Percentage(part, whole);
    return p ? QString::number(*p, 'f', 1) + u'%' : QStringLiteral("—");
}

// A test as the yield counts it, the same for the summary and the report.
TYieldTest YieldTest(const TReportTest& test)
{
    // A test that ended without a pass or fail gets an empty final result. Attempts INTERRUPTED,
    // FAIL, PASS with outcome PASS give First FAIL, final PASS and Failed true.
    TYieldTest t{test.Title, {}, Judged(test.Outcome) ? test.Outcome : QString(), false};
    for (const TReportAttempt& a : test.Attempts) {
        if (t.First.isEmpty() && Judged(a.Outcome))
            t.First = a.Outcome;
        t.Failed = t.Failed || a.Outcome == OutcomeName(TOutcome::Fail);
    }
    return t;
}

// 9 of 12 gives 9/12 (75.0%). A whole of 0 is put in words, as it has no percentage.
QString YieldRatio(int part, int whole)
{
    return whole == 0 ? QStringLiteral("none ran")
                      : QStringLiteral("%1/%2 (%3)").arg(part).arg(whole).arg(YieldPercent(part, whole));
}

// Per station or per model: sessions, their verdicts, and the boards' yield by the line's rules.
QString Breakdown(const std::vector<TLineSession>& sessions, const QString& heading,
                  QString (*key)(const TLineSession&))
{
    // The map puts the rows in order of name, and sessions without a name fall under the empty
    // key, shown as a dash. Each group keeps its sessions in the order given.
    std::map<QString, std::vector<TLineSession>> groups;
    for (const TLineSession& s : sessions)
        groups[key(s)].push_back(s);
    QString html = QStringLiteral("<h2>Per %1</h2>\n<table class=\"breakdown\">\n").arg(heading)
        + Row({Html(heading.left(1).toUpper() + heading.mid(1)), QStringLiteral("Sessions"), QStringLiteral("Passed"),
               QStringLiteral("Failed"), QStringLiteral("No verdict"), QStringLiteral("Boards"),
               QStringLiteral("First-pass yield"), QStringLiteral("Final yield")},
              true);
    for (const auto& [name, group] : groups) {
        int passed = 0, failed = 0;
        for (const TLineSession& s : group) {
            passed += s.Verdict == OutcomeName(TOutcome::Pass) ? 1 : 0;
            failed += s.Verdict == OutcomeName(TOutcome::Fail) ? 1 : 0;
        }
        // The yield is worked out within the group alone, so a board tested at two stations counts
        // in both rows and the Boards column can add up to more than the line's total.
        const TDayYield y = LineYield(YieldSessions(group));
        html += Row({OrDash(name), QString::number(group.size()), QString::number(passed), QString::number(failed),
                     QString::number(int(group.size()) - passed - failed), QString::number(y.Boards),
                     YieldPercent(y.FirstPassed, y.Boards), YieldPercent(y.FinalPassed, y.Boards)});
    }
    return html + QStringLiteral("</table>\n");
}

QString MeasurementSection(const TLineMeasurement& m)
{
    const TStatistics s = Statistics(m.Values, m.Low, m.High);
    QString cpk = s.Cpk ? QString::number(*s.Cpk, 'f', 2) : Html(s.CpkWhy);
    QString cpkClass;
    // Red is tested first: a figure under both bounds must get the stronger colour.
    if (s.Cpk && *s.Cpk < CpkRed)
        cpkClass = QStringLiteral(" class=\"cpk-red\"");
    else if (s.Cpk && *s.Cpk < CpkFlag)
        cpkClass = QStringLiteral(" class=\"cpk-flag\"");
    // The histogram's axis covers the values and the finite limits. Values from 4.9 to 5.1 with
    // limits 4.5 and 5.5 span 4.5 to 5.5; padding of 5% on each side makes it 4.45 to 5.55, split
    // into 24 bins.
    double from = s.Min, to = s.Max;
    for (double limit : {m.Low, m.High})
        if (qIsFinite(limit)) {
            from = s.N == 0 ? limit : std::min(from, limit);
            to = s.N == 0 ? limit : std::max(to, limit);
        }
    // A range of no width, as with a single value and no limits, would leave the bins without
    // width. A lone 5 becomes 4 to 6, then 3.9 to 6.1 with the padding.
    if (!(to > from)) {
        from -= 1;
        to += 1;
    }
    const double pad = (to - from) * 0.05;
    from -= pad;
    to += pad;
    // Cells that have no meaning stay blank: mean, minimum and maximum need one value, σ needs
    // two. The ninth marker takes a whole class attribute or nothing, and the tenth is filled by a
    // call of its own.
    return QStringLiteral("<section class=\"measurement\">\n<h3>%1: %2</h3>\n<table class=\"stats\">\n")
               .arg(Html(m.Test), Html(m.Name))
        + Row({QStringLiteral("n"), QStringLiteral("Mean"), QStringLiteral("σ"), QStringLiteral("Min"),
               QStringLiteral("Max"), QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("Unit"),
               QStringLiteral("Cpk")},
              true)
        + QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                         "<td>%8</td><td%9>%10</td></tr>\n</table>\n")
              .arg(QString::number(s.N), s.N ? Figure(s.Mean) : QString(), s.N > 1 ? Figure(s.Sigma) : QString(),
                   s.N ? Figure(s.Min) : QString(), s.N ? Figure(s.Max) : QString(), Figure(m.Low), Figure(m.High),
                   Html(m.Unit), cpkClass)
              .arg(cpk)
        + HistogramSvg(Histogram(m.Values, from, to, 24), from, to, m.Low, m.High, m.Unit)
        + RunChartSvg(m.Values, m.Low, m.High, m.Unit, m.FirstDay, m.LastDay) + QStringLiteral("</section>\n");
}

// Builds index.html from top to bottom: totals, skipped files, yields, failing tests, breakdowns,
// sessions, measurements. It expects sessions in start order, since the table lists them as given.
QString LineReportHtml(const std::vector<TLineSession>& sessions, const std::vector<TLineMeasurement>& measurements,
                       const QStringList& warnings)
{
    const std::vector<TYieldSession> yieldSessions = YieldSessions(sessions);
    const std::vector<TDayYield> days = DailyYield(yieldSessions);
    const TDayYield line = LineYield(yieldSessions);
    QString body = QStringLiteral("<h1>Line report</h1>\n<table class=\"totals\">\n")
        + Row({QStringLiteral("Boards"), QStringLiteral("Sessions"), QStringLiteral("First-pass yield"),
               QStringLiteral("Final yield"), QStringLiteral("Sessions without a verdict")},
              true)
        + Row({QString::number(line.Boards), QString::number(sessions.size()),
               YieldPercent(line.FirstPassed, line.Boards), YieldPercent(line.FinalPassed, line.Boards),
               QString::number(line.Unfinished)})
        + QStringLiteral("</table>\n");
    if (!warnings.isEmpty()) {
        body += QStringLiteral("<h2>Files skipped</h2>\n<ul class=\"skipped\">\n");
        for (const QString& w : warnings)
            body += QStringLiteral("<li>%1</li>\n").arg(Html(w));
        body += QStringLiteral("</ul>\n");
    }
    body += QStringLiteral("<h2>Yield per day</h2>\n<p>A board is its serial, else its host; its first session with a "
                           "verdict gives the first-pass yield, its last the final yield. Sessions without a verdict "
                           "are counted apart, not as failures.</p>\n")
        + YieldSvg(days) + QStringLiteral("<table class=\"days\">\n")
        + Row({QStringLiteral("Day"), QStringLiteral("Boards"), QStringLiteral("First-pass yield"),
               QStringLiteral("Final yield"), QStringLiteral("Without a verdict")},
              true);
    for (const TDayYield& d : days)
        body += Row({Html(d.Day), QString::number(d.Boards), YieldPercent(d.FirstPassed, d.Boards),
                     YieldPercent(d.FinalPassed, d.Boards), QString::number(d.Unfinished)});
    body += QStringLiteral("</table>\n");

    body += QStringLiteral("<h2>Yield per test</h2>\n<p>Per board: the test's first pass in the board's first "
                           "session with a verdict, its final result in the last; not run and not applicable left "
                           "out.</p>\n<table class=\"test-yield\">\n")
        + Row({QStringLiteral("Test"), QStringLiteral("First pass"), QStringLiteral("Final"),
               QStringLiteral("Boards that failed it")},
              true);
    for (const TTestYield& y : TestYields(yieldSessions))
        body += Row({Html(y.Title), YieldRatio(y.FirstPassed, y.FirstRan), YieldRatio(y.FinalPassed, y.FinalRan),
                     QString::number(y.BoardsFailed)});
    body += QStringLiteral("</table>\n");

    // Counts sessions, not attempts: a test that failed three attempts in one session adds 1, as
    // Failed holds its title once.
    std::map<QString, int> failures;
    for (const TLineSession& s : sessions)
        for (const QString& t : s.Failed)
            ++failures[t];
    std::vector<std::pair<QString, int>> pareto(failures.begin(), failures.end());
    // The map gives titles in text order and the stable sort keeps it among equal counts: A 2, B
    // 5, C 2 becomes B, A, C.
    std::stable_sort(pareto.begin(), pareto.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    body += QStringLiteral("<h2>Failing tests</h2>\n");
    body += pareto.empty() ? QStringLiteral("<p>No test failed.</p>\n")
                           : ParetoSvg(pareto, QStringLiteral("sessions in which the test failed"));

    body += Breakdown(sessions, QStringLiteral("station"), [](const TLineSession& s) { return s.Station; });
    body += Breakdown(sessions, QStringLiteral("model"), [](const TLineSession& s) { return s.Model; });

    body += QStringLiteral("<h2>Sessions</h2>\n<table class=\"sessions\">\n")
        + Row({QStringLiteral("Start"), QStringLiteral("Board"), QStringLiteral("Model"), QStringLiteral("Station"),
               QStringLiteral("Verdict"), QStringLiteral("Failed tests")},
              true);
    for (const TLineSession& s : sessions)
        body += QStringLiteral("<tr><td>%1</td><td><a class=\"board\" href=\"%2\">%3</a></td><td>%4</td><td>%5</td>"
                               "<td class=\"%6\">%7</td><td>%8</td></tr>\n")
                    .arg(Html(s.Start), Html(s.Page), OrDash(s.Serial.isEmpty() ? s.Host : s.Serial), OrDash(s.Model),
                         OrDash(s.Station), VerdictClass(s.Verdict), Html(s.Verdict),
                         Html(s.Failed.join(QStringLiteral(", "))));
    body += QStringLiteral("</table>\n<h2>Measurements</h2>\n<p>Every attempt's figure. Cpk is flagged below %1 and "
                           "red below %2.</p>\n")
                .arg(CpkFlag)
                .arg(CpkRed);
    for (const TLineMeasurement& m : measurements)
        body += MeasurementSection(m);
    return Page(QStringLiteral("Line report"), body);
}

} // namespace

// Runs on the reading threads through makePage, so it must work from its argument alone and touch
// no shared state that changes. It also needs the session while Sha256 is still filled:
// ReadEachRecord clears it straight after the page is made.
QString BoardPageHtml(const TReportSession& s)
{
    const QString board = BoardOf(s);
    QString body = QStringLiteral("<div class=\"banner %1\" id=\"verdict\">%2 — %3</div>\n")
                       .arg(VerdictClass(s.Verdict), Html(s.Verdict), OrDash(board));
    body += QStringLiteral("<p><a href=\"../index.html\">Line report</a></p>\n<table class=\"identity\">\n");
    const auto fact = [](const QString& name, const QString& value) {
        return QStringLiteral("<tr><th style=\"width:25%\">%1</th><td>%2</td></tr>\n").arg(name, value);
    };
    // Channels is 0 when the record gives no number, and shows as a dash. With neither software
    // name nor version the joined text is a lone space, which trimming empties so that it shows a
    // dash too.
    body += fact(QStringLiteral("Serial"), OrDash(s.Serial)) + fact(QStringLiteral("Model"), OrDash(s.Model))
        + fact(QStringLiteral("Board host"), OrDash(s.Host))
        + fact(QStringLiteral("Channels"), s.Channels ? QString::number(s.Channels) : QStringLiteral("—"))
        + fact(QStringLiteral("Station"), OrDash(s.Station)) + fact(QStringLiteral("Operator login"), OrDash(s.Login))
        + fact(QStringLiteral("Software"), OrDash((s.Software + u' ' + s.Version).trimmed()))
        + fact(QStringLiteral("Board library"), OrDash(s.Library)) + fact(QStringLiteral("Start"), OrDash(s.Start))
        + fact(QStringLiteral("End"), OrDash(s.End)) + fact(QStringLiteral("Run id"), OrDash(s.RunId))
        + fact(QStringLiteral("Record"), OrDash(s.Shown))
        + fact(QStringLiteral("Record SHA-256"),
               QStringLiteral("<span class=\"hash\">%1</span>").arg(QString::fromLatin1(s.Sha256)))
        + QStringLiteral("</table>\n");
    body += QStringLiteral("<section id=\"failed\">\n<h2>Failed tests</h2>\n");
    bool anyFailed = false;
    for (const TReportTest& t : s.Tests)
        if (AnyAttemptFailed(t)) {
            body += TestSection(t);
            anyFailed = true;
        }
    if (!anyFailed)
        body += QStringLiteral("<p>None.</p>\n");
    body += QStringLiteral("</section>\n<section id=\"all\">\n<h2>All tests</h2>\n");
    for (const TReportTest& t : s.Tests)
        body += TestSection(t);
    body += QStringLiteral("</section>\n<div class=\"sign\">Checked by (name, date, signature):</div>\n");
    return Page(QStringLiteral("%1 %2").arg(board, s.Verdict), body);
}

TReportWritten WriteReportSite(const QString& dir, const TReportFilter& filter, const QString& out)
{
    return WriteReportSite(FolderRecords(dir), filter, out);
}

TReportWritten WriteReportSite(const TRecordSource& source, const TReportFilter& filter, const QString& out)
{
    TReportWritten written;
    if (!QDir().mkpath(out + QStringLiteral("/boards"))) {
        written.Error = QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(out));
        return written;
    }
    // What the line report keeps of a session: each figure as its measurement's number and value,
    // so that ten thousand sessions fit in memory and each record is read once.
    struct TKept {
        TLineSession Line;
        QString LastUpdate;
        std::vector<std::pair<size_t, double>> Values;
    };
    std::map<QString, TKept> byRun;
    // Outlives a replaced copy: the page name first given to a key is reused, so a later copy
    // overwrites the page instead of adding one.
    QHash<QString, QString> pageOf;
    std::vector<TLineMeasurement> measurements;
    // A measurement is its test, name, unit and limits: figures judged against other limits are
    // another population.
    QHash<QString, std::vector<size_t>> measurementIndex;
    // Each board's page is made on the reading threads, then written here once its name is known.
    const auto makePage = [](const TReportSession& s) { return BoardPageHtml(s).toUtf8(); };
    // Called on the thread that called WriteReportSite, so the maps it fills need no lock.
    const auto visit = [&](const TReportSession& s, const QByteArray& html) {
        const QString key = s.RunId.isEmpty() ? s.Shown : s.RunId;
        const auto found = byRun.find(key);
        // After a failed write the remaining records still come by but do nothing, so the first
        // error is the one reported. A copy no later than the one kept is ignored, whatever order
        // the copies arrive in.
        if (!written.Error.isEmpty() || (found != byRun.end() && found->second.LastUpdate >= s.LastUpdate))
            return;
        QString& page = pageOf[key];
        // The key is already in pageOf when its size is taken, so each new key sees a larger size
        // and two numbered names cannot meet.
        if (page.isEmpty())
            page = PageName(s, size_t(pageOf.size()));
        if (!WriteFile(out + u'/' + page, html, written.Error))
            return;
        TKept kept{{s.Start, s.Serial, s.Host, s.Model, s.Station, s.Verdict, {}, page, {}}, s.LastUpdate, {}};
        for (const TReportTest& t : s.Tests) {
            kept.Line.Tests.push_back(YieldTest(t));
            if (AnyAttemptFailed(t))
                kept.Line.Failed << t.Title;
            for (const TReportAttempt& a : t.Attempts)
                for (const TReportMeasurement& m : a.Measurements) {
                    // By test and name, then the few populations under it: no key is spelt out
                    // per figure.
                    std::vector<size_t>& candidates = measurementIndex[t.Title + u'\x1f' + m.Name];
                    const auto same = [&m](const TLineMeasurement& l) {
                        // NaN does not equal itself; without the second test each figure lacking a
                        // limit would open a population of its own. Limits 4.5 and NaN match 4.5
                        // and NaN, but not 4.5 and 5.5.
                        const auto limit = [](double a, double b) { return a == b || (qIsNaN(a) && qIsNaN(b)); };
                        return l.Unit == m.Unit && limit(l.Low, m.Low) && limit(l.High, m.High);
                    };
                    auto index = std::find_if(candidates.begin(), candidates.end(),
                                              [&](size_t i) { return same(measurements[i]); });
                    if (index == candidates.end()) {
                        // Positions are stored, not pointers, because measurements grows and may
                        // move its elements. The position taken is the size before the push that
                        // follows, so the two lines must stay in this order.
                        index = candidates.insert(candidates.end(), measurements.size());
                        measurements.push_back({t.Title, m.Name, m.Unit, m.Low, m.High, {}, {}, {}});
                    }
                    // The figure waits with its session: a copy that is replaced takes its figures
                    // along, so none is counted twice.
                    kept.Values.emplace_back(*index, m.Value);
                }
        }
        byRun[key] = std::move(kept);
    };
    QString readError;
    // A write error came first and keeps its place; the source's error is taken only when there is
    // none.
    if (!ReadEachRecord(source, filter, written.Warnings, visit, makePage, readError) && written.Error.isEmpty())
        written.Error = readError;
    if (!written.Error.isEmpty())
        return written;
    std::vector<TKept*> order;
    for (auto& [key, kept] : byRun)
        order.push_back(&kept);
    std::stable_sort(order.begin(), order.end(), [](const TKept* a, const TKept* b) {
        return std::tie(a->Line.Start, a->Line.Page) < std::tie(b->Line.Start, b->Line.Page);
    });
    std::vector<TLineSession> sessions;
    // Walking the sessions by start puts each measurement's values in time order; FirstDay comes
    // from the first session that adds a value and LastDay from the last.
    for (TKept* kept : order) {
        const QString day = kept->Line.Start.left(10);
        for (const auto& [index, value] : kept->Values) {
            TLineMeasurement& m = measurements[index];
            // Must be tested before the push below, or FirstDay would stay empty.
            if (m.Values.empty())
                m.FirstDay = day;
            m.LastDay = day;
            m.Values.push_back(value);
        }
        kept->Values = {};
        written.BoardPages << kept->Line.Page;
        sessions.push_back(std::move(kept->Line));
    }
    // The return value is not needed: a failure leaves its text in written.Error, which the caller
    // gets.
    WriteFile(out + QStringLiteral("/index.html"), LineReportHtml(sessions, measurements, written.Warnings).toUtf8(),
              written.Error);
    return written;
}
