/*
 * Runs a table of schema and document pairs through JsonSchemaFaults and looks at the first fault
 * that comes back. Both sides of a case are JSON text, parsed by Object and Value inside the test
 * body. The table mixes documents that conform, documents that break one keyword, and schemas that
 * must be refused whatever document they meet.
 */
#include "records/JsonSchemaCheck.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TSchemaCase {
    const char* Name;
    const char* Schema;
    const char* Document;
    const char* Fault; // a part of the first fault; nullptr: the document conforms
};

// GoogleTest finds this through the argument's type and prints the name in place of the struct's
// raw bytes.
void PrintTo(const TSchemaCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Broken text, or a top value that is no object, comes back as an empty object, which the test's
// first assertion turns into a failure.
QJsonObject Object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

QJsonValue Value(const char* json)
{
    // Wrapped so that a bare scalar parses as well.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

class JsonSchemaCheck : public testing::TestWithParam<TSchemaCase> { };

TEST_P(JsonSchemaCheck, JudgesTheDocument)
{
    const TSchemaCase& c = GetParam();
    ASSERT_FALSE(Object(c.Schema).isEmpty()) << "the case's schema does not parse";
    const QStringList faults = JsonSchemaFaults(Object(c.Schema), Value(c.Document));
    if (c.Fault == nullptr) {
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    } else {
        // Ends the test on an empty list, since front() needs at least one element.
        ASSERT_FALSE(faults.isEmpty());
        // Matched as a substring of the first fault alone, so the order in which faults are
        // reported matters.
        EXPECT_TRUE(faults.front().contains(QLatin1String(c.Fault))) << faults.join(u'\n').toStdString();
    }
}

// Of {"a": 1, "b": "x"} only b is at fault: its one character is below minLength 2, while a null
// there passes.
constexpr char Strict[] = R"({"type": "object", "additionalProperties": false, "required": ["a"],
    "properties": {"a": {"type": "integer", "minimum": 0}, "b": {"type": ["string", "null"], "minLength": 2}}})";
// In ["PASS", "pass"] item 1 differs in case alone, hence the /1 in the expected fault.
constexpr char Refs[] = R"({"$defs": {"outcome": {"enum": ["PASS", "FAIL"]}},
    "type": "array", "items": {"$ref": "#/$defs/outcome"}})";
// "12:345" begins with a match and would pass without the closing $; null is no text, so the
// pattern does not apply to it.
constexpr char Time[] = R"({"type": ["string", "null"], "pattern": "^[0-9]{2}:[0-9]{2}$"})";

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonSchemaCheck,
    testing::Values(
        TSchemaCase{"StrictObjectConforms", Strict, R"({"a": 3, "b": "xy"})", nullptr},
        TSchemaCase{"NullWhereTheTypeAllowsIt", Strict, R"({"a": 0, "b": null})", nullptr},
        TSchemaCase{"MissingRequired", Strict, R"({"b": "xy"})", "lacks 'a'"},
        TSchemaCase{"UnexpectedProperty", Strict, R"({"a": 1, "c": 1})", "/c: not allowed"},
        TSchemaCase{"FractionIsNoInteger", Strict, R"({"a": 1.5})", "/a: 1.5 is not of type \"integer\""},
        TSchemaCase{"BelowMinimum", Strict, R"({"a": -1})", "/a: -1 is below the minimum"},
        TSchemaCase{"TooShort", Strict, R"({"a": 1, "b": "x"})", "/b: shorter than 2"},
        TSchemaCase{"WrongTypeInUnion", Strict, R"({"a": 1, "b": true})", "/b: true is not of type"},
        TSchemaCase{"NotAnObject", Strict, R"([1])", "(document): [1] is not of type \"object\""},
        TSchemaCase{"EnumThroughRefConforms", Refs, R"(["PASS", "FAIL"])", nullptr},
        TSchemaCase{"EnumThroughRefRefuses", Refs, R"(["PASS", "pass"])", "/1: \"pass\" is none of"},
        TSchemaCase{"ConstRefuses", R"({"const": "korvextest-record"})", R"("other")", "is not \"korvextest-record\""},
        TSchemaCase{"ConstInteger", R"({"const": 1})", R"(1)", nullptr},
        TSchemaCase{"PatternConforms", Time, R"("12:34")", nullptr},
        TSchemaCase{"PatternIsAnchored", Time, R"("12:345")", "does not match"},
        TSchemaCase{"PatternLeavesNullAlone", Time, R"(null)", nullptr},
        // A keyword the check does not know must refuse, however harmless the document.
        TSchemaCase{"UnknownKeywordRefused", R"({"type": "string", "maxLength": 3})", R"("ab")",
                    "schema (document): unknown keyword 'maxLength'"},
        TSchemaCase{"UnknownKeywordDeepRefused", R"({"$defs": {"x": {"oneOf": []}}, "type": "null"})", R"(null)",
                    "schema /$defs/x: unknown keyword 'oneOf'"},
        TSchemaCase{"UnknownTypeRefused", R"({"type": "int"})", R"(1)", "unknown type \"int\""},
        TSchemaCase{"DanglingRefRefused", R"({"$ref": "#/$defs/none"})", R"(1)", "#/$defs/none leads nowhere"},
        TSchemaCase{"ForeignRefRefused", R"({"$ref": "other.json#/x"})", R"(1)", "only references within"}),
    [](const testing::TestParamInfo<TSchemaCase>& info) { return std::string(info.param.Name); });

} // namespace
