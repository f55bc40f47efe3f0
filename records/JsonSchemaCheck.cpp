/*
 * Validates JSON documents in two stages. The TJsonSchema constructor first walks the raw schema
 * for faults and, only if there are none, compiles it into nodes that point at one another. Faults
 * then walks the document and those nodes together through a TChecker, adding a line for each
 * mismatch instead of stopping at the first. The compiled state is held as const and each call has
 * its own checker, so one check leaves nothing behind for the next. Compiling also prepares UTF-8
 * names and literals for comparison with a tape.
 */
#include "JsonSchemaCheck.h"

#include "JsonSchemaNode.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A key outside this set becomes a schema fault, and a schema with a fault is not compiled. A
// keyword added here also needs handling in Compile and TChecker if it constrains anything, or it
// would be accepted without effect.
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

// QJsonDocument takes only an object or an array at the top, so the value is wrapped in an array
// and the two brackets are cut off again. The string abc becomes ["abc"] and then "abc", quotes
// kept.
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
        // A single type name and a list of names are treated alike from here on. An entry that is
        // not a string reads as an empty name and is reported as unknown.
        const QJsonArray types = type.isArray() ? type.toArray() : QJsonArray{type};
        for (const QJsonValue& t : types)
            if (!KnownTypes().contains(t.toString()))
                faults << QStringLiteral("schema %1: unknown type %2").arg(Place(where), Shown(t));
    }
    // The keys of these two maps are free names, not keywords, so only their values are checked as
    // schemas. A property may therefore be called anything without raising an unknown-keyword
    // fault.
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

// Goes by the value, not by how it is stored: 3.0 counts as an integer, 3.5 does not. Infinity
// equals its own floor, hence the isfinite test.
bool IsInteger(const QJsonValue& v)
{
    return v.isDouble() && std::isfinite(v.toDouble()) && std::floor(v.toDouble()) == v.toDouble();
}

// Gives 0 for a name not in the table. CheckSchema has refused such names before anything is
// compiled.
unsigned TypeBit(const QString& type)
{
    static const QHash<QString, unsigned> bits{
        {QStringLiteral("object"), TypeObject},   {QStringLiteral("array"), TypeArray},
        {QStringLiteral("string"), TypeString},   {QStringLiteral("number"), TypeNumber},
        {QStringLiteral("integer"), TypeInteger}, {QStringLiteral("boolean"), TypeBoolean},
        {QStringLiteral("null"), TypeNull}};
    return bits.value(type);
}

// One matching bit is enough. A type of ["string", "null"] sets two bits, and a null passes on the
// second; a whole number passes for either number or integer.
bool HasType(const QJsonValue& v, unsigned types)
{
    return ((types & TypeObject) && v.isObject()) || ((types & TypeArray) && v.isArray())
        || ((types & TypeString) && v.isString()) || ((types & TypeNumber) && v.isDouble())
        || ((types & TypeInteger) && IsInteger(v)) || ((types & TypeBoolean) && v.isBool())
        || ((types & TypeNull) && v.isNull());
}

// Where in the document a value sits, spelt out only for a fault: most values have none.
struct TPlace {
    // Links up to the enclosing place, null at the root. Parent and Key point at locals of the
    // calls in progress, so a place must not outlive the check of its value.
    const TPlace* Parent = nullptr;
    const QString* Key = nullptr;
    qsizetype Index = 0;

    QString Text() const
    {
        if (Parent == nullptr)
            return {};
        // An item has no Key and shows its Index. For item 3 of the member tests the chain gives
        // /tests/3. The root adds nothing, which is why Place has to name it.
        return Parent->Text() + u'/' + (Key != nullptr ? *Key : QString::number(Index));
    }
};

} // namespace

