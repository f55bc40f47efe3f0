// One chaos run, drawn from the run's own seed: the simulated host (profile, variant, faults), the
// operator's bench and the disturbances the call layer injects. The same seed and run number give
// the same plan.
#pragma once

#include "app/PanelTable.h"
#include "devicelib/KorvexCodes.h"
#include "station/TestContext.h"

#include <QString>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The Nth call of one function answers a status without reaching the library.
struct TStatusAnswer {
    std::string Function;
    int Nth = 1;
    uint32_t Status = 0;
};

struct TDisturbances {
    std::vector<TStatusAnswer> Answers;
    // Each call answers a random status with this chance in a thousand.
    int RandomPerMille = 0;
    // From this reading call on (1-based, counted over ADC_ImmediateGetScanV and
    // ADC_AcquireGetDataV), every reading is NonFinite; 0: never.
    int NonFiniteFrom = 0;
    double NonFinite = 0;
    // From this call on (1-based, every call but the scan's) the board answers 5; 0: never.
    int SilentFrom = 0;
    uint64_t Seed = 0; // of the random answers

    std::string Text() const;
};

struct TRunPlan {
    int Run = 0;
    QString Host;
    QString Model; // as the barcode names it
    bool Halvecor = false;
    std::array<int, DacCount> DacRanges{3, 3, 3, 3};
    // The operator's answer to the scope question: Yes, No, or 0 (the box could not be shown).
    int32_t ScopeAnswer = TPendingQuestion::IdYes;
    // Panels the simulator's faults (or the operator's answers) must fail, whatever else happens.
    std::set<size_t> MustFail;
    TDisturbances Disturbances;

    std::string Text() const;
};

TRunPlan MakeRunPlan(uint64_t seed, int run);

// How a status reads in a plan: decimal up to 7, else hexadecimal.
std::string StatusText(uint32_t status);
