// The host-name grammar: what each documented option sets, and that anything else is refused.
#include "SimHostName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace KorvexSim;

namespace {

// Each case parses one host name and inspects the resulting configuration. Together they cover the
// four profiles, the defaults, repeated options and the number formats.
TEST(HostName, OptionsSetWhatTheySay)
{
    // The check is a function rather than an expected value because each case looks at different
    // fields.
    struct TCase {
        const char* Host;
        std::function<void(const TSimHostConfig&)> Check;
    };
    const std::vector<TCase> cases{
        {"sim-64",
         [](const TSimHostConfig& c) {
             // A bare profile name shows the defaults: no option has touched the fields checked
             // below.
             EXPECT_EQ(c.Profile->ChannelCount, 64u);
             EXPECT_TRUE(c.Profile->HasDacs);
             EXPECT_FALSE(c.PullDown);
             EXPECT_EQ(c.DacRangeCode, RangeBip10V);
             EXPECT_EQ(c.JigPin, TSimJigPin::Auto);
             // Latency and the call limit are optional, so "not given" stays distinct from a given
             // 0.
             EXPECT_FALSE(c.LatencyMs.has_value());
             EXPECT_FALSE(c.Faults.DeadAfterCalls.has_value());
         }},
        {"sim-128", [](const TSimHostConfig& c) { EXPECT_TRUE(c.Profile->Mux32); }},
        {"sim-16", [](const TSimHostConfig& c) { EXPECT_EQ(c.Profile->FeatureByte, 0x30); }},
        {"sim-64nd", [](const TSimHostConfig& c) { EXPECT_FALSE(c.Profile->HasDacs); }},
        {"SIM-64/PullDown",
         [](const TSimHostConfig& c) {
             EXPECT_TRUE(c.PullDown);
             // Name keeps the options as well as the profile.
             EXPECT_EQ(c.Name, "sim-64/pulldown") << "lower-cased: it seeds the noise";
         }},
        {"sim-64/dio-stuck1:11",
         [](const TSimHostConfig& c) {
             EXPECT_EQ(c.Faults.DioStuckMask, 0x0800);
             EXPECT_EQ(c.Faults.DioStuckLevels, 0x0800);
         }},
        {"sim-64/dio-stuck1:3/dio-stuck0:3",
         [](const TSimHostConfig& c) {
             // The line stays in the mask, since both options stick it; only its level changes.
             EXPECT_EQ(c.Faults.DioStuckMask, 0x0008);
             EXPECT_EQ(c.Faults.DioStuckLevels, 0x0000) << "the later option wins";
         }},
        {"sim-64/no-pull:15/udio-no-pull:7/udio-stuck0:1",
         [](const TSimHostConfig& c) {
             // The highest line and the highest user bit: 1 << 15 = 0x8000 and 1 << 7 = 0x80.
             EXPECT_EQ(c.Faults.DioNoPullMask, 0x8000);
             EXPECT_EQ(c.Faults.UserNoPullMask, 0x80);
             EXPECT_EQ(c.Faults.UserStuckMask, 0x02);
             // Stuck low shows as a mask bit with a clear level bit.
             EXPECT_EQ(c.Faults.UserStuckLevels, 0x00);
         }},
        {"sim-64/fail:ADC_Reset=7",
         [](const TSimHostConfig& c) {
             EXPECT_EQ(c.Faults.FailStatus[static_cast<size_t>(TSimFunction::ADC_Reset)], 7u);
             // A function that wasn't named must hold no status at all, which shows that the index
             // reached the right entry.
             EXPECT_FALSE(c.Faults.FailStatus[static_cast<size_t>(TSimFunction::ADC_SetRange)].has_value());
         }},
        {"sim-16/fail:dio_readall=0xFFFFFFFF/fail:Disconnect=4294967295",
         [](const TSimHostConfig& c) {
             // Covers a name in lower case and the largest status, written once in hexadecimal and
             // once in decimal. Two fail options for different functions both stay in force.
             EXPECT_EQ(c.Faults.FailStatus[static_cast<size_t>(TSimFunction::DIO_ReadAll)], 0xFFFFFFFFu);
             EXPECT_EQ(c.Faults.FailStatus[static_cast<size_t>(TSimFunction::Disconnect)], 0xFFFFFFFFu);
         }},
        {"sim-64/dead-after:100", [](const TSimHostConfig& c) { EXPECT_EQ(c.Faults.DeadAfterCalls, 100u); }},
        {"sim-64/latency-ms:5", [](const TSimHostConfig& c) { EXPECT_EQ(c.LatencyMs, 5u); }},
        {"sim-64/jig:plus10", [](const TSimHostConfig& c) { EXPECT_EQ(c.JigPin, TSimJigPin::Plus10); }},
        {"sim-64/jig:minus10/jig:ground", [](const TSimHostConfig& c) { EXPECT_EQ(c.JigPin, TSimJigPin::Ground); }},
        {"sim-16/dac-range:0-5", [](const TSimHostConfig& c) { EXPECT_EQ(c.DacRangeCode, RangeUni5V); }},
        {"sim-64/dac-range:none", [](const TSimHostConfig& c) { EXPECT_EQ(c.DacRangeCode, 0u); }},
        {"sim-64/dac-gain:2=-8/dac-dead:3",
         [](const TSimHostConfig& c) {
             EXPECT_EQ(c.Faults.DacGainPercent[2], -8.0);
             // Only DAC 2 was given a gain; its neighbour must stay unset rather than become 0.
             EXPECT_FALSE(c.Faults.DacGainPercent[1].has_value());
             EXPECT_EQ(c.Faults.DacDeadMask, 0x08);
         }},
        {"sim-128/ref:0.85/gnd:+0.02/adc-gain:-3.5/adc-offset:0.01",
         [](const TSimHostConfig& c) {
             // Exact comparison works for decimals such as 0.85, because from_chars and the
             // literal both round to the nearest double.
             EXPECT_EQ(c.Faults.RefVolts, 0.85);
             // The leading plus in the host name is accepted and dropped.
             EXPECT_EQ(c.Faults.GndVolts, 0.02);
             EXPECT_EQ(c.Faults.AdcGainPercent, -3.5);
             EXPECT_EQ(c.Faults.AdcOffsetVolts, 0.01);
         }},
        {"sim-16/ain-offset:15=-0.5",
         [](const TSimHostConfig& c) { EXPECT_EQ(c.Faults.InputOffsetVolts.at(15), -0.5); }},
    };
    for (const TCase& test : cases) {
        // Adds the host name to any failure reported from inside the check, which otherwise
        // wouldn't show which case it was.
        SCOPED_TRACE(test.Host);
        const auto config = ParseHostName(test.Host);
        // Must be fatal, since the next line dereferences config. It ends the whole test, so later
        // cases don't run after a refused name.
        ASSERT_TRUE(config.has_value());
        test.Check(*config);
    }
}

// One refusal is enough to lose the whole configuration, so each name has a single mistake in an
// otherwise valid form. They run from the profile, through stray slashes and missing or stray
// values, to values out of range.
TEST(HostName, UnknownOrMalformedNamesAreRefused)
{
    // The size must match the list. With too few names the array would be filled up with null
    // pointers, which can't be turned into a string_view.
    const std::array<const char*, 34> hosts{
        "",
        "sim",
        "sim-32",
        "sim-64 ",
        " sim-64",
        "sim-64/",
        "sim-64//pulldown",
        "sim-64/pulldown:1",
        "sim-64/pullup",
        "sim-64/jig",
        "sim-64/jig:sideways",
        "sim-64/dio-stuck1:16",
        "sim-64/dio-stuck1:-1",
        "sim-64/dio-stuck1:",
        "sim-64/dio-stuck2:3",
        "sim-64/udio-stuck0:8",
        "sim-64/fail:ADC_Reset=0",
        "sim-64/fail:ADC_Reset=4294967296",
        "sim-64/fail:ADC_Reset",
        "sim-64/fail:NoSuchCall=7",
        "sim-64/fail:ConnectA=7",
        "sim-64/fail:ScanForDevicesA=7",
        "sim-64nd/dac-dead:0", // no DACs on that profile
        "sim-128/dac-gain:0=5",
        "sim-16/ain-offset:16=0.5", // 16 channels: 0-15
        "sim-64/ain-offset:3",
        "sim-64/ref:abc",
        "sim-64/ref:3",
        "sim-64/gnd:1e-3",
        "sim-64/latency-ms:10001",
        "sim-64/dac-range:pm7",
        "sim-64/dac-gain:4=1",
        "sim-64/dead-after:x",
        "sim-64/dead-after:100/",
    };
    // A non-fatal check, so each wrongly accepted name is reported in one run.
    for (const char* host : hosts)
        EXPECT_FALSE(ParseHostName(host).has_value()) << host;
}

// Each value is taken up to its limit and refused just past it, so that a wrong limit
// shows here.
TEST(HostName, ValuesAreTakenUpToTheirLimits)
{
    // Only acceptance is compared here; what an accepted value sets is covered by
    // OptionsSetWhatTheySay.
    struct TCase {
        const char* Host;
        bool Accepted;
    };
    // Many limits appear as a pair around the edge, such as channel 63 accepted and 64 refused on
    // a 64-channel board. The rest check hexadecimal, empty halves and missing values.
    const std::vector<TCase> cases{
        {"sim-64/dio-stuck0:15", true},
        {"sim-64/no-pull:16", false},
        {"sim-64/no-pull:0xf", true},
        {"sim-64/udio-stuck1:7", true},
        {"sim-64/udio-no-pull:8", false},
        {"sim-64/ref:-2", true},
        {"sim-64/gnd:2.01", false},
        {"sim-64/adc-offset:-1", true},
        {"sim-64/adc-offset:1.5", false}, // a tighter limit than the internal sources'
        {"sim-64/adc-gain:-50", true},
        {"sim-64/adc-gain:50.1", false},
        {"sim-64/ain-offset:63=20", true},
        {"sim-64/ain-offset:63=-20.5", false},
        {"sim-64/ain-offset:64=0", false},
        {"sim-128/ain-offset:127=-20", true},
        {"sim-64/ain-offset:=1", false},
        {"sim-16/dac-dead:3", true},
        {"sim-16/dac-dead:4", false},
        {"sim-64/dac-gain:0=50", true},
        {"sim-64/dac-gain:0=51", false},
        {"sim-64/dac-gain:0", false},
        {"sim-64nd/dac-range:pm10", false},
        {"sim-64/dac-range:0-10", true},
        {"sim-64/jig:auto", true},
        {"sim-64/fail:DAC_Enable=1", true},
        {"sim-64/fail:DAC_Enable=", false},
        {"sim-64/latency-ms:0", true},
        {"sim-64/latency-ms:10000", true},
        {"sim-64/dead-after:4294967295", true},
        {"sim-64/dead-after:4294967296", false},
        {"sim-64/ref", false},
        {"sim-64/dac-dead", false},
        {"sim-64/latency-ms", false},
    };
    for (const TCase& test : cases)
        EXPECT_EQ(ParseHostName(test.Host).has_value(), test.Accepted) << test.Host;
}

// The option names of one table of README.md: the backticked names in the first column of the
// table under the line that starts with `heading`, without their values ("`dio-stuck0:N`,
// `dio-stuck1:N`" gives dio-stuck0 and dio-stuck1). Empty when there is no such table.
std::vector<std::string> ReadmeTableNames(const std::vector<std::string>& lines, const std::string& heading)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that doesn't scan the line.
    const auto startsWith = [](const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; };
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, heading); });
    if (line == lines.end())
        return {};
    // Skips blank lines between heading and table. If the next text isn't a table row, the loop
    // below doesn't run and the result is empty.
    line = std::find_if(line + 1, lines.end(), [](const std::string& l) { return !l.empty(); });
    std::vector<std::string> names;
    // The table ends at the first line that doesn't start with a bar.
    for (int row = 0; line != lines.end() && startsWith(*line, "|"); ++line, ++row) {
        if (row < 2)
            continue; // the column titles and the rule under them
        // The text between the first two bars. In "| `ref:V` | volts |" the second bar is at 10,
        // so 9 characters are taken from position 1, giving " `ref:V` ".
        const std::string cell = line->substr(1, line->find('|', 1) - 1);
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
            const size_t close = cell.find('`', open + 1);
            // A backtick without a partner ends the search in this row.
            if (close == std::string::npos)
                break;
            const std::string option = cell.substr(open + 1, close - open - 1);
            // Without a colon, find gives npos and the whole text is the name, as for an option
            // that takes no value.
            names.push_back(option.substr(0, option.find(':')));
            // Moves past the closing backtick. Otherwise it would be taken as the next opening
            // one, and the text between two names would be read as a name.
            open = close;
        }
    }
    return names;
}