// The compiled schema. Nodes owns every node; the other node pointers here and inside the nodes
// only refer to them, so they stay valid as long as this object does.
struct TJsonSchema::TCompiled {
    QJsonObject Root;
    // Held by unique_ptr so that a node keeps its address while the vector grows. Compile and
    // Resolve hold node pointers across recursive calls that add more nodes.
    std::vector<std::unique_ptr<TNode>> Nodes;
    // Also remembers references that lead nowhere, with a null node.
    QHash<QString, const TNode*> ByRef;
    const TNode* Top = nullptr;
    QStringList SchemaFaults;

    // Turns one schema and, by recursion, the schemas below it into nodes. Expects a schema that
    // passed CheckSchema, so patterns compile and references start with #/.
    const TNode* Compile(const QJsonValue& schema)
    {
        Nodes.push_back(std::make_unique<TNode>());
        TNode* node = Nodes.back().get();
        if (schema.isBool()) {
            node->IsBool = true;
            node->Allowed = schema.toBool();
            return node;
        }
        const QJsonObject s = schema.toObject();
        if (s.contains(QStringLiteral("$ref"))) {
            // Keeps the presence of the reference apart from its target: a Ref that stays null
            // must be reported when a value reaches this node, not passed over as if there were no
            // $ref.
            node->HasRef = true;
            node->RefText = s.value(QStringLiteral("$ref")).toString();
            node->Ref = Resolve(node->RefText);
        }
        if (s.contains(QStringLiteral("type"))) {
            node->HasTypes = true;
            node->TypeValue = s.value(QStringLiteral("type"));
            const QJsonArray types
                = node->TypeValue.isArray() ? node->TypeValue.toArray() : QJsonArray{node->TypeValue};
            for (const QJsonValue& t : types)
                node->Types |= TypeBit(t.toString());
        }
        if (s.contains(QStringLiteral("enum"))) {
            node->HasEnum = true;
            node->EnumValue = s.value(QStringLiteral("enum"));
            node->Enum = node->EnumValue.toArray();
        }
        if (s.contains(QStringLiteral("const"))) {
            // A flag is needed because null is a valid constant, so the stored value cannot show
            // whether const was given.
            node->HasConst = true;
            node->Const = s.value(QStringLiteral("const"));
        }
        if (s.contains(QStringLiteral("minimum"))) {
            node->HasMinimum = true;
            node->Minimum = s.value(QStringLiteral("minimum")).toDouble();
        }
        if (s.contains(QStringLiteral("minLength"))) {
            node->HasMinLength = true;
            node->MinLength = s.value(QStringLiteral("minLength")).toInteger();
        }
        if (s.contains(QStringLiteral("pattern"))) {
            node->HasPattern = true;
            node->Pattern = QRegularExpression(s.value(QStringLiteral("pattern")).toString());
        }
        for (const QJsonValue& name : s.value(QStringLiteral("required")).toArray())
            node->Required << name.toString();
        const QJsonObject properties = s.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            node->Properties.insert(it.key(), Compile(it.value()));
        if (s.contains(QStringLiteral("additionalProperties")))
            node->Additional = Compile(s.value(QStringLiteral("additionalProperties")));
        if (s.contains(QStringLiteral("items")))
            node->Items = Compile(s.value(QStringLiteral("items")));
        // Has to come last, since it derives its data from the Enum, Const, Properties and
        // Required filled in above.
        CompileForTape(*node);
        return node;
    }

    // Adds the UTF-8 forms. Enum values for which JsonLiteral gives nothing are left out, so
    // EnumLiterals can be shorter than Enum.
    static void CompileForTape(TNode& node)
    {
        for (const QJsonValue& value : node.Enum)
            if (const std::optional<TJsonLiteral> literal = JsonLiteral(value))
                node.EnumLiterals.push_back(*literal);
        if (node.HasConst)
            node.ConstLiteral = JsonLiteral(node.Const);
        for (auto it = node.Properties.cbegin(); it != node.Properties.cend(); ++it)
            node.PropertyBytes.emplace_back(it.key().toUtf8(), it.value());
        for (const QString& name : node.Required) {
            // RequiredBytes and RequiredProperty run in parallel: the second holds the name's
            // index in PropertyBytes, or -1 if the name has no property schema. With PropertyBytes
            // a, b and required b, c the indexes are 1 and -1.
            node.RequiredBytes.push_back(name.toUtf8());
            const auto found = std::find_if(node.PropertyBytes.begin(), node.PropertyBytes.end(),
                                            [&](const auto& p) { return p.first == node.RequiredBytes.back(); });
            node.RequiredProperty.push_back(
                found == node.PropertyBytes.end() ? -1 : int(std::distance(node.PropertyBytes.begin(), found)));
        }
    }

