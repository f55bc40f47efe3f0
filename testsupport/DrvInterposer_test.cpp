// The call layer over a board library: what passes through it unchanged, what a layer may
// answer itself, what an override sees.
#include "DrvInterposer.h"
#include "FakeKorvexDrv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const KorvexHandle H = TFakeKorvexDrv::Handle;

// ---- Passing through: the library sees the station's arguments, the station the library's status ----

struct TPassCase {
    const char* Name;
    uint32_t Status;                                 // the library's
    std::function<uint32_t(const TKorvexDrv&)> Call; // through the layer's table
    const char* Logged;                              // as the library saw it
};

const TPassCase PassCases[] = {
    {"ADC_SetRange", 9, [](const TKorvexDrv& d) { return d.ADC_SetRange(H, -1, 0x31); }, "ADC_SetRange(h, -1, 49)"},
    {"ADC_SetRangeCal", 0, [](const TKorvexDrv& d) { return d.ADC_SetRangeCal(H, 3, 0.995, -1.5); },
     "ADC_SetRangeCal(h, 3, 0.995, -1.5)"},
    {"BRD_SetSubmuxScale", 0xFFFFFFFF, [](const TKorvexDrv& d) { return d.BRD_SetSubmuxScale(H, 2, 7, 1.25f); },
     "BRD_SetSubmuxScale(h, 2, 7, 1.25)"},
    {"BRD_SetModel", 3, [](const TKorvexDrv& d) { return d.BRD_SetModel(H, "Korvex-O16-64"); },
     "BRD_SetModel(h, \"Korvex-O16-64\")"},
    {"Disconnect", 0x80000001, [](const TKorvexDrv& d) { return d.Disconnect(H); }, "Disconnect(h)"},
};

class LayerPassesThrough : public testing::TestWithParam<TPassCase> { };

TEST_P(LayerPassesThrough, ArgumentsDownAndStatusUp)
{
    const TPassCase& c = GetParam();
    TFakeKorvexDrv fake;
    fake.FailWith(c.Name, c.Status);
    TDrvInterposer layer(fake.Drv());
    EXPECT_EQ(c.Call(layer.Drv()), c.Status);
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{c.Logged});
}

INSTANTIATE_TEST_SUITE_P(Calls, LayerPassesThrough, testing::ValuesIn(PassCases),
                         [](const testing::TestParamInfo<TPassCase>& info) { return std::string(info.param.Name); });

TEST(DrvInterposer, OutputsOfTheLibraryReachTheCaller)
{
    TFakeKorvexDrv fake;
    fake.On.DIO_ReadAll = [](KorvexHandle, int32_t* size, uint32_t* data) {
        *size = 4;
        *data = 0xFFF7;
        return 0u;
    };
    TDrvInterposer layer(fake.Drv());
    int32_t size = 0;
    uint32_t data = 0;
    EXPECT_EQ(layer.Drv().DIO_ReadAll(H, &size, &data), 0u);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(data, 0xFFF7u);
}

TEST(DrvInterposer, ConnectGivesTheLibrarysHandle)
{
    TFakeKorvexDrv fake;
    TDrvInterposer layer(fake.Drv());
    EXPECT_EQ(layer.Drv().ConnectA("sim-64", 0), H);
    fake.FailWith("ConnectA", 1);
    EXPECT_EQ(layer.Drv().ConnectA("sim-64", 0), nullptr);
}

// ---- A layer that answers for the library ----

// Answers 5 to every call of one function, as a board that stopped answering would.
class TSilentOn : public TDrvInterposer {
public:
    TSilentOn(const TKorvexDrv& inner, std::string function) : TDrvInterposer(inner), FFunction(std::move(function)) { }
    std::vector<std::string> Seen;

protected:
    uint32_t Around(const char* name, const std::function<uint32_t()>& call) override
    {
        Seen.emplace_back(name);
        return name == FFunction ? 5 : call();
    }

private:
    std::string FFunction;
};

TEST(DrvInterposer, ALayerAnswersWithoutCallingTheLibrary)
{
    TFakeKorvexDrv fake;
    TSilentOn layer(fake.Drv(), "ADC_Reset");
    EXPECT_EQ(layer.Drv().ADC_Reset(H), 5u);
    EXPECT_EQ(layer.Drv().ADC_SetCalMode(H, 3), 0u);
    // The answered call never reached the library; the other did, and both went through Around
    // under their own names.
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{"ADC_SetCalMode(h, 3)"});
    EXPECT_EQ(layer.Seen, (std::vector<std::string>{"ADC_Reset", "ADC_SetCalMode"}));
}

TEST(DrvInterposer, ALayerAnswersAnOutputCallLeavingTheOutputsAlone)
{
    TFakeKorvexDrv fake;
    fake.On.DIO_ReadAll = [](KorvexHandle, int32_t*, uint32_t* data) {
        *data = 0;
        return 0u;
    };
    TSilentOn layer(fake.Drv(), "DIO_ReadAll");
    int32_t size = 4;
    uint32_t data = 0x1234;
    EXPECT_EQ(layer.Drv().DIO_ReadAll(H, &size, &data), 5u);
    EXPECT_EQ(data, 0x1234u);
    EXPECT_TRUE(fake.Calls().empty());
}

// ---- An override of one function ----

class TCalWatcher : public TDrvInterposer {
public:
    using TDrvInterposer::TDrvInterposer;
    std::vector<std::pair<double, double>> Sent;

    uint32_t DAC_SetChCal(KorvexHandle handle, int32_t dac, double scale, double offset) override
    {
        Sent.emplace_back(scale, offset);
        // A NaN never reaches the board.
        if (std::isnan(scale) || std::isnan(offset))
            return 2;
        return TDrvInterposer::DAC_SetChCal(handle, dac, scale, offset);
    }
};

TEST(DrvInterposer, AnOverrideSeesItsArgumentsAndMayPassThemOn)
{
    TFakeKorvexDrv fake;
    TCalWatcher layer(fake.Drv());
    EXPECT_EQ(layer.Drv().DAC_SetChCal(H, 2, 1.002, -3.0), 0u);
    EXPECT_EQ(layer.Drv().DAC_SetChCal(H, 1, std::nan(""), 0.0), 2u);
    EXPECT_EQ(layer.Drv().DAC_SetAllCal(H, nullptr, nullptr), 0u);
    ASSERT_EQ(layer.Sent.size(), 2u);
    EXPECT_EQ(layer.Sent[0], std::make_pair(1.002, -3.0));
    EXPECT_TRUE(std::isnan(layer.Sent[1].first));
    // Other functions keep passing through.
    EXPECT_EQ(fake.Calls(),
              (std::vector<std::string>{"DAC_SetChCal(h, 2, 1.002, -3)", "DAC_SetAllCal(h, null, null)"}));
}

} // namespace
