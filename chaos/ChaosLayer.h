// The call layer of a chaos run: injects the run's disturbances between the station and the
// simulated library, and notes what each panel was told while it was the testing panel (a failed
// status, a reading that is not a number) and every value sent to the board that is not finite.
#pragma once

#include "ChaosPlan.h"
#include "testsupport/DrvInterposer.h"

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

class TRunModel;

class TChaosLayer : public TDrvInterposer {
public:
    using TDrvInterposer::TDrvInterposer;

    // Starts a run on this window's panels; until Arm every call passes untouched.
    void Arm(const TDisturbances& disturbances, const TRunModel* run);
    void Disarm();

    // What a panel was told while it was testing: "DIO_ReadAll=7", "NaN from ADC_ImmediateGetScanV".
    struct TTold {
        std::string Function;
        std::string What;
    };
    std::map<size_t, std::vector<TTold>> Told;
    // What the station was told while no panel was testing: the Connect's read of the feature
    // byte, which every panel that follows the board's profile relies on.
    std::vector<TTold> ToldAtConnect;
    // Each value sent to the board that is not finite: "panel: DAC_SetChCal(0, nan, 0)".
    std::vector<std::string> NonFiniteSent;
    int Calls() const { return FCalls; }
    int Readings() const { return FReadings; }

    uint32_t ScanForDevicesA(uint32_t bufferSize, char* buffer, uint32_t* length) override;
    uint32_t Disconnect(KorvexHandle handle) override;
    uint32_t Deb_SendReceiveDI(KorvexHandle handle, uint16_t command, int32_t requestLength, const uint8_t* request,
                               uint16_t* replyCommand, int32_t* replyLength, uint8_t* reply) override;
    uint32_t ADC_Reset(KorvexHandle handle) override;
    uint32_t ADC_SetChScan(KorvexHandle handle, uint32_t first, uint32_t last) override;
    uint32_t ADC_ImmediateGetScanV(KorvexHandle handle, double* readings, void* reserved1, void* reserved2) override;
    uint32_t ADC_AcquireGetDataV(KorvexHandle handle, uint32_t* count, double* readings, uint32_t reserved1,
                                 uint32_t reserved2) override;
    uint32_t ADC_SetRangeCal(KorvexHandle handle, uint32_t rangeIndex, double scale, double offset) override;
    uint32_t ADC_SetRate(KorvexHandle handle, double rate) override;
    uint32_t BRD_SetSubmuxScale(KorvexHandle handle, int32_t selector1, int32_t selector2, float value) override;
    uint32_t BRD_SetSubmuxOffset(KorvexHandle handle, int32_t selector1, int32_t selector2, float value) override;
    uint32_t DAC_SetChCal(KorvexHandle handle, int32_t dac, double scale, double offset) override;
    uint32_t DAC_SetAllCal(KorvexHandle handle, const double* scales, const double* offsets) override;

protected:
    uint32_t Around(const char* name, const std::function<uint32_t()>& call) override;

private:
    // The status this call answers instead of the library's, if it is disturbed.
    std::optional<uint32_t> Disturb(const char* name);
    void Tell(const char* function, const std::string& what);
    bool ReadingsTurned();
    void SpoilReadings(double* readings, uint32_t first, uint32_t end);
    void CheckSent(const char* function, std::initializer_list<double> values, const std::string& args);

    bool FArmed = false;
    TDisturbances FDisturbances;
    const TRunModel* FRun = nullptr;
    std::mt19937_64 FRng;
    int FCalls = 0;
    int FReadings = 0;
    std::map<std::string, int> FCallsOf;
    bool FReached = false; // the last call reached the library
    // Told under this name instead of the function's, while set: a call the oracle tells apart.
    const char* FToldAs = nullptr;
    // The scan list the library holds, as far as calls that reached it tell.
    uint32_t FScanFirst = 0;
    uint32_t FScanLast = 0;
};