    // Within the schema only («#/…»); each target compiled once, so a reference to itself ends.
    const TNode* Resolve(const QString& ref)
    {
        if (const auto found = ByRef.constFind(ref); found != ByRef.constEnd())
            return *found;
        QJsonValue target = Root;
        for (const QString& step : ref.mid(2).split(u'/')) {
            QString name = step;
            // The order matters. In ~01 the first replacement finds nothing and the second gives
            // ~1, the intended name; the other way round it would end as a slash.
            name.replace(QStringLiteral("~1"), QStringLiteral("/")).replace(QStringLiteral("~0"), QStringLiteral("~"));
            // Steps go through objects only, so a reference into an array is recorded as leading
            // nowhere.
            if (!target.isObject() || !target.toObject().contains(name)) {
                ByRef.insert(ref, nullptr);
                return nullptr;
            }
            target = target.toObject().value(name);
        }
        // Placed before its own keywords are read: a reference back to it finds it.
        Nodes.push_back(std::make_unique<TNode>());
        TNode* node = Nodes.back().get();
        ByRef.insert(ref, node);
        // References met in here may store the address of the still empty node. That works because
        // compiling only keeps the pointer; the contents are copied in below, before any document
        // is checked.
        const TNode* compiled = Compile(target);
        *node = *compiled;
        return node;
    }
};

namespace {

class TChecker {
public:
    // Adds every fault of v against s. Keywords beside a $ref still apply after the reference is
    // followed. depth counts the references followed from the root down: it grows only at a $ref
    // and passes unchanged into members and items, so 65 can be followed on one path and the next
    // is reported.
    void Check(const TJsonSchema::TNode& s, const QJsonValue& v, const TPlace& at, int depth = 0)
    {
        if (s.IsBool) {
            if (!s.Allowed)
                Faults << QStringLiteral("%1: not allowed").arg(Place(at.Text()));
            return;
        }
        if (s.HasRef) {
            // A schema that refers to itself without end would never finish.
            if (depth > 64)
                Faults << QStringLiteral("schema %1: references nest too deep").arg(s.RefText);
            else if (s.Ref == nullptr)
                Faults << QStringLiteral("schema: %1 leads nowhere").arg(s.RefText);
            else
                Check(*s.Ref, v, at, depth + 1);
        }
        if (s.HasTypes && !HasType(v, s.Types))
            Faults << QStringLiteral("%1: %2 is not of type %3").arg(Place(at.Text()), Shown(v), Shown(s.TypeValue));
        if (s.HasEnum && !s.Enum.contains(v))
            Faults << QStringLiteral("%1: %2 is none of %3").arg(Place(at.Text()), Shown(v), Shown(s.EnumValue));
        if (s.HasConst && s.Const != v)
            Faults << QStringLiteral("%1: %2 is not %3").arg(Place(at.Text()), Shown(v), Shown(s.Const));
        // Limits bind only values of their own kind: a minimum says nothing about a string, which
        // only type can refuse. The same holds for the string, object and array checks below.
        if (v.isDouble() && s.HasMinimum && v.toDouble() < s.Minimum)
            Faults << QStringLiteral("%1: %2 is below the minimum").arg(Place(at.Text()), Shown(v));
        if (v.isString() && (s.HasMinLength || s.HasPattern))
            CheckString(s, v.toString(), at);
        if (v.isObject())
            CheckObject(s, v.toObject(), at, depth);
        if (v.isArray() && s.Items != nullptr) {
            const QJsonArray items = v.toArray();
            // The temporary place lives until this call returns, which is as long as the places
            // below it need it.
            for (qsizetype i = 0; i < items.size(); ++i)
                Check(*s.Items, items[i], TPlace{&at, nullptr, i}, depth);
        }
    }

