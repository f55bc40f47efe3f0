// Checks a JSON document against a JSON Schema (draft 2020-12), for exactly the keywords our
// schemas use: $schema $id $defs $ref (within the schema) title description type enum const
// properties required additionalProperties items minimum minLength pattern. A schema that uses any
// other keyword is refused outright, so that a keyword this check does not know can never pass a
// document silently. QtCore only.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>

class TJsonTape;

// A schema read once, to check many documents against it (each keyword looked up once, each pattern
// compiled once). Copies share it; checking is safe from several threads at once.
class TJsonSchema {
public:
    explicit TJsonSchema(const QJsonObject& schema);
    // As JsonSchemaFaults.
    QStringList Faults(const QJsonValue& document) const;
    // True only when the document on tape surely conforms (Faults would find nothing): false when
    // it does not, or when that takes Qt's reading of it to tell. Faults then says which.
    bool Conforms(const TJsonTape& tape) const;

    struct TNode;
    struct TCompiled;

private:
    const TNode* Top() const; // null when the schema itself is at fault

    std::shared_ptr<const TCompiled> F;
};

// What is wrong, one line each with its place («/tests/3/outcome: …»); empty when the document
// conforms. A fault of the schema itself comes first, as «schema …».
QStringList JsonSchemaFaults(const QJsonObject& schema, const QJsonValue& document);

// The schema in the file, or an empty object and why in *error.
QJsonObject ReadJsonSchema(const QString& file, QString* error);
