#include "JsonSchemaCheck.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

const QSet<QString>& KnownKeywords()
{
    static const QSet<QString> known{
        QStringLiteral("$schema"),    QStringLiteral("$id"),      QStringLiteral("$defs"),
        QStringLiteral("$ref"),       QStringLiteral("title"),    QStringLiteral("description"),
        QStringLiteral("type"),       QStringLiteral("enum"),     QStringLiteral("const"),
        QStringLiteral("properties"), QStringLiteral("required"), QStringLiteral("additionalProperties"),
        QStringLiteral("items"),      QStringLiteral("minimum"),  QStringLiteral("minLength"),
        QStringLiteral("pattern")};
    return known;
}

const QSet<QString>& KnownTypes()
{
    static const QSet<QString> types{QStringLiteral("object"), QStringLiteral("array"),   QStringLiteral("string"),
                                     QStringLiteral("number"), QStringLiteral("integer"), QStringLiteral("boolean"),
                                     QStringLiteral("null")};
    return types;
}

QString Shown(const QJsonValue& v)
{
    const QByteArray text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QString Place(const QString& at)
{
    return at.isEmpty() ? QStringLiteral("(document)") : at;
}

// Every schema object inside schema, each checked for keywords and shapes this check knows.
void CheckSchema(const QJsonValue& schema, const QString& where, QStringList& faults)
{
    if (schema.isBool())
        return;
    if (!schema.isObject()) {
        faults << QStringLiteral("schema %1: not a schema").arg(Place(where));
        return;
    }
    const QJsonObject s = schema.toObject();
    for (auto it = s.begin(); it != s.end(); ++it) {
        const QString& key = it.key();
        if (!KnownKeywords().contains(key))
            faults << QStringLiteral("schema %1: unknown keyword '%2'").arg(Place(where), key);
    }
    if (s.contains(QStringLiteral("type"))) {
        const QJsonValue type = s.value(QStringLiteral("type"));
        const QJsonArray types = type.isArray() ? type.toArray() : QJsonArray{type};
        for (const QJsonValue& t : types)
            if (!KnownTypes().contains(t.toString()))
                faults << QStringLiteral("schema %1: unknown type %2").arg(Place(where), Shown(t));
    }
    for (const QString& map : {QStringLiteral("properties"), QStringLiteral("$defs")}) {
        const QJsonObject children = s.value(map).toObject();
        for (auto it = children.begin(); it != children.end(); ++it)
            CheckSchema(it.value(), where + u'/' + map + u'/' + it.key(), faults);
    }
    for (const QString& one : {QStringLiteral("items"), QStringLiteral("additionalProperties")})
        if (s.contains(one))
            CheckSchema(s.value(one), where + u'/' + one, faults);
    if (s.contains(QStringLiteral("pattern"))
        && !QRegularExpression(s.value(QStringLiteral("pattern")).toString()).isValid())
        faults << QStringLiteral("schema %1: the pattern does not compile").arg(Place(where));
    if (s.contains(QStringLiteral("$ref")) && !s.value(QStringLiteral("$ref")).toString().startsWith(u"#/"))
        faults << QStringLiteral("schema %1: only references within the schema are followed").arg(Place(where));
}

bool IsInteger(const QJsonValue& v)
{
    return v.isDouble() && std::isfinite(v.toDouble()) && std::floor(v.toDouble()) == v.toDouble();
}

bool HasType(const QJsonValue& v, const QString& type)
{
    if (type == u"object")
        return v.isObject();
    if (type == u"array")
        return v.isArray();
    if (type == u"string")
        return v.isString();
    if (type == u"number")
        return v.isDouble();
    if (type == u"integer")
        return IsInteger(v);
    if (type == u"boolean")
        return v.isBool();
    return type == u"null" && v.isNull();
}

class TChecker {
public:
    explicit TChecker(const QJsonObject& root) : FRoot(root) { }

    void Check(const QJsonValue& schema, const QJsonValue& v, const QString& at, int depth = 0)
    {
        if (schema.isBool()) {
            if (!schema.toBool())
                Faults << QStringLiteral("%1: not allowed").arg(Place(at));
            return;
        }
        const QJsonObject s = schema.toObject();
        if (s.contains(QStringLiteral("$ref")))
            CheckRef(s.value(QStringLiteral("$ref")).toString(), v, at, depth);
        if (s.contains(QStringLiteral("type")))
            CheckType(s.value(QStringLiteral("type")), v, at);
        if (s.contains(QStringLiteral("enum")) && !s.value(QStringLiteral("enum")).toArray().contains(v))
            Faults << QStringLiteral("%1: %2 is none of %3")
                          .arg(Place(at), Shown(v), Shown(s.value(QStringLiteral("enum"))));
        if (s.contains(QStringLiteral("const")) && s.value(QStringLiteral("const")) != v)
            Faults
                << QStringLiteral("%1: %2 is not %3").arg(Place(at), Shown(v), Shown(s.value(QStringLiteral("const"))));
        if (v.isDouble() && s.contains(QStringLiteral("minimum"))
            && v.toDouble() < s.value(QStringLiteral("minimum")).toDouble())
            Faults << QStringLiteral("%1: %2 is below the minimum").arg(Place(at), Shown(v));
        if (v.isString())
            CheckString(s, v.toString(), at);
        if (v.isObject())
            CheckObject(s, v.toObject(), at, depth);
        if (v.isArray() && s.contains(QStringLiteral("items"))) {
            const QJsonArray items = v.toArray();
            for (qsizetype i = 0; i < items.size(); ++i)
                Check(s.value(QStringLiteral("items")), items[i], at + u'/' + QString::number(i), depth);
        }
    }

    QStringList Faults;

private:
    void CheckRef(const QString& ref, const QJsonValue& v, const QString& at, int depth)
    {
        // A schema that refers to itself without end would never finish.
        if (depth > 64) {
            Faults << QStringLiteral("schema %1: references nest too deep").arg(ref);
            return;
        }
        QJsonValue target = FRoot;
        for (const QString& step : ref.mid(2).split(u'/')) {
            QString name = step;
            name.replace(QStringLiteral("~1"), QStringLiteral("/")).replace(QStringLiteral("~0"), QStringLiteral("~"));
            if (!target.isObject() || !target.toObject().contains(name)) {
                Faults << QStringLiteral("schema: %1 leads nowhere").arg(ref);
                return;
            }
            target = target.toObject().value(name);
        }
        Check(target, v, at, depth + 1);
    }

    void CheckType(const QJsonValue& type, const QJsonValue& v, const QString& at)
    {
        const QJsonArray types = type.isArray() ? type.toArray() : QJsonArray{type};
        for (const QJsonValue& t : types)
            if (HasType(v, t.toString()))
                return;
        Faults << QStringLiteral("%1: %2 is not of type %3").arg(Place(at), Shown(v), Shown(type));
    }

    void CheckString(const QJsonObject& s, const QString& text, const QString& at)
    {
        if (s.contains(QStringLiteral("minLength")) && text.size() < s.value(QStringLiteral("minLength")).toInteger())
            Faults << QStringLiteral("%1: shorter than %2")
                          .arg(Place(at))
                          .arg(s.value(QStringLiteral("minLength")).toInteger());
        if (s.contains(QStringLiteral("pattern"))) {
            const QRegularExpression pattern(s.value(QStringLiteral("pattern")).toString());
            if (!pattern.match(text).hasMatch())
                Faults << QStringLiteral("%1: %2 does not match %3").arg(Place(at), Shown(text), pattern.pattern());
        }
    }

    void CheckObject(const QJsonObject& s, const QJsonObject& o, const QString& at, int depth)
    {
        for (const QJsonValue& name : s.value(QStringLiteral("required")).toArray())
            if (!o.contains(name.toString()))
                Faults << QStringLiteral("%1: lacks '%2'").arg(Place(at), name.toString());
        const QJsonObject properties = s.value(QStringLiteral("properties")).toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString place = at + u'/' + it.key();
            if (properties.contains(it.key()))
                Check(properties.value(it.key()), it.value(), place, depth);
            else if (s.contains(QStringLiteral("additionalProperties")))
                Check(s.value(QStringLiteral("additionalProperties")), it.value(), place, depth);
        }
    }

    QJsonObject FRoot;
};

} // namespace

QStringList JsonSchemaFaults(const QJsonObject& schema, const QJsonValue& document)
{
    QStringList faults;
    CheckSchema(schema, QString(), faults);
    if (!faults.isEmpty())
        return faults;
    TChecker checker(schema);
    checker.Check(schema, document, QString());
    return checker.Faults;
}

QJsonObject ReadJsonSchema(const QString& file, QString* error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(file, f.errorString());
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(f.readAll(), &parse);
    if (!document.isObject()) {
        *error = QStringLiteral("%1: %2").arg(file, parse.errorString());
        return {};
    }
    return document.object();
}
