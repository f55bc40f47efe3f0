// A test panel without a window, for unit tests of test procedures: the log is a list of lines,
// states and prompts are recorded, and the operator's answers are scripted.
#pragma once

#include "app/TestContext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TScriptedContext : public TTestContext {
public:
    QStringList Lines;
    std::vector<TTestState> States; // every state shown, in order
    struct TPrompt {
        QString Text;
        QString Caption;
    };
    std::vector<TPrompt> Prompts;   // every information box, in order
    int MessagePumps = 0;
    bool IsClosing = false;
    bool Halvecor = false;
    // Runs when the operator would see an information box (after it is recorded).
    std::function<void(const TPrompt&)> OnInform;

    TTestState State() const { return States.empty() ? tsUntested : States.back(); }

    void Add(const QString& line) override { Lines.append(line); }
    void ReplaceLast(const QString& line) override
    {
        if (Lines.isEmpty())
            Lines.append(line);
        else
            Lines.last() = line;
    }
    void DeleteLast() override
    {
        if (!Lines.isEmpty())
            Lines.removeLast();
    }
    void Clear() override { Lines.clear(); }
    void ShowState(TTestState state) override { States.push_back(state); }
    void ProcessMessages() override { ++MessagePumps; }
    bool Closing() const override { return IsClosing; }
    void Inform(const QString& text, const QString& caption) override
    {
        Prompts.push_back({text, caption});
        if (OnInform)
            OnInform(Prompts.back());
    }
    bool HalvecorChecked() const override { return Halvecor; }
};