    QStringList Faults;

private:
    void CheckString(const TJsonSchema::TNode& s, const QString& text, const TPlace& at)
    {
        if (s.HasMinLength && text.size() < s.MinLength)
            Faults << QStringLiteral("%1: shorter than %2").arg(Place(at.Text())).arg(s.MinLength);
        // The match is a search, not anchored: the pattern b accepts abc. A schema that means the
        // whole string has to say so with ^ and $.
        if (s.HasPattern && !s.Pattern.match(text).hasMatch())
            Faults
                << QStringLiteral("%1: %2 does not match %3").arg(Place(at.Text()), Shown(text), s.Pattern.pattern());
    }

    void CheckObject(const TJsonSchema::TNode& s, const QJsonObject& o, const TPlace& at, int depth)
    {
        for (const QString& name : s.Required)
            if (!o.contains(name))
                Faults << QStringLiteral("%1: lacks '%2'").arg(Place(at.Text()), name);
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            const TPlace place{&at, &key, 0};
            // The additional schema is used only for members without a schema of their own. With
            // properties a and additionalProperties false, {"a": 1, "b": 2} gives one fault, "/b:
            // not allowed". With neither schema present, the member is accepted unchecked.
            if (const TJsonSchema::TNode* property = s.Properties.value(key))
                Check(*property, it.value(), place, depth);
            else if (s.Additional != nullptr)
                Check(*s.Additional, it.value(), place, depth);
        }
    }
};

} // namespace

TJsonSchema::TJsonSchema(const QJsonObject& schema)
{
    const auto compiled = std::make_shared<TCompiled>();
    // Must be set before Compile, because Resolve follows references from Root.
    compiled->Root = schema;
    CheckSchema(schema, QString(), compiled->SchemaFaults);
    if (compiled->SchemaFaults.isEmpty())
        compiled->Top = compiled->Compile(schema);
    F = compiled;
}

QStringList TJsonSchema::Faults(const QJsonValue& document) const
{
    // Also guards the dereference of Top below, which stays null when the schema has faults.
    if (!F->SchemaFaults.isEmpty())
        return F->SchemaFaults;
    TChecker checker;
    checker.Check(*F->Top, document, TPlace{});
    return checker.Faults;
}

const TJsonSchema::TNode* TJsonSchema::Top() const
{
    return F->SchemaFaults.isEmpty() ? F->Top : nullptr;
}

// The kind and bytes to compare with a tape. Strings and whole numbers carry bytes, while true,
// false and null are told by their kind alone.
std::optional<TJsonLiteral> JsonLiteral(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return TJsonLiteral{TJsonTape::TKind::String, value.toString().toUtf8()};
    case QJsonValue::Bool:
        return TJsonLiteral{value.toBool() ? TJsonTape::TKind::True : TJsonTape::TKind::False, {}};
    case QJsonValue::Null:
        return TJsonLiteral{TJsonTape::TKind::Null, {}};
    case QJsonValue::Double:
        // Only a whole number held as one: the same digits in a document are read as the same value.
        if (value.toVariant().metaType().id() == QMetaType::LongLong)
            return TJsonLiteral{TJsonTape::TKind::Number, QByteArray::number(value.toInteger())};
        return std::nullopt;
    // Arrays and objects have no single literal, and a number such as 2.5 was turned away above.
    default:
        return std::nullopt;
    }
}

// Compiles the schema anew on each call; to check many documents, keep one TJsonSchema.
QStringList JsonSchemaFaults(const QJsonObject& schema, const QJsonValue& document)
{
    return TJsonSchema(schema).Faults(document);
}

// error must not be null, as it is written on failure. Success leaves it untouched, and a file
// holding {} returns the same empty object as a failure, so a caller that needs to tell them apart
// should clear it beforehand.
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
