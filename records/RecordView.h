// A record's parts read alike from Qt's parsed document or off the quick reader's tape, so that
// one reading of a record serves both: the tape where the quick reader is sure of the record,
// the parsed document where it is not. QtCore only.
#pragma once

#include "JsonTape.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>
#include <optional>

// The parts of a record from Qt's parsed document.
struct TParsedView {
    QJsonValue Value;

    TParsedView At(const char* key) const { return {Value.toObject().value(QLatin1String(key))}; }
    QString Text(const char* key) const { return At(key).Value.toString(); }
    QByteArray Utf8(const char* key) const { return Text(key).toUtf8(); }
    bool Bool(const char* key) const { return At(key).Value.toBool(); }
    qint64 Integer(const char* key) const { return At(key).Value.toInteger(); }
    // Empty when it is no number.
    std::optional<double> Number(const char* key) const
    {
        const QJsonValue value = At(key).Value;
        return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
    }
    template <typename TVisit> void Each(const TVisit& visit) const
    {
        for (const QJsonValue& item : Value.toArray())
            visit(TParsedView{item});
    }
};

// The same parts read off a tape, where nothing else of the record is ever made. Read only a tape
// the record's schema holds (SurelyRecord): an integer there is plain digits.
struct TTapeView {
    const TJsonTape* Tape = nullptr;
    qsizetype Token = -1; // -1: absent

    TTapeView At(const char* key) const { return {Tape, Token < 0 ? -1 : Tape->Member(Token, key)}; }
    QString Text(const char* key) const { return Tape->Text(At(key).Token); }
    QByteArray Utf8(const char* key) const
    {
        const qsizetype value = At(key).Token;
        return value >= 0 && (*Tape)[value].Kind == TJsonTape::TKind::String ? Tape->Utf8(value) : QByteArray();
    }
    bool Bool(const char* key) const { return Is(key, TJsonTape::TKind::True); }
    qint64 Integer(const char* key) const
    {
        const qsizetype value = At(key).Token;
        return value >= 0 && (*Tape)[value].PlainCount ? Tape->Count(value) : 0;
    }
    std::optional<double> Number(const char* key) const
    {
        if (!Is(key, TJsonTape::TKind::Number))
            return std::nullopt;
        // The tape takes only figures that are finite and never round to zero, as Qt's parser.
        const QByteArrayView raw = Tape->Raw(At(key).Token);
        double number = 0;
        std::from_chars(raw.data(), raw.data() + raw.size(), number);
        return number;
    }
    template <typename TVisit> void Each(const TVisit& visit) const
    {
        if (Token < 0 || (*Tape)[Token].Kind != TJsonTape::TKind::Array)
            return;
        for (qsizetype item = Token + 1; item < qsizetype((*Tape)[Token].End); item = (*Tape)[item].End)
            visit(TTapeView{Tape, item});
    }

private:
    bool Is(const char* key, TJsonTape::TKind kind) const
    {
        const qsizetype value = At(key).Token;
        return value >= 0 && (*Tape)[value].Kind == kind;
    }
};
