// The compiled schema's nodes, shared by the check of a parsed document and the check of a
// document on a tape. Private to the schema check.
#pragma once

#include "JsonSchemaCheck.h"
#include "JsonTape.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <optional>
#include <vector>

enum : unsigned {
    TypeObject = 1,
    TypeArray = 2,
    TypeString = 4,
    TypeNumber = 8,
    TypeInteger = 16,
    TypeBoolean = 32,
    TypeNull = 64,
};

// A value of enum or const as a tape writes it: a token of this kind with these bytes (a string's
// text as UTF-8, a whole number's digits) is that value and no other.
struct TJsonLiteral {
    TJsonTape::TKind Kind = TJsonTape::TKind::Null;
    QByteArray Bytes;

    bool operator==(const TJsonLiteral&) const = default;
};

// One schema object, its keywords read once: a record of hundreds of values is checked against
// it without looking a keyword up, or compiling a pattern, for each value.
struct TJsonSchema::TNode {
    bool IsBool = false;
    bool Allowed = true; // a boolean schema's value
    bool HasRef = false;
    QString RefText;
    const TNode* Ref = nullptr; // null with HasRef: the reference leads nowhere
    bool HasTypes = false;
    unsigned Types = 0;
    QJsonValue TypeValue;
    bool HasEnum = false;
    QJsonArray Enum;
    QJsonValue EnumValue;
    bool HasConst = false;
    QJsonValue Const;
    bool HasMinimum = false;
    double Minimum = 0;
    bool HasMinLength = false;
    qint64 MinLength = 0;
    bool HasPattern = false;
    QRegularExpression Pattern;
    QStringList Required;
    QHash<QString, const TNode*> Properties;
    const TNode* Additional = nullptr;
    const TNode* Items = nullptr;

    // For the tape: the same keywords in bytes. A value of enum or const that a tape cannot name
    // (a fraction, an object) has no literal: no token is taken for it.
    std::vector<TJsonLiteral> EnumLiterals;
    std::optional<TJsonLiteral> ConstLiteral;
    std::vector<std::pair<QByteArray, const TNode*>> PropertyBytes;
    std::vector<int> RequiredProperty; // per Required: its place in PropertyBytes, -1 when none
    std::vector<QByteArray> RequiredBytes;
};

// value as a tape's literal, when a token can be it.
std::optional<TJsonLiteral> JsonLiteral(const QJsonValue& value);