// Compares names in both directions: an option missing from README.md fails, and so does a
// documented one that the parser doesn't know.
TEST(HostName, OptionTableHasExactlyTheOptionsTheReadmeLists)
{
    std::ifstream readme(KORVEXSIM_README);
    // KORVEXSIM_README is a path that the build has to define; without the file there is nothing
    // to compare.
    ASSERT_TRUE(readme) << "cannot read " << KORVEXSIM_README;
    std::vector<std::string> lines;
    for (std::string line; std::getline(readme, line);)
        lines.push_back(line);

    std::vector<std::string> documented;
    for (const char* heading : {"Board variant and test options", "Faults"}) {
        const std::vector<std::string> names = ReadmeTableNames(lines, heading);
        // Tells a missing or renamed heading apart from a real difference in the names.
        EXPECT_FALSE(names.empty()) << "no option table under \"" << heading << "\"";
        documented.insert(documented.end(), names.begin(), names.end());
    }
    std::vector<std::string> known;
    for (const std::string_view name : HostOptionNames())
        known.emplace_back(name);
    // Order doesn't matter, so both lists are sorted. Duplicates are kept, so a name documented
    // twice also fails.
    std::sort(documented.begin(), documented.end());
    std::sort(known.begin(), known.end());
    EXPECT_EQ(known, documented) << "the option table, then README.md's";
}

} // namespace
